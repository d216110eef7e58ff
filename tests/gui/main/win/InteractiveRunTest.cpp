// Interactive send runs of the Windows program's main window, as its user makes them: the Start
// button clicked, the tests' child standing in for gpg.exe beside the program (the real GnuPG
// for Windows is not at hand), pyftpdlib on 127.0.0.1 started from the Linux side. The message
// boxes are answered through the modal seam.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <QPushButton>
#include <QTest>

#include "base64/PasswordText.h"
#include "gui/main/SendRunFixture.h"
#include "peers/FtpPeers.h"
#include "support/FileBytes.h"

using platform::application;
using platform::cz;
using testsupport::readBytes;

namespace fs = std::filesystem;

namespace {

const char* const kCaption = "Projekt DALOMA - Odesílání dat - verze 1.3";
const char* const kDone = "Odeslání dat na FTP server proběhlo v pořádku. Program bude ukončen. ";

class InteractiveRun : public guitest::SendRunFixture {
protected:
    void SetUp() override {
        // The child's path is the build's, on the Linux side: wine's drive Z: is its root.
        fs::copy_file(std::string("Z:") + SENDER_CHILD_STANDIN, programFolder.file("gpg.exe"));
    }

    void settingsFor(const peers::FtpServer& server, const std::string& password) {
        writeSettings("FTPServer=127.0.0.1:" + std::to_string(server.port()) + "\r\nLogin=" +
                      server.account().user + "\r\nHeslo=" + EncodePasswordForSettings(password) +
                      "\r\nProxy=0\r\nUseLog=1\r\nCestaLog=" + logPath + "\r\nFilesMoveTo=1\r\n");
    }

    // The caption at every pump while the user clicks Start, each step once.
    std::vector<Text> clickStart() {
        std::vector<Text> steps;
        for (const Text& seen :
             captionsAtPumps([this] { QTest::mouseClick(form->ButtonStart, Qt::LeftButton); })) {
            if (steps.empty() || steps.back() != seen) {
                steps.push_back(seen);
            }
        }
        return steps;
    }

    static bool contains(const std::vector<Text>& steps, const char* utf8) {
        return std::find(steps.begin(), steps.end(), cz(utf8)) != steps.end();
    }
};

TEST_F(InteractiveRun, TheStartButtonDeliversTheListDeletesItAndEndsTheProgram) {
    const auto server = peers::startServer(peers::ServerKind::Pyftpdlib, "127.0.0.1");
    settingsFor(*server, server->account().password);
    const std::string a = dataFile("a.txt", "abc\r\n");
    const std::string b = dataFile("b.csv", std::string(100000, 'x'));
    list({a, b});

    const std::vector<Text> steps = clickStart();

    EXPECT_EQ(modal.messages(), std::vector<Text>{cz(kDone)});
    EXPECT_TRUE(application().Terminated());
    EXPECT_EQ(form->ExitStatus, 0);
    // The server holds what gpg.exe made of the dated archive: its header, then the archive.
    const std::string delivered = readBytes(server->home() + "\\20241209.zip.gpg");
    const std::string archive = readBytes(work("20241209.zip"));
    EXPECT_EQ(delivered.substr(0, 14), "encrypted for ");
    EXPECT_EQ(delivered.substr(delivered.find('\n') + 1), archive);
    EXPECT_NE(archive.find("a.txt"), std::string::npos);
    EXPECT_NE(archive.find("b.csv"), std::string::npos);
    EXPECT_FALSE(fs::exists(a));
    EXPECT_FALSE(fs::exists(b));
    for (const char* step : {"Zipování souborů...", "Šifrování souboru...",
                             "Připojování k FTP serveru...", "Kontrola výsledku souboru..."}) {
        EXPECT_TRUE(contains(steps, step)) << step;
    }
    EXPECT_EQ(caption(), cz(kCaption));
    EXPECT_TRUE(logBytes().ends_with(stamped(std::string(kDone) + "\t\t"))) << logBytes();
}

TEST_F(InteractiveRun, ARefusedLoginShowsItsBoxKeepsTheFilesAndTheProgramOpen) {
    const auto server = peers::startServer(peers::ServerKind::Pyftpdlib, "127.0.0.1");
    settingsFor(*server, "not the password");
    const std::string a = dataFile("a.txt", "abc");
    list({a});

    clickStart();

    ASSERT_EQ(modal.messages().size(), 1u);
    EXPECT_FALSE(application().Terminated()) << "the user may mend the settings and try again";
    EXPECT_EQ(form->ExitStatus, 0);
    EXPECT_TRUE(fs::is_empty(server->home()));
    EXPECT_EQ(readBytes(a), "abc");
    EXPECT_TRUE(form->ButtonStart->isEnabled());
    EXPECT_EQ(caption(), cz(kCaption));
}

} // namespace
