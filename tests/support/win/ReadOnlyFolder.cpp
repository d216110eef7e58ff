// Windows closes a folder to new entries only through its access list, which the tests' own
// account may always change back; until such a twin is written the folder stays as it is, the
// object is not effective and the tests that need it skip themselves.
#include "support/ReadOnlyFolder.h"

namespace testsupport {

ReadOnlyFolder::ReadOnlyFolder(std::string path) : path_(std::move(path)) {}

ReadOnlyFolder::~ReadOnlyFolder() = default;

} // namespace testsupport
