#pragma once
// A program folder of the test's own, with a fixed clock: Settings.ini, gpg.exe and the log live
// in it, the data files beside them. The temporary folder (TMPDIR), where the archives go, is a
// folder of the test's own too. The send run's tests and the main window's build on it.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Text.h"
#include "support/DemoKeyring.h"
#include "support/TempFolder.h"

namespace testsupport {

class ProgramFolderFixture : public testing::Test {
protected:
    ProgramFolderFixture();
    ~ProgramFolderFixture() override;

    TempFolder programFolder;
    // TMPDIR (TMP on Windows) for as long as the fixture lives; its name holds a blank.
    TempFolder tempParent;
    const std::string tempFolder = tempParent.file("temp folder");
    const std::string settingsPath = programFolder.file("Settings.ini");
    const std::string logPath = programFolder.file("Log.log");

    // Settings.ini with section General holding `generalLines` (CR LF line ends included).
    void writeSettings(const std::string& generalLines, const std::string& filesLines = "");
    // Connection settings that CheckSettingsComplete accepts, logging to logPath as chosen.
    void writeCompleteSettings(bool useLog = true, bool resultOnly = false);
    // Sets an environment variable until the fixture ends.
    void setEnvironment(const char* name, const std::string& value);

    // A file gpg.exe in the program folder that cannot be started.
    void placeGpg();
#ifndef _WIN32
    // gpg.exe in the program folder: a link to the system's gpg, as the build places it.
    void linkRealGpg();
    // Real encryption: gpg.exe linked to the system's gpg, GNUPGHOME holding the demo public key.
    void useRealGpg();
#endif
    // True when the program encrypts for the demo key (the build's default recipient), so that
    // the demo secret key can decrypt what it makes.
    static bool builtForDemoKey();
    // The demo keyring; useRealGpg makes it.
    const DemoKeyring& keyring() const {
        return *keyring_;
    }
    // A data file in the program folder; its full path.
    std::string dataFile(const std::string& name, const std::string& bytes);

    // The log's bytes; "" when there is no log.
    std::string logBytes() const;

    // A log entry stamped with the fixed clock (9.12.2024 8:5:3), and one unstamped, as the
    // file holds them: every line feed as CR LF.
    static std::string stamped(const std::string& utf8Text);
    static std::string plain(const std::string& utf8Text);
    // The same for a text that is the system's already (Windows-1250).
    static std::string stampedText(const Text& text);
    // `bytes` with every line feed as CR LF, as text mode writes them.
    static std::string withCrLf(const std::string& bytes);
    // The two separator lines and "Start " that open every run's record.
    static std::string runStart();

private:
    std::optional<DemoKeyring> keyring_;
    // The variables set, with their values before (nullopt: unset), restored in reverse order.
    std::vector<std::pair<std::string, std::optional<std::string>>> savedEnvironment_;
};

} // namespace testsupport
