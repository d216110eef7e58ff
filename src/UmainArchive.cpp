// Packing and encryption: the listed files go into _ftp_file.zip in the temporary folder through
// our ZIP writer; the archive is then renamed after the date and gpg.exe encrypts it for the one
// recipient the program was built for. What went into the archive whole is remembered, so that
// the disposal of the sources can leave everything else alone.

#include <optional>
#include <string>

#include "Umain.h"
#include "platform/Clock.h"
#include "platform/FileHandle.h"
#include "platform/FileInfo.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "zip/Zip.h"

using platform::application;
using platform::cz;

namespace {

// The OpenPGP key id (8 hexadecimal digits) that archives are encrypted for, set by the build.
constexpr const char* kRecipientId = SENDER_RECIPIENT_ID;

struct FileStamp {
    std::int64_t size = 0;
    std::int64_t modifyTime = 0;
    bool operator==(const FileStamp&) const = default;
};

// Size and modification time of the regular file at `path`; nullopt when there is none that can
// be opened for reading.
std::optional<FileStamp> stampOf(const Text& path) {
    const platform::FileHandle file = platform::openFileForReading(path);
    if (file == platform::kNoFileHandle) {
        return std::nullopt;
    }
    const auto info = platform::fileInfo(file);
    platform::closeFile(file);
    if (!info || info->type != platform::FileType::Regular) {
        return std::nullopt;
    }
    return FileStamp{info->size, info->modifyNanoseconds};
}

// Adds one listed file to the archive. It went in whole when the entry was written and listed,
// holds as many bytes as the file had, and the file kept its size and modification time while
// it was read.
PackedFile packEntry(ZipHandle* zip, const Text& path) {
    PackedFile packed{.path = path};
    const auto before = stampOf(path);
    const bool added = ZipAddEntry(zip, platform::fileNamePart(path).c_str(), path.c_str(), 0,
                                   ZipKindFileName) == ZipOk;
    ZipEntrySource source;
    const bool readWhole = added && ZipLastEntrySource(zip, &source) == ZipOk && source.whole;
    const auto after = stampOf(path);
    if (readWhole && before && after == before &&
        static_cast<std::int64_t>(source.bytesRead) == before->size) {
        packed.whole = true;
        packed.size = before->size;
        packed.modifyTime = before->modifyTime;
    }
    return packed;
}

Text twoDigits(int value) {
    return (value < 10 ? "0" : "") + std::to_string(value);
}

} // namespace

bool PackedFile::UnchangedSincePacking() const {
    return whole && stampOf(path) == FileStamp{size, modifyTime};
}

Text TForm1::DatedName() {
    const platform::LocalDateTime now = platform::localNow();
    return std::to_string(now.year) + twoDigits(now.month) + twoDigits(now.day);
}

int TForm1::ZipDataFiles(Text& archivePath, std::int32_t& archiveSize) {
    PackedFiles.clear();
    archivePath = platform::tempFolder() + "_ftp_file.zip";
    if (platform::fileExists(archivePath)) {
        WriteLog(cz("Mazání starého souboru ") + archivePath, true);
    }
    // The temporary folder may be shared: whatever is planted at the name is removed, not
    // followed, and a folder there is in the way.
    if (!platform::clearPath(archivePath)) {
        return 0;
    }
    // A handle that could not be made is refused by every call below; the archive is then
    // missing, which the size check reports.
    ZipHandle* zip = ZipCreateArchive(archivePath.c_str(), 0, ZipKindFileName);
    const std::vector<Text> items = ListItems();
    if (items.empty()) {
        ZipCloseArchive(zip);
        return 2;
    }

    const Text keptCaption = caption();
    const Text count = std::to_string(items.size());
    std::size_t packedCount = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        setCaption(keptCaption + cz(" - soubor ") + std::to_string(i + 1) + cz(" / celkově ") +
                   count + cz(" soubory(ů)"));
        application().ProcessMessages();
        PackedFiles.push_back(packEntry(zip, items[i]));
        if (platform::fileExists(items[i])) {
            ++packedCount;
            if (!PackedFiles.back().whole) {
                WriteLog(cz("Soubor ") + items[i] + cz(" se nepodařilo celý zazipovat."), true);
            }
        }
    }
    WriteLog(cz("Zazipováno celkem ") + std::to_string(packedCount), true);

    setCaption(keptCaption);
    // Without its central directory the archive is no archive, whatever its size: it is not
    // sent, and none of its files counts as packed.
    const bool complete = ZipCloseArchive(zip) == ZipOk;
    if (!complete) {
        WriteLog(cz("Archiv ") + archivePath + cz(" se nepodařilo dokončit."), true);
        platform::deleteFile(archivePath);
        for (PackedFile& packed : PackedFiles) {
            packed.whole = false;
        }
    }
    archiveSize = FileSizeOf(archivePath);
    WriteLog(cz("Zazipováno celkem ") + std::to_string(packedCount) + cz("; celková velikost ") +
                 std::to_string(archiveSize) + cz(" bytů"),
             true);
    return complete && archiveSize > 0 ? 1 : 3;
}

int TForm1::EncryptArchive(Text& archivePath, std::int32_t& archiveSize) {
    const Text datedPath =
        platform::withTrailingSeparator(platform::folderPart(archivePath)) + DatedName() + ".zip";
    // The temporary folder may be shared: a link planted at either name is removed, not followed.
    if (!platform::clearPath(datedPath) || !platform::renameFile(archivePath, datedPath)) {
        archivePath = datedPath;
        return 0;
    }
    // gpg writes next to its input; an existing output would make it ask before overwriting.
    const Text encryptedPath = datedPath + ".gpg";
    if (!platform::clearPath(encryptedPath)) {
        archivePath = encryptedPath;
        return 0;
    }

    const auto limit =
        AutoMode ? std::optional<std::chrono::milliseconds>(GpgTimeLimit) : std::nullopt;
    const platform::ChildRun run =
        platform::runChild(GpgPath(), {"-r", kRecipientId, "-e", datedPath}, limit);
    if (!run.started) {
        archivePath.clear();
        return 4;
    }
    if (run.timedOut) {
        WriteLog(cz("Šifrovací aplikace neskončila do ") + std::to_string(GpgTimeLimit.count()) +
                     cz(" s a byla ukončena."),
                 true);
    } else if (run.exitCode != 0) {
        WriteLog(cz("Šifrovací aplikace skončila s chybou (kód ") + std::to_string(run.exitCode) +
                     ").",
                 true);
    }
    // The fixed pause of about two seconds before the result is looked for.
    for (int i = 0; i < 4; ++i) {
        application().ProcessMessages();
        platform::sleepMilliseconds(500);
    }
    application().ProcessMessages();

    archivePath = encryptedPath;
    if (run.timedOut || run.exitCode != 0) {
        // What a failed or ended encryption left behind is no encrypted archive.
        platform::deleteFile(encryptedPath);
        return 3;
    }
    // An empty file is no encryption either: sending it would pass the byte count.
    const std::int32_t size = FileSizeOf(encryptedPath);
    if (size == 0) {
        return 3;
    }
    archiveSize = size;
    WriteLog(cz("Šifrovaný soubor ") + encryptedPath + cz(" o velikosti ") + std::to_string(size) +
                 cz(" bytů"),
             true);
    return 1;
}
