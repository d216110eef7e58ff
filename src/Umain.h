#pragma once
// TForm1, the main window: the data file list with its buttons, the unattended mode, the send
// run and the transfer log. The program has one instance, reachable through Form1.
//
// Its methods live in one file per concern: UmainWindow.cpp (the window and start-up),
// UmainFileList.cpp (the data file list), UmainSendRun.cpp (the send run and its checks),
// UmainWorkFolder.cpp (the run's work folder and lock), UmainArchive.cpp (packing and
// encryption), UmainUpload.cpp (the upload and its verification),
// UmainDisposal.cpp (deleting or moving the sources), UmainLog.cpp (the transfer log) and
// UmainKonfigurace.cpp (the configuration button).

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_set>
#include <vector>

#include <QWidget>

#include "ftp/TNMFTP.h"
#include "platform/FileLock.h"
#include "platform/FileSet.h"
#include "platform/Text.h"
#include "platform/qt/Application.h"
#include "platform/qt/OpenDialog.h"

class QListWidget;
class QPushButton;

// What packing made of one listed file. The disposal of the sources touches only files that went
// in whole and still have the size and modification time seen when they were packed.
struct PackedFile {
    Text path;          // the listed path
    bool whole = false; // its whole content is in the closed archive, unchanged while it was read
    // Size in bytes and last-write time (nanoseconds since 1970-01-01 UTC) as seen before and
    // after packing; meaningful only when whole.
    std::int64_t size = 0;
    std::int64_t modifyTime = 0;

    // True when it went in whole and the file at `path` still has that size and modification
    // time, so that deleting or moving it loses nothing that was not sent.
    bool UnchangedSincePacking() const;
};

// The names of one delivery on the server (UmainUpload.cpp).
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

class TForm1 : public QWidget {
public:
    // The window and its components as designed. `arguments` are the command-line arguments
    // after the program's path, kept in order and never changed afterwards.
    explicit TForm1(QWidget* Owner = nullptr,
                    std::vector<Text> arguments = platform::application().Arguments());
    ~TForm1() override;

    // Components, in the order of the form's design.
    // The FTP client, with the design's settings (port 21, the OPEN-style proxy); while it waits
    // it lets the window repaint and handle input.
    ftp::TNMFTP NMFTP;
    QPushButton* ButtonStart;
    QListWidget* ListFiles;
    QPushButton* ButtonAddFiles;
    QPushButton* ButtonRemoveFiles;
    platform::OpenDialog OpenDialog;
    QPushButton* ButtonKonfigurace;
    QPushButton* ButtonSave;

    bool AutoMode = false;      // an unattended run was requested; never reset
    bool LogEnabled = false;    // log lines are written at all
    bool LogResultOnly = false; // the log keeps only its last entry
    Text LogPath;               // the log file, used exactly as stored
    const std::vector<Text> Arguments;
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
    // The run's work folder in the temporary folder, with its separator, while a run holds it
    // (OpenWorkFolder); empty otherwise.
    Text WorkFolder;
    // How long an unattended run waits for the encryption program before ending it. Tests
    // shorten it; an interactive run waits without a limit.
    std::chrono::seconds GpgTimeLimit{600};
    // The program's exit status, so that a scheduler can read how the run ended: 0 the data were
    // delivered and verified and the sources left, deleted or moved as configured (also when an
    // interactive program is simply closed); 1 an unattended run stopped at a failure or was
    // cancelled; 2 delivered, but some listed files were not in the archive (NotPacked) or some
    // sources could not be deleted or moved.
    int ExitStatus = 0;

    // True for a command-line argument that requests an unattended run: its text after the
    // first character, in Windows-1250 lower case, is "auto" (/auto, -AUTO, xAuto).
    static bool IsAutoModeArgument(const Text& argument);

    // Start-up (UmainWindow.cpp).
    // At the first activation only: loads the stored list, then looks at the arguments.
    void FormActivate();
    // The first argument that requests an unattended run sets AutoMode, runs the send run and
    // asks the application to terminate, whatever the run's outcome. An exception that escapes
    // that run is written to the log instead of being shown, and the program still ends.
    void RunAutoMode();
    void SetStartEnabled(bool enabled);
    // Opens the configuration dialog modally (UmainKonfigurace.cpp).
    void ButtonKonfiguraceClick();

    // The data file list (UmainFileList.cpp).
    void ButtonAddFilesClick();
    void ButtonRemoveFilesClick();
    void ButtonSaveClick();
    // True when `path`, trimmed of blanks and control characters at both ends, equals an item
    // byte for byte.
    bool FileInList(const Text& path) const;
    // 0: the list is empty; 1: every file exists and is not empty; 2: some files are missing or
    // empty; 3: every file is missing, or every file is empty. `badName` gets the last bad path
    // and stays as it was when there is none. Logs one line per bad file, and a closing line
    // for 3.
    int CheckDataFile(Text& badName);
    // Replaces section Files and PocetSouboru of Settings.ini with the list. A refused write
    // raises the settings store's exception.
    void SaveFileList();
    // Appends the stored list to ListFiles, at most 65535 items (SettingsProblem tells of a
    // longer one); a count larger than the stored keys gives empty items.
    void LoadFileList();
    // Why Settings.ini cannot be acted on as it stands, as a message that names the key: a value
    // in section General or Files that a read would give cut, or a stored list longer than the
    // program holds. Empty when there is no such problem. The run and the save button stop at it,
    // so that nothing is done with a cut value and no list is stored shorter than it is.
    Text SettingsProblem() const;
    // The file's size in bytes; 0 when there is no file (a folder is none) or it cannot be
    // opened.
    std::int64_t FileSizeOf(const Text& path) const;

    // The send run (UmainSendRun.cpp).
    void ButtonStartClick();
    // gpg.exe in the program's folder, which encrypts the archive.
    static Text GpgPath();
    // True when a file gpg.exe lies in the program's folder.
    bool GpgPresent() const;

    // Packing and encryption (UmainArchive.cpp). Neither shows anything; the run turns the
    // results into its messages.
    // Takes the run's date (RunDate), then packs the listed files into _ftp_file.zip in the work
    // folder, one entry per item in list order, named by the item's file-name part, and fills
    // PackedFiles and NotPacked; each file that the check found but that did not go in whole is
    // logged with the system's or the writer's reason. "Zazipováno celkem" counts the files
    // packed whole. `archivePath` is set to the archive's path first, `archiveSize` to its size
    // once it is closed (results 1, 3, 4).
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

    // The run's work folder (UmainWorkFolder.cpp): daloma-<account>-<8 hexadecimal digits of a
    // hash of the program folder's real path> in the temporary folder, with mode 0700, for the
    // archives and gpg's messages. Makes it (or accepts an existing one only when it is a real
    // folder of the account closed to everyone else) and takes the run's lock in it, so that
    // two runs of one program folder never work at once and two program folders never share an
    // archive. True with WorkFolder set; false with the run's message in `problem`: another run
    // holds the lock, or the temporary folder is missing, not writable or not expressible in
    // Windows-1250 (it is never replaced by another), or the work folder is not the account's.
    bool OpenWorkFolder(Text& problem);
    // Releases the lock; WorkFolder becomes empty.
    void CloseWorkFolder();

    // The upload (UmainUpload.cpp). None shows anything; the run turns the results into its
    // messages.
    // Sets NMFTP from the settings (passwords decoded; the proxy only when Proxy is on, else a
    // direct connection; names and passwords in the encoding KodovaniFTP names), connects, logs
    // in and sets the binary transfer type. False with the client's error text in `errorText`
    // when that fails; a refused log-in with a login or password outside ASCII adds a hint on
    // KodovaniFTP. A ProxyPort that is no whole number throws platform::Exception, which ends
    // the run.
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
    // The names of the last upload on the server.
    ServerDelivery Delivery;

    // Disposal of the sources after a verified upload (UmainDisposal.cpp). Both work on the
    // listed files in list order, but touch only those that went into the archive whole and are
    // unchanged since (PackedFiles); every other file stays where it is, with a log line naming
    // it, and makes the result false. There is no rollback.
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

    // The transfer log (UmainLog.cpp). Both are silent: a failure loses the entry and nothing
    // else.
    // One entry: with `stamp` the local time as D.M.YYYY h:m:s and a blank first; every line
    // feed is written as CR LF. Does nothing unless LogEnabled.
    void WriteLog(Text text, bool stamp);
    // Cuts a log of 100000 bytes or more to its last 10000 bytes read as text, followed by the
    // trim mark.
    void TrimLog();
    // True when a log at `path` would write over Settings.ini, the program itself or one of the
    // `listed` data files (under any name: links count). Such a log is never written, and the
    // configuration dialog refuses the path.
    static bool LogWouldOverwrite(const Text& path, const std::vector<Text>& listed);

    // The list's items as the system's text.
    std::vector<Text> ListItems() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void addListItem(const Text& path);
    // The window caption as the run's status line.
    Text caption() const;
    void setCaption(const Text& text);
    // The caption and a stamped log line at once.
    void showStatus(const Text& text);
    // Ends a run with a failure: the message in the log, in a box unless unattended, the
    // caption put back, and an unattended program asked to terminate.
    // With `boxFirst` the box is shown before the line is logged.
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

    // The upload's steps on the server (UmainUpload.cpp).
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

    // True when LogPath may be written (UmainLog.cpp): it is none of the files that
    // LogWouldOverwrite keeps the log away from.
    bool logPathIsSafe();

    // The run's lock, held from the run's first check to its end (OpenWorkFolder).
    std::optional<platform::FileLock> runLock_;
    // The listed files that the last CheckDataFile found missing (or unusable); packing does not
    // count them among the files left out.
    std::unordered_set<Text> missingAtCheck_;
    bool activated_ = false;
    bool activationPosted_ = false;
    // The listed files as the log's guard knows them, until the list changes or a run starts.
    std::optional<platform::FileSet> listedFiles_;
    // Receives the list's changes for the guard. Declared after listedFiles_, so that it goes
    // first: the signals of the list's own destruction, which comes later, find no receiver.
    QObject listWatch_;
};

// The main window, once the program's entry has made it.
extern TForm1* Form1;
