#pragma once
// Whole files as byte strings, named by paths in UTF-8.

#include <filesystem>
#include <string>

namespace testsupport {

// The path as the system takes it: its bytes on Linux; UTF-16 of the UTF-8 on Windows, whose
// narrow file names are in the ANSI code page, which has no room for most Czech letters.
std::filesystem::path pathOf(const std::string& utf8);

// The file's bytes; throws std::runtime_error when it cannot be read.
std::string readBytes(const std::string& path);

// Creates or replaces the file with exactly `bytes`; throws when that fails.
void writeBytes(const std::string& path, const std::string& bytes);

} // namespace testsupport
