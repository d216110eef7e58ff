#pragma once
// A set of files given by paths that knows each of them again under another name: through a
// symbolic or a hard link, or spelt with ".", ".." or doubled separators. A file that does not
// exist yet is known by where it would be: its folder's real path and its name.
//
// The log uses it to keep away from the files it must never write over.

#include <set>
#include <string>

#include "platform/Files.h"
#include "platform/Text.h"

namespace platform {

class FileSet {
public:
    // Adds the file at `path`; an empty path adds nothing.
    void add(const Text& path);

    // True when `path` names one of the files added (as they are now on the disk).
    bool contains(const Text& path) const;

private:
    // Where `path` is or would be, as the system compares locations (per system).
    static std::string locationOf(const Text& path);

    std::set<FileIdentity> identities_;
    std::set<std::string> locations_; // real paths, UTF-8
};

} // namespace platform
