// The data file list: adding, removing, checking, storing and loading, and the save button.

#include <filesystem>

#include <QListWidget>

#include "Unitpom.h"
#include "gui/main/MainWindowFixture.h"
#include "platform/FileFaults.h"
#include "platform/Paths.h"
#include "platform/qt/QtText.h"
#include "support/Fifo.h"
#include "support/FileBytes.h"

using guitest::ModalCall;
using platform::cz;
using testsupport::readBytes;

namespace {

// Builds a QString from UTF-8 bytes, as the fake open-files dialog hands its choices to the form.
QString q(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// A fresh form per test, whose list and settings file start empty.
class FileList : public guitest::MainWindowFixture {
protected:
    std::unique_ptr<TForm1> form = makeForm();

    // Replaces the list's items directly, without the dialog and without writing Settings.ini.
    void setItems(const std::vector<std::string>& items) {
        form->ListFiles->clear();
        for (const auto& item : items) {
            form->ListFiles->addItem(platform::toQString(item));
        }
    }
    // Turns the log on and points it at logPath, so CheckDataFile's lines can be read back.
    void logEverything() {
        form->Run.Log.LogEnabled = true;
        form->Run.Log.LogPath = logPath;
    }
};

// Matching is by exact bytes: the exact duplicate of a is skipped, but the path that differs only
// in letter case is added, along with b.
TEST_F(FileList, AddSkipsExactDuplicatesAndAlwaysWritesLastFolder) {
    const std::string a = "/data/in/a.txt";
    form->ListFiles->addItem(q(a));
    modal.answerOpenFiles({q(a), q("/data/in/A.txt"), q("/data/in/b.txt")});
    form->ButtonAddFilesClick();
    EXPECT_EQ(form->ListItems(), (std::vector<Text>{a, "/data/in/A.txt", "/data/in/b.txt"}));
    EXPECT_EQ(ReadSetting("", "LastFolder", "?"), "/data/in");

    modal.answerOpenFiles({q("/data/in/b.txt")});
    // Deleting the settings first shows that LastFolder is written again even when every file
    // chosen was already listed.
    std::filesystem::remove(settingsPath);
    form->ButtonAddFilesClick();
    EXPECT_EQ(form->ListFiles->count(), 3) << "every chosen file was already listed";
    EXPECT_EQ(ReadSetting("", "LastFolder", "?"), "/data/in");
}

// With no LastFolder stored the dialog opens in the current folder; once one is stored it opens
// there. Both calls carry the same title.
TEST_F(FileList, AddOpensTheTitledDialogInLastFolderOrTheCurrentFolder) {
    modal.cancelOpenFiles();
    form->ButtonAddFilesClick();
    writeSettings("LastFolder=/srv/data\r\n");
    modal.cancelOpenFiles();
    form->ButtonAddFilesClick();
    ASSERT_EQ(modal.calls().size(), 2u);
    for (const ModalCall& call : modal.calls()) {
        EXPECT_EQ(call.kind, ModalCall::Kind::OpenFiles);
        EXPECT_EQ(call.title, cz("Přidat soubor(y) do seznamu..."));
    }
    EXPECT_EQ(modal.calls()[0].path, platform::currentFolder());
    EXPECT_EQ(modal.calls()[1].path, "/srv/data");
}

TEST_F(FileList, CancelledAddChangesNothing) {
    modal.cancelOpenFiles();
    form->ButtonAddFilesClick();
    EXPECT_EQ(form->ListFiles->count(), 0);
    // A cancelled dialog writes no settings at all, not even LastFolder.
    EXPECT_FALSE(std::filesystem::exists(settingsPath));
}

TEST_F(FileList, LastFolderOfAFileInTheRootIsTheRoot) {
    // With /a.txt chosen first, the stored folder is the root "/" itself and not an empty string.
    modal.answerOpenFiles({q("/a.txt"), q("/data/b.txt")});
    form->ButtonAddFilesClick();
    EXPECT_EQ(ReadSetting("", "LastFolder", "?"), "/");
}

TEST_F(FileList, AFileWhosePathTheCodePageCannotHoldIsRefusedWithAMessage) {
    // The first path cannot be stored in the code page, so it is refused and shown with "?" in
    // place of the characters; the second path and LastFolder still go in.
    modal.answerOpenFiles({q("/data/\xE4\xB8\xAD.txt"), q("/data/Příliš žluťoučký.txt")});
    form->ButtonAddFilesClick();
    EXPECT_EQ(form->ListItems(), (std::vector<Text>{cz("/data/Příliš žluťoučký.txt")}));
    ASSERT_EQ(modal.messages().size(), 1u);
    EXPECT_EQ(modal.messages()[0], cz("Soubor nelze přidat do seznamu, jeho cesta je příliš "
                                      "dlouhá nebo obsahuje znaky, které program neumí "
                                      "uložit:\n/data/?.txt"));
    EXPECT_EQ(ReadSetting("", "LastFolder", "?"), "/data");
}

// A path with a line break would come back from Settings.ini cut at the break, naming another
// file: it is refused with the same message as the paths the code page cannot hold.
TEST_F(FileList, APathWithALineBreakIsRefusedWithAMessage) {
    // Both refused paths go into one message in its plural form, each line break shown as "?", and
    // the path between them is added.
    modal.answerOpenFiles({q("/data/a\nb.txt"), q("/data/ok.txt"), q("/data/c\rd.txt")});
    form->ButtonAddFilesClick();
    EXPECT_EQ(form->ListItems(), (std::vector<Text>{"/data/ok.txt"}));
    ASSERT_EQ(modal.messages().size(), 1u);
    EXPECT_EQ(modal.messages()[0], cz("Soubory nelze přidat do seznamu, jejich cesty jsou příliš "
                                      "dlouhé nebo obsahují znaky, které program neumí "
                                      "uložit:\n/data/a?b.txt\n/data/c?d.txt"));
    EXPECT_EQ(ReadSetting("", "LastFolder", "?"), "/data");
}

// Only a damaged Settings.ini can bring such a path: the run reports it as missing and never
// takes the file, and a save stores it as no path rather than as another one.
TEST_F(FileList, APathWithALineBreakFromSettingsIsReportedAndNeverStoredCut) {
    // The cut path "a" names a real file, so if the broken path were ever cut, the run or the save
    // would point at that other file.
    const std::string cut = dataFile("a", "a file that the cut path would name");
    const std::string broken = dataFile("a\rb", "a file that cannot be stored");
    writeSettings("PocetSouboru=2\r\n", "File0=" + broken + "\r\nFile1=" + cut + "\r\n");
    form->LoadFileList();
    ASSERT_EQ(form->ListItems(), (std::vector<Text>{broken, cut}));
    logEverything();
    Text badName;
    // Outcome 2 means some items are bad; the broken path is reported as missing and named in
    // badName.
    EXPECT_EQ(form->CheckDataFile(badName), 2);
    EXPECT_EQ(badName, broken);
    EXPECT_EQ(logBytes(), stamped("Soubor " + broken + " neexistuje."));

    form->SaveFileList();
    // The broken path is saved as an empty value, so a later load cannot turn it into the cut
    // path.
    EXPECT_EQ(ReadSetting("Files", "File0", "?"), "");
    EXPECT_EQ(ReadSetting("Files", "File1", "?"), cut);
}

TEST_F(FileList, WhatIsNoRegularFileIsMissingAndNothingWaits) {
    testsupport::Fifo lonely(programFolder.file("lonely"));
    // The second fifo has a writer that stays open; neither fifo nor /dev/zero is a regular file,
    // so each is logged as missing.
    testsupport::Fifo busy(programFolder.file("busy"), true); // a writer that never closes
    const std::string good = dataFile("good.dat", "data");
    setItems({lonely.path(), busy.path(), "/dev/zero", good});
    logEverything();
    Text badName;
    EXPECT_EQ(form->CheckDataFile(badName), 2);
    EXPECT_EQ(logBytes(), stamped("Soubor " + lonely.path() + " neexistuje.") +
                              stamped("Soubor " + busy.path() + " neexistuje.") +
                              stamped("Soubor /dev/zero neexistuje."));
    EXPECT_EQ(form->FileSizeOf(lonely.path()), 0);
    EXPECT_EQ(form->FileSizeOf(busy.path()), 0);
    // The watchdogs stay quiet, showing that neither the check nor the size read waited on a fifo.
    EXPECT_FALSE(lonely.watchdogFired());
    EXPECT_FALSE(busy.watchdogFired());
}

TEST_F(FileList, RemoveDeletesEverySelectedItem) {
    // Each case selects rows of a four-item list and names the items that must remain after
    // removing them.
    const struct {
        const char* name;
        std::vector<int> selected;
        std::vector<Text> left;
    } cases[] = {
        {"two adjacent", {1, 2}, {"a", "d"}},
        {"first and last", {0, 3}, {"b", "c"}},
        {"all", {0, 1, 2, 3}, {}},
        {"none", {}, {"a", "b", "c", "d"}},
    };
    for (const auto& c : cases) {
        setItems({"a", "b", "c", "d"});
        for (int row : c.selected) {
            form->ListFiles->item(row)->setSelected(true);
        }
        form->ButtonRemoveFilesClick();
        EXPECT_EQ(form->ListItems(), c.left) << c.name;
    }
    // Removing items never writes Settings.ini.
    EXPECT_FALSE(std::filesystem::exists(settingsPath));
}

// The query is trimmed of spaces, tabs, CR and LF, then compared byte for byte: letter case counts
// and a prefix does not match.
TEST_F(FileList, FileInListTrimsTheQueryAndComparesBytes) {
    setItems({"/data/a.txt", cz("/data/č.txt")});
    EXPECT_TRUE(form->FileInList(" \t/data/a.txt\r\n"));
    EXPECT_TRUE(form->FileInList(cz("/data/č.txt")));
    EXPECT_FALSE(form->FileInList("/data/A.txt"));
    EXPECT_FALSE(form->FileInList(cz("/data/Č.txt")));
    EXPECT_FALSE(form->FileInList("/data/a.tx"));
}

// Outcomes from the table: 0 for an empty list, 1 when all files are good, 2 when some are bad and
// 3 when all are bad. badName holds the last bad item and is left as it was for 0 and 1.
TEST_F(FileList, CheckDataFileOutcomesAndTheirLogLines) {
    const std::string good = dataFile("good.dat", "data");
    const std::string empty = dataFile("empty.dat", "");
    const std::string empty2 = dataFile("empty2.dat", "");
    const std::string missing = programFolder.file("missing.dat");
    const std::string missing2 = programFolder.file("missing2.dat");
    const std::string folder = programFolder.path();
    // This line is added only when every item is bad, which is outcome 3.
    const std::string allBad =
        stamped("Všechny zadané soubory neexistují nebo mají nulovou velikost. Odesílání dat je "
                "zrušeno. ");
    const auto gone = [](const std::string& path) {
        return stamped("Soubor " + path + " neexistuje.");
    };
    const auto zero = [](const std::string& path) {
        return stamped("Soubor " + path + " má nulovou velikost.");
    };
    const struct {
        const char* name;
        std::vector<std::string> items;
        int outcome;
        std::string badName;
        std::string log;
    } cases[] = {
        {"empty list", {}, 0, "unchanged", ""},
        {"all good", {good}, 1, "unchanged", ""},
        {"missing then empty", {missing, empty}, 2, empty, gone(missing) + zero(empty)},
        {"good and missing", {missing, good}, 2, missing, gone(missing)},
        {"three missing",
         {missing, missing2, missing},
         3,
         missing,
         gone(missing) + gone(missing2) + gone(missing) + allBad},
        {"all empty", {empty, empty2}, 3, empty2, zero(empty) + zero(empty2) + allBad},
        {"some missing, the others empty", {missing, empty}, 2, empty, gone(missing) + zero(empty)},
        {"a folder is no file", {folder, good}, 2, folder, gone(folder)},
        {"an empty item", {"", good}, 2, "", gone("")},
    };
    logEverything();
    for (const auto& c : cases) {
        std::filesystem::remove(logPath);
        setItems(c.items);
        // The preset value shows whether CheckDataFile wrote badName at all.
        Text badName = "unchanged";
        EXPECT_EQ(form->CheckDataFile(badName), c.outcome) << c.name;
        EXPECT_EQ(badName, c.badName) << c.name;
        EXPECT_EQ(logBytes(), c.log) << c.name;
    }
}

TEST_F(FileList, FileSizeOfCountsBytesAndGivesZeroForWhatIsNoFile) {
    // Bytes are counted as stored: "a\r\nb\r\n" is 6 bytes, with no line-ending translation.
    EXPECT_EQ(form->FileSizeOf(dataFile("crlf.txt", "a\r\nb\r\n")), 6);
    EXPECT_EQ(form->FileSizeOf(dataFile("empty.txt", "")), 0);
    EXPECT_EQ(form->FileSizeOf(programFolder.file("missing")), 0);
    EXPECT_EQ(form->FileSizeOf(programFolder.path()), 0);
}

TEST_F(FileList, FileSizeOfAFileBeyondTheIntegerRangeIsWhole) {
    const std::string big = programFolder.file("big.dat");
    testsupport::writeBytes(big, "");
    std::error_code error;
    // Resizing makes a sparse file, so 4 GiB needs no real disk space; where that fails the test
    // is skipped.
    std::filesystem::resize_file(big, 4ull << 30, error); // sparse: 4 GiB without the disk space
    if (error) {
        GTEST_SKIP() << "cannot make a sparse 4 GiB file here";
    }
    EXPECT_EQ(form->FileSizeOf(big), std::int64_t{4} << 30);
    setItems({big});
    Text badName;
    // 4 GiB is 2^32, which is 0 when cut to 32 bits, so a narrow size would make this file look
    // empty.
    EXPECT_EQ(form->CheckDataFile(badName), 1) << "4 GiB cut to 32 bits would read as empty";
}

TEST_F(FileList, SaveReplacesTheStoredListAndLoadAppendsIt) {
    setItems({"/d/1", "/d/2", "/d/3", "/d/4", "/d/5"});
    form->SaveFileList();
    setItems({"/d/x", cz("/d/ž")});
    form->SaveFileList();
    // The second save rewrites the whole file: the count is 2 and only two keys remain, with none
    // of the five earlier ones.
    EXPECT_EQ(readBytes(settingsPath),
              "[General]\r\nPocetSouboru=2\r\n[Files]\r\nFile0=/d/x\r\nFile1=" + cz("/d/ž") +
                  "\r\n");

    auto other = makeForm();
    other->ListFiles->addItem("already");
    // Loading adds the stored items after the ones already shown; it does not clear the list
    // first.
    other->LoadFileList();
    EXPECT_EQ(other->ListItems(), (std::vector<Text>{"already", "/d/x", cz("/d/ž")}));
}

// A save is one rewrite of Settings.ini and a load one read of it, whatever the list's length.
TEST_F(FileList, SaveIsOneRewriteAndLoadOneRead) {
    writeSettings("Login=jan\r\n", "File0=/old\r\n");
    std::vector<std::string> items;
    for (int i = 0; i < 1000; ++i) {
        items.push_back("/srv/data/" + std::to_string(i) + ".dbf");
    }
    setItems(items);
    {
        platform::FileFaults faults;
        form->SaveFileList();
        // The save opens Settings.ini once to read it and once to create the new file, then
        // renames that file into place once.
        EXPECT_EQ(faults.calls(platform::FileOperation::Open), 2) << "one read, one new file";
        EXPECT_EQ(faults.calls(platform::FileOperation::Rename), 1);
    }
    auto loaded = makeForm();
    platform::FileFaults faults;
    loaded->LoadFileList();
    EXPECT_EQ(faults.calls(platform::FileOperation::Open), 1);
    EXPECT_EQ(loaded->ListItems(), std::vector<Text>(items.begin(), items.end()));
}

// Whatever fails while the list is stored (operation × call × error), Settings.ini holds the old
// list or, when the failure came after the rename, the new one: never a mixture of the two.
TEST_F(FileList, AFailedSaveLeavesTheOldListOrTheNewOne) {
    const std::string before = "[General]\r\nPocetSouboru=2\r\n[Files]\r\nFile0=/old/0\r\n"
                               "File1=/old/1\r\n";
    setItems({"/new/0", "/new/1", "/new/2"});
    // `after` is the file a save with no faults produces; each faulted pass must leave either that
    // or the original.
    testsupport::writeBytes(settingsPath, before);
    form->SaveFileList();
    const std::string after = readBytes(settingsPath);
    using platform::FileOperation;
    for (const FileOperation operation :
         {FileOperation::Open, FileOperation::Read, FileOperation::Write, FileOperation::Sync,
          FileOperation::Rename}) {
        for (int call = 1; call <= 6; ++call) {
            const std::string what =
                std::string(platform::fileOperationName(operation)) + " " + std::to_string(call);
            testsupport::writeBytes(settingsPath, before);
            platform::FileFaults faults;
            // Each pass fails the numbered call of one operation with ENOSPC, covering calls the
            // save never makes as well.
            faults.fail(operation, call, ENOSPC);
            bool refused = false;
            try {
                form->SaveFileList();
            } catch (const platform::EIniFileException&) {
                refused = true;
            }
            // The save throws exactly when the faulted call was reached. For example, with two
            // Opens, faults on calls 1 and 2 throw, while calls 3 to 6 never happen and nothing is
            // thrown.
            EXPECT_EQ(refused, call <= faults.calls(operation)) << what << ": reported";
            const std::string stored = readBytes(settingsPath);
            EXPECT_TRUE(stored == before || stored == after) << what << ": " << stored;
        }
    }
}

TEST_F(FileList, ASettingsFileWithAByteOrderMarkKeepsItsFirstSection) {
    // The file starts with the UTF-8 byte order mark before its first section header, and the
    // section must still be found.
    testsupport::writeBytes(settingsPath,
                            "\xEF\xBB\xBF[General]\r\nPocetSouboru=1\r\n[Files]\r\nFile0=/a\r\n");
    form->LoadFileList();
    EXPECT_EQ(form->ListItems(), std::vector<Text>{"/a"});
}

TEST_F(FileList, LoadGivesAnEmptyItemForEveryMissingKey) {
    const struct {
        const char* name;
        std::string general;
        std::string files;
        std::vector<Text> items;
    } cases[] = {
        {"count larger than the keys",
         "PocetSouboru=3\r\n",
         "File0=/a\r\nFile2=/c\r\n",
         {"/a", "", "/c"}},
        {"no count", "", "File0=/a\r\n", {}},
        {"negative count", "PocetSouboru=-2\r\n", "File0=/a\r\n", {}},
        {"count not a number", "PocetSouboru=zwei\r\n", "File0=/a\r\n", {}},
        {"hexadecimal count", "PocetSouboru=0x1\r\n", "File0=/a\r\nFile1=/b\r\n", {"/a"}},
    };
    for (const auto& c : cases) {
        writeSettings(c.general, c.files);
        auto loaded = makeForm();
        loaded->LoadFileList();
        EXPECT_EQ(loaded->ListItems(), c.items) << c.name;
    }
}

TEST_F(FileList, ADamagedHugeCountLoadsNoMoreItemsThanAnArchiveCanHold) {
    // The count is capped at 65,535 items, as the test name says, so the keys beyond File1 all
    // load as empty items.
    writeSettings("PocetSouboru=2147483647\r\n", "File0=/a\r\nFile1=/b\r\n");
    form->LoadFileList();
    EXPECT_EQ(form->ListFiles->count(), 65535);
    EXPECT_EQ(form->ListItems()[1], "/b");
    platform::FileFaults faults;
    form->SaveFileList();
    // Saving the capped list still takes one rename, so the whole file is written once rather than
    // once per key.
    EXPECT_EQ(faults.calls(platform::FileOperation::Rename), 1) << "one rewrite, not one per key";
    auto loaded = makeForm();
    loaded->LoadFileList();
    EXPECT_EQ(loaded->ListItems(), form->ListItems());
}

// Settings.ini reads a value back at most 2046 bytes whole: a longer path would come back cut,
// naming another file. It is refused when it is added, like one the code page cannot hold.
TEST_F(FileList, APathThatTheStoreWouldGiveBackCutIsRefused) {
    // "/data/" is 6 bytes, so 6 + 2040 = 2046 bytes fits and 6 + 2041 = 2047 bytes is one too
    // many.
    const std::string fits = "/data/" + std::string(2040, 'a');    // 2046 bytes
    const std::string tooLong = "/data/" + std::string(2041, 'b'); // 2047 bytes
    modal.answerOpenFiles({q(fits), q(tooLong)});
    form->ButtonAddFilesClick();
    EXPECT_EQ(form->ListItems(), std::vector<Text>{fits});
    EXPECT_EQ(modal.messages(), std::vector<Text>{cz("Soubor nelze přidat do seznamu, jeho cesta "
                                                     "je příliš dlouhá nebo obsahuje znaky, které "
                                                     "program neumí uložit:\n") +
                                                  tooLong});
}

// A list longer than 65,535 files would be read back shorter than it was stored: adding beyond
// is refused, and what was chosen up to the limit goes in.
TEST_F(FileList, AddingBeyond65535FilesIsRefused) {
    std::vector<std::string> listed;
    // 65,533 listed: /d/0 is a duplicate and is skipped, /e/1 and /e/2 bring the count to 65,535,
    // and /e/3 and /e/4 are refused, which is the 2 in the message.
    for (int i = 0; i < 65533; ++i) {
        listed.push_back("/d/" + std::to_string(i));
    }
    setItems(listed);
    modal.answerOpenFiles({q("/d/0"), q("/e/1"), q("/e/2"), q("/e/3"), q("/e/4")});
    form->ButtonAddFilesClick();
    EXPECT_EQ(form->ListFiles->count(), 65535);
    EXPECT_EQ(form->ListItems().back(), "/e/2");
    EXPECT_EQ(modal.messages(), std::vector<Text>{cz("Seznam může obsahovat nejvýše 65535 "
                                                     "souborů. Nepřidané soubory: 2.")});
}

// What cannot be acted on as it stands is named by its key; the list in Settings.ini stays.
TEST_F(FileList, SettingsThatAReadWouldCutOrShortenAreNamedByTheirKey) {
    // 2047 bytes is one more than the 2046 a value can be read back whole.
    const std::string limit(2047, 'x');
    struct Case {
        std::string general, files;
        Text problem;
    };
    const Text fix = cz(" \n\nOpravte prosím soubor Settings.ini.");
    // An empty problem text means the settings are usable; a count of exactly 65,535 still passes,
    // while 65,536 or a value that is too long is named by its key.
    const std::vector<Case> cases = {
        {"PocetSouboru=1\r\n", "File0=/a\r\n", ""},
        {"PocetSouboru=65535\r\n", "File0=/a\r\n", ""},
        {"Heslo=" + limit + "\r\nPocetSouboru=1\r\n", "File0=/a\r\n",
         cz("Hodnota klíče Heslo v souboru Settings.ini je delší, než program dokáže přečíst "
            "(nejvýše 2046 znaků).") +
             fix},
        {"PocetSouboru=2\r\n", "File0=/a\r\nFile1=/" + limit + "\r\n",
         cz("Hodnota klíče File1 v souboru Settings.ini je delší, než program dokáže přečíst "
            "(nejvýše 2046 znaků).") +
             fix},
        {"PocetSouboru=65536\r\n", "File0=/a\r\n",
         cz("Seznam v souboru Settings.ini má 65536 souborů (klíč PocetSouboru), program jich "
            "dokáže načíst nejvýše 65535.") +
             fix},
    };
    for (const Case& c : cases) {
        writeSettings(c.general, c.files);
        EXPECT_EQ(form->SettingsProblem(), c.problem) << c.general.substr(0, 30);
    }
}

// Adds a good and a missing file and the two fixed texts that the save button shows.
class SaveButton : public FileList {
protected:
    const std::string good = dataFile("good.dat", "data");
    const std::string missing = programFolder.file("missing.dat");
    const Text settingsIncomplete =
        cz("V programu nejsou nastaveny všechny nezbytné přihlašovací údaje. \n\nUpravte "
           "nastavení stiskem tlačítka \"Konfigurace\". ");
    const Text saved = cz("Nastavení programu uloženo.");

    std::string storedCount() const { return ReadSetting("", "PocetSouboru", "none"); }

    // The message boxes shown after the first `count`.
    std::vector<Text> messagesSince(std::size_t count) const {
        const auto all = modal.messages();
        return {all.begin() + static_cast<std::ptrdiff_t>(count), all.end()};
    }
};

TEST_F(SaveButton, RefusesWithoutCompleteSettingsGpgOrFiles) {
    const struct {
        const char* name;
        bool settings;
        bool gpg;
        std::vector<std::string> items;
        Text message;
    } cases[] = {
        {"settings incomplete", false, true, {}, settingsIncomplete},
        {"gpg.exe missing",
         true,
         false,
         {},
         cz("Program \"gpg.exe\" nebyl nalezen v adresáři "
            "aplikace.\n\n")},
        {"empty list", true, true, {}, cz("V seznamu nejsou žádné soubory.")},
    };
    for (const auto& c : cases) {
        // Each case starts with no settings file and no gpg.exe, then adds only what that case
        // needs.
        std::filesystem::remove(settingsPath);
        std::filesystem::remove(programFolder.file("gpg.exe"));
        if (c.settings) {
            writeCompleteSettings();
        }
        if (c.gpg) {
            placeGpg();
        }
        const std::string before =
            std::filesystem::exists(settingsPath) ? readBytes(settingsPath) : "";
        const auto shownBefore = modal.messages().size();
        setItems(c.items);
        form->ButtonSaveClick();
        EXPECT_EQ(messagesSince(shownBefore), std::vector<Text>{c.message}) << c.name;
        // A refused save leaves Settings.ini exactly as it was, or still absent.
        EXPECT_EQ(std::filesystem::exists(settingsPath) ? readBytes(settingsPath) : "", before)
            << c.name;
    }
}

TEST_F(SaveButton, AsksBeforeStoringAListWithABadFileNoBeingTheDefault) {
    writeCompleteSettings();
    placeGpg();
    setItems({good, missing});
    // Answering No, which is the question's default, stores nothing; PocetSouboru is still missing
    // afterwards.
    modal.answerQuestion(false);
    form->ButtonSaveClick();
    ASSERT_EQ(modal.calls().size(), 1u);
    EXPECT_EQ(modal.calls()[0].kind, ModalCall::Kind::Question);
    EXPECT_EQ(modal.calls()[0].text, cz("Soubor " + missing +
                                        " neexistuje nebo má nulovou velikost. \n\nPřejete si "
                                        "přestro konfiguraci uložit ?"));
    EXPECT_EQ(modal.calls()[0].caption, cz("Uložit konfiguraci"));
    EXPECT_EQ(storedCount(), "none");

    // Answering Yes stores both items, the missing one included, and shows the saved message.
    modal.answerQuestion(true);
    form->ButtonSaveClick();
    EXPECT_EQ(modal.messages(), std::vector<Text>{saved});
    EXPECT_EQ(storedCount(), "2");
    EXPECT_EQ(ReadSetting("Files", "File1", ""), missing);
}

// The list shown may be a cut reading of the stored one: it is not stored over it.
TEST_F(SaveButton, RefusesWhereTheListWasReadShorterThanItIs) {
    writeCompleteSettings();
    placeGpg();
    // A count of 65,536 is loaded cut to 65,535, so saving the shown list would shorten the stored
    // one.
    const std::string stored =
        readBytes(settingsPath) + "PocetSouboru=65536\r\n[Files]\r\n" + "File0=" + good + "\r\n";
    testsupport::writeBytes(settingsPath, stored);
    form->LoadFileList();
    EXPECT_EQ(form->ListFiles->count(), 65535);
    form->ButtonSaveClick();
    // The save is refused with the same text SettingsProblem gives, and the file is left byte for
    // byte unchanged.
    EXPECT_EQ(modal.messages(), std::vector<Text>{form->SettingsProblem()});
    EXPECT_EQ(readBytes(settingsPath), stored);
}

TEST_F(SaveButton, StoresAGoodListAndAnAllBadListWithoutAsking) {
    const struct {
        const char* name;
        std::vector<std::string> items;
    } cases[] = {
        {"all good", {good}},
        {"all missing", {missing, missing}},
    };
    for (const auto& c : cases) {
        writeCompleteSettings();
        placeGpg();
        const auto shownBefore = modal.messages().size();
        setItems(c.items);
        form->ButtonSaveClick();
        EXPECT_EQ(messagesSince(shownBefore), std::vector<Text>{saved}) << c.name;
        EXPECT_EQ(storedCount(), std::to_string(c.items.size())) << c.name;
    }
}

} // namespace
