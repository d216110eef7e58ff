// Faults on purpose: every failure of the target, of a source's reads, and of what is no regular
// file, through the fault switch of the platform layer. Whatever fails, the writer either closes
// a valid archive of exactly the entries it reported as added, byte for byte the archive that
// those entries alone make, or reports the failure.

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/FileFaults.h"
#include "platform/FileHandle.h"
#include "support/ArchiveReaders.h"
#include "support/FileBytes.h"
#include "support/FileTimes.h"
#include "support/RandomBytes.h"
#include "support/SystemTraits.h"
#include "unit/zip/ZipFixture.h"
#include "zip/Zip.h"

#ifndef _WIN32
#include "support/Fifo.h"
#endif

using platform::FileFaults;
using platform::FileOperation;
using ziptest::ZipFixture;

namespace {

std::string text(std::size_t size) {
    std::string lines;
    for (int line = 0; lines.size() < size; ++line) {
        lines += "Faktura " + std::to_string(line * 7919 % 10007) + ", položka " +
                 std::to_string(line) + "\r\n";
    }
    return lines.substr(0, size);
}

// The archive with the access times of its local headers blanked where they are not the ones
// set: under wine the first read of a file moves them to the time of the read.
std::string withoutAccessTimes(std::string archive) {
    if (!testsupport::runsUnderWine()) {
        return archive;
    }
    const auto number = [&](std::size_t at, int size) {
        std::size_t value = 0;
        for (int i = size - 1; i >= 0; --i) {
            value =
                value << 8 | static_cast<std::uint8_t>(archive[at + static_cast<std::size_t>(i)]);
        }
        return value;
    };
    // Each local header: its name, its "UT" field (modification, access, creation), its data.
    for (std::size_t at = 0;
         at + 30 <= archive.size() && archive.compare(at, 4, "PK\x03\x04") == 0;) {
        const std::size_t name = number(at + 26, 2);
        const std::size_t extra = number(at + 28, 2);
        if (extra == 17 && at + 30 + name + 17 <= archive.size()) {
            archive.replace(at + 30 + name + 9, 4, "????");
        }
        at += 30 + name + extra + number(at + 18, 4);
    }
    return archive;
}

struct Source {
    std::string name;
    std::string bytes;
    std::string path;
};

struct Outcome {
    std::vector<ZipResult> adds;
    std::vector<ZipEntrySource> taken;
    ZipResult closed = ZipOk;
    std::string bytes;
};

class ZipFaults : public ZipFixture {
protected:
    // A deflated entry, a stored one of several chunks, and a deflated one of several blocks.
    std::vector<Source> sources = {
        {"a.txt", text(3000), ""},
        {"b.zip", testsupport::randomBytes(40000, 1), ""},
        {"c.txt", text(60000) + testsupport::randomBytes(40000, 2), ""},
    };
    const std::string archive = folder.file("out.zip");

    void SetUp() override {
        ZipFixture::SetUp();
        for (Source& source : sources) {
            source.path = makeFile(source.name, source.bytes);
        }
    }

    // Writes an archive of `entries` to `path`, the sources' times set anew first (a read may
    // move a file's access time, which the entry records).
    Outcome write(const std::vector<Source>& entries, const std::string& path) {
        for (const Source& source : entries) {
            EXPECT_TRUE(testsupport::setFileTimes(source.path, 1700000000, 1718446496));
        }
        Outcome outcome;
        ZipHandle* zip = ZipCreateArchive(path.c_str(), 0, ZipKindFileName);
        if (zip == nullptr) {
            ADD_FAILURE() << "no archive";
            return outcome;
        }
        for (const Source& source : entries) {
            outcome.adds.push_back(
                ZipAddEntry(zip, source.name.c_str(), source.path.c_str(), 0, ZipKindFileName));
            outcome.taken.emplace_back();
            ZipLastEntrySource(zip, &outcome.taken.back());
        }
        outcome.closed = ZipCloseArchive(zip);
        outcome.bytes = withoutAccessTimes(testsupport::readBytes(path));
        return outcome;
    }

    // The archive that only the entries reported as added make.
    std::string archiveOfAdded(const Outcome& outcome) {
        std::vector<Source> added;
        for (std::size_t i = 0; i < sources.size(); ++i) {
            if (outcome.adds[i] == ZipOk) {
                added.push_back(sources[i]);
            }
        }
        return write(added, folder.file("expected.zip")).bytes;
    }

    // Every call number of `operation` that a fault-free archive of the sources makes.
    int callsOf(FileOperation operation) {
        FileFaults counting;
        const Outcome outcome = write(sources, archive);
        EXPECT_EQ(outcome.closed, ZipOk);
        return counting.calls(operation);
    }
};

std::string describe(const char* what, FileOperation operation, int call, int error) {
    return std::string(what) + " " + platform::fileOperationName(operation) + " call " +
           std::to_string(call) + " errno " + std::to_string(error);
}

// A write or a seek of the target fails once (operation × call × error), or a write is cut
// short: the entry being written is taken back and reported, an entry after a failed seek is
// refused, a failed directory is reported by the close, and otherwise the archive is byte for
// byte the one of the entries reported as added.
TEST_F(ZipFaults, AFailingTargetLeavesTheArchiveOfTheEntriesAddedOrReportsTheFailure) {
    struct Fault {
        FileOperation operation;
        int call;
        int error;
        bool shortWrite;
    };
    std::vector<Fault> faults;
    const int writes = callsOf(FileOperation::Write);
    const int seeks = callsOf(FileOperation::Seek);
    ASSERT_GT(writes, 10);
    ASSERT_EQ(seeks, 9) << "per entry: the source to its start, the target to the header and back";
    for (int call = 1; call <= writes; ++call) {
        faults.push_back({FileOperation::Write, call, EIO, false});
        faults.push_back({FileOperation::Write, call, ENOSPC, true});
    }
    for (int call = 1; call <= seeks; ++call) {
        faults.push_back({FileOperation::Seek, call, EIO, false});
    }
    for (const Fault& fault : faults) {
        const std::string what = describe(fault.shortWrite ? "short" : "failed", fault.operation,
                                          fault.call, fault.error);
        Outcome outcome;
        {
            FileFaults switched;
            if (fault.shortWrite) {
                switched.shortWrite(fault.call, 1, fault.error);
            } else {
                switched.fail(fault.operation, fault.call, fault.error);
            }
            outcome = write(sources, archive);
        }
        // The first failure has the operation's code: a write of the target, a seek of the
        // target (after which nothing more is added) or of a source to its start (which fails
        // that entry alone).
        std::size_t failed = 0;
        while (failed < outcome.adds.size() && outcome.adds[failed] == ZipOk) {
            ++failed;
        }
        if (failed < outcome.adds.size()) {
            const ZipResult result = outcome.adds[failed];
            if (fault.operation == FileOperation::Write) {
                EXPECT_EQ(result, ZipErrWrite) << what;
            } else {
                EXPECT_TRUE(result == ZipErrNotSeekable || result == ZipErrOpenFile) << what;
            }
            EXPECT_FALSE(outcome.taken[failed].whole) << what;
            EXPECT_EQ(outcome.closed, ZipOk) << what;
            for (std::size_t later = failed + 1; later < outcome.adds.size(); ++later) {
                EXPECT_EQ(outcome.adds[later], result == ZipErrNotSeekable ? ZipErrEarlier : ZipOk)
                    << what;
            }
        } else if (outcome.closed == ZipOk) {
            EXPECT_TRUE(fault.shortWrite) << what << ": only a write shorter than the cut passes";
        } else {
            EXPECT_EQ(outcome.closed, ZipErrWrite) << what << ": the directory failed";
        }
        if (outcome.closed == ZipOk) {
            EXPECT_EQ(outcome.bytes, archiveOfAdded(outcome)) << what;
        }
    }
}

// A disk that stays full, or a target that can no longer seek: the close cannot write a valid
// directory and says so, or (when only the sources' seeks failed, so that no entry was added)
// closes the archive of the entries added.
TEST_F(ZipFaults, AFailureThatLastsIsReportedToTheEnd) {
    const int writes = callsOf(FileOperation::Write);
    const int seeks = callsOf(FileOperation::Seek);
    for (const auto& [operation, calls] :
         {std::pair{FileOperation::Write, writes}, std::pair{FileOperation::Seek, seeks}}) {
        for (int call = 1; call <= calls; ++call) {
            Outcome outcome;
            {
                FileFaults switched;
                switched.failFrom(operation, call, ENOSPC);
                outcome = write(sources, archive);
            }
            const std::string what = describe("lasting", operation, call, ENOSPC);
            if (operation == FileOperation::Write || outcome.closed != ZipOk) {
                EXPECT_NE(outcome.closed, ZipOk) << what;
            } else {
                EXPECT_EQ(outcome.bytes, archiveOfAdded(outcome)) << what;
            }
        }
    }
}

// On a full disk the failed entry is cut off the file at once, which makes room for the
// directory; should that cut fail, the close cuts the file at the archive's end.
TEST_F(ZipFaults, TheTakenBackEntryIsCutOffTheFile) {
    const std::string small = makeFile("small.txt", "small");
    for (const int truncateFault : {0, 1, 2}) {
        FileFaults switched;
        ZipHandle* zip = ZipCreateArchive(archive.c_str(), 0, ZipKindFileName);
        ASSERT_NE(zip, nullptr);
        ASSERT_EQ(ZipAddEntry(zip, "small.txt", small.c_str(), 0, ZipKindFileName), ZipOk);
        const std::string afterSmall = testsupport::readBytes(archive);
        // Counted from here: the Windows build empties a new archive with a cut of its own.
        if (truncateFault != 0) {
            switched.fail(FileOperation::Truncate,
                          switched.calls(FileOperation::Truncate) + truncateFault, EIO);
        }
        // The big entry's header goes out whole; its second chunk finds the disk full.
        switched.shortWrite(switched.calls(FileOperation::Write) + 3, 1000, ENOSPC);
        EXPECT_EQ(ZipAddEntry(zip, "b.zip", sources[1].path.c_str(), 0, ZipKindFileName),
                  ZipErrWrite);
        if (truncateFault != 1) {
            EXPECT_EQ(testsupport::readBytes(archive), afterSmall) << truncateFault;
        }
        EXPECT_EQ(ZipCloseArchive(zip), truncateFault == 2 ? ZipErrWrite : ZipOk) << truncateFault;
        if (truncateFault != 2) {
            ziptest::expectReadersAccept(archive);
            EXPECT_EQ(ziptest::readWithPython(archive).size(), 1u);
        }
    }
}

// A read that fails ends the source's data there, as its end would: the entry holds the bytes
// read so far, with a CRC-32 and sizes that describe them, but it is not whole, even when the
// read that failed was the one that would have found the end. A short read changes nothing.
TEST_F(ZipFaults, ASourceThatFailsToReadHoldsWhatWasReadAndIsNotWhole) {
    for (const Source& source : {sources[1], sources[2]}) {
        int reads = 0;
        std::string expected;
        {
            FileFaults counting;
            const Outcome outcome = write({source}, archive);
            reads = counting.calls(FileOperation::Read);
            ASSERT_TRUE(outcome.taken[0].whole);
            expected = outcome.bytes;
        }
        ASSERT_GE(reads, 3) << source.name;
        for (int call = 1; call <= reads; ++call) {
            const std::string what = source.name + " read " + std::to_string(call);
            Outcome outcome;
            {
                FileFaults switched;
                switched.fail(FileOperation::Read, call, EIO);
                outcome = write({source}, archive);
            }
            ASSERT_EQ(outcome.adds[0], ZipOk) << what;
            EXPECT_FALSE(outcome.taken[0].whole) << what;
            const std::uint32_t read = outcome.taken[0].bytesRead;
            EXPECT_EQ(read == source.bytes.size(), call == reads) << what;
            const auto entries = ziptest::readWithPython(archive);
            ASSERT_EQ(entries.size(), 1u) << what;
            EXPECT_EQ(entries[0].data, source.bytes.substr(0, read)) << what;
            EXPECT_EQ(entries[0].size, read) << what;

            FileFaults switched;
            switched.shortRead(call, 100);
            const Outcome cut = write({source}, archive);
            EXPECT_TRUE(cut.taken[0].whole) << what;
            EXPECT_EQ(cut.bytes, expected) << what << ": a short read";
        }
    }
}

TEST_F(ZipFaults, TheArchiveIsNeverOneOfItsOwnSources) {
    const std::string first = makeFile("first.txt", "first");
    ZipHandle* zip = ZipCreateArchive(archive.c_str(), 0, ZipKindFileName);
    ASSERT_NE(zip, nullptr);
    // Were the archive read as a source, it would grow while it is read: a low limit ends that.
    ASSERT_EQ(ZipSetLimitsForTesting(zip, {.archiveBytes = 1 << 20}), ZipOk);
    ASSERT_EQ(ZipAddEntry(zip, "first.txt", first.c_str(), 0, ZipKindFileName), ZipOk);
    const std::string hardLink = folder.file("hard-link.zip");
    std::filesystem::create_hard_link(archive, hardLink);
    EXPECT_EQ(ZipAddEntry(zip, "self.zip", archive.c_str(), 0, ZipKindFileName), ZipErrArgs);
    EXPECT_EQ(ZipAddEntry(zip, "link.zip", hardLink.c_str(), 0, ZipKindFileName), ZipErrArgs);
    const platform::FileHandle handle = platform::openFileForReading(archive);
    EXPECT_EQ(ZipAddEntry(zip, "handle.zip", ZipOsHandle(handle), 0, ZipKindHandle), ZipErrArgs);
    platform::closeFile(handle);
    ASSERT_EQ(ZipCloseArchive(zip), ZipOk);
    ziptest::expectReadersAccept(archive);
    EXPECT_EQ(ziptest::readWithPython(archive).size(), 1u);

    // The same for an archive written to a handle of the caller's.
    const platform::FileHandle target =
        platform::openFileForWriting(folder.file("handle.zip"), false);
    zip = ZipCreateArchive(ZipOsHandle(target), 0, ZipKindHandle);
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(ZipAddEntry(zip, "self.zip", folder.file("handle.zip").c_str(), 0, ZipKindFileName),
              ZipErrArgs);
    EXPECT_EQ(ZipCloseArchive(zip), ZipOk);
    platform::closeFile(target);
}

TEST_F(ZipFaults, WhatIsNoRegularFileIsRefusedAndNothingWaits) {
#ifdef _WIN32
    const std::vector<std::string> sources = {"NUL"};
    const std::vector<std::string> targets = {"NUL"};
#else
    testsupport::Fifo busy(folder.file("busy"), true); // a writer that never closes
    testsupport::Fifo lonely(folder.file("lonely"));
    const std::vector<std::string> sources = {busy.path(), lonely.path(), "/dev/zero"};
    const std::vector<std::string> targets = {busy.path(), lonely.path(), "/dev/null"};
#endif
    ZipHandle* zip = ZipCreateArchive(archive.c_str(), 0, ZipKindFileName);
    ASSERT_NE(zip, nullptr);
    for (const std::string& source : sources) {
        errno = 0;
        EXPECT_EQ(ZipAddEntry(zip, "pipe.txt", source.c_str(), 0, ZipKindFileName), ZipErrOpenFile)
            << source;
        EXPECT_EQ(errno, EINVAL) << source;
    }
    EXPECT_EQ(ZipCloseArchive(zip), ZipOk);

    for (const std::string& target : targets) {
        ZipResult reason = ZipOk;
        errno = 0;
        EXPECT_EQ(ZipCreateArchive(target.c_str(), 0, ZipKindFileName, &reason), nullptr) << target;
        EXPECT_EQ(reason, ZipErrOpenFile) << target;
        EXPECT_EQ(errno, EINVAL) << target;
    }
#ifdef _WIN32
    GTEST_SKIP() << testsupport::kNoSpecialFiles << " (only the null device was tried)";
#else
    EXPECT_TRUE(testsupport::readBytes("/dev/null").empty());
    EXPECT_FALSE(busy.watchdogFired());
    EXPECT_FALSE(lonely.watchdogFired());
#endif
}

TEST(ZipResults, HaveTheirNames) {
    EXPECT_STREQ(ZipResultName(ZipOk), "ZipOk");
    EXPECT_STREQ(ZipResultName(ZipErrOpenFile), "ZipErrOpenFile");
    EXPECT_STREQ(ZipResultName(ZipErrCompressor), "ZipErrCompressor");
    EXPECT_STREQ(ZipResultName(0x12345), "unknown ZipResult");

    ZipResult reason = ZipErrWrite;
    errno = 0;
    EXPECT_EQ(ZipCreateArchive("/no/such/folder/a.zip", 0, ZipKindFileName, &reason), nullptr);
    EXPECT_EQ(reason, ZipErrOpenFile);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(ZipCreateArchive(nullptr, 0, ZipKindMemory, &reason), nullptr);
    EXPECT_EQ(reason, ZipErrBufferFull);
}

} // namespace
