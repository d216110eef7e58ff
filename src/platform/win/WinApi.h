#pragma once
// What the Windows files of the platform layer share: the system's headers, text at the
// system's edge (UTF-16) and the system's errors as errno values.
//
// `Text` stays Windows-1250 inside; only the W functions of the system see UTF-16, converted
// here through UTF-8, which every Text converts to.

#include <optional>
#include <string>
#include <string_view>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "platform/FileHandle.h"
#include "platform/Text.h"

namespace platform::win {

// A Text (Windows-1250) as the W functions take it.
std::wstring wide(std::string_view text);

// UTF-8 as the W functions take it.
std::wstring wideOfUtf8(std::string_view utf8);

// UTF-16 from the system as Text; nullopt when Windows-1250 cannot hold a character of it.
std::optional<Text> narrow(std::wstring_view text);

// UTF-16 from the system as UTF-8, for messages and for comparing paths.
std::string utf8Of(std::wstring_view text);

// Sets errno from the thread's last Windows error, so that callers read one kind of reason on
// every system.
void setErrnoFromLastError();

inline HANDLE handleOf(FileHandle handle) {
    return reinterpret_cast<HANDLE>(handle);
}

inline FileHandle fileHandleOf(HANDLE handle) {
    return reinterpret_cast<FileHandle>(handle);
}

// 100-nanosecond ticks since 1601 (a FILETIME) as nanoseconds since 1970.
std::int64_t unixNanosecondsOf(const FILETIME& time);

} // namespace platform::win
