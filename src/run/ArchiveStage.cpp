// Packing and encryption: the listed files go into _ftp_file.zip in the run's work folder through
// our ZIP writer; the archive is then renamed after the run's date and gpg.exe encrypts it for the
// one recipient the program was built for. What went into the archive whole is remembered, so
// that the disposal of the sources can leave everything else alone, and what did not is named
// with its reason, so that the run never reports it as sent.

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "platform/FileHandle.h"
#include "platform/FileInfo.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/SystemError.h"
#include "platform/TextFile.h"
#include "run/DataFileList.h"
#include "run/SendRun.h"
#include "zip/Zip.h"

namespace run {
namespace {

using platform::cz;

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

// gpg's standard error, kept in the work folder: a file, because a pipe that nobody reads while
// the run waits for gpg could fill and stop it.
const char* const kGpgMessagesName = "gpg-stderr.txt";
// When gpg fails, at most this many of its last lines are logged, from at most this many bytes at
// the end of what it wrote.
constexpr std::size_t kGpgLinesLogged = 5;
constexpr std::int64_t kGpgTailBytes = 4096;

// Why a file did not go into the archive whole, in words for the log: the system's reason, or
// the writer's.
Text reasonNotPacked(ZipResult result, const ZipEntrySource& source) {
    if (source.systemError != 0) {
        return platform::systemReason(source.systemError);
    }
    switch (result) {
    case ZipOk: // listed, but not all of it: it changed while it was read
        return cz("soubor se během zipování změnil");
    case ZipErrTooLarge:
        return cz("archiv ZIP by přesáhl 4 GiB nebo 65535 souborů");
    case ZipErrArgs:
        return cz("archiv ZIP jej nepřijal (název delší než 259 bajtů, nebo je to sám archiv)");
    case ZipErrEarlier:
        return cz("zápis archivu selhal již u předchozího souboru");
    default:
        return cz("chyba zápisu archivu (") + ZipResultName(result) + ")";
    }
}

// Adds one listed file to the archive. It went in whole when the entry was written and listed,
// holds as many bytes as the file had when the writer opened it, and the file still has the size
// and modification time that the writer saw then; otherwise `reason` says why not.
PackedFile packEntry(ZipHandle* zip, const Text& path, Text& reason) {
    PackedFile packed{.path = path};
    const ZipResult added =
        ZipAddEntry(zip, platform::fileNamePart(path).c_str(), path.c_str(), 0, ZipKindFileName);
    ZipEntrySource source;
    ZipLastEntrySource(zip, &source);
    const FileStamp seen{source.fileSize, source.fileModifyTime};
    if (added == ZipOk && source.whole &&
        static_cast<std::int64_t>(source.bytesRead) == seen.size && stampOf(path) == seen) {
        packed.whole = true;
        packed.size = seen.size;
        packed.modifyTime = seen.modifyTime;
    } else {
        reason = reasonNotPacked(added, source);
    }
    return packed;
}

// The last lines (at most kGpgLinesLogged, blank ones left out) of what gpg wrote to its
// standard error, as Windows-1250 text.
std::vector<Text> lastLinesOf(const Text& path) {
    auto file = platform::TextFile::open(path, platform::TextFile::Mode::Read);
    if (!file || !file->seek(0, platform::TextFile::Origin::End)) {
        return {};
    }
    const std::int64_t size = file->tell();
    const std::int64_t start = std::max<std::int64_t>(0, size - kGpgTailBytes);
    std::string tail(static_cast<std::size_t>(size - start), '\0');
    if (!file->seek(start, platform::TextFile::Origin::Begin)) {
        return {};
    }
    tail.resize(file->read(tail.data(), tail.size()));
    std::vector<Text> lines;
    std::istringstream stream(tail);
    bool first = true;
    for (std::string line; std::getline(stream, line);) {
        // The first line of a tail that begins inside the file may be cut: it is left out.
        if (std::exchange(first, false) && start > 0) {
            continue;
        }
        if (line.find_first_not_of(" \t\r") != std::string::npos) {
            lines.push_back(platform::fromUtf8Lossy(line));
        }
    }
    if (lines.size() > kGpgLinesLogged) {
        lines.erase(lines.begin(), lines.end() - kGpgLinesLogged);
    }
    return lines;
}

Text twoDigits(int value) {
    return (value < 10 ? "0" : "") + std::to_string(value);
}

} // namespace

bool PackedFile::UnchangedSincePacking() const {
    return whole && stampOf(path) == FileStamp{size, modifyTime};
}

Text SendRun::DatedName() {
    const platform::LocalDateTime now = platform::localNow();
    return std::to_string(now.year) + twoDigits(now.month) + twoDigits(now.day);
}

int SendRun::ZipDataFiles(Text& archivePath, std::int64_t& archiveSize) {
    PackedFiles.clear();
    NotPacked.clear();
    // The one date of the run: a run that crosses midnight names everything by the day it began.
    RunDate = DatedName();
    archivePath = Work.Path() + "_ftp_file.zip";
    if (platform::fileExists(archivePath)) {
        Log.WriteLog(cz("Mazání starého souboru ") + archivePath, true);
    }
    // Whatever is at the name is removed, not followed, and a folder there is in the way.
    if (!platform::clearPath(archivePath)) {
        return 0;
    }
    // A handle that could not be made is refused by every call below; the archive is then
    // missing, which the size check reports.
    ZipHandle* zip = ZipCreateArchive(archivePath.c_str(), 0, ZipKindFileName);
    const std::vector<Text> items = listedFiles_();
    if (items.empty()) {
        ZipCloseArchive(zip);
        return 2;
    }

    const Text keptCaption = window_.Caption();
    const Text count = std::to_string(items.size());
    std::size_t packedCount = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        window_.SetCaption(keptCaption + cz(" - soubor ") + std::to_string(i + 1) +
                           cz(" / celkově ") + count + cz(" soubory(ů)"));
        window_.Pump();
        Text reason;
        PackedFiles.push_back(packEntry(zip, items[i], reason));
        if (PackedFiles.back().whole) {
            ++packedCount;
        } else if (!missingAtCheck_.contains(items[i])) {
            // The check found it; it is not sent, and the run's end will say so.
            NotPacked.push_back(items[i]);
            Log.WriteLog(cz("Soubor ") + items[i] + cz(" se nepodařilo celý zazipovat: ") + reason +
                             ".",
                         true);
        }
    }
    Log.WriteLog(cz("Zazipováno celkem ") + std::to_string(packedCount), true);

    window_.SetCaption(keptCaption);
    // Without its central directory the archive is no archive, whatever its size: it is not
    // sent, and none of its files counts as packed.
    const bool complete = ZipCloseArchive(zip) == ZipOk;
    if (!complete) {
        Log.WriteLog(cz("Archiv ") + archivePath + cz(" se nepodařilo dokončit."), true);
        platform::deleteFile(archivePath);
        for (PackedFile& packed : PackedFiles) {
            packed.whole = false;
        }
    }
    archiveSize = FileSizeOf(archivePath);
    Log.WriteLog(cz("Zazipováno celkem ") + std::to_string(packedCount) +
                     cz("; celková velikost ") + std::to_string(archiveSize) + cz(" bytů"),
                 true);
    if (!complete || archiveSize == 0) {
        return 3;
    }
    // An archive without a single whole file is never sent.
    return packedCount > 0 ? 1 : 4;
}

int SendRun::EncryptArchive(Text& archivePath, std::int64_t& archiveSize) {
    const Text datedPath =
        platform::withTrailingSeparator(platform::folderPart(archivePath)) + RunDate + ".zip";
    // A link at either name is removed, not followed.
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

    const auto limit = window_.Unattended() ? std::optional<std::chrono::milliseconds>(GpgTimeLimit)
                                            : std::nullopt;
    // Without the file gpg's messages go where the program's own go; the run still works.
    const Text messagesPath = Work.Path() + kGpgMessagesName;
    platform::clearPath(messagesPath);
    const platform::FileHandle messages = platform::createFileExclusive(messagesPath);
    // The program by its short name where the system keeps one: a name without letters outside
    // ASCII reaches the child whatever its code page.
    const platform::ChildRun run = platform::runChild(
        platform::shortPath(GpgPath()), {"-r", kRecipientId, "-e", datedPath}, limit, messages);
    if (messages != platform::kNoFileHandle) {
        platform::closeFile(messages);
    }
    if (!run.started) {
        archivePath.clear();
        return 4;
    }
    if (run.timedOut) {
        Log.WriteLog(cz("Šifrovací aplikace neskončila do ") +
                         std::to_string(GpgTimeLimit.count()) + cz(" s a byla ukončena."),
                     true);
    } else if (run.exitCode != 0) {
        Log.WriteLog(cz("Šifrovací aplikace skončila s chybou (kód ") +
                         std::to_string(run.exitCode) + ").",
                     true);
    }
    if (run.timedOut || run.exitCode != 0) {
        for (const Text& line : lastLinesOf(messagesPath)) {
            Log.WriteLog(line, true);
        }
    }
    // The fixed pause of about two seconds before the result is looked for.
    for (int i = 0; i < 4; ++i) {
        window_.Pump();
        platform::sleepMilliseconds(500);
    }
    window_.Pump();

    archivePath = encryptedPath;
    if (run.timedOut || run.exitCode != 0) {
        // What a failed or ended encryption left behind is no encrypted archive.
        platform::deleteFile(encryptedPath);
        return 3;
    }
    // An empty file is no encryption either: sending it would pass the byte count.
    const std::int64_t size = FileSizeOf(encryptedPath);
    if (size == 0) {
        return 3;
    }
    archiveSize = size;
    Log.WriteLog(cz("Šifrovaný soubor ") + encryptedPath + cz(" o velikosti ") +
                     std::to_string(size) + cz(" bytů"),
                 true);
    return 1;
}

} // namespace run
