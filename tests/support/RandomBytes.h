#pragma once
// Bytes that no compressor shrinks, the same for the same seed on every run.

#include <cstddef>
#include <string>

namespace testsupport {

// `size` pseudo-random bytes (the low byte of each std::mt19937 number), different for each
// `seed`.
std::string randomBytes(std::size_t size, unsigned seed);

} // namespace testsupport
