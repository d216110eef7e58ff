/*
 * Describes one open handle as a FileInfo: its kind, a size for disk files only, a
 * volume-and-index identity, write permission from the read-only attribute, and times in whole
 * Unix seconds plus last-write nanoseconds. Pipes and character devices, which
 * GetFileInformationByHandle cannot describe, still get a default FileInfo, and isDiskFile builds
 * on fileInfo.
 */
#include "platform/FileInfo.h"

#include "WinApi.h"

namespace platform {

std::optional<FileInfo> fileInfo(FileHandle handle) {
    if (handle == kNoFileHandle) {
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(win::handleOf(handle), &info)) {
        // A pipe or a character device tells no more than its kind; a closed handle not even
        // that.
        const DWORD kind = ::GetFileType(win::handleOf(handle));
        if (kind == FILE_TYPE_PIPE || kind == FILE_TYPE_CHAR) {
            return FileInfo{}; // FileType::Other
        }
        return std::nullopt;
    }
    FileInfo result;
    const bool folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (folder) {
        result.type = FileType::Folder;
    } else if (::GetFileType(win::handleOf(handle)) == FILE_TYPE_DISK) {
        result.type = FileType::Regular;
        // High and low halves joined into 64 bits; high 1 and low 5 give 4294967301 bytes.
        result.size = static_cast<std::int64_t>(
            (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    }
    // Volume serial plus 64-bit file index, so two paths to the same file give equal identities.
    result.identity = {info.dwVolumeSerialNumber,
                       (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) |
                           info.nFileIndexLow};
    result.ownerCanWrite = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) == 0;
    result.ownerCanExecute = !folder; // Windows runs files by their name, not by a mode bit
    constexpr std::int64_t kBillion = 1'000'000'000;
    result.modifyNanoseconds = win::unixNanosecondsOf(info.ftLastWriteTime);
    // Integer division truncates, so 1'700'000'000'999'999'999 ns becomes 1700000000 s.
    result.modifyTime = result.modifyNanoseconds / kBillion;
    result.accessTime = win::unixNanosecondsOf(info.ftLastAccessTime) / kBillion;
    result.createTime = win::unixNanosecondsOf(info.ftCreationTime) / kBillion;
    return result;
}

bool isDiskFile(FileHandle handle) {
    const auto info = fileInfo(handle);
    // A pipe or device reports Other here, so it is not a disk file.
    return info && info->type == FileType::Regular;
}

} // namespace platform
