#include "platform/FileInfo.h"

#include "WinApi.h"

namespace platform {

std::optional<FileInfo> fileInfo(FileHandle handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (handle == kNoFileHandle || !::GetFileInformationByHandle(win::handleOf(handle), &info)) {
        return std::nullopt;
    }
    FileInfo result;
    const bool folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (folder) {
        result.type = FileType::Folder;
    } else if (::GetFileType(win::handleOf(handle)) == FILE_TYPE_DISK) {
        result.type = FileType::Regular;
        result.size = static_cast<std::int64_t>(
            (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    }
    result.identity = {info.dwVolumeSerialNumber,
                       (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) |
                           info.nFileIndexLow};
    result.ownerCanWrite = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) == 0;
    result.ownerCanExecute = !folder; // Windows runs files by their name, not by a mode bit
    constexpr std::int64_t kBillion = 1'000'000'000;
    result.modifyNanoseconds = win::unixNanosecondsOf(info.ftLastWriteTime);
    result.modifyTime = result.modifyNanoseconds / kBillion;
    result.accessTime = win::unixNanosecondsOf(info.ftLastAccessTime) / kBillion;
    result.createTime = win::unixNanosecondsOf(info.ftCreationTime) / kBillion;
    return result;
}

bool isDiskFile(FileHandle handle) {
    const auto info = fileInfo(handle);
    return info && info->type == FileType::Regular;
}

} // namespace platform
