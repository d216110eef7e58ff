#include "platform/FileHandle.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileFaults.h"

namespace platform {
namespace {

// Opens `path` without waiting (a named pipe would wait for its other end) and keeps the handle
// only when it is a regular file; then the handle blocks again as usual.
FileHandle openRegular(const Text& path, int flags, mode_t mode) {
    if (faults::fails(FileOperation::Open)) {
        return kNoFileHandle;
    }
    const int fd = ::open(toUtf8(path).c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) {
        if (errno == ENXIO) {
            errno = EINVAL; // a named pipe without a reader, or a device: no regular file
        }
        return kNoFileHandle;
    }
    struct stat info {};
    int error = 0;
    if (::fstat(fd, &info) != 0) {
        error = errno;
    } else if (!S_ISREG(info.st_mode)) {
        error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    } else if (::fcntl(fd, F_SETFL, (flags & O_APPEND)) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::close(fd);
        errno = error;
        return kNoFileHandle;
    }
    return fd;
}

// True when `value` fits the system's signed file offsets; else false with errno EINVAL.
bool fitsOffset(std::uint64_t value) {
    if (value > static_cast<std::uint64_t>(INT64_MAX)) {
        errno = EINVAL;
        return false;
    }
    return true;
}

} // namespace

FileHandle createFileExclusive(const Text& path) {
    const int fd = openRegular(path, O_WRONLY | O_CREAT | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        return kNoFileHandle;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ftruncate(fd, 0) != 0) {
        closeKeepingErrno(fd);
        return kNoFileHandle;
    }
    return fd;
}

FileHandle openFileForReading(const Text& path) {
    return openRegular(path, O_RDONLY, 0);
}

FileHandle openFileForWriting(const Text& path, bool append) {
    const int fd = openRegular(path, O_WRONLY | O_CREAT | (append ? O_APPEND : 0), 0666);
    // Emptied only now: a pipe or a device was refused before anything was cut.
    if (fd >= 0 && !append && ::ftruncate(fd, 0) != 0) {
        closeKeepingErrno(fd);
        return kNoFileHandle;
    }
    return fd;
}

std::optional<std::size_t> readFile(FileHandle handle, void* buffer, std::size_t size) {
    const auto allowed = faults::nextRead(size);
    if (!allowed) {
        return std::nullopt;
    }
    for (;;) {
        const ssize_t n = ::read(handle, buffer, *allowed);
        if (n >= 0) {
            return static_cast<std::size_t>(n);
        }
        if (errno != EINTR) {
            return std::nullopt;
        }
    }
}

std::size_t writeFile(FileHandle handle, const void* data, std::size_t size) {
    const auto fault = faults::next(FileOperation::Write);
    const std::size_t allowed = fault.error != 0 ? std::min(size, fault.bytes) : size;
    const auto* bytes = static_cast<const char*>(data);
    std::size_t written = 0;
    while (written < allowed) {
        const ssize_t n = ::write(handle, bytes + written, allowed - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return written;
        }
        written += static_cast<std::size_t>(n);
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
    return ::lseek(handle, static_cast<off_t>(position), SEEK_SET) >= 0;
}

std::optional<std::uint64_t> filePosition(FileHandle handle) {
    const off_t position = ::lseek(handle, 0, SEEK_CUR);
    if (position < 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(position);
}

bool truncateFile(FileHandle handle, std::uint64_t size) {
    if (faults::fails(FileOperation::Truncate) || !fitsOffset(size)) {
        return false;
    }
    for (;;) {
        if (::ftruncate(handle, static_cast<off_t>(size)) == 0) {
            return true;
        }
        if (errno != EINTR) {
            return false;
        }
    }
}

bool syncFile(FileHandle handle) {
    if (faults::fails(FileOperation::Sync)) {
        return false;
    }
    return ::fsync(handle) == 0;
}

FileHandle duplicateHandle(FileHandle handle) {
    const int fd = ::fcntl(handle, F_DUPFD_CLOEXEC, 0);
    return fd < 0 ? kNoFileHandle : fd;
}

bool closeFile(FileHandle handle) {
    // Linux releases the descriptor even when close reports EINTR, so it is never retried.
    return ::close(handle) == 0;
}

void closeKeepingErrno(FileHandle handle) {
    const int error = errno;
    closeFile(handle);
    errno = error;
}

std::FILE* openStream(FileHandle handle, const char* mode) {
    return ::fdopen(static_cast<int>(handle), mode);
}

} // namespace platform
