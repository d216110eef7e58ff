#pragma once
// The data file list as Settings.ini keeps it (count PocetSouboru in General, paths File0,
// File1, ... in Files), and what the list's files and paths are worth to a send run.

#include <cstdint>
#include <vector>

#include "platform/Text.h"

namespace run {

// No archive holds more entries. A longer list is refused when files are added; a larger stored
// count is a damaged file, of which only this many keys are read (reading 2^31 would keep an
// unattended run busy for hours), and the run and the save button stop at it.
inline constexpr std::int32_t kMostListedFiles = 65535;

// False for a path that Settings.ini would give back cut, naming another file: one with a line
// break (a value is one line) or one at or over the store's read limit.
bool StorableInList(const Text& path);

// The file's size in bytes; 0 when there is no file (a folder is none) or it cannot be opened.
std::int64_t FileSizeOf(const Text& path);

// Replaces section Files and PocetSouboru of Settings.ini with `items`, in one rewrite; a path
// that would be read back cut is stored empty. A refused write raises the settings store's
// exception.
void SaveFileList(const std::vector<Text>& items);

// The stored list, at most kMostListedFiles items (SettingsProblem tells of a longer one); a
// count larger than the stored keys gives empty items.
std::vector<Text> StoredFileList();

// Why Settings.ini cannot be acted on as it stands, as a message that names the key: a value
// in section General or Files that a read would give cut, or a stored list longer than the
// program holds. Empty when there is no such problem. The run and the save button stop at it,
// so that nothing is done with a cut value and no list is stored shorter than it is.
Text SettingsProblem();

} // namespace run
