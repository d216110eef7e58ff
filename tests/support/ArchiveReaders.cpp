/*
 * Runs outside archive readers through the shell and turns what they print into test results.
 * runCommand runs a command line through popen with standard error merged into standard output,
 * and the other functions build their command lines on it from quoted arguments. readWithPython
 * runs the embedded Python script over the archive, parses its tab-separated lines into ReadEntry
 * values, and reads each entry's data back from a numbered file in a temporary folder.
 * expectReadersAccept has unzip, 7zz and Python each test the archive, and unzipModificationTime
 * picks the UT time out of unzip's verbose listing.
 */
#include "support/ArchiveReaders.h"

#include <array>
#include <cstdio>
#include <sstream>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "support/FileBytes.h"
#include "support/TempFolder.h"

namespace ziptest {
namespace {

// Prints one line per entry: its fields, tab-separated, and the hex of its extra field; writes
// each entry's data to OUT/<index>.
constexpr const char* kListScript = R"(
import sys, zipfile
archive, out = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(archive) as zf:
    for index, info in enumerate(zf.infolist()):
        if out:
            with open('%s/%d' % (out, index), 'wb') as f:
                f.write(zf.read(info))
        fields = [info.filename.encode('cp437', 'surrogateescape').hex(), info.compress_type,
                  info.flag_bits, info.CRC, info.compress_size, info.file_size,
                  info.external_attr, info.create_system * 256 + info.create_version,
                  info.extract_version, '%04d-%02d-%02d %02d:%02d:%02d' % info.date_time,
                  info.extra.hex(), info.header_offset]
        print('\t'.join(str(x) for x in fields))
)";

// Two hex digits make one byte, so "4142" gives "AB". An odd trailing digit is dropped, and an
// empty field gives an empty string.
std::string fromHex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

} // namespace

// Single quotes make every character literal to a POSIX shell, and each quote inside is spelled as
// close, escaped quote, reopen. For example, it's becomes 'it'\''s'.
std::string quoted(const std::string& argument) {
    std::string result = "'";
    for (const char c : argument) {
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return result + "'";
}

CommandResult runCommand(const std::string& commandLine) {
    CommandResult result;
    FILE* pipe = ::popen((commandLine + " 2>&1").c_str(), "r");
    // When popen cannot start a shell, the result keeps status -1 and empty output.
    if (pipe == nullptr) {
        return result;
    }
    std::array<char, 4096> chunk;
    std::size_t n = 0;
    while ((n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) {
        result.output.append(chunk.data(), n);
    }
    const int status = ::pclose(pipe);
    // A command ended by a signal also reports -1. A program the shell cannot find exits 127,
    // which shows as a nonzero status.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::vector<ReadEntry> readWithPython(const std::string& archive, bool withData) {
    testsupport::TempFolder out;
    const CommandResult listed =
        runCommand("/usr/bin/python3 -c " + quoted(kListScript) + " " + quoted(archive) + " " +
                   quoted(withData ? out.path() : ""));
    std::vector<ReadEntry> entries;
    if (listed.status != 0) {
        ADD_FAILURE() << "Python's zipfile refuses " << archive << ":\n" << listed.output;
        return entries;
    }
    std::istringstream lines(listed.output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::vector<std::string> f;
        std::string field;
        while (std::getline(fields, field, '\t')) {
            f.push_back(field);
        }
        // A short line is padded with empty fields so that f[11] exists. An empty numeric field
        // then makes std::stoi or std::stoul throw std::invalid_argument.
        f.resize(12);
        ReadEntry entry;
        // Names arrive as the hex of their cp437 bytes with surrogateescape, so each name byte
        // comes back unchanged whatever its encoding, and a tab inside a name cannot split the
        // line.
        entry.name = fromHex(f[0]);
        entry.method = std::stoi(f[1]);
        entry.flags = std::stoi(f[2]);
        entry.crc = static_cast<std::uint32_t>(std::stoul(f[3]));
        entry.compressedSize = static_cast<std::uint32_t>(std::stoul(f[4]));
        entry.size = static_cast<std::uint32_t>(std::stoul(f[5]));
        entry.externalAttributes = static_cast<std::uint32_t>(std::stoul(f[6]));
        entry.madeBy = std::stoi(f[7]);
        entry.versionNeeded = std::stoi(f[8]);
        entry.dateTime = f[9];
        entry.extra = fromHex(f[10]);
        entry.headerOffset = static_cast<std::uint32_t>(std::stoul(f[11]));
        if (withData) {
            // The script names each data file by the entry's index in infolist. That index equals
            // entries.size() here, because lines are pushed in the order they were printed.
            entry.data = testsupport::readBytes(out.file(std::to_string(entries.size())));
        }
        entries.push_back(entry);
    }
    return entries;
}

void expectReadersAccept(const std::string& archive) {
    const CommandResult unzip = runCommand("unzip -t " + quoted(archive));
    EXPECT_EQ(unzip.status, 0) << "unzip -t:\n" << unzip.output;
    const CommandResult sevenZip = runCommand("7zz t " + quoted(archive));
    EXPECT_EQ(sevenZip.status, 0) << "7zz t:\n" << sevenZip.output;
    // An archive behind other data (a handle target's prefix) is announced, not a fault.
    const bool behindPrefix = sevenZip.output.find("open with offset") != std::string::npos;
    EXPECT_TRUE(behindPrefix || sevenZip.output.find("WARNING") == std::string::npos)
        << "7zz t:\n"
        << sevenZip.output;
    const CommandResult python =
        runCommand("/usr/bin/python3 -c 'import sys, zipfile; "
                   "sys.exit(zipfile.ZipFile(sys.argv[1]).testzip() is not None)' " +
                   quoted(archive));
    // The script exits 1 when testzip names a bad member and 0 when every CRC checks. An exception
    // while opening the archive exits nonzero as well.
    EXPECT_EQ(python.status, 0) << "Python testzip:\n" << python.output;
}

std::string unzipModificationTime(const std::string& archive, const std::string& entry) {
    const CommandResult details =
        runCommand("unzip -Z -v " + quoted(archive) + " " + quoted(entry));
    const std::string marker = "(UT extra field modtime):";
    const std::size_t at = details.output.find(marker);
    if (at == std::string::npos) {
        return "";
    }
    // Skips the spaces after the marker; the value runs to the end of that line. When no newline
    // follows, end is npos and substr takes the rest of the output.
    std::size_t begin = details.output.find_first_not_of(' ', at + marker.size());
    const std::size_t end = details.output.find('\n', begin);
    return details.output.substr(begin, end - begin);
}

} // namespace ziptest
