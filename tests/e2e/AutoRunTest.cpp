// The real program started with /auto in a temporary program folder, with no display: it must
// end by itself and leave its record in the log, and the encrypted archive in its temporary
// folder, which the demo secret key opens.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "support/DemoKeyring.h"
#include "support/FileBytes.h"
#include "support/TempFolder.h"
#include "unit/zip/ArchiveReaders.h"

using platform::cz;
using testsupport::readBytes;
using testsupport::writeBytes;

namespace fs = std::filesystem;

namespace {

class UnattendedProgram : public testing::Test {
protected:
    testsupport::TempFolder folder;
    const std::string program = folder.file("Projekt");
    const std::string logPath = folder.file("Log.log");
    testsupport::TempFolder temp; // the program's TMPDIR
    testsupport::DemoKeyring keyring;

    void SetUp() override {
        fs::copy_file(SENDER_PROJEKT, program);
        fs::create_symlink(SENDER_GPG, folder.file("gpg.exe"));
    }

    void writeSettings(const std::string& files) {
        writeBytes(folder.file("Settings.ini"),
                   "[General]\r\nFTPServer=127.0.0.1\r\nLogin=jan\r\nHeslo=aGVzbG8=\r\nProxy=0\r\n"
                   "UseLog=1\r\nCestaLog=" +
                       logPath + "\r\nDeleteLog=0\r\n" + files);
    }

    // Starts the copy as cron would: no display, no platform chosen, a time limit; the archives
    // go to a temporary folder of the test's own, encrypted with the demo keyring.
    int run(const std::vector<Text>& arguments) {
        std::vector<Text> command = {"-u",
                                     "DISPLAY",
                                     "-u",
                                     "WAYLAND_DISPLAY",
                                     "-u",
                                     "QT_QPA_PLATFORM",
                                     "TMPDIR=" + temp.path(),
                                     "GNUPGHOME=" + keyring.senderHome(),
                                     "timeout",
                                     "60",
                                     program};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return platform::runAndWait("/usr/bin/env", command).value_or(-1);
    }

    // The log's lines with their time stamps checked and taken off.
    std::vector<std::string> logLines() const {
        const std::regex stamp(R"(^\d{1,2}\.\d{1,2}\.\d{4} \d{1,2}:\d{1,2}:\d{1,2} )");
        std::vector<std::string> lines;
        std::istringstream log(readBytes(logPath));
        for (std::string line; std::getline(log, line);) {
            EXPECT_TRUE(line.ends_with('\r')) << line;
            line.pop_back();
            std::smatch found;
            lines.push_back(std::regex_search(line, found, stamp) ? "@ " + found.suffix().str()
                                                                  : line);
        }
        return lines;
    }

    static std::vector<std::string> runStart() {
        const std::string separator(53, '-');
        return {separator, separator, "@ Start ", cz("@ Kontrola nastavení"), "@ Kontrola GNU PG"};
    }

    // Today's dated archive name.
    static std::string todaysArchive() {
        const platform::LocalDateTime now = platform::localNow();
        char name[16];
        std::snprintf(name, sizeof name, "%04d%02d%02d.zip", now.year, now.month, now.day);
        return name;
    }

    // The names of the files in the temporary folder, sorted (Qt keeps a folder of its own there).
    std::vector<std::string> tempFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(temp.path())) {
            if (entry.is_regular_file()) {
                names.push_back(entry.path().filename().string());
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // The encrypted archive decrypted with the demo secret key, as archive readers see it.
    std::vector<ziptest::ReadEntry> openEncrypted(const std::string& encrypted) {
        const std::string plain = folder.file("decrypted.zip");
        EXPECT_TRUE(keyring.decrypt(encrypted, plain)) << encrypted;
        ziptest::expectReadersAccept(plain);
        return ziptest::readWithPython(plain);
    }
};

// Runs that encrypt: the demo secret key must open what the program makes.
class EncryptingProgram : public UnattendedProgram {
protected:
    void SetUp() override {
        if (testsupport::DemoKeyring::keyId() != SENDER_RECIPIENT_ID) {
            GTEST_SKIP() << "the program is built for another recipient than the demo key";
        }
        UnattendedProgram::SetUp();
    }
};

TEST_F(EncryptingProgram, PacksEncryptsStoresTheListAndEnds) {
    std::string text;
    for (int line = 1; line <= 300; ++line) {
        text += cz("Řádek ") + std::to_string(line) + cz(": Příliš žluťoučký kůň\r\n");
    }
    std::string binary;
    for (int i = 0; i < 50000; ++i) {
        binary += static_cast<char>((i * 7919) >> 3);
    }
    const std::string a = folder.file("zprava.txt");
    const std::string b = folder.file("data.bin");
    const std::string c = folder.file("Účty září.csv"); // the file system's name in UTF-8
    writeBytes(a, text);
    writeBytes(b, binary);
    writeBytes(c, "1;2;3\n");
    const std::string files = "PocetSouboru=3\r\n[Files]\r\nFile0=" + a + "\r\nFile1=" + b +
                              "\r\nFile2=" + cz(c) + "\r\n";
    writeSettings(files);
    const std::string dayBefore = todaysArchive();
    EXPECT_EQ(run({"/auto"}), 0);
    const std::string dayAfter = todaysArchive();

    // The work archive renamed after the day, and its encrypted form beside it.
    const auto left = tempFiles();
    ASSERT_EQ(left.size(), 2u) << "only the dated and the encrypted archive";
    const std::string dated = left[0];
    EXPECT_TRUE(dated == dayBefore || dated == dayAfter) << dated;
    EXPECT_EQ(left[1], dated + ".gpg");
    const std::string encrypted = temp.file(left[1]);

    auto expected = runStart();
    for (const char* line :
         {"@ Kontrola seznamu souborů", "@ Zipování souborů...", "@ Zazipováno celkem 3"}) {
        expected.push_back(cz(line));
    }
    expected.push_back(cz("@ Zazipováno celkem 3; celková velikost ") +
                       std::to_string(fs::file_size(temp.file(dated))) + cz(" bytů"));
    expected.push_back(cz("@ Šifrování souboru..."));
    expected.push_back(cz("@ Šifrovaný soubor ") + encrypted + cz(" o velikosti ") +
                       std::to_string(fs::file_size(encrypted)) + cz(" bytů"));
    EXPECT_EQ(logLines(), expected) << "the run ends after the encryption, without a message";
    EXPECT_EQ(readBytes(folder.file("Settings.ini")),
              "[General]\r\nFTPServer=127.0.0.1\r\nLogin=jan\r\nHeslo=aGVzbG8=\r\nProxy=0\r\n"
              "UseLog=1\r\nCestaLog=" +
                  logPath + "\r\nDeleteLog=0\r\n" + files);

    const auto entries = openEncrypted(encrypted);
    ASSERT_EQ(entries.size(), 3u);
    const std::vector<std::pair<Text, std::string>> packed = {
        {"zprava.txt", text}, {"data.bin", binary}, {cz("Účty září.csv"), "1;2;3\n"}};
    for (std::size_t i = 0; i < packed.size(); ++i) {
        EXPECT_EQ(entries[i].name, packed[i].first) << i << ": the name in Windows-1250";
        EXPECT_EQ(entries[i].data, packed[i].second) << i;
    }
}

TEST_F(EncryptingProgram, ASecondRunOnTheSameDayReplacesBothArchives) {
    const std::string a = folder.file("a.txt");
    writeSettings("PocetSouboru=1\r\n[Files]\r\nFile0=" + a + "\r\n");
    writeBytes(a, "the first run's data");
    EXPECT_EQ(run({"/auto"}), 0);
    const auto first = tempFiles();
    writeBytes(a, "the second run's data");
    fs::remove(logPath);
    EXPECT_EQ(run({"/auto"}), 0);
    EXPECT_EQ(tempFiles(), first) << "the same two names, replaced";
    ASSERT_EQ(first.size(), 2u);
    const auto entries = openEncrypted(temp.file(first[1]));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].data, "the second run's data");
    EXPECT_TRUE(logLines().back().starts_with(cz("@ Šifrovaný soubor ")));
}

TEST_F(UnattendedProgram, EndsAfterAFailedCheckWithoutABox) {
    writeSettings("PocetSouboru=0\r\n");
    EXPECT_EQ(run({"report", "/AUTO"}), 0);
    auto expected = runStart();
    expected.push_back(cz("@ Kontrola seznamu souborů"));
    expected.push_back(cz("@ V seznamu nejsou žádné soubory."));
    EXPECT_EQ(logLines(), expected);
}

TEST_F(UnattendedProgram, FindsNoGpgWhereThereIsNone) {
    fs::remove(folder.file("gpg.exe"));
    writeSettings("");
    EXPECT_EQ(run({"-auto"}), 0);
    auto expected = runStart();
    expected.push_back(cz("@ Program \"gpg.exe\" nebyl nalezen v adresáři aplikace."));
    EXPECT_EQ(logLines(), expected);
}

TEST_F(UnattendedProgram, WithoutADisplayAnInteractiveStartEndsAtOnceWithAnError) {
    writeSettings("");
    EXPECT_EQ(run({}), 1);
    EXPECT_FALSE(fs::exists(logPath));
}

} // namespace
