/*
 * Implements the platform file-handle calls over Win32 handles, reporting failures through errno.
 * Every open goes through openRegular, which refuses anything but a disk file and, where asked, a
 * link; callers that empty a file do so only after that check. Reads and writes take at most 1 GiB
 * per system call so a count fits a DWORD. Before the system is touched, the faults calls can make
 * an operation fail or stop short. openStream hands a handle over to a C stream, closing the
 * caller's handle only once the stream exists.
 */
#include "platform/FileHandle.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <io.h>

#include "WinApi.h"
#include "platform/FileFaults.h"

namespace platform {
namespace {

// Lets other handles read, write, delete or rename the file while this one is open.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens `path` and keeps the handle only when it is a disk file: a folder, a pipe or a device is
// refused. A link at the path is opened itself, not followed, when `followLinks` is false.
FileHandle openRegular(const Text& path, DWORD access, DWORD share, DWORD disposition,
                       bool followLinks) {
    if (faults::fails(FileOperation::Open)) {
        return kNoFileHandle;
    }
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder at all, so a folder
    // reaches the checks below and is refused as EISDIR rather than failing with an access error.
    const DWORD flags = FILE_ATTRIBUTE_NORMAL | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    HANDLE handle = ::CreateFileW(win::wide(path).c_str(), access, share, nullptr, disposition,
                                  flags | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        win::setErrnoFromLastError();
        return kNoFileHandle;
    }
    // Each check records its errno here, and the handle is closed before errno is set, so
    // CloseHandle cannot overwrite the reason.
    int error = 0;
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        error = EINVAL;
    } else if (!::GetFileInformationByHandle(handle, &info)) {
        win::setErrnoFromLastError();
        error = errno;
    } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        error = EISDIR;
    } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        error = ELOOP; // a link where none may be followed
    }
    if (error != 0) {
        ::CloseHandle(handle);
        errno = error;
        return kNoFileHandle;
    }
    return win::fileHandleOf(handle);
}

bool fitsOffset(std::uint64_t value) {
    // LONGLONG is signed: a value above INT64_MAX would turn negative, so it fails with EINVAL
    // instead.
    if (value > static_cast<std::uint64_t>(INT64_MAX)) {
        errno = EINVAL;
        return false;
    }
    return true;
}

} // namespace

FileHandle createFileExclusive(const Text& path) {
    // No sharing for writers: a second exclusive creation fails instead of mixing bytes in.
    const FileHandle handle =
        openRegular(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_ALWAYS, false);
    if (handle == kNoFileHandle) {
        return kNoFileHandle;
    }
    // If emptying fails, the handle is closed with the truncate's errno kept.
    if (!truncateFile(handle, 0)) {
        closeKeepingErrno(handle);
        return kNoFileHandle;
    }
    return handle;
}

FileHandle openFileForReading(const Text& path) {
    return openRegular(path, GENERIC_READ, kShareAll, OPEN_EXISTING, true);
}

FileHandle openFileForWriting(const Text& path, bool append) {
    // Append-only access makes the system put every write at the end, as O_APPEND does.
    const DWORD access =
        append ? FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE : GENERIC_WRITE;
    const FileHandle handle = openRegular(path, access, kShareAll, OPEN_ALWAYS, true);
    // Emptied only now: a pipe or a device was refused before anything was cut.
    if (handle != kNoFileHandle && !append && !truncateFile(handle, 0)) {
        closeKeepingErrno(handle);
        return kNoFileHandle;
    }
    return handle;
}

std::optional<std::size_t> readFile(FileHandle handle, void* buffer, std::size_t size) {
    // A nullopt from the faults call is a failure; otherwise it may lower the count to read.
    const auto allowed = faults::nextRead(size);
    if (!allowed) {
        return std::nullopt;
    }
    DWORD read = 0;
    // At most 1 GiB per call, so the count fits a DWORD; asking for 3 GiB returns at most 1 GiB, a
    // short count.
    const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(*allowed, 1u << 30));
    if (!::ReadFile(win::handleOf(handle), buffer, asked, &read, nullptr)) {
        // A pipe whose writer has closed and the end of the file both read as 0 bytes, the
        // end-of-data result.
        if (::GetLastError() == ERROR_BROKEN_PIPE || ::GetLastError() == ERROR_HANDLE_EOF) {
            return 0;
        }
        win::setErrnoFromLastError();
        return std::nullopt;
    }
    return read;
}

std::size_t writeFile(FileHandle handle, const void* data, std::size_t size) {
    const auto fault = faults::next(FileOperation::Write);
    // With a fault set, only fault.bytes are written: for size 100 and bytes 40, it writes 40,
    // then errno becomes fault.error and 40 is returned.
    const std::size_t allowed = fault.error != 0 ? std::min(size, fault.bytes) : size;
    const auto* bytes = static_cast<const char*>(data);
    std::size_t written = 0;
    while (written < allowed) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(allowed - written, 1u << 30));
        DWORD n = 0;
        if (!::WriteFile(win::handleOf(handle), bytes + written, chunk, &n, nullptr)) {
            win::setErrnoFromLastError();
            return written;
        }
        // A write that takes nothing would loop for ever; the short count is returned instead.
        if (n == 0) {
            return written;
        }
        written += n;
    }
    if (written < size) {
        errno = fault.error;
    }
    return written;
}

bool seekFile(FileHandle handle, std::uint64_t position) {
    if (faults::fails(FileOperation::Seek) || !fitsOffset(position)) {
        return false;
    }
    LARGE_INTEGER distance{};
    distance.QuadPart = static_cast<LONGLONG>(position);
    // A pipe or a device has no position to move, so it fails with ESPIPE.
    if (::GetFileType(win::handleOf(handle)) != FILE_TYPE_DISK ||
        !::SetFilePointerEx(win::handleOf(handle), distance, nullptr, FILE_BEGIN)) {
        errno = ESPIPE;
        return false;
    }
    return true;
}

std::optional<std::uint64_t> filePosition(FileHandle handle) {
    LARGE_INTEGER position{};
    // Moving by zero from FILE_CURRENT only reports where the pointer is.
    if (::GetFileType(win::handleOf(handle)) != FILE_TYPE_DISK ||
        !::SetFilePointerEx(win::handleOf(handle), LARGE_INTEGER{}, &position, FILE_CURRENT)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(position.QuadPart);
}

bool truncateFile(FileHandle handle, std::uint64_t size) {
    if (faults::fails(FileOperation::Truncate) || !fitsOffset(size)) {
        return false;
    }
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    if (!::SetFileInformationByHandle(win::handleOf(handle), FileEndOfFileInfo, &end, sizeof end)) {
        win::setErrnoFromLastError();
        return false;
    }
    return true;
}

bool syncFile(FileHandle handle) {
    if (faults::fails(FileOperation::Sync)) {
        return false;
    }
    if (!::FlushFileBuffers(win::handleOf(handle))) {
        win::setErrnoFromLastError();
        return false;
    }
    return true;
}

FileHandle duplicateHandle(FileHandle handle) {
    HANDLE copy = nullptr;
    const HANDLE process = ::GetCurrentProcess();
    // Same access, not inheritable; kNoFileHandle is refused without duplicating anything.
    if (handle == kNoFileHandle || !::DuplicateHandle(process, win::handleOf(handle), process,
                                                      &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
        win::setErrnoFromLastError();
        return kNoFileHandle;
    }
    return win::fileHandleOf(copy);
}

bool closeFile(FileHandle handle) {
    if (!::CloseHandle(win::handleOf(handle))) {
        win::setErrnoFromLastError();
        return false;
    }
    return true;
}

void closeKeepingErrno(FileHandle handle) {
    // Keeps the errno of the failure that made the caller close, which closeFile could overwrite.
    const int error = errno;
    closeFile(handle);
    errno = error;
}

std::FILE* openStream(FileHandle handle, const char* mode) {
    // The stream takes a duplicate, so that on a failure the caller's handle stays open.
    const FileHandle copy = duplicateHandle(handle);
    if (copy == kNoFileHandle) {
        return nullptr;
    }
    // The mode's first letter picks the descriptor flags, "r" read-only and "a" appending;
    // _O_BINARY turns off newline translation.
    const int flags = mode[0] == 'r' ? _O_RDONLY : mode[0] == 'a' ? _O_APPEND : 0;
    const int fd = ::_open_osfhandle(copy, flags | _O_BINARY);
    if (fd < 0) {
        // No descriptor owns the copy yet, so it is closed here.
        closeKeepingErrno(copy);
        return nullptr;
    }
    std::FILE* stream = ::_fdopen(fd, mode);
    if (stream == nullptr) {
        const int error = errno;
        ::_close(fd);
        errno = error;
        return nullptr;
    }
    // The caller's handle is closed only on success, since the stream now holds the open copy.
    closeFile(handle);
    return stream;
}

} // namespace platform
