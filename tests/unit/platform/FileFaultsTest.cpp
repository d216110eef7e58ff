// The fault switch itself: which call fails, with which error, how reads and writes are cut
// short, and that every operation it names fails as its function's failure.

#include "platform/FileFaults.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/FileHandle.h"
#include "platform/Files.h"
#include "support/FileBytes.h"
#include "support/TempFolder.h"

using namespace platform;
using testsupport::readBytes;
using testsupport::writeBytes;

namespace {

class FaultSwitch : public testing::Test {
protected:
    testsupport::TempFolder folder;
    std::string file(const std::string& name) const { return folder.file(name); }
};

TEST_F(FaultSwitch, FailsTheChosenCallsOnlyAndCountsThemAll) {
    const FileHandle out = createFileExclusive(file("out"));
    ASSERT_NE(out, kNoFileHandle);
    {
        // The switch is armed only while this object lives; the block closes before the seek that
        // must succeed again.
        FileFaults faults;
        // Only the second write fails: it returns 0 and sets ENOSPC, while the first and third
        // each write their two bytes, so the file ends as "abef".
        faults.fail(FileOperation::Write, 2, ENOSPC);
        // The second seek fails and so does every seek after it, while the first goes through.
        faults.failFrom(FileOperation::Seek, 2, ESPIPE);
        EXPECT_EQ(writeFile(out, "ab", 2), 2u);
        // Cleared first, so the check below sees only what the failed write sets.
        errno = 0;
        EXPECT_EQ(writeFile(out, "cd", 2), 0u);
        EXPECT_EQ(errno, ENOSPC);
        EXPECT_EQ(writeFile(out, "ef", 2), 2u);
        EXPECT_TRUE(seekFile(out, 4));
        EXPECT_FALSE(seekFile(out, 4));
        EXPECT_FALSE(seekFile(out, 4));
        // Failed calls count too: three writes and three seeks were made, and no reads.
        EXPECT_EQ(faults.calls(FileOperation::Write), 3);
        EXPECT_EQ(faults.calls(FileOperation::Seek), 3);
        EXPECT_EQ(faults.calls(FileOperation::Read), 0);
        // A second switch cannot be made while one is armed.
        EXPECT_THROW(FileFaults second, std::logic_error) << "one switch at a time";
        // Call 0 names no call and throws invalid_argument.
        EXPECT_THROW(faults.fail(FileOperation::Read, 0), std::invalid_argument);
    }
    EXPECT_TRUE(seekFile(out, 4)) << "disarmed with its object";
    closeFile(out);
    EXPECT_EQ(readBytes(file("out")), "abef");
}

TEST_F(FaultSwitch, CutsReadsAndWritesShort) {
    writeBytes(file("in"), "0123456789");
    const FileHandle in = openFileForReading(file("in"));
    const FileHandle out = createFileExclusive(file("out"));
    FileFaults faults;
    // The first read returns at most 3 bytes, and the next gets the remaining 7 of the 10.
    faults.shortRead(1, 3);
    // The first write stores 4 of its 8 bytes, returns 4 and sets EFBIG, so the file keeps only
    // "abcd".
    faults.shortWrite(1, 4, EFBIG);
    char buffer[16];
    EXPECT_EQ(readFile(in, buffer, sizeof buffer), std::optional<std::size_t>(3));
    EXPECT_EQ(readFile(in, buffer, sizeof buffer), std::optional<std::size_t>(7));
    errno = 0;
    EXPECT_EQ(writeFile(out, "abcdefgh", 8), 4u);
    EXPECT_EQ(errno, EFBIG);
    closeFile(in);
    closeFile(out);
    EXPECT_EQ(readBytes(file("out")), "abcd");
}

// Each operation, failed on its first call with an error that nothing else gives, fails as its
// function fails; the second call goes through.
TEST_F(FaultSwitch, EveryOperationFailsAsItsFunctionDoes) {
    writeBytes(file("in"), "data");
    const FileHandle in = openFileForReading(file("in"));
    const FileHandle out = createFileExclusive(file("out"));
    char buffer[8];
    int renames = 0;
    int deletions = 0;
    int folders = 0;
    // Each operation is paired with a call that uses it and reports success; the lambdas capture
    // by reference, so the counters below grow from one call to the next.
    const struct {
        FileOperation operation;
        std::function<bool()> succeeds;
    } cases[] = {
        {FileOperation::Open,
         [&] {
             const FileHandle h = openFileForReading(file("in"));
             return h != kNoFileHandle && closeFile(h);
         }},
        {FileOperation::Read,
         [&] { return seekFile(in, 0) && readFile(in, buffer, sizeof buffer).has_value(); }},
        {FileOperation::Write, [&] { return writeFile(out, "x", 1) == 1; }},
        {FileOperation::Seek, [&] { return seekFile(out, 0); }},
        {FileOperation::Truncate, [&] { return truncateFile(out, 0); }},
        {FileOperation::Sync, [&] { return syncFile(out); }},
        {FileOperation::Rename,
         [&] {
             writeBytes(file("from"), "");
             // A fresh source each time and a new target name, since renameFile never replaces a
             // file: the second call must find the target free.
             return renameFile(file("from"), file("to" + std::to_string(++renames)));
         }},
        {FileOperation::Delete,
         [&] {
             // Each call makes its own file, named by the counter, so the second call has a file
             // to delete.
             writeBytes(file("gone" + std::to_string(++deletions)), "");
             return deleteFile(file("gone" + std::to_string(deletions)));
         }},
        {FileOperation::Copy, [&] { return copyFile(file("in"), file("copy")); }},
        {FileOperation::CreateFolder,
         [&] { return createFolder(file("folder" + std::to_string(++folders))); }},
    };
    // Compilation fails if an operation exists that has no case here.
    static_assert(std::size(cases) == kFileOperationCount);
    for (const auto& c : cases) {
        FileFaults faults;
        // EXDEV comes from none of these calls on its own, so the errno check shows the failure
        // came from the switch.
        faults.fail(c.operation, 1, EXDEV);
        errno = 0;
        EXPECT_FALSE(c.succeeds()) << fileOperationName(c.operation);
        EXPECT_EQ(errno, EXDEV) << fileOperationName(c.operation);
        EXPECT_TRUE(c.succeeds()) << fileOperationName(c.operation);
        // At least two rather than exactly two, since one call of a function may make more than
        // one call of its operation.
        EXPECT_GE(faults.calls(c.operation), 2) << fileOperationName(c.operation);
    }
    closeFile(in);
    closeFile(out);
}

} // namespace
