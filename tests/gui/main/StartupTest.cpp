// Start-up through the application's Run: the first activation loads the list and looks at the
// arguments for the unattended switch.

#include <filesystem>

#include <QCoreApplication>
#include <QListWidget>
#include <QTimer>

#include "Unitpom.h"
#include "gui/main/MainWindowFixture.h"
#include "platform/qt/Application.h"

using platform::application;

namespace {

class Startup : public guitest::MainWindowFixture {
protected:
    // Runs the program's message loop with a main window made from `arguments`. A window that
    // waits for the user is ended after a while; `waited` tells whether that was needed.
    TForm1& run(std::vector<Text> arguments) {
        // The form is made by the application before Run, so its first activation comes from the
        // message loop.
        TForm1& form = application().CreateForm<TForm1>(nullptr, std::move(arguments));
        waited = false;
        // A 300 ms single-shot timer ends a window that waits for the user; an unattended run ends
        // the loop itself first, leaving waited false.
        QTimer idle;
        idle.setSingleShot(true);
        QObject::connect(&idle, &QTimer::timeout, [this] {
            waited = true;
            application().Terminate();
        });
        idle.start(300);
        application().Run();
        return form;
    }
    bool waited = false;

    // Counts run starts by each "Start " the log holds; searching on from at + 1 finds each one
    // once.
    int runsLogged() const {
        const std::string log = logBytes();
        int runs = 0;
        for (auto at = log.find("Start "); at != std::string::npos;
             at = log.find("Start ", at + 1)) {
            ++runs;
        }
        return runs;
    }
};

TEST_F(Startup, TheUnattendedSwitchIsTheTextAfterTheFirstCharacterInAnyCase) {
    // The first character is dropped and the rest compared without case: "xauto" counts, "auto"
    // leaves "uto" and does not, and any argument may carry the switch.
    const struct {
        std::vector<Text> arguments;
        bool unattended;
    } cases[] = {
        {{}, false},
        {{"/auto"}, true},
        {{"/AUTO"}, true},
        {{"-Auto"}, true},
        {{"xauto"}, true},
        {{"auto"}, false},
        {{"/autox"}, false},
        {{""}, false},
        {{"report", "/auto"}, true},
        {{"/auto", "-auto"}, true},
    };
    for (const auto& c : cases) {
        writeCompleteSettings();
        placeGpg();
        std::filesystem::remove(logPath);
        // Clears the flag set by the previous unattended case.
        application().ClearTerminateForTesting();
        TForm1& form = run(c.arguments);
        const std::string name = c.arguments.empty() ? "(none)" : c.arguments.back();
        EXPECT_EQ(form.AutoMode, c.unattended) << name;
        EXPECT_EQ(waited, !c.unattended) << name << ": the program ends after its one run";
        // An unattended start logs exactly one run; an interactive one logs none.
        EXPECT_EQ(runsLogged(), c.unattended ? 1 : 0) << name;
    }
    EXPECT_TRUE(modal.messages().empty());
}

TEST_F(Startup, TheFirstActivationLoadsTheListOnceAndLaterOnesDoNothing) {
    writeSettings("PocetSouboru=2\r\n", "File0=/d/a\r\nFile1=/d/b\r\n");
    TForm1& form = run({});
    EXPECT_TRUE(waited);
    EXPECT_EQ(form.ListItems(), (std::vector<Text>{"/d/a", "/d/b"}));
    // A second activation must not load the list again: the count stays at 2.
    form.FormActivate();
    EXPECT_EQ(form.ListFiles->count(), 2);
}

TEST_F(Startup, AnUnattendedRunEndsTheProgramWhateverItsOutcome) {
    const struct {
        const char* name;
        bool settings;
        std::string lastLine;
    } cases[] = {
        {"settings incomplete", false, "Upravte nastavení stiskem tlačítka \"Konfigurace\". "},
        {"cancelled: only missing files", true, "Odesílání zrušeno - jen prázdné soubory."},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(logPath);
        if (c.settings) {
            writeCompleteSettings();
        } else {
            writeSettings("UseLog=1\r\nCestaLog=" + logPath + "\r\n");
        }
        // One listed file that does not exist, so complete settings get as far as the list check
        // and cancel there.
        WriteSetting("", "PocetSouboru", "1");
        WriteSetting("Files", "File0", "/no/such/file");
        placeGpg();
        application().ClearTerminateForTesting();
        run({"/auto"});
        // Both outcomes end the program before the idle timer fires.
        EXPECT_FALSE(waited) << c.name;
        const std::string log = logBytes();
        EXPECT_TRUE(log.ends_with(plain(c.lastLine))) << c.name << "\n" << log;
    }
    EXPECT_TRUE(modal.messages().empty());
}

} // namespace
