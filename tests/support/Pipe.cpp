/*
 * Creates an anonymous pipe with the system's own call and stores its read and write ends as
 * platform file handles; when the call fails, both ends keep kNoFileHandle.
 */
#include "support/Pipe.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace testsupport {

PipeEnds makePipe() {
    PipeEnds ends;
#ifdef _WIN32
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (::CreatePipe(&read, &write, nullptr, 65536)) {
        ends.read = reinterpret_cast<platform::FileHandle>(read);
        ends.write = reinterpret_cast<platform::FileHandle>(write);
    }
#else
    int fds[2];
    if (::pipe(fds) == 0) {
        ends.read = fds[0];
        ends.write = fds[1];
    }
#endif
    return ends;
}

} // namespace testsupport
