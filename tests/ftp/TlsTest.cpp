// FTPS (explicit TLS, RFC 4217) beyond what RealServersTest runs over TLS: the trust decisions on
// the server's certificate, a server or proxy that refuses TLS before the user name is sent, a
// handshake that fails or never ends, and data connections that show another certificate or are
// reset mid-file.

#include <cctype>
#include <chrono>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "FtpTestSupport.h"
#include "peers/FtpPeers.h"
#include "peers/LoopbackSockets.h"
#include "peers/ScriptedServer.h"
#include "peers/TestCertificates.h"
#include "platform/Text.h"
#include "support/FileBytes.h"
#include "support/RandomBytes.h"
#include "support/TempFolder.h"

namespace {

using platform::cz;

using peers::TrustedTestAuthority;

// One certificate of the server, the name the client uses for it, what it trusts, and the error
// that Connect must throw (its beginning; "" for success).
struct TrustCase {
    const char* name;
    const char* certificate;
    const char* host;        // the host part of FTPServer
    const char* pin;         // "" for the system's authorities; "right" for the right fingerprint
    bool authorityTrusted;   // the test authority is in the store
    const char* errorPrefix; // UTF-8
};

const TrustCase kTrustCases[] = {
    {"authority_and_address", "server", "127.0.0.1", "", true, ""},
    {"authority_and_name", "server", "localhost", "", true, ""},
    {"unknown_authority", "server", "127.0.0.1", "", false,
     "Certifikát serveru není důvěryhodný (unable to get local issuer certificate)."},
    {"self_signed", "selfsigned", "127.0.0.1", "", true,
     "Certifikát serveru není důvěryhodný (self-signed certificate)."},
    {"other_name", "othername", "127.0.0.1", "", true,
     "Certifikát serveru nepatří k adrese 127.0.0.1 (IP address mismatch)."},
    {"other_name_by_name", "othername", "localhost", "", true,
     "Certifikát serveru nepatří k adrese localhost (hostname mismatch)."},
    {"expired", "expired", "127.0.0.1", "", true,
     "Certifikát serveru není platný: vypršel nebo ještě neplatí (certificate has expired)."},
    {"pinned_self_signed", "selfsigned", "127.0.0.1", "right", false, ""},
    {"pinned_lower_case_without_colons", "selfsigned", "127.0.0.1", "right-plain", false, ""},
    {"pinned_other_certificate", "selfsigned", "127.0.0.1", "server", true,
     "Certifikát serveru nemá nastavený otisk "},
    {"pinned_expired", "expired", "127.0.0.1", "right", false, ""},
    {"pin_that_is_no_fingerprint", "server", "127.0.0.1", "12:34", true,
     "Otisk certifikátu serveru \"12:34\" není otisk SHA-256"},
};

class Trust : public testing::TestWithParam<TrustCase> {};

TEST_P(Trust, DecideOnTheServersCertificateBeforeTheUserNameIsSent) {
    const TrustCase& c = GetParam();
    const peers::TestCertificates& made = peers::sharedCertificates();
    peers::Quirks quirks;
    quirks.tls = made.identity(c.certificate);
    const auto server = peers::startQuirkyServer("127.0.0.1", quirks);
    const testsupport::TempFolder empty;
    const std::string store = c.authorityTrusted ? made.authority() : empty.file("none.pem");
    testsupport::writeBytes(empty.file("none.pem"), "");
    TrustedTestAuthority authority(store);
    auto client = ftptest::makeClient(std::string(c.host) + ":" + std::to_string(server->port()),
                                      server->account().user, server->account().password);
    client->UseTls = true;
    const std::string pin = c.pin;
    std::string fingerprint = made.fingerprint(c.certificate);
    if (pin == "right") {
        client->TlsFingerprint = fingerprint;
    } else if (pin == "right-plain") {
        std::string plain;
        for (const char ch : fingerprint) {
            if (ch != ':') {
                plain += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            }
        }
        client->TlsFingerprint = plain;
    } else if (pin == "server") {
        client->TlsFingerprint = made.fingerprint("server");
    } else {
        client->TlsFingerprint = pin;
    }
    const std::string error = ftptest::errorOf([&] { client->Connect(); });
    if (std::string(c.errorPrefix).empty()) {
        EXPECT_EQ(error, "");
        EXPECT_TRUE(client->Connected());
        return;
    }
    EXPECT_EQ(error.rfind(cz(c.errorPrefix), 0), 0u) << platform::toUtf8(error);
    EXPECT_FALSE(client->Connected());
    if (pin != "12:34") {
        // An administrator can compare and pin what the server showed.
        const std::string subject =
            std::string(c.certificate) == "othername" ? "other.example" : "localhost";
        EXPECT_NE(error.find(cz("Otisk SHA-256 certifikátu: ") + fingerprint +
                             ", subjekt: CN=" + subject + ",O=DALOMA tests."),
                  std::string::npos)
            << platform::toUtf8(error);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Trust, testing::ValuesIn(kTrustCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TlsRefused, EndTheConnectionBeforeTheUserNameAndPasswordAreSent) {
    for (const char* refusal :
         {"500 Unknown command.", "502 Command not implemented.", "234 Not quite.\r\n"}) {
        SCOPED_TRACE(refusal);
        peers::ScriptedServer server("127.0.0.1", [&](peers::ScriptedSession& s) {
            s.reply("220 Plain only.");
            s.expect("AUTH TLS", refusal);
            s.serveRest();
        });
        auto client = ftptest::makeClient(server.hostWithPort(), "jan", "tajne-heslo");
        client->UseTls = true;
        const std::string error = ftptest::errorOf([&] { client->Connect(); });
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(client->Connected());
        client.reset();
        for (const std::string& command : server.commands()) {
            EXPECT_EQ(command.find("USER"), std::string::npos) << command;
            EXPECT_EQ(command.find("tajne-heslo"), std::string::npos) << command;
        }
        EXPECT_TRUE(server.failures().empty());
    }
}

TEST(TlsRefused, SayThatTheServerOffersNoTls) {
    peers::ScriptedServer server("127.0.0.1", [](peers::ScriptedSession& s) {
        s.reply("220 Plain only.");
        s.expect("AUTH TLS", "502 Command not implemented.");
        s.serveRest();
    });
    auto client = ftptest::makeClient(server.hostWithPort(), "jan", "heslo");
    client->UseTls = true;
    EXPECT_EQ(ftptest::errorOf([&] { client->Connect(); }),
              cz("Server nenabízí šifrované spojení (FTPS): na AUTH TLS odpověděl 502 Command "
                 "not implemented."));
}

TEST(TlsRefused, RefuseWhatTheServerSendsInClearAfterItsYesToAuthTls) {
    // Bytes after the 234 would be read as if they had come through TLS: a reply injected
    // there would answer the next command.
    peers::ScriptedServer server("127.0.0.1", [](peers::ScriptedSession& s) {
        s.reply("220 Ready.");
        s.command();
        s.send("234 Go ahead.\r\n230 Logged in, says someone in between.\r\n");
        s.waitForClose();
    });
    auto client = ftptest::makeClient(server.hostWithPort(), "jan", "heslo");
    client->UseTls = true;
    EXPECT_EQ(ftptest::errorOf([&] { client->Connect(); }),
              cz("Server poslal po souhlasu s AUTH TLS další data nešifrovaně."));
    EXPECT_FALSE(client->Connected());
}

TEST(TlsHandshake, AFailedHandshakeSaysWhyWithTheLibrarysReasonAtOnce) {
    peers::ScriptedServer server("127.0.0.1", [](peers::ScriptedSession& s) {
        s.reply("220 Ready.");
        s.expect("AUTH TLS", "234 Go ahead.");
        s.pause(200); // after the client has begun its handshake
        s.send("this is no TLS at all\r\n");
        s.waitForClose();
    });
    auto client = ftptest::makeClient(server.hostWithPort(), "jan", "heslo");
    client->UseTls = true;
    const auto start = std::chrono::steady_clock::now();
    const std::string error = ftptest::errorOf([&] { client->Connect(); });
    EXPECT_LT(ftptest::secondsSince(start), 5.0) << "not at the end of the reply limit";
    EXPECT_EQ(error, cz("Šifrované spojení se serverem se nepodařilo navázat: wrong version "
                        "number."));
    EXPECT_FALSE(client->Connected());
}

TEST(TlsHandshake, AServerSilentAfterItsYesEndsTheHandshakeAtTheReplyLimit) {
    peers::ScriptedServer server("127.0.0.1", [](peers::ScriptedSession& s) {
        s.reply("220 Ready.");
        s.expect("AUTH TLS", "234 Go ahead.");
        s.waitForClose();
    });
    auto client = ftptest::makeClient(server.hostWithPort(), "jan", "heslo");
    client->UseTls = true;
    client->TimeLimits.reply = std::chrono::milliseconds(500);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ftptest::errorOf([&] { client->Connect(); }),
              cz("Šifrované spojení se serverem se nepodařilo navázat do 0,5 s."));
    EXPECT_LT(ftptest::secondsSince(start), 5.0);
    EXPECT_FALSE(client->Connected());
}

TEST(TlsRefused, SayThatFtpsThroughAnOpenProxyIsNotPossible) {
    const auto server = peers::startServer(peers::ServerKind::Pyftpdlib, "127.0.0.1");
    peers::OpenProxy proxy("127.0.0.1", std::nullopt);
    auto client = ftptest::makeClient(peers::hostWithPort("127.0.0.1", server->port()),
                                      server->account().user, server->account().password);
    client->Proxy = "127.0.0.1";
    client->ProxyPort = proxy.port();
    client->UseTls = true;
    EXPECT_EQ(ftptest::errorOf([&] { client->Connect(); }),
              cz("FTPS přes tento proxy server není možné: na AUTH TLS odpověděl 534 The proxy "
                 "cannot relay TLS."));
    EXPECT_EQ(proxy.log().find("USER"), std::string::npos) << proxy.log();
}

TEST(TlsData, RefuseADataConnectionThatShowsAnotherCertificate) {
    peers::Quirks quirks;
    quirks.tls = peers::sharedCertificates().identity("server");
    quirks.dataTls = peers::sharedCertificates().identity("selfsigned");
    const auto server = peers::startQuirkyServer("127.0.0.1", quirks);
    TrustedTestAuthority authority(peers::sharedCertificates().authority());
    auto client = ftptest::makeClient(peers::hostWithPort("127.0.0.1", server->port()),
                                      server->account().user, server->account().password);
    client->UseTls = true;
    client->Connect();
    const testsupport::TempFolder folder;
    const std::string local = folder.file("a.bin");
    testsupport::writeBytes(local, "never sent");
    const std::string error = ftptest::errorOf([&] { client->Upload(local, "a.bin"); });
    EXPECT_EQ(error.rfind(cz("Datové spojení předložilo jiný certifikát než řídicí spojení. Otisk "
                             "SHA-256 certifikátu: ") +
                              peers::sharedCertificates().fingerprint("selfsigned"),
                          0),
              0u)
        << platform::toUtf8(error);
    EXPECT_EQ(client->BytesSentInLastUpload(), 0);
}

TEST(TlsData, FailAnUploadWhoseDataConnectionTheServerResetsMidFile) {
    peers::Quirks quirks;
    quirks.tls = peers::sharedCertificates().identity("server");
    quirks.resetAfter = 1'000'000;
    const auto server = peers::startQuirkyServer("127.0.0.1", quirks);
    TrustedTestAuthority authority(peers::sharedCertificates().authority());
    auto client = ftptest::makeClient(peers::hostWithPort("127.0.0.1", server->port()),
                                      server->account().user, server->account().password);
    client->UseTls = true;
    client->Connect();
    client->Mode(ftp::MODE_BYTE);
    const testsupport::TempFolder folder;
    const std::string local = folder.file("big.bin");
    testsupport::writeBytes(local, testsupport::randomBytes(20'000'000, 3));
    const std::string error = ftptest::errorOf([&] { client->Upload(local, "big.bin"); });
    // The reset, or the server's 426 that follows it, whichever the client sees first.
    EXPECT_TRUE(error.rfind(cz("Server přerušil přenos po "), 0) == 0 ||
                error.rfind(cz("Datové spojení se přerušilo po "), 0) == 0)
        << platform::toUtf8(error);
    EXPECT_LT(client->BytesSentInLastUpload(), 20'000'000);
}

} // namespace
