#pragma once
// The send run and its stages, without a window: the checks, packing with the record of what
// went in whole, encryption, the FTP client's configuration, the upload and its verification,
// the disposal of the sources, with the transfer log and the work folder and its lock. It reaches
// the window only through RunWindow, and the FTP client that the window holds.
//
// Its methods live in one file per concern: SendRun.cpp (the run's order and its messages),
// FileCheck.cpp (the check of the listed files and of gpg.exe), ArchiveStage.cpp (packing and
// encryption), UploadStage.cpp (the upload and its verification), Disposal.cpp (deleting or
// moving the sources).

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_set>
#include <vector>

#include "ftp/TNMFTP.h"
#include "platform/Text.h"
#include "run/RunWindow.h"
#include "run/TransferLog.h"
#include "run/WorkFolder.h"

namespace run {

// What packing made of one listed file. The disposal of the sources touches only files that went
// in whole and still have the size and modification time seen when they were packed.
struct PackedFile {
    Text path;          // the listed path
    bool whole = false; // its whole content is in the closed archive, unchanged while it was read
    // Size in bytes and last-write time (nanoseconds since 1970-01-01 UTC) as the writer saw
    // them; meaningful only when whole.
    std::int64_t size = 0;
    std::int64_t modifyTime = 0;

    // True when it went in whole and the file at `path` still has that size and modification
    // time, so that deleting or moving it loses nothing that was not sent.
    bool UnchangedSincePacking() const;
};

// The names of one delivery on the server (UploadStage.cpp).
struct ServerDelivery {
    Text name;             // the archive's own file name, of which the numbered names are made
    int number = 1;        // which name is final: 1 the name itself, n the name with "_n"
    bool temporary = true; // stored under its final name + ".part" until it is verified

    // `name` for 1, else `name` with "_number" before its first dot: 20241209_2.zip.gpg.
    static Text NumberedName(const Text& name, int number);
    Text FinalName() const;
    // Where the upload stores the file.
    Text StoredName() const;
};

// How a send run ended, and so what becomes of the program.
enum class RunEnd {
    // At a failure, with its message (or held off by another run): nothing was delivered. An
    // unattended program ends with status 1; an interactive one stays open.
    Stopped,
    // By the list check, which found no usable file. The program is not ended by the run.
    Cancelled,
    // Delivered and verified, the sources left, deleted or moved as configured: status 0.
    Delivered,
    // Delivered and verified, but some listed files were not in the archive or some sources
    // could not be deleted or moved: status 2.
    DeliveredInPart,
};

class SendRun {
public:
    // A run in `window`, through `client`, of the data file list as `listedFiles` gives it at
    // each step (the list may change while the run pumps).
    SendRun(RunWindow& window, ftp::TNMFTP& client, std::function<std::vector<Text>()> listedFiles);

    // The run's order of steps (SendRun.cpp): the log settings, the work folder and its lock,
    // the checks of the settings, of gpg.exe and of the listed files, storing the list, then
    // packing, encryption, connecting, upload, verification and the disposal of the sources, each
    // failure turned into its message (logged, and shown unless unattended). The caption is the
    // run's status line and is put back at every way out, an exception's included; the lock is
    // released then too. A ProxyPort that is no whole number throws platform::Exception.
    RunEnd Send();

    // The transfer log, with the three settings that the run loads at its start.
    TransferLog Log;
    // The run's work folder, open while a run holds it.
    WorkFolder Work;
    // One record per listed file, in list order, from the last packing; emptied at the start of
    // every run, so it never describes an archive of an earlier run.
    std::vector<PackedFile> PackedFiles;
    // The listed files that the check found but that did not go into the archive whole, in list
    // order: they are not sent, and the run ends saying so. Emptied like PackedFiles.
    std::vector<Text> NotPacked;
    // YYYYMMDD of the day on which packing started: it names the dated archive, the encrypted
    // file, the remote file and the folder of moved files, so that a run that crosses midnight
    // stays on one day. Set by ZipDataFiles.
    Text RunDate;
    // How long an unattended run waits for the encryption program before ending it. Tests
    // shorten it; an interactive run waits without a limit.
    std::chrono::seconds GpgTimeLimit{600};
    // The names of the last upload on the server.
    ServerDelivery Delivery;

    // The checks (FileCheck.cpp).
    // 0: the list is empty; 1: every file exists and is not empty; 2: some files are missing or
    // empty; 3: every file is missing, or every file is empty. `badName` gets the last bad path
    // and stays as it was when there is none. Logs one line per bad file, and a closing line
    // for 3. A path that the list could not store again counts as missing.
    int CheckDataFile(Text& badName);
    // gpg.exe in the program's folder, which encrypts the archive.
    static Text GpgPath();
    // True when a file gpg.exe lies in the program's folder.
    static bool GpgPresent();

    // Packing and encryption (ArchiveStage.cpp). Neither shows anything; the run turns the
    // results into its messages.
    // Takes the run's date (RunDate), then packs the listed files into _ftp_file.zip in the work
    // folder, one entry per item in list order, named by the item's file-name part, and fills
    // PackedFiles and NotPacked; each file that the check found but that did not go in whole is
    // logged with the system's or the writer's reason. "Zazipováno celkem" counts the files
    // packed whole. The caption shows the file being packed, after a pump. `archivePath` is set
    // to the archive's path first, `archiveSize` to its size once it is closed (results 1, 3, 4).
    // 0: an old archive of that name cannot be deleted; 1: written and not empty; 2: the list is
    // empty; 3: the archive is missing or empty, or it could not be completed (then nothing
    // counts as packed whole and the incomplete file is deleted); 4: no file went in whole, so
    // there is nothing to send.
    int ZipDataFiles(Text& archivePath, std::int64_t& archiveSize);
    // Renames the archive at `archivePath` to RunDate + ".zip" in its folder and has gpg.exe
    // encrypt it for the recipient the program was built for, to YYYYMMDD.zip.gpg. gpg's
    // standard error goes to a file in the work folder; when gpg fails, its last lines are logged.
    // 0: a dated or encrypted archive of the same day is in the way and cannot be deleted, or the
    // rename is refused (`archivePath` names the path concerned); 1: encrypted, `archivePath` and
    // `archiveSize` are the encrypted file's; 3: no usable encrypted file (missing, empty, the
    // program failed, or it did not end within GpgTimeLimit in an unattended run), `archivePath`
    // is where it was expected; 4: gpg.exe could not be started, `archivePath` is empty.
    int EncryptArchive(Text& archivePath, std::int64_t& archiveSize);
    // YYYYMMDD for today's local date.
    static Text DatedName();

    // The upload (UploadStage.cpp). None shows anything; the run turns the results into its
    // messages.
    // Sets the client from the settings (passwords decoded; the proxy only when Proxy is on,
    // else a direct connection; names and passwords in the encoding KodovaniFTP names),
    // connects, logs in and sets the binary transfer type. False with the client's error text in
    // `errorText` when that fails; a refused log-in with a login or password outside ASCII adds
    // a hint on KodovaniFTP. A ProxyPort that is no whole number throws platform::Exception,
    // which ends the run.
    bool ConfigureFtpClient(Text& errorText);
    // Stores the file at `archivePath` on the server and sets Delivery: its final name is the
    // file-name part of `archivePath`, or the first numbered name of it that the server does not
    // hold; it is stored under that name + ".part" (under the name itself with DocasnyNazev=0),
    // which goes to `remoteName`. Shows the progress in the caption meanwhile. False, with the
    // client's error logged and what the failed upload left on the server deleted, when the
    // client is not connected or the upload failed.
    bool UploadFile(const Text& archivePath, Text& remoteName);
    // 1 when the upload wrote exactly `archiveSize` bytes, the server, asked for the stored
    // size of `remoteName`, does not name another one, and the file has its final name
    // (renamed to it from the temporary name, to the next free name when another file took
    // it meanwhile); 2 otherwise, with the file deleted from the server. Logs the numbers.
    int VerifyUploadSize(const Text& remoteName, std::int64_t archiveSize);

    // Disposal of the sources after a verified upload (Disposal.cpp). Both work on the listed
    // files in list order, with a pump before each, and show their work in the caption, but
    // touch only those that went into the archive whole and are unchanged since (PackedFiles);
    // every other file stays where it is, with a log line naming it, and makes the result false.
    // There is no rollback.
    // Deletes the files; true when every listed file was deleted. A file that could not be
    // deleted is logged with the system's reason.
    bool DeleteDataFiles();
    // Moves each file into FilesMoveToDir + RunDate + "/" (that last folder level created when
    // missing), replacing a file of an earlier run there but never one moved in this run. Within
    // one file system a move is a rename; across file systems the file is copied and flushed,
    // and its source deleted only once the target folder is flushed too. The folders are
    // flushed once per run, not per file. Temporary copies that a killed move left in the
    // dated folder are removed first. True when every listed file was moved; false also when
    // FilesMoveToDir is empty or the folder cannot be made. A file that could not be copied,
    // moved or deleted is logged with the system's reason.
    bool MoveDataFiles();

private:
    // The caption and a stamped log line at once.
    void showStatus(const Text& text);
    // Ends a run with a failure: the message in the log, in a box unless unattended, and the
    // caption put back. With `boxFirst` the box is shown before the line is logged.
    void stopRun(const Text& message, const Text& savedCaption, bool boxFirst = false);

    // Pumps once before each of `items` and hands each file that may go to `dispose`; true when
    // every one went.
    bool disposeEach(const std::vector<Text>& items,
                     const std::function<bool(const Text&)>& dispose);
    // True when `path`, whose whole record in PackedFiles is `packed` (null when there is none),
    // may be deleted or moved: it went into the archive whole and is unchanged since. Otherwise
    // logs why it is left alone (or that it is gone).
    bool disposable(const Text& path, const PackedFile* packed);
    // The moving part of MoveDataFiles, from the dated folder on.
    bool moveIntoDatedFolder(const std::vector<Text>& items);
    // Removes what a killed move left in `folder`: temporary copies of the listed files.
    void removeLeftoverCopies(const Text& folder, const std::vector<Text>& items);

    // The upload's steps on the server.
    // The first number from `first` on whose name of Delivery the server does not hold (or
    // cannot say whether it holds it), logging each name found taken; nullopt when there is
    // none up to the last number allowed. Throws ftp::FtpError when the connection fails.
    std::optional<int> freeNumber(int first);
    // True when the server names no other size for `remoteName` than `expected`; logs its answer.
    bool storedSizeAgrees(const Text& remoteName, std::int64_t expected);
    // Renames the verified file from `storedName` to Delivery's final name, or to the next free
    // one when that was taken meanwhile. False, with the refusal logged and the file deleted,
    // when the server refuses.
    bool giveFinalName(const Text& storedName);
    // Deletes `storedName` from the server when the last upload made a file there; logs the
    // outcome. Never throws.
    void removeFromServer(const Text& storedName);

    RunWindow& window_;
    ftp::TNMFTP& client_;
    std::function<std::vector<Text>()> listedFiles_;
    // The listed files that the last CheckDataFile found missing (or unusable); packing does not
    // count them among the files left out.
    std::unordered_set<Text> missingAtCheck_;
};

} // namespace run
