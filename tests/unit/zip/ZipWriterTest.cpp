// The writer through its interface, judged by real readers.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/FileHandle.h"
#include "support/ArchiveReaders.h"
#include "support/FileBytes.h"
#include "support/Pipe.h"
#include "support/RandomBytes.h"
#include "support/SystemTraits.h"
#include "unit/zip/ZipFixture.h"
#include "zip/Zip.h"

using ziptest::ZipFixture;

using testsupport::randomBytes;

namespace fs = std::filesystem;

namespace {

// Returns the two low bytes of v, least significant first, as the format stores them; 0x0B17 gives
// "\x17\x0B", and any bits above 16 are dropped.
std::string le16(std::uint32_t v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}
// Low half first, then high half, so 0x352441C2 becomes the bytes C2 41 24 35.
std::string le32(std::uint32_t v) {
    return le16(v & 0xFFFF) + le16(v >> 16);
}

// Repeats numbered lines until at least size bytes exist, then cuts to exactly size bytes, so the
// last line may be partial; the size counts bytes, not characters, of the UTF-8 text.
std::string textLines(std::size_t size) {
    std::string text;
    for (int line = 0; text.size() < size; ++line) {
        text += "Řádek " + std::to_string(line) + ": data k odeslání na FTP server\r\n";
    }
    return text.substr(0, size);
}

// Local header of a.txt or a.zip holding "abc", created 1718446496 (12:14:56 CEST), read at
// 1700000000; its creation time (bytes 48..51) can't be set and is compared apart.
std::string expectedLocalHeader(const std::string& name, std::uint16_t flags, std::uint16_t method,
                                std::uint32_t compressedSize) {
    // The fixed part is 30 bytes, then the 5-byte name and a 17-byte extra field: "UT", its length
    // 13, flags 7, then modification, access and creation times; 30 + 5 + 4 + 9 puts the creation
    // time at bytes 48..51 and the access time at 44..47. The DOS time 0x61DC decodes to 12:14:56
    // local time, one hour off the UTC value, as the fixture's zone intends.
    return "PK\x03\x04" + le16(20) + le16(flags) + le16(method) + le16(0x61DC) + le16(0x58CF) +
           le32(0x352441C2) + le32(compressedSize) + le32(3) + le16(5) + le16(17) + name + "UT" +
           le16(13) + "\x07" + le32(1718446496) + le32(1700000000) + "????";
}

// The central copy carries an extra field of 9 bytes with the modification time alone, though its
// flags still say 7; disk number, internal attributes and comment length are zero, and the local
// header offset is 0 because the entry is the archive's first.
std::string expectedCentralHeader(const std::string& name, std::uint16_t flags,
                                  std::uint16_t method, std::uint32_t compressedSize) {
    return "PK\x01\x02" + le16(0x0B17) + le16(20) + le16(flags) + le16(method) + le16(0x61DC) +
           le16(0x58CF) + le32(0x352441C2) + le32(compressedSize) + le32(3) + le16(5) + le16(9) +
           le16(0) + le16(0) + le16(0) + le32(ziptest::kWritableFileAttributes) + le32(0) + name +
           "UT" + le16(5) + "\x07" + le32(1718446496);
}

} // namespace

TEST_F(ZipFixture, OneSmallFileGivesTheArchiveByteForByte) {
    struct Case {
        std::string name;
        std::uint16_t flags;
        std::uint16_t method;
        std::string data;
    };
    // The deflated case expects flags 2 and the 5 bytes that "abc" deflates to; "a.zip" is stored
    // with flags 0 because of its name.
    for (const Case& c : {Case{"a.txt", 2, 8, std::string("\x4B\x4C\x4A\x06\x00", 5)},
                          Case{"a.zip", 0, 0, "abc"}}) {
        // Made anew on each pass so the access time read by the previous pass is set back to
        // 1700000000 before this one reads it.
        const std::string source = makeFile("abc", "abc"); // reading it moves its access time
        const std::string archive = folder.file("out-" + c.name);
        ZipHandle* zip = ZipCreateArchive(archive.c_str(), 0, ZipKindFileName);
        ASSERT_NE(zip, nullptr);
        ASSERT_EQ(ZipAddEntry(zip, c.name.c_str(), source.c_str(), 0, ZipKindFileName), ZipOk);
        ASSERT_EQ(ZipCloseArchive(zip), ZipOk);

        const auto size = static_cast<std::uint32_t>(c.data.size());
        const std::string local = expectedLocalHeader(c.name, c.flags, c.method, size);
        const std::string central = expectedCentralHeader(c.name, c.flags, c.method, size);
        // The directory follows the one local header and its data: 52 + 5 = 57 when deflated, 52 +
        // 3 = 55 when stored.
        const auto directoryOffset = static_cast<std::uint32_t>(local.size() + size);
        // The end record: both disk numbers 0, one entry on this disk and one in all, the
        // directory's size and offset, and no comment. With a 60-byte central header and the
        // 22-byte end record the file is 57 + 60 + 22 = 139 or 55 + 60 + 22 = 137 bytes.
        std::string expected =
            local + c.data + central + "PK\x05\x06" + le16(0) + le16(0) + le16(1) + le16(1) +
            le32(static_cast<std::uint32_t>(central.size())) + le32(directoryOffset) + le16(0);
        std::string actual = testsupport::readBytes(archive);
        ASSERT_EQ(actual.size(), c.method == 8 ? 139u : 137u);
        EXPECT_EQ(directoryOffset, c.method == 8 ? 57u : 55u);
        // The creation time can't be chosen, so it is blanked in the actual bytes to match the
        // placeholder.
        actual.replace(48, 4, "????");
        // Under Wine the access time differs as well, so both sides blank bytes 44..47.
        if (testsupport::runsUnderWine()) { // the first read moved the access time there
            actual.replace(44, 4, "????");
            expected.replace(44, 4, "????");
        }
        EXPECT_EQ(actual, expected) << c.name;
        ziptest::expectReadersAccept(archive);
    }
}

TEST_F(ZipFixture, ReadersGetBackEveryKindOfEntry) {
    const std::string text = textLines(50000);
    // Random bytes don't compress, so the deflated entry is larger than its data; over 64 KiB they
    // also cross the 16-bit range.
    const std::string binary = randomBytes(100000, 7); // incompressible, over 64 KiB
    const std::string large = textLines(700000);       // several deflate blocks and flushes
    const std::string memory = "z paměti";
    const std::uint32_t writable = ziptest::kWritableFileAttributes;
    struct Case {
        std::string name;   // as passed
        std::string source; // file name, or the memory bytes
        ZipKind kind;
        std::string storedName; // as the readers see it
        std::string data;
        int method;
        int flags;
        std::uint32_t attributes;
    };
    // Backslashes in names turn into slashes and folders gain a trailing slash; folders get
    // 0x41C00010 and the memory entry 0x80000000, while files get the writable-file value. A name
    // given twice yields two entries.
    const std::vector<Case> cases = {
        {"text.txt", makeFile("text.txt", text), ZipKindFileName, "text.txt", text, 8, 2, writable},
        {"binary.bin", makeFile("binary.bin", binary), ZipKindFileName, "binary.bin", binary, 8, 2,
         writable},
        {"empty.dat", makeFile("empty.dat", ""), ZipKindFileName, "empty.dat", "", 8, 2, writable},
        {"large.txt", makeFile("large.txt", large), ZipKindFileName, "large.txt", large, 8, 2,
         writable},
        {"packed.ZIP", makeFile("packed", binary), ZipKindFileName, "packed.ZIP", binary, 0, 0,
         writable},
        {"sub\\dir\\text.txt", folder.file("text.txt"), ZipKindFileName, "sub/dir/text.txt", text,
         8, 2, writable},
        {"text.txt", folder.file("binary.bin"), ZipKindFileName, "text.txt", binary, 8, 2,
         writable}, // the same name twice: both listed
        {"sub\\folder", "", ZipKindFolder, "sub/folder/", "", 0, 0, 0x41C00010},
        {"done/", "", ZipKindFolder, "done/", "", 0, 0, 0x41C00010},
        {"memory.txt", memory, ZipKindMemory, "memory.txt", memory, 8, 2, 0x80000000},
    };
    const std::string archive = folder.file("all.zip");
    ZipHandle* zip = ZipCreateArchive(archive.c_str(), 0, ZipKindFileName);
    ASSERT_NE(zip, nullptr);
    for (const Case& c : cases) {
        // Memory entries pass their bytes, the other kinds pass a path or nothing as a C string.
        const void* source = c.kind == ZipKindMemory ? static_cast<const void*>(c.source.data())
                                                     : static_cast<const void*>(c.source.c_str());
        EXPECT_EQ(ZipAddEntry(zip, c.name.c_str(), source,
                              static_cast<std::uint32_t>(c.source.size()), c.kind),
                  ZipOk)
            << c.name;
    }
    ASSERT_EQ(ZipCloseArchive(zip), ZipOk);

    ziptest::expectReadersAccept(archive);
    const auto entries = ziptest::readWithPython(archive);
    ASSERT_EQ(entries.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const ziptest::ReadEntry& e = entries[i];
        EXPECT_EQ(e.name, c.storedName);
        EXPECT_EQ(e.data, c.data) << c.name;
        EXPECT_EQ(e.size, c.data.size()) << c.name;
        EXPECT_EQ(e.method, c.method) << c.name;
        EXPECT_EQ(e.flags, c.flags) << c.name;
        EXPECT_EQ(e.externalAttributes, c.attributes) << c.name;
        EXPECT_EQ(e.madeBy, 0x0B17) << c.name;
        EXPECT_EQ(e.versionNeeded, 20) << c.name;
        // Stored entries hold their data as is, so both sizes must match.
        if (c.method == 0) {
            EXPECT_EQ(e.compressedSize, e.size) << c.name;
        }
    }
    EXPECT_LT(entries[0].compressedSize, text.size() / 4) << "text compresses";
    // Deflating nothing still writes one final block, which takes 2 bytes.
    EXPECT_EQ(entries[2].compressedSize, 2u) << "an empty file is the end-of-block code alone";
}

TEST_F(ZipFixture, TheMethodFollowsTheNameAlone) {
    struct Case {
        const char* name;
        bool stored;
    };
    // Only the name's extension chooses: the known archive extensions are stored whatever their
    // case, even ".zip" alone, while a trailing dot, an extension of a folder in the path, or a
    // longer extension such as ".zipx" leaves the entry deflated.
    const std::vector<Case> cases = {
        {"x.ZIP", true},      {"a.tar.gz", true}, {".zip", true},   {"a.Z", true},
        {"a.z", true},        {"b.zoo", true},    {"c.ARC", true},  {"d.lzh", true},
        {"e.arj", true},      {"f.tgz", true},    {"file.", false}, {"zip", false},
        {"data.zipx", false}, {"zip.txt", false}, {"a.gz.", false}, {"dir.zip/file", false},
    };
    const std::string archive = folder.file("methods.zip");
    ZipHandle* zip = ZipCreateArchive(archive.c_str(), 0, ZipKindFileName);
    ASSERT_NE(zip, nullptr);
    for (const Case& c : cases) {
        ASSERT_EQ(ZipAddEntry(zip, c.name, "the same bytes", 14, ZipKindMemory), ZipOk) << c.name;
    }
    ASSERT_EQ(ZipCloseArchive(zip), ZipOk);
    const auto entries = ziptest::readWithPython(archive);
    ASSERT_EQ(entries.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(entries[i].method, cases[i].stored ? 0 : 8) << cases[i].name;
    }
}

TEST_F(ZipFixture, AnArchiveWithoutEntriesIsTheEndRecordAlone) {
    const std::string archive = folder.file("empty.zip");
    ZipHandle* zip = ZipCreateArchive(archive.c_str(), 0, ZipKindFileName);
    ASSERT_NE(zip, nullptr);
    ASSERT_EQ(ZipCloseArchive(zip), ZipOk);
    // With no entries the archive is a 22-byte end record whose counts, sizes and offset are all
    // zero.
    EXPECT_EQ(testsupport::readBytes(archive), "PK\x05\x06" + std::string(18, '\0'));
    EXPECT_TRUE(ziptest::readWithPython(archive).empty());
}

TEST_F(ZipFixture, ForeignAndMissingHandlesAreRefusedAndWriteNothing) {
    const std::string source = makeFile("a.txt", "abc");
    const std::string archive = folder.file("a.zip");
    ZipHandle* zip = ZipCreateArchive(archive.c_str(), 0, ZipKindFileName);
    ASSERT_NE(zip, nullptr);
    // A handle of another kind: the tag that a handle starts with says so (2 is the writer's).
    struct {
        std::uint32_t tag = 1;
        void* other = nullptr;
    } anotherKind;
    auto* foreign = reinterpret_cast<ZipHandle*>(&anotherKind);
    // Both fields start at values the call must overwrite, so the check proves it reports zero
    // bytes and not whole before any entry.
    ZipEntrySource taken{7, true};
    EXPECT_EQ(ZipLastEntrySource(zip, &taken), ZipOk);
    EXPECT_EQ(taken.bytesRead, 0u) << "no entry yet";
    EXPECT_FALSE(taken.whole) << "no entry yet";
    EXPECT_EQ(ZipLastEntrySource(nullptr, &taken), ZipErrArgs);
    EXPECT_EQ(ZipLastEntrySource(zip, nullptr), ZipErrArgs);
    // The fake handle's first field is tag 1, which the writer tells apart from its own handles.
    EXPECT_EQ(ZipLastEntrySource(foreign, &taken), ZipErrWrongHandle);

    EXPECT_EQ(ZipAddEntry(nullptr, "a.txt", source.c_str(), 0, ZipKindFileName), ZipErrArgs);
    EXPECT_EQ(ZipAddEntry(foreign, "a.txt", source.c_str(), 0, ZipKindFileName), ZipErrWrongHandle);
    EXPECT_EQ(ZipCloseArchive(nullptr), ZipErrArgs);
    EXPECT_EQ(ZipCloseArchive(foreign), ZipErrWrongHandle);
    // Every refused call left the file empty; only closing writes the end record.
    EXPECT_EQ(testsupport::readBytes(archive), "");

    ASSERT_EQ(ZipCloseArchive(zip), ZipOk);
    // No entry was added, so the closed archive is the 22-byte end record alone.
    EXPECT_EQ(testsupport::readBytes(archive).size(), 22u);
}

TEST_F(ZipFixture, TargetsThatCannotBeOpenedGiveNoHandle) {
    const std::string folderPath = folder.path();
    const std::string missingFolder = folder.file("missing/a.zip");
    std::uint8_t area[64];
    EXPECT_EQ(ZipCreateArchive(missingFolder.c_str(), 0, ZipKindFileName), nullptr);
    EXPECT_EQ(ZipCreateArchive(folderPath.c_str(), 0, ZipKindFileName), nullptr);
    EXPECT_EQ(ZipCreateArchive(nullptr, 0, ZipKindFileName), nullptr);
    EXPECT_EQ(ZipCreateArchive(area, 0, ZipKindMemory), nullptr);
    EXPECT_EQ(ZipCreateArchive(ZipOsHandle(-1), 0, ZipKindHandle), nullptr);
    EXPECT_EQ(ZipCreateArchive(folderPath.c_str(), 0, ZipKindFolder), nullptr);
    // 9 is no kind at all, and a folder kind can't be a target either.
    EXPECT_EQ(ZipCreateArchive(folderPath.c_str(), 0, 9), nullptr);

    // A second writer on the same file is refused instead of mixing its bytes in.
    const std::string archive = folder.file("once.zip");
    ZipHandle* first = ZipCreateArchive(archive.c_str(), 0, ZipKindFileName);
    ASSERT_NE(first, nullptr);
    // The first writer still holds the file, so a second create on the same path gives no handle.
    EXPECT_EQ(ZipCreateArchive(archive.c_str(), 0, ZipKindFileName), nullptr);
    EXPECT_EQ(ZipCloseArchive(first), ZipOk);
}

TEST_F(ZipFixture, ABadSourceFailsAloneAndTheArchiveKeepsTheOthers) {
    const std::string good = makeFile("good.txt", "good data");
    const std::string archive = folder.file("a.zip");
    ZipHandle* zip = ZipCreateArchive(archive.c_str(), 0, ZipKindFileName);
    ASSERT_NE(zip, nullptr);
    ASSERT_EQ(ZipAddEntry(zip, "first.txt", good.c_str(), 0, ZipKindFileName), ZipOk);
    // Size after the first entry; each bad source below must leave it unchanged.
    const auto before = fs::file_size(archive);

    struct Case {
        const char* name;
        const void* source;
        std::uint32_t size;
        ZipKind kind;
        ZipResult result;
    };
    const std::string missing = folder.file("missing.txt");
    const std::string folderPath = folder.path();
    for (const Case& c : {
             Case{"missing.txt", missing.c_str(), 0, ZipKindFileName, ZipErrOpenFile},
             Case{"folder.txt", folderPath.c_str(), 0, ZipKindFileName, ZipErrOpenFile},
             Case{"null.txt", nullptr, 0, ZipKindFileName, ZipErrArgs},
             Case{"", good.c_str(), 0, ZipKindFileName, ZipErrArgs},
             Case{nullptr, good.c_str(), 0, ZipKindFileName, ZipErrArgs},
             Case{"kind.txt", good.c_str(), 0, 7, ZipErrArgs},
             Case{"memory.txt", nullptr, 5, ZipKindMemory, ZipErrArgs},
             Case{"memory.txt", "abc", 0, ZipKindMemory, ZipErrArgs},
             Case{"handle.txt", ZipOsHandle(0), 0, ZipKindHandle, ZipErrArgs},
             Case{"handle.txt", ZipOsHandle(-1), 0, ZipKindHandle, ZipErrArgs},
             Case{"handle.txt", ZipOsHandle(999), 0, ZipKindHandle, ZipErrArgs}, // not open
         }) {
        // Each refusal also resets what the last entry's source reports, so a failed add never
        // leaves the previous entry's numbers behind.
        EXPECT_EQ(ZipAddEntry(zip, c.name, c.source, c.size, c.kind), c.result)
            << (c.name ? c.name : "(null)");
        ZipEntrySource taken;
        ASSERT_EQ(ZipLastEntrySource(zip, &taken), ZipOk);
        EXPECT_EQ(taken.bytesRead, 0u) << (c.name ? c.name : "(null)");
        EXPECT_FALSE(taken.whole) << (c.name ? c.name : "(null)");
    }
    EXPECT_EQ(fs::file_size(archive), before) << "nothing was written";
    ASSERT_EQ(ZipAddEntry(zip, "last.txt", good.c_str(), 0, ZipKindFileName), ZipOk);
    ZipEntrySource taken;
    ASSERT_EQ(ZipLastEntrySource(zip, &taken), ZipOk);
    // "good data" is 9 bytes, all read, so the source counts as whole.
    EXPECT_EQ(taken.bytesRead, 9u);
    EXPECT_TRUE(taken.whole);
    ASSERT_EQ(ZipCloseArchive(zip), ZipOk);

    ziptest::expectReadersAccept(archive);
    const auto entries = ziptest::readWithPython(archive);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "first.txt");
    EXPECT_EQ(entries[1].name, "last.txt");
}

TEST_F(ZipFixture, ASourceThatYieldsOtherThanAnnouncedIsRecordedAsRead) {
    struct Case {
        const char* name;
        std::string bytes;
        std::uint32_t announced;
        // An announced size of 0 means unknown.
        bool whole; // an unknown size counts whole when read to its end
    };
    const std::string archive = folder.file("a.zip");
    ZipHandle* zip = ZipCreateArchive(archive.c_str(), 0, ZipKindFileName);
    ASSERT_NE(zip, nullptr);
    const std::vector<Case> cases = {
        {"fewer.txt", "12345", 10, false},      {"more.txt", "123456789", 3, false},
        {"fewer.zip", "12345", 10, false},      {"more.zip", "123456789", 3, false},
        {"unknown.zip", "0123456789", 0, true}, {"exact.txt", "12345", 5, true}};
    for (const Case& c : cases) {
        const testsupport::PipeEnds ends = testsupport::makePipe();
        ASSERT_NE(ends.read, platform::kNoFileHandle);
        ASSERT_EQ(platform::writeFile(ends.write, c.bytes.data(), c.bytes.size()), c.bytes.size());
        // Closing the write end first lets the writer read the pipe to its end; these few bytes
        // fit in the pipe's buffer, so nothing blocks.
        platform::closeFile(ends.write);
        EXPECT_EQ(ZipAddEntry(zip, c.name, ZipOsHandle(ends.read), c.announced, ZipKindHandle),
                  ZipOk)
            << c.name;
        platform::closeFile(ends.read);
        ZipEntrySource taken;
        ASSERT_EQ(ZipLastEntrySource(zip, &taken), ZipOk);
        // The count is what the pipe gave, not what was announced: "more.txt" records 9 bytes
        // though 3 were announced.
        EXPECT_EQ(taken.bytesRead, c.bytes.size()) << c.name;
        EXPECT_EQ(taken.whole, c.whole) << c.name;
    }
    ASSERT_EQ(ZipCloseArchive(zip), ZipOk);

    ziptest::expectReadersAccept(archive);
    const auto entries = ziptest::readWithPython(archive);
    ASSERT_EQ(entries.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // The archive holds every byte the source gave, whatever size was announced, for stored
        // and deflated names alike.
        EXPECT_EQ(entries[i].data, cases[i].bytes) << cases[i].name;
        // Entries from handles get 0x80000000, with no permission bits.
        EXPECT_EQ(entries[i].externalAttributes, 0x80000000u) << cases[i].name;
    }
}
