#include "platform/FileReplacement.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "platform/FileFaults.h"
#include "platform/Paths.h"

namespace platform {
namespace {

// Temporary names add seven characters to the target's name; a long name is shortened first so
// that the result stays within the file system's 255 bytes.
constexpr std::size_t kLongestNameKept = 200;

std::string temporaryPattern(const std::string& target) {
    return folderWithSeparator(target) + fileNamePart(target).substr(0, kLongestNameKept) +
           ".XXXXXX";
}

// Flushes the folder that holds `path`, so that a rename in it is on the disk.
bool syncFolderOf(const std::string& path) {
    if (faults::fails(FileOperation::Sync)) {
        return false;
    }
    const std::string folder = folderWithSeparator(path);
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    closeKeepingErrno(fd);
    return synced;
}

} // namespace

std::unique_ptr<FileReplacement> FileReplacement::begin(const Text& target) {
    if (faults::fails(FileOperation::Open)) {
        return nullptr;
    }
    std::string utf8 = toUtf8(target);
    std::string temporary = temporaryPattern(utf8);
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC); // created with mode 0600
    if (fd < 0) {
        return nullptr;
    }
    return std::unique_ptr<FileReplacement>(
        new FileReplacement(std::move(utf8), std::move(temporary), fd));
}

FileReplacement::~FileReplacement() {
    discard();
}

void FileReplacement::discard() {
    const int error = errno;
    if (handle_ != kNoFileHandle) {
        ::close(handle_);
        handle_ = kNoFileHandle;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
    errno = error;
}

bool FileReplacement::write(const void* data, std::size_t size) {
    return writeFile(handle_, data, size) == size;
}

bool FileReplacement::commit() {
    bool ok = syncFile(handle_);
    int error = errno;
    if (!closeFile(handle_) && ok) {
        ok = false;
        error = errno;
    }
    handle_ = kNoFileHandle;
    if (ok && (faults::fails(FileOperation::Rename) ||
               ::rename(temporary_.c_str(), target_.c_str()) != 0)) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        errno = error;
        discard();
        return false;
    }
    temporary_.clear(); // it is the target now
    return syncFolderOf(target_);
}

} // namespace platform
