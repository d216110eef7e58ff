#include "platform/FileSet.h"

#include "platform/Paths.h"

namespace platform {
namespace {

// Windows' file names are the same in any case: locations compare in lower case.
std::string folded(const Text& path) {
    return toUtf8(toLowerCp1250(path));
}

} // namespace

// Where `path` is or would be: its real path, or, for a missing file, the real path of its
// folder and its name; the path as it stands when not even the folder is there.
std::string FileSet::locationOf(const Text& path) {
    if (fileIdentity(path)) {
        return folded(realPath(path));
    }
    const Text folder = folderWithSeparator(path);
    const Text name = fileNamePart(path);
    const Text start = folder.empty() ? currentFolder() : folder;
    if (folderExists(start) && !name.empty()) {
        return folded(withTrailingSeparator(realPath(start)) + name);
    }
    return folded(path);
}

} // namespace platform
