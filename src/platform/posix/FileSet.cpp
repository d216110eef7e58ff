#include "platform/FileSet.h"

#include <climits>
#include <cstdlib>
#include <optional>

#include "platform/Paths.h"

namespace platform {
namespace {

std::optional<std::string> realPath(const std::string& path) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) {
        return std::nullopt;
    }
    return std::string(resolved);
}

// Where `path` is or would be: its real path, or, for a missing file, the real path of its
// folder and its name; the path as it stands when not even the folder is there.
std::string locationOf(const Text& path) {
    const std::string utf8 = toUtf8(path);
    if (auto resolved = realPath(utf8)) {
        return *resolved;
    }
    const std::string folder = folderWithSeparator(utf8);
    const std::string name = fileNamePart(utf8);
    if (const auto resolvedFolder = realPath(folder.empty() ? "." : folder);
        resolvedFolder && !name.empty()) {
        return withTrailingSeparator(*resolvedFolder) + name;
    }
    return utf8;
}

} // namespace

void FileSet::add(const Text& path) {
    if (path.empty()) {
        return;
    }
    if (const auto identity = fileIdentity(path)) {
        identities_.insert(*identity);
    }
    locations_.insert(locationOf(path));
}

bool FileSet::contains(const Text& path) const {
    if (path.empty()) {
        return false;
    }
    const auto identity = fileIdentity(path);
    return (identity && identities_.contains(*identity)) || locations_.contains(locationOf(path));
}

} // namespace platform
