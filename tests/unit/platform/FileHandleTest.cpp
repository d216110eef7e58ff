/*
 * Tests the handle layer by creating, opening, reading, writing, seeking, cutting, syncing,
 * duplicating and closing handles, then checking the bytes on disk through test helpers. Each test
 * gets a fresh temporary folder from the fixture. Every way of opening must refuse folders,
 * devices, named pipes and symbolic links with a set errno. A failed read is told from the end of
 * the file by an empty optional versus a count of zero. Cases that need POSIX pipes, devices or
 * permission bits are skipped on Windows.
 */
#include "platform/FileHandle.h"

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/FileBytes.h"
#include "support/SystemTraits.h"
#include "support/TempFolder.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/Fifo.h"
#endif

using namespace platform;
using testsupport::readBytes;
using testsupport::writeBytes;

namespace fs = std::filesystem;

// Gives each test its own temporary folder; file() names an entry inside it.
class FileHandles : public testing::Test {
protected:
    testsupport::TempFolder folder;
    std::string file(const std::string& name) const { return folder.file(name); }
};

TEST_F(FileHandles, CreateEmptiesAnExistingFileAndMakesNewOnesPrivate) {
    writeBytes(file("old"), "old content");
    // "old" shows that an existing closed file is emptied and "new" that a missing one is created;
    // both must read back only "abc".
    for (const std::string name : {"old", "new"}) {
        const FileHandle handle = createFileExclusive(file(name));
        ASSERT_NE(handle, kNoFileHandle) << name;
        EXPECT_EQ(writeFile(handle, "abc", 3), 3u);
        EXPECT_TRUE(closeFile(handle));
        EXPECT_EQ(readBytes(file(name)), "abc") << name;
    }
#ifdef _WIN32
    GTEST_SKIP() << testsupport::kNoPermissionBits;
#else
    struct stat info {};
    ASSERT_EQ(::stat(file("new").c_str(), &info), 0);
    // Only the permission bits are compared: owner read and write, nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
#endif
}

TEST_F(FileHandles, CreateRefusesAFileThatIsBeingWrittenAndLeavesIt) {
    // While this handle stays open, a second create of the same path fails and the five bytes
    // already written are kept; once it is closed, creating succeeds again.
    const FileHandle first = createFileExclusive(file("a.zip"));
    ASSERT_NE(first, kNoFileHandle);
    writeFile(first, "first", 5);
    EXPECT_EQ(createFileExclusive(file("a.zip")), kNoFileHandle);
    EXPECT_EQ(readBytes(file("a.zip")), "first");
    closeFile(first);

    const FileHandle again = createFileExclusive(file("a.zip"));
    EXPECT_NE(again, kNoFileHandle);
    closeFile(again);
}

TEST_F(FileHandles, CreateRefusesASymbolicLinkAndAMissingFolder) {
    // A missing parent folder is not made on the way, so the create fails.
    EXPECT_EQ(createFileExclusive(file("missing/a.zip")), kNoFileHandle);
    SKIP_WITHOUT_SYMBOLIC_LINKS(folder.path());
    writeBytes(file("victim"), "keep me");
    fs::create_symlink(file("victim"), file("link.zip"));
    // The link is refused rather than followed, so the file it points to is neither emptied nor
    // written.
    EXPECT_EQ(createFileExclusive(file("link.zip")), kNoFileHandle);
    EXPECT_EQ(readBytes(file("victim")), "keep me");
}

// A path that must not open, with the errno each refusal has to set.
struct Refusal {
    std::string path;
    int error;
};

// Every way of opening refuses each of `refused` with its error.
void expectRefused(const std::vector<Refusal>& refused) {
    // All four openers are run against every target, and errno is cleared before each open so a
    // value left by an earlier call cannot pass the check.
    const struct {
        const char* name;
        std::function<FileHandle(const std::string&)> open;
    } openers[] = {
        {"for reading", [](const std::string& p) { return openFileForReading(p); }},
        {"for writing", [](const std::string& p) { return openFileForWriting(p, false); }},
        {"for appending", [](const std::string& p) { return openFileForWriting(p, true); }},
        {"exclusively", [](const std::string& p) { return createFileExclusive(p); }},
    };
    for (const auto& opener : openers) {
        for (const auto& target : refused) {
            errno = 0;
            EXPECT_EQ(opener.open(target.path), kNoFileHandle) << opener.name << " " << target.path;
            EXPECT_EQ(errno, target.error) << opener.name << " " << target.path;
        }
    }
}

TEST_F(FileHandles, OpeningTakesRegularFilesOnly) {
    fs::create_directory(file("sub"));
#ifdef _WIN32
    const std::string nullDevice = "NUL";
#else
    const std::string nullDevice = "/dev/null";
#endif
    // A folder gives EISDIR; the null device opens in no way and gives EINVAL, as it is no regular
    // file.
    expectRefused({{file("sub"), EISDIR}, {nullDevice, EINVAL}});
    // Opening a missing file for reading creates nothing and sets ENOENT.
    EXPECT_EQ(openFileForReading(file("missing")), kNoFileHandle);
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(FileHandles, OpeningANamedPipeNeverWaits) {
#ifdef _WIN32
    GTEST_SKIP() << testsupport::kNoSpecialFiles;
#else
    // The first pipe has no writer and the second has one that stays open; the unfired watchdogs
    // below show that no open waited on either.
    testsupport::Fifo lonely(file("lonely-pipe"));
    testsupport::Fifo busy(file("busy-pipe"), true); // a writer that never closes
    expectRefused({{lonely.path(), EINVAL}, {busy.path(), EINVAL}});
    EXPECT_FALSE(lonely.watchdogFired());
    EXPECT_FALSE(busy.watchdogFired());
#endif
}

TEST_F(FileHandles, OpeningForWritingCreatesEmptiesOrAppends) {
    writeBytes(file("log"), "old\n");
    // Appending keeps "old\n" and writes after it; opening without append then empties the file;
    // appending to a missing file creates it empty.
    FileHandle handle = openFileForWriting(file("log"), true);
    EXPECT_EQ(writeFile(handle, "new\n", 4), 4u);
    closeFile(handle);
    EXPECT_EQ(readBytes(file("log")), "old\nnew\n");
    handle = openFileForWriting(file("log"), false);
    EXPECT_EQ(writeFile(handle, "only", 4), 4u);
    closeFile(handle);
    EXPECT_EQ(readBytes(file("log")), "only");
    handle = openFileForWriting(file("created"), true);
    ASSERT_NE(handle, kNoFileHandle);
    closeFile(handle);
    EXPECT_EQ(readBytes(file("created")), "");
}

TEST_F(FileHandles, AReadTellsAFailureApartFromTheEnd) {
    writeBytes(file("data"), "abc");
    const FileHandle handle = openFileForReading(file("data"));
    char buffer[8];
    // Three of the eight bytes are read, then zero at the end, which differs from the nullopt that
    // a failing read returns.
    EXPECT_EQ(readFile(handle, buffer, sizeof buffer), std::optional<std::size_t>(3));
    EXPECT_EQ(readFile(handle, buffer, sizeof buffer), std::optional<std::size_t>(0));
    closeFile(handle);

    // A handle from createFileExclusive is not open for reading, so the read fails with an errno
    // that depends on the platform.
    const FileHandle writeOnly = createFileExclusive(file("out"));
    errno = 0;
    EXPECT_EQ(readFile(writeOnly, buffer, sizeof buffer), std::nullopt);
#ifdef _WIN32
    EXPECT_EQ(errno, EACCES); // what Windows says of a handle without read access
#else
    EXPECT_EQ(errno, EBADF);
#endif
    closeFile(writeOnly);
}

TEST_F(FileHandles, ReadsWritesAndSeeksADiskFile) {
    writeBytes(file("data"), "0123456789");
    const FileHandle handle = openFileForReading(file("data"));
    ASSERT_NE(handle, kNoFileHandle);
    char buffer[16] = {};
    // After four bytes the position is 4; a seek to 8 leaves two bytes of the ten, and the next
    // read returns 0.
    EXPECT_EQ(readFile(handle, buffer, 4), std::optional<std::size_t>(4));
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(filePosition(handle), 4u);
    EXPECT_TRUE(seekFile(handle, 8));
    EXPECT_EQ(readFile(handle, buffer, sizeof buffer), std::optional<std::size_t>(2));
    EXPECT_EQ(std::string(buffer, 2), "89");
    EXPECT_EQ(readFile(handle, buffer, sizeof buffer), std::optional<std::size_t>(0));
    EXPECT_EQ(writeFile(handle, "x", 1), 0u); // opened for reading only
    closeFile(handle);

    const FileHandle out = createFileExclusive(file("out"));
    EXPECT_EQ(writeFile(out, "abcdef", 6), 6u);
    // Trace: "abcdef" becomes "aXYdef" after writing at 1, then "aXYd" after cutting to 4, while
    // the position stays at 6, past the new end.
    EXPECT_TRUE(seekFile(out, 1));
    EXPECT_EQ(writeFile(out, "XY", 2), 2u);
    EXPECT_TRUE(seekFile(out, 6));
    EXPECT_TRUE(truncateFile(out, 4));
    EXPECT_EQ(filePosition(out), 6u) << "cutting does not move the position";
    EXPECT_TRUE(syncFile(out));
    closeFile(out);
    EXPECT_EQ(readBytes(file("out")), "aXYd");
}

TEST_F(FileHandles, APipeCannotSeekAndAFullDeviceRefusesWrites) {
#ifdef _WIN32
    GTEST_SKIP() << "the pipe and the always full device here are POSIX ones";
#else
    // A pipe has no position, so seek, position and cut all fail, while write and read still move
    // bytes.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    EXPECT_FALSE(seekFile(ends[1], 0));
    EXPECT_EQ(filePosition(ends[1]), std::nullopt);
    EXPECT_FALSE(truncateFile(ends[1], 0));
    EXPECT_EQ(writeFile(ends[1], "abc", 3), 3u);
    char buffer[3];
    EXPECT_EQ(readFile(ends[0], buffer, 3), std::optional<std::size_t>(3));
    closeFile(ends[0]);
    closeFile(ends[1]);

    // /dev/full opens for writing but refuses every write, so writeFile returns 0 rather than a
    // partial count.
    const FileHandle full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    EXPECT_EQ(writeFile(full, "abc", 3), 0u);
    closeFile(full);
#endif
}

TEST_F(FileHandles, ADuplicateSharesThePositionAndIsClosedOnItsOwn) {
    const FileHandle original = createFileExclusive(file("out"));
    // The duplicate shares the file offset, so after two bytes through the original its position
    // is 2; closing the original leaves it working, and "cd" lands after "ab".
    const FileHandle copy = duplicateHandle(original);
    ASSERT_NE(copy, kNoFileHandle);
    EXPECT_NE(copy, original);
    writeFile(original, "ab", 2);
    EXPECT_EQ(filePosition(copy), 2u);
    EXPECT_TRUE(closeFile(original));
    EXPECT_EQ(writeFile(copy, "cd", 2), 2u);
    EXPECT_TRUE(closeFile(copy));
    EXPECT_EQ(readBytes(file("out")), "abcd");

    // Neither the no-handle value nor a closed handle can be duplicated, and closing a handle a
    // second time reports failure.
    EXPECT_EQ(duplicateHandle(kNoFileHandle), kNoFileHandle);
    EXPECT_EQ(duplicateHandle(copy), kNoFileHandle); // closed
    EXPECT_FALSE(closeFile(copy));
}
