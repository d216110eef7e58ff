// A configuration saved in the main window's configuration dialog, then the real program started
// with /auto on it: the unattended run accepts what the dialog stored.

#include <filesystem>
#include <regex>
#include <sstream>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "gui/konfigurace/MainWindowDialogFixture.h"
#include "platform/Process.h"
#include "support/FileBytes.h"
#include "support/TempFolder.h"

using platform::cz;

namespace fs = std::filesystem;

namespace {

class SavedConfigurationRun : public guitest::MainWindowDialogFixture {
protected:
    testsupport::TempFolder temp;

    void SetUp() override {
        fs::copy_file(SENDER_PROJEKT, programFolder.file("Projekt"));
        fs::create_symlink(SENDER_GPG, programFolder.file("gpg.exe"));
    }

    // The log's first lines, their time stamps taken off.
    std::vector<std::string> logLines(std::size_t count) const {
        const std::regex stamp(R"(^\d{1,2}\.\d{1,2}\.\d{4} \d{1,2}:\d{1,2}:\d{1,2} )");
        std::vector<std::string> lines;
        std::istringstream log(testsupport::readBytes(programFolder.file("Log.log")));
        for (std::string line; lines.size() < count && std::getline(log, line);) {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            std::smatch found;
            lines.push_back(std::regex_search(line, found, stamp) ? "@ " + found.suffix().str()
                                                                  : line);
        }
        return lines;
    }
};

TEST_F(SavedConfigurationRun, TheUnattendedRunGetsPastTheSettingsCheck) {
    const struct {
        const char* name;
        bool proxy;
    } cases[] = {{"direct", false}, {"through a proxy", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(settingsPath);
        fs::remove(programFolder.file("Log.log"));
        auto form = showMainWindow();
        configure(*form, [&](TFormKonfigurace& dialog) {
            type(dialog.EditLogin, "jan");
            type(dialog.EditHeslo, cz("heslo"));
            click(dialog.CheckBoxLog);
            type(dialog.EditCestaLog, programFolder.path() + "/"); // completed with Log.log
            if (c.proxy) {
                click(dialog.CheckBoxProxy);
                type(dialog.EditProxyAdresa, "127.0.0.1");
                type(dialog.EditProxyPort, "2121");
            }
            click(dialog.ButtonSave);
        });
        form.reset();
        // It stops at the empty list: nothing delivered, status 1. Its work folder goes into a
        // temporary folder of the test's own.
        ASSERT_EQ(platform::runAndWait("/usr/bin/env", {"TMPDIR=" + temp.path(), "timeout", "60",
                                                        programFolder.file("Projekt"), "/auto"}),
                  1);
        const std::string separator(53, '-');
        EXPECT_EQ(logLines(5),
                  (std::vector<std::string>{separator, separator, "@ Start ",
                                            cz("@ Kontrola nastavení"), "@ Kontrola GNU PG"}));
    }
}

} // namespace
