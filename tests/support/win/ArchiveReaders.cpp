// The archive readers of a Windows build, which cannot start the Linux ones: the tests' own
// reading of the format (the directory, each local header, the data inflated by the tests' own
// decoder, its CRC-32 computed bit by bit), and every archive a test reads or tests is left for
// the Linux readers, which judge it after the test (support/LinuxJudges.h).

#include "support/ArchiveReaders.h"

#include <cstdio>
#include <ctime>

#include <gtest/gtest.h>

#include "StreamAnalyzer.h"
#include "support/FileBytes.h"
#include "support/LinuxJudges.h"

namespace ziptest {
namespace {

std::uint32_t le(const std::string& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = value << 8 | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

std::uint32_t crcOf(const std::string& data) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (const char c : data) {
        crc ^= static_cast<std::uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
        }
    }
    return ~crc;
}

std::string dosDateTime(std::uint32_t date, std::uint32_t time) {
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", 1980 + (date >> 9),
                  (date >> 5) & 15, date & 31, time >> 11, (time >> 5) & 63, (time & 31) * 2);
    return text;
}

// The name under which the archive is left for the Linux judges: numbered, so that a later
// state of the same file keeps the earlier one, and ending in `ending` (.zip: every reader tests
// it; .zip.python: Python's zipfile reads it), by which they know what to do.
std::string judgedName(const std::string& path, const std::string& ending) {
    static int left = 0;
    const std::size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.ends_with(".zip")) {
        name.resize(name.size() - 4);
    }
    return std::to_string(++left) + "-" + name + ending;
}

// Reads the directory and, with `withData`, every entry's data through its local header.
// Returns false and says why in `why` at the first thing a reader would refuse.
bool readArchive(const std::string& bytes, bool withData, std::vector<ReadEntry>& entries,
                 std::string& why) {
    const std::size_t end = bytes.rfind(std::string("PK\x05\x06", 4));
    if (end == std::string::npos || end + 22 > bytes.size()) {
        why = "no end of central directory";
        return false;
    }
    const std::uint32_t count = le(bytes, end + 10, 2);
    const std::uint32_t directorySize = le(bytes, end + 12, 4);
    const std::uint32_t directoryOffset = le(bytes, end + 16, 4);
    if (directoryOffset + std::size_t{directorySize} > end) {
        why = "the directory lies past its end record";
        return false;
    }
    // Bytes before the archive (a handle target's prefix) shift every offset, as readers allow.
    const std::size_t shift = end - directorySize - directoryOffset;
    std::size_t at = shift + directoryOffset;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (at + 46 > end || bytes.compare(at, 4, "PK\x01\x02") != 0) {
            why = "entry " + std::to_string(i) + ": no central header";
            return false;
        }
        ReadEntry entry;
        entry.madeBy = static_cast<int>(le(bytes, at + 4, 2));
        entry.versionNeeded = static_cast<int>(le(bytes, at + 6, 2));
        entry.flags = static_cast<int>(le(bytes, at + 8, 2));
        entry.method = static_cast<int>(le(bytes, at + 10, 2));
        entry.dateTime = dosDateTime(le(bytes, at + 14, 2), le(bytes, at + 12, 2));
        entry.crc = le(bytes, at + 16, 4);
        entry.compressedSize = le(bytes, at + 20, 4);
        entry.size = le(bytes, at + 24, 4);
        const std::uint32_t nameSize = le(bytes, at + 28, 2);
        const std::uint32_t extraSize = le(bytes, at + 30, 2);
        const std::uint32_t commentSize = le(bytes, at + 32, 2);
        entry.externalAttributes = le(bytes, at + 38, 4);
        entry.headerOffset = le(bytes, at + 42, 4);
        entry.name = bytes.substr(at + 46, nameSize);
        entry.extra = bytes.substr(at + 46 + nameSize, extraSize);
        at += 46 + nameSize + extraSize + commentSize;
        if (at > end) {
            why = entry.name + ": the central header runs past the directory";
            return false;
        }
        if (withData) {
            const std::size_t local = shift + entry.headerOffset;
            if (local + 30 > end || bytes.compare(local, 4, "PK\x03\x04") != 0 ||
                bytes.compare(local + 30, le(bytes, local + 26, 2), entry.name) != 0) {
                why = entry.name + ": no local header of that name at its offset";
                return false;
            }
            const std::size_t data =
                local + 30 + le(bytes, local + 26, 2) + le(bytes, local + 28, 2);
            if (data + entry.compressedSize > end) {
                why = entry.name + ": its data runs past the archive";
                return false;
            }
            const std::string stored = bytes.substr(data, entry.compressedSize);
            if (entry.method == 8) {
                const deflatetest::StreamReport inflated = deflatetest::inspect_stream(stored);
                if (!inflated.ok || inflated.bytes_used != stored.size()) {
                    why = entry.name + ": its data does not inflate: " + inflated.error;
                    return false;
                }
                entry.data = inflated.output;
            } else if (entry.method == 0) {
                entry.data = stored;
            } else {
                why = entry.name + ": unknown method " + std::to_string(entry.method);
                return false;
            }
            if (entry.data.size() != entry.size || crcOf(entry.data) != entry.crc) {
                why = entry.name + ": its size or CRC-32 is not that of its data";
                return false;
            }
        }
        entries.push_back(entry);
    }
    return true;
}

} // namespace

std::vector<ReadEntry> readWithPython(const std::string& archive, bool withData) {
    std::vector<ReadEntry> entries;
    std::string why;
    const std::string bytes = testsupport::readBytes(archive);
    if (!readArchive(bytes, withData, entries, why)) {
        ADD_FAILURE() << "the tests' reader refuses " << archive << ": " << why;
    }
    testsupport::leaveForLinuxJudges(judgedName(archive, ".zip.python"), bytes);
    return entries;
}

void expectReadersAccept(const std::string& archive) {
    std::vector<ReadEntry> entries;
    std::string why;
    const std::string bytes = testsupport::readBytes(archive);
    EXPECT_TRUE(readArchive(bytes, true, entries, why)) << archive << ": " << why;
    testsupport::leaveForLinuxJudges(judgedName(archive, ".zip"), bytes);
}

std::string unzipModificationTime(const std::string& archive, const std::string& entry) {
    std::vector<ReadEntry> entries;
    std::string why;
    if (!readArchive(testsupport::readBytes(archive), false, entries, why)) {
        return "";
    }
    for (const ReadEntry& read : entries) {
        // The central "UT" field: its tag, size 5, flags with the modification time, the time.
        if (read.name != entry || read.extra.size() < 9 || read.extra.compare(0, 2, "UT") != 0 ||
            (read.extra[4] & 1) == 0) {
            continue;
        }
        const std::time_t moment = static_cast<std::int32_t>(le(read.extra, 5, 4));
        std::tm local{};
        if (::localtime_s(&local, &moment) != 0) {
            return "";
        }
        char text[64];
        std::strftime(text, sizeof text, "%Y %b %d %H:%M:%S local", &local);
        std::string shown = text;
        if (shown[9] == '0') { // unzip shows the day without a leading zero
            shown.erase(9, 1);
        }
        return shown;
    }
    return "";
}

} // namespace ziptest
