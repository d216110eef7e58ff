// The upload stage on its own: the client set from the settings (directly or through the proxy,
// with the passwords decoded, in the encoding chosen), the upload under a temporary name, the
// verification by the bytes sent and the size the server reports, the final name that never
// replaces an earlier delivery, what a failure leaves on the server, and the caption's progress.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <regex>

#include "base64/PasswordText.h"
#include "peers/FtpPeers.h"
#include "peers/ScriptedServer.h"
#include "peers/TestCertificates.h"
#include "platform/Exception.h"
#include "support/FileBytes.h"
#include "support/RandomBytes.h"
#include "unit/run/RunFixture.h"

using peers::ScriptedSession;
using platform::cz;
using testsupport::readBytes;

namespace fs = std::filesystem;

namespace {

// Fixture for the upload stage. It turns settings text into a connected client through
// run.ConfigureFtpClient, and drives run.UploadFile and run.VerifyUploadSize against local FTP
// peers. Its results are read from the client's fields, the server's folder and the run's log.
class UploadStage : public runtest::RunFixture {
protected:
    UploadStage() {
        // Logging is switched on so every test can compare logBytes() with stamped lines. Tests
        // remove logPath just before the step they check, so the log then holds only that step's
        // entries.
        run.Log.LogEnabled = true;
        run.Log.LogPath = logPath;
    }

    // The connection settings for `host`, with `moreLines` (CR LF included) added.
    void settingsFor(const std::string& host, const peers::Account& account,
                     const std::string& moreLines = "Proxy=0\r\n") {
        // Settings are key=value lines, each ended by CR LF. The password goes in encoded, so
        // ConfigureFtpClient must decode it; the first test checks that client.Password comes back
        // as the plain text. The default extra line Proxy=0 gives a direct connection.
        writeSettings("FTPServer=" + host + "\r\nLogin=" + account.user + "\r\nHeslo=" +
                      EncodePasswordForSettings(account.password) + "\r\n" + moreLines);
    }
    static std::string hostOf(const peers::FtpServer& server) {
        return "127.0.0.1:" + std::to_string(server.port());
    }
    // The files in the server's folder, sorted.
    static std::vector<std::string> serverFiles(const peers::FtpServer& server) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(server.home())) {
            names.push_back(entry.path().filename().string());
        }
        // The directory order depends on the filesystem, so the names are sorted before tests
        // compare them with a sorted literal.
        std::sort(names.begin(), names.end());
        return names;
    }
    // The log's entries, each with its CR LF.
    std::vector<std::string> logLines() const {
        std::vector<std::string> lines;
        const std::string log = logBytes();
        // Cuts the log at each CR LF and keeps the two characters on each piece, so that every
        // piece can be compared with stamped(...) as it stands. This relies on the run ending
        // every entry with CR LF.
        for (std::size_t at = 0; at < log.size();) {
            const std::size_t end = log.find("\r\n", at);
            lines.push_back(log.substr(at, end + 2 - at));
            at = end + 2;
        }
        return lines;
    }
    // Connects, uploads `bytes` as the archive `name` and verifies them as the run does: the
    // verification's result, or 0 when the upload failed.
    int deliver(const std::string& name, const std::string& bytes) {
        // Runs the stage in the run's order: configure, upload, verify. VerifyUploadSize takes the
        // name that UploadFile returned, for example "x.zip.gpg.part", and the size as the caller
        // knows it.
        Text errorText, remoteName;
        if (!run.ConfigureFtpClient(errorText)) {
            // Every caller needs a connection, so a configuration failure fails the test and
            // prints the client's text.
            ADD_FAILURE() << errorText;
            return 0;
        }
        if (!run.UploadFile(dataFile(name, bytes), remoteName)) {
            // A failed upload is not a test failure here, because some cases expect exactly this
            // 0.
            return 0;
        }
        // The tests expect 1 when the file was renamed to its final name, and 2 when a size
        // mismatch or a refused rename led to deletion. For example, "first" is checked against 5
        // bytes.
        return run.VerifyUploadSize(remoteName, static_cast<std::int32_t>(bytes.size()));
    }
    static std::string proxyLines(const peers::OpenProxy& proxy, const peers::Account* login) {
        std::string lines =
            "Proxy=1\r\nProxyAdresa=127.0.0.1\r\nProxyPort=" + std::to_string(proxy.port()) +
            "\r\n";
        // ProxyLogin and ProxyHeslo are written only when a login is given. Without them the
        // client must leave FWAuthenticate false, as the first test checks.
        if (login != nullptr) {
            lines += "ProxyLogin=" + login->user +
                     "\r\nProxyHeslo=" + EncodePasswordForSettings(login->password) + "\r\n";
        }
        return lines;
    }
};

// Three settings go to one server. Each case rewrites the settings, configures, checks the
// client's fields and the proxies' logs, then disconnects so that the next case connects afresh.
TEST_F(UploadStage, TheClientIsSetFromTheSettingsDirectlyOrThroughTheProxy) {
    const auto server = peers::startServer(peers::ServerKind::Pyftpdlib, "127.0.0.1");
    const peers::Account gate{"strazce", "Brana-7"};
    peers::OpenProxy proxy("127.0.0.1", gate);
    peers::OpenProxy openProxy("127.0.0.1", std::nullopt);
    struct Case {
        const char* what;
        std::string lines;
        // through is the proxy expected to relay the connection, or null for a direct one.
        // proxyLogin is the credentials that proxy should receive.
        const peers::OpenProxy* through;
        const peers::Account* proxyLogin;
    };
    // The last case switches the proxy off after runs through it: the client connects directly.
    const std::vector<Case> cases = {
        {"through the proxy with its log-in", proxyLines(proxy, &gate), &proxy, &gate},
        {"through the proxy without a log-in", proxyLines(openProxy, nullptr), &openProxy, nullptr},
        {"directly", "Proxy=0\r\n", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The two proxy logs together only grow when some proxy sees a connection. If their summed
        // size is unchanged in the direct case, the connection bypassed both.
        const std::size_t opensBefore = proxy.log().size() + openProxy.log().size();
        settingsFor(hostOf(*server), server->account(), c.lines);
        // A successful configuration must not touch errorText, so the sentinel must survive.
        Text errorText = "unchanged";
        EXPECT_TRUE(run.ConfigureFtpClient(errorText)) << errorText;
        EXPECT_EQ(errorText, "unchanged");
        EXPECT_EQ(client.Host, hostOf(*server));
        EXPECT_EQ(client.UserID, server->account().user);
        EXPECT_EQ(client.Password, server->account().password) << "decoded";
        // Passive mode is expected whatever the proxy setting.
        EXPECT_TRUE(client.Passive);
        EXPECT_EQ(client.Proxy, c.through ? "127.0.0.1" : "");
        EXPECT_EQ(client.FWAuthenticate, c.proxyLogin != nullptr);
        if (c.through != nullptr) {
            EXPECT_EQ(client.ProxyPort, c.through->port());
            EXPECT_EQ(client.FWUserID, c.proxyLogin ? c.proxyLogin->user : "");
            EXPECT_EQ(client.FWPassword, c.proxyLogin ? c.proxyLogin->password : "");
            // Each proxy logs the target it was asked to open. Finding this host there proves the
            // client went through that proxy, and not just that the fields were set.
            EXPECT_NE(c.through->log().find("client: OPEN " + hostOf(*server)), std::string::npos);
        } else {
            EXPECT_EQ(proxy.log().size() + openProxy.log().size(), opensBefore)
                << "no proxy saw this connection";
        }
        EXPECT_TRUE(client.Connected());
        client.Disconnect();
    }
    // Configuring writes nothing to the run's log, whatever the route.
    EXPECT_EQ(logBytes(), "") << "the stage logs nothing of its own";
}

TEST_F(UploadStage, WithFtpsTheArchiveGoesThroughTlsAndAServerWithoutItIsRefused) {
    const peers::TestCertificates certificates;
    peers::Quirks quirks;
    // The TLS server presents the certificate named "selfsigned". The settings trust it only
    // through FTPSOtisk, its fingerprint.
    quirks.tls = certificates.identity("selfsigned");
    const auto tlsServer = peers::startQuirkyServer("127.0.0.1", quirks);
    // A certificate of the server's own making, trusted by its pinned fingerprint.
    settingsFor(hostOf(*tlsServer), tlsServer->account(),
                "Proxy=0\r\nFTPS=1\r\nFTPSOtisk=" + certificates.fingerprint("selfsigned") +
                    "\r\n");
    const std::string bytes = testsupport::randomBytes(300'001, 5);
    // A file of 300,001 random bytes has to arrive intact over TLS and verify with result 1.
    EXPECT_EQ(deliver("20240131.zip.gpg", bytes), 1);
    EXPECT_TRUE(client.UseTls);
    EXPECT_EQ(client.TlsFingerprint, certificates.fingerprint("selfsigned"));
    EXPECT_TRUE(readBytes(tlsServer->home() + "/20240131.zip.gpg") == bytes);
    client.Disconnect();

    const auto plainServer = peers::startServer(peers::ServerKind::Pyftpdlib, "127.0.0.1");
    // FTPS is required here, but this server has no TLS. No fingerprint is given either.
    settingsFor(hostOf(*plainServer), plainServer->account(), "Proxy=0\r\nFTPS=1\r\n");
    Text errorText;
    EXPECT_FALSE(run.ConfigureFtpClient(errorText));
    // rfind(prefix, 0) returns 0 only when errorText starts with the prefix. The server's reply to
    // AUTH TLS, which follows the prefix, is left free.
    EXPECT_EQ(errorText.rfind(cz("Server nenabízí šifrované spojení (FTPS): na AUTH TLS "
                                 "odpověděl "),
                              0),
              0u)
        << errorText;
    // The second settings name no fingerprint, so an empty field shows that the client takes it
    // from the current settings and does not keep the earlier one.
    EXPECT_TRUE(client.TlsFingerprint.empty());
}

TEST_F(UploadStage, AFailedLogInGivesTheClientsTextWithoutThePassword) {
    const auto server = peers::startServer(peers::ServerKind::Pyftpdlib, "127.0.0.1");
    // Right user, wrong ASCII password.
    settingsFor(hostOf(*server), {server->account().user, "Spatne-heslo-9"});
    Text errorText;
    EXPECT_FALSE(run.ConfigureFtpClient(errorText));
    EXPECT_TRUE(errorText.starts_with(cz("Server odmítl přihlášení: 530 "))) << errorText;
    // The refusal text must not echo the password. It also must not offer the encoding hint, which
    // is only given for non-ASCII log-ins.
    EXPECT_EQ(errorText.find("Spatne-heslo-9"), std::string::npos);
    EXPECT_EQ(errorText.find("KodovaniFTP"), std::string::npos)
        << "an ASCII password needs no hint";
    EXPECT_FALSE(client.Connected());
}

TEST_F(UploadStage, APasswordWithCzechLettersLogsInWithKodovaniFtpUtf8AndGetsAHintWithout) {
    // The server keeps its password as UTF-8, as Linux servers do.
    peers::Quirks quirks;
    // The server holds this password as UTF-8 bytes. The client logs in only when it sends the
    // same bytes.
    quirks.password = "Žluťoučký kůň-7";
    const auto server = peers::startQuirkyServer("127.0.0.1", quirks);
    const peers::Account account{"tester", cz(quirks.password)};
    struct Case {
        const char* setting; // the KodovaniFTP line
        bool loggedIn;
    };
    // With no setting or with Windows-1250, the log-in is refused with the encoding hint. UTF-8
    // and utf8 are both accepted as spellings that switch to UTF-8.
    for (const Case& c :
         {Case{"", false}, Case{"KodovaniFTP=Windows-1250\r\n", false},
          Case{"KodovaniFTP=UTF-8\r\n", true}, Case{"KodovaniFTP=utf8\r\n", true}}) {
        SCOPED_TRACE(c.setting);
        settingsFor(hostOf(*server), account, std::string("Proxy=0\r\n") + c.setting);
        Text errorText;
        EXPECT_EQ(run.ConfigureFtpClient(errorText), c.loggedIn);
        EXPECT_EQ(errorText, c.loggedIn ? ""
                                        : cz("Server odmítl přihlášení: 530 Authentication failed. "
                                             "Login nebo heslo obsahuje znaky mimo ASCII a program "
                                             "je posílá v kódování Windows-1250; pokud server "
                                             "očekává UTF-8, změňte v konfiguraci kódování FTP "
                                             "(nastavení KodovaniFTP)."));
        // Disconnect runs after failed log-ins as well, so each case starts from a client that is
        // not connected.
        client.Disconnect();
    }
}

// A malformed port does not come back as false with errorText. The conversion's exception escapes
// ConfigureFtpClient with its own message, and reaching the next line means nothing was thrown.
TEST_F(UploadStage, AProxyPortThatIsNoNumberThrowsTheConversionsError) {
    settingsFor("127.0.0.1", {"jan", "heslo"},
                "Proxy=1\r\nProxyAdresa=127.0.0.1\r\nProxyPort=21 21\r\n");
    Text errorText;
    try {
        run.ConfigureFtpClient(errorText);
        ADD_FAILURE() << "no exception";
    } catch (const platform::Exception& error) {
        EXPECT_EQ(error.message(), cz("'21 21' není platné celé číslo."));
    }
}

TEST_F(UploadStage, UploadStoresUnderATemporaryNameAndTheVerificationGivesTheFinalOne) {
    const auto server = peers::startServer(peers::ServerKind::Pyftpdlib, "127.0.0.1");
    settingsFor(hostOf(*server), server->account());
    // 70,000 'x' bytes plus "end" make 70,003 bytes, the size passed to the verification at the
    // end of the test.
    const std::string local = dataFile("20241209.zip.gpg", std::string(70000, 'x') + "end");
    Text remoteName = "unset";

    // Before configuration no session exists. The upload fails, leaves remoteName as it was and
    // logs one failure line.
    EXPECT_FALSE(run.UploadFile(local, remoteName)) << "not connected yet";
    EXPECT_EQ(remoteName, "unset");
    EXPECT_EQ(logBytes(), stamped("Upload se nezdařil."));

    Text errorText;
    ASSERT_TRUE(run.ConfigureFtpClient(errorText)) << errorText;
    // The failure line is cleared so that the log then holds only the successful upload's entries.
    fs::remove(logPath);
    EXPECT_TRUE(run.UploadFile(local, remoteName));
    EXPECT_EQ(remoteName, "20241209.zip.gpg.part");
    // Until the size check passes, only the .part name exists on the server.
    EXPECT_EQ(serverFiles(*server), std::vector<std::string>{"20241209.zip.gpg.part"})
        << "nothing under the final name before the check";
    const std::string uploaded =
        stamped("Upload ") + stamped("Ukládání pod dočasným názvem 20241209.zip.gpg.part, "
                                     "konečný název bude 20241209.zip.gpg");
    EXPECT_EQ(logBytes(), uploaded);
    EXPECT_EQ(run.VerifyUploadSize(remoteName, 70003), 1);
    EXPECT_EQ(logBytes(),
              uploaded + stamped("Očekávaná velikost 70003 bytů; odesláno celkově 70003 bytů") +
                  stamped("Velikost souboru na serveru 70003 bytů") +
                  stamped("Soubor přejmenován na konečný název 20241209.zip.gpg"));
    // After the rename, the temporary name is gone and the final file matches the local one byte
    // for byte.
    EXPECT_EQ(serverFiles(*server), std::vector<std::string>{"20241209.zip.gpg"});
    EXPECT_EQ(readBytes(server->home() + "/20241209.zip.gpg"), readBytes(local));
}

// The scripted server takes the upload of up.gpg under its temporary name, answers SIZE for it
// (unless the byte count decides first), then takes the rename or the deletion.
peers::ScriptedServer::Script storeThenAnswerSize(std::string sizeReply, bool verified) {
    // sizeReply and verified are captured by value because the script runs in the server's session
    // after this call returns. An empty sizeReply leaves SIZE out of the script, so a client that
    // asked for it would fail the next expect and show up in server.failures().
    return [sizeReply, verified](ScriptedSession& s) {
        s.upToStor();
        s.storeWhole("STOR up.gpg.part");
        if (!sizeReply.empty()) {
            s.expect("SIZE up.gpg.part", sizeReply);
        }
        if (verified) {
            s.expect("RNFR up.gpg.part", "350 Ready.");
            s.expect("RNTO up.gpg", "250 Renamed.");
        } else {
            s.expect("DELE up.gpg.part", "250 Deleted.");
        }
        s.serveRest();
    };
}

// Five bytes are always sent, and expected varies. When the count of sent bytes matches, SIZE
// decides: 5 renames, while 4 or 6 deletes with result 2. A SIZE that fails with 550 or 502 cannot
// contradict the count, so the file is renamed. With expected 4 or 6 the count alone rejects the
// file and SIZE is never sent.
TEST_F(UploadStage, TheByteCountAndTheServersSizeDecide) {
    struct Case {
        std::int32_t expected;
        const char* sizeReply; // "": not asked, the byte count decides
        int result;
        std::vector<const char*> logged; // after the count line
    };
    const char* const unknown = "Velikost souboru na serveru nelze zjistit.";
    const char* const renamed = "Soubor přejmenován na konečný název up.gpg";
    const char* const deleted = "Soubor up.gpg.part byl ze serveru smazán.";
    for (const Case& c : {
             Case{5, "213 5", 1, {"Velikost souboru na serveru 5 bytů", renamed}},
             Case{5, "213 4", 2, {"Velikost souboru na serveru 4 bytů", deleted}},
             Case{5, "213 6", 2, {"Velikost souboru na serveru 6 bytů", deleted}},
             Case{5, "550 Could not get file size.", 1, {unknown, renamed}},
             Case{5, "502 SIZE not implemented.", 1, {unknown, renamed}},
             // More bytes sent than expected fails as fewer do.
             Case{4, "", 2, {deleted}},
             Case{6, "", 2, {deleted}},
         }) {
        SCOPED_TRACE(testing::Message() << c.expected << " " << c.sizeReply);
        // result == 1 selects the script that expects RNFR/RNTO; otherwise the script expects
        // DELE.
        peers::ScriptedServer server("127.0.0.1", storeThenAnswerSize(c.sizeReply, c.result == 1));
        settingsFor(server.hostWithPort(), {"jan", "heslo"});
        fs::remove(logPath);
        Text errorText, remoteName;
        ASSERT_TRUE(run.ConfigureFtpClient(errorText)) << errorText;
        ASSERT_TRUE(run.UploadFile(dataFile("up.gpg", "12345"), remoteName));
        EXPECT_EQ(run.VerifyUploadSize(remoteName, c.expected), c.result);
        // These three entries come first in every case; the case's own lines follow them.
        std::string log = stamped("Upload ") +
                          stamped("Ukládání pod dočasným názvem up.gpg.part, konečný název bude "
                                  "up.gpg") +
                          stamped("Očekávaná velikost " + std::to_string(c.expected) +
                                  " bytů; odesláno celkově 5 bytů");
        for (const char* line : c.logged) {
            log += stamped(line);
        }
        EXPECT_EQ(logBytes(), log);
        client.Disconnect();
        // gtest evaluates the streamed message only when the check fails, so front() is called
        // only when failures is not empty.
        EXPECT_TRUE(server.failures().empty()) << server.failures().front();
    }
}

TEST_F(UploadStage, DeliveriesOfOneDayGetNumberedNamesAndNeverReplaceOneAnother) {
    // Both server kinds, with the temporary name on and off. Each pass starts its own server, so
    // each begins with an empty folder.
    for (const auto kind : {peers::ServerKind::Pyftpdlib, peers::ServerKind::Vsftpd}) {
        for (const bool temporary : {true, false}) {
            const auto server = peers::startServer(kind, "127.0.0.1");
            SCOPED_TRACE(std::string(server->name()) + (temporary ? "" : ", DocasnyNazev=0"));
            settingsFor(hostOf(*server), server->account(),
                        std::string("Proxy=0\r\nDocasnyNazev=") + (temporary ? "1" : "0") + "\r\n");
            // The log is cleared before each delivery, so after the loop it holds only the third
            // one. "third" is 5 bytes, which is what the count lines expect.
            for (const char* bytes : {"first", "second", "third"}) {
                fs::remove(logPath);
                EXPECT_EQ(deliver("20241209.zip.gpg", bytes), 1) << bytes << logBytes();
            }
            EXPECT_EQ(serverFiles(*server),
                      (std::vector<std::string>{"20241209.zip.gpg", "20241209_2.zip.gpg",
                                                "20241209_3.zip.gpg"}));
            EXPECT_EQ(readBytes(server->home() + "/20241209.zip.gpg"), "first");
            EXPECT_EQ(readBytes(server->home() + "/20241209_2.zip.gpg"), "second");
            EXPECT_EQ(readBytes(server->home() + "/20241209_3.zip.gpg"), "third");
            // The third delivery finds the plain name and _2 taken, in that order, and settles on
            // _3.
            const std::string taken = stamped("Upload ") +
                                      stamped("Na serveru již je soubor 20241209.zip.gpg.") +
                                      stamped("Na serveru již je soubor 20241209_2.zip.gpg.");
            const std::string count =
                stamped("Očekávaná velikost 5 bytů; odesláno celkově 5 bytů") +
                stamped("Velikost souboru na serveru 5 bytů");
            // With DocasnyNazev=0 the file is stored straight under _3 and no rename line follows.
            // The size checks are still logged.
            EXPECT_EQ(logBytes(),
                      temporary
                          ? taken +
                                stamped("Ukládání pod dočasným názvem "
                                        "20241209_3.zip.gpg.part, konečný název bude "
                                        "20241209_3.zip.gpg") +
                                count +
                                stamped("Soubor přejmenován na konečný název "
                                        "20241209_3.zip.gpg")
                          : taken + stamped("Ukládání pod konečným názvem 20241209_3.zip.gpg") +
                                count);
        }
    }
}

TEST_F(UploadStage, AServerThatClaimsToHoldEveryNameCannotKeepTheUploadAsking) {
    // Every SIZE is answered "213 1", so every candidate name looks taken. The loop ends on the
    // first command that is not SIZE, and no STOR is served.
    peers::ScriptedServer server("127.0.0.1", [](ScriptedSession& s) {
        s.logIn();
        s.expect("TYPE L 8", "200 Binary.");
        for (std::string line = s.command(); line.starts_with("SIZE "); line = s.command()) {
            s.reply("213 1");
        }
    });
    settingsFor(server.hostWithPort(), {"jan", "heslo"});
    Text errorText, remoteName;
    ASSERT_TRUE(run.ConfigureFtpClient(errorText)) << errorText;
    fs::remove(logPath);
    // The upload gives up instead of searching forever. The names tried run from the plain one
    // through _2 to _999, which is 999 SIZE commands.
    EXPECT_FALSE(run.UploadFile(dataFile("20241209.zip.gpg", "data"), remoteName));
    const std::string log = logBytes();
    // On failure only the last 600 characters are printed, because 999 "taken" lines precede them.
    EXPECT_TRUE(log.ends_with(stamped("Na serveru již je soubor 20241209_999.zip.gpg.") +
                              stamped("Chyba při uploadu.") +
                              stamped("Na serveru jsou již všechny názvy od 20241209.zip.gpg po "
                                      "20241209_999.zip.gpg; pro další soubor není volný název.")))
        << log.substr(log.size() > 600 ? log.size() - 600 : 0);
    // 2 + 1 + 999 = 1002 commands. The one TYPE is sent before the search, and no command follows
    // the last SIZE.
    EXPECT_EQ(server.commands().size(), 2u + 1u + 999u) << "USER, PASS, TYPE and one SIZE a name";
}

TEST_F(UploadStage, ANameTakenBeforeTheRenameSendsTheDeliveryToTheNextFreeName) {
    peers::Quirks quirks;
    quirks.noOverwrite = true; // the server refuses RNTO onto a name that exists
    const auto server = peers::startQuirkyServer("127.0.0.1", quirks);
    settingsFor(hostOf(*server), server->account());
    Text errorText, remoteName;
    ASSERT_TRUE(run.ConfigureFtpClient(errorText)) << errorText;
    ASSERT_TRUE(run.UploadFile(dataFile("20241209.zip.gpg", "ours"), remoteName));
    // The final name is taken between the upload and the verification, and this server will not
    // overwrite it.
    testsupport::writeBytes(server->home() + "/20241209.zip.gpg", "another run's");
    fs::remove(logPath);

    // The refused RNTO is met by renaming to the next free name, _2, and the result is still 1.
    EXPECT_EQ(run.VerifyUploadSize(remoteName, 4), 1);

    EXPECT_EQ(readBytes(server->home() + "/20241209.zip.gpg"), "another run's");
    EXPECT_EQ(readBytes(server->home() + "/20241209_2.zip.gpg"), "ours");
    // The other run's file and ours, under _2, are the only files left. No .part remains.
    EXPECT_EQ(serverFiles(*server).size(), 2u) << "no temporary file left";
    EXPECT_EQ(logBytes(), stamped("Očekávaná velikost 4 bytů; odesláno celkově 4 bytů") +
                              stamped("Velikost souboru na serveru 4 bytů") +
                              stamped("Název 20241209.zip.gpg byl mezitím obsazen.") +
                              stamped("Soubor přejmenován na konečný název 20241209_2.zip.gpg"));
}

TEST_F(UploadStage, ALeftoverTemporaryFileIsNeitherReplacedNorDeleted) {
    // Another upload's, going on or left by a failure, on a server that refuses overwriting.
    peers::Quirks quirks;
    quirks.noOverwrite = true;
    const auto server = peers::startQuirkyServer("127.0.0.1", quirks);
    settingsFor(hostOf(*server), server->account());
    // A .part under the plain name counts as taken, so the delivery moves to _2 and uses _2.part
    // as its temporary name.
    testsupport::writeBytes(server->home() + "/20241209.zip.gpg.part", "not ours");
    fs::remove(logPath);
    EXPECT_EQ(deliver("20241209.zip.gpg", "ours"), 1);
    EXPECT_EQ(serverFiles(*server),
              (std::vector<std::string>{"20241209.zip.gpg.part", "20241209_2.zip.gpg"}));
    EXPECT_EQ(readBytes(server->home() + "/20241209.zip.gpg.part"), "not ours");
    EXPECT_EQ(readBytes(server->home() + "/20241209_2.zip.gpg"), "ours");
    EXPECT_TRUE(logBytes().starts_with(
        stamped("Upload ") + stamped("Na serveru již je soubor 20241209.zip.gpg.part.") +
        stamped("Ukládání pod dočasným názvem 20241209_2.zip.gpg.part, konečný název bude "
                "20241209_2.zip.gpg")))
        << logBytes();
}

TEST_F(UploadStage, AServerWithoutSizeGetsTheNameItselfAsBefore) {
    peers::Quirks quirks;
    // This server cannot answer SIZE, so the client cannot find out whether a name is taken.
    quirks.noSize = true;
    const auto server = peers::startQuirkyServer("127.0.0.1", quirks);
    settingsFor(hostOf(*server), server->account());
    for (const char* bytes : {"first", "second"}) {
        fs::remove(logPath);
        EXPECT_EQ(deliver("20241209.zip.gpg", bytes), 1) << bytes;
    }
    EXPECT_EQ(serverFiles(*server), std::vector<std::string>{"20241209.zip.gpg"});
    // Without SIZE the plain name is used each time, and the second rename replaces the first
    // file. The second delivery's log shows 6 bytes, the length of "second".
    EXPECT_EQ(readBytes(server->home() + "/20241209.zip.gpg"), "second")
        << "a server that cannot say what it holds gets the name as it always did";
    EXPECT_EQ(logBytes(),
              stamped("Upload ") +
                  stamped("Server nesdělil, zda na něm soubor 20241209.zip.gpg již je; soubor "
                          "dostane tento název.") +
                  stamped("Ukládání pod dočasným názvem 20241209.zip.gpg.part, konečný název "
                          "bude 20241209.zip.gpg") +
                  stamped("Očekávaná velikost 6 bytů; odesláno celkově 6 bytů") +
                  stamped("Velikost souboru na serveru nelze zjistit.") +
                  stamped("Soubor přejmenován na konečný název 20241209.zip.gpg"));
}

TEST_F(UploadStage, FailuresOnTheServerAreLoggedAndLeaveNothingUnderAName) {
    struct Case {
        const char* what;
        peers::Quirks quirks;
        std::size_t size;
        int result;                      // 0: the upload fails
        std::vector<std::string> logged; // after the names line; "~X" a line that begins so
    };
    // Listing only is allowed, so the STOR of the .part file is refused.
    peers::Quirks noWrite;
    noWrite.permissions = "elr";
    peers::Quirks noRename;
    noRename.permissions = "elradmwMT"; // no "f"
    peers::Quirks stalling;
    // 1 << 20 is 1,048,576 bytes. The server stops reading after that, well short of the 32 << 20
    // (33,554,432) bytes sent in that case.
    stalling.stallAfter = 1 << 20; // then it answers the client's reset with 226, 3 s later
    // In every case the server's folder ends up empty. A refused STOR stores nothing, a refused
    // rename is followed by DELE of the .part, and a stalled transfer is followed by DELE as well.
    const std::vector<Case> cases = {
        {"a store refused",
         noWrite,
         100,
         0,
         {"Chyba při uploadu.",
          "Server odmítl uložit soubor 20241209.zip.gpg.part: 550 Not enough privileges."}},
        {"a rename refused",
         noRename,
         100,
         2,
         {"Očekávaná velikost 100 bytů; odesláno celkově 100 bytů",
          "Velikost souboru na serveru 100 bytů",
          "Server odmítl přejmenovat soubor 20241209.zip.gpg.part na 20241209.zip.gpg: 550 Not "
          "enough privileges.",
          "Pokud server přejmenování souborů nedovoluje, vypněte v konfiguraci dočasný název "
          "(nastavení DocasnyNazev=0).",
          "Soubor 20241209.zip.gpg.part byl ze serveru smazán."}},
        {"a server that stops reading mid-file",
         stalling,
         32 << 20,
         0,
         {"Chyba při uploadu.",
          "~Přenos se zastavil: server nepřijal žádná data po dobu 1 s (odesláno ",
          "Soubor 20241209.zip.gpg.part byl ze serveru smazán."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto server = peers::startQuirkyServer("127.0.0.1", c.quirks);
        settingsFor(hostOf(*server), server->account());
        // Set after settingsFor and before deliver, so the stall is noticed after 1 s instead of
        // the default limit. The expected message relies on configuration leaving this value in
        // place.
        client.TimeLimits.stalledTransfer = std::chrono::seconds(1);
        fs::remove(logPath);
        EXPECT_EQ(deliver("20241209.zip.gpg", testsupport::randomBytes(c.size, 5)), c.result);
        EXPECT_EQ(serverFiles(*server), std::vector<std::string>{});
        std::vector<std::string> lines = logLines();
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0], stamped("Upload "));
        EXPECT_EQ(lines[1], stamped("Ukládání pod dočasným názvem 20241209.zip.gpg.part, "
                                    "konečný název bude 20241209.zip.gpg"));
        // The two entries common to all cases are checked and dropped; the rest are compared with
        // the case's lines.
        lines.erase(lines.begin(), lines.begin() + 2);
        ASSERT_EQ(lines.size(), c.logged.size()) << logBytes();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (c.logged[i].starts_with("~")) {
                const std::string beginning = stamped(c.logged[i].substr(1));
                // stamped() ends its line with CR LF. Those two characters are cut so that a "~"
                // entry matches as a prefix, leaving the byte count in the stall message free.
                EXPECT_TRUE(lines[i].starts_with(beginning.substr(0, beginning.size() - 2)))
                    << lines[i];
            } else {
                EXPECT_EQ(lines[i], stamped(c.logged[i]));
            }
        }
    }
}

TEST_F(UploadStage, TheCaptionShowsTheBytesSentAndThePercentageWhileTheFileGoes) {
    // A server that reads at about 12 MB a second, once the socket buffers have taken what
    // they take at once.
    peers::ScriptedServer server("127.0.0.1", [](ScriptedSession& s) {
        s.upToStor();
        s.expect("STOR ", "150 Go.");
        s.acceptData();
        // 256 KiB every 20 ms is at most 12.5 MiB/s, so the 32 MiB file takes a few seconds and
        // several pumps see it part-way. The loop ends on the first read shorter than 256 KiB.
        while (s.readData(256 * 1024) == 256 * 1024) {
            s.pause(20);
        }
        s.closeData();
        s.reply("226 Stored.");
        s.serveRest();
    });
    settingsFor(server.hostWithPort(), {"jan", "heslo"});
    const std::size_t size = 32 << 20;
    const std::string local = dataFile("20241209.zip.gpg", testsupport::randomBytes(size, 6));
    Text errorText, remoteName;
    ASSERT_TRUE(run.ConfigureFtpClient(errorText)) << errorText;
    window.SetCaption(cz("Transfer souboru..."));

    const std::vector<Text> seen =
        captionsAtPumps([&] { EXPECT_TRUE(run.UploadFile(local, remoteName)); });

    // Matches captions such as "Transfer souboru... - odesláno 16777216 z 33554432 bytů (50 %)".
    // Group 1 is the bytes sent and group 2 the percentage.
    const std::regex progress(cz("Transfer souboru\\.\\.\\. - odesláno (\\d+) z ") +
                              std::to_string(size) + cz(" bytů \\((\\d+) %\\)"));
    std::vector<std::int64_t> sent;
    for (const Text& caption : seen) {
        std::smatch match;
        if (std::regex_match(caption, match, progress)) {
            const std::int64_t bytes = std::stoll(match[1]);
            // The percentage is bytes * 100 / size with integer division: 16,777,216 of 33,554,432
            // gives 50. 64 bits are needed because 33,554,432 * 100 exceeds the int32 range.
            EXPECT_EQ(std::stoll(match[2]), bytes * 100 / static_cast<std::int64_t>(size));
            // The same count can appear at several pumps, so only changes are kept.
            if (sent.empty() || sent.back() != bytes) {
                sent.push_back(bytes);
            }
        } else {
            // Any caption other than a progress one must be the run's own caption, unchanged.
            EXPECT_EQ(caption, cz("Transfer souboru...")) << "only the run's caption otherwise";
        }
    }
    ASSERT_GE(sent.size(), 3u) << "progress shown on the way: " << testing::PrintToString(sent);
    EXPECT_TRUE(std::is_sorted(sent.begin(), sent.end()));
    // The second distinct count being below the full size proves that progress was shown during
    // the transfer, not only at its end.
    EXPECT_LT(sent[1], static_cast<std::int64_t>(size));
    // Once the upload returns, the caption is back to the text it had before.
    EXPECT_EQ(caption(), cz("Transfer souboru...")) << "put back afterwards";
    EXPECT_TRUE(server.failures().empty()) << server.failures().front();
}

} // namespace
