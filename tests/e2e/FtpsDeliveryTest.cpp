// Whole deliveries with FTPS=1 by the real program with /auto: to vsftpd, which insists that the
// data connection resumes the control connection's TLS session, trusted through a test authority
// in the store that OpenSSL is pointed at; to pyftpdlib with a certificate of its own making,
// trusted by its pinned fingerprint. The delivered file is decrypted and compared. A certificate
// that is not trusted, and proxies that cannot carry TLS, stop the run before the log-in with a
// message in the log, and leave the sources.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "base64/PasswordText.h"
#include "e2e/ProgramFixture.h"
#include "peers/TestCertificates.h"
#include "support/FileBytes.h"

using platform::cz;
using testsupport::readBytes;
using testsupport::writeBytes;

namespace fs = std::filesystem;

namespace {

class FtpsDelivery : public e2etest::EncryptingProgram {
protected:
    peers::TestCertificates certificates;
    testsupport::TempFolder data;

    std::string source(const std::string& name, const std::string& bytes) {
        const std::string path = data.file(name);
        writeBytes(path, bytes);
        return path;
    }
    // The program's runs trust the test authority: OpenSSL's default store is replaced by it.
    void trustTestAuthority() { wrapper = {"env", "SSL_CERT_FILE=" + certificates.authority()}; }
    std::string log() const {
        std::string all;
        for (const std::string& line : logLines()) {
            all += line + "\n";
        }
        return all;
    }
};

TEST_F(FtpsDelivery, ToVsftpdThroughTheSystemsAuthoritiesAndToAPinnedCertificate) {
    const auto vsftpd =
        peers::startServer(peers::ServerKind::Vsftpd, "127.0.0.1", certificates.identity("server"));
    peers::Quirks quirks;
    quirks.tls = certificates.identity("selfsigned");
    const auto pyftpdlib = peers::startQuirkyServer("127.0.0.1", quirks);
    trustTestAuthority();
    const struct {
        const peers::FtpServer* server;
        std::string fingerprint;
    } cases[] = {{vsftpd.get(), ""}, {pyftpdlib.get(), certificates.fingerprint("selfsigned")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server->name());
        const std::string a = source("a.txt", std::string("secret data for ") + c.server->name());
        writeSettings(connectionTo(*c.server, "127.0.0.1") +
                          "FTPS=1\r\nFTPSOtisk=" + c.fingerprint + "\r\nFilesMoveTo=1\r\n",
                      {a});

        EXPECT_EQ(run({"/auto"}), 0) << log();

        const std::string delivered = c.server->home() + "/" + today() + ".zip.gpg";
        const auto entries = openEncrypted(delivered);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].data, std::string("secret data for ") + c.server->name());
        EXPECT_FALSE(fs::exists(a)) << "deleted after the verified delivery";
        fs::remove(delivered);
    }
}

TEST_F(FtpsDelivery, AnUntrustedCertificateStopsTheRunAndNamesItsFingerprint) {
    peers::Quirks quirks;
    quirks.tls = certificates.identity("selfsigned");
    const auto server = peers::startQuirkyServer("127.0.0.1", quirks);
    trustTestAuthority();
    const std::string a = source("a.txt", "stays");
    writeSettings(connectionTo(*server, "127.0.0.1") + "FTPS=1\r\nFilesMoveTo=1\r\n", {a});

    EXPECT_EQ(run({"/auto"}), 1);

    const std::string text = log();
    EXPECT_NE(text.find(cz("Chyba při připojování k FTP serveru: Certifikát serveru není "
                           "důvěryhodný (self-signed certificate). Otisk SHA-256 certifikátu: ") +
                        certificates.fingerprint("selfsigned") +
                        ", subjekt: CN=localhost,O=DALOMA tests."),
              std::string::npos)
        << text;
    EXPECT_TRUE(fs::exists(a));
    EXPECT_FALSE(fs::exists(server->home() + "/" + today() + ".zip.gpg.part"));
}

TEST_F(FtpsDelivery, ProxiesThatCannotCarryTlsStopTheRunBeforeTheLogIn) {
    const auto server = peers::startServer(peers::ServerKind::Pyftpdlib, "127.0.0.1");
    const std::string serverHost = "127.0.0.1:" + std::to_string(server->port());
    const std::string a = source("a.txt", "stays");
    {
        SCOPED_TRACE("the OPEN style");
        peers::OpenProxy proxy("127.0.0.1", std::nullopt);
        writeSettings("FTPServer=" + serverHost + "\r\nLogin=" + server->account().user +
                          "\r\nHeslo=" + EncodePasswordForSettings(server->account().password) +
                          "\r\nFTPS=1\r\nProxy=1\r\nProxyAdresa=127.0.0.1\r\nProxyPort=" +
                          std::to_string(proxy.port()) + "\r\n",
                      {a});
        EXPECT_EQ(run({"/auto"}), 1);
        EXPECT_NE(log().find(cz("Chyba při připojování k FTP serveru: FTPS přes tento proxy "
                                "server není možné: na AUTH TLS odpověděl 534 ")),
                  std::string::npos)
            << log();
        EXPECT_EQ(proxy.log().find("USER"), std::string::npos) << proxy.log();
    }
    {
        // The user@host style: the proxy is the server the program knows, as without TLS.
        SCOPED_TRACE("the user@host style");
        peers::UserAtHostProxy proxy;
        writeSettings("FTPServer=127.0.0.1:" + std::to_string(proxy.port()) +
                          "\r\nLogin=" + server->account().user + "@" + serverHost +
                          "\r\nHeslo=" + EncodePasswordForSettings(server->account().password) +
                          "\r\nProxy=0\r\nFTPS=1\r\n",
                      {a});
        EXPECT_EQ(run({"/auto"}), 1);
        EXPECT_NE(log().find(cz("Chyba při připojování k FTP serveru: Server nenabízí šifrované "
                                "spojení (FTPS): na AUTH TLS odpověděl ")),
                  std::string::npos)
            << log();
        EXPECT_NE(proxy.log().find("unknown 'AUTH'"), std::string::npos) << proxy.log();
        EXPECT_EQ(proxy.log().find("USER " + server->account().user), std::string::npos)
            << proxy.log();
    }
    EXPECT_TRUE(fs::exists(a));
}

} // namespace
