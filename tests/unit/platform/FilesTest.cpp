/*
 * Tests the path-level file functions: existence and size checks, deletion, clearing a path,
 * rename without replacing, copy, move, folder flushing and listing, folder creation, link
 * resolution and file identity. Each test runs in a fresh temporary folder, and entries() counts
 * what is in it, so a failed or finished copy can be shown to leave no temporary file. Copy gets
 * the closest checks: FileFaults first counts each operation a successful copy makes, then fails
 * each counted call in turn with several errors. Text paths are Windows-1250 strings, and their
 * files appear on disk under UTF-8 names.
 */
#include "platform/Files.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "platform/FileFaults.h"
#include "support/FileBytes.h"
#include "support/SystemTraits.h"
#include "support/TempFolder.h"

#ifndef _WIN32
#include <sys/stat.h>

#include "support/Fifo.h"
#endif

using namespace platform;
using testsupport::pathOf;
using testsupport::readBytes;
using testsupport::writeBytes;

namespace fs = std::filesystem;

class Files : public testing::Test {
protected:
    testsupport::TempFolder folder;
    std::string file(const std::string& name) const { return folder.file(name); }
    // Counts every entry in the folder, files, folders and links alike.
    std::size_t entries() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder.path()), {}));
    }
};

// What fileExists and folderExists must answer for a path; fileSize must have a value exactly when
// the path is a file.
struct Kind {
    std::string path;
    bool isFile;
    bool isFolder;
};

void expectKinds(const std::vector<Kind>& cases) {
    for (const Kind& c : cases) {
        EXPECT_EQ(fileExists(c.path), c.isFile) << c.path;
        EXPECT_EQ(folderExists(c.path), c.isFolder) << c.path;
        EXPECT_EQ(fileSize(c.path).has_value(), c.isFile) << c.path;
    }
}

TEST_F(Files, OnlyRegularFilesCountAsFiles) {
    writeBytes(file("a.txt"), "abc");
    fs::create_directory(file("sub"));
    // The empty path counts as neither a file nor a folder.
    expectKinds({{file("a.txt"), true, false},
                 {file("sub"), false, true},
                 {file("missing"), false, false},
                 {"", false, false}});
}

TEST_F(Files, ALinkToAFileCountsAsAFile) {
    SKIP_WITHOUT_SYMBOLIC_LINKS(folder.path());
    writeBytes(file("a.txt"), "abc");
    fs::create_symlink(file("a.txt"), file("link"));
    // The link is followed, so it counts as the file it leads to.
    expectKinds({{file("link"), true, false}});
}

TEST_F(Files, NamedPipesAndDevicesAreNoFiles) {
#ifdef _WIN32
    GTEST_SKIP() << testsupport::kNoSpecialFiles;
#else
    testsupport::Fifo pipe(file("pipe"));
    expectKinds({{pipe.path(), false, false}, {"/dev/null", false, false}});
    // deleteFile leaves a named pipe in place, as it is no file.
    EXPECT_FALSE(deleteFile(pipe.path()));
    EXPECT_TRUE(fs::is_fifo(pipe.path()));
#endif
}

TEST_F(Files, PathsInWindows1250NameTheFilesOnDisk) {
    const Text name = cz("Účetnictví ceník.dbf");
    const Text path = file(name);
    writeBytes(file(toUtf8(name)), "x");
    EXPECT_TRUE(fs::exists(pathOf(file("Účetnictví ceník.dbf"))));
    EXPECT_TRUE(fileExists(path));
    EXPECT_EQ(fileSize(path), 1);
    EXPECT_TRUE(deleteFile(path));
    EXPECT_FALSE(fileExists(path));
}

TEST_F(Files, DeleteRemovesFilesOnly) {
    writeBytes(file("a.txt"), "abc");
    fs::create_directory(file("sub"));
    EXPECT_TRUE(deleteFile(file("a.txt")));
    EXPECT_FALSE(fs::exists(file("a.txt")));
    EXPECT_FALSE(deleteFile(file("a.txt")));
    // Deleting a folder fails and leaves the folder where it was.
    EXPECT_FALSE(deleteFile(file("sub")));
    EXPECT_TRUE(fs::is_directory(file("sub")));
}

// What to put at the path, and whether clearPath must report the path clear afterwards.
struct Placement {
    const char* what;
    std::function<void(const std::string&)> place;
    bool cleared;
};

TEST_F(Files, ClearingAPathRemovesAnythingButAFolder) {
    for (const Placement& c : {
             // A path with nothing at it already counts as cleared; a file is removed; a folder is
             // kept and reported as not cleared.
             Placement{"nothing", [](const std::string&) {}, true},
             Placement{"a file", [](const std::string& p) { writeBytes(p, "old"); }, true},
             Placement{"a folder", [](const std::string& p) { fs::create_directory(p); }, false},
         }) {
        SCOPED_TRACE(c.what);
        const std::string path = file("way");
        c.place(path);
        EXPECT_EQ(clearPath(path), c.cleared);
        // symlink_status sees a link itself rather than its target, so a dangling link still
        // counts as present.
        EXPECT_EQ(fs::exists(fs::symlink_status(path)), !c.cleared);
        // Removes whatever is left, so the next case starts from an empty path.
        fs::remove_all(path);
    }
    writeBytes(file("way"), "old");
    FileFaults faults;
    // The first delete fails, so clearPath must report failure and the file must stay.
    faults.fail(FileOperation::Delete, 1, EACCES);
    EXPECT_FALSE(clearPath(file("way")));
    EXPECT_TRUE(fs::exists(file("way")));
}

TEST_F(Files, ClearingAPathFollowsNoLink) {
    SKIP_WITHOUT_SYMBOLIC_LINKS(folder.path());
    writeBytes(file("target"), "someone else's file");
    std::vector<Placement> cases = {
        {"a link to a file", [&](const std::string& p) { fs::create_symlink(file("target"), p); },
         true},
        {"a link that leads nowhere",
         [&](const std::string& p) { fs::create_symlink(file("nowhere"), p); }, true},
    };
#ifndef _WIN32
    cases.push_back(
        {"a named pipe", [](const std::string& p) { ::mkfifo(p.c_str(), 0600); }, true});
#endif
    for (const Placement& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = file("way");
        c.place(path);
        EXPECT_EQ(clearPath(path), c.cleared);
        EXPECT_EQ(fs::exists(fs::symlink_status(path)), !c.cleared);
        // Removing the link or pipe leaves the target's bytes alone and creates nothing at the
        // dangling link's target.
        EXPECT_EQ(readBytes(file("target")), "someone else's file");
        EXPECT_FALSE(fs::exists(file("nowhere")));
        fs::remove_all(path);
    }
}

TEST_F(Files, RenameNeverReplacesAnExistingFile) {
    writeBytes(file("a"), "first");
    writeBytes(file("b"), "second");
    // An existing target makes the rename fail, and both files keep their contents.
    EXPECT_FALSE(renameFile(file("a"), file("b")));
    EXPECT_EQ(readBytes(file("a")), "first");
    EXPECT_EQ(readBytes(file("b")), "second");

    EXPECT_TRUE(renameFile(file("a"), file("c")));
    EXPECT_FALSE(fs::exists(file("a")));
    EXPECT_EQ(readBytes(file("c")), "first");
    // A missing source also fails.
    EXPECT_FALSE(renameFile(file("missing"), file("d")));
}

TEST_F(Files, CopyReplacesTheTargetAndKeepsTimeAndMode) {
    writeBytes(file("source"), std::string(200000, 'x') + "end");
    const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(file("source"), mode);
    // The source's write time is set fifty hours back, so a copy stamped with the time of its own
    // writing would not match.
    fs::last_write_time(file("source"), fs::file_time_type::clock::now() - std::chrono::hours(50));
    writeBytes(file("target"), "old contents");

    ASSERT_TRUE(copyFile(file("source"), file("target")));
    EXPECT_EQ(readBytes(file("target")), readBytes(file("source")));
    EXPECT_EQ(fs::last_write_time(file("target")), fs::last_write_time(file("source")));
    // Only source and target remain: the copy's temporary file is gone.
    EXPECT_EQ(entries(), 2u) << "no temporary file stays behind";
    if (!testsupport::kPermissionBits) {
        GTEST_SKIP() << testsupport::kNoPermissionBits;
    }
    // The mode includes group read, so more than the owner bits must be carried over.
    EXPECT_EQ(fs::status(file("target")).permissions() & fs::perms::mask, mode);
}

TEST_F(Files, FailedCopyLeavesTheTargetAlone) {
    writeBytes(file("target"), "keep me");
    EXPECT_FALSE(copyFile(file("missing"), file("target")));
    EXPECT_EQ(readBytes(file("target")), "keep me");

    writeBytes(file("source"), "data");
    EXPECT_FALSE(copyFile(file("source"), file("no-such-folder/target")));
    fs::create_directory(file("sub"));
    EXPECT_FALSE(copyFile(file("source"), file("sub")));
    EXPECT_TRUE(fs::is_directory(file("sub")));
    // Source, target and sub: none of the failed copies left anything behind.
    EXPECT_EQ(entries(), 3u);
}

// Every failure on the way of a copy (operation × call × error) reports failure, leaves no
// temporary file and leaves the old target, but for the last flush of the folder, which comes
// after the rename: then the target is the whole copy.
TEST_F(Files, AFailedCopyLeavesTheOldTargetAndNoTemporaryFile) {
    const std::string contents = std::string(150000, 'x') + "end";
    writeBytes(file("source"), contents);
    writeBytes(file("target"), "old contents");
    std::vector<std::pair<FileOperation, int>> steps;
    {
        // This switch fails nothing; it only counts how many times a successful copy calls each
        // operation.
        FileFaults counting;
        ASSERT_TRUE(copyFile(file("source"), file("target")));
        std::vector<FileOperation> operations = {FileOperation::Copy, FileOperation::Open,
                                                 FileOperation::Read, FileOperation::Write,
                                                 FileOperation::Sync, FileOperation::Rename};
#ifndef _WIN32
        // Only a copy that keeps holes seeks over them and cuts the file to its size.
        operations.insert(operations.end(), {FileOperation::Seek, FileOperation::Truncate});
#endif
        for (const FileOperation operation : operations) {
            // Every listed operation must be called at least once, so a step that drops out of the
            // copy shows here.
            ASSERT_GT(counting.calls(operation), 0) << fileOperationName(operation);
            // One step for each call number, from 1 up to the counted total.
            for (int call = 1; call <= counting.calls(operation); ++call) {
                steps.emplace_back(operation, call);
            }
        }
    }
    ASSERT_EQ(readBytes(file("target")), contents);
    for (const auto& [operation, call] : steps) {
        // Each counted call is failed in turn with each of three errors.
        for (const int error : {EIO, ENOSPC, EACCES}) {
            const std::string what = std::string(fileOperationName(operation)) + " call " +
                                     std::to_string(call) + " errno " + std::to_string(error);
            // The target is reset before each run, since a failure after the rename leaves the new
            // contents.
            writeBytes(file("target"), "old contents");
            FileFaults faults;
            faults.fail(operation, call, error);
            EXPECT_FALSE(copyFile(file("source"), file("target"))) << what;
            const bool afterRename = operation == FileOperation::Sync && call == 2;
            EXPECT_EQ(readBytes(file("target")), afterRename ? contents : "old contents") << what;
            EXPECT_EQ(entries(), 2u) << what << ": no temporary file stays behind";
        }
    }
    // A disk that fills up in the middle of a write.
    FileFaults faults;
    // The second write stores only 1000 bytes and sets ENOSPC; the copy must treat that as a
    // failure and keep the old target.
    faults.shortWrite(2, 1000, ENOSPC);
    writeBytes(file("target"), "old contents");
    EXPECT_FALSE(copyFile(file("source"), file("target")));
    EXPECT_EQ(readBytes(file("target")), "old contents");
    EXPECT_EQ(entries(), 2u);
}

// A sparse file's holes stay holes: a copy of a mostly empty disk image takes no more room than
// its data, and reads back the same.
TEST_F(Files, ACopyOfASparseFileIsSparseAndTheSame) {
    // Pieces of data written at their offsets, then the file is extended to size.
    struct Case {
        const char* what;
        std::vector<std::pair<std::uint64_t, std::string>> data; // offset and bytes
        std::uint64_t size;
    };
    // 1 << 20 is 1048576 bytes, one MiB.
    const std::uint64_t mib = 1 << 20;
    const std::vector<Case> cases = {
        {"data in the middle", {{8 * mib, "middle"}}, 64 * mib},
        {"data at both ends", {{0, "start"}, {64 * mib - 3, "end"}}, 64 * mib},
        {"nothing but a hole", {}, 64 * mib},
        {"no hole at all", {{0, std::string(100000, 'x')}}, 100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::ofstream out(file("image"), std::ios::binary | std::ios::trunc);
            for (const auto& [offset, bytes] : c.data) {
                // Seeking past the end before writing leaves the bytes in between unwritten, which
                // becomes a hole where the file system keeps holes.
                out.seekp(static_cast<std::streamoff>(offset));
                out << bytes;
            }
        }
        // Extends the file without writing; for example, six bytes at 8 MiB are followed by a hole
        // up to 64 MiB.
        fs::resize_file(file("image"), c.size);
        ASSERT_TRUE(copyFile(file("image"), file("copy")));
        EXPECT_EQ(fs::file_size(file("copy")), c.size);
        // EXPECT_TRUE on == keeps a failure from printing two 64 MiB strings.
        EXPECT_TRUE(readBytes(file("copy")) == readBytes(file("image")));
#ifndef _WIN32
        struct stat image {
        }, copy{};
        ::stat(file("image").c_str(), &image);
        ::stat(file("copy").c_str(), &copy);
        // st_blocks counts 512-byte units; the 16 extra allow 8 KiB for differences in how the
        // file system allocates blocks.
        EXPECT_LE(copy.st_blocks, image.st_blocks + 16) << "holes filled with zeros";
#endif
    }
#ifdef _WIN32
    GTEST_SKIP() << "the Windows copy writes holes as zeros (the same bytes, not the same room)";
#endif
}

// A move within one file system is a rename: the same file (no copy), replacing what was at the
// target; across file systems it is refused with EXDEV, and nothing moves.
TEST_F(Files, AMoveIsARenameWithinOneFileSystemOnly) {
    writeBytes(file("a"), "new");
    writeBytes(file("b"), "old");
    // Taken before the move, so the file now named b can be shown to be the same file.
    const auto identity = fileIdentity(file("a"));
    ASSERT_TRUE(moveFileReplacing(file("a"), file("b")));
    EXPECT_FALSE(fs::exists(file("a")));
    EXPECT_EQ(readBytes(file("b")), "new");
    EXPECT_EQ(fileIdentity(file("b")), identity) << "renamed, not copied";

    fs::create_directory(file("folder"));
    // A folder at the target makes the move fail, with EISDIR on POSIX.
    EXPECT_FALSE(moveFileReplacing(file("b"), file("folder")));
#ifdef _WIN32
    GTEST_SKIP() << "a second file system is not known under Windows";
#else
    EXPECT_EQ(errno, EISDIR);

    const testsupport::TempFolder shm("/dev/shm");
    // The move needs a second file system; /dev/shm is used only when its device differs from the
    // temporary folder's.
    if (fileIdentity(shm.path())->device == fileIdentity(folder.path())->device) {
        GTEST_SKIP() << "no second file system here";
    }
    // Across file systems the move fails with EXDEV; the source keeps its contents and nothing
    // appears at the target.
    EXPECT_FALSE(moveFileReplacing(file("b"), shm.file("b")));
    EXPECT_EQ(errno, EXDEV);
    EXPECT_EQ(readBytes(file("b")), "new");
    EXPECT_FALSE(fs::exists(shm.file("b")));
#endif
}

// Many copies into one folder flush it once, afterwards: a copy that leaves it to the caller
// flushes only the file.
TEST_F(Files, ACopyFlushesItsFolderUnlessTheCallerWillDoItOnce) {
    writeBytes(file("source"), "data");
    for (const FolderFlush flush : {FolderFlush::Now, FolderFlush::Later}) {
        FileFaults counting;
        ASSERT_TRUE(copyFile(file("source"), file("copy"), flush));
        // Now makes two syncs, the file and its folder; Later makes only the file's.
        EXPECT_EQ(counting.calls(FileOperation::Sync), flush == FolderFlush::Now ? 2 : 1);
    }
    FileFaults counting;
    // syncFolder makes exactly one sync; on a missing folder it fails with ENOENT.
    EXPECT_TRUE(syncFolder(folder.path()));
    EXPECT_EQ(counting.calls(FileOperation::Sync), 1);
    EXPECT_FALSE(syncFolder(file("missing")));
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(Files, AFolderListsItsEntriesThatTheCodePageCanName) {
    writeBytes(file("a.txt"), "a");
    fs::create_directory(file("sub"));
    writeBytes(file("Účty.csv"), "u");
    // This name cannot be written in the code page, so the listing below leaves it out rather than
    // failing.
    writeBytes(file("\xE4\xB8\xAD.txt"), "cannot be named");
    auto names = folderEntries(folder.path());
    ASSERT_TRUE(names.has_value());
    // Sorted first, as the listing order is not part of the check.
    std::sort(names->begin(), names->end());
    EXPECT_EQ(*names, (std::vector<Text>{"a.txt", "sub", cz("Účty.csv")}));
    EXPECT_FALSE(folderEntries(file("missing")).has_value());
}

TEST_F(Files, CopyTakesRegularFilesOnlyAndNeverWaits) {
#ifdef _WIN32
    GTEST_SKIP() << testsupport::kNoSpecialFiles;
#else
    testsupport::Fifo pipe(file("pipe"), true); // a writer that never closes
    // The pipe has a writer that never closes, and /dev/zero never ends; both are refused without
    // reading, and no copy file is made.
    EXPECT_FALSE(copyFile(pipe.path(), file("copy")));
    EXPECT_FALSE(copyFile("/dev/zero", file("copy")));
    EXPECT_FALSE(pipe.watchdogFired());
    EXPECT_FALSE(fs::exists(file("copy")));
#endif
}

// A relative link is read from the link's own folder and a chain is followed to its end; a
// dangling link resolves to where it points, while a plain file, a missing path and a loop each
// resolve to the path itself.
TEST_F(Files, ResolvingLinksFollowsTheChainAtThePathsEnd) {
    SKIP_WITHOUT_SYMBOLIC_LINKS(folder.path());
    fs::create_directory(file("sub"));
    writeBytes(file("sub/Settings.ini"), "");
    fs::create_symlink(file("sub/Settings.ini"), file("absolute"));
    fs::create_symlink("sub/Settings.ini", file("relative"));
    fs::create_symlink("absolute", file("chain"));
    fs::create_symlink("sub/not-yet.ini", file("dangling"));
    fs::create_symlink("loop-b", file("loop-a"));
    fs::create_symlink("loop-a", file("loop-b"));
    const struct {
        std::string path;
        std::string resolved;
    } cases[] = {
        {file("absolute"), file("sub/Settings.ini")},
        {file("relative"), file("sub/Settings.ini")},
        {file("chain"), file("sub/Settings.ini")},
        {file("dangling"), file("sub/not-yet.ini")},
        {file("sub/Settings.ini"), file("sub/Settings.ini")},
        {file("missing"), file("missing")},
        {file("loop-a"), file("loop-a")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(resolveLinks(c.path), c.resolved) << c.path;
    }
}

TEST_F(Files, IdentityIsTheSameThroughLinks) {
    writeBytes(file("a"), "x");
    writeBytes(file("b"), "x");
    fs::create_hard_link(file("a"), file("hard"));
    // A hard link has the same identity as the file it names; a different file with the same bytes
    // does not, and a missing path has none.
    EXPECT_EQ(fileIdentity(file("hard")), fileIdentity(file("a")));
    EXPECT_NE(fileIdentity(file("b")), fileIdentity(file("a")));
    EXPECT_EQ(fileIdentity(file("missing")), std::nullopt);
    SKIP_WITHOUT_SYMBOLIC_LINKS(folder.path());
    fs::create_symlink(file("a"), file("soft"));
    // A symbolic link is followed, so its identity is its target's.
    EXPECT_EQ(fileIdentity(file("soft")), fileIdentity(file("a")));
}

TEST_F(Files, CreateFolderMakesOneLevel) {
    EXPECT_TRUE(createFolder(file("one")));
    EXPECT_TRUE(fs::is_directory(file("one")));
    // Creating a folder that exists fails, and so does a folder under a missing parent, which is
    // not made either.
    EXPECT_FALSE(createFolder(file("one")));
    EXPECT_FALSE(createFolder(file("two/three")));
    EXPECT_FALSE(fs::exists(file("two")));
}

TEST_F(Files, SizeOfFilesOnly) {
    writeBytes(file("empty"), "");
    writeBytes(file("five"), "12345");
    fs::create_directory(file("sub"));
    // An empty file has size 0, a value rather than nullopt; a folder and a missing path have no
    // size.
    EXPECT_EQ(fileSize(file("empty")), 0);
    EXPECT_EQ(fileSize(file("five")), 5);
    EXPECT_EQ(fileSize(file("sub")), std::nullopt);
    EXPECT_EQ(fileSize(file("missing")), std::nullopt);
}
