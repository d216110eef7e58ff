// The upload stage on its own: the client set from the settings (directly or through the proxy,
// with the passwords decoded), the upload under the file's bare name, and the verification by
// the bytes sent and the size the server reports.

#include <filesystem>
#include <functional>

#include <QPushButton>

#include "base64/PasswordText.h"
#include "gui/main/SendRunFixture.h"
#include "peers/FtpPeers.h"
#include "peers/ScriptedServer.h"
#include "platform/Exception.h"
#include "support/FileBytes.h"

using peers::ScriptedSession;
using platform::cz;
using testsupport::readBytes;

namespace fs = std::filesystem;

namespace {

class UploadStage : public guitest::SendRunFixture {
protected:
    // Logging is switched on before any test body runs, so UploadFile and VerifyUploadSize write
    // to logPath. Each test then compares logBytes() with the stamped lines it expects, and
    // removing the log file starts a fresh comparison.
    UploadStage() {
        form->LogEnabled = true;
        form->LogPath = logPath;
    }

    // The connection settings for `host`, with `moreLines` (CR LF included) added.
    void settingsFor(const std::string& host, const peers::Account& account,
                     const std::string& moreLines = "Proxy=0\r\n") {
        // The password goes into the settings encoded, as they store it, and the tests expect the
        // client to receive the decoded form. The default moreLines turns the proxy off, so a call
        // with only host and account gives a direct connection.
        writeSettings("FTPServer=" + host + "\r\nLogin=" + account.user + "\r\nHeslo=" +
                      EncodePasswordForSettings(account.password) + "\r\n" + moreLines);
    }
    static std::string hostOf(const peers::FtpServer& server) {
        return "127.0.0.1:" + std::to_string(server.port());
    }
    // With a null login, no ProxyLogin or ProxyHeslo lines are written. The first test expects
    // that to leave FWAuthenticate false and the FW user and password empty.
    static std::string proxyLines(const peers::OpenProxy& proxy, const peers::Account* login) {
        std::string lines =
            "Proxy=1\r\nProxyAdresa=127.0.0.1\r\nProxyPort=" + std::to_string(proxy.port()) +
            "\r\n";
        if (login != nullptr) {
            lines += "ProxyLogin=" + login->user +
                     "\r\nProxyHeslo=" + EncodePasswordForSettings(login->password) + "\r\n";
        }
        return lines;
    }
};

TEST_F(UploadStage, TheClientIsSetFromTheSettingsDirectlyOrThroughTheProxy) {
    const auto server = peers::startServer(peers::ServerKind::Pyftpdlib, "127.0.0.1");
    const peers::Account gate{"strazce", "Brana-7"};
    // One proxy demands the gate account's log-in, and the other demands none. Their separate logs
    // show which of them carried a connection.
    peers::OpenProxy proxy("127.0.0.1", gate);
    peers::OpenProxy openProxy("127.0.0.1", std::nullopt);
    struct Case {
        const char* what;
        std::string lines;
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
        // The direct case runs after both proxies have been used, so the check compares line
        // counts: neither proxy's log may grow during that case.
        const std::size_t opensBefore = proxy.log().size() + openProxy.log().size();
        settingsFor(hostOf(*server), server->account(), c.lines);
        // The text is preset so the test can see that a successful configuration leaves it
        // untouched.
        Text errorText = "unchanged";
        EXPECT_TRUE(form->ConfigureFtpClient(errorText)) << errorText;
        EXPECT_EQ(errorText, "unchanged");
        const ftp::TNMFTP& client = form->NMFTP;
        EXPECT_EQ(client.Host, hostOf(*server));
        EXPECT_EQ(client.UserID, server->account().user);
        EXPECT_EQ(client.Password, server->account().password) << "decoded";
        EXPECT_TRUE(client.Passive);
        EXPECT_EQ(client.Proxy, c.through ? "127.0.0.1" : "");
        EXPECT_EQ(client.FWAuthenticate, c.proxyLogin != nullptr);
        if (c.through != nullptr) {
            EXPECT_EQ(client.ProxyPort, c.through->port());
            EXPECT_EQ(client.FWUserID, c.proxyLogin ? c.proxyLogin->user : "");
            EXPECT_EQ(client.FWPassword, c.proxyLogin ? c.proxyLogin->password : "");
            // The proxy's own log records the OPEN request naming the server. This shows the
            // connection really went through that proxy, not just that the fields were set.
            EXPECT_NE(c.through->log().find("client: OPEN " + hostOf(*server)), std::string::npos);
        } else {
            EXPECT_EQ(proxy.log().size() + openProxy.log().size(), opensBefore)
                << "no proxy saw this connection";
        }
        EXPECT_TRUE(form->NMFTP.Connected());
        // Disconnecting after each case means the next ConfigureFtpClient starts from an
        // unconnected client.
        form->NMFTP.Disconnect();
    }
    EXPECT_EQ(logBytes(), "") << "the stage logs nothing of its own";
}

TEST_F(UploadStage, AFailedLogInGivesTheClientsTextWithoutThePassword) {
    const auto server = peers::startServer(peers::ServerKind::Pyftpdlib, "127.0.0.1");
    // The server's own user name with a wrong password, so the server refuses the log-in with a
    // 530 reply.
    settingsFor(hostOf(*server), {server->account().user, "Spatne-heslo-9"});
    Text errorText;
    EXPECT_FALSE(form->ConfigureFtpClient(errorText));
    // The error text is a fixed prefix followed by the server's 530 reply, and the wrong password
    // must not appear anywhere in it.
    EXPECT_TRUE(errorText.starts_with(cz("Server odmítl přihlášení: 530 "))) << errorText;
    EXPECT_EQ(errorText.find("Spatne-heslo-9"), std::string::npos);
    EXPECT_FALSE(form->NMFTP.Connected());
}

TEST_F(UploadStage, AProxyPortThatIsNoNumberEndsTheRunWithTheConversionsError) {
    // No server is started, because the port text "21 21" fails conversion before any connection
    // is tried. The conversion's exception therefore escapes ConfigureFtpClient itself.
    settingsFor("127.0.0.1", {"jan", "heslo"},
                "Proxy=1\r\nProxyAdresa=127.0.0.1\r\nProxyPort=21 21\r\n");
    Text errorText;
    try {
        form->ConfigureFtpClient(errorText);
        ADD_FAILURE() << "no exception";
    } catch (const platform::Exception& error) {
        EXPECT_EQ(error.message(), cz("'21 21' není platné celé číslo."));
    }

    // From the button, interactive: the top-level display shows it, the window is restored and
    // the program stays open.
    if (!builtForDemoKey()) {
        GTEST_SKIP() << "the program is built for another recipient than the demo key";
    }
    // This half runs the whole run from the button with a real gpg. UseLog and CestaLog make the
    // run log to logPath, so the last line shows where it stopped.
    useRealGpg();
    settingsFor("127.0.0.1", {"jan", "heslo"},
                "Proxy=1\r\nProxyAdresa=127.0.0.1\r\nProxyPort=21 21\r\nUseLog=1\r\nCestaLog=" +
                    logPath + "\r\n");
    list({dataFile("a.txt", "a")});
    form->ButtonStart->click();
    EXPECT_EQ(modal.messages(), std::vector<Text>{cz("'21 21' není platné celé číslo.")});
    // The connecting step is the last line logged, so the exception came from the FTP stage after
    // packing and encrypting.
    EXPECT_TRUE(logBytes().ends_with(stamped("Připojování k FTP serveru...")));
    EXPECT_TRUE(form->ButtonStart->isEnabled());
    EXPECT_FALSE(platform::application().Terminated());
}

TEST_F(UploadStage, UploadStoresTheFileUnderItsBareName) {
    const auto server = peers::startServer(peers::ServerKind::Pyftpdlib, "127.0.0.1");
    settingsFor(hostOf(*server), server->account());
    // 70000 'x' bytes plus "end" make 70003 bytes, the size later given to VerifyUploadSize.
    const std::string local = dataFile("20241209.zip.gpg", std::string(70000, 'x') + "end");
    Text remoteName = "unset";

    // Before ConfigureFtpClient the client is not connected, so the upload fails, leaves
    // remoteName as it was and logs exactly one stamped line.
    EXPECT_FALSE(form->UploadFile(local, remoteName)) << "not connected yet";
    EXPECT_EQ(remoteName, "unset");
    EXPECT_EQ(logBytes(), stamped("Upload se nezdařil."));

    Text errorText;
    ASSERT_TRUE(form->ConfigureFtpClient(errorText)) << errorText;
    // The failure line is removed so the log afterwards holds only what the successful upload and
    // the verification write.
    fs::remove(logPath);
    EXPECT_TRUE(form->UploadFile(local, remoteName));
    // The remote name is the bare file name, without the data folder's path, and the server's copy
    // matches the local bytes exactly.
    EXPECT_EQ(remoteName, "20241209.zip.gpg");
    EXPECT_EQ(readBytes(server->home() + "/20241209.zip.gpg"), readBytes(local));
    EXPECT_EQ(logBytes(), stamped("Upload "));
    // With 70003 expected, both the count of bytes sent and the server's reported size match, and
    // the result is 1. The verification appends one count line and one server-size line.
    EXPECT_EQ(form->VerifyUploadSize(remoteName, 70003), 1);
    EXPECT_EQ(logBytes(),
              stamped("Upload ") +
                  stamped("Očekávaná velikost 70003 bytů; odesláno celkově 70003 bytů") +
                  stamped("Velikost souboru na serveru 70003 bytů"));
    // With 70004 expected, neither count matches, and the result is 2.
    EXPECT_EQ(form->VerifyUploadSize(remoteName, 70004), 2) << "another expected size";
}

// The scripted server answers SIZE as `sizeReply` after a whole upload of the file.
peers::ScriptedServer::Script storeThenAnswerSize(std::string sizeReply) {
    // The session runs up to STOR, takes the whole file, answers SIZE with sizeReply when one is
    // given, and serves whatever follows. Every case below passes a non-empty reply.
    return [sizeReply](ScriptedSession& s) {
        s.upToStor();
        s.storeWhole("STOR up.gpg");
        if (!sizeReply.empty()) {
            s.expect("SIZE up.gpg", sizeReply);
        }
        s.serveRest();
    };
}

TEST_F(UploadStage, TheServersSizeDecidesWhereItGivesOne) {
    struct Case {
        const char* sizeReply;
        int result;
        const char* logged; // after the count line
    };
    // The bytes sent are always 5, equal to the expected size, so only the server's SIZE reply
    // decides. "213 5" gives 1, while "213 4" and "213 6" give 2. A 550 or 502 reply, where the
    // size cannot be learnt, still gives 1: an unknown server size is not treated as a mismatch.
    for (const Case& c : {
             Case{"213 5", 1, "Velikost souboru na serveru 5 bytů"},
             Case{"213 4", 2, "Velikost souboru na serveru 4 bytů"},
             Case{"213 6", 2, "Velikost souboru na serveru 6 bytů"},
             Case{"550 Could not get file size.", 1, "Velikost souboru na serveru nelze zjistit."},
             Case{"502 SIZE not implemented.", 1, "Velikost souboru na serveru nelze zjistit."},
         }) {
        SCOPED_TRACE(c.sizeReply);
        // Each case gets a fresh scripted server, so one case's script cannot affect the next.
        peers::ScriptedServer server("127.0.0.1", storeThenAnswerSize(c.sizeReply));
        settingsFor(server.hostWithPort(), {"jan", "heslo"});
        fs::remove(logPath);
        Text errorText, remoteName;
        ASSERT_TRUE(form->ConfigureFtpClient(errorText)) << errorText;
        ASSERT_TRUE(form->UploadFile(dataFile("up.gpg", "12345"), remoteName));
        EXPECT_EQ(form->VerifyUploadSize(remoteName, 5), c.result);
        EXPECT_EQ(logBytes(), stamped("Upload ") +
                                  stamped("Očekávaná velikost 5 bytů; odesláno celkově 5 bytů") +
                                  stamped(c.logged));
        form->NMFTP.Disconnect();
        // failures() collects any exchange that went against the script, such as a command the
        // script did not expect.
        EXPECT_TRUE(server.failures().empty()) << server.failures().front();
    }
}

} // namespace
