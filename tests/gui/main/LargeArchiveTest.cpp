// An encrypted archive of 2 GiB or more: measured, logged, uploaded and verified in 64 bits, so
// that its byte count can match at all.

#include <filesystem>
#include <sys/stat.h>

#include "base64/PasswordText.h"
#include "gui/main/SendRunFixture.h"
#include "peers/FtpPeers.h"
#include "support/FileBytes.h"

using platform::cz;

namespace fs = std::filesystem;

namespace {

// Adds nothing to SendRunFixture; the test uses its helpers for settings, the work folder, the
// file list and the log.
class LargeArchive : public guitest::SendRunFixture {};

TEST_F(LargeArchive, OfMoreThan2GiBIsMeasuredAndVerifiedWhole) {
    // 2 << 30 is 2147483648, so kSize is 2147483649, one more than the largest signed 32-bit value
    // 2147483647; a size kept in 32 bits could not match it.
    constexpr std::int64_t kSize = (std::int64_t{2} << 30) + 1; // one byte past 31 bits
    const auto server = peers::startServer(peers::ServerKind::Pyftpdlib, "127.0.0.1");
    // Points the FTP client at the local server and its account, with the password encoded as the
    // settings store it and no proxy.
    writeSettings("FTPServer=127.0.0.1:" + std::to_string(server->port()) +
                  "\r\nLogin=" + server->account().user + "\r\nHeslo=" +
                  EncodePasswordForSettings(server->account().password) + "\r\nProxy=0\r\n");
    // gpg.exe that leaves a sparse encrypted file of that size.
    const std::string gpg = programFolder.file("gpg.exe");
    // truncate -s sets the fourth argument's file with .gpg appended to kSize bytes without
    // writing them, so the 2 GiB archive costs almost no disk.
    testsupport::writeBytes(gpg,
                            "#!/bin/sh\ntruncate -s " + std::to_string(kSize) + " \"$4.gpg\"\n");
    ::chmod(gpg.c_str(), 0755);
    openWorkFolder();
    form->Run.Log.LogEnabled = true;
    form->Run.Log.LogPath = logPath;
    list({dataFile("a.txt", "abc")});
    Text archivePath, errorText, remoteName;
    std::int64_t archiveSize = 0;
    ASSERT_EQ(form->ZipDataFiles(archivePath, archiveSize), 1);
    // The zip step's own log lines are dropped here, so the expected log below starts with
    // encryption.
    fs::remove(logPath);

    ASSERT_EQ(form->EncryptArchive(archivePath, archiveSize), 1);
    // The size after encryption must come back whole from the encrypted file, not from the zip
    // measured before.
    EXPECT_EQ(archiveSize, kSize);
    ASSERT_TRUE(form->ConfigureFtpClient(errorText)) << errorText;
    ASSERT_TRUE(form->UploadFile(archivePath, remoteName));
    // The server's reported size is compared with archiveSize, so both sides must carry the full
    // 64-bit value.
    EXPECT_EQ(form->VerifyUploadSize(remoteName, archiveSize), 1);
    form->NMFTP.Disconnect();

    const std::string size = std::to_string(kSize);
    // Every size in the log must be the full decimal 2147483649.
    EXPECT_EQ(
        logBytes(),
        stamped("Šifrovaný soubor " + work("20241209.zip.gpg") + " o velikosti " + size + " bytů") +
            stamped("Upload ") +
            stamped("Ukládání pod dočasným názvem 20241209.zip.gpg.part, konečný název bude "
                    "20241209.zip.gpg") +
            stamped("Očekávaná velikost " + size + " bytů; odesláno celkově " + size + " bytů") +
            stamped("Velikost souboru na serveru " + size + " bytů") +
            stamped("Soubor přejmenován na konečný název 20241209.zip.gpg"));
    // The file stored on the server under its final name must hold exactly kSize bytes.
    EXPECT_EQ(fs::file_size(server->home() + "/20241209.zip.gpg"),
              static_cast<std::uintmax_t>(kSize));
}

} // namespace
