#pragma once
// Open files of the operating system, for the archive writer's targets and sources, the log, the
// profile file and copies.
//
// A handle is the system's own, held in an integer as wide as a pointer: a file descriptor on
// POSIX systems. 0 may be a real handle (standard input); the value with all bits set (-1) is the
// one that stands for "no handle". Every function takes
// `Text` paths (Windows-1250) and converts them for the system; none throws. On a failure errno
// tells the reason. Every operation passes the fault switch (FileFaults.h).
//
// Opening by path never blocks and takes regular files only: a named pipe, a device, a socket
// or a folder is refused (errno EINVAL, or EISDIR for a folder), so that nothing can hang a run
// by waiting for a writer or by yielding bytes without end.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "platform/Text.h"

namespace platform {

using FileHandle = std::intptr_t;
inline constexpr FileHandle kNoFileHandle = -1;

// Creates `path` for writing only, or empties the regular file that is there. The file is locked
// for as long as the handle is open, and a second `createFileExclusive` on it fails instead of
// mixing its bytes in; an existing file is emptied only once the lock is held. A new file is
// readable by its owner only. A symbolic link at `path` is refused, so that a link planted in a
// shared temporary folder cannot redirect the write. kNoFileHandle on failure.
FileHandle createFileExclusive(const Text& path);

// Opens an existing regular file for reading while others may go on reading and writing it.
// kNoFileHandle on failure.
FileHandle openFileForReading(const Text& path);

// Opens the regular file `path` for writing, creating it (mode 0666 less the umask) when it is
// missing: emptied, or with every write going to its end when `append` is true. kNoFileHandle on
// failure.
FileHandle openFileForWriting(const Text& path, bool append);

// One read of up to `size` bytes (repeated only when a signal interrupts it): the count read,
// 0 at the end of the file, nullopt on a failure. Fewer bytes than asked are no failure.
std::optional<std::size_t> readFile(FileHandle handle, void* buffer, std::size_t size);

// Writes all `size` bytes, repeating short and interrupted writes, until done or the system
// refuses. Returns how many bytes were written; less than `size` means a failure.
std::size_t writeFile(FileHandle handle, const void* data, std::size_t size);

// Moves to `position` bytes from the start of the file. False when the handle cannot seek.
bool seekFile(FileHandle handle, std::uint64_t position);

// The current position from the start of the file; nullopt when the handle cannot seek.
std::optional<std::uint64_t> filePosition(FileHandle handle);

// Cuts the file (or lengthens it with zeros) to `size` bytes; the position stays. False on a
// failure, and for a handle that is not open for writing on a regular file.
bool truncateFile(FileHandle handle, std::uint64_t size);

// Waits until what was written through the handle is on the disk. False on a failure (written
// data may then be lost).
bool syncFile(FileHandle handle);

// A second handle on the same open file, with the same access and position, that is closed on
// its own. kNoFileHandle on failure (a handle that is not open included).
FileHandle duplicateHandle(FileHandle handle);

// Closes the handle. False when the system reports a failure, which for a written file means
// that data may be lost; the handle is gone in both cases.
bool closeFile(FileHandle handle);

// Closes the handle after a failure and leaves errno as that failure set it.
void closeKeepingErrno(FileHandle handle);

// A C stream over the open handle, with the fopen `mode` ("rb", "wb", "ab"); closing the stream
// closes the handle. Null on a failure (errno set); the handle then stays open.
std::FILE* openStream(FileHandle handle, const char* mode);

} // namespace platform
