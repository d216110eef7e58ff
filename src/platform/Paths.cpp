#include "platform/Paths.h"

namespace platform {
namespace {

Text& programFolderOverride() {
    static Text folder;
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

void setProgramFolderForTesting(const Text& folder) {
    programFolderOverride() = folder.empty() ? Text{} : withTrailingSeparator(folder);
}

} // namespace platform
