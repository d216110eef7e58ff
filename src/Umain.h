#pragma once
// TForm1, the main window: the data file list with its buttons, the unattended mode, and the send
// run that its Start button begins. The program has one instance, reachable through Form1.
//
// The run and its stages, the transfer log and the work folder are the run's own (run/SendRun.h,
// Run below), without a window; the methods that name them here hand the work on to it. Its
// methods live in one file per concern: UmainWindow.cpp (the window and start-up, and what the
// run sees of the window), UmainFileList.cpp (the data file list), UmainSendRun.cpp (the send run
// and its stages) and UmainKonfigurace.cpp (the configuration button).

#include <cstdint>
#include <vector>

#include <QWidget>

#include "ftp/TNMFTP.h"
#include "platform/Text.h"
#include "platform/qt/Application.h"
#include "platform/qt/OpenDialog.h"
#include "run/RunWindow.h"
#include "run/SendRun.h"

class QListWidget;
class QPushButton;

class TForm1 : public QWidget, private run::RunWindow {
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

    bool AutoMode = false; // an unattended run was requested; never reset
    const std::vector<Text> Arguments;
    // The program's exit status, so that a scheduler can read how the run ended: 0 the data were
    // delivered and verified and the sources left, deleted or moved as configured (also when an
    // interactive program is simply closed); 1 an unattended run stopped at a failure or was
    // cancelled; 2 delivered, but some listed files were not in the archive or some sources
    // could not be deleted or moved.
    int ExitStatus = 0;
    // The send run of this window's list, through NMFTP, with the transfer log (Run.Log: the
    // log state LogEnabled, LogPath and LogResultOnly) and the run's work folder.
    run::SendRun Run;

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
    // The list's check before a send (run::SendRun::CheckDataFile).
    int CheckDataFile(Text& badName);
    // Stores the list in Settings.ini (run::SaveFileList).
    void SaveFileList();
    // Appends the stored list to ListFiles (run::StoredFileList).
    void LoadFileList();
    // Why Settings.ini cannot be acted on as it stands (run::SettingsProblem).
    Text SettingsProblem() const;
    std::int64_t FileSizeOf(const Text& path) const;
    // The list's items as the system's text.
    std::vector<Text> ListItems() const;

    // The send run (UmainSendRun.cpp): Start disabled while Run goes through its steps, then the
    // program ended as the run's end asks and the exit status set.
    void ButtonStartClick();
    bool GpgPresent() const;
    // The stages and the log, as run::SendRun describes them.
    int ZipDataFiles(Text& archivePath, std::int64_t& archiveSize);
    int EncryptArchive(Text& archivePath, std::int64_t& archiveSize);
    bool ConfigureFtpClient(Text& errorText);
    bool UploadFile(const Text& archivePath, Text& remoteName);
    int VerifyUploadSize(const Text& remoteName, std::int64_t archiveSize);
    bool DeleteDataFiles();
    bool MoveDataFiles();
    void WriteLog(Text text, bool stamp);
    void TrimLog();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // What the run sees of the window (UmainWindow.cpp): the caption as its status line, one
    // pump of the event loop, a message box, and AutoMode.
    Text Caption() const override;
    void SetCaption(const Text& text) override;
    void Pump() override;
    void ShowMessage(const Text& text) override;
    bool Unattended() const override;

    void addListItem(const Text& path);

    bool activated_ = false;
    bool activationPosted_ = false;
    // Receives the list's changes for the log's guard. Declared last, so that it goes first: the
    // signals of the list's own destruction, which comes later, find no receiver.
    QObject listWatch_;
};

// The main window, once the program's entry has made it.
extern TForm1* Form1;
