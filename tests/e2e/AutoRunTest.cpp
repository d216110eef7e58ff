// The real program started with /auto as a scheduler starts it (ProjektAuto ignores its
// arguments): it ends by itself, whatever happens, leaves its record in the log and tells through
// its exit status that nothing was delivered.

#include <filesystem>

#include <gtest/gtest.h>

#include "e2e/ProgramFixture.h"
#include "support/FileBytes.h"

using platform::cz;

namespace fs = std::filesystem;

namespace {

// Every test here shares `connection`: a server, a log-in and Proxy=0, with no file list unless a
// test adds one.
class UnattendedProgram : public e2etest::ProgramFixture {
protected:
    const std::string connection =
        "FTPServer=127.0.0.1\r\nLogin=jan\r\nHeslo=aGVzbG8=\r\nProxy=0\r\n";
};

TEST_F(UnattendedProgram, EndsAfterAFailedCheckWithoutABox) {
    // No file list goes with the settings, so the run stops at the list check.
    writeSettings(connection);
    // An extra argument before an upper-case /AUTO still gives the unattended run that the log
    // shows, ending with status 1.
    EXPECT_EQ(run({"report", "/AUTO"}), 1);
    auto expected = runStart();
    expected.push_back(cz("@ Kontrola seznamu souborů"));
    expected.push_back(cz("@ V seznamu nejsou žádné soubory."));
    EXPECT_EQ(logLines(), expected);
}

TEST_F(UnattendedProgram, FindsNoGpgWhereThereIsNone) {
    // Without gpg.exe in the program's folder, the run stops at the GnuPG check.
    fs::remove(folder.file("gpg.exe"));
    writeSettings(connection);
    // The switch spelled "-auto" starts the same unattended run.
    EXPECT_EQ(run({"-auto"}), 1);
    auto expected = runStart();
    expected.push_back(cz("@ Program \"gpg.exe\" nebyl nalezen v adresáři aplikace."));
    EXPECT_EQ(logLines(), expected);
}

TEST_F(UnattendedProgram, AProxyPortThatIsNoNumberIsLoggedAndTheProgramEnds) {
    const std::string a = folder.file("a.txt");
    testsupport::writeBytes(a, "a");
    // ProxyPort=21a is no number, so the run stops while connecting. FilesMoveTo=1 would delete a
    // only after a delivery.
    writeSettings("FTPServer=127.0.0.1\r\nLogin=jan\r\nHeslo=aGVzbG8=\r\nProxy=1\r\n"
                  "ProxyAdresa=127.0.0.1\r\nProxyPort=21a\r\nFilesMoveTo=1\r\n",
                  {a});
    EXPECT_EQ(run({"/auto"}), 1);
    const auto lines = logLines();
    ASSERT_GE(lines.size(), 2u);
    // The connecting line comes just before the port error, and the port error is the log's last
    // line.
    EXPECT_EQ(lines[lines.size() - 2], cz("@ Připojování k FTP serveru..."));
    EXPECT_EQ(lines.back(), cz("@ '21a' není platné celé číslo."));
    // Nothing was delivered, so a stays despite FilesMoveTo=1.
    EXPECT_TRUE(fs::exists(a));
}

TEST_F(UnattendedProgram, WithoutADisplayAnInteractiveStartEndsAtOnceWithAnError) {
    // Only the interactive program is tested here; it is started with no arguments.
    if (unattendedProgram()) {
        GTEST_SKIP() << "ProjektAuto has no interactive start";
    }
    writeSettings(connection);
    EXPECT_EQ(run({}), 1);
    // An interactive start without a display fails before any log file is written.
    EXPECT_FALSE(fs::exists(logPath));
}

} // namespace
