/*
 * Implements the platform file operations on Windows: existence and kind tests built on
 * attributesOf, delete, rename, copy, folder listing and creation, size, link resolution and
 * identity. Each operation that changes the disk first asks faults::fails and returns false when
 * it says so. Windows failures become errno through failWithLastError, which always returns false
 * so it can end an `||` chain. copyFile writes through a FileReplacement, so the destination is
 * replaced only by a complete copy.
 */
#include "platform/Files.h"

#include <cerrno>

#include "WinApi.h"
#include "platform/FileFaults.h"
#include "platform/FileHandle.h"
#include "platform/FileInfo.h"
#include "platform/FileReplacement.h"
#include "platform/Paths.h"

namespace platform {
namespace {

// The attributes of the entry at `path` (of a link itself); nullopt (errno set) when nothing is
// there.
std::optional<DWORD> attributesOf(const Text& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(win::wide(path).c_str(), GetFileExInfoStandard, &data)) {
        win::setErrnoFromLastError();
        return std::nullopt;
    }
    return data.dwFileAttributes;
}

bool isFolder(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Opens what `path` names (through links) for its information only.
HANDLE openForInformation(const Text& path) {
    // Access 0 asks for metadata only, backup semantics allow opening folders, and full sharing
    // keeps the open from blocking others.
    return ::CreateFileW(win::wide(path).c_str(), 0,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool failWithLastError() {
    win::setErrnoFromLastError();
    return false;
}

} // namespace

bool fileExists(const Text& path) {
    const auto attributes = attributesOf(path);
    // A folder is not a file here, so this is false for it even though something is there.
    return attributes && !isFolder(*attributes);
}

bool isReadOnlyFile(const Text& path) {
    const auto attributes = attributesOf(path);
    return attributes && !isFolder(*attributes) && (*attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

bool folderExists(const Text& path) {
    const auto attributes = attributesOf(path);
    return attributes && isFolder(*attributes);
}

bool deleteFile(const Text& path) {
    if (faults::fails(FileOperation::Delete)) {
        return false;
    }
    // False for a folder or a missing path; only a failed DeleteFileW sets errno through
    // failWithLastError.
    return fileExists(path) && (::DeleteFileW(win::wide(path).c_str()) || failWithLastError());
}

bool clearPath(const Text& path) {
    const std::wstring name = win::wide(path);
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        // A missing entry or a missing folder on the way counts as already cleared.
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    // A real folder is refused; only files and links, including links to folders, are removed.
    if ((isFolder(attributes) && !link) || faults::fails(FileOperation::Delete)) {
        return false;
    }
    // A link to a folder is removed as a folder entry; the folder it leads to stays.
    const bool removed =
        isFolder(attributes) ? ::RemoveDirectoryW(name.c_str()) : ::DeleteFileW(name.c_str());
    return removed || failWithLastError();
}

bool renameFile(const Text& from, const Text& to) {
    if (faults::fails(FileOperation::Rename)) {
        return false;
    }
    // Flags 0 make the move fail when `to` exists, unlike moveFileReplacing.
    return ::MoveFileExW(win::wide(from).c_str(), win::wide(to).c_str(), 0) || failWithLastError();
}

bool moveFileReplacing(const Text& from, const Text& to) {
    if (faults::fails(FileOperation::Rename)) {
        return false;
    }
    return ::MoveFileExW(win::wide(from).c_str(), win::wide(to).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ||
           failWithLastError();
}

bool copyFile(const Text& from, const Text& to, FolderFlush flush) {
    if (faults::fails(FileOperation::Copy)) {
        return false;
    }
    const FileHandle in = openFileForReading(from);
    if (in == kNoFileHandle) {
        return false;
    }
    FILETIME created{}, accessed{}, written{};
    // The times are read first; when that fails no replacement is begun and ok starts false.
    const bool timed = ::GetFileTime(win::handleOf(in), &created, &accessed, &written);
    auto out = timed ? FileReplacement::begin(to) : nullptr;
    bool ok = out != nullptr;
    char buffer[65536];
    while (ok) {
        // An empty result means a read failure and zero means end of file; every block read is
        // written before the next read.
        const auto n = readFile(in, buffer, sizeof buffer);
        if (!n) {
            ok = false;
        } else if (*n == 0) {
            break;
        } else {
            ok = out->write(buffer, *n);
        }
    }
    // Creation time is passed as null so the copy keeps its own, while access and write times
    // follow the source; `ok` guards out being null.
    ok = ok && (::SetFileTime(win::handleOf(out->handle()), nullptr, &accessed, &written) ||
                failWithLastError());
    // Commit is reached only when every earlier step succeeded.
    ok = ok && out->commit(flush == FolderFlush::Now);
    if (ok) {
        // The read-only attribute goes with the copy, as the permission bits do elsewhere.
        const DWORD attributes = ::GetFileAttributesW(win::wide(from).c_str());
        // Read-only is set on the final path after commit. FILE_ATTRIBUTE_NORMAL is valid only
        // alone, so it is cleared, and a failure here leaves ok unchanged.
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
            ::SetFileAttributesW(
                win::wide(to).c_str(),
                (::GetFileAttributesW(win::wide(to).c_str()) & ~FILE_ATTRIBUTE_NORMAL) |
                    FILE_ATTRIBUTE_READONLY);
        }
    }
    // The source is closed on every path without disturbing errno from a failed step.
    closeKeepingErrno(in);
    return ok;
}

bool syncFolder(const Text& folder) {
    if (faults::fails(FileOperation::Sync)) {
        return false;
    }
    // Windows writes a folder's entries through its own journal; a folder handle cannot be
    // flushed without administrator rights, so there is nothing more to wait for.
    return folder.empty() || folderExists(folder);
}

std::optional<std::vector<Text>> folderEntries(const Text& folder) {
    WIN32_FIND_DATAW entry{};
    // The "*" pattern lists every entry, including "." and "..", which the loop skips.
    HANDLE search =
        ::FindFirstFileW(win::wide(withTrailingSeparator(folder) + "*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        win::setErrnoFromLastError();
        return std::nullopt;
    }
    std::vector<Text> names;
    do {
        const std::wstring_view name = entry.cFileName;
        if (name != L"." && name != L"..") {
            // Names that cannot be narrowed to Text are left out without an error.
            if (auto text = win::narrow(name)) {
                names.push_back(std::move(*text));
            }
        }
    } while (::FindNextFileW(search, &entry));
    // Taken before FindClose, which may change the last error, and set again so errno describes
    // the listing failure.
    const DWORD error = ::GetLastError();
    ::FindClose(search);
    if (error != ERROR_NO_MORE_FILES) {
        ::SetLastError(error);
        win::setErrnoFromLastError();
        return std::nullopt;
    }
    return names;
}

bool createFolder(const Text& path) {
    if (faults::fails(FileOperation::CreateFolder)) {
        return false;
    }
    return ::CreateDirectoryW(win::wide(path).c_str(), nullptr) || failWithLastError();
}

std::optional<std::int64_t> fileSize(const Text& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // A missing path or a folder gives nullopt; errno is not set for either.
    if (!::GetFileAttributesExW(win::wide(path).c_str(), GetFileExInfoStandard, &data) ||
        isFolder(data.dwFileAttributes)) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) |
                                     data.nFileSizeLow);
}

// Windows follows links itself in every call that opens a file; the real path is the target.
Text resolveLinks(const Text& path) {
    const auto attributes = attributesOf(path);
    // Only reparse points go to realPath; any other path, existing or not, comes back unchanged.
    if (!attributes || (*attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return path;
    }
    return realPath(path);
}

std::optional<FileIdentity> fileIdentity(const Text& path) {
    HANDLE handle = openForInformation(path);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    // fileInfo only reads the handle; it is closed here on both outcomes.
    const auto info = fileInfo(win::fileHandleOf(handle));
    ::CloseHandle(handle);
    if (!info || info->type == FileType::Other) { // a pipe or a device has no identity to tell
        return std::nullopt;
    }
    return info->identity;
}

} // namespace platform
