// The run's work folder and its lock: where the archives go, and what stops a run before it checks
// anything: a second run of the same program folder, or a temporary folder that cannot be used.
// The run never falls back on another folder.

#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

#include <QPushButton>

#include "Unitpom.h"
#include "gui/main/SendRunFixture.h"
#include "platform/Paths.h"
#include "platform/SystemError.h"
#include "support/FileBytes.h"
#include "support/ReadOnlyFolder.h"

using platform::application;
using platform::cz;

namespace fs = std::filesystem;

namespace {

// After a stopped run the caption is back to this fixed text, with no run step shown in it.
const char* const kCaption = "Projekt DALOMA - Odesílání dat - verze 1.3";

class WorkFolder : public guitest::SendRunFixture {
protected:
    // Complete settings, a gpg in place and one listed file mean that only the work folder and its
    // lock can stop a run in these tests.
    void SetUp() override {
        writeCompleteSettings();
        placeGpg();
        list({dataFile("a.txt", "a")});
    }

    // Runs once and checks that it stopped at once with `message`: logged after "Start ", shown
    // in a box unless unattended, the program ended when unattended, nothing stored or packed.
    void expectStoppedWith(const Text& message, bool unattended) {
        fs::remove(logPath);
        // An earlier case may have asked to terminate, so the flag is cleared; Terminated() then
        // reflects only this run.
        application().ClearTerminateForTesting();
        // Read before the run and compared byte for byte after it, showing the file list was not
        // written into the settings.
        const std::string settingsBefore = testsupport::readBytes(settingsPath);
        // The modal is shared across calls, so only messages shown from this point on are counted.
        const auto shownBefore = modal.messages().size();
        form->AutoMode = unattended;
        form->ExitStatus = 0;
        form->ButtonStartClick();
        // The log must hold exactly the start line and the message, showing that no other check or
        // step ran.
        EXPECT_EQ(logBytes(), runStart() + stampedText(message));
        const std::vector<Text> messages = modal.messages();
        const std::vector<Text> shown(messages.begin() + shownBefore, messages.end());
        EXPECT_EQ(shown, unattended ? std::vector<Text>{} : std::vector<Text>{message});
        EXPECT_EQ(application().Terminated(), unattended);
        // The exit status is 1 only when unattended. An interactive stop leaves it at 0 and keeps
        // the program open.
        EXPECT_EQ(form->ExitStatus, unattended ? 1 : 0);
        EXPECT_EQ(testsupport::readBytes(settingsPath), settingsBefore) << "the list not stored";
        EXPECT_TRUE(form->PackedFiles.empty());
        EXPECT_EQ(caption(), cz(kCaption));
        EXPECT_TRUE(form->ButtonStart->isEnabled());
    }
};

TEST_F(WorkFolder, IsTheAccountsOwnForEachProgramFolderAndClosedToOthers) {
    const std::string folder = work("");
    // The folder lies under the temporary folder. Its name carries the effective user id and eight
    // hex digits, and the returned path ends with a slash.
    EXPECT_TRUE(std::regex_match(folder, std::regex(tempFolder + "/daloma-" +
                                                    std::to_string(::geteuid()) + "-[0-9a-f]{8}/")))
        << folder;
    struct stat info {};
    // The trailing slash is cut off so lstat examines the entry itself; a symbolic link at that
    // name would fail the S_ISDIR check.
    ASSERT_EQ(::lstat(folder.substr(0, folder.size() - 1).c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // Only the owner may read, write or enter the folder: the permission bits must be exactly
    // 0700.
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_EQ(info.st_uid, ::geteuid());

    // Opens the work folder as if the program lived at programFolderPath, closes it, then restores
    // the fixture's own program folder.
    const auto workFolderOf = [&](const std::string& programFolderPath) {
        platform::setProgramFolderForTesting(programFolderPath);
        Text problem;
        EXPECT_TRUE(form->OpenWorkFolder(problem)) << problem;
        const Text opened = form->WorkFolder;
        form->CloseWorkFolder();
        platform::setProgramFolderForTesting(programFolder.path());
        return opened;
    };
    testsupport::TempFolder otherProgramFolder;
    EXPECT_NE(workFolderOf(otherProgramFolder.path()), folder) << "two program folders, two";
    const std::string link = tempParent.file("link to the program folder");
    fs::create_symlink(programFolder.path(), link);
    // The same program folder reached through a link yields the same work folder, so the name does
    // not depend on the path text alone.
    EXPECT_EQ(workFolderOf(link), folder) << "one program folder under two names, one";
}

TEST_F(WorkFolder, ASecondRunOfTheProgramFolderStopsAtOnce) {
    auto first = makeForm(); // the run in the other instance, which holds the lock
    Text problem;
    ASSERT_TRUE(first->OpenWorkFolder(problem)) << problem;
    testsupport::writeBytes(logPath, std::string(100000, 'x')); // a log that a run would trim
    for (const bool unattended : {false, true}) {
        SCOPED_TRACE(unattended ? "unattended" : "interactive");
        testsupport::writeBytes(logPath, "");
        expectStoppedWith(cz("Odesílání dat již probíhá v jiné instanci programu."), unattended);
    }
    // Once the first form closes its work folder, a new run gets past the lock and reaches the
    // settings check.
    first->CloseWorkFolder();
    form->AutoMode = false;
    form->ButtonStartClick();
    EXPECT_NE(logBytes().find(cz("Kontrola nastavení")), std::string::npos)
        << "the lock went with the first run";
}

TEST_F(WorkFolder, ARunHeldOffDoesNotTrimTheLogUnderTheOtherRun) {
    auto first = makeForm();
    Text problem;
    ASSERT_TRUE(first->OpenWorkFolder(problem)) << problem;
    const std::string overgrown(100000, 'x');
    testsupport::writeBytes(logPath, overgrown);
    form->AutoMode = true;
    form->ButtonStartClick();
    // The 100000-byte log is long enough that a run would trim it. A run held off by the lock only
    // appends its start line and the message, leaving the other run's log whole.
    EXPECT_EQ(logBytes(), overgrown + runStart() +
                              stamped("Odesílání dat již probíhá v jiné instanci programu."));
}

TEST_F(WorkFolder, AnUnusableTemporaryFolderStopsTheRunWithAMessageNamingIt) {
    const std::string folder = work("");
    const std::string bare = folder.substr(0, folder.size() - 1);
    // One message covers four cases: a link, a folder open to others, a plain file, or a folder of
    // another account at the work folder's name.
    const Text notPrivate =
        cz("Pracovní adresář \"" + folder +
           "\" nelze použít: není to adresář tohoto uživatele, nebo do něj mají přístup i jiní "
           "uživatelé. \n\nOdstraňte jej prosím nebo nastavte jiný dočasný adresář (TMPDIR).");
    std::optional<testsupport::ReadOnlyFolder> readOnly;
    struct Case {
        const char* what;
        std::function<std::optional<Text>()> arrange; // the message; nullopt: not possible here
    };
    const std::vector<Case> cases = {
        {"a temporary folder that does not exist",
         [&] {
             setEnvironment("TMPDIR", tempParent.file("missing"));
             return cz("Dočasný adresář \"" + tempParent.file("missing") + "/\" neexistuje.");
         }},
        {"a temporary folder that cannot be written",
         [&]() -> std::optional<Text> {
             fs::remove_all(folder);
             // Write permission on the temporary folder is taken away until readOnly is reset.
             // Where effective() is false this does not stop writing, and the case is skipped.
             readOnly.emplace(tempFolder);
             if (!readOnly->effective()) {
                 return std::nullopt;
             }
             return cz("Do dočasného adresáře \"" + tempFolder + "/\" nelze zapisovat (") +
                    platform::systemReason(readOnly->refusal()) +
                    cz("). \n\nZkontrolujte prosím právo zapisovat do adresáře.");
         }},
        {"a temporary folder that Windows-1250 cannot name",
         [&] {
             // The folder name holds bytes that the case says Windows-1250 cannot name. The
             // expected message shows that part of the path as a question mark.
             fs::create_directory(tempParent.file("\xE4\xB8\xAD"));
             setEnvironment("TMPDIR", tempParent.file("\xE4\xB8\xAD"));
             return cz("Dočasný adresář \"" + tempParent.file("?") +
                       "/\" nelze použít, jeho cesta obsahuje znaky, které program neumí "
                       "uložit.");
         }},
        {"a link at the work folder's name",
         [&] {
             fs::remove_all(folder);
             fs::create_directory(tempParent.file("planted"));
             ::chmod(tempParent.file("planted").c_str(), 0700);
             // The link points at a private folder of the same account, yet a link at that name is
             // refused with the same message as a foreign folder.
             fs::create_symlink(tempParent.file("planted"), bare);
             return notPrivate;
         }},
        {"a work folder that others may enter",
         [&] {
             ::chmod(bare.c_str(), 0755);
             return notPrivate;
         }},
        {"a file at the work folder's name",
         [&] {
             fs::remove_all(folder);
             testsupport::writeBytes(bare, "");
             return notPrivate;
         }},
        {"a work folder of another account",
         [&]() -> std::optional<Text> {
             if (::geteuid() != 0) {
                 return std::nullopt; // only root can give a folder to another account
             }
             // Handing the folder to another account needs root, and this is checked above.
             EXPECT_EQ(::chown(bare.c_str(), 65534, 65534), 0);
             return notPrivate;
         }},
    };
    for (const Case& c : cases) {
        for (const bool unattended : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (unattended ? ", unattended" : ", interactive"));
            std::error_code ignored;
            fs::remove(bare, ignored); // a file or a link; a folder stays
            openWorkFolder();          // as a run leaves it
            form->CloseWorkFolder();
            const auto message = c.arrange();
            // A nullopt means the case cannot be set up here, so that round checks nothing.
            if (message) {
                expectStoppedWith(*message, unattended);
            }
            // TMPDIR, write permission, owner and mode are restored so the next round starts from
            // a usable temporary folder.
            readOnly.reset();
            setEnvironment("TMPDIR", tempFolder);
            ::chown(bare.c_str(), ::geteuid(), ::getegid());
            ::chmod(bare.c_str(), 0700);
        }
    }
}

} // namespace
