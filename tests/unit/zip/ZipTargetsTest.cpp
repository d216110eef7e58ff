// Archive targets other than a new file: memory areas, streams, handles with a start offset.

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/FileHandle.h"
#include "support/ArchiveReaders.h"
#include "support/FileBytes.h"
#include "support/Pipe.h"
#include "unit/zip/ZipFixture.h"
#include "zip/Zip.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

using ziptest::ZipFixture;

namespace {

// Adds "packed.zip" (stored) and "text.txt" (deflated) from memory, and closes.
std::vector<ZipResult> writeTwoEntries(ZipHandle* zip, const std::string& data) {
    std::vector<ZipResult> results;
    for (const char* name : {"packed.zip", "text.txt"}) {
        results.push_back(ZipAddEntry(zip, name, data.data(),
                                      static_cast<std::uint32_t>(data.size()), ZipKindMemory));
    }
    results.push_back(ZipCloseArchive(zip));
    return results;
}

const std::vector<ZipResult> kAllOk = {ZipOk, ZipOk, ZipOk};

} // namespace

TEST_F(ZipFixture, AMemoryTargetTakesOneByteLessThanItsSize) {
    const std::string data = "Data, která se vejdou do paměti.";
    const std::string file = folder.file("file.zip");
    ASSERT_EQ(writeTwoEntries(ZipCreateArchive(file.c_str(), 0, ZipKindFileName), data), kAllOk);
    const std::string expected = testsupport::readBytes(file);

    // n + 1 bytes hold an archive of n bytes; its bytes are those of the file target but for
    // the time stamps, which are taken anew for a memory source.
    std::vector<std::uint8_t> area(expected.size() + 1, 0xEE);
    ZipHandle* zip =
        ZipCreateArchive(area.data(), static_cast<std::uint32_t>(area.size()), ZipKindMemory);
    ASSERT_NE(zip, nullptr);
    ASSERT_EQ(writeTwoEntries(zip, data), kAllOk);
    EXPECT_EQ(area.back(), 0xEE) << "the last byte is never used";
    const std::string inMemory = folder.file("memory.zip");
    testsupport::writeBytes(inMemory, std::string(area.begin(), area.end() - 1));
    ziptest::expectReadersAccept(inMemory);
    EXPECT_EQ(ziptest::readWithPython(inMemory).size(), 2u);

    // n bytes: everything but the end record's last byte would fit.
    std::vector<std::uint8_t> exact(expected.size());
    zip = ZipCreateArchive(exact.data(), static_cast<std::uint32_t>(exact.size()), ZipKindMemory);
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(writeTwoEntries(zip, data), (std::vector<ZipResult>{ZipOk, ZipOk, ZipErrWrite}));

    // Data that does not fit: the entry fails, later ones are refused, the first one stays.
    std::vector<std::uint8_t> small(200);
    zip = ZipCreateArchive(small.data(), static_cast<std::uint32_t>(small.size()), ZipKindMemory);
    ASSERT_NE(zip, nullptr);
    const std::string big(500, 'x');
    EXPECT_EQ(ZipAddEntry(zip, "small.zip", "abc", 3, ZipKindMemory), ZipOk);
    EXPECT_EQ(ZipAddEntry(zip, "big.zip", big.data(), 500, ZipKindMemory), ZipErrBufferFull);
    EXPECT_EQ(ZipAddEntry(zip, "later.zip", "abc", 3, ZipKindMemory), ZipErrEarlier);
    EXPECT_EQ(ZipCloseArchive(zip), ZipOk);
    const std::string partial = folder.file("partial.zip");
    testsupport::writeBytes(partial, std::string(small.begin(), small.end()));
    const auto entries = ziptest::readWithPython(partial);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].data, "abc");
}

TEST_F(ZipFixture, TheWriterCanMakeItsOwnMemoryArea) {
    EXPECT_EQ(ZipCreateArchive(nullptr, 0, ZipKindMemory), nullptr);
    ZipHandle* zip = ZipCreateArchive(nullptr, 100000, ZipKindMemory);
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(writeTwoEntries(zip, "data"), kAllOk);
}

TEST_F(ZipFixture, AStreamTargetGetsDataDescriptors) {
    const testsupport::PipeEnds ends = testsupport::makePipe();
    ASSERT_NE(ends.read, platform::kNoFileHandle);
    std::string streamed;
    std::thread reader([&] {
        char chunk[4096];
        std::optional<std::size_t> n;
        while ((n = platform::readFile(ends.read, chunk, sizeof chunk)) && *n > 0) {
            streamed.append(chunk, *n);
        }
    });
    const std::string text(30000, 'a');
    const std::string source = makeFile("text.txt", text);
    ZipHandle* zip = ZipCreateArchive(ZipOsHandle(ends.write), 0, ZipKindHandle);
    platform::closeFile(ends.write); // the writer holds its own duplicate
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(ZipAddEntry(zip, "text.txt", source.c_str(), 0, ZipKindFileName), ZipOk);
    EXPECT_EQ(ZipAddEntry(zip, "known.zip", source.c_str(), 0, ZipKindFileName), ZipOk);
    // A stored entry whose size was not known when its header went out can't be read back.
    // Deflated data ends by itself, so its size may be unknown.
    for (const auto& [name, result] :
         {std::pair{"unknown.zip", ZipErrCannotPatch}, std::pair{"unknown.txt", ZipOk}}) {
        const testsupport::PipeEnds unknown = testsupport::makePipe();
        ASSERT_EQ(platform::writeFile(unknown.write, "12345", 5), 5u);
        platform::closeFile(unknown.write);
        EXPECT_EQ(ZipAddEntry(zip, name, ZipOsHandle(unknown.read), 0, ZipKindHandle), result);
        platform::closeFile(unknown.read);
    }
    EXPECT_EQ(ZipAddEntry(zip, "folder", nullptr, 0, ZipKindFolder), ZipOk);
    EXPECT_EQ(ZipCloseArchive(zip), ZipOk);
    reader.join();
    platform::closeFile(ends.read);

    const std::string archive = folder.file("streamed.zip");
    testsupport::writeBytes(archive, streamed);
    ziptest::expectReadersAccept(archive);
    const auto entries = ziptest::readWithPython(archive);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].flags, 0x000A);
    EXPECT_EQ(entries[1].flags, 0x0008);
    EXPECT_EQ(entries[2].flags, 0x000A);
    EXPECT_EQ(entries[3].flags, 0x0008);
    EXPECT_EQ(entries[0].data, text);
    EXPECT_EQ(entries[1].data, text);
    EXPECT_EQ(entries[2].data, "12345");
    for (const auto& entry : entries) {
        const std::size_t header = entry.headerOffset;
        EXPECT_EQ(streamed.substr(header + 6, 2), std::string("\x08\x00", 2)) << entry.name;
        const std::size_t descriptor = header + 30 + entry.name.size() + 17 + entry.compressedSize;
        EXPECT_EQ(streamed.substr(descriptor, 4), "PK\x07\x08") << entry.name;
    }
}

TEST_F(ZipFixture, AHandleTargetKeepsWhatPrecedesTheArchive) {
    const std::string path = folder.file("prefixed.zip");
    const platform::FileHandle handle = platform::openFileForWriting(path, false);
    ASSERT_NE(handle, platform::kNoFileHandle);
    const std::string prefix = "a program that unpacks itself\n";
    ASSERT_EQ(platform::writeFile(handle, prefix.data(), prefix.size()), prefix.size());
    ZipHandle* zip = ZipCreateArchive(ZipOsHandle(handle), 0, ZipKindHandle);
    ASSERT_NE(zip, nullptr);

    // A disk file given as a handle is read from its start, wherever its position stands.
    const std::string source = makeFile("source.txt", "from the start");
    const platform::FileHandle sourceHandle = platform::openFileForReading(source);
    ASSERT_TRUE(platform::seekFile(sourceHandle, 5));
    EXPECT_EQ(ZipAddEntry(zip, "source.zip", ZipOsHandle(sourceHandle), 0, ZipKindHandle), ZipOk);
    platform::closeFile(sourceHandle);
    EXPECT_EQ(ZipCloseArchive(zip), ZipOk);
    platform::closeFile(handle);

    const std::string bytes = testsupport::readBytes(path);
    EXPECT_EQ(bytes.substr(0, prefix.size()), prefix);
    // The archive begins after the prefix, and its directory counts offsets from the file's start.
    EXPECT_EQ(bytes.substr(prefix.size(), 4), "PK\x03\x04");
    const std::size_t central = bytes.find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    const std::string offset = bytes.substr(central + 42, 4); // the local header's offset
    EXPECT_EQ(offset, std::string({static_cast<char>(prefix.size()), 0, 0, 0}));
    ziptest::expectReadersAccept(path);
    const auto entries = ziptest::readWithPython(path);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].data, "from the start");
    EXPECT_EQ(entries[0].externalAttributes, ziptest::kWritableFileAttributes);
}

TEST_F(ZipFixture, AFailingTargetReportsTheWrite) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no device that is always full";
#else
    const int full = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    ZipHandle* zip = ZipCreateArchive(ZipOsHandle(full), 0, ZipKindHandle);
    ::close(full);
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(ZipAddEntry(zip, "a.zip", "abc", 3, ZipKindMemory), ZipErrWrite);
    EXPECT_EQ(ZipCloseArchive(zip), ZipErrWrite);
#endif
}
