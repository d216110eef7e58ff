// The upload: the FTP client set from the settings, the encrypted archive stored on the server
// under its bare name, and the delivery checked by the bytes sent and by the size the server
// reports for the stored file.

#include <string>

#include "Umain.h"
#include "Unitpom.h"
#include "base64/PasswordText.h"
#include "platform/Exception.h"
#include "platform/IntegerText.h"
#include "platform/Paths.h"

using platform::cz;

namespace {

// The proxy's port as stored: a whole number, or the run ends with the conversion's error.
int proxyPortOf(const Text& stored) {
    const auto port = platform::parseInteger(stored);
    if (!port) {
        throw platform::Exception("'" + stored + cz("' není platné celé číslo."));
    }
    return *port;
}

} // namespace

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
    try {
        NMFTP.Connect();
        NMFTP.Mode(ftp::MODE_BYTE);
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
    remoteName = platform::fileNamePart(archivePath);
    WriteLog("Upload ", true);
    try {
        NMFTP.Upload(archivePath, remoteName);
    } catch (const ftp::FtpError&) {
        WriteLog(cz("Chyba při uploadu."), true);
        return false;
    }
    return true;
}

int TForm1::VerifyUploadSize(const Text& remoteName, std::int64_t archiveSize) {
    const std::int64_t sent = NMFTP.BytesSentInLastUpload();
    WriteLog(cz("Očekávaná velikost ") + std::to_string(archiveSize) +
                 cz(" bytů; odesláno celkově ") + std::to_string(sent) + cz(" bytů"),
             true);
    if (sent != archiveSize) {
        return 2;
    }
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
        return 1;
    }
    WriteLog(cz("Velikost souboru na serveru ") + std::to_string(*stored) + cz(" bytů"), true);
    return *stored == archiveSize ? 1 : 2;
}
