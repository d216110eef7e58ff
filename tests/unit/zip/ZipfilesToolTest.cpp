// The zipfiles tool, run as a program: it never empties an input, never waits on a named pipe,
// says why it fails, and leaves a valid archive of what fitted on a full disk.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ArchiveReaders.h"
#include "support/FileBytes.h"
#include "support/RandomBytes.h"
#include "support/SystemTraits.h"
#include "unit/zip/ZipFixture.h"

#ifdef _WIN32
#include "platform/FileHandle.h"
#include "platform/Process.h"
#include "support/TempFolder.h"
#else
#include <sys/mount.h>

#include "support/Fifo.h"
#endif

using ziptest::ZipFixture;

namespace fs = std::filesystem;

namespace {

// Runs zipfiles with `arguments`, never longer than 30 seconds; its output is what it says on
// its standard error.
ziptest::CommandResult zipfiles(const std::vector<std::string>& arguments) {
#ifdef _WIN32
    // On Windows the child's standard error goes to a file in a temporary folder and is read back
    // after the run. A run that did not start or timed out gets status -1, so it can never pass
    // for the tool's exit code 1.
    const testsupport::TempFolder said;
    const std::string errors = said.file("errors");
    const platform::FileHandle errorFile = platform::openFileForWriting(errors, false);
    const platform::ChildRun run = platform::runChild(
        SENDER_ZIPFILES, {arguments.begin(), arguments.end()}, std::chrono::seconds(30), errorFile);
    platform::closeFile(errorFile);
    return {run.started && !run.timedOut ? run.exitCode : -1, testsupport::readBytes(errors)};
#else
    // Elsewhere the whole call becomes one shell line under `timeout 30`, with each part passed
    // through `ziptest::quoted` so that paths with spaces stay one argument.
    std::string line = "timeout 30 " + ziptest::quoted(SENDER_ZIPFILES);
    for (const std::string& argument : arguments) {
        line += " " + ziptest::quoted(argument);
    }
    return ziptest::runCommand(line);
#endif
}

#ifndef _WIN32

// A small file system of its own (tmpfs), to fill up; unmounted at the end.
class SmallDisk {
public:
    // size=256k makes the disk a quarter of the 1 MiB (1 << 20) file written later, so that file
    // can never fit. When mounting fails, mounted_ stays false and the test skips instead of
    // failing.
    explicit SmallDisk(const std::string& path) : path_(path) {
        fs::create_directory(path_);
        mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=256k") == 0;
    }
    // MNT_DETACH unmounts even while something still holds a file on the disk open.
    ~SmallDisk() {
        if (mounted_) {
            ::umount2(path_.c_str(), MNT_DETACH);
        }
    }
    bool mounted() const { return mounted_; }

private:
    std::string path_;
    bool mounted_ = false;
};
#endif

TEST_F(ZipFixture, ZipfilesNeverWritesOverOneOfItsInputs) {
    const std::string a = makeFile("a.txt", "keep me");
    const std::string b = makeFile("b.txt", "other");
    // The hard link and the symbolic link reach the same file as `a` by other names, so only a
    // check on the file itself, not its name, can refuse them.
    fs::create_hard_link(a, folder.file("hard.txt"));
    std::vector<std::string> archives = {a, folder.file("hard.txt")};
    const bool links = testsupport::canMakeSymbolicLinks(folder.path());
    if (links) {
        fs::create_symlink(a, folder.file("soft.txt"));
        archives.push_back(folder.file("soft.txt"));
    }
    for (const std::string& archive : archives) {
        // `a` comes after `b` among the inputs, so the refusal must happen before anything is
        // written. The unchanged "keep me" shows that `a` was not emptied.
        const auto result = zipfiles({archive, b, a});
        EXPECT_EQ(result.status, 1) << archive;
        EXPECT_NE(result.output.find("the archive is also an input"), std::string::npos)
            << result.output;
        EXPECT_EQ(testsupport::readBytes(a), "keep me") << archive;
    }
    // The skip comes after the loop, so the hard-link case still ran and counted.
    if (!links) {
        GTEST_SKIP()
            << "symbolic links cannot be made here (the file and its hard link were tried)";
    }
}

TEST_F(ZipFixture, ZipfilesNeverWaitsOnANamedPipe) {
#ifdef _WIN32
    const std::string source = "NUL";
    const std::vector<std::string> targets = {"NUL"};
#else
    // Both pipes have watchdogs, checked at the end, that tell whether the tool ever stalled on
    // one of them.
    testsupport::Fifo busy(folder.file("busy"), true); // a writer that never closes
    testsupport::Fifo lonely(folder.file("lonely"));
    const std::string source = busy.path();
    const std::vector<std::string> targets = {busy.path(), lonely.path()};
#endif
    const std::string a = makeFile("a.txt", "data");
    const std::string archive = folder.file("out.zip");

    // A bad input is reported and the run goes on. So `a.txt` still becomes the archive's only
    // entry, and the status is 1 because one input failed.
    auto result = zipfiles({archive, source, a});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.output.find(source + ": ZipErrOpenFile (0x200): not a regular file"),
              std::string::npos)
        << result.output;
    const auto entries = ziptest::readWithPython(archive);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "a.txt");

    // Used as the archive, a pipe is refused when the archive is created, and the message has the
    // "cannot create" form with the reason first.
    for (const std::string& target : targets) {
        result = zipfiles({target, a});
        EXPECT_EQ(result.status, 1) << target;
        EXPECT_NE(result.output.find("cannot create " + target +
                                     ": not a regular file (ZipErrOpenFile, 0x200)"),
                  std::string::npos)
            << result.output;
    }
#ifdef _WIN32
    // The skip comes after the checks, so the null-device cases still ran.
    GTEST_SKIP() << testsupport::kNoSpecialFiles << " (only the null device was tried)";
#else
    EXPECT_FALSE(busy.watchdogFired());
    EXPECT_FALSE(lonely.watchdogFired());
#endif
}

TEST_F(ZipFixture, ZipfilesSaysWhyItCannotCreateTheArchive) {
    const std::string a = makeFile("a.txt", "data");
    // The archive's folder does not exist, so creation fails and the reason is the system's text
    // for the error.
    const auto result = zipfiles({folder.file("missing/out.zip"), a});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.output.find("cannot create " + folder.file("missing/out.zip") +
                                 ": No such file or directory (ZipErrOpenFile, 0x200)"),
              std::string::npos)
        << result.output;
}

// The big file does not fit: its entry is taken back and cut off, which makes room for the next
// entry and the directory.
TEST_F(ZipFixture, ZipfilesOnAFullDiskKeepsAValidArchiveOfWhatFitted) {
#ifdef _WIN32
    GTEST_SKIP() << "a Windows program cannot mount a small file system to fill";
#else
    SmallDisk disk(folder.file("disk"));
    if (!disk.mounted()) {
        GTEST_SKIP() << "cannot mount a small file system here (needs root)";
    }
    // The fixed seed 7 gives the same bytes on every run.
    const std::string noise = testsupport::randomBytes(1 << 20, 7);
    const std::string small = makeFile("small.txt", "first entry");
    const std::string big = makeFile("big.zip", noise);
    const std::string after = makeFile("after.txt", "last entry");
    const std::string archive = folder.file("disk/out.zip");

    // The big file sits between two small ones, so the test sees both that the entry before it
    // survives and that the tool goes on after a write failure.
    const auto result = zipfiles({archive, small, big, after});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.output.find("big.zip: ZipErrWrite (0x400)"), std::string::npos)
        << result.output;
    // The archive must be accepted by the readers and hold exactly the two small entries, in their
    // order.
    ziptest::expectReadersAccept(archive);
    const auto entries = ziptest::readWithPython(archive);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].data, "first entry");
    EXPECT_EQ(entries[1].data, "last entry");
    // Two short entries and their directory stay well under 1000 bytes. Any leftover of the big
    // file's data would push the size far past that.
    EXPECT_LT(fs::file_size(archive), 1000u) << "the failed entry is cut off";
#endif
}

} // namespace
