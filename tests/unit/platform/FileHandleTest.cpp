#include "platform/FileHandle.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/Fifo.h"
#include "support/FileBytes.h"
#include "support/TempFolder.h"

using namespace platform;
using testsupport::readBytes;
using testsupport::writeBytes;

namespace fs = std::filesystem;

class FileHandles : public testing::Test {
protected:
    testsupport::TempFolder folder;
    std::string file(const std::string& name) const { return folder.file(name); }
};

TEST_F(FileHandles, CreateEmptiesAnExistingFileAndMakesNewOnesPrivate) {
    writeBytes(file("old"), "old content");
    for (const std::string name : {"old", "new"}) {
        const FileHandle handle = createFileExclusive(file(name));
        ASSERT_NE(handle, kNoFileHandle) << name;
        EXPECT_EQ(writeFile(handle, "abc", 3), 3u);
        EXPECT_TRUE(closeFile(handle));
        EXPECT_EQ(readBytes(file(name)), "abc") << name;
    }
    struct stat info {};
    ASSERT_EQ(::stat(file("new").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(FileHandles, CreateRefusesAFileThatIsBeingWrittenAndLeavesIt) {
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
    writeBytes(file("victim"), "keep me");
    fs::create_symlink(file("victim"), file("link.zip"));
    EXPECT_EQ(createFileExclusive(file("link.zip")), kNoFileHandle);
    EXPECT_EQ(readBytes(file("victim")), "keep me");
    EXPECT_EQ(createFileExclusive(file("missing/a.zip")), kNoFileHandle);
}

TEST_F(FileHandles, OpeningTakesRegularFilesOnlyAndNeverWaits) {
    fs::create_directory(file("sub"));
    testsupport::Fifo lonely(file("lonely-pipe"));
    testsupport::Fifo busy(file("busy-pipe"), true); // a writer that never closes
    const struct {
        const char* name;
        std::function<FileHandle(const std::string&)> open;
    } openers[] = {
        {"for reading", [](const std::string& p) { return openFileForReading(p); }},
        {"for writing", [](const std::string& p) { return openFileForWriting(p, false); }},
        {"for appending", [](const std::string& p) { return openFileForWriting(p, true); }},
        {"exclusively", [](const std::string& p) { return createFileExclusive(p); }},
    };
    const struct {
        std::string path;
        int error;
    } refused[] = {
        {file("sub"), EISDIR},
        {lonely.path(), EINVAL},
        {busy.path(), EINVAL},
        {"/dev/null", EINVAL},
    };
    for (const auto& opener : openers) {
        for (const auto& target : refused) {
            errno = 0;
            EXPECT_EQ(opener.open(target.path), kNoFileHandle) << opener.name << " " << target.path;
            EXPECT_EQ(errno, target.error) << opener.name << " " << target.path;
        }
    }
    EXPECT_EQ(openFileForReading(file("missing")), kNoFileHandle);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(lonely.watchdogFired());
    EXPECT_FALSE(busy.watchdogFired());
}

TEST_F(FileHandles, OpeningForWritingCreatesEmptiesOrAppends) {
    writeBytes(file("log"), "old\n");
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
    EXPECT_EQ(readFile(handle, buffer, sizeof buffer), std::optional<std::size_t>(3));
    EXPECT_EQ(readFile(handle, buffer, sizeof buffer), std::optional<std::size_t>(0));
    closeFile(handle);

    const FileHandle writeOnly = createFileExclusive(file("out"));
    EXPECT_EQ(readFile(writeOnly, buffer, sizeof buffer), std::nullopt);
    EXPECT_EQ(errno, EBADF);
    closeFile(writeOnly);
}

TEST_F(FileHandles, ReadsWritesAndSeeksADiskFile) {
    writeBytes(file("data"), "0123456789");
    const FileHandle handle = openFileForReading(file("data"));
    ASSERT_NE(handle, kNoFileHandle);
    char buffer[16] = {};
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

    const FileHandle full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    EXPECT_EQ(writeFile(full, "abc", 3), 0u);
    closeFile(full);
}

TEST_F(FileHandles, ADuplicateSharesThePositionAndIsClosedOnItsOwn) {
    const FileHandle original = createFileExclusive(file("out"));
    const FileHandle copy = duplicateHandle(original);
    ASSERT_NE(copy, kNoFileHandle);
    EXPECT_NE(copy, original);
    writeFile(original, "ab", 2);
    EXPECT_EQ(filePosition(copy), 2u);
    EXPECT_TRUE(closeFile(original));
    EXPECT_EQ(writeFile(copy, "cd", 2), 2u);
    EXPECT_TRUE(closeFile(copy));
    EXPECT_EQ(readBytes(file("out")), "abcd");

    EXPECT_EQ(duplicateHandle(kNoFileHandle), kNoFileHandle);
    EXPECT_EQ(duplicateHandle(copy), kNoFileHandle); // closed
    EXPECT_FALSE(closeFile(copy));
}
