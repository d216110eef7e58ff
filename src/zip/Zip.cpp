// The writer's three entry points over ZipHandle.

#include "zip/Zip.h"

#include <cerrno>
#include <memory>

#include "zip/TZip.h"

namespace {

// ZipOk when the handle is one of ours and still open.
ZipResult checkHandle(const ZipHandle* handle) {
    // A null handle and a handle whose zip pointer is null both give ZipErrArgs, while a handle
    // with a different tag gives ZipErrWrongHandle before its zip pointer is read.
    if (handle == nullptr) {
        return ZipErrArgs;
    }
    if (handle->tag != ZipHandleTagCreating) {
        return ZipErrWrongHandle;
    }
    return handle->zip != nullptr ? ZipOk : ZipErrArgs;
}

} // namespace

// A linear search over the table; a value that is not listed gives "unknown ZipResult" rather than
// null, so the result can always be printed.
const char* ZipResultName(ZipResult result) {
    static constexpr struct {
        ZipResult value;
        const char* name;
    } kNames[] = {
        {ZipOk, "ZipOk"},
        {ZipErrDupHandle, "ZipErrDupHandle"},
        {ZipErrOpenFile, "ZipErrOpenFile"},
        {ZipErrNoMemory, "ZipErrNoMemory"},
        {ZipErrWrite, "ZipErrWrite"},
        {ZipErrArgs, "ZipErrArgs"},
        {ZipErrBufferFull, "ZipErrBufferFull"},
        {ZipErrEarlier, "ZipErrEarlier"},
        {ZipErrEnded, "ZipErrEnded"},
        {ZipErrSizeMismatch, "ZipErrSizeMismatch"},
        {ZipErrTooLarge, "ZipErrTooLarge"},
        {ZipErrWrongHandle, "ZipErrWrongHandle"},
        {ZipErrState, "ZipErrState"},
        {ZipErrNotSeekable, "ZipErrNotSeekable"},
        {ZipErrCannotPatch, "ZipErrCannotPatch"},
        {ZipErrCompressor, "ZipErrCompressor"},
    };
    for (const auto& known : kNames) {
        if (known.value == result) {
            return known.name;
        }
    }
    return "unknown ZipResult";
}

ZipHandle* ZipCreateArchive(const void* target, std::uint32_t size, ZipKind kind,
                            ZipResult* reason) {
    auto zip = std::make_unique<TZip>();
    // Cleared first, so that after a failed open errno holds what the open set, or 0; it is kept
    // across the release below.
    errno = 0;
    const ZipResult opened = zip->OpenOutput(target, size, kind);
    if (opened != ZipOk) {
        const int error = errno;
        zip.reset(); // releases what was opened, which may change errno
        errno = error;
        if (reason != nullptr) {
            *reason = opened;
        }
        return nullptr;
    }
    if (reason != nullptr) {
        *reason = ZipOk;
    }
    // From here the TZip belongs to the handle, and ZipCloseArchive deletes both.
    return new ZipHandle{ZipHandleTagCreating, zip.release()};
}

ZipResult ZipAddEntry(ZipHandle* handle, const char* name, const void* source, std::uint32_t size,
                      ZipKind kind) {
    const ZipResult checked = checkHandle(handle);
    // A bad handle's reason is returned unchanged, so AddEntry runs only on a checked zip.
    return checked != ZipOk ? checked : handle->zip->AddEntry(name, source, size, kind);
}

ZipResult ZipLastEntrySource(ZipHandle* handle, ZipEntrySource* source) {
    const ZipResult checked = checkHandle(handle);
    if (checked != ZipOk) {
        return checked;
    }
    // The handle is checked before the output pointer, so a bad handle's reason comes first.
    if (source == nullptr) {
        return ZipErrArgs;
    }
    *source = handle->zip->lastEntrySource;
    return ZipOk;
}

ZipResult ZipSetLimitsForTesting(ZipHandle* handle, const ZipLimits& limits) {
    const ZipResult checked = checkHandle(handle);
    // The limits are replaced as a whole; a bad handle leaves them untouched and returns its
    // reason.
    if (checked == ZipOk) {
        handle->zip->limits = limits;
    }
    return checked;
}

ZipResult ZipCloseArchive(ZipHandle* handle) {
    const ZipResult checked = checkHandle(handle);
    if (checked != ZipOk) {
        return checked;
    }
    // Finish's result is returned, but the TZip and the handle are freed either way, so the handle
    // must not be used after this call even when it failed.
    const ZipResult result = handle->zip->Finish();
    delete handle->zip;
    delete handle;
    return result;
}
