/*
 * Reads and writes whole files in binary mode through std::filesystem paths built from UTF-8
 * strings. Each function throws std::runtime_error naming the path when the file cannot be opened,
 * read or written.
 */
#include "support/FileBytes.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testsupport {

std::filesystem::path pathOf(const std::string& utf8) {
#ifdef _WIN32
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
#else
    return utf8;
#endif
}

std::string readBytes(const std::string& path) {
    std::ifstream in(pathOf(path), std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(pathOf(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open also makes flush report failure, because the stream's fail state carries
    // through the write.
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + path);
    }
}

} // namespace testsupport
