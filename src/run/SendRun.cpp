// The send run: the checks of the settings, of gpg.exe and of the listed files, storing the list
// that is about to be sent, then packing, encryption, upload and the disposal of the sources,
// each failure turned into its message. The caption is the run's status line; the window stays
// responsive only through the pumping at fixed points.

#include "run/SendRun.h"

#include <utility>

#include "Unitpom.h"
#include "run/DataFileList.h"
#include "run/RunMessages.h"

namespace run {
namespace {

using platform::cz;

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

SendRun::SendRun(RunWindow& window, ftp::TNMFTP& client,
                 std::function<std::vector<Text>()> listedFiles)
    : Log(listedFiles), window_(window), client_(client), listedFiles_(std::move(listedFiles)) {}

void SendRun::showStatus(const Text& text) {
    window_.SetCaption(text);
    Log.WriteLog(text, true);
}

void SendRun::stopRun(const Text& message, const Text& savedCaption, bool boxFirst) {
    if (!boxFirst) {
        Log.WriteLog(message, true);
    }
    if (!window_.Unattended()) {
        window_.ShowMessage(message);
    }
    if (boxFirst) {
        Log.WriteLog(message, true);
    }
    window_.SetCaption(savedCaption);
}

RunEnd SendRun::Send() {
    const Text savedCaption = window_.Caption();
    PackedFiles.clear();
    NotPacked.clear();
    RunDate.clear();
    missingAtCheck_.clear();
    Log.ForgetListedFiles();
    // Every way out of the run, an exception included, puts the caption back and releases the
    // run's lock.
    struct ClosingSteps {
        SendRun& run;
        const Text& savedCaption;
        ~ClosingSteps() {
            run.window_.SetCaption(savedCaption);
            run.Work.Close();
        }
    } closingSteps{*this, savedCaption};

    Log.LogEnabled = ReadSettingInt("UseLog", 0) != 0;
    Log.LogPath = ReadSetting("", "CestaLog", "");
    Log.LogResultOnly = ReadSettingInt("DeleteLog", 0) != 0;
    // A cut path could name another file: no log then (the settings check stops the run).
    Log.LogEnabled = Log.LogEnabled && FitsSettingsStore(Log.LogPath);
    // The lock first: a run that another one holds off must not trim the log under it.
    Text workFolderProblem;
    const bool workFolderReady = Work.Open(workFolderProblem);
    if (Log.LogEnabled && workFolderReady) {
        Log.TrimLog();
    }
    const Text separator(53, '-');
    Log.WriteLog(separator, false);
    Log.WriteLog(separator, false);
    Log.WriteLog("Start ", true);
    if (!workFolderReady) {
        stopRun(workFolderProblem, savedCaption);
        return RunEnd::Stopped;
    }

    window_.SetCaption(cz("Kontrola nastavení programu"));
    Log.WriteLog(cz("Kontrola nastavení"), true);
    window_.Pump();
    // Nothing is done with a value that was read cut, nor with a list read shorter than it is.
    if (const Text problem = SettingsProblem(); !problem.empty()) {
        stopRun(problem, savedCaption);
        return RunEnd::Stopped;
    }
    if (!CheckSettingsComplete()) {
        stopRun(SettingsIncompleteMessage(), savedCaption);
        return RunEnd::Stopped;
    }

    Log.WriteLog(cz("Kontrola GNU PG"), true);
    if (!GpgPresent()) {
        stopRun(cz("Program \"gpg.exe\" nebyl nalezen v adresáři aplikace."), savedCaption);
        return RunEnd::Stopped;
    }

    showStatus(cz("Kontrola seznamu souborů"));
    window_.Pump();
    Text badName;
    switch (CheckDataFile(badName)) {
    case 0:
        stopRun(cz("V seznamu nejsou žádné soubory."), savedCaption);
        return RunEnd::Stopped;
    case 2: // the bad files are logged already; the run goes on with the others
        if (!window_.Unattended()) {
            window_.ShowMessage(cz("Soubor ") + badName +
                                cz(" neexistuje nebo má nulovou velikost."));
        }
        window_.SetCaption(savedCaption);
        break;
    case 3: // cancelled; an unattended program is ended by its caller
        if (!window_.Unattended()) {
            window_.ShowMessage(cz("Všechny zadané soubory neexistují nebo mají nulovou "
                                   "velikost. Odesílání dat je zrušeno. "));
            window_.SetCaption(savedCaption);
            window_.Pump();
        } else {
            Log.WriteLog(cz("Odesílání zrušeno - jen prázdné soubory."), true);
        }
        return RunEnd::Cancelled;
    default:
        break;
    }
    SaveFileList(listedFiles_());

    showStatus(cz("Zipování souborů..."));
    window_.Pump();
    Text archivePath;
    std::int64_t archiveSize = 0;
    switch (ZipDataFiles(archivePath, archiveSize)) {
    case 0:
        stopRun(inTheWayMessage(archivePath), savedCaption);
        return RunEnd::Stopped;
    case 2:
        stopRun(cz("Zazipovaný soubor nelze nalézt. \n\nZkontrolujte prosím právo zapisovat do "
                   "adresáře."),
                savedCaption);
        return RunEnd::Stopped;
    case 3:
        stopRun(noResultMessage(cz("Zipování se nezdařilo."), archivePath), savedCaption);
        return RunEnd::Stopped;
    case 4:
        stopRun(cz("Zipování se nezdařilo. Žádný soubor ze seznamu se nepodařilo celý "
                   "zazipovat, není co odeslat."),
                savedCaption);
        return RunEnd::Stopped;
    default:
        break;
    }

    showStatus(cz("Šifrování souboru..."));
    window_.Pump();
    switch (EncryptArchive(archivePath, archiveSize)) {
    case 0:
        stopRun(inTheWayMessage(archivePath), savedCaption);
        return RunEnd::Stopped;
    case 3:
        stopRun(noResultMessage(cz("Šifrovaní se nezdařilo."), archivePath), savedCaption);
        return RunEnd::Stopped;
    case 4:
        stopRun(cz("Šifrovací aplikaci nelze spustit. "), savedCaption);
        return RunEnd::Stopped;
    default:
        break;
    }

    showStatus(cz("Připojování k FTP serveru..."));
    window_.Pump();
    Text errorText;
    if (!ConfigureFtpClient(errorText)) {
        stopRun(cz("Chyba při připojování k FTP serveru: ") + errorText, savedCaption);
        return RunEnd::Stopped;
    }
    showStatus(cz("Transfer souboru..."));
    window_.Pump();
    Text remoteName;
    if (!UploadFile(archivePath, remoteName)) {
        stopRun(cz("Soubor neodeslán."), savedCaption, true);
        return RunEnd::Stopped;
    }
    showStatus(cz("Kontrola výsledku souboru..."));
    window_.Pump();
    if (VerifyUploadSize(remoteName, archiveSize) != 1) {
        // The sources stay untouched.
        stopRun(cz("Transfer souboru se nezdařil."), savedCaption, true);
        return RunEnd::Stopped;
    }
    showStatus(cz("Data odeslána v pořádku..."));
    if (client_.Connected()) {
        client_.Disconnect();
    }

    // A failed disposal is reported, but the data were delivered: the run still succeeds.
    bool disposed = true;
    const auto report = [&](const char* success, const char* failure) {
        const Text message = cz(disposed ? success : failure);
        if (!disposed && !window_.Unattended()) {
            window_.ShowMessage(message);
        }
        Log.WriteLog(message, true);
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
    if (!window_.Unattended()) {
        window_.ShowMessage(done);
    }
    Log.WriteLog(NotPacked.empty() ? done + "\t\t" : done, true);
    return disposed && NotPacked.empty() ? RunEnd::Delivered : RunEnd::DeliveredInPart;
}

} // namespace run
