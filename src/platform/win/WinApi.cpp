/*
 * Converts text between the program's Text, UTF-8 and the UTF-16 that the Windows W functions
 * take, maps the thread's last Windows error to an errno value, and turns a FILETIME into Unix
 * nanoseconds. Text crosses the system's edge through UTF-8 in both directions: wide goes through
 * toUtf8 and then wideOfUtf8, and narrow goes through utf8Of and then fromUtf8, which may refuse.
 */
#include "WinApi.h"

#include <cerrno>

namespace platform::win {

std::wstring wide(std::string_view text) {
    return wideOfUtf8(toUtf8(text));
}

std::wstring wideOfUtf8(std::string_view utf8) {
    // The API reports a zero-length input as a failure, so empty input returns at once.
    if (utf8.empty()) {
        return {};
    }
    // The first call, with no buffer, only measures the length in UTF-16 units; the second call
    // fills a string of exactly that size.
    const int length =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), result.data(),
                          length);
    return result;
}

std::string utf8Of(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                             nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(),
                          length, nullptr, nullptr);
    return result;
}

std::optional<Text> narrow(std::wstring_view text) {
    return fromUtf8(utf8Of(text));
}

void setErrnoFromLastError() {
    // Read this straight after the failing call, before any other system call replaces the last
    // error. Codes not listed here become EIO.
    switch (::GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
        errno = ENOENT;
        break;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
        errno = EACCES;
        break;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        errno = EWOULDBLOCK;
        break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        errno = EEXIST;
        break;
    case ERROR_NOT_SAME_DEVICE:
        errno = EXDEV;
        break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        errno = ENOSPC;
        break;
    case ERROR_DIR_NOT_EMPTY:
        errno = ENOTEMPTY;
        break;
    case ERROR_INVALID_HANDLE:
        errno = EBADF;
        break;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        errno = ENOMEM;
        break;
    case ERROR_FILENAME_EXCED_RANGE:
        errno = ENAMETOOLONG;
        break;
    default:
        errno = EIO;
        break;
    }
}

std::int64_t unixNanosecondsOf(const FILETIME& time) {
    constexpr std::int64_t kTicksFrom1601To1970 = 116'444'736'000'000'000;
    // Joins the two 32-bit halves into one tick count. A time 10 ticks past the 1970 constant
    // gives 10 × 100 = 1000 ns, and earlier times give negative values.
    const std::int64_t ticks = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    return (ticks - kTicksFrom1601To1970) * 100;
}

} // namespace platform::win
