#include "platform/Paths.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace platform {
namespace {

Text& programFolderOverride() {
    static Text folder;
    return folder;
}

struct ExecutableFolder {
    Text path;
    bool expressible = true;
};

const ExecutableFolder& executableFolder() {
    static const ExecutableFolder folder = [] {
        std::error_code error;
        const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
        if (error) {
            return ExecutableFolder{Text(1, kPathSeparator)};
        }
        const std::string utf8 = folderWithSeparator(exe.string());
        const auto exact = fromUtf8(utf8);
        return ExecutableFolder{exact.value_or(fromUtf8Lossy(utf8)), exact.has_value()};
    }();
    return folder;
}

} // namespace

Text folderPart(const Text& path) {
    const auto last = path.rfind(kPathSeparator);
    if (last == Text::npos) {
        return {};
    }
    const bool keepSeparator = last == 0 || path[last - 1] == kPathSeparator;
    return path.substr(0, keepSeparator ? last + 1 : last);
}

Text fileNamePart(const Text& path) {
    const auto last = path.rfind(kPathSeparator);
    return last == Text::npos ? path : path.substr(last + 1);
}

Text folderWithSeparator(const Text& path) {
    const auto last = path.rfind(kPathSeparator);
    return last == Text::npos ? Text{} : path.substr(0, last + 1);
}

bool isRoot(const Text& folder) {
    return folder == Text(1, kPathSeparator);
}

Text withTrailingSeparator(Text folder) {
    if (folder.empty() || folder.back() != kPathSeparator) {
        folder += kPathSeparator;
    }
    return folder;
}

Text programFolder() {
    const Text& override = programFolderOverride();
    if (!override.empty()) {
        return override;
    }
    return executableFolder().path;
}

bool programFolderExpressible() {
    return !programFolderOverride().empty() || executableFolder().expressible;
}

Text programFile() {
    return "/proc/self/exe"; // the system's link to the executable, followed by every file call
}

void setProgramFolderForTesting(const Text& folder) {
    programFolderOverride() = folder.empty() ? Text{} : withTrailingSeparator(folder);
}

TemporaryFolder tempFolder() {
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

Text currentFolder() {
    std::error_code error;
    const auto current = std::filesystem::current_path(error);
    if (error) {
        return {};
    }
    return fromUtf8(current.string()).value_or(Text{});
}

} // namespace platform
