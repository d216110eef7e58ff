/*
 * Sets up and undoes the environment each test runs in. The constructor creates the temporary
 * folder, then points the temp variable, the program folder and the clock at test values; the
 * destructor resets them in reverse. setEnvironment saves each variable's earlier value before
 * changing it, so the destructor can replay the list backward. The other helpers write
 * Settings.ini and data files, and build the exact log bytes a test expects, stamped with the
 * fixed clock and ending lines in CR LF.
 */
#include "support/ProgramFolderFixture.h"

#include <cstdlib>
#include <filesystem>

#include "platform/Clock.h"
#include "platform/Paths.h"
#include "support/FileBytes.h"

namespace testsupport {

namespace {

// Sets an environment variable of this process, or removes it (nullopt).
void setVariable(const std::string& name, const std::optional<std::string>& value) {
#ifdef _WIN32
    ::_putenv_s(name.c_str(), value ? value->c_str() : "");
#else
    // A nullopt unsets the variable rather than leaving it empty, so a variable that did not exist
    // before is gone again after the restore.
    if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(name.c_str());
    }
#endif
}

} // namespace

ProgramFolderFixture::ProgramFolderFixture() {
    // Only the last level is created, because tempParent already exists; the temp variable set
    // next must name a real folder.
    std::filesystem::create_directory(tempFolder);
    setEnvironment(platform::kTempFolderVariable, tempFolder);
    platform::setProgramFolderForTesting(programFolder.path());
    platform::setClockForTesting([] { return platform::LocalDateTime{2024, 12, 9, 8, 5, 3}; });
}

ProgramFolderFixture::~ProgramFolderFixture() {
    platform::setClockForTesting({});
    platform::setProgramFolderForTesting("");
    // Reverse order matters when a name was set twice: its first saved value, the one from before
    // the fixture, is applied last and wins.
    for (auto saved = savedEnvironment_.rbegin(); saved != savedEnvironment_.rend(); ++saved) {
        setVariable(saved->first, saved->second);
    }
}

void ProgramFolderFixture::setEnvironment(const char* name, const std::string& value) {
    // The value is copied at once, because the pointer getenv returns may not survive the next
    // change to the environment.
    const char* before = std::getenv(name);
    savedEnvironment_.emplace_back(name,
                                   before ? std::optional<std::string>(before) : std::nullopt);
    setVariable(name, value);
}

void ProgramFolderFixture::writeSettings(const std::string& generalLines,
                                         const std::string& filesLines) {
    std::string content = "[General]\r\n" + generalLines;
    // With no files lines, the Files section is left out entirely, not written empty.
    if (!filesLines.empty()) {
        content += "[Files]\r\n" + filesLines;
    }
    writeBytes(settingsPath, content);
}

void ProgramFolderFixture::writeCompleteSettings(bool useLog, bool resultOnly) {
    writeSettings("FTPServer=127.0.0.1\r\nLogin=jan\r\nHeslo=aGVzbG8=\r\nProxy=0\r\nUseLog=" +
                  std::string(useLog ? "1" : "0") + "\r\nCestaLog=" + logPath +
                  "\r\nDeleteLog=" + (resultOnly ? "1" : "0") + "\r\n");
}

void ProgramFolderFixture::placeGpg() {
    // Never written through a link to the system's gpg.
    std::filesystem::remove(programFolder.file("gpg.exe"));
    writeBytes(programFolder.file("gpg.exe"), "");
}

#ifndef _WIN32
void ProgramFolderFixture::linkRealGpg() {
    // The old entry is removed first, because create_symlink fails on a path that already exists.
    std::filesystem::remove(programFolder.file("gpg.exe"));
    std::filesystem::create_symlink(SENDER_GPG, programFolder.file("gpg.exe"));
}

void ProgramFolderFixture::useRealGpg() {
    linkRealGpg();
    keyring_.emplace();
    setEnvironment("GNUPGHOME", keyring_->senderHome());
}
#endif

bool ProgramFolderFixture::builtForDemoKey() {
    return DemoKeyring::keyId() == SENDER_RECIPIENT_ID;
}

std::string ProgramFolderFixture::dataFile(const std::string& name, const std::string& bytes) {
    writeBytes(programFolder.file(name), bytes);
    return programFolder.file(name);
}

std::string ProgramFolderFixture::logBytes() const {
    return std::filesystem::exists(logPath) ? readBytes(logPath) : "";
}

std::string ProgramFolderFixture::stamped(const std::string& utf8Text) {
    return stampedText(platform::cz(utf8Text));
}

std::string ProgramFolderFixture::stampedText(const Text& text) {
    return "9.12.2024 8:5:3 " + withCrLf(text + "\n");
}

std::string ProgramFolderFixture::plain(const std::string& utf8Text) {
    return withCrLf(platform::cz(utf8Text) + "\n");
}

std::string ProgramFolderFixture::withCrLf(const std::string& bytes) {
    std::string out;
    for (char c : bytes) {
        // A CR that already stands before an LF is kept, so an input CR LF becomes CR CR LF.
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    return out;
}

std::string ProgramFolderFixture::runStart() {
    // Each separator line holds 53 dashes.
    const std::string separator(53, '-');
    return plain(separator) + plain(separator) + stamped("Start ");
}

} // namespace testsupport
