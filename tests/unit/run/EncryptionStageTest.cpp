// The encryption stage: the dated name, what stands in its way, gpg.exe as the real gpg with the
// demo key and as scripts that misbehave on purpose, and the limit of an unattended wait.

#include <filesystem>
#include <functional>
#include <optional>
#include <sys/stat.h>

#include "support/DemoKeyring.h"
#include "support/FileBytes.h"
#include "support/ReadOnlyFolder.h"
#include "unit/run/RunFixture.h"

using platform::cz;
using testsupport::readBytes;
using testsupport::writeBytes;

namespace fs = std::filesystem;

namespace {

// Each test starts with a work archive packed from one data file, the log switched on, and
// archivePath as packing set it.
class EncryptionStage : public runtest::RunFixture {
protected:
    const std::string workArchive = work("_ftp_file.zip");
    const std::string dated = work("20241209.zip"); // the fixture's clock says 9 December 2024
    const std::string encrypted = dated + ".gpg";
    Text archivePath;
    std::int64_t archiveSize = -1;

    // The work archive as packing leaves it, and the log that a run would have switched on.
    void SetUp() override {
        openWorkFolder();
        list({dataFile("a.txt", "abc")});
        ASSERT_EQ(run.ZipDataFiles(archivePath, archiveSize), 1);
        // Reset after packing so that only encryption can set it; every failing case expects it
        // still at -1.
        archiveSize = -1;
        run.Log.LogEnabled = true;
        run.Log.LogPath = logPath;
    }

    // The cases expect 1 on success, 0 when something stands in the way before gpg, 3 when gpg ran
    // but its output is unusable, and 4 when gpg.exe cannot be started.
    int encrypt() { return run.EncryptArchive(archivePath, archiveSize); }

    // gpg.exe as a shell script with this body.
    void scriptGpg(const std::string& body) {
        const std::string path = programFolder.file("gpg.exe");
        // Removing first replaces whatever stood at gpg.exe, a link included, instead of writing
        // through it.
        fs::remove(path);
        writeBytes(path, "#!/bin/sh\n" + body + "\n");
        ::chmod(path.c_str(), 0755);
    }
};

// Real gpg with the demo key.
class RealEncryption : public EncryptionStage {
protected:
    void SetUp() override {
        if (!builtForDemoKey()) {
            GTEST_SKIP() << "the program is built for another recipient than the demo key";
        }
        EncryptionStage::SetUp();
        useRealGpg();
    }
};

TEST_F(RealEncryption, TheDatedArchiveIsEncryptedForTheRecipient) {
    const std::string archive = readBytes(workArchive);
    EXPECT_EQ(encrypt(), 1);
    // On success archivePath names the encrypted file and archiveSize holds its size on disk.
    EXPECT_EQ(archivePath, encrypted);
    ASSERT_TRUE(fs::exists(encrypted));
    EXPECT_EQ(archiveSize, static_cast<std::int64_t>(fs::file_size(encrypted)));
    // The work archive is renamed to the dated name with its bytes unchanged, so it can be
    // decrypted and compared below.
    EXPECT_FALSE(fs::exists(workArchive)) << "renamed, not copied";
    EXPECT_EQ(readBytes(dated), archive);
    const std::string decrypted = work("decrypted.zip");
    ASSERT_TRUE(keyring().decrypt(encrypted, decrypted));
    EXPECT_EQ(readBytes(decrypted), archive);
    EXPECT_EQ(logBytes(), stamped("Šifrovaný soubor " + encrypted + " o velikosti " +
                                  std::to_string(archiveSize) + " bytů"));
}

TEST_F(RealEncryption, ASecondRunOnTheSameDayReplacesBothFiles) {
    // Files from an earlier run of the same day are overwritten rather than stopping the stage.
    writeBytes(dated, "the first run's archive");
    writeBytes(encrypted, "the first run's encrypted archive");
    const std::string archive = readBytes(workArchive);
    EXPECT_EQ(encrypt(), 1);
    EXPECT_EQ(readBytes(dated), archive);
    const std::string decrypted = work("decrypted.zip");
    ASSERT_TRUE(keyring().decrypt(encrypted, decrypted));
    EXPECT_EQ(readBytes(decrypted), archive);
}

TEST_F(RealEncryption, LinksPlantedAtTheDatedNamesAreRemovedNotFollowed) {
    // In a shared temporary folder someone may plant links where the dated names will be.
    const std::string victim = programFolder.file("victim.txt");
    writeBytes(victim, "someone's own file");
    fs::create_symlink(victim, dated);
    fs::create_symlink(programFolder.file("planted.gpg"), encrypted); // leads nowhere yet
    EXPECT_EQ(encrypt(), 1);
    // Both links give way to regular files; the victim keeps its bytes and nothing appears where
    // the second link pointed, so no output was written through a link.
    EXPECT_FALSE(fs::is_symlink(dated));
    EXPECT_FALSE(fs::is_symlink(encrypted));
    EXPECT_EQ(readBytes(victim), "someone's own file");
    EXPECT_FALSE(fs::exists(programFolder.file("planted.gpg")));
}

TEST_F(EncryptionStage, GpgGetsItsFourArgumentsSeparately) {
    const std::string arguments = programFolder.file("arguments");
    // The script writes each argument on its own line and then the 9 bytes "encrypted" to its
    // fourth argument plus .gpg, so archiveSize 9 shows the size is taken from that file.
    scriptGpg("printf '%s\\n' \"$@\" > '" + arguments + "'; printf encrypted > \"$4.gpg\"");
    EXPECT_EQ(encrypt(), 1);
    // SENDER_RECIPIENT_ID is a string literal joined to its neighbours at compile time; the fourth
    // argument is the dated archive's path.
    EXPECT_EQ(readBytes(arguments), "-r\n" SENDER_RECIPIENT_ID "\n-e\n" + dated + "\n");
    EXPECT_EQ(archiveSize, 9);
}

TEST_F(EncryptionStage, AFileInTheWayThatCannotBeDeletedStopsBeforeGpg) {
    const std::string ran = programFolder.file("ran");
    scriptGpg("touch '" + ran + "'");
    const struct {
        const char* name;
        std::function<void()> arrange;
        bool readOnly;
        std::string path;      // the path returned and named by the run
        bool workArchiveStays; // else it was renamed to the dated name
    } cases[] = {
        {"a folder named like the dated archive", [&] { fs::create_directory(dated); }, false,
         dated, true},
        {"a dated archive in a folder that refuses changes", [&] { writeBytes(dated, "old"); },
         true, dated, true},
        {"a folder that refuses the rename", [] {}, true, dated, true},
        {"a folder named like the encrypted archive", [&] { fs::create_directory(encrypted); },
         false, encrypted, false},
    };
    const std::string archive = readBytes(workArchive);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dated);
        fs::remove_all(encrypted);
        writeBytes(workArchive, archive);
        c.arrange();
        // Encryption moves archivePath to another name, so each case starts again from the work
        // archive.
        archivePath = workArchive;
        int result = -1;
        {
            // The folder is read-only only for the encrypt() call; a case whose folder cannot be
            // made read-only is skipped.
            std::optional<testsupport::ReadOnlyFolder> readOnly;
            if (c.readOnly) {
                readOnly.emplace(work(""));
                if (!readOnly->effective()) {
                    continue; // the folder cannot be made read-only here
                }
            }
            result = encrypt();
        }
        // Every obstacle gives 0, an untouched size and an empty log, with archivePath naming the
        // obstacle; only an obstacle at the encrypted name comes after the rename, so then the
        // work archive is gone.
        EXPECT_EQ(result, 0);
        EXPECT_EQ(archivePath, c.path);
        EXPECT_EQ(archiveSize, -1);
        EXPECT_EQ(fs::exists(workArchive), c.workArchiveStays);
        EXPECT_FALSE(fs::exists(ran)) << "gpg.exe was started";
        EXPECT_EQ(logBytes(), "");
    }
}

TEST_F(EncryptionStage, WhatGpgLeavesDecidesTheResult) {
    const std::string failing = "Šifrovací aplikace skončila s chybou (kód 2).";
    const struct {
        const char* name;
        std::function<void()> arrange;
        bool unattended;
        int result;
        bool pathIsEncrypted;              // else empty
        std::vector<std::string> logLines; // the stage's lines, gpg's last ones included
        bool leftBehind;                   // an encrypted file stays
    } cases[] = {
        {"not executable", [&] { placeGpg(); }, false, 4, false, {}, false},
        {"missing", [&] { fs::remove(programFolder.file("gpg.exe")); }, false, 4, false, {}, false},
        {"writes an empty file", [&] { scriptGpg(": > \"$4.gpg\""); }, false, 3, true, {}, true},
        {"fails after writing a part and many lines",
         [&] {
             // 2000 lines and a blank one before exit 2: the log keeps gpg's last five lines, 1996
             // to 2000, after the exit line, without the trailing blank.
             scriptGpg("printf part > \"$4.gpg\"; i=0; while [ $i -lt 2000 ]; do i=$((i+1)); "
                       "echo \"gpg: line $i\" >&2; done; echo >&2; exit 2");
         },
         false,
         3,
         true,
         {failing, "gpg: line 1996", "gpg: line 1997", "gpg: line 1998", "gpg: line 1999",
          "gpg: line 2000"},
         false},
        {"killed after writing a part",
         [&] { scriptGpg("printf part > \"$4.gpg\"; echo 'gpg: ending' >&2; kill -9 $$"); },
         false,
         3,
         true,
         {"Šifrovací aplikace skončila s chybou (kód 137).", "gpg: ending"},
         false},
        {"never ends in an unattended run",
         [&] { scriptGpg("printf part > \"$4.gpg\"; echo 'gpg: waiting' >&2; exec sleep 600"); },
         true,
         3,
         true,
         {"Šifrovací aplikace neskončila do 1 s a byla ukončena.", "gpg: waiting"},
         false},
    };
    // A one-second limit keeps the never-ending script short, and the log line names the limit as
    // 1 s.
    run.GpgTimeLimit = std::chrono::seconds(1);
    const std::string archive = readBytes(workArchive);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(logPath);
        fs::remove(dated);
        fs::remove(encrypted);
        // Each case restores the work archive, since the stage renames it away.
        writeBytes(workArchive, archive);
        archivePath = workArchive;
        c.arrange();
        window.unattended = c.unattended;
        EXPECT_EQ(encrypt(), c.result);
        // A gpg that ran leaves archivePath on the encrypted name; one that could not start leaves
        // it empty.
        EXPECT_EQ(archivePath, c.pathIsEncrypted ? encrypted : "");
        EXPECT_EQ(archiveSize, -1);
        std::string expected;
        for (const std::string& line : c.logLines) {
            expected += stamped(line);
        }
        // The killed case's code 137 is 128 plus signal 9.
        EXPECT_EQ(logBytes(), expected);
        // Only the empty output is left behind; the partial output of a failed, killed or stopped
        // gpg is removed.
        EXPECT_EQ(fs::exists(encrypted), c.leftBehind);
        EXPECT_EQ(readBytes(dated), archive) << "the dated archive stays for a look";
    }
}

TEST_F(EncryptionStage, AKeyThatGpgDoesNotKnowIsLoggedInGpgsOwnWords) {
    testsupport::GnupgHome emptyKeyring; // gpg knows no key: "No public key", exit 2
    linkRealGpg();
    setEnvironment("GNUPGHOME", emptyKeyring.path());
    setEnvironment("LC_ALL", "C"); // gpg's English words
    EXPECT_EQ(encrypt(), 3);
    const std::string log = logBytes();
    const std::string first = stamped("Šifrovací aplikace skončila s chybou (kód 2).");
    // The exit line comes first; gpg's own words follow it in the log.
    EXPECT_TRUE(log.starts_with(first)) << log;
    EXPECT_NE(log.find("No public key", first.size()), std::string::npos) << log;
    EXPECT_NE(readBytes(work("gpg-stderr.txt")).find("No public key"), std::string::npos)
        << "gpg's messages are kept in the work folder";
}

} // namespace
