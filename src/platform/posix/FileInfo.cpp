/*
 * Reads the metadata of an open handle with statx; AT_EMPTY_PATH with an empty path makes the
 * handle itself the subject. The result fills a FileInfo. isDiskFile is a narrower fstat test for
 * a regular file.
 */
#include "platform/FileInfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace platform {

std::optional<FileInfo> fileInfo(FileHandle handle) {
    struct statx info {};
    if (::statx(handle, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &info) != 0) {
        return std::nullopt;
    }
    FileInfo result;
    // Other kinds keep FileInfo's default type, and only a regular file gets a size.
    if (S_ISREG(info.stx_mode)) {
        result.type = FileType::Regular;
        result.size = static_cast<std::int64_t>(info.stx_size);
    } else if (S_ISDIR(info.stx_mode)) {
        result.type = FileType::Folder;
    }
    // Device and inode together tell one file from another on the machine.
    result.identity = {makedev(info.stx_dev_major, info.stx_dev_minor), info.stx_ino};
    result.ownerCanWrite = (info.stx_mode & S_IWUSR) != 0;
    result.ownerCanExecute = (info.stx_mode & S_IXUSR) != 0;
    result.accessTime = info.stx_atime.tv_sec;
    result.modifyTime = info.stx_mtime.tv_sec;
    // Whole nanoseconds since the epoch; 2 s and 5 ns give 2000000005.
    result.modifyNanoseconds = info.stx_mtime.tv_sec * 1'000'000'000 + info.stx_mtime.tv_nsec;
    // Birth time where the file system reports it, else the modification time.
    result.createTime =
        (info.stx_mask & STATX_BTIME) != 0 ? info.stx_btime.tv_sec : info.stx_mtime.tv_sec;
    return result;
}

bool isDiskFile(FileHandle handle) {
    struct stat info {};
    return ::fstat(handle, &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace platform
