#pragma once
// The real program in a program folder of its own (the program, the gpg.exe link, Settings.ini
// and its log), started with /auto as a scheduler would: no display, the archives in a temporary
// folder of the test's own, encrypted for the demo key with a keyring of the test's own.
//
// The program is Projekt, or the unattended program ProjektAuto when SENDER_E2E_PROGRAM is
// "ProjektAuto": CTest runs the tests against both, so that the two cannot drift apart.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "peers/FtpPeers.h"
#include "platform/Text.h"
#include "support/ArchiveReaders.h"
#include "support/DemoKeyring.h"
#include "support/TempFolder.h"

namespace e2etest {

class ProgramFixture : public testing::Test {
protected:
    void SetUp() override;

    // True when the program under test is ProjektAuto, which has no window at all.
    static bool unattendedProgram();

    testsupport::TempFolder folder;
    const std::string program = folder.file(unattendedProgram() ? "ProjektAuto" : "Projekt");
    const std::string logPath = folder.file("Log.log");
    testsupport::TempFolder temp; // the program's TMPDIR
    testsupport::DemoKeyring keyring;

    // Settings.ini: section General with `general` (CR LF line ends included) and the logging to
    // logPath, then the list of `files` (Windows-1250 paths).
    void writeSettings(const std::string& general, const std::vector<std::string>& files = {});
    // The connection settings for `server` on `address`: its host with its port, its user and
    // its password as the configuration dialog stores it; no proxy.
    static std::string connectionTo(const peers::FtpServer& server, const std::string& address);

    // Runs the program with `arguments` and a time limit of two minutes; its exit status.
    int run(const std::vector<Text>& arguments) { return runProgram(program, arguments); }
    // The same for a copy of the program elsewhere (another program folder).
    int runProgram(const std::string& path, const std::vector<Text>& arguments);
    // How runs start: the program's TMPDIR, a command that wraps it (faketime ...), and a file
    // for its standard error (else the test's own).
    std::string tmpdir = temp.path();
    std::vector<Text> wrapper;
    std::string standardErrorPath;

    // The log's lines, each stamp checked and replaced by "@".
    std::vector<std::string> logLines() const;
    // The two separator lines, "Start " and the checks that every run writes first.
    static std::vector<std::string> runStart();

    // A path in the program's work folder in its temporary folder, where the archives go; the
    // folder is found when a run has made it.
    std::string workFile(const std::string& name) const;
    // The encrypted archive decrypted with the demo secret key, as archive readers see it.
    std::vector<ziptest::ReadEntry> openEncrypted(const std::string& encrypted);
    // Today's YYYYMMDD.
    static std::string today();
};

// Runs that need the demo secret key to open what the program encrypts.
class EncryptingProgram : public ProgramFixture {
protected:
    void SetUp() override;
};

} // namespace e2etest
