#pragma once
// An exclusive lock held on a file for as long as the object lives, so that two processes never
// do the same work at once. The system releases it when the process ends in any way, a kill
// included, so a run that was killed never blocks the next one.

#include <optional>

#include "platform/FileHandle.h"
#include "platform/Text.h"

namespace platform {

class FileLock {
public:
    // Takes the lock on `path`, creating the file (mode 0600) when it is missing, without
    // waiting. nullopt when another holder has it (errno EWOULDBLOCK) or when the file cannot be
    // made or opened (errno tells why; a symbolic link at `path` is refused). The lock is not
    // passed on to child processes.
    static std::optional<FileLock> tryLock(const Text& path);

    FileLock(FileLock&& other) noexcept : handle_(other.handle_) { other.handle_ = kNoFileHandle; }
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock(); // releases the lock

private:
    explicit FileLock(FileHandle handle) : handle_(handle) {}

    FileHandle handle_;
};

} // namespace platform
