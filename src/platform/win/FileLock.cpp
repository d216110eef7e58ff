#include "platform/FileLock.h"

#include "WinApi.h"
#include "platform/FileFaults.h"

namespace platform {

std::optional<FileLock> FileLock::tryLock(const Text& path) {
    if (faults::fails(FileOperation::Open)) {
        return std::nullopt;
    }
    // Not inherited: a child that lives on (gpg's agent) must not keep the lock after the run.
    HANDLE handle =
        ::CreateFileW(win::wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        win::setErrnoFromLastError();
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        ::CloseHandle(handle);
        errno = ELOOP;
        return std::nullopt;
    }
    // The system releases the lock when the handle closes, also when the process is killed.
    OVERLAPPED whole{};
    if (!::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                      MAXDWORD, &whole)) {
        win::setErrnoFromLastError();
        closeKeepingErrno(win::fileHandleOf(handle));
        return std::nullopt;
    }
    return FileLock(win::fileHandleOf(handle));
}

} // namespace platform
