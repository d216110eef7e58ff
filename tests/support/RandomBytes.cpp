/*
 * Fills a string with the low byte of successive std::mt19937 outputs, so equal seeds always give
 * equal bytes.
 */
#include "support/RandomBytes.h"

#include <random>

namespace testsupport {

std::string randomBytes(std::size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(generator() & 0xFF);
    }
    return bytes;
}

} // namespace testsupport
