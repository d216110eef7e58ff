// The upload: the FTP client set from the settings, the encrypted archive stored on the server,
// and the delivery checked by the bytes sent and by the size the server reports.
//
// A delivery never destroys another one and never leaves a cut file under a final name. Its
// final name is the archive's own name when the server holds no file of that name, else the
// first free one of name_2, name_3, ... (a later run of the same day must not replace an earlier
// delivery whose sources may be gone already). The file is stored under that name + ".part" and
// renamed to it only once the byte count and the server's size agree; with DocasnyNazev=0 it is
// stored under the final name directly. Whatever a failed upload left on the server is deleted.

#include <string>

#include "Umain.h"
#include "Unitpom.h"
#include "base64/PasswordText.h"
#include "platform/Exception.h"
#include "platform/IntegerText.h"
#include "platform/Paths.h"

using platform::cz;

namespace {

// How many deliveries of one archive name a server may hold before the next finds no name: far
// more than any schedule makes in a day, and few enough that a server which claims to hold every
// name cannot keep the run asking.
constexpr int kMostDeliveries = 999;

// The proxy's port as stored: a whole number, or the run ends with the conversion's error.
int proxyPortOf(const Text& stored) {
    const auto port = platform::parseInteger(stored);
    if (!port) {
        throw platform::Exception("'" + stored + cz("' není platné celé číslo."));
    }
    return *port;
}

bool hasNonAscii(const Text& text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return true;
        }
    }
    return false;
}

// What a refused log-in may owe to the encoding of a user name or password outside ASCII.
Text encodingHint(ftp::TFtpEncoding used) {
    const bool utf8 = used == ftp::TFtpEncoding::Utf8;
    return cz(" Login nebo heslo obsahuje znaky mimo ASCII a program je posílá v kódování ") +
           (utf8 ? "UTF-8" : "Windows-1250") + cz("; pokud server očekává ") +
           (utf8 ? "Windows-1250" : "UTF-8") +
           cz(", změňte v konfiguraci kódování FTP (nastavení KodovaniFTP).");
}

} // namespace

Text ServerDelivery::NumberedName(const Text& name, int number) {
    if (number <= 1) {
        return name;
    }
    // Before the first dot, so that the name keeps every extension: 20241209_2.zip.gpg.
    const std::size_t dot = name.find('.');
    const std::size_t at = dot == Text::npos ? name.size() : dot;
    return name.substr(0, at) + "_" + std::to_string(number) + name.substr(at);
}

Text ServerDelivery::FinalName() const {
    return NumberedName(name, number);
}

Text ServerDelivery::StoredName() const {
    return temporary ? FinalName() + ".part" : FinalName();
}

bool TForm1::ConfigureFtpClient(Text& errorText) {
    NMFTP.UserID = ReadSetting("", "Login", "");
    NMFTP.Host = ReadSetting("", "FTPServer", "");
    NMFTP.Password = DecodePasswordFromSettings(ReadSetting("", "Heslo", ""));
    NMFTP.FWAuthenticate = false;
    NMFTP.Passive = true;
    if (ReadSettingInt("Proxy", 0) != 0) {
        NMFTP.Proxy = ReadSetting("", "ProxyAdresa", "");
        NMFTP.ProxyPort = proxyPortOf(ReadSetting("", "ProxyPort", ""));
        NMFTP.FWUserID = ReadSetting("", "ProxyLogin", "");
        NMFTP.FWPassword = DecodePasswordFromSettings(ReadSetting("", "ProxyHeslo", ""));
        NMFTP.FWAuthenticate = !NMFTP.FWUserID.empty();
    } else {
        // A proxy switched off since an earlier run of this program is not used any more.
        NMFTP.Proxy.clear();
    }
    NMFTP.Encoding = ftp::FtpEncodingNamed(ReadSetting("", "KodovaniFTP", "Windows-1250"));
    NMFTP.UseTls = ReadSettingInt("FTPS", 0) != 0;
    NMFTP.TlsFingerprint = ReadSetting("", "FTPSOtisk", "");
    try {
        NMFTP.Connect();
        NMFTP.Mode(ftp::MODE_BYTE);
    } catch (const ftp::FtpLogInRefused& refused) {
        errorText = refused.message();
        const bool proxy = refused.atProxy();
        if (hasNonAscii(proxy ? NMFTP.FWUserID : NMFTP.UserID) ||
            hasNonAscii(proxy ? NMFTP.FWPassword : NMFTP.Password)) {
            errorText += encodingHint(NMFTP.Encoding);
        }
        return false;
    } catch (const ftp::FtpError& error) {
        errorText = error.message();
        return false;
    }
    return true;
}

bool TForm1::UploadFile(const Text& archivePath, Text& remoteName) {
    if (!NMFTP.Connected()) {
        WriteLog(cz("Upload se nezdařil."), true);
        return false;
    }
    Delivery = {platform::fileNamePart(archivePath), 1, ReadSettingInt("DocasnyNazev", 1) != 0};
    WriteLog("Upload ", true);
    const auto failed = [this](const Text& why) {
        WriteLog(cz("Chyba při uploadu."), true);
        WriteLog(why, true);
        return false;
    };
    try {
        const auto number = freeNumber(1);
        if (!number) {
            return failed(cz("Na serveru jsou již všechny názvy od ") + Delivery.name + " po " +
                          ServerDelivery::NumberedName(Delivery.name, kMostDeliveries) +
                          cz("; pro další soubor není volný název."));
        }
        Delivery.number = *number;
    } catch (const ftp::FtpError& error) {
        return failed(error.message());
    }
    remoteName = Delivery.StoredName();
    WriteLog(Delivery.temporary ? cz("Ukládání pod dočasným názvem ") + remoteName +
                                      cz(", konečný název bude ") + Delivery.FinalName()
                                : cz("Ukládání pod konečným názvem ") + remoteName,
             true);

    // The caption that the run set shows how far the file has got; it is put back afterwards.
    const Text runCaption = caption();
    NMFTP.OnProgress = [this, &runCaption](std::int64_t sent, std::int64_t size) {
        const std::int64_t percent = size == 0 ? 100 : sent * 100 / size;
        setCaption(runCaption + cz(" - odesláno ") + std::to_string(sent) + " z " +
                   std::to_string(size) + cz(" bytů (") + std::to_string(percent) + " %)");
    };
    struct Restore {
        TForm1& form;
        const Text& caption;
        ~Restore() {
            form.NMFTP.OnProgress = nullptr;
            form.setCaption(caption);
        }
    } restore{*this, runCaption};
    try {
        NMFTP.Upload(archivePath, remoteName);
    } catch (const ftp::FtpError& error) {
        failed(error.message());
        removeFromServer(remoteName);
        return false;
    }
    return true;
}

int TForm1::VerifyUploadSize(const Text& remoteName, std::int64_t archiveSize) {
    const std::int64_t sent = NMFTP.BytesSentInLastUpload();
    WriteLog(cz("Očekávaná velikost ") + std::to_string(archiveSize) +
                 cz(" bytů; odesláno celkově ") + std::to_string(sent) + cz(" bytů"),
             true);
    if (sent != archiveSize || !storedSizeAgrees(remoteName, archiveSize)) {
        removeFromServer(remoteName);
        return 2;
    }
    if (remoteName == Delivery.FinalName()) {
        return 1;
    }
    return giveFinalName(remoteName) ? 1 : 2;
}

bool TForm1::storedSizeAgrees(const Text& remoteName, std::int64_t expected) {
    // The server's own count proves what it keeps. A server that cannot tell (no SIZE, or a
    // folder it may only write to) leaves the decision to the bytes sent.
    std::optional<std::int64_t> stored;
    try {
        stored = NMFTP.Size(remoteName);
    } catch (const ftp::FtpError&) {
        // The connection failed after the server had confirmed the upload: the bytes decide.
    }
    if (!stored) {
        WriteLog(cz("Velikost souboru na serveru nelze zjistit."), true);
        return true;
    }
    WriteLog(cz("Velikost souboru na serveru ") + std::to_string(*stored) + cz(" bytů"), true);
    return *stored == expected;
}

std::optional<int> TForm1::freeNumber(int first) {
    for (int number = first; number <= kMostDeliveries; ++number) {
        ServerDelivery candidate = Delivery;
        candidate.number = number;
        const Text name = candidate.FinalName();
        const std::optional<bool> exists = NMFTP.Exists(name);
        if (!exists) {
            // Without SIZE the server cannot say; the name is taken as it is, as before.
            WriteLog(cz("Server nesdělil, zda na něm soubor ") + name +
                         cz(" již je; soubor dostane tento název."),
                     true);
            return number;
        }
        Text taken;
        if (*exists) {
            taken = name;
        } else if (candidate.temporary && NMFTP.Exists(candidate.StoredName()) == true) {
            // The temporary file of another upload, going on or left by a failure: it is
            // neither replaced nor deleted, and the name counts as taken.
            taken = candidate.StoredName();
        } else {
            return number;
        }
        WriteLog(cz("Na serveru již je soubor ") + taken + ".", true);
    }
    return std::nullopt;
}

bool TForm1::giveFinalName(const Text& storedName) {
    for (;;) {
        const Text finalName = Delivery.FinalName();
        Text refusal;
        try {
            NMFTP.Rename(storedName, finalName);
            WriteLog(cz("Soubor přejmenován na konečný název ") + finalName, true);
            return true;
        } catch (const ftp::FtpError& error) {
            refusal = error.message();
        }
        // A name taken since it was found free goes to this delivery's successor.
        std::optional<int> next;
        try {
            if (NMFTP.Exists(finalName) == true) {
                WriteLog(cz("Název ") + finalName + cz(" byl mezitím obsazen."), true);
                next = freeNumber(Delivery.number + 1);
            }
        } catch (const ftp::FtpError&) {
            // The connection is gone: the refusal says what happened.
        }
        if (!next) {
            WriteLog(refusal, true);
            WriteLog(cz("Pokud server přejmenování souborů nedovoluje, vypněte v konfiguraci "
                        "dočasný název (nastavení DocasnyNazev=0)."),
                     true);
            removeFromServer(storedName);
            return false;
        }
        Delivery.number = *next;
    }
}

void TForm1::removeFromServer(const Text& storedName) {
    // Only what this upload made: a store the server refused left no file of ours.
    if (!NMFTP.StoreAcceptedInLastUpload()) {
        return;
    }
    Text failure;
    if (!NMFTP.Connected()) {
        failure = cz("spojení se serverem je přerušeno.");
    } else {
        try {
            NMFTP.Delete(storedName);
            WriteLog(cz("Soubor ") + storedName + cz(" byl ze serveru smazán."), true);
            return;
        } catch (const ftp::FtpError& error) {
            failure = error.message();
        }
    }
    WriteLog(cz("Soubor ") + storedName + cz(" se nepodařilo ze serveru smazat: ") + failure, true);
}
