/*
 * Takes away a folder's write bits, and when running as root also sets the Linux immutable flag
 * through the file system ioctl. It then tests the result by creating a probe file. The destructor
 * clears the flag first, and only if it was set, then restores the saved mode.
 */
#include "support/ReadOnlyFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {
namespace {

bool setImmutable(const std::string& path, bool on) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

} // namespace

ReadOnlyFolder::ReadOnlyFolder(std::string path) : path_(std::move(path)) {
    struct stat info {};
    if (::stat(path_.c_str(), &info) == 0) {
        // If stat fails, the default 0755 stays as the mode to restore.
        mode_ = info.st_mode & 07777;
    }
    ::chmod(path_.c_str(), mode_ & ~0222u); // only the write bits go
    if (::geteuid() == 0) {
        immutable_ = setImmutable(path_, true);
    }
    // O_EXCL makes the probe fail rather than open a leftover file; a created probe is removed at
    // once.
    const std::string probe = path_ + "/.probe";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        ::unlink(probe.c_str());
    } else {
        refusal_ = errno;
    }
    effective_ = fd < 0;
}

ReadOnlyFolder::~ReadOnlyFolder() {
    if (immutable_) {
        setImmutable(path_, false);
    }
    ::chmod(path_.c_str(), mode_);
}

} // namespace testsupport
