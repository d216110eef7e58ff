// Stands in for gpg.exe in the Windows program's end-to-end test, where the real GnuPG for
// Windows is not at hand. Called as the program calls gpg:
//   gpg.exe -r KEYID -e PATH
// it writes PATH.gpg: the line "encrypted for KEYID" and then PATH's bytes unchanged, so that the
// test can tell the archive it got from what reached the server. Its command line, as the
// system handed it over, goes to its standard error. Other arguments: exit code 2.
#include <cstdio>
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

} // namespace

int main() {
    std::fprintf(stderr, "command line: %s\n", utf8Of(::GetCommandLineW()).c_str());
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (count != 5 || std::wstring(arguments[1]) != L"-r" || std::wstring(arguments[3]) != L"-e") {
        std::fputs("usage: gpg.exe -r KEYID -e PATH\n", stderr);
        return 2;
    }
    const std::filesystem::path input = arguments[4];
    std::ifstream in(input, std::ios::binary);
    std::ofstream out(std::filesystem::path(input).concat(L".gpg"), std::ios::binary);
    if (!in || !out) {
        std::fprintf(stderr, "cannot read %s or write its .gpg\n", utf8Of(input.c_str()).c_str());
        return 2;
    }
    out << "encrypted for " << utf8Of(arguments[2]) << '\n'
        << std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return out.flush() ? 0 : 2;
}
