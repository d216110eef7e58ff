// The run's work folder and its lock: where the archives go, and what stops a run before it checks
// anything: a second run of the same program folder, or a temporary folder that cannot be used.
// The run never falls back on another folder.

#include <filesystem>
#include <functional>
#include <optional>
#include <regex>

#include "Unitpom.h"
#include "platform/Paths.h"
#include "platform/SystemError.h"
#include "support/FileBytes.h"
#include "support/ReadOnlyFolder.h"
#include "unit/run/RunFixture.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

using platform::cz;

namespace fs = std::filesystem;

namespace {

// Each test starts from settings that would let a run proceed, with gpg in place and one listed
// data file. A stop can therefore come only from the work folder or its lock.
class WorkFolder : public runtest::RunFixture {
protected:
    void SetUp() override {
        writeCompleteSettings();
        placeGpg();
        list({dataFile("a.txt", "a")});
    }

    // Runs once and checks that it stopped at once with `message`: logged after "Start ", shown
    // in a box unless unattended, nothing stored or packed, the caption put back.
    void expectStoppedWith(const Text& message, bool unattended) {
        // The log is removed so that logBytes() holds this run's entries alone; the settings are
        // read before the run so that a stored list would show as a change.
        fs::remove(logPath);
        const std::string settingsBefore = testsupport::readBytes(settingsPath);
        window.messages.clear();
        window.unattended = unattended;
        EXPECT_EQ(run.Send(), run::RunEnd::Stopped);
        EXPECT_EQ(logBytes(), runStart() + stampedText(message));
        // An interactive run shows the message once in a box; an unattended run shows nothing.
        EXPECT_EQ(window.messages, unattended ? std::vector<Text>{} : std::vector<Text>{message});
        EXPECT_EQ(testsupport::readBytes(settingsPath), settingsBefore) << "the list not stored";
        EXPECT_TRUE(run.PackedFiles.empty());
        EXPECT_EQ(window.caption, cz(runtest::kMainCaption));
    }
};

// Windows' work folder is private by its access list: WindowsPrivateFolder's tests try it, and
// these two, of the modes and owners of a POSIX one, stay with Linux.
constexpr const char* kAccessListsInstead =
    "Windows keeps access lists instead (the Windows private folder's tests try them)";

TEST_F(WorkFolder, IsTheAccountsOwnForEachProgramFolderAndClosedToOthers) {
#ifdef _WIN32
    GTEST_SKIP() << kAccessListsInstead;
#else
    const std::string folder = work("");
    // The work folder lies under the temporary folder, and its name carries the effective user id
    // and eight hex digits. work("") returns it with a trailing slash.
    EXPECT_TRUE(std::regex_match(folder, std::regex(tempFolder + "/daloma-" +
                                                    std::to_string(::geteuid()) + "-[0-9a-f]{8}/")))
        << folder;
    struct stat info {};
    // lstat on the name without its slash does not follow a link, so a link at that name would
    // fail S_ISDIR here.
    ASSERT_EQ(::lstat(folder.substr(0, folder.size() - 1).c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_EQ(info.st_uid, ::geteuid());

    // The lambda points the run at another program folder, opens and closes its work folder, then
    // points back. Closing it matters: the lock would otherwise stay held and stop the fixture's
    // own run.
    const auto workFolderOf = [&](const std::string& programFolderPath) {
        platform::setProgramFolderForTesting(programFolderPath);
        Text problem;
        EXPECT_TRUE(run.Work.Open(problem)) << problem;
        const Text opened = run.Work.Path();
        run.Work.Close();
        platform::setProgramFolderForTesting(programFolder.path());
        return opened;
    };
    testsupport::TempFolder otherProgramFolder;
    EXPECT_NE(workFolderOf(otherProgramFolder.path()), folder) << "two program folders, two";
    const std::string link = tempParent.file("link to the program folder");
    fs::create_symlink(programFolder.path(), link);
    // The link resolves to the same program folder, so it gets the same work folder; otherPrograms
    // gets a different one.
    EXPECT_EQ(workFolderOf(link), folder) << "one program folder under two names, one";
#endif
}

TEST_F(WorkFolder, ASecondRunOfTheProgramFolderStopsAtOnce) {
    // other holds the lock from the moment its Open succeeds until Close, as a run in another
    // instance would.
    run::WorkFolder other; // the run in the other instance, which holds the lock
    Text problem;
    ASSERT_TRUE(other.Open(problem)) << problem;
    for (const bool unattended : {false, true}) {
        SCOPED_TRACE(unattended ? "unattended" : "interactive");
        expectStoppedWith(cz("Odesílání dat již probíhá v jiné instanci programu."), unattended);
    }
    // The run's own Open is refused as well, with the same text that the run logs.
    EXPECT_FALSE(run.Work.Open(problem));
    EXPECT_EQ(problem, cz("Odesílání dat již probíhá v jiné instanci programu."));
    other.Close();
    fs::remove(logPath);
    window.unattended = false;
    // Once other has closed, the same run passes the lock and reaches the first check, which is
    // all the test looks for.
    run.Send();
    EXPECT_NE(logBytes().find(cz("Kontrola nastavení")), std::string::npos)
        << "the lock went with the first run";
}

TEST_F(WorkFolder, ARunHeldOffDoesNotTrimTheLogUnderTheOtherRun) {
    run::WorkFolder other;
    Text problem;
    ASSERT_TRUE(other.Open(problem)) << problem;
    // 100000 bytes is the size at which the log's trim starts, yet the run held off only appends
    // its two entries; the trim is left to the run that holds the lock.
    const std::string overgrown(100000, 'x');
    testsupport::writeBytes(logPath, overgrown);
    window.unattended = true;
    EXPECT_EQ(run.Send(), run::RunEnd::Stopped);
    EXPECT_EQ(logBytes(), overgrown + runStart() +
                              stamped("Odesílání dat již probíhá v jiné instanci programu."));
}

TEST_F(WorkFolder, AnUnusableTemporaryFolderStopsTheRunWithAMessageNamingIt) {
#ifdef _WIN32
    GTEST_SKIP() << kAccessListsInstead;
#else
    const std::string folder = work("");
    // bare is the work folder's name without the slash; the cases plant files and links, and
    // change owner and mode, at that name.
    const std::string bare = folder.substr(0, folder.size() - 1);
    const Text notPrivate =
        cz("Pracovní adresář \"" + folder +
           "\" nelze použít: není to adresář tohoto uživatele, nebo do něj mají přístup i jiní "
           "uživatelé. \n\nOdstraňte jej prosím nebo nastavte jiný dočasný adresář (TMPDIR).");
    // readOnly lives outside the cases so that it stays in force while the run inside
    // expectStoppedWith runs, and it is reset after each pass.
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
             // The work folder is removed so the run has to create it anew inside the temporary
             // folder that is made read-only next.
             fs::remove_all(folder);
             readOnly.emplace(tempFolder);
             // Where making the folder read-only has no effect, the case returns nullopt and is
             // passed over.
             if (!readOnly->effective()) {
                 return std::nullopt;
             }
             return cz("Do dočasného adresáře \"" + tempFolder + "/\" nelze zapisovat (") +
                    platform::systemReason(readOnly->refusal()) +
                    cz("). \n\nZkontrolujte prosím právo zapisovat do adresáře.");
         }},
        {"a temporary folder that Windows-1250 cannot name",
         [&] {
             // The expected message shows this name's bytes as "?", because the run cannot store
             // them.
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
             // The link leads to a folder of this account with mode 0700, and the run still
             // refuses it: a link at the name is not accepted.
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
             // Giving the folder to another account needs root, so for other users the case is
             // passed over.
             if (::geteuid() != 0) {
                 return std::nullopt; // only root can give a folder to another account
             }
             EXPECT_EQ(::chown(bare.c_str(), 65534, 65534), 0);
             return notPrivate;
         }},
    };
    for (const Case& c : cases) {
        for (const bool unattended : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (unattended ? ", unattended" : ", interactive"));
            std::error_code ignored;
            // The error code absorbs both a missing name and a folder that fs::remove will not
            // delete because it is not empty.
            fs::remove(bare, ignored); // a file or a link; a folder stays
            // Opening and closing first leaves a private work folder as a real run does, so each
            // case changes one thing about a folder that works.
            openWorkFolder();          // as a run leaves it
            run.Work.Close();
            const auto message = c.arrange();
            if (message) {
                expectStoppedWith(*message, unattended);
            }
            // Resetting readOnly and restoring TMPDIR, owner and mode returns everything to
            // working order for the next pass and the next case.
            readOnly.reset();
            setEnvironment("TMPDIR", tempFolder);
            ::chown(bare.c_str(), ::geteuid(), ::getegid());
            ::chmod(bare.c_str(), 0700);
        }
    }
#endif
}

} // namespace
