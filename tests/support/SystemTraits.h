#pragma once
// What a test may expect of the system it runs on, so that a test of something a system lacks
// skips there with the reason instead of failing or passing silently.

#include <string>

namespace testsupport {

#ifdef _WIN32
// Windows keeps access lists instead of permission bits.
inline constexpr bool kPermissionBits = false;
// A Windows test program cannot run the Linux judges (python3, unzip) from the test itself;
// those judge its output from the Linux side.
inline constexpr bool kLinuxJudges = false;
// Named pipes and devices live outside the file system's folders.
inline constexpr bool kSpecialFiles = false;
#else
inline constexpr bool kPermissionBits = true;
inline constexpr bool kLinuxJudges = true;
inline constexpr bool kSpecialFiles = true;
#endif

inline constexpr const char* kNoPermissionBits = "Windows has no permission bits";
inline constexpr const char* kNoSpecialFiles =
    "Windows keeps no named pipes or devices among a folder's entries";
inline constexpr const char* kNoLinuxJudges = "the Linux judges cannot run from a Windows program";

// True when the test runs under wine, which emulates some of what Windows keeps (file times).
bool runsUnderWine();

// True when a symbolic link can be made in `folder` and leads where it should (wine and the
// Windows build's std::filesystem make none).
bool canMakeSymbolicLinks(const std::string& folder);

} // namespace testsupport

// Skips the test where symbolic links cannot be made in `folder`.
#define SKIP_WITHOUT_SYMBOLIC_LINKS(folder)                                                        \
    if (!testsupport::canMakeSymbolicLinks(folder))                                                \
    GTEST_SKIP() << "symbolic links cannot be made here"
