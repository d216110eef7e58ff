#include "support/SystemTraits.h"

#include <filesystem>
#include <fstream>

namespace testsupport {

bool canMakeSymbolicLinks(const std::string& folder) {
    namespace fs = std::filesystem;
    const fs::path target = fs::path(folder) / "symbolic-link-probe-target";
    const fs::path link = fs::path(folder) / "symbolic-link-probe";
    std::ofstream(target) << "probe";
    std::error_code error;
    fs::create_symlink(target, link, error);
    const bool made = !error && fs::is_symlink(link, error) && fs::exists(link, error);
    fs::remove(link, error);
    fs::remove(target, error);
    return made;
}

} // namespace testsupport
