#include "platform/FileSet.h"

#include <climits>
#include <cstdlib>
#include <optional>

#include "platform/Paths.h"

namespace platform {
namespace {

std::optional<std::string> resolvedPath(const std::string& path) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) {
        return std::nullopt;
    }
    return std::string(resolved);
}

} // namespace

// Where `path` is or would be: its real path, or, for a missing file, the real path of its
// folder and its name; the path as it stands when not even the folder is there.
std::string FileSet::locationOf(const Text& path) {
    const std::string utf8 = toUtf8(path);
    if (auto resolved = resolvedPath(utf8)) {
        return *resolved;
    }
    const std::string folder = folderWithSeparator(utf8);
    const std::string name = fileNamePart(utf8);
    if (const auto resolvedFolder = resolvedPath(folder.empty() ? "." : folder);
        resolvedFolder && !name.empty()) {
        return withTrailingSeparator(*resolvedFolder) + name;
    }
    return utf8;
}

} // namespace platform
