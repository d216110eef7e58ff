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

#include "Unitpom.h"
#include "base64/PasswordText.h"
#include "platform/Exception.h"
#include "platform/IntegerText.h"
#include "platform/Paths.h"
#include "run/SendRun.h"

namespace run {
namespace {

using platform::cz;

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

bool SendRun::ConfigureFtpClient(Text& errorText) {
    client_.UserID = ReadSetting("", "Login", "");
    client_.Host = ReadSetting("", "FTPServer", "");
    client_.Password = DecodePasswordFromSettings(ReadSetting("", "Heslo", ""));
    client_.FWAuthenticate = false;
    client_.Passive = true;
    if (ReadSettingInt("Proxy", 0) != 0) {
        client_.Proxy = ReadSetting("", "ProxyAdresa", "");
        client_.ProxyPort = proxyPortOf(ReadSetting("", "ProxyPort", ""));
        client_.FWUserID = ReadSetting("", "ProxyLogin", "");
        client_.FWPassword = DecodePasswordFromSettings(ReadSetting("", "ProxyHeslo", ""));
        client_.FWAuthenticate = !client_.FWUserID.empty();
    } else {
        // A proxy switched off since an earlier run of this program is not used any more.
        client_.Proxy.clear();
    }
    client_.Encoding = ftp::FtpEncodingNamed(ReadSetting("", "KodovaniFTP", "Windows-1250"));
    client_.UseTls = ReadSettingInt("FTPS", 0) != 0;
    client_.TlsFingerprint = ReadSetting("", "FTPSOtisk", "");
    try {
        client_.Connect();
        client_.Mode(ftp::MODE_BYTE);
    } catch (const ftp::FtpLogInRefused& refused) {
        errorText = refused.message();
        const bool proxy = refused.atProxy();
        if (hasNonAscii(proxy ? client_.FWUserID : client_.UserID) ||
            hasNonAscii(proxy ? client_.FWPassword : client_.Password)) {
            errorText += encodingHint(client_.Encoding);
        }
        return false;
    } catch (const ftp::FtpError& error) {
        errorText = error.message();
        return false;
    }
    return true;
}

bool SendRun::UploadFile(const Text& archivePath, Text& remoteName) {
    if (!client_.Connected()) {
        Log.WriteLog(cz("Upload se nezdařil."), true);
        return false;
    }
    Delivery = {platform::fileNamePart(archivePath), 1, ReadSettingInt("DocasnyNazev", 1) != 0};
    Log.WriteLog("Upload ", true);
    const auto failed = [this](const Text& why) {
        Log.WriteLog(cz("Chyba při uploadu."), true);
        Log.WriteLog(why, true);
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
    Log.WriteLog(Delivery.temporary ? cz("Ukládání pod dočasným názvem ") + remoteName +
                                          cz(", konečný název bude ") + Delivery.FinalName()
                                    : cz("Ukládání pod konečným názvem ") + remoteName,
                 true);

    // The caption that the run set shows how far the file has got; it is put back afterwards.
    const Text runCaption = window_.Caption();
    client_.OnProgress = [this, &runCaption](std::int64_t sent, std::int64_t size) {
        const std::int64_t percent = size == 0 ? 100 : sent * 100 / size;
        window_.SetCaption(runCaption + cz(" - odesláno ") + std::to_string(sent) + " z " +
                           std::to_string(size) + cz(" bytů (") + std::to_string(percent) + " %)");
    };
    struct Restore {
        SendRun& run;
        const Text& caption;
        ~Restore() {
            run.client_.OnProgress = nullptr;
            run.window_.SetCaption(caption);
        }
    } restore{*this, runCaption};
    try {
        client_.Upload(archivePath, remoteName);
    } catch (const ftp::FtpError& error) {
        failed(error.message());
        removeFromServer(remoteName);
        return false;
    }
    return true;
}

int SendRun::VerifyUploadSize(const Text& remoteName, std::int64_t archiveSize) {
    const std::int64_t sent = client_.BytesSentInLastUpload();
    Log.WriteLog(cz("Očekávaná velikost ") + std::to_string(archiveSize) +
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

bool SendRun::storedSizeAgrees(const Text& remoteName, std::int64_t expected) {
    // The server's own count proves what it keeps. A server that cannot tell (no SIZE, or a
    // folder it may only write to) leaves the decision to the bytes sent.
    std::optional<std::int64_t> stored;
    try {
        stored = client_.Size(remoteName);
    } catch (const ftp::FtpError&) {
        // The connection failed after the server had confirmed the upload: the bytes decide.
    }
    if (!stored) {
        Log.WriteLog(cz("Velikost souboru na serveru nelze zjistit."), true);
        return true;
    }
    Log.WriteLog(cz("Velikost souboru na serveru ") + std::to_string(*stored) + cz(" bytů"), true);
    return *stored == expected;
}

std::optional<int> SendRun::freeNumber(int first) {
    for (int number = first; number <= kMostDeliveries; ++number) {
        ServerDelivery candidate = Delivery;
        candidate.number = number;
        const Text name = candidate.FinalName();
        const std::optional<bool> exists = client_.Exists(name);
        if (!exists) {
            // Without SIZE the server cannot say; the name is taken as it is, as before.
            Log.WriteLog(cz("Server nesdělil, zda na něm soubor ") + name +
                             cz(" již je; soubor dostane tento název."),
                         true);
            return number;
        }
        Text taken;
        if (*exists) {
            taken = name;
        } else if (candidate.temporary && client_.Exists(candidate.StoredName()) == true) {
            // The temporary file of another upload, going on or left by a failure: it is
            // neither replaced nor deleted, and the name counts as taken.
            taken = candidate.StoredName();
        } else {
            return number;
        }
        Log.WriteLog(cz("Na serveru již je soubor ") + taken + ".", true);
    }
    return std::nullopt;
}

bool SendRun::giveFinalName(const Text& storedName) {
    for (;;) {
        const Text finalName = Delivery.FinalName();
        Text refusal;
        try {
            client_.Rename(storedName, finalName);
            Log.WriteLog(cz("Soubor přejmenován na konečný název ") + finalName, true);
            return true;
        } catch (const ftp::FtpError& error) {
            refusal = error.message();
        }
        // A name taken since it was found free goes to this delivery's successor.
        std::optional<int> next;
        try {
            if (client_.Exists(finalName) == true) {
                Log.WriteLog(cz("Název ") + finalName + cz(" byl mezitím obsazen."), true);
                next = freeNumber(Delivery.number + 1);
            }
        } catch (const ftp::FtpError&) {
            // The connection is gone: the refusal says what happened.
        }
        if (!next) {
            Log.WriteLog(refusal, true);
            Log.WriteLog(cz("Pokud server přejmenování souborů nedovoluje, vypněte v konfiguraci "
                            "dočasný název (nastavení DocasnyNazev=0)."),
                         true);
            removeFromServer(storedName);
            return false;
        }
        Delivery.number = *next;
    }
}

void SendRun::removeFromServer(const Text& storedName) {
    // Only what this upload made: a store the server refused left no file of ours.
    if (!client_.StoreAcceptedInLastUpload()) {
        return;
    }
    Text failure;
    if (!client_.Connected()) {
        failure = cz("spojení se serverem je přerušeno.");
    } else {
        try {
            client_.Delete(storedName);
            Log.WriteLog(cz("Soubor ") + storedName + cz(" byl ze serveru smazán."), true);
            return;
        } catch (const ftp::FtpError& error) {
            failure = error.message();
        }
    }
    Log.WriteLog(cz("Soubor ") + storedName + cz(" se nepodařilo ze serveru smazat: ") + failure,
                 true);
}

} // namespace run
