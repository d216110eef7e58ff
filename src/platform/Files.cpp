/*
 * POSIX versions of the Files.h functions: each converts the Text path to UTF-8 and calls the
 * system directly. A shared stat helper feeds the existence, size and identity queries, so they
 * all follow symbolic links; clearPath and the rename fallback use lstat to see a link itself.
 * deleteFile, renameFile, copyFile and createFolder ask the fault switch before touching the disk,
 * and clearPath asks once it knows there is something to remove. copyFile streams the source into
 * a FileReplacement and copies mode bits and times before committing it.
 */
#include "platform/Files.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileFaults.h"
#include "platform/FileHandle.h"
#include "platform/FileReplacement.h"
#include "platform/Paths.h"

namespace platform {
namespace {

// stat follows links; any failure gives nullopt and leaves stat's errno for the caller.
std::optional<struct stat> statOf(const Text& path) {
    struct stat info {};
    if (::stat(toUtf8(path).c_str(), &info) != 0) {
        return std::nullopt;
    }
    return info;
}

// Copies the rest of `in` to the replacement's file.
bool copyContents(FileHandle in, FileReplacement& out) {
    // readFile gives nullopt on an error and 0 at the end of the file, so the loop ends only on
    // one of those or on a failed write.
    char buffer[65536];
    for (;;) {
        const auto n = readFile(in, buffer, sizeof buffer);
        if (!n) {
            return false;
        }
        if (*n == 0) {
            return true;
        }
        // A failed write stops the copy at once; copyFile then never reaches commit.
        if (!out.write(buffer, *n)) {
            return false;
        }
    }
}

} // namespace

bool fileExists(const Text& path) {
    const auto info = statOf(path);
    return info && S_ISREG(info->st_mode);
}

bool folderExists(const Text& path) {
    const auto info = statOf(path);
    return info && S_ISDIR(info->st_mode);
}

bool deleteFile(const Text& path) {
    if (faults::fails(FileOperation::Delete)) {
        return false;
    }
    // fileExists goes through stat, so a link to a regular file passes and unlink then removes the
    // link itself; a dangling link, a folder or a pipe gives false.
    return fileExists(path) && ::unlink(toUtf8(path).c_str()) == 0;
}

bool clearPath(const Text& path) {
    const std::string name = toUtf8(path);
    struct stat info {};
    if (::lstat(name.c_str(), &info) != 0) {
        // A missing entry already counts as cleared; any other lstat failure is false.
        return errno == ENOENT;
    }
    // Folders are refused before the fault switch is asked, so a folder gives false whatever the
    // switch says.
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
    // RENAME_NOREPLACE makes the test for an existing target and the rename a single step.
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    // EINVAL or ENOSYS means the flag or the call is not supported here; every other error, EEXIST
    // for an existing target included, is final.
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    // A file system without the no-replace flag: test for the target, then rename.
    struct stat info {};
    // lstat, so that a link at the target, even one that leads nowhere, also blocks the rename.
    return ::lstat(target.c_str(), &info) != 0 && errno == ENOENT &&
           ::rename(source.c_str(), target.c_str()) == 0;
}

bool copyFile(const Text& from, const Text& to) {
    if (faults::fails(FileOperation::Copy)) {
        return false;
    }
    const FileHandle in = openFileForReading(from);
    if (in == kNoFileHandle) {
        return false;
    }
    struct stat info {};
    // The replacement is begun only when fstat succeeded, because its mode and times come from
    // `info`.
    auto out = ::fstat(in, &info) == 0 ? FileReplacement::begin(to) : nullptr;
    // futimens expects the access time first, then the modification time.
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    // The mask keeps the permission, setuid, setgid and sticky bits and drops the file type;
    // commit comes last, so a failing chmod or futimens commits nothing.
    const bool ok = out && copyContents(in, *out) &&
                    ::fchmod(out->handle(), info.st_mode & 07777) == 0 &&
                    ::futimens(out->handle(), times) == 0 && out->commit();
    // closeKeepingErrno lets the caller still see the errno of the step that failed.
    closeKeepingErrno(in);
    return ok;
}

bool createFolder(const Text& path) {
    if (faults::fails(FileOperation::CreateFolder)) {
        return false;
    }
    // The process umask reduces 0777.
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
        // readlink fails on a path that is no link, which ends the walk there; a target that fills
        // the whole buffer may be cut, so it ends the walk too. A result that is not valid as Text
        // falls back to `path`.
        if (length < 0 || static_cast<std::size_t>(length) >= sizeof target) {
            return fromUtf8(current).value_or(path);
        }
        const std::string link(target, static_cast<std::size_t>(length));
        // A relative target is joined to the current link's folder: "/a/b/l" with target "c" gives
        // "/a/b/c", a target "/x" replaces the whole path.
        current = link.starts_with(kPathSeparator) ? link : folderWithSeparator(current) + link;
    }
    // After 40 hops the original path comes back, not the last one reached.
    return path;
}

std::optional<FileIdentity> fileIdentity(const Text& path) {
    const auto info = statOf(path);
    if (!info) {
        return std::nullopt;
    }
    return FileIdentity{static_cast<std::uint64_t>(info->st_dev),
                        static_cast<std::uint64_t>(info->st_ino)};
}

} // namespace platform
