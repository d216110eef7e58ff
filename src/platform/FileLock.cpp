// What every system's lock shares; taking it is per system (posix/ and win/FileLock.cpp).
#include "platform/FileLock.h"

#include <utility>

namespace platform {

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    std::swap(handle_, other.handle_);
    return *this;
}

FileLock::~FileLock() {
    if (handle_ != kNoFileHandle) {
        closeFile(handle_);
    }
}

} // namespace platform
