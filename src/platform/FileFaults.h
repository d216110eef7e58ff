#pragma once
// The fault switch: tests make chosen calls of the platform's file operations fail on purpose, so
// that every error path can be walked without a broken disk.
//
// It works like the test clock: in the program nobody arms it, and each file operation pays one
// test of a flag. A test arms it by making a FileFaults object; from then on the platform counts
// the calls of every operation, from 1, and fails the calls the test chose, until the object is
// destroyed. One FileFaults at a time, on the thread that does the file operations.
//
//   platform::FileFaults faults;
//   faults.fail(platform::FileOperation::Write, 2, ENOSPC); // the second write finds a full disk
//   ... run the code under test ...
//   EXPECT_EQ(faults.calls(platform::FileOperation::Write), 2);
//
// A test that does not know how many calls a run makes arms the switch once without faults,
// runs, reads `calls`, and then walks a table of operation × call number × error.
//
// Which calls count as which operation (all functions of namespace platform):
//   Open          createFileExclusive, openFileForReading, openFileForWriting, TextFile::open,
//                 and the temporary file of a FileReplacement (settings, copies)
//   Read          readFile (also inside copyFile and the reading of an INI file), TextFile::read
//   Write         writeFile (also inside copies and replacements), TextFile::write
//   Seek          seekFile, TextFile::seek
//   Truncate      truncateFile
//   Sync          syncFile; a FileReplacement's flush of the file and then of its folder
//   Rename        renameFile; the rename that completes a FileReplacement
//   Delete        deleteFile
//   Copy          copyFile as a whole (its opens, reads, writes, syncs and rename count as well)
//   CreateFolder  createFolder
// A failed call fails as the system call would have: the function returns its failure value and
// errno holds the chosen error.

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <limits>
#include <optional>

namespace platform {

enum class FileOperation {
    Open,
    Read,
    Write,
    Seek,
    Truncate,
    Sync,
    Rename,
    Delete,
    Copy,
    CreateFolder
};
inline constexpr std::size_t kFileOperationCount = 10;

// "Open", "Read", ... for test messages.
const char* fileOperationName(FileOperation operation);

class FileFaults {
public:
    FileFaults();  // arms the switch: every count starts at 0, no call fails yet
    ~FileFaults(); // disarms it
    FileFaults(const FileFaults&) = delete;
    FileFaults& operator=(const FileFaults&) = delete;

    // The `call`th call of `operation` (1 is the first) fails with `error`.
    void fail(FileOperation operation, int call, int error = EIO);
    // Every call of `operation` from the `call`th on fails with `error` (a disk that stays full).
    void failFrom(FileOperation operation, int call, int error = EIO);
    // The `call`th read delivers at most `bytes` bytes, without a failure.
    void shortRead(int call, std::size_t bytes);
    // The `call`th write writes `bytes` bytes and then fails with `error`, as a disk that fills
    // up in the middle of a write.
    void shortWrite(int call, std::size_t bytes, int error = ENOSPC);

    // The calls of `operation` since the switch was armed, failed ones included.
    int calls(FileOperation operation) const;
};

// What the platform's file operations ask the switch; not for use outside the platform layer.
namespace faults {

struct Injected {
    int error = 0; // the errno to fail with; 0: the call goes ahead
    // A read or write moves at most this many bytes (and a write then fails with `error`).
    std::size_t bytes = std::numeric_limits<std::size_t>::max();
};

extern bool armed;
Injected countCall(FileOperation operation);

// Counts one call of `operation` and says what the test chose for it.
inline Injected next(FileOperation operation) {
    return armed ? countCall(operation) : Injected{};
}

// Counts one call of `operation`; true, with errno set, when the test chose it to fail.
inline bool fails(FileOperation operation) {
    const Injected fault = next(operation);
    if (fault.error != 0) {
        errno = fault.error;
    }
    return fault.error != 0;
}

// Counts one read of up to `size` bytes: how many it may deliver, or nullopt, with errno set,
// when the test chose it to fail.
inline std::optional<std::size_t> nextRead(std::size_t size) {
    const Injected fault = next(FileOperation::Read);
    if (fault.error != 0) {
        errno = fault.error;
        return std::nullopt;
    }
    return std::min(size, fault.bytes);
}

} // namespace faults
} // namespace platform
