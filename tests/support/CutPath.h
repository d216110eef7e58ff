#pragma once
// A path that Settings.ini would give back cut (a read returns at most 2047 bytes of a value), for
// tests that show what acting on the cut path would do: it names another file beside the path.

#include <string>

namespace testsupport {

struct CutPath {
    std::string whole; // `length` bytes
    std::string cut;   // its first 2047 bytes: another name in the same folder
};

// Such a path below `base`, whose folders are made (nested, 200 bytes a level); the files are
// not. `length` lies between 2048 and 2100.
CutPath pathCutByTheStore(const std::string& base, std::size_t length);

} // namespace testsupport
