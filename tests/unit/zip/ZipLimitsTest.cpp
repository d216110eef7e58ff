// The format's limits (16-bit counts, 32-bit sizes and offsets, 259-byte names) are refused
// before they overflow, and the archive written so far stays valid.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "platform/FileHandle.h"
#include "support/ArchiveReaders.h"
#include "support/Pipe.h"
#include "support/RandomBytes.h"
#include "unit/zip/ZipFixture.h"
#include "zip/Zip.h"

using ziptest::ZipFixture;

namespace fs = std::filesystem;

TEST_F(ZipFixture, NamesLongerThan259BytesAreRefused) {
    const std::string archive = folder.file("names.zip");
    ZipHandle* zip = ZipCreateArchive(archive.c_str(), 0, ZipKindFileName);
    ASSERT_NE(zip, nullptr);
    const std::string longest = std::string(255, 'n') + ".zip";
    EXPECT_EQ(ZipAddEntry(zip, longest.c_str(), "abc", 3, ZipKindMemory), ZipOk);
    EXPECT_EQ(ZipAddEntry(zip, ("x" + longest).c_str(), "abc", 3, ZipKindMemory), ZipErrArgs);
    EXPECT_EQ(ZipAddEntry(zip, std::string(258, 'd').c_str(), nullptr, 0, ZipKindFolder), ZipOk);
    // The slash that a folder gets counts as well.
    EXPECT_EQ(ZipAddEntry(zip, std::string(259, 'd').c_str(), nullptr, 0, ZipKindFolder),
              ZipErrArgs);
    ASSERT_EQ(ZipCloseArchive(zip), ZipOk);
    const auto entries = ziptest::readWithPython(archive);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, longest);
    EXPECT_EQ(entries[1].name, std::string(258, 'd') + "/");
}

TEST_F(ZipFixture, The65536thEntryIsRefused) {
    const std::string archive = folder.file("many.zip");
    ZipHandle* zip = ZipCreateArchive(archive.c_str(), 0, ZipKindFileName);
    ASSERT_NE(zip, nullptr);
    for (int i = 0; i < 65535; ++i) {
        ASSERT_EQ(ZipAddEntry(zip, std::to_string(i).c_str(), nullptr, 0, ZipKindFolder), ZipOk);
    }
    EXPECT_EQ(ZipAddEntry(zip, "one more", nullptr, 0, ZipKindFolder), ZipErrTooLarge);
    ASSERT_EQ(ZipCloseArchive(zip), ZipOk);
    const auto entries = ziptest::readWithPython(archive, false);
    ASSERT_EQ(entries.size(), 65535u);
    EXPECT_EQ(entries.back().name, "65534/");
}

TEST_F(ZipFixture, AFileOf4GiBIsRefusedBeforeAnythingIsWritten) {
    const std::string huge = folder.file("huge.bin");
    testsupport::writeBytes(huge, "");
    fs::resize_file(testsupport::pathOf(huge), 0xFFFFFFFFll); // sparse: takes no room
    const std::string archive = folder.file("huge.zip");
    ZipHandle* zip = ZipCreateArchive(archive.c_str(), 0, ZipKindFileName);
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(ZipAddEntry(zip, "huge.bin", huge.c_str(), 0, ZipKindFileName), ZipErrTooLarge);
    EXPECT_EQ(fs::file_size(archive), 0u);
    EXPECT_EQ(ZipAddEntry(zip, "after.zip", "abc", 3, ZipKindMemory), ZipOk);
    ASSERT_EQ(ZipCloseArchive(zip), ZipOk);
    EXPECT_EQ(ziptest::readWithPython(archive).size(), 1u);
}

// How an entry's size becomes known: before anything is written (stored, from memory), while it
// is copied (stored, from a pipe of unknown length), or while it is compressed (deflated).
struct Way {
    const char* name;
    const char* entryName;
    bool pipe;
};
constexpr Way kWays[] = {
    {"known in advance", "entry.zip", false},
    {"found while copied", "entry.zip", true},
    {"found while compressed", "entry.bin", false},
};

// Pipes of up to 64 KiB hold their data before anybody reads.
constexpr std::size_t kEntrySize = 30000;

ZipResult addEntry(ZipHandle* zip, const Way& way, const std::string& data) {
    if (!way.pipe) {
        return ZipAddEntry(zip, way.entryName, data.data(), static_cast<std::uint32_t>(data.size()),
                           ZipKindMemory);
    }
    const testsupport::PipeEnds ends = testsupport::makePipe();
    if (ends.read == platform::kNoFileHandle ||
        platform::writeFile(ends.write, data.data(), data.size()) != data.size()) {
        ADD_FAILURE() << "no pipe";
        return ZipErrArgs;
    }
    platform::closeFile(ends.write);
    const ZipResult result =
        ZipAddEntry(zip, way.entryName, ZipOsHandle(ends.read), 0, ZipKindHandle);
    platform::closeFile(ends.read);
    return result;
}

// The limits, lowered so that small data reach them, hold at the byte: an entry that makes the
// archive exactly as long as its limit, or is exactly as long as the entry limit, is written;
// one byte more is refused, however the size becomes known, and the archive keeps the entries
// before it.
TEST_F(ZipFixture, TheSizeLimitsHoldAtTheLimitAndOneBytePast) {
    // Memory and pipe sources take the time of now: a fixed clock keeps the archives comparable.
    struct FixedClock {
        FixedClock() {
            platform::setClockForTesting([] { return platform::LocalDateTime{2024, 6, 15, 12}; });
        }
        ~FixedClock() { platform::setClockForTesting({}); }
    } fixedClock;
    const std::string data = testsupport::randomBytes(kEntrySize, 3);
    const std::string archive = folder.file("limited.zip");
    for (const Way& way : kWays) {
        // The archive of "first.zip" and the entry, without limits: its size is the limit.
        ZipHandle* zip = ZipCreateArchive(archive.c_str(), 0, ZipKindFileName);
        ASSERT_NE(zip, nullptr);
        ASSERT_EQ(ZipAddEntry(zip, "first.zip", "abc", 3, ZipKindMemory), ZipOk);
        ASSERT_EQ(addEntry(zip, way, data), ZipOk) << way.name;
        ASSERT_EQ(ZipCloseArchive(zip), ZipOk);
        const std::string whole = testsupport::readBytes(archive);

        const struct {
            const char* limit;
            std::uint64_t archiveLimit;
            std::uint32_t entryLimit;
            bool fits;
        } cases[] = {
            {"archive at its limit", whole.size(), 0xFFFFFFFE, true},
            {"archive one byte past", whole.size() - 1, 0xFFFFFFFE, false},
            {"entry at its limit", 0xFFFFFFFF, kEntrySize, true},
            {"entry one byte past", 0xFFFFFFFF, kEntrySize - 1, false},
        };
        for (const auto& c : cases) {
            const std::string what = std::string(way.name) + ", " + c.limit;
            zip = ZipCreateArchive(archive.c_str(), 0, ZipKindFileName);
            ASSERT_NE(zip, nullptr);
            ASSERT_EQ(ZipSetLimitsForTesting(
                          zip, {.archiveBytes = c.archiveLimit, .entryBytes = c.entryLimit}),
                      ZipOk);
            ASSERT_EQ(ZipAddEntry(zip, "first.zip", "abc", 3, ZipKindMemory), ZipOk) << what;
            const auto afterFirst = fs::file_size(archive);
            EXPECT_EQ(addEntry(zip, way, data), c.fits ? ZipOk : ZipErrTooLarge) << what;
            if (!c.fits) {
                EXPECT_EQ(fs::file_size(archive), afterFirst) << what << ": taken back";
            }
            ASSERT_EQ(ZipCloseArchive(zip), ZipOk) << what;
            if (c.fits) {
                EXPECT_EQ(testsupport::readBytes(archive), whole) << what;
            } else {
                ziptest::expectReadersAccept(archive);
                const auto entries = ziptest::readWithPython(archive);
                ASSERT_EQ(entries.size(), 1u) << what;
                EXPECT_EQ(entries[0].data, "abc") << what;
            }
        }
    }
}
