// Deleting and moving the sources after a delivery: what goes, what stays and why, the dated
// folder, the log lines and the caption while it works.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "platform/FileFaults.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/SystemError.h"
#include "support/FileBytes.h"
#include "support/ReadOnlyFolder.h"
#include "unit/run/RunFixture.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

using platform::cz;
using testsupport::readBytes;
using testsupport::writeBytes;

namespace fs = std::filesystem;

namespace {

// The fixed clock's date, 9 December 2024, as the dated folder names it.
const std::string kToday = "20241209";

// The system's separator, as the program joins and splits paths with it.
const std::string kSeparator(1, platform::kPathSeparator);

// Each test gets a data folder and a move base inside its program folder, a log switched on at the
// fixture's log path, and the run's work folder open, so disposal stages can be called without a
// whole run.
class Disposal : public runtest::RunFixture {
protected:
    const std::string data = programFolder.file("data");
    // The trailing separator matters: with it the dated folder lands inside archiv, as
    // archiv/20241209, while without it the date is appended to the name and gives the sibling
    // archiv20241209 (see ASettingWithoutATrailingSeparatorGivesASiblingFolder).
    const std::string moveBase = programFolder.file("archiv") + kSeparator;

    Disposal() {
        fs::create_directory(data);
        fs::create_directory(moveBase);
        run.Log.LogEnabled = true;
        run.Log.LogPath = logPath;
        // findWorkFolder closes the folder again once it has its path, so it is opened here and
        // its lock taken, as the stages expect.
        openWorkFolder();
    }

    // A data file in the data folder (or a folder below it); its path.
    std::string source(const std::string& name, const std::string& bytes) {
        std::string path = data + kSeparator + name;
        // Names such as "locked/in use.txt" are written with '/', so they are turned into the
        // system's separator to match the paths the program compares and logs.
        std::replace(path.begin(), path.end(), '/', platform::kPathSeparator);
        // Makes any subfolder a name asks for, such as x and y for the two report.csv files.
        fs::create_directories(fs::path(path).parent_path());
        writeBytes(path, bytes);
        return path;
    }

    // Packs the listed files as a run does, so that PackedFiles is what a run leaves, and
    // starts the log afresh.
    void pack() {
        Text archivePath;
        std::int64_t archiveSize = 0;
        // An ASSERT inside a void helper returns only from pack(), not from the calling test,
        // which then goes on and fails on its own checks.
        ASSERT_EQ(run.ZipDataFiles(archivePath, archiveSize), 1);
        // Removing the log after packing leaves in it only what the disposal stage writes, so each
        // test can compare it byte for byte.
        fs::remove(logPath);
    }

    void moveTo(const std::string& folder) { writeSettings("FilesMoveToDir=" + folder + "\r\n"); }
    // For example, moved("a.txt") is moveBase + "20241209" + separator + "a.txt".
    std::string moved(const std::string& name) const {
        return moveBase + kToday + kSeparator + name;
    }

    // A missing path gives nullopt, so a file that vanished is told apart from one that now holds
    // other bytes.
    static std::optional<std::string> bytesIfAny(const std::string& path) {
        return fs::exists(path) ? std::optional(readBytes(path)) : std::nullopt;
    }
};

TEST_F(Disposal, DeletesEveryFileThatWentInWhole) {
    const std::vector<std::string> files = {source("a.txt", "a"), source("b.csv", "b;b"),
                                            source("c.bin", "ccc")};
    list(files);
    pack();
    window.SetCaption(cz("Data odeslána v pořádku..."));
    // One pump per file is expected: three files give three captions, each the caption set just
    // above with the delete suffix appended.
    const auto captions = captionsAtPumps([&] { EXPECT_TRUE(run.DeleteDataFiles()); });
    EXPECT_EQ(captions, std::vector<Text>(3, cz("Data odeslána v pořádku... - probíhá mazání "
                                                "souborů")));
    // Once the stage ends, the caption is back to what it was before it.
    EXPECT_EQ(caption(), cz("Data odeslána v pořádku..."));
    for (const auto& file : files) {
        EXPECT_FALSE(fs::exists(file)) << file;
    }
    // A delete where every file goes writes only the line with the count of listed files, here 3.
    EXPECT_EQ(logBytes(), stamped("Probíhá mazání souborů - 3 souborů"));
}

// Each case leaves one of two files in place; the other goes, and the result is false.
TEST_F(Disposal, AFileThatWasNotSentWholeOrChangedSinceStaysInBothOperations) {
    struct Case {
        const char* what;
        // Done to the second file: before packing when `beforePacking`, else after it.
        std::function<void(const std::string&)> change;
        bool beforePacking;
        const char* logged; // the line naming the file that stays
    };
    // The first case changes the file before packing, so it never went into the archive; the
    // others change it after packing, when the stage must notice that it differs from what was
    // packed.
    const std::vector<Case> cases = {
        // A file that is gone is never said to stay in its place.
        {"missing when packed", [](const std::string& f) { fs::remove(f); }, true,
         " nebyl odeslán a neexistuje."},
        {"taken away since", [](const std::string& f) { fs::rename(f, f + ".elsewhere"); }, false,
         " byl odeslán, ale od zazipování zmizel."},
        {"grown since", [](const std::string& f) { writeBytes(f, "longer now"); }, false,
         " se od zazipování změnil a zůstává na svém místě."},
        {"touched since",
         [](const std::string& f) {
             // Only the time moves, an hour back: size and bytes stay, so the stage must also go
             // by the modification time.
             fs::last_write_time(f, fs::last_write_time(f) - std::chrono::hours(1));
         },
         false, " se od zazipování změnil a zůstává na svém místě."},
        {"rewritten at once with the same size",
         [](const std::string& f) {
             const auto packedAt = fs::last_write_time(f);
             writeBytes(f, "KEPT");
             // Same size ("kept" becomes "KEPT", 4 bytes each) and a time just 1 ns later still
             // count as a change.
             fs::last_write_time(f, packedAt + std::chrono::nanoseconds(1));
         },
         false, " se od zazipování změnil a zůstává na svém místě."},
    };
    // Every case runs once deleting and once moving, since both operations must leave the changed
    // file alone.
    for (const bool move : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (move ? ", move" : ", delete"));
            clearList();
            // Removing the dated folder between cases keeps an earlier case's moved gone.txt from
            // answering the check on moved("gone.txt").
            fs::remove_all(moveBase + kToday);
            moveTo(moveBase);
            const std::string kept = source("kept.txt", "kept");
            const std::string gone = source("gone.txt", "gone");
            list({gone, kept});
            if (c.beforePacking) {
                c.change(kept);
                fs::remove(logPath);
            }
            // pack() also removes the log, so the log checked below holds only the disposal lines.
            pack();
            if (!c.beforePacking) {
                c.change(kept);
            }
            // Taken after the change, so the check below expects the file exactly as the case left
            // it, missing included.
            const auto keptBytes = bytesIfAny(kept);

            // One file staying makes the whole stage return false, although the other file went.
            EXPECT_FALSE(move ? run.MoveDataFiles() : run.DeleteDataFiles());
            EXPECT_FALSE(fs::exists(gone));
            EXPECT_EQ(bytesIfAny(kept), keptBytes) << "left as it was";
            // The kept file never reaches the dated folder, even in a move.
            EXPECT_FALSE(fs::exists(moved("kept.txt")));
            EXPECT_EQ(fs::exists(moved("gone.txt")), move);
            // The count line names both listed files, 2, and is followed by one line for the file
            // that stayed.
            EXPECT_EQ(logBytes(), stamped(move ? "Probíhá přesun souborů - 2 souborů"
                                               : "Probíhá mazání souborů - 2 souborů") +
                                      stamped("Soubor " + kept + c.logged));
        }
    }
}

TEST_F(Disposal, AFileThatCannotBeDeletedFailsAloneAndTheOthersGo) {
    const std::string first = source("first.txt", "1");
    const std::string locked = source("locked/in use.txt", "2");
    const std::string last = source("last.txt", "3");
    list({first, locked, last});
    pack();
    // Made read-only after packing, so packing could still read the file; on POSIX deleting an
    // entry needs write access to its folder, so only the file inside is refused.
    testsupport::ReadOnlyFolder readOnly(data + kSeparator + "locked");
    // Where the folder cannot be made read-only, the test is skipped rather than failed.
    if (!readOnly.effective()) {
        GTEST_SKIP() << "a folder cannot be made read-only here";
    }
    // first and last, listed before and after the locked one, both go: one failure does not stop
    // the others.
    EXPECT_FALSE(run.DeleteDataFiles());
    EXPECT_FALSE(fs::exists(first));
    EXPECT_EQ(readBytes(locked), "2");
    EXPECT_FALSE(fs::exists(last));
    // The bracketed reason is the system's text for the error code that the read-only folder
    // causes.
    EXPECT_EQ(logBytes(), stamped("Probíhá mazání souborů - 3 souborů") +
                              stampedText(cz("Soubor " + locked + " se nepodařilo smazat (") +
                                          platform::systemReason(readOnly.refusal()) + ")."));
}

TEST_F(Disposal, MovesIntoTheDatedFolderWhichIsMadeOnceAndReusedTheSameDay) {
    moveTo(moveBase);
    const std::vector<std::string> files = {source("a.txt", "first a"), source("b.bin", "b")};
    list(files);
    pack();
    window.SetCaption(cz("Data odeslána v pořádku..."));
    // Two files give two pumps, each showing the move suffix.
    const auto captions = captionsAtPumps([&] { EXPECT_TRUE(run.MoveDataFiles()); });
    EXPECT_EQ(captions, std::vector<Text>(2, cz("Data odeslána v pořádku... - probíhá přesun "
                                                "souborů")));
    EXPECT_EQ(caption(), cz("Data odeslána v pořádku..."));
    EXPECT_EQ(readBytes(moved("a.txt")), "first a");
    EXPECT_EQ(readBytes(moved("b.bin")), "b");
    EXPECT_FALSE(fs::exists(files[0]));
    EXPECT_FALSE(fs::exists(files[1]));
    EXPECT_EQ(logBytes(), stamped("Probíhá přesun souborů - 2 souborů"));

    // The second run of the day finds the folder and replaces what the first one left there.
    clearList();
    // source() rewrites a.txt with new bytes; the list was cleared just before, so only this file
    // is moved.
    list({source("a.txt", "second a")});
    pack();
    EXPECT_TRUE(run.MoveDataFiles());
    // The earlier a.txt in the dated folder is replaced, not kept beside the new one.
    EXPECT_EQ(readBytes(moved("a.txt")), "second a");
    EXPECT_EQ(readBytes(moved("b.bin")), "b") << "left from the first run";
    EXPECT_FALSE(fs::exists(files[0]));
}

TEST_F(Disposal, WithoutAUsableTargetFolderNothingMoves) {
    struct Case {
        std::string setting;
        std::string logged;
    };
    // Neither this base nor its dated subfolder exists; the run makes only the dated folder, so
    // creating it fails and the base is never made either.
    const std::string missingBase = programFolder.file("missing") + kSeparator;
    for (const Case& c : {
             // An empty setting means no target at all, logged before any file is touched.
             Case{"", "Není nastaven cílový adresář pro přesun."},
             Case{missingBase, "Cílový adresář \"" + missingBase + kToday + kSeparator +
                                   "\" se nepodařilo vytvořit. "},
         }) {
        SCOPED_TRACE(c.setting);
        clearList();
        moveTo(c.setting);
        const std::string file = source("a.txt", "a");
        list({file});
        pack();
        EXPECT_FALSE(run.MoveDataFiles());
        // In both cases the file stays in place with its bytes.
        EXPECT_EQ(readBytes(file), "a");
        EXPECT_EQ(logBytes(), stamped("Probíhá přesun souborů - 1 souborů") + stamped(c.logged));
        EXPECT_FALSE(fs::exists(missingBase));
    }
}

TEST_F(Disposal, ASettingWithoutATrailingSeparatorGivesASiblingFolder) {
    moveTo(programFolder.file("archiv"));
    const std::string file = source("a.txt", "a");
    list({file});
    pack();
    EXPECT_TRUE(run.MoveDataFiles());
    // "archiv" and the date are joined directly, giving archiv20241209/a.txt beside the archiv
    // folder.
    EXPECT_EQ(readBytes(programFolder.file("archiv" + kToday + kSeparator + "a.txt")), "a");
}

TEST_F(Disposal, OfTwoFilesWithOneNameTheSecondStays) {
    moveTo(moveBase);
    const std::string first = source("x/report.csv", "from x");
    const std::string second = source("y/report.csv", "from y");
    list({first, second});
    pack();
    // Both files are named report.csv: the first moves, the second would overwrite it, so it stays
    // and the stage returns false.
    EXPECT_FALSE(run.MoveDataFiles());
    EXPECT_EQ(readBytes(moved("report.csv")), "from x");
    EXPECT_FALSE(fs::exists(first));
    EXPECT_EQ(readBytes(second), "from y");
    EXPECT_EQ(logBytes(), stamped("Probíhá přesun souborů - 2 souborů") +
                              stamped("Soubor " + second +
                                      " má stejný název jako soubor přesunutý před ním a zůstává "
                                      "na svém místě."));
}

TEST_F(Disposal, AFileThatAlreadyLiesInTheTargetFolderStaysThere) {
    moveTo(moveBase);
    fs::create_directory(moveBase + kToday);
    const std::string inPlace = moved("kept.txt");
    writeBytes(inPlace, "already there");
    const std::string other = source("other.txt", "other");
    // The listed file already sits at its own target path; it is left as it is and the stage still
    // returns true.
    list({inPlace, other});
    pack();
    EXPECT_TRUE(run.MoveDataFiles());
    EXPECT_EQ(readBytes(inPlace), "already there");
    EXPECT_EQ(readBytes(moved("other.txt")), "other");
    EXPECT_FALSE(fs::exists(other));
}

TEST_F(Disposal, AFileThatCannotBeMovedStaysWhereItWasAndTheLogSaysWhy) {
    moveTo(moveBase);
    const std::string file = source("a.txt", "a");
    const std::string other = source("b.txt", "b");
    list({file, other});
    pack();
    // Yesterday's b.txt is placed in the dated folder before it is made read-only, so neither file
    // can enter and the old b.txt must not be replaced.
    fs::create_directory(moveBase + kToday);
    writeBytes(moved("b.txt"), "yesterday's b");
    testsupport::ReadOnlyFolder readOnly(moveBase + kToday);
    if (!readOnly.effective()) {
        GTEST_SKIP() << "a folder cannot be made read-only here";
    }
    EXPECT_FALSE(run.MoveDataFiles());
    EXPECT_EQ(readBytes(file), "a");
    EXPECT_EQ(readBytes(other), "b");
    EXPECT_EQ(readBytes(moved("b.txt")), "yesterday's b");
    Text expected = stampedText(cz("Probíhá přesun souborů - 2 souborů"));
    // One line per file, each naming the dated folder and the same refusal reason.
    for (const std::string& path : {file, other}) {
        expected += stampedText(cz("Soubor ") + path + cz(" se nepodařilo přesunout do ") +
                                moveBase + kToday + kSeparator + " (" +
                                platform::systemReason(readOnly.refusal()) + ").");
    }
    EXPECT_EQ(logBytes(), expected);
}

// Within one file system a move is a rename: the same file, no copy, and each folder flushed
// once for the whole run rather than once per file.
TEST_F(Disposal, AMoveWithinOneFileSystemRenamesAndFlushesEachFolderOnce) {
    moveTo(moveBase);
    const std::vector<std::string> files = {source("a.txt", "a"), source("b.txt", "b"),
                                            source("sub/c.txt", "c")};
    list(files);
    pack();
    // Identities are taken before the move so they can be compared with the moved files
    // afterwards.
    std::vector<std::optional<platform::FileIdentity>> identities;
    for (const std::string& file : files) {
        identities.push_back(platform::fileIdentity(file));
    }
    // Made after packing, so the counts hold only the calls of the move.
    platform::FileFaults counting;
    EXPECT_TRUE(run.MoveDataFiles());
    EXPECT_EQ(counting.calls(platform::FileOperation::Copy), 0);
    EXPECT_EQ(counting.calls(platform::FileOperation::Rename), 3);
    // Three flushes: the target folder and the two source folders, data and data/sub, each once
    // although data gave up two files.
    EXPECT_EQ(counting.calls(platform::FileOperation::Sync), 3) << "the target, data and sub";
    for (std::size_t i = 0; i < files.size(); ++i) {
        // The same identity at the target shows that the file was renamed, not copied.
        EXPECT_EQ(platform::fileIdentity(moved(fs::path(files[i]).filename().string())),
                  identities[i]);
        EXPECT_FALSE(fs::exists(files[i]));
    }
}

// Across file systems each file is copied and flushed (a sparse one stays sparse); the target
// folder is flushed once, and only then do the sources go. A source that cannot go is named.
TEST_F(Disposal, AMoveAcrossFileSystemsCopiesAndDeletesOnlyOnceTheCopiesLast) {
#ifdef _WIN32
    GTEST_SKIP() << "a second file system is not known under Windows";
#else
    // /dev/shm serves as a folder on another file system; the test skips where it shares a device
    // with the data folder.
    const testsupport::TempFolder elsewhere("/dev/shm");
    if (platform::fileIdentity(elsewhere.path())->device == platform::fileIdentity(data)->device) {
        GTEST_SKIP() << "no second file system here";
    }
    const std::string base = elsewhere.path() + kSeparator;
    moveTo(base);
    // image.dat starts empty, gets bytes written at 8 MiB (8 << 20) and is then extended to 64
    // MiB, so most of it is holes.
    const std::string image = source("image.dat", "");
    {
        std::ofstream out(image, std::ios::binary);
        out.seekp(8 << 20);
        out << "the data in the middle";
    }
    fs::resize_file(image, 64 << 20);
    const std::string small = source("small.txt", "small");
    const std::string locked = source("locked/kept.txt", "kept");
    list({image, small, locked});
    pack();
    // Only the locked file's folder refuses deletion; its copy can still be made in the target.
    testsupport::ReadOnlyFolder readOnly(data + kSeparator + "locked");
    if (!readOnly.effective()) {
        GTEST_SKIP() << "a folder cannot be made read-only here";
    }
    {
        platform::FileFaults counting;
        EXPECT_FALSE(run.MoveDataFiles());
        // All three files are copied, the locked one included.
        EXPECT_EQ(counting.calls(platform::FileOperation::Copy), 3);
        // Each copy's file, the target folder once, the data folder once.
        EXPECT_EQ(counting.calls(platform::FileOperation::Sync), 3 + 1 + 1);
    }
    const std::string target = base + kToday + kSeparator;
    // The two sources whose folder allows deletion are gone.
    EXPECT_FALSE(fs::exists(image) || fs::exists(small));
    EXPECT_EQ(readBytes(target + "small.txt"), "small");
    EXPECT_EQ(fs::file_size(target + "image.dat"), 64u << 20);
    struct stat copy {};
    ::stat((target + "image.dat").c_str(), &copy);
    // st_blocks counts 512-byte blocks: under 1 MiB allocated for a 64 MiB file means the copy
    // kept the holes instead of writing zeros.
    EXPECT_LT(copy.st_blocks * 512, 1 << 20) << "the holes stayed holes";
    EXPECT_EQ(readBytes(locked), "kept");
    EXPECT_EQ(readBytes(target + "kept.txt"), "kept") << "the copy stays too";
    EXPECT_EQ(logBytes(), stamped("Probíhá přesun souborů - 3 souborů") +
                              stampedText(cz("Soubor ") + locked + cz(" byl zkopírován do ") +
                                          target + cz(", ale nepodařilo se jej smazat (") +
                                          platform::systemReason(readOnly.refusal()) + ")."));

    // When the target folder cannot be flushed, the copies may not outlive a crash: every
    // source stays.
    fs::remove_all(target);
    fs::remove(logPath);
    const std::string again = source("again.txt", "again");
    clearList();
    list({again});
    pack();
    // Flushes are set to fail with EIO; once the target folder's flush fails, the copied source is
    // not deleted and the log names the folder.
    platform::FileFaults faults;
    faults.fail(platform::FileOperation::Sync, 2, EIO); // the copy's own flush, then the folder's
    EXPECT_FALSE(run.MoveDataFiles());
    EXPECT_EQ(readBytes(again), "again");
    EXPECT_EQ(logBytes(), stamped("Probíhá přesun souborů - 1 souborů") +
                              stampedText(cz("Cílový adresář \"") + target +
                                          cz("\" se nepodařilo zapsat na disk (") +
                                          platform::systemReason(EIO) +
                                          cz("); zkopírované soubory zůstávají i na svém místě.")));
#endif
}

// A move that was killed half-way left its temporary copies (NAME.XXXXXX) in the dated folder:
// the next move removes those of the listed files, and nothing else.
TEST_F(Disposal, TemporaryCopiesThatAKilledMoveLeftAreRemovedByTheNextOne) {
    moveTo(moveBase);
    fs::create_directory(moveBase + kToday);
    // A listed file whose own name has the shape of a temporary copy: a name, a dot and six
    // letters and digits.
    const std::string listedLikeACopy = source("report.csv.Qx12ab", "a listed file");
    list({source("a.txt", "a"), listedLikeACopy});
    pack();
    // None of these is a listed file's name followed by a six-character suffix: b.txt is not
    // listed, and the others have a suffix of another length, a '!' or more after it.
    const std::vector<std::string> stay = {"b.txt.Zz9Zz9", "a.txt.backup!", "a.txt.abc",
                                           "report.csv.Qx12ab.old"};
    for (const std::string& name : stay) {
        writeBytes(moved(name), "someone's own");
    }
    // a.txt with a six-character suffix, the shape a killed move leaves: this one is removed and
    // logged.
    writeBytes(moved("a.txt.Ab3dE9"), "half a copy");
    // This is the dated name of a listed file, its target, so the move replaces it instead of
    // removing it as a leftover.
    writeBytes(moved("report.csv.Qx12ab"), "a moved file of an earlier run");
    EXPECT_TRUE(run.MoveDataFiles());
    EXPECT_FALSE(fs::exists(moved("a.txt.Ab3dE9")));
    for (const std::string& name : stay) {
        EXPECT_EQ(readBytes(moved(name)), "someone's own") << name;
    }
    EXPECT_EQ(readBytes(moved("report.csv.Qx12ab")), "a listed file");
    EXPECT_EQ(logBytes(), stamped("Probíhá přesun souborů - 2 souborů") +
                              stamped("Smazána nedokončená kopie " + moved("a.txt.Ab3dE9") +
                                      " z přerušeného přesunu."));
}

} // namespace
