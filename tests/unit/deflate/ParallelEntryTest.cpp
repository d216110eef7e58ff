// The ZIP writer with the compressor's workers: its archives are byte for byte those of the
// single-threaded compressor (SENDER_DEFLATE_PLAIN), an entry that fails part-way fails as it
// does there, and no worker outlives the call that compressed the entry.

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "TestInputs.h"
#include "support/ArchiveReaders.h"
#include "support/FileBytes.h"
#include "unit/zip/ZipFixture.h"
#include "zip/Zip.h"

using ziptest::ZipFixture;

namespace {

int threads_now() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Threads:", 0) == 0) {
            return std::atoi(line.c_str() + 8);
        }
    }
    return -1;
}

// The most threads this process had while work() ran, counted every millisecond.
int most_threads_during(const std::function<void()>& work) {
    std::atomic<bool> done{false};
    std::atomic<int> most{0};
    std::thread counter([&] {
        while (!done.load()) {
            most.store(std::max(most.load(), threads_now()));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    work();
    done.store(true);
    counter.join();
    return most.load();
}

// Runs write once with the compressor's workers and once with SENDER_DEFLATE_PLAIN set.
template <class Write>
void with_and_without_workers(Write write) {
    ASSERT_EQ(std::getenv("SENDER_DEFLATE_PLAIN"), nullptr);
    write(true);
    ::setenv("SENDER_DEFLATE_PLAIN", "1", 1);
    write(false);
    ::unsetenv("SENDER_DEFLATE_PLAIN");
}

const std::string& big_input() {
    static const std::string bytes = deflatetest::mixed_bytes(3000000, 51);
    return bytes;
}

} // namespace

TEST_F(ZipFixture, TheWorkersWriteTheSingleThreadedArchiveAndEndWithTheEntry) {
    const int threads_before = threads_now();
    std::string archives[2];
    with_and_without_workers([&](bool workers) {
        // Made anew each time: reading the file moves its access time, which the entry keeps.
        const std::string big = makeFile("big.bin", big_input());
        const std::string small = makeFile("small.txt", "a few words");
        const std::string archive = folder.file(workers ? "workers.zip" : "plain.zip");
        ZipHandle* zip = ZipCreateArchive(archive.c_str(), 0, ZipKindFileName);
        ASSERT_NE(zip, nullptr);
        const int most = most_threads_during([&] {
            EXPECT_EQ(ZipAddEntry(zip, "big.bin", big.c_str(), 0, ZipKindFileName), ZipOk);
        });
        // The counting thread is one of them.
        if (workers && std::thread::hardware_concurrency() >= 2) {
            EXPECT_GE(most, threads_before + 3) << "the workers ran";
        } else {
            EXPECT_EQ(most, threads_before + 1) << "no workers";
        }
        // A joined thread leaves the count a moment after it has ended.
        for (int wait = 0; wait < 1000 && threads_now() != threads_before; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(threads_now(), threads_before) << "every worker has ended";
        EXPECT_EQ(ZipAddEntry(zip, "small.txt", small.c_str(), 0, ZipKindFileName), ZipOk);
        ASSERT_EQ(ZipCloseArchive(zip), ZipOk);
        archives[workers ? 0 : 1] = testsupport::readBytes(archive);
        ziptest::expectReadersAccept(archive);
    });
    EXPECT_GT(archives[0].size(), 500000u);
    EXPECT_TRUE(archives[0] == archives[1]) << "the archives differ";
}

// An output error part-way through the entry (the archive's size limit, a full memory target):
// the same results, and the same bytes in the target, failed entry included.
TEST_F(ZipFixture, AnEntryThatFailsPartWayEndsAsItDoesSingleThreaded) {
    struct Case {
        const char* name;
        uint32_t memory_target; // 0: a file
        uint64_t archive_limit;
        std::vector<ZipResult> results;
    };
    const Case table[] = {
        {"the archive's size limit", 0, 400000, {ZipErrTooLarge, ZipOk, ZipOk}},
        {"a full memory target", 300000, 0xFFFFFFFF, {ZipErrBufferFull, ZipErrEarlier, ZipOk}},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        std::string targets[2];
        with_and_without_workers([&](bool workers) {
            const std::string big = makeFile("big.bin", big_input());
            const std::string small = makeFile("small.txt", "a few words");
            const std::string archive = folder.file("failed.zip");
            std::vector<uint8_t> area(c.memory_target);
            ZipHandle* zip = c.memory_target != 0
                                 ? ZipCreateArchive(area.data(), c.memory_target, ZipKindMemory)
                                 : ZipCreateArchive(archive.c_str(), 0, ZipKindFileName);
            ASSERT_NE(zip, nullptr);
            ASSERT_EQ(ZipSetLimitsForTesting(zip, {.archiveBytes = c.archive_limit}), ZipOk);
            std::vector<ZipResult> results;
            results.push_back(ZipAddEntry(zip, "big.bin", big.c_str(), 0, ZipKindFileName));
            results.push_back(ZipAddEntry(zip, "small.txt", small.c_str(), 0, ZipKindFileName));
            results.push_back(ZipCloseArchive(zip));
            EXPECT_EQ(results, c.results) << (workers ? "with workers" : "single-threaded");
            targets[workers ? 0 : 1] = c.memory_target != 0 ? std::string(area.begin(), area.end())
                                                            : testsupport::readBytes(archive);
        });
        EXPECT_TRUE(targets[0] == targets[1]) << "the targets differ";
    }
}

// A stream of unknown size is compressed single-threaded: read ahead, it would pass the entry
// limit sooner, and the failed entry would be cut at another place.
TEST_F(ZipFixture, AStreamOfUnknownSizeIsCompressedSingleThreaded) {
    const int threads_before = threads_now();
    const std::string archive = folder.file("limited.zip");
    ZipHandle* zip = ZipCreateArchive(archive.c_str(), 0, ZipKindFileName);
    ASSERT_NE(zip, nullptr);
    ASSERT_EQ(ZipSetLimitsForTesting(zip, {.entryBytes = 1000000}), ZipOk);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::thread writer([&] {
        const std::string& data = big_input();
        for (size_t at = 0; at < data.size();) {
            const ssize_t n = ::write(ends[1], data.data() + at, data.size() - at);
            if (n <= 0) {
                break;
            }
            at += static_cast<size_t>(n);
        }
        ::close(ends[1]);
    });
    const int most = most_threads_during([&] {
        EXPECT_EQ(ZipAddEntry(zip, "stream.bin", ZipOsHandle(ends[0]), 0, ZipKindHandle),
                  ZipErrTooLarge);
    });
    EXPECT_EQ(most, threads_before + 2) << "the writer and the counting thread, no workers";
    char rest[65536];
    while (::read(ends[0], rest, sizeof rest) > 0) {
    }
    writer.join();
    ::close(ends[0]);
    EXPECT_EQ(ZipAddEntry(zip, "after.txt", "after", 5, ZipKindMemory), ZipOk);
    ASSERT_EQ(ZipCloseArchive(zip), ZipOk);
    const auto entries = ziptest::readWithPython(archive);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].data, "after");
}
