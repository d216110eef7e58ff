#include "platform/FileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>

#include "platform/FileFaults.h"

namespace platform {

std::optional<FileLock> FileLock::tryLock(const Text& path) {
    if (faults::fails(FileOperation::Open)) {
        return std::nullopt;
    }
    // Close-on-exec: a child that lives on (gpg's agent) must not keep the lock after the run.
    const int fd = ::open(toUtf8(path).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return std::nullopt;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        closeKeepingErrno(fd);
        return std::nullopt;
    }
    return FileLock(fd);
}

} // namespace platform
