/*
 * Runs the program under test from a program folder of the test's own and reads what it leaves
 * behind. SetUp copies the chosen program and links gpg.exe before any run. writeSettings and
 * connectionTo build the Settings.ini text, and runProgram starts the program through env.
 * logLines, workFile and openEncrypted then read the log, the temporary folder and the delivered
 * archive. EncryptingProgram skips its tests before that SetUp when the program's recipient is not
 * the demo key.
 */
#include "e2e/ProgramFixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string_view>

#include "base64/PasswordText.h"
#include "peers/LoopbackSockets.h"
#include "platform/Clock.h"
#include "platform/FileHandle.h"
#include "platform/Process.h"
#include "support/FileBytes.h"

namespace fs = std::filesystem;
using platform::cz;
using testsupport::readBytes;

namespace e2etest {

bool ProgramFixture::unattendedProgram() {
    const char* chosen = std::getenv("SENDER_E2E_PROGRAM");
    return chosen != nullptr && std::string_view(chosen) == "ProjektAuto";
}

void ProgramFixture::SetUp() {
    fs::copy_file(unattendedProgram() ? SENDER_PROJEKT_AUTO : SENDER_PROJEKT, program);
    fs::create_symlink(SENDER_GPG, folder.file("gpg.exe"));
}

void ProgramFixture::writeSettings(const std::string& general,
                                   const std::vector<std::string>& files) {
    // `general` must end with its own CR LF, since UseLog follows it directly; two files give
    // PocetSouboru=2 and keys File0 and File1.
    std::string settings = "[General]\r\n" + general + "UseLog=1\r\nCestaLog=" + logPath +
                           "\r\nDeleteLog=0\r\nPocetSouboru=" + std::to_string(files.size()) +
                           "\r\n[Files]\r\n";
    for (std::size_t i = 0; i < files.size(); ++i) {
        settings += "File" + std::to_string(i) + "=" + files[i] + "\r\n";
    }
    testsupport::writeBytes(folder.file("Settings.ini"), settings);
}

std::string ProgramFixture::connectionTo(const peers::FtpServer& server,
                                         const std::string& address) {
    return "FTPServer=" + peers::hostWithPort(address, server.port()) +
           "\r\nLogin=" + server.account().user +
           "\r\nHeslo=" + EncodePasswordForSettings(server.account().password) + "\r\nProxy=0\r\n";
}

int ProgramFixture::runProgram(const std::string& path, const std::vector<Text>& arguments) {
    // env first drops the display variables and sets TMPDIR and GNUPGHOME, then runs timeout 120.
    // timeout runs the wrapper, and the wrapper runs the program. With the wrapper {"env",
    // "SSL_CERT_FILE=..."} the command ends "timeout 120 env SSL_CERT_FILE=... path /auto".
    std::vector<Text> command = {"-u",
                                 "DISPLAY",
                                 "-u",
                                 "WAYLAND_DISPLAY",
                                 "-u",
                                 "QT_QPA_PLATFORM",
                                 "TMPDIR=" + tmpdir,
                                 "GNUPGHOME=" + keyring.senderHome(),
                                 "timeout",
                                 "120"};
    command.insert(command.end(), wrapper.begin(), wrapper.end());
    command.push_back(path);
    command.insert(command.end(), arguments.begin(), arguments.end());
    // Without a path the child is given kNoFileHandle; a file that is opened here is closed after
    // the run.
    const platform::FileHandle errors =
        standardErrorPath.empty() ? platform::kNoFileHandle
                                  : platform::openFileForWriting(standardErrorPath, false);
    const platform::ChildRun ran =
        platform::runChild("/usr/bin/env", command, std::nullopt, errors);
    if (errors != platform::kNoFileHandle) {
        platform::closeFile(errors);
    }
    // A child that could not be started yields -1. A run that outlives the limit gets timeout's
    // own exit status.
    return ran.started ? ran.exitCode : -1;
}

std::vector<std::string> ProgramFixture::logLines() const {
    // A stamp such as "31.12.2026 23:59:58 " becomes "@ ", so that line reads "@ Start "; lines
    // without a stamp are kept as they are.
    const std::regex stamp(R"(^\d{1,2}\.\d{1,2}\.\d{4} \d{1,2}:\d{1,2}:\d{1,2} )");
    std::vector<std::string> lines;
    std::istringstream log(readBytes(logPath));
    for (std::string line; std::getline(log, line);) {
        // getline stops at LF, so each line still holds the CR of the program's CR LF, and
        // pop_back removes it.
        EXPECT_TRUE(line.ends_with('\r')) << line;
        line.pop_back();
        std::smatch found;
        lines.push_back(std::regex_search(line, found, stamp) ? "@ " + found.suffix().str() : line);
    }
    return lines;
}

std::vector<std::string> ProgramFixture::runStart() {
    const std::string separator(53, '-');
    return {separator, separator, "@ Start ", cz("@ Kontrola nastavení"), "@ Kontrola GNU PG"};
}

std::string ProgramFixture::workFile(const std::string& name) const {
    // The first entry named "daloma-..." is taken; with none, a failure is recorded and a path
    // directly in temp is returned.
    for (const auto& entry : fs::directory_iterator(temp.path())) {
        if (entry.path().filename().string().starts_with("daloma-")) {
            return entry.path().string() + "/" + name;
        }
    }
    ADD_FAILURE() << "no work folder in " << temp.path();
    return temp.file(name);
}

std::vector<ziptest::ReadEntry> ProgramFixture::openEncrypted(const std::string& encrypted) {
    const std::string plain = folder.file("decrypted.zip");
    EXPECT_TRUE(keyring.decrypt(encrypted, plain)) << encrypted;
    ziptest::expectReadersAccept(plain);
    return ziptest::readWithPython(plain);
}

std::string ProgramFixture::today() {
    const platform::LocalDateTime now = platform::localNow();
    char name[16];
    // 31 December 2026 gives "20261231"; the eight digits and the terminator fit in 16 bytes.
    std::snprintf(name, sizeof name, "%04d%02d%02d", now.year, now.month, now.day);
    return name;
}

void EncryptingProgram::SetUp() {
    // GTEST_SKIP returns before ProgramFixture::SetUp, so no program is copied for a skipped test.
    if (testsupport::DemoKeyring::keyId() != SENDER_RECIPIENT_ID) {
        GTEST_SKIP() << "the program is built for another recipient than the demo key";
    }
    ProgramFixture::SetUp();
}

} // namespace e2etest
