#pragma once
// What both programs check at their start, before any run: the program's folder, where
// Settings.ini lies, and Settings.ini itself. A scheduler reads what is wrong on the standard
// error, since no log is configured before Settings.ini is read.

#include "platform/Text.h"

namespace run {

// True when Windows-1250 can name the program's folder. Otherwise Settings.ini could be neither
// read nor written there: the standard error says so, after "`program`: ".
bool ProgramFolderUsable(const char* program);

// When Settings.ini cannot be opened for reading, the standard error says why, after
// "`program`: "; the run then stops at its settings check.
void ReportUnreadableSettings(const char* program);

} // namespace run
