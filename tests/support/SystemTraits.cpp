/*
 * Answers two questions about the running system. Wine is detected by an ntdll export that only it
 * provides. Symbolic-link support is tested by making a real link in the given folder and removing
 * it again.
 */
#include "support/SystemTraits.h"

#include <filesystem>
#include <fstream>

#ifdef _WIN32
#include <windows.h>
#endif

namespace testsupport {

bool runsUnderWine() {
#ifdef _WIN32
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

bool canMakeSymbolicLinks(const std::string& folder) {
    namespace fs = std::filesystem;
    const fs::path target = fs::path(folder) / "symbolic-link-probe-target";
    const fs::path link = fs::path(folder) / "symbolic-link-probe";
    std::ofstream(target) << "probe";
    std::error_code error;
    fs::create_symlink(target, link, error);
    // The link counts only if it was created, is reported as a link, and resolves to the existing
    // target.
    const bool made = !error && fs::is_symlink(link, error) && fs::exists(link, error);
    fs::remove(link, error);
    fs::remove(target, error);
    return made;
}

} // namespace testsupport
