// The input and output half of TZip: the archive target, the entry sources, their attributes and
// time stamps, and the CRC-32 and count of the bytes read.

#include <algorithm>
#include <cstring>

#include "platform/FileInfo.h"
#include "platform/LocalTime.h"
#include "platform/Paths.h"
#include "zip/Crc32.h"
#include "zip/TZip.h"
#include "zip/ZipTimes.h"

using platform::kNoFileHandle;

namespace {

// External attributes: the file system's attribute byte low, a Unix-style mode high.
constexpr std::uint32_t kAttrReadOnly = 0x01;
constexpr std::uint32_t kAttrHidden = 0x02;
constexpr std::uint32_t kAttrArchive = 0x20;
// The mode constants are Unix type and permission bits already placed in the upper 16 bits, so
// ORing them with the attribute byte keeps both halves in one value.
constexpr std::uint32_t kModeRegular = 0x80000000;
constexpr std::uint32_t kModeOwnerRead = 0x01000000;
constexpr std::uint32_t kModeOwnerWrite = 0x00800000;
constexpr std::uint32_t kModeOwnerExecute = 0x00400000;
// A folder: type directory, owner read, write and execute, and the directory attribute.
constexpr std::uint32_t kFolderAttributes = 0x41C00010;

// The handle travels inside the pointer-sized argument of OpenOutput; this turns the pointer's
// integer value back into a handle without dereferencing it.
platform::FileHandle handleArgument(const void* argument) {
    return static_cast<platform::FileHandle>(reinterpret_cast<std::intptr_t>(argument));
}

} // namespace

// Only a source this object opened itself is closed; a handle passed in by the caller stays the
// caller's. The output handle is always this object's own, a duplicate or a file it created.
TZip::~TZip() {
    if (srcOwnsHandle) {
        platform::closeFile(srcHandle);
    }
    if (outputHandle != kNoFileHandle) {
        platform::closeFile(outputHandle);
    }
}

// It refuses with ZipErrState once an output exists, anything has been written, an output error is
// recorded or the central directory has been written. `kind` picks how `target` is read: a handle
// value, a NUL-terminated file name, or a memory area of `size` bytes.
ZipResult TZip::OpenOutput(const void* target, std::uint32_t size, ZipKind kind) {
    if (outputHandle != kNoFileHandle || mappingHandle || memoryArea != nullptr ||
        bytesWritten != 0 || outputError != ZipOk || centralWritten) {
        return ZipErrState;
    }
    switch (kind) {
    case ZipKindHandle: {
        // A duplicate lets the destructor close the output while the caller's handle stays open.
        const platform::FileHandle duplicate = platform::duplicateHandle(handleArgument(target));
        if (duplicate == kNoFileHandle) {
            return ZipErrDupHandle;
        }
        // Only a disk file can be rewound; on a pipe the archive starts at offset zero and entries
        // are never taken back.
        outputSeekable = platform::isDiskFile(duplicate);
        const std::uint64_t position =
            outputSeekable ? platform::filePosition(duplicate).value_or(0) : 0;
        // Writing starts at the handle's current position, which becomes outputBase, and every
        // later offset counts from it. For example, a handle already at byte 512 gives outputBase
        // 512, and a seek to 0 goes to byte 512. A start beyond the archive limit is refused
        // before the duplicate is kept.
        if (position > limits.archiveBytes) {
            platform::closeFile(duplicate);
            return ZipErrTooLarge;
        }
        outputHandle = duplicate;
        outputBase = static_cast<std::uint32_t>(position);
        RememberOutputIdentity();
        return ZipOk;
    }
    case ZipKindFileName:
        if (target == nullptr) {
            return ZipErrArgs;
        }
        outputHandle = platform::createFileExclusive(static_cast<const char*>(target));
        if (outputHandle == kNoFileHandle) {
            return ZipErrOpenFile;
        }
        outputSeekable = true;
        outputBase = 0;
        RememberOutputIdentity();
        return ZipOk;
    case ZipKindMemory:
        if (size == 0) {
            return ZipErrBufferFull;
        }
        if (target == nullptr) {
            // With no target, the area is allocated and owned through mappingHandle. A caller's
            // target is written in place and must stay valid, and at least `size` bytes long,
            // while the archive writes.
            mappingHandle = platform::MemoryArea::create(size);
            if (!mappingHandle) {
                return ZipErrNoMemory;
            }
            memoryArea = mappingHandle->data();
        } else {
            memoryArea = static_cast<std::uint8_t*>(const_cast<void*>(target));
        }
        outputSeekable = true;
        memoryPos = 0;
        memorySize = size;
        return ZipOk;
    default:
        return ZipErrArgs;
    }
}

// Records which file the output is, so QueryFileInfo can refuse to add the archive to itself. A
// non-regular output, such as a pipe, leaves outputIdentity empty and is never matched.
void TZip::RememberOutputIdentity() {
    const auto info = platform::fileInfo(outputHandle);
    if (info && info->type == platform::FileType::Regular) {
        outputIdentity = info->identity;
    }
}

// A short write to a handle is returned as it is, with the system error noted, so the caller sees
// the shortfall.
std::uint32_t TZip::WriteOutput(const std::uint8_t* bytes, std::uint32_t n) {
    if (memoryArea != nullptr) {
        // The area counts as full once a write would reach its last byte. With memorySize 100 and
        // memoryPos 90, a write of 9 fits, but one of 10 sets ZipErrBufferFull and writes nothing.
        if (std::uint64_t{memoryPos} + n < memorySize) {
            std::memcpy(memoryArea + memoryPos, bytes, n);
            memoryPos += n;
            return n;
        }
        outputError = ZipErrBufferFull;
        return 0;
    }
    if (outputHandle != kNoFileHandle) {
        const auto written =
            static_cast<std::uint32_t>(platform::writeFile(outputHandle, bytes, n));
        if (written < n) {
            NoteSystemError();
        }
        return written;
    }
    outputError = ZipErrState;
    return 0;
}

bool TZip::SeekOutput(std::uint32_t pos) {
    if (!outputSeekable) {
        outputError = ZipErrNotSeekable;
        return false;
    }
    if (memoryArea != nullptr) {
        if (pos < memorySize) {
            memoryPos = pos;
            return true;
        }
        outputError = ZipErrBufferFull;
        return false;
    }
    if (outputHandle != kNoFileHandle) {
        // Offsets are relative to outputBase; any successful seek clears positionLost, so writing
        // can go on again.
        if (platform::seekFile(outputHandle, std::uint64_t{outputBase} + pos)) {
            positionLost = false;
            return true;
        }
        // Where the next byte would go is no longer known: nothing more may be written before
        // the position is found again.
        positionLost = true;
        if (outputError == ZipOk) {
            outputError = ZipErrNotSeekable;
        }
        return false;
    }
    outputError = ZipErrState;
    return false;
}

// Drops an entry begun at entryStart, so the next entry overwrites it. A failed seek leaves
// bytesWritten as it was.
void TZip::RewindEntry(std::uint32_t entryStart) {
    if (!outputSeekable) {
        return; // a stream keeps the bytes; the directory does not list them
    }
    if (!SeekOutput(entryStart)) {
        return;
    }
    // bytesWritten is reset only after the seek succeeded, so it always matches where the next
    // byte goes.
    bytesWritten = entryStart;
    if (memoryArea == nullptr) {
        // Cut a file off at once, which frees the room on a full disk for the directory; Finish
        // cuts again should this fail.
        rewound = true;
        platform::truncateFile(outputHandle, std::uint64_t{outputBase} + entryStart);
    }
}

// Clears every per-entry field, so no size, CRC or error of the previous entry carries over.
// srcAttributes and the times are left for each Open method to set.
void TZip::ResetSource() {
    srcHandle = kNoFileHandle;
    srcMemory = nullptr;
    srcMemorySize = 0;
    srcMemoryPos = 0;
    srcOwnsHandle = false;
    srcCrc = 0;
    srcAnnouncedSize = 0;
    srcBytesRead = 0;
    srcReadFailed = false;
    entryCompressedSize = 0;
    entryError = ZipOk;
}

void TZip::TakeCurrentTime() {
    const platform::LocalDateTime now = platform::localNow();
    srcDosTime = DosDateTimeOf(now);
    srcModifyTime = srcAccessTime = srcCreateTime = FileTimeToUnix(platform::unixTimeOf(now));
}

// OpenSourceHandle runs with size 0, so the size comes from QueryFileInfo. On failure the handle
// is closed here, because srcOwnsHandle is set only after success.
ZipResult TZip::OpenSourceFile(const char* name) {
    ResetSource();
    if (name == nullptr) {
        return ZipErrArgs;
    }
    const platform::FileHandle handle = platform::openFileForReading(name);
    if (handle == kNoFileHandle) {
        NoteSystemError();
        return ZipErrOpenFile;
    }
    const ZipResult result = OpenSourceHandle(handle, 0);
    if (result != ZipOk) {
        platform::closeFile(handle);
        return result;
    }
    srcOwnsHandle = true;
    // On Linux a file is hidden by the dot that starts its name.
    if (platform::fileNamePart(name).starts_with('.')) {
        srcAttributes |= kAttrHidden;
    }
    return ZipOk;
}

ZipResult TZip::OpenSourceHandle(platform::FileHandle handle, std::uint32_t size) {
    ResetSource();
    if (handle == 0 || handle == kNoFileHandle || !platform::fileInfo(handle)) {
        return ZipErrArgs;
    }
    // A disk file takes its attributes, size and times from the file system. Anything else, such
    // as a pipe, is read as a regular file stamped with the current time.
    if (platform::isDiskFile(handle)) {
        const ZipResult result = QueryFileInfo(handle);
        if (result != ZipOk) {
            return result;
        }
        // Read from anywhere else, the entry would not hold the file.
        if (!platform::seekFile(handle, 0)) {
            NoteSystemError();
            return ZipErrOpenFile;
        }
    } else {
        srcAttributes = kModeRegular;
        // A size of 0 stands for unknown, so CloseSource does not compare it with the bytes read.
        srcAnnouncedSize = size != 0 ? size : kZipUnknownSize;
        TakeCurrentTime();
    }
    srcHandle = handle;
    return ZipOk;
}

// The bytes are read in place from `memory` by ReadSource, so they must stay valid until
// CloseSource.
ZipResult TZip::OpenSourceMemory(const void* memory, std::uint32_t size) {
    ResetSource();
    if (memory == nullptr || size == 0) {
        return ZipErrArgs;
    }
    srcMemory = static_cast<const std::uint8_t*>(memory);
    srcMemorySize = size;
    srcAttributes = kModeRegular;
    srcAnnouncedSize = size;
    TakeCurrentTime();
    return ZipOk;
}

ZipResult TZip::OpenSourceFolder() {
    ResetSource();
    srcAttributes = kFolderAttributes;
    srcAnnouncedSize = 0;
    TakeCurrentTime();
    return ZipOk;
}

// The real size and modify time go to lastEntrySource before the checks, so they are there even
// for a file that is then refused.
ZipResult TZip::QueryFileInfo(platform::FileHandle handle) {
    const auto info = platform::fileInfo(handle);
    if (!info) {
        NoteSystemError();
        return ZipErrOpenFile;
    }
    if (info->type != platform::FileType::Regular) {
        return ZipErrState;
    }
    lastEntrySource.fileSize = info->size;
    lastEntrySource.fileModifyTime = info->modifyNanoseconds;
    if (outputIdentity && info->identity == *outputIdentity) {
        return ZipErrArgs; // the archive itself: it would read what it is writing
    }
    if (static_cast<std::uint64_t>(info->size) > limits.entryBytes) {
        return ZipErrTooLarge;
    }
    srcAttributes = kModeRegular | kModeOwnerRead | kAttrArchive;
    // Example: a file the owner may read and write but not run gets the regular type, owner read
    // and write, and the archive bit. Without write permission, the read-only bit takes the place
    // of owner write.
    srcAttributes |= info->ownerCanWrite ? kModeOwnerWrite : kAttrReadOnly;
    if (info->ownerCanExecute) {
        srcAttributes |= kModeOwnerExecute;
    }
    srcAnnouncedSize = static_cast<std::uint32_t>(info->size);
    srcAccessTime = FileTimeToUnix(info->accessTime);
    srcModifyTime = FileTimeToUnix(info->modifyTime);
    srcCreateTime = FileTimeToUnix(info->createTime);
    srcDosTime = DosDateTimeOf(platform::localDateTimeOf(info->modifyTime));
    return ZipOk;
}

// Returns up to n bytes and adds them to the running CRC and count. It returns 0 at the end, after
// a read failure, once the entry is too large, or when no source is open.
std::uint32_t TZip::ReadSource(std::uint8_t* buffer, std::uint32_t n) {
    if (entryError != ZipOk || srcReadFailed) {
        return 0;
    }
    // One byte more than the limit allows tells a source that is too large from one that ends.
    const std::uint32_t room = limits.entryBytes - srcBytesRead;
    // Example: entryBytes 1000 with 990 read gives room 10, so at most 11 bytes are asked for. If
    // 11 come back, the entry is marked too large and none of them is counted.
    const std::uint32_t wanted = std::min(n, room + 1);
    std::uint32_t delivered = 0;
    if (srcMemory != nullptr) {
        delivered = std::min(wanted, srcMemorySize - srcMemoryPos);
        std::memcpy(buffer, srcMemory + srcMemoryPos, delivered);
        srcMemoryPos += delivered;
    } else if (srcHandle != kNoFileHandle) {
        const auto read = platform::readFile(srcHandle, buffer, wanted);
        if (!read) {
            NoteSystemError();
            // The data end here, as at the end of the file, but the entry is not the whole file.
            srcReadFailed = true;
            return 0;
        }
        delivered = static_cast<std::uint32_t>(*read);
    } else {
        outputError = ZipErrState;
        return 0;
    }
    if (delivered > room) {
        entryError = ZipErrTooLarge;
        return 0;
    }
    srcBytesRead += delivered;
    srcCrc = Crc32Update(srcCrc, buffer, delivered);
    return delivered;
}

// Closes only a handle it owns. A size known in advance that differs from the bytes read gives
// ZipErrSizeMismatch; afterwards srcAnnouncedSize holds the count actually read.
ZipResult TZip::CloseSource() {
    if (srcOwnsHandle) {
        platform::closeFile(srcHandle);
        srcOwnsHandle = false;
    }
    srcHandle = kNoFileHandle;
    srcMemory = nullptr;
    const bool differs = srcAnnouncedSize != kZipUnknownSize && srcAnnouncedSize != srcBytesRead;
    srcAnnouncedSize = srcBytesRead;
    return differs ? ZipErrSizeMismatch : ZipOk;
}
