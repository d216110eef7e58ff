// A child for the Windows process tests, standing in for gpg.exe:
//   ChildStandIn exit N             ends with exit code N
//   ChildStandIn stderr TEXT        writes TEXT to its standard error, ends with 0
//   ChildStandIn wait MS            ends with 0 after MS milliseconds
//   ChildStandIn sleep PIDFILE      starts itself again as a grandchild that sleeps, writes the
//                                   grandchild's process id to PIDFILE, and sleeps itself
//   ChildStandIn argv OUTFILE ARG...  writes each ARG, one a line, to OUTFILE (UTF-8)
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

namespace {

std::string utf8Of(const wchar_t* text) {
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), length, nullptr, nullptr);
    result.pop_back(); // the terminating zero
    return result;
}

} // namespace

int main() {
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (count < 3) {
        return 100;
    }
    const std::wstring what = arguments[1];
    if (what == L"exit") {
        return std::wcstol(arguments[2], nullptr, 10);
    }
    if (what == L"stderr") {
        std::fputs(utf8Of(arguments[2]).c_str(), stderr);
        return 0;
    }
    if (what == L"wait") {
        ::Sleep(static_cast<DWORD>(std::wcstoul(arguments[2], nullptr, 10)));
        return 0;
    }
    if (what == L"argv") {
        std::ofstream out(arguments[2], std::ios::binary);
        for (int i = 3; i < count; ++i) {
            out << utf8Of(arguments[i]) << '\n';
        }
        return 0;
    }
    if (what == L"sleep") {
        if (std::wstring(arguments[2]) != L"-") {
            wchar_t self[MAX_PATH] = {};
            ::GetModuleFileNameW(nullptr, self, MAX_PATH);
            std::wstring line = L"\"" + std::wstring(self) + L"\" sleep -";
            STARTUPINFOW startup{};
            startup.cb = sizeof startup;
            PROCESS_INFORMATION process{};
            if (!::CreateProcessW(self, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                  &startup, &process)) {
                return 101;
            }
            std::ofstream(arguments[2]) << process.dwProcessId;
        }
        ::Sleep(60'000);
        return 0;
    }
    return 102;
}
