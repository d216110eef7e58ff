/*
 * Splits paths at the platform separator and gives the program folder, which a test can set in
 * place of the executable's folder. The setting lives in a function-local static, and an empty
 * value means there is none.
 */
#include "platform/Paths.h"

#include <cctype>

namespace platform {
namespace {

Text& programFolderOverride() {
    static Text folder;
    return folder;
}

} // namespace

Text folderPart(const Text& path) {
    // No separator gives an empty folder.
    const auto last = path.rfind(kPathSeparator);
    if (last == Text::npos) {
        return {};
    }
    // "/a" gives "/" and, on Windows, "C:\x" gives "C:\", since a root keeps its separator; "a//b"
    // gives "a/", because a doubled separator keeps one.
    const bool keepSeparator =
        isRoot(path.substr(0, last + 1)) || (last > 0 && path[last - 1] == kPathSeparator);
    return path.substr(0, keepSeparator ? last + 1 : last);
}

Text fileNamePart(const Text& path) {
    const auto last = path.rfind(kPathSeparator);
    return last == Text::npos ? path : path.substr(last + 1);
}

Text folderWithSeparator(const Text& path) {
    const auto last = path.rfind(kPathSeparator);
    // "/a/b" gives "/a/", "b" gives "".
    return last == Text::npos ? Text{} : path.substr(0, last + 1);
}

bool isRoot(const Text& folder) {
#ifdef _WIN32
    const bool driveRoot = folder.size() == 3 &&
                           std::isalpha(static_cast<unsigned char>(folder[0])) &&
                           folder[1] == ':' && folder[2] == kPathSeparator;
    if (driveRoot) {
        return true;
    }
#endif
    // Elsewhere, only a lone separator is a root.
    return folder == Text(1, kPathSeparator);
}

Text withTrailingSeparator(Text folder) {
    // An empty folder becomes the separator alone.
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

void setProgramFolderForTesting(const Text& folder) {
    // An empty folder clears the setting; any other is stored ending in a separator.
    programFolderOverride() = folder.empty() ? Text{} : withTrailingSeparator(folder);
}

} // namespace platform
