// The send run: the checks of the settings, of gpg.exe and of the listed files, storing the list
// that is about to be sent, then packing, encryption, upload and the disposal of the sources,
// each failure turned into its message. The caption is the run's status line; the window stays
// responsive only through the pumping at fixed points.

#include <QPushButton>

#include "Umain.h"
#include "UmainMessages.h"
#include "Unitpom.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/qt/Modal.h"

using platform::application;
using platform::cz;
using platform::modal;

namespace {

// Lets the window repaint and handle input once.
void pump() {
    application().ProcessMessages();
}

// A file of an earlier run is in the way of packing or encryption.
Text inTheWayMessage(const Text& path) {
    return cz("Soubor se stejným názvem již existuje (") + path +
           cz(") a nelze jej smazat. \n\nZkontrolujte prosím právo zapisovat do adresáře.");
}

// Packing or encryption (`failed` says which) ended without a usable result file.
Text noResultMessage(const Text& failed, const Text& path) {
    return failed + cz(" Výsledný soubor ") + path + cz(" neexistuje nebo má nulovou velikost.");
}

// A box names at most this many of the files that were not sent; the log above names them all.
constexpr std::size_t kNotSentNamed = 10;

// The end of a run that delivered the archive without some of the listed files.
Text notSentMessage(const std::vector<Text>& notSent) {
    Text message = cz("Data byla odeslána na FTP server, ale tyto soubory se nepodařilo "
                      "zazipovat a nebyly odeslány:");
    for (std::size_t i = 0; i < notSent.size() && i < kNotSentNamed; ++i) {
        message += "\n" + notSent[i];
    }
    if (notSent.size() > kNotSentNamed) {
        message += cz("\n... a další (celkem ") + std::to_string(notSent.size()) +
                   cz(" souborů, viz log)");
    }
    return message + cz("\n\nProgram bude ukončen. ");
}

} // namespace

Text TForm1::GpgPath() {
    return platform::programFolder() + "gpg.exe";
}

bool TForm1::GpgPresent() const {
    return platform::fileExists(GpgPath());
}

void TForm1::stopRun(const Text& message, const Text& savedCaption, bool boxFirst) {
    if (!boxFirst) {
        WriteLog(message, true);
    }
    if (!AutoMode) {
        modal().ShowMessage(message);
    }
    if (boxFirst) {
        WriteLog(message, true);
    }
    setCaption(savedCaption);
    if (AutoMode) {
        application().Terminate();
    }
}

void TForm1::ButtonStartClick() {
    SetStartEnabled(false);
    const Text savedCaption = caption();
    PackedFiles.clear();
    NotPacked.clear();
    RunDate.clear();
    missingAtCheck_.clear();
    // The log's guard learns the listed files afresh: a source deleted or moved by an earlier
    // run may have left its inode number to a new file, the log among them.
    listedFiles_.reset();
    if (AutoMode) {
        ExitStatus = 1; // until the run has delivered
    }
    // Every way out of the run, an exception included, puts the caption back, enables Start
    // and releases the run's lock.
    struct ClosingSteps {
        TForm1& form;
        const Text& savedCaption;
        ~ClosingSteps() {
            form.setCaption(savedCaption);
            form.SetStartEnabled(true);
            form.CloseWorkFolder();
        }
    } closingSteps{*this, savedCaption};

    LogEnabled = ReadSettingInt("UseLog", 0) != 0;
    LogPath = ReadSetting("", "CestaLog", "");
    LogResultOnly = ReadSettingInt("DeleteLog", 0) != 0;
    // A cut path could name another file: no log then (the settings check stops the run).
    LogEnabled = LogEnabled && FitsSettingsStore(LogPath);
    // The lock first: a run that another one holds off must not trim the log under it.
    Text workFolderProblem;
    const bool workFolderReady = OpenWorkFolder(workFolderProblem);
    if (LogEnabled && workFolderReady) {
        TrimLog();
    }
    const Text separator(53, '-');
    WriteLog(separator, false);
    WriteLog(separator, false);
    WriteLog("Start ", true);
    if (!workFolderReady) {
        stopRun(workFolderProblem, savedCaption);
        return;
    }

    setCaption(cz("Kontrola nastavení programu"));
    WriteLog(cz("Kontrola nastavení"), true);
    pump();
    // Nothing is done with a value that was read cut, nor with a list read shorter than it is.
    if (const Text problem = SettingsProblem(); !problem.empty()) {
        stopRun(problem, savedCaption);
        return;
    }
    if (!CheckSettingsComplete()) {
        stopRun(SettingsIncompleteMessage(), savedCaption);
        return;
    }

    WriteLog(cz("Kontrola GNU PG"), true);
    if (!GpgPresent()) {
        stopRun(cz("Program \"gpg.exe\" nebyl nalezen v adresáři aplikace."), savedCaption);
        return;
    }

    showStatus(cz("Kontrola seznamu souborů"));
    pump();
    Text badName;
    switch (CheckDataFile(badName)) {
    case 0:
        stopRun(cz("V seznamu nejsou žádné soubory."), savedCaption);
        return;
    case 2: // the bad files are logged already; the run goes on with the others
        if (!AutoMode) {
            modal().ShowMessage(cz("Soubor ") + badName +
                                cz(" neexistuje nebo má nulovou velikost."));
        }
        setCaption(savedCaption);
        break;
    case 3: // cancelled; an unattended run is ended by RunAutoMode
        if (!AutoMode) {
            modal().ShowMessage(cz("Všechny zadané soubory neexistují nebo mají nulovou "
                                   "velikost. Odesílání dat je zrušeno. "));
            setCaption(savedCaption);
            pump();
        } else {
            WriteLog(cz("Odesílání zrušeno - jen prázdné soubory."), true);
        }
        return;
    default:
        break;
    }
    SaveFileList();

    showStatus(cz("Zipování souborů..."));
    pump();
    Text archivePath;
    std::int64_t archiveSize = 0;
    switch (ZipDataFiles(archivePath, archiveSize)) {
    case 0:
        stopRun(inTheWayMessage(archivePath), savedCaption);
        return;
    case 2:
        stopRun(cz("Zazipovaný soubor nelze nalézt. \n\nZkontrolujte prosím právo zapisovat do "
                   "adresáře."),
                savedCaption);
        return;
    case 3:
        stopRun(noResultMessage(cz("Zipování se nezdařilo."), archivePath), savedCaption);
        return;
    case 4:
        stopRun(cz("Zipování se nezdařilo. Žádný soubor ze seznamu se nepodařilo celý "
                   "zazipovat, není co odeslat."),
                savedCaption);
        return;
    default:
        break;
    }

    showStatus(cz("Šifrování souboru..."));
    pump();
    switch (EncryptArchive(archivePath, archiveSize)) {
    case 0:
        stopRun(inTheWayMessage(archivePath), savedCaption);
        return;
    case 3:
        stopRun(noResultMessage(cz("Šifrovaní se nezdařilo."), archivePath), savedCaption);
        return;
    case 4:
        stopRun(cz("Šifrovací aplikaci nelze spustit. "), savedCaption);
        return;
    default:
        break;
    }

    showStatus(cz("Připojování k FTP serveru..."));
    pump();
    Text errorText;
    if (!ConfigureFtpClient(errorText)) {
        stopRun(cz("Chyba při připojování k FTP serveru: ") + errorText, savedCaption);
        return;
    }
    showStatus(cz("Transfer souboru..."));
    pump();
    Text remoteName;
    if (!UploadFile(archivePath, remoteName)) {
        stopRun(cz("Soubor neodeslán."), savedCaption, true);
        return;
    }
    showStatus(cz("Kontrola výsledku souboru..."));
    pump();
    if (VerifyUploadSize(remoteName, archiveSize) != 1) {
        // The sources stay untouched.
        stopRun(cz("Transfer souboru se nezdařil."), savedCaption, true);
        return;
    }
    showStatus(cz("Data odeslána v pořádku..."));
    if (NMFTP.Connected()) {
        NMFTP.Disconnect();
    }

    // A failed disposal is reported, but the data were delivered: the run still succeeds.
    bool disposed = true;
    const auto report = [&](const char* success, const char* failure) {
        const Text message = cz(disposed ? success : failure);
        if (!disposed && !AutoMode) {
            modal().ShowMessage(message);
        }
        WriteLog(message, true);
    };
    switch (ReadSettingInt("FilesMoveTo", 0)) {
    case 1:
        disposed = DeleteDataFiles();
        report("Datové soubory smazány. ", "Datové soubory se nepodařilo smazány. ");
        break;
    case 2:
        disposed = MoveDataFiles();
        report("Datové soubory byly přesunuty. ", "Datové soubory nebyly přesunuty. ");
        break;
    default: // the sources stay where they are
        break;
    }

    // Delivered: the program ends. Files left out of the archive were not sent, which the end
    // says instead of the success message.
    const Text done =
        NotPacked.empty()
            ? cz("Odeslání dat na FTP server proběhlo v pořádku. Program bude ukončen. ")
            : notSentMessage(NotPacked);
    if (!AutoMode) {
        modal().ShowMessage(done);
    }
    WriteLog(NotPacked.empty() ? done + "\t\t" : done, true);
    ExitStatus = disposed && NotPacked.empty() ? 0 : 2;
    application().Terminate();
}
