#pragma once
// One archive being written: its target, its finished entries and the source of the entry that
// is being added. Behind every ZipHandle stands one TZip. The writer's own header: callers know
// only Zip.h.
//
// Invariant: bytesWritten is the number of archive bytes that really reached the target, and the
// target's position is outputBase + bytesWritten (unless positionLost), so a failed or short
// write never shifts the offsets of later entries or of the directory. On a target that can seek,
// a failed entry is taken back: the target returns to where its local header began (a file is
// cut there), and the archive goes on as if the entry had never been tried. On a stream its bytes
// stay as unused space. The directory lists only entries that succeeded.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/FileHandle.h"
#include "platform/Files.h"
#include "platform/MemoryArea.h"
#include "zip/Zip.h"
#include "zip/ZipRecords.h"

inline constexpr std::uint32_t kZipBufferSize = 16384;
inline constexpr std::uint32_t kZipUnknownSize = 0xFFFFFFFF;

class TZip {
public:
    TZip() = default;
    ~TZip(); // releases a target or source still open
    TZip(const TZip&) = delete;
    TZip& operator=(const TZip&) = delete;

    // --- The archive target.
    platform::FileHandle outputHandle = platform::kNoFileHandle; // file or duplicated handle
    std::unique_ptr<platform::MemoryArea> mappingHandle;         // memory area that the writer made
    std::uint32_t outputBase = 0;   // where the archive starts in a handle target
    ZipResult outputError = ZipOk;  // never cleared once set
    std::uint32_t bytesWritten = 0; // archive bytes written, relative to outputBase
    bool outputSeekable = false;
    std::uint8_t* memoryArea = nullptr;
    std::uint32_t memoryPos = 0;
    std::uint32_t memorySize = 0;
    std::optional<platform::FileIdentity> outputIdentity; // of a target that is a disk file
    bool positionLost = false; // a seek of the target failed; its position is unknown
    bool rewound = false;      // a failed entry was taken back; Finish cuts the file at its end

    // --- The entries.
    bool centralWritten = false;
    std::vector<ZipEntryRecord> entries; // in the order they were added
    std::uint32_t centralSize = 0;       // bytes that the central headers of `entries` take

    // --- The current entry's source.
    std::uint32_t srcAttributes = 0;
    std::int32_t srcAccessTime = 0;
    std::int32_t srcModifyTime = 0;
    std::int32_t srcCreateTime = 0;
    std::uint32_t srcDosTime = 0;
    std::uint32_t srcAnnouncedSize = 0; // kZipUnknownSize when not known
    std::uint32_t srcBytesRead = 0;
    std::uint32_t srcCrc = 0;
    bool srcReadFailed = false; // a read of the source failed: its data ended early
    platform::FileHandle srcHandle = platform::kNoFileHandle;
    bool srcOwnsHandle = false;
    const std::uint8_t* srcMemory = nullptr;
    std::uint32_t srcMemorySize = 0;
    std::uint32_t srcMemoryPos = 0;
    std::uint32_t entryCompressedSize = 0; // data bytes of the current entry in the archive
    ZipResult entryError = ZipOk;          // why the current entry's data was cut short
    std::uint32_t entryDataLimit = 0;      // data bytes the current entry may still take
    std::array<std::uint8_t, kZipBufferSize> ioBuffer{};
    ZipEntrySource lastEntrySource; // what the last AddEntry took from its source
    int entrySystemError = 0;       // errno of the first system call that failed the entry

    // --- The format's limits; tests lower them (ZipSetLimitsForTesting).
    ZipLimits limits;

    // --- Target and sources (ArchiveIo.cpp).

    // Opens the target by kind; ZipErrState when one is open already.
    ZipResult OpenOutput(const void* target, std::uint32_t size, ZipKind kind);
    // Writes up to n bytes at the current position; the count written. A memory target never
    // takes its last byte: a write that would reach it records ZipErrBufferFull.
    std::uint32_t WriteOutput(const std::uint8_t* bytes, std::uint32_t n);
    // Moves to `pos` bytes after outputBase; false (and outputError) when it can't. A file whose
    // seek fails has lost its position (positionLost) until a later seek succeeds.
    bool SeekOutput(std::uint32_t pos);
    // Takes back the entry whose local header began at `entryStart` (relative to outputBase) on a
    // target that can seek: the position and bytesWritten return there, and a file is cut there.
    void RewindEntry(std::uint32_t entryStart);

    // The source openers reset every source field, then take attributes, size and times.
    ZipResult OpenSourceFile(const char* name);
    ZipResult OpenSourceHandle(platform::FileHandle handle, std::uint32_t size);
    ZipResult OpenSourceMemory(const void* memory, std::uint32_t size);
    ZipResult OpenSourceFolder();
    // Attributes, size and times of a disk file.
    ZipResult QueryFileInfo(platform::FileHandle handle);
    // Up to n bytes of the source, folded into srcCrc and srcBytesRead; 0 at the end, on a
    // read error (which sets srcReadFailed), and once the entry has failed.
    std::uint32_t ReadSource(std::uint8_t* buffer, std::uint32_t n);
    // Closes an owned handle; ZipErrSizeMismatch when the bytes read differ from the announced
    // size. Afterwards srcAnnouncedSize is the count read.
    ZipResult CloseSource();

    // --- The container (TZip.cpp).

    // Adds one entry and records in lastEntrySource what it took from its source.
    ZipResult AddEntry(const char* name, const void* source, std::uint32_t size, ZipKind kind);
    // Writes the directory (once) and releases the target.
    ZipResult Finish();
    // Writes data of the current entry within its limit; the count written. A refused or short
    // write sets entryError, after which the entry takes no more bytes.
    std::uint32_t WriteEntryData(const std::uint8_t* bytes, std::uint32_t n);
    // Compresses the current source into the archive (DeflateEntry.cpp).
    ZipResult DeflateEntry(ZipEntryRecord& record);

private:
    // AddEntry's work; AddEntry adds the system's reason to lastEntrySource.
    ZipResult AddEntryFrom(const char* name, const void* source, std::uint32_t size, ZipKind kind);
    // Keeps errno as the entry's system error unless an earlier failure set one.
    void NoteSystemError();
    void ResetSource();
    void RememberOutputIdentity();
    void TakeCurrentTime();
    // Writes bytes and counts what reached the target in bytesWritten.
    std::uint32_t ZipWriteBytes(const std::uint8_t* bytes, std::size_t n);
    bool WriteRecord(const RecordBytes& bytes, std::size_t length);
    ZipResult StoreEntry();
    ZipResult FinishEntry(ZipEntryRecord& record);
    ZipResult WriteCentralDirectory();
};

// What ZipCreateArchive hands out: a kind tag and the archive behind it.
inline constexpr std::uint32_t ZipHandleTagCreating = 2; // an archive being created

struct ZipHandle {
    std::uint32_t tag;
    TZip* zip;
};

// True when the name ends in a suffix of a compressed format (".zip", ".gz", ...; any case),
// whose entries are stored instead of deflated.
bool IsArchiveSuffix(const std::string& name);
