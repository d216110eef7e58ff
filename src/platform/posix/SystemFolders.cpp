// What the system says about folders on POSIX systems: the executable's through /proc, the
// temporary one through TMPDIR, the account through the effective user id.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

#include "platform/Paths.h"

namespace platform {

SystemFolder executableFolder() {
    static const SystemFolder folder = [] {
        std::error_code error;
        const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
        if (error) {
            return SystemFolder{Text(1, kPathSeparator)};
        }
        const std::string utf8 = folderWithSeparator(exe.string());
        const auto exact = fromUtf8(utf8);
        return SystemFolder{exact.value_or(fromUtf8Lossy(utf8)), exact.has_value()};
    }();
    return folder;
}

Text programFile() {
    return "/proc/self/exe"; // the system's link to the executable, followed by every file call
}

SystemFolder tempFolder() {
    const char* tmpdir = std::getenv("TMPDIR");
    if (tmpdir == nullptr || *tmpdir == '\0') {
        return {"/tmp/"};
    }
    const auto exact = fromUtf8(tmpdir);
    return {withTrailingSeparator(exact.value_or(fromUtf8Lossy(tmpdir))), exact.has_value()};
}

Text accountId() {
    return std::to_string(::geteuid());
}

Text realPath(const Text& path) {
    std::error_code error;
    const auto resolved = std::filesystem::canonical(toUtf8(path), error);
    if (error) {
        return path;
    }
    return fromUtf8(resolved.string()).value_or(path);
}

// Linux file systems keep no short names.
Text shortPath(const Text& path) {
    return path;
}

Text currentFolder() {
    std::error_code error;
    const auto current = std::filesystem::current_path(error);
    if (error) {
        return {};
    }
    return fromUtf8(current.string()).value_or(Text{});
}

} // namespace platform
