/*
 * Sets a file's access and modification times from Unix seconds, with utimensat on POSIX and
 * SetFileTime on Windows, and returns false instead of throwing.
 */
#include "support/FileTimes.h"

#include "support/FileBytes.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace testsupport {

#ifdef _WIN32
namespace {

// FILETIME counts 100 ns ticks since 1601, and 11644473600 is the number of seconds from 1601 to
// 1970. So Unix time 0 gives 116444736000000000 ticks, and any nanoseconds below 100 are dropped.
FILETIME fileTimeOf(std::int64_t unixTime, std::int64_t nanoseconds) {
    ULARGE_INTEGER ticks{};
    ticks.QuadPart =
        static_cast<std::uint64_t>(unixTime + 11644473600) * 10000000u + nanoseconds / 100;
    return {ticks.LowPart, ticks.HighPart};
}

} // namespace

bool setFileTimes(const std::string& path, std::int64_t access, std::int64_t modify,
                  std::int64_t modifyNanoseconds) {
    HANDLE file = ::CreateFileW(pathOf(path).c_str(), FILE_WRITE_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    const FILETIME accessed = fileTimeOf(access, 0);
    const FILETIME written = fileTimeOf(modify, modifyNanoseconds);
    // A null creation time leaves the file's creation time unchanged.
    const bool set = ::SetFileTime(file, nullptr, &accessed, &written);
    ::CloseHandle(file);
    return set;
}
#else
bool setFileTimes(const std::string& path, std::int64_t access, std::int64_t modify,
                  std::int64_t modifyNanoseconds) {
    const struct timespec times[2] = {{access, 0}, {modify, modifyNanoseconds}};
    // With flags 0 a symbolic link is followed, and a relative path is taken from the current
    // directory.
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}
#endif

} // namespace testsupport
