// What every system's file set shares; where a path leads is per system (posix/ and
// win/FileSet.cpp).
#include "platform/FileSet.h"

namespace platform {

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
