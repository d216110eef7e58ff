/*
 * Checks the settings store in a Settings.ini that sits in a temporary program folder, which the
 * fixture registers with the platform layer before each test and unregisters after it. The cases
 * check what a read gives when there is no file, and the exact CRLF bytes that writes produce.
 * They also check that an empty section name is General, how integers are parsed, and how a
 * shorter list replaces a longer one. Two cases read a file written by the Windows program and
 * edit only one of its lines, and another forces a write refusal through a read-only folder.
 */
#include "Unitpom.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/Paths.h"
#include "support/FileBytes.h"
#include "support/ReadOnlyFolder.h"
#include "support/RefusedSettingsWrite.h"
#include "support/TempFolder.h"

using platform::cz;
using testsupport::readBytes;
using testsupport::writeBytes;

namespace fs = std::filesystem;

// Each test has a program folder of its own.
class SettingsStore : public testing::Test {
protected:
    testsupport::TempFolder programFolder;
    // Members are initialized in declaration order, so programFolder exists before its path is
    // used here.
    const std::string settingsPath = programFolder.file("Settings.ini");

    void SetUp() override { platform::setProgramFolderForTesting(programFolder.path()); }
    void TearDown() override { platform::setProgramFolderForTesting(""); }
};

TEST_F(SettingsStore, LivesInTheProgramFolder) {
    EXPECT_EQ(SettingsFilePath(), settingsPath);
}

TEST_F(SettingsStore, WithoutTheFileEveryReadGivesItsDefault) {
    // With no file every read falls back to its default, and the erase below must not create the
    // file.
    EXPECT_EQ(ReadSetting("", "FTPServer", "default.server"), "default.server");
    EXPECT_EQ(ReadSetting("Files", "File0", ""), "");
    EXPECT_EQ(ReadSettingInt("PocetSouboru", 0), 0);
    EXPECT_EQ(ReadSettingInt("UseLog", -3), -3);
    EraseSettingsSection("Files");
    EXPECT_FALSE(fs::exists(settingsPath));
}

TEST_F(SettingsStore, FirstWriteCreatesTheFileInTheProgramFolderNotTheCurrentOne) {
    const auto previous = fs::current_path();
    testsupport::TempFolder elsewhere;
    // The current directory is moved away to show that the first write resolves the settings file
    // in the program folder, not in the current directory.
    fs::current_path(elsewhere.path());
    WriteSetting("", "Login", "jan");
    fs::current_path(previous);
    // A new file gets a section header, CRLF endings and no spaces around the equals sign.
    EXPECT_EQ(readBytes(settingsPath), "[General]\r\nLogin=jan\r\n");
    EXPECT_FALSE(fs::exists(elsewhere.file("Settings.ini")));
}

TEST_F(SettingsStore, EmptySectionMeansGeneral) {
    WriteSetting("", "A", "from empty");
    WriteSetting("General", "B", "from General");
    EXPECT_EQ(ReadSetting("General", "A", ""), "from empty");
    EXPECT_EQ(ReadSetting("", "B", ""), "from General");
    EXPECT_EQ(ReadSetting("", "Missing", "def"), "def");
}

TEST_F(SettingsStore, IntegersInEveryForm) {
    writeBytes(settingsPath, "[General]\r\nHex=0x1F\r\nDollar=$10\r\nNeg=-5\r\nText=abc\r\n"
                             "Empty=\r\nProxy=00\r\n[Files]\r\nOther=9\r\n");
    // 0x1F and $10 are both hexadecimal, giving 31 and 16; text, empty values and keys outside
    // General all give the default.
    EXPECT_EQ(ReadSettingInt("Hex", 0), 31);
    EXPECT_EQ(ReadSettingInt("Dollar", 0), 16);
    EXPECT_EQ(ReadSettingInt("Neg", 0), -5);
    EXPECT_EQ(ReadSettingInt("Text", 4), 4);
    EXPECT_EQ(ReadSettingInt("Empty", 4), 4);
    EXPECT_EQ(ReadSettingInt("Other", 4), 4) << "only section General";
    // Proxy as 00: the text is not "0", while the integer is 0.
    EXPECT_EQ(ReadSetting("", "Proxy", ""), "00");
    // The default of 1 shows that "00" parsed as the integer 0 and did not fall back.
    EXPECT_EQ(ReadSettingInt("Proxy", 1), 0);

    WriteSettingInt("UseLog", 1);
    WriteSettingInt("Offset", -12);
    EXPECT_EQ(ReadSetting("", "UseLog", ""), "1");
    EXPECT_EQ(ReadSetting("", "Offset", ""), "-12");
}

TEST_F(SettingsStore, AListOfTwoWrittenAfterOneOfFive) {
    auto saveList = [](int count) {
        // Erasing the section first is what drops File2 to File4 of the five-entry list; without
        // it they would outlive the two-entry list.
        EraseSettingsSection("Files");
        WriteSetting("", "PocetSouboru", std::to_string(count));
        for (int i = 0; i < count; ++i) {
            WriteSetting("Files", "File" + std::to_string(i), "/data/" + std::to_string(i));
        }
    };
    saveList(5);
    saveList(2);
    EXPECT_EQ(readBytes(settingsPath),
              "[General]\r\nPocetSouboru=2\r\n[Files]\r\nFile0=/data/0\r\nFile1=/data/1\r\n");
    EXPECT_EQ(ReadSettingInt("PocetSouboru", 0), 2);
    EXPECT_EQ(ReadSetting("Files", "File2", "gone"), "gone");
}

TEST_F(SettingsStore, ReadsTheFileTheWindowsProgramWrote) {
    fs::copy_file(SENDER_FIXTURES_DIR "/settings/windows-Settings.ini", settingsPath);
    EXPECT_EQ(ReadSetting("", "FTPServer", ""), "ftp.daloma.cz");
    // Values with non-ASCII letters are compared through cz, in the form the file stores them.
    EXPECT_EQ(ReadSetting("", "Login", ""), cz("novák"));
    // The value comes back verbatim, with no decoding by the store.
    EXPECT_EQ(ReadSetting("", "Heslo", ""), "VGFqbulIZXNsbw==");
    EXPECT_EQ(ReadSetting("", "ProxyLogin", ""), cz("brána"));
    EXPECT_EQ(ReadSetting("", "ProxyPort", ""), "8021");
    EXPECT_EQ(ReadSetting("", "CestaLog", ""), "C:\\Program Files\\Daloma\\Log.log");
    EXPECT_EQ(ReadSetting("", "FilesMoveToDir", ""), cz("D:\\Archiv\\Odeslané\\"));
    EXPECT_EQ(ReadSettingInt("FilesMoveTo", 0), 2);
    EXPECT_EQ(ReadSettingInt("PocetSouboru", 0), 3);
    EXPECT_EQ(ReadSetting("Files", "File0", ""), cz("C:\\Data\\Účetnictví\\faktury.dbf"));
    EXPECT_EQ(ReadSetting("Files", "File1", ""), cz("C:\\Data\\Účetnictví\\sklad.dbf"));
    EXPECT_EQ(ReadSetting("Files", "File2", ""), cz("C:\\Data\\Přílohy\\ceník.xls"));

    // A change touches its own line only; the file keeps its Windows form.
    const std::string before = readBytes(settingsPath);
    WriteSetting("", "Login", cz("jiný"));
    std::string expected = before;
    // The old line is 13 bytes: "Login = " plus the five stored bytes of the name; the rewrite
    // uses the compact form and leaves every other byte alone.
    expected.replace(expected.find("Login = nov\xE1k"), 13, "Login=jin\xFD");
    EXPECT_EQ(readBytes(settingsPath), expected);
}

TEST_F(SettingsStore, RefusedWriteNamesTheFullPathAndKeepsEarlierValues) {
    WriteSetting("", "FTPServer", "ftp.example.org");
    // Where the folder cannot be made read-only, the refusal cannot be provoked and the test is
    // skipped.
    testsupport::ReadOnlyFolder readOnly(programFolder.path());
    if (!readOnly.effective()) {
        GTEST_SKIP() << "cannot make a folder read-only here";
    }
    try {
        WriteSetting("", "Login", "jan");
        FAIL() << "no exception";
    } catch (const platform::EIniFileException& e) {
        // The message must carry the full settings path together with the system's refusal text.
        EXPECT_EQ(e.message(), testsupport::refusedSettingsWrite(settingsPath, readOnly.refusal()));
    }
    EXPECT_THROW(WriteSettingInt("UseLog", 1), platform::EIniFileException);
    EXPECT_THROW(EraseSettingsSection("General"), platform::EIniFileException);
    // The value written before the refusal stays readable, and the refused Login write left
    // nothing behind.
    EXPECT_EQ(ReadSetting("", "FTPServer", ""), "ftp.example.org");
    EXPECT_EQ(ReadSetting("", "Login", "none"), "none");
}
