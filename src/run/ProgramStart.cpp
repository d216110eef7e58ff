/*
 * Start checks that write to standard error when Windows-1250 cannot name the program's folder or
 * when Settings.ini cannot be opened for reading.
 */
#include "run/ProgramStart.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Unitpom.h"
#include "platform/FileHandle.h"
#include "platform/Paths.h"

namespace run {

bool ProgramFolderUsable(const char* program) {
    if (platform::programFolderExpressible()) {
        return true;
    }
    // The folder is printed through toUtf8, since Windows-1250 cannot write it.
    std::fprintf(stderr,
                 "%s: the program's folder %s cannot be written in Windows-1250, so "
                 "Settings.ini cannot be read there; move the program to another folder\n",
                 program, platform::toUtf8(platform::programFolder()).c_str());
    return false;
}

void ReportUnreadableSettings(const char* program) {
    const Text path = SettingsFilePath();
    const platform::FileHandle settings = platform::openFileForReading(path);
    if (settings == platform::kNoFileHandle) {
        std::fprintf(stderr, "%s: cannot read %s: %s\n", program, platform::toUtf8(path).c_str(),
                     std::strerror(errno));
        return;
    }
    // The open succeeded, so there is nothing to report; the handle only tested the open and is
    // closed unread.
    platform::closeFile(settings);
}

} // namespace run
