#pragma once
// Setting a file's access and modification times, in seconds since 1970 (UTC) and nanoseconds
// (Windows keeps them in steps of 100 ns).

#include <cstdint>
#include <string>

namespace testsupport {

// False when they cannot be set.
bool setFileTimes(const std::string& path, std::int64_t access, std::int64_t modify,
                  std::int64_t modifyNanoseconds = 0);

} // namespace testsupport
