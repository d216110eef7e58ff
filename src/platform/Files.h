#pragma once
// Files and folders by path. Every function takes `Text` paths (Windows-1250) and converts them
// for the operating system; none throws. A path that Windows-1250 text cannot name on this system
// cannot occur, because the conversion to UTF-8 is total. The operations that change something
// pass the fault switch (FileFaults.h).
//
// A file, for this system, is a regular file (also reached through a symbolic link): a named
// pipe, a device or a socket is none, because reading one may wait for ever or never end.

#include <compare>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/Text.h"

namespace platform {

// True when a regular file exists at `path` (also through a symbolic link). A folder, a named
// pipe or a device does not count as a file.
bool fileExists(const Text& path);

// True when a file exists at `path` that its owner may not write (a read-only file).
bool isReadOnlyFile(const Text& path);

// True when a folder exists at `path` (also through a symbolic link).
bool folderExists(const Text& path);

// Deletes the file at `path` (a symbolic link to a file: the link). False when it is missing, is
// no file, or cannot be deleted.
bool deleteFile(const Text& path);

// Clears the way for a new file at `path`: whatever is there and is no folder (a file, a named
// pipe, a symbolic link itself, also one that leads nowhere) is removed, so that what is made
// there next follows nothing that someone planted. True when nothing is left at `path`; false when
// a folder is there or the entry cannot be removed.
bool clearPath(const Text& path);

// Renames (moves within one file system) `from` to `to`. Like the Windows move it refuses to
// replace an existing `to`: false then, and on every other failure.
bool renameFile(const Text& from, const Text& to);

// Renames `from` to `to`, replacing a file that is at `to` (a symbolic link there is replaced,
// not followed): the file moves without a copy, at once and whole. Only within one file system:
// across two it is false with errno EXDEV, and false on every other failure (errno set).
bool moveFileReplacing(const Text& from, const Text& to);

// Whether copyFile flushes the target's folder itself, or leaves that to the caller, who flushes
// it once after many copies (syncFolder).
enum class FolderFlush { Now, Later };

// Copies the file `from` to `to`, replacing an existing `to` (a symbolic link there is replaced,
// not followed). The copy keeps the source's modification time and permission bits, and its
// holes: a sparse file stays sparse. It is true only when the copy is whole and on the disk:
// written under a temporary name in the target's folder, flushed, renamed into place and, with
// FolderFlush::Now, the folder flushed. On any failure it is false (errno set), no temporary file
// stays, and `to` is the old file (or missing), except when only the last flush of the folder
// failed, after which `to` is the whole copy.
bool copyFile(const Text& from, const Text& to, FolderFlush flush = FolderFlush::Now);

// Waits until the entries of `folder` (files made, renamed or deleted in it) are on the disk.
// False (errno set) when it cannot.
bool syncFolder(const Text& folder);

// The names of the entries in `folder`, without "." and ".."; a name that Windows-1250 cannot
// hold is left out. nullopt (errno set) when the folder cannot be read.
std::optional<std::vector<Text>> folderEntries(const Text& folder);

// Creates the folder `path`; only its last level, so its parent must exist. False on failure,
// also when something already exists there.
bool createFolder(const Text& path);

// Size of the file at `path` in bytes; nullopt when there is no file (a folder included).
std::optional<std::int64_t> fileSize(const Text& path);

// The path that `path` leads to when the symbolic links at its end are followed (a link to a
// link too): a relative link counts from the link's folder. A path that is no link comes back
// as it is, and so does a chain of more than 40 links. The result need not exist.
Text resolveLinks(const Text& path);

// What tells one file apart from every other on this system, whatever path names it.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    auto operator<=>(const FileIdentity&) const = default;
};

// The identity of what `path` names (through symbolic links); nullopt when nothing is there.
std::optional<FileIdentity> fileIdentity(const Text& path);

} // namespace platform
