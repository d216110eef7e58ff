/*
 * POSIX answers to the program's file questions and changes: stat-based tests, delete, rename and
 * move, folder sync, listing and creation, link resolution and file identity. copyFile writes
 * through a FileReplacement, keeping the source's holes, mode and times. Every changing call first
 * asks the faults hooks, which can make it fail before anything is touched.
 */
#include "platform/Files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileFaults.h"
#include "platform/FileHandle.h"
#include "platform/FileReplacement.h"
#include "platform/Paths.h"

namespace platform {
namespace {

// stat follows symbolic links, so these tests describe what a link points to.
std::optional<struct stat> statOf(const Text& path) {
    struct stat info {};
    if (::stat(toUtf8(path).c_str(), &info) != 0) {
        return std::nullopt;
    }
    return info;
}

// Copies `count` bytes (fewer when the file ends first) from `in`'s position to the
// replacement's file at its position.
bool copyBytes(FileHandle in, FileReplacement& out, std::int64_t count) {
    // 64 KiB per read; a larger count takes several rounds.
    char buffer[65536];
    while (count > 0) {
        const auto n = readFile(
            in, buffer, static_cast<std::size_t>(std::min<std::int64_t>(count, sizeof buffer)));
        if (!n) {
            return false;
        }
        // An end of file before `count` is reached is still success.
        if (*n == 0) {
            return true;
        }
        if (!out.write(buffer, *n)) {
            return false;
        }
        count -= static_cast<std::int64_t>(*n);
    }
    return true;
}

// Copies `in` whole to the replacement's file, data region by data region, so that the holes of
// a sparse file stay holes in the copy; the copy ends where the file ends.
bool copyContents(FileHandle in, FileReplacement& out) {
    off_t position = 0;
    for (;;) {
        // SEEK_DATA finds the first data at or after `position`, and SEEK_HOLE then finds where
        // that data ends.
        off_t data = ::lseek(in, position, SEEK_DATA);
        off_t hole = std::numeric_limits<off_t>::max();
        if (data >= 0) {
            hole = ::lseek(in, data, SEEK_HOLE);
            if (hole < 0) {
                hole = std::numeric_limits<off_t>::max();
            }
        } else if (errno == ENXIO) {
            break; // nothing but a hole up to the end
        } else if (errno == EINVAL) {
            // Without hole support the hole stays at the largest offset, so copyBytes runs to the
            // end of the file.
            data = position; // a file system that cannot tell holes: the rest is data
        } else {
            return false;
        }
        // Both sides are placed at the data's offset, so the skipped range stays unwritten in the
        // copy.
        if (::lseek(in, data, SEEK_SET) < 0 || !seekFile(out.handle(), data) ||
            !copyBytes(in, out, hole - data)) {
            return false;
        }
        // Each round ends at a hole that lies beyond its data, so the copy moves on; it ends
        // where the file ended before the hole that was announced.
        const off_t reached = ::lseek(in, 0, SEEK_CUR);
        // A read that stops short of the hole means the file ended. For example, with no hole
        // support, data is 0 and hole is the maximum, and copying a 10-byte file reaches 10 and
        // stops.
        if (reached < hole) {
            break;
        }
        position = hole;
    }
    // Truncating to the source's end keeps a trailing hole as length. A 1 MiB file with data only
    // in its first 4 KiB copies 4 KiB, gets ENXIO next, and is set to 1 MiB here.
    const off_t end = ::lseek(in, 0, SEEK_END);
    return end >= 0 && truncateFile(out.handle(), static_cast<std::uint64_t>(end));
}

} // namespace

bool fileExists(const Text& path) {
    const auto info = statOf(path);
    return info && S_ISREG(info->st_mode);
}

bool isReadOnlyFile(const Text& path) {
    const auto info = statOf(path);
    // Read-only here means only that the owner's write bit is off.
    return info && S_ISREG(info->st_mode) && (info->st_mode & S_IWUSR) == 0;
}

bool folderExists(const Text& path) {
    const auto info = statOf(path);
    return info && S_ISDIR(info->st_mode);
}

bool deleteFile(const Text& path) {
    if (faults::fails(FileOperation::Delete)) {
        return false;
    }
    // A folder or a missing path gives false without any unlink.
    return fileExists(path) && ::unlink(toUtf8(path).c_str()) == 0;
}

bool clearPath(const Text& path) {
    const std::string name = toUtf8(path);
    struct stat info {};
    // lstat, so a symbolic link is removed itself and not what it points to. A missing path counts
    // as cleared.
    if (::lstat(name.c_str(), &info) != 0) {
        return errno == ENOENT;
    }
    if (S_ISDIR(info.st_mode) || faults::fails(FileOperation::Delete)) {
        return false;
    }
    return ::unlink(name.c_str()) == 0;
}

bool renameFile(const Text& from, const Text& to) {
    if (faults::fails(FileOperation::Rename)) {
        return false;
    }
    const std::string source = toUtf8(from);
    const std::string target = toUtf8(to);
    // RENAME_NOREPLACE makes the rename fail with EEXIST when the target exists, in one step.
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    // A file system without the no-replace flag: test for the target, then rename.
    struct stat info {};
    // Between the test and the rename another process could create the target; only the no-replace
    // flag closes that gap.
    return ::lstat(target.c_str(), &info) != 0 && errno == ENOENT &&
           ::rename(source.c_str(), target.c_str()) == 0;
}

bool moveFileReplacing(const Text& from, const Text& to) {
    if (faults::fails(FileOperation::Rename)) {
        return false;
    }
    // rename overwrites an existing target.
    return ::rename(toUtf8(from).c_str(), toUtf8(to).c_str()) == 0;
}

bool copyFile(const Text& from, const Text& to, FolderFlush flush) {
    if (faults::fails(FileOperation::Copy)) {
        return false;
    }
    const FileHandle in = openFileForReading(from);
    if (in == kNoFileHandle) {
        return false;
    }
    struct stat info {};
    // begin runs only after fstat succeeded, so `info` holds the source's mode and times below.
    auto out = ::fstat(in, &info) == 0 ? FileReplacement::begin(to) : nullptr;
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    // Order: contents, then mode, then access and modification times, then commit. commit is asked
    // to flush the folder only for FolderFlush::Now.
    const bool ok = out && copyContents(in, *out) &&
                    ::fchmod(out->handle(), info.st_mode & 07777) == 0 &&
                    ::futimens(out->handle(), times) == 0 && out->commit(flush == FolderFlush::Now);
    // The source is closed with errno kept, so a failure above keeps its reason.
    closeKeepingErrno(in);
    return ok;
}

bool syncFolder(const Text& folder) {
    if (faults::fails(FileOperation::Sync)) {
        return false;
    }
    // An empty folder means the current folder.
    const std::string name = folder.empty() ? std::string(".") : toUtf8(folder);
    const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    closeKeepingErrno(fd);
    return synced;
}

std::optional<std::vector<Text>> folderEntries(const Text& folder) {
    DIR* listing = ::opendir(toUtf8(folder).c_str());
    if (listing == nullptr) {
        return std::nullopt;
    }
    std::vector<Text> names;
    // errno is reset before each readdir, so a non-zero value after the loop means a read error
    // and not the listing's end.
    errno = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            // Names that fromUtf8 cannot convert are left out of the list.
            if (auto text = fromUtf8(name)) {
                names.push_back(std::move(*text));
            }
        }
        errno = 0;
    }
    const int error = errno;
    ::closedir(listing);
    if (error != 0) {
        errno = error;
        return std::nullopt;
    }
    return names;
}

bool createFolder(const Text& path) {
    if (faults::fails(FileOperation::CreateFolder)) {
        return false;
    }
    // The mode 0777 is reduced by the process umask.
    return ::mkdir(toUtf8(path).c_str(), 0777) == 0;
}

std::optional<std::int64_t> fileSize(const Text& path) {
    const auto info = statOf(path);
    if (!info || !S_ISREG(info->st_mode)) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(info->st_size);
}

Text resolveLinks(const Text& path) {
    constexpr int kMostLinks = 40; // as the system's own limit on links in one path
    std::string current = toUtf8(path);
    for (int hop = 0; hop < kMostLinks; ++hop) {
        char target[PATH_MAX];
        const ssize_t length = ::readlink(current.c_str(), target, sizeof target);
        // A path that is not a link, or that is missing, ends the walk with the path reached so
        // far. So does a target as long as the buffer.
        if (length < 0 || static_cast<std::size_t>(length) >= sizeof target) {
            // If the path reached cannot be converted back, the path as given is returned.
            return fromUtf8(current).value_or(path);
        }
        const std::string link(target, static_cast<std::size_t>(length));
        // A relative target is joined to the link's folder: "/x/a" pointing to "b" becomes "/x/b".
        current = link.starts_with(kPathSeparator) ? link : folderWithSeparator(current) + link;
    }
    // More than 40 hops, as in a loop of links, gives the path unchanged.
    return path;
}

std::optional<FileIdentity> fileIdentity(const Text& path) {
    const auto info = statOf(path);
    if (!info) {
        return std::nullopt;
    }
    // Device and inode; stat follows links, so a link and its target get the same identity.
    return FileIdentity{static_cast<std::uint64_t>(info->st_dev),
                        static_cast<std::uint64_t>(info->st_ino)};
}

} // namespace platform
