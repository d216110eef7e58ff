#include "platform/PrivateFolder.h"

#include <cerrno>

#include "WinApi.h"
#include "platform/FileFaults.h"
#include "platform/Paths.h"

namespace platform {

// A new folder takes the permissions of its parent: the account's own temporary folder
// (GetTempPathW) is closed to other accounts. An existing one is accepted when it is a real
// folder, not a link or junction.
PrivateFolder makePrivateFolder(const Text& path) {
    Text name = path;
    while (name.size() > 1 && name.back() == kPathSeparator && !isRoot(name)) {
        name.pop_back();
    }
    if (faults::fails(FileOperation::CreateFolder)) {
        return PrivateFolder::Failed;
    }
    const std::wstring wideName = win::wide(name);
    if (::CreateDirectoryW(wideName.c_str(), nullptr)) {
        return PrivateFolder::Ready;
    }
    if (::GetLastError() != ERROR_ALREADY_EXISTS) {
        win::setErrnoFromLastError();
        return PrivateFolder::Failed;
    }
    const DWORD attributes = ::GetFileAttributesW(wideName.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        win::setErrnoFromLastError();
        return PrivateFolder::Failed;
    }
    const bool realFolder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                            (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
    return realFolder ? PrivateFolder::Ready : PrivateFolder::NotPrivate;
}

} // namespace platform
