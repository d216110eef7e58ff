// The run's lock as the main window shows it: a second run of the same program folder stops at
// once, with a box or, unattended, with the program ended and status 1. The work folder itself
// is the send run's (tests/unit/run).

#include <filesystem>

#include <QPushButton>

#include "gui/main/SendRunFixture.h"
#include "support/FileBytes.h"

using platform::application;
using platform::cz;

namespace fs = std::filesystem;

namespace {

const char* const kCaption = "Projekt DALOMA - Odesílání dat - verze 1.3";

class SecondInstance : public guitest::SendRunFixture {
protected:
    void SetUp() override {
        writeCompleteSettings();
        placeGpg();
        list({dataFile("a.txt", "a")});
    }

    // Runs once and checks that it stopped at once with `message`: logged after "Start ", shown
    // in a box unless unattended, the program ended when unattended, nothing stored or packed.
    void expectStoppedWith(const Text& message, bool unattended) {
        fs::remove(logPath);
        application().ClearTerminateForTesting();
        const std::string settingsBefore = testsupport::readBytes(settingsPath);
        const auto shownBefore = modal.messages().size();
        form->AutoMode = unattended;
        form->ExitStatus = 0;
        form->ButtonStartClick();
        EXPECT_EQ(logBytes(), runStart() + stampedText(message));
        const std::vector<Text> messages = modal.messages();
        const std::vector<Text> shown(messages.begin() + shownBefore, messages.end());
        EXPECT_EQ(shown, unattended ? std::vector<Text>{} : std::vector<Text>{message});
        EXPECT_EQ(application().Terminated(), unattended);
        EXPECT_EQ(form->ExitStatus, unattended ? 1 : 0);
        EXPECT_EQ(testsupport::readBytes(settingsPath), settingsBefore) << "the list not stored";
        EXPECT_TRUE(form->Run.PackedFiles.empty());
        EXPECT_EQ(caption(), cz(kCaption));
        EXPECT_TRUE(form->ButtonStart->isEnabled());
    }
};

TEST_F(SecondInstance, ASecondRunOfTheProgramFolderStopsAtOnce) {
    auto first = makeForm(); // the run in the other instance, which holds the lock
    Text problem;
    ASSERT_TRUE(first->Run.Work.Open(problem)) << problem;
    testsupport::writeBytes(logPath, std::string(100000, 'x')); // a log that a run would trim
    for (const bool unattended : {false, true}) {
        SCOPED_TRACE(unattended ? "unattended" : "interactive");
        testsupport::writeBytes(logPath, "");
        expectStoppedWith(cz("Odesílání dat již probíhá v jiné instanci programu."), unattended);
    }
    first->Run.Work.Close();
    form->AutoMode = false;
    form->ButtonStartClick();
    EXPECT_NE(logBytes().find(cz("Kontrola nastavení")), std::string::npos)
        << "the lock went with the first run";
}

} // namespace
