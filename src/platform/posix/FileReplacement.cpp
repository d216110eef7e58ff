/*
 * Replaces a file by writing a new one beside it. begin creates a uniquely named temporary in the
 * target's folder and keeps its handle. keepPermissionsOfTarget copies the owner and mode onto it,
 * and renameOverTarget swaps it in with one rename. discard closes and removes the temporary.
 * Keeping the temporary in the same folder keeps the rename on one file system.
 */
#include "platform/FileReplacement.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileFaults.h"
#include "platform/Paths.h"

namespace platform {

std::unique_ptr<FileReplacement> FileReplacement::begin(const Text& target) {
    if (faults::fails(FileOperation::Open)) {
        return nullptr;
    }
    std::string temporary =
        toUtf8(folderWithSeparator(target) + TemporaryNameStem(fileNamePart(target))) +
        std::string(kTemporarySuffix);
    // mkostemp rewrites the template in place, so afterwards `temporary` holds the name that was
    // actually created.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC); // created with mode 0600
    if (fd < 0) {
        return nullptr;
    }
    return std::unique_ptr<FileReplacement>(
        new FileReplacement(folderWithSeparator(target), toUtf8(target), std::move(temporary), fd));
}

void FileReplacement::discard() {
    // errno is saved and restored so that cleanup after a failure leaves the caller the failure's
    // own errno.
    const int error = errno;
    if (handle_ != kNoFileHandle) {
        ::close(handle_);
        handle_ = kNoFileHandle;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        // Cleared so that a second discard unlinks nothing.
        temporary_.clear();
    }
    errno = error;
}

bool FileReplacement::keepPermissionsOfTarget() {
    struct stat target {};
    if (::stat(target_.c_str(), &target) != 0) {
        // With no target there is nothing to copy, and that counts as success.
        return errno == ENOENT;
    }
    // The chown result is ignored: an account that cannot give a file away still gets the mode
    // copied.
    [[maybe_unused]] const int owned = ::fchown(handle_, target.st_uid, target.st_gid);
    // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
    return ::fchmod(handle_, target.st_mode & 07777) == 0;
}

bool FileReplacement::renameOverTarget() {
    return ::rename(temporary_.c_str(), target_.c_str()) == 0;
}

} // namespace platform
