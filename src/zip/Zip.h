#pragma once
// The ZIP writer's interface: three free functions over an opaque handle.
//
// ZipCreateArchive opens a target, ZipAddEntry appends one entry (stored when its name already
// names an archive, else compressed with Deflate), ZipCloseArchive writes the central directory
// and releases everything. Results are ZipResult codes, never exceptions. Strings are
// NUL-terminated 8-bit strings in the system code page (Windows-1250); entry names are stored
// byte for byte, with every backslash turned into a slash.

#include <cstddef>
#include <cstdint>

// An archive being written. Opaque: only the writer knows what stands behind it.
struct ZipHandle;

// What a target or source argument is.
using ZipKind = std::int32_t;
inline constexpr ZipKind ZipKindHandle = 1;   // an open handle (see ZipOsHandle)
inline constexpr ZipKind ZipKindFileName = 2; // a file name
inline constexpr ZipKind ZipKindMemory = 3;   // a memory area of the given size
inline constexpr ZipKind ZipKindFolder = 4;   // a folder entry without data (sources only)

// 0 is success; every other value names one failure. After each code: which function returns
// it. A few codes name failures that these functions can never report; they are kept so that
// the values of the others stay as they are.
using ZipResult = std::uint32_t;
inline constexpr ZipResult ZipOk = 0;
// ZipCreateArchive (as its reason): the caller's handle can't be duplicated.
inline constexpr ZipResult ZipErrDupHandle = 0x100;
// ZipCreateArchive (as its reason): the archive file can't be created, or something that is no
// regular file is in its place. ZipAddEntry: the source file can't be opened, is no regular file
// (a named pipe, a device), or its information can't be read, or it can't be read from its
// start. In both, errno then tells the
// system's reason (EINVAL: no regular file).
inline constexpr ZipResult ZipErrOpenFile = 0x200;
// ZipCreateArchive (as its reason): the writer's own memory area can't be made.
inline constexpr ZipResult ZipErrNoMemory = 0x300;
// ZipAddEntry: the entry's header or data was not written whole (a full disk, a failing device).
// ZipCloseArchive: the directory was not written whole, or the file not cut or closed cleanly.
inline constexpr ZipResult ZipErrWrite = 0x400;
// Every function: a null handle. ZipCreateArchive (as its reason): an unknown kind or a null
// file name. ZipAddEntry: an empty or too long name (more than 259 bytes as stored), an unknown
// kind, a null source name, a source handle 0 or -1, a null or empty memory source, or a source
// that is the archive itself. ZipLastEntrySource: a null `source`.
inline constexpr ZipResult ZipErrArgs = 0x10000;
// ZipCreateArchive (as its reason): a memory target of size 0. ZipAddEntry: a memory target is
// full (its last byte stays unused); every later ZipAddEntry gives ZipErrEarlier.
inline constexpr ZipResult ZipErrBufferFull = 0x30000;
// ZipAddEntry: an output error (ZipErrBufferFull, ZipErrNotSeekable) was returned before.
inline constexpr ZipResult ZipErrEarlier = 0x40000;
// Not returned: ZipCloseArchive ends the archive and frees its handle in one call.
inline constexpr ZipResult ZipErrEnded = 0x50000;
// Not returned: an entry whose source yields more or fewer bytes than announced holds the bytes
// actually read, and ZipLastEntrySource tells that it is not whole.
inline constexpr ZipResult ZipErrSizeMismatch = 0x60000;
// ZipAddEntry: the entry would carry the archive past 65535 entries or 4 GiB (no ZIP64 records).
// ZipCreateArchive (as its reason): a handle target already past 4 GiB.
inline constexpr ZipResult ZipErrTooLarge = 0x70000;
// ZipAddEntry, ZipLastEntrySource, ZipCloseArchive: the handle is not one of ZipCreateArchive.
inline constexpr ZipResult ZipErrWrongHandle = 0x80000;
// Not returned: the writer's guard against using a stream that is not open.
inline constexpr ZipResult ZipErrState = 0x1000000;
// ZipAddEntry: the target could not seek back to patch the entry's header, or back to the end;
// every later ZipAddEntry gives ZipErrEarlier. ZipCloseArchive: the end of the entries could not
// be found again, so no directory was written.
inline constexpr ZipResult ZipErrNotSeekable = 0x2000000;
// ZipAddEntry, on a target that cannot seek: a stored entry's size was not what its header had
// announced, so readers could not find its end.
inline constexpr ZipResult ZipErrCannotPatch = 0x4000000;
// ZipAddEntry: the compressor failed one of its internal checks.
inline constexpr ZipResult ZipErrCompressor = 0x5000000;

// The constant's name ("ZipErrWrite"), or "unknown ZipResult" for any other value.
const char* ZipResultName(ZipResult result);

// An open handle of the system (a file descriptor on POSIX systems) as the target or source
// argument of kind ZipKindHandle.
inline const void* ZipOsHandle(std::intptr_t handle) {
    return reinterpret_cast<const void*>(handle);
}

// Opens the archive target. `target` by `kind`: ZipKindFileName, a file name (the file is created
// or emptied, and locked until the archive is closed; a symbolic link, a named pipe, a device or
// a folder is refused without waiting); ZipKindHandle, an open descriptor (the writer works on
// its own duplicate, from its current position on; a pipe gets data descriptors); ZipKindMemory,
// an area of `size` bytes, or null for one that the writer makes itself and releases on closing.
// `size` is ignored for the other kinds. Null on any failure; then `*reason`, when `reason` is
// not null, tells the ZipResult, and errno the system's reason for a failure of the system.
ZipHandle* ZipCreateArchive(const void* target, std::uint32_t size, ZipKind kind,
                            ZipResult* reason = nullptr);

// Adds one entry named `name`, read from `source` by `kind`: ZipKindFileName, a file name;
// ZipKindHandle, an open descriptor, read from its start when it is a disk file, with `size`
// its expected size otherwise (0 = unknown); ZipKindMemory, `size` bytes at `source`;
// ZipKindFolder, no data (`source` ignored; the name gets a trailing slash). A source file that
// is the archive itself is refused. A failed entry is left out of the directory and the archive
// stays readable: on a target that can seek (a file, a memory area) the entry is taken back
// whole, so that the archive closes as one of the entries before it; on a stream its bytes stay
// as unused space. A read error in the middle of a source ends its data there, as the end of the
// file would: the entry holds the bytes read so far, its CRC-32 and sizes describe them, and
// ZipLastEntrySource tells that it is not whole. After an output error every further call gives
// ZipErrEarlier; a null handle gives ZipErrArgs, a foreign one ZipErrWrongHandle.
ZipResult ZipAddEntry(ZipHandle* handle, const char* name, const void* source, std::uint32_t size,
                      ZipKind kind);

// What the last ZipAddEntry on an archive took from its source.
struct ZipEntrySource {
    std::uint32_t bytesRead = 0; // the source's bytes that the entry holds
    // The entry is listed in the directory and holds its whole source: read to its end without a
    // read error, and, where the source's size was known when it was opened (always for a file),
    // exactly that many bytes. A file that shrank, grew or failed to read while it was packed is
    // not whole.
    bool whole = false;
    // The system's reason (an errno value) when a system call failed the entry or cut its data
    // short: opening or reading the source, or writing the archive; 0 when none did.
    int systemError = 0;
    // A source that is a disk file (by name or by handle) as the writer saw it when it opened it:
    // its size in bytes and its last write in nanoseconds since 1970-01-01 00:00 UTC. A caller
    // that looks at the file again afterwards learns whether it changed while it was packed. Both
    // 0 for other sources and for a file that could not be opened.
    std::int64_t fileSize = 0;
    std::int64_t fileModifyTime = 0;
};

// Fills `source` for the last ZipAddEntry on `handle` (a refused entry included); a zero count
// and not whole before the first. ZipErrArgs for a null handle or `source`, ZipErrWrongHandle
// for a foreign handle. Call it before ZipCloseArchive, which frees the handle.
ZipResult ZipLastEntrySource(ZipHandle* handle, ZipEntrySource* source);

// Writes the central directory and the end record, releases the target and frees the handle
// (also when the result is an error). A null or foreign handle is left alone.
ZipResult ZipCloseArchive(ZipHandle* handle);

// The format's limits on one archive. Tests lower them to reach them with small data.
struct ZipLimits {
    std::uint64_t archiveBytes = 0xFFFFFFFF; // offsets and sizes are 32-bit
    std::uint32_t entryBytes = 0xFFFFFFFE;   // an entry's bytes; all bits set means "unknown"
    std::size_t entries = 0xFFFF;            // counts are 16-bit
};

// For tests only: gives the archive of `handle` these limits in place of the format's, from its
// next entry on. ZipErrArgs for a null handle, ZipErrWrongHandle for a foreign one.
ZipResult ZipSetLimitsForTesting(ZipHandle* handle, const ZipLimits& limits);
