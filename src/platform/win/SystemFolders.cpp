// What the system says about folders on Windows: the executable's through its module name, the
// temporary one through GetTempPathW, the account through its security identifier.

#include <string>

#include "WinApi.h"
#include "platform/Paths.h"

namespace platform {
namespace {

// A path the system gave, as Text; where Windows-1250 cannot hold it, "?" for what it cannot
// hold and `expressible` false.
SystemFolder systemFolderOf(const std::wstring& path) {
    const std::string utf8 = win::utf8Of(path);
    const auto exact = fromUtf8(utf8);
    return {withTrailingSeparator(exact.value_or(fromUtf8Lossy(utf8))), exact.has_value()};
}

std::wstring executablePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// `path` without the "\\?\" that the system puts before long paths.
std::wstring withoutLongPrefix(std::wstring path) {
    if (path.starts_with(L"\\\\?\\UNC\\")) {
        return L"\\" + path.substr(7);
    }
    if (path.starts_with(L"\\\\?\\")) {
        return path.substr(4);
    }
    return path;
}

} // namespace

SystemFolder executableFolder() {
    static const SystemFolder folder = [] {
        const std::wstring exe = executablePath();
        return systemFolderOf(exe.substr(0, exe.rfind(L'\\') + 1));
    }();
    return folder;
}

Text programFile() {
    return win::narrow(executablePath()).value_or(Text{});
}

SystemFolder tempFolder() {
    wchar_t path[MAX_PATH + 1] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, path);
    if (length == 0 || length > MAX_PATH) {
        return {"C:\\Windows\\Temp\\"};
    }
    return systemFolderOf(std::wstring(path, length));
}

// The relative identifier that ends the account's security identifier: the temporary folder is
// the account's own anyway, so it only has to tell accounts apart within it.
Text accountId() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return "0";
    }
    alignas(TOKEN_USER) unsigned char buffer[256] = {};
    DWORD size = 0;
    Text id = "0";
    if (::GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size)) {
        const PSID sid = reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid;
        const UCHAR count = *::GetSidSubAuthorityCount(sid);
        if (count > 0) {
            id = std::to_string(*::GetSidSubAuthority(sid, count - 1));
        }
    }
    ::CloseHandle(token);
    return id;
}

Text realPath(const Text& path) {
    HANDLE handle = ::CreateFileW(win::wide(path).c_str(), 0,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return path;
    }
    std::wstring resolved(MAX_PATH, L'\0');
    DWORD length = ::GetFinalPathNameByHandleW(handle, resolved.data(),
                                               static_cast<DWORD>(resolved.size()), 0);
    if (length >= resolved.size()) {
        resolved.resize(length + 1);
        length = ::GetFinalPathNameByHandleW(handle, resolved.data(),
                                             static_cast<DWORD>(resolved.size()), 0);
    }
    ::CloseHandle(handle);
    if (length == 0 || length >= resolved.size()) {
        return path;
    }
    resolved.resize(length);
    return win::narrow(withoutLongPrefix(resolved)).value_or(path);
}

Text shortPath(const Text& path) {
    const std::wstring longPath = win::wide(path);
    const DWORD size = ::GetShortPathNameW(longPath.c_str(), nullptr, 0);
    if (size == 0) {
        return path;
    }
    std::wstring shortened(size, L'\0');
    const DWORD length = ::GetShortPathNameW(longPath.c_str(), shortened.data(), size);
    if (length == 0 || length >= size) {
        return path;
    }
    shortened.resize(length);
    return win::narrow(shortened).value_or(path);
}

Text currentFolder() {
    const DWORD size = ::GetCurrentDirectoryW(0, nullptr);
    std::wstring current(size, L'\0');
    const DWORD length = ::GetCurrentDirectoryW(size, current.data());
    if (length == 0 || length >= size) {
        return {};
    }
    current.resize(length);
    return win::narrow(current).value_or(Text{});
}

} // namespace platform
