// A child for the Windows process tests, standing in for gpg.exe:
//   ChildStandIn exit N             ends with exit code N
//   ChildStandIn stderr TEXT        writes TEXT to its standard error, ends with 0
//   ChildStandIn wait MS            ends with 0 after MS milliseconds
//   ChildStandIn sleep PIDFILE      starts itself again as a grandchild that sleeps, writes the
//                                   grandchild's process id to PIDFILE, and sleeps itself
//   ChildStandIn argv OUTFILE ARG...  writes each ARG, one a line, to OUTFILE (UTF-8)
//   ChildStandIn -r KEYID -e PATH   as the program calls gpg.exe: writes PATH.gpg, the line
//                                   "encrypted for KEYID" and then PATH's bytes unchanged (so
//                                   that a test can tell the archive it got from what was sent),
//                                   and its command line as the system handed it over to its
//                                   standard error; ends with 2 when it cannot
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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

// Encrypts as gpg.exe would be asked to, in the way the header says.
int encrypt(const wchar_t* keyId, const std::filesystem::path& input) {
    std::fprintf(stderr, "command line: %s\n", utf8Of(::GetCommandLineW()).c_str());
    std::ifstream in(input, std::ios::binary);
    std::ofstream out(std::filesystem::path(input).concat(L".gpg"), std::ios::binary);
    if (!in || !out) {
        return 2;
    }
    out << "encrypted for " << utf8Of(keyId) << '\n'
        << std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return out.flush() ? 0 : 2;
}

} // namespace

int main() {
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (count < 3) {
        return 100;
    }
    const std::wstring what = arguments[1];
    if (what == L"-r" && count == 5 && std::wstring(arguments[3]) == L"-e") {
        return encrypt(arguments[2], arguments[4]);
    }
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
