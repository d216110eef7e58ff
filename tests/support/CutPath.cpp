/*
 * Builds a path of the requested length by nesting 200-byte folders until the folder part reaches
 * 1800 bytes, then padding the file name to fit, and returns it alongside its 2047-byte prefix.
 */
#include "support/CutPath.h"

#include <filesystem>

namespace testsupport {

CutPath pathCutByTheStore(const std::string& base, std::size_t length) {
    constexpr std::size_t kReadLimit = 2047;
    std::string folder = base;
    while (folder.size() < 1800) {
        folder += "/" + std::string(200, 'd');
    }
    std::filesystem::create_directories(folder);
    const std::string whole = folder + "/" + std::string(length - folder.size() - 1, 'n');
    return {whole, whole.substr(0, kReadLimit)};
}

} // namespace testsupport
