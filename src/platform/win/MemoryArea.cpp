/*
 * Allocates committed read-write memory with VirtualAlloc and releases it in the destructor; size
 * zero or a failed allocation yields nullptr.
 */
#include "platform/MemoryArea.h"

#include "WinApi.h"

namespace platform {

std::unique_ptr<MemoryArea> MemoryArea::create(std::size_t size) {
    if (size == 0) {
        return nullptr;
    }
    void* view = ::VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (view == nullptr) {
        return nullptr;
    }
    return std::unique_ptr<MemoryArea>(new MemoryArea(static_cast<std::uint8_t*>(view), size));
}

MemoryArea::~MemoryArea() {
    ::VirtualFree(data_, 0, MEM_RELEASE);
}

} // namespace platform
