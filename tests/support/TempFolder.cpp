/*
 * Creates a uniquely named folder under a parent, named sender-test- plus six random letters or
 * digits, and removes it recursively on destruction. The name is claimed by create_directory
 * itself, which fails on an existing folder, so two folders can never share it. After 100 failed
 * attempts the constructor throws.
 */
#include "support/TempFolder.h"

#include <filesystem>
#include <random>
#include <stdexcept>

#include "platform/Paths.h"

namespace testsupport {

TempFolder::TempFolder() : TempFolder(std::filesystem::temp_directory_path().string()) {}

TempFolder::TempFolder(const std::string& parent) {
    // A name nobody else has taken: create_directory fails on an existing one, as mkdtemp does.
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    // sizeof kLetters − 2 leaves out the terminating NUL: indices 0 to 35 over 36 characters.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    const std::string stem = platform::withTrailingSeparator(parent) + "sender-test-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = stem;
        for (int i = 0; i < 6; ++i) {
            candidate += kLetters[pick(random)];
        }
        std::error_code error;
        if (std::filesystem::create_directory(candidate, error)) {
            // replace leaves only the owner's rights, whatever the umask gave.
            std::filesystem::permissions(candidate, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace, error);
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

std::string TempFolder::file(const std::string& name) const {
    return path_ + platform::kPathSeparator + name;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // Owner rights are restored first, so a test that took them away does not stop remove_all from
    // emptying the folder.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

} // namespace testsupport
