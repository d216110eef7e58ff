#pragma once
// An anonymous pipe of the system, its ends as the platform layer's handles, with room for at
// least 64 KiB before anybody reads (Linux's default; asked for on Windows).

#include "platform/FileHandle.h"

namespace testsupport {

struct PipeEnds {
    platform::FileHandle read = platform::kNoFileHandle;
    platform::FileHandle write = platform::kNoFileHandle;
};

// Both ends, or kNoFileHandle in both when no pipe can be made. The caller closes them.
PipeEnds makePipe();

} // namespace testsupport
