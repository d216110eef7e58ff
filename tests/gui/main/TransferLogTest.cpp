// The transfer log: the entry's form, its two modes, silence on every failure, and the trim.

#include <filesystem>

#include <QListWidget>

#include "gui/main/MainWindowFixture.h"
#include "platform/Clock.h"
#include "platform/FileFaults.h"
#include "platform/Files.h"
#include "support/Fifo.h"
#include "support/FileBytes.h"

using platform::cz;
using testsupport::readBytes;
using testsupport::writeBytes;

namespace {

class TransferLog : public guitest::MainWindowFixture {
protected:
    std::unique_ptr<TForm1> form = makeForm();

    void enableLog(bool resultOnly = false) {
        form->LogEnabled = true;
        form->LogResultOnly = resultOnly;
        form->LogPath = logPath;
    }
};

TEST_F(TransferLog, StampHasNoLeadingZerosAndEveryLineFeedBecomesCrLf) {
    const struct {
        platform::LocalDateTime time;
        std::string text;
        std::string expected;
    } cases[] = {
        {{2024, 12, 9, 8, 5, 3}, "Start ", "9.12.2024 8:5:3 Start \r\n"},
        {{2025, 1, 1, 0, 0, 0}, "x", "1.1.2025 0:0:0 x\r\n"},
        {{2024, 12, 31, 23, 59, 59}, "x", "31.12.2024 23:59:59 x\r\n"},
        {{2024, 12, 9, 8, 5, 3}, "", "9.12.2024 8:5:3 \r\n"},
        {{2024, 12, 9, 8, 5, 3}, "a\n\nb", "9.12.2024 8:5:3 a\r\n\r\nb\r\n"},
    };
    enableLog();
    for (const auto& c : cases) {
        std::filesystem::remove(logPath);
        platform::setClockForTesting([&] { return c.time; });
        form->WriteLog(c.text, true);
        EXPECT_EQ(logBytes(), c.expected) << c.text;
    }
}

TEST_F(TransferLog, UnstampedEntriesAppendByteForByte) {
    enableLog();
    const Text czech = cz("Kontrola seznamu souborů");
    form->WriteLog("first", false);
    form->WriteLog(czech, false);
    EXPECT_EQ(logBytes(), "first\r\n" + czech + "\r\n");
}

TEST_F(TransferLog, ResultOnlyModeKeepsTheLastEntryAlone) {
    writeBytes(logPath, "old history\r\n");
    enableLog(true);
    form->WriteLog("one", true);
    form->WriteLog("two\nlines", true);
    EXPECT_EQ(logBytes(), stamped("two") + "lines\r\n");
}

TEST_F(TransferLog, NothingIsWrittenWhereTheLogCannotBe) {
    const struct {
        const char* name;
        bool enabled;
        std::string path;
    } cases[] = {
        {"log switched off", false, logPath},
        {"empty path", true, ""},
        {"folder that does not exist", true, programFolder.file("missing/Log.log")},
        {"path names a folder", true, programFolder.path()},
    };
    for (const auto& c : cases) {
        form->LogEnabled = c.enabled;
        form->LogPath = c.path;
        form->WriteLog("lost", true);
        form->TrimLog();
        EXPECT_FALSE(std::filesystem::exists(logPath)) << c.name;
        EXPECT_FALSE(std::filesystem::exists(programFolder.file("missing"))) << c.name;
    }
}

// Lines of 20 bytes (18 letters and CR LF) up to `size` bytes; the last one may be cut short.
std::string logOfSize(std::size_t size) {
    std::string log;
    for (int line = 0; log.size() < size; ++line) {
        log += std::string(18, static_cast<char>('a' + line % 26)) + "\r\n";
    }
    log.resize(size);
    return log;
}

// What the text-mode read of the last 10000 bytes delivers: each CR LF as one line feed.
std::string tailReadAsText(const std::string& log) {
    std::string tail = log.substr(log.size() - 10000);
    std::string text;
    for (std::size_t i = 0; i < tail.size(); ++i) {
        if (tail[i] == '\r' && i + 1 < tail.size() && tail[i + 1] == '\n') {
            continue;
        }
        text += tail[i];
    }
    return text;
}

const std::string kTrimMark = "\r\n-----------------------------------------\r\n";

TEST_F(TransferLog, TrimStartsAt100000BytesAndKeepsTheTextModeTail) {
    enableLog();
    const std::string below = logOfSize(99999);
    writeBytes(logPath, below);
    form->TrimLog();
    EXPECT_EQ(readBytes(logPath), below) << "99999 bytes stay as they are";

    const std::string at = logOfSize(100000);
    writeBytes(logPath, at);
    form->TrimLog();
    const std::string kept = withCrLf(tailReadAsText(at));
    EXPECT_EQ(readBytes(logPath), kept + kTrimMark);

    form->WriteLog("Start ", true);
    EXPECT_EQ(readBytes(logPath), kept + kTrimMark + stamped("Start "));
}

// A logged path may hold a NUL byte (from a damaged Settings.ini): the trim keeps the tail's
// bytes, the NUL among them, instead of ending the tail there.
TEST_F(TransferLog, TrimKeepsNulBytes) {
    enableLog();
    std::string log = logOfSize(100000);
    log[95000] = '\0';
    writeBytes(logPath, log);
    form->TrimLog();
    EXPECT_EQ(readBytes(logPath), withCrLf(tailReadAsText(log)) + kTrimMark);
    form->WriteLog(std::string("a\0b", 3), false);
    EXPECT_EQ(readBytes(logPath),
              withCrLf(tailReadAsText(log)) + kTrimMark + std::string("a\0b\r\n", 5));
}

// The log never writes over Settings.ini, the program or a listed data file, under whatever
// name the log path gives them; in neither mode, and not by the trim.
TEST_F(TransferLog, NeverWritesOverSettingsTheProgramOrAListedFile) {
    const std::string settings = "[General]\r\nFTPServer=ftp.example.org\r\n";
    writeBytes(settingsPath, settings);
    const std::string data = dataFile("data.dbf", std::string(100000, 'd'));
    const std::string notYet = programFolder.file("later.dbf");
    std::filesystem::create_symlink(settingsPath, programFolder.file("settings-link.log"));
    std::filesystem::create_hard_link(data, programFolder.file("data-link.log"));
    form->ListFiles->addItem(QString::fromStdString(data));
    form->ListFiles->addItem(QString::fromStdString(notYet));
    const std::string spelled = programFolder.path() + "/./Settings.ini";
    for (const std::string& path : {settingsPath, spelled, programFolder.file("settings-link.log"),
                                    data, programFolder.file("data-link.log"), notYet}) {
        for (const bool resultOnly : {false, true}) {
            form->LogEnabled = true;
            form->LogResultOnly = resultOnly;
            form->LogPath = path;
            form->TrimLog();
            form->WriteLog("lost", true);
        }
        EXPECT_EQ(readBytes(settingsPath), settings) << path;
        EXPECT_EQ(readBytes(data), std::string(100000, 'd')) << path;
        EXPECT_FALSE(std::filesystem::exists(notYet)) << path;
    }
    const auto exe = std::filesystem::read_symlink("/proc/self/exe").string();
    EXPECT_TRUE(TForm1::LogWouldOverwrite(exe, {}));
    EXPECT_TRUE(TForm1::LogWouldOverwrite(settingsPath, {}));
    EXPECT_TRUE(TForm1::LogWouldOverwrite(programFolder.file("data-link.log"), {data}));
    EXPECT_FALSE(TForm1::LogWouldOverwrite(logPath, {data}));
}

// The guard learns every change of the list: a file added later is protected from then on, and
// one removed may be a log again.
TEST_F(TransferLog, TheGuardFollowsTheList) {
    enableLog();
    form->WriteLog("before", false);
    form->ListFiles->addItem(QString::fromStdString(logPath));
    form->WriteLog("listed", false);
    EXPECT_EQ(logBytes(), "before\r\n");
    form->ListFiles->item(0)->setText("/elsewhere");
    form->WriteLog("renamed", false);
    form->ListFiles->item(0)->setText(QString::fromStdString(logPath));
    form->WriteLog("listed again", false);
    form->ListFiles->clear();
    form->WriteLog("cleared", false);
    EXPECT_EQ(logBytes(), "before\r\nrenamed\r\ncleared\r\n");
}

// A run that deleted or moved the sources frees their inode numbers, and the file system hands
// one of them to the next new file at once: a log made since may get it. A later run must learn
// the listed files afresh instead of taking that log for one of them.
TEST_F(TransferLog, ALogOnTheInodeOfADeletedSourceIsWrittenByTheNextRun) {
    const std::string data = dataFile("data.dbf", "d");
    form->ListFiles->addItem(QString::fromStdString(data));
    form->LogEnabled = true;
    form->LogPath = programFolder.file("earlier.log");
    form->WriteLog("earlier run", false);
    const auto sourceIdentity = platform::fileIdentity(data);
    std::filesystem::remove(data);
    writeBytes(logPath, "");
    if (platform::fileIdentity(logPath) != sourceIdentity) {
        GTEST_SKIP() << "the file system gave the new log another inode";
    }
    writeCompleteSettings();
    form->ButtonStartClick();
    EXPECT_EQ(logBytes(), runStart() + stamped("Kontrola nastavení") + stamped("Kontrola GNU PG") +
                              stamped("Program \"gpg.exe\" nebyl nalezen v adresáři aplikace."));
}

TEST_F(TransferLog, ANamedPipeIsNoLogAndNothingWaits) {
    for (const bool holdWriter : {false, true}) {
        std::filesystem::remove(logPath);
        testsupport::Fifo pipe(logPath, holdWriter);
        for (const bool resultOnly : {false, true}) {
            enableLog(resultOnly);
            form->TrimLog();
            form->WriteLog("lost", true);
        }
        EXPECT_TRUE(std::filesystem::is_fifo(logPath));
        EXPECT_FALSE(pipe.watchdogFired()) << holdWriter;
    }
}

// Logging never fails a run: a write, an open or a seek that fails loses the entry or leaves the
// log as it was, and nothing else.
TEST_F(TransferLog, AFailingLogLosesTheEntryAndNothingElse) {
    using platform::FileOperation;
    enableLog();
    for (const FileOperation operation : {FileOperation::Open, FileOperation::Write}) {
        writeBytes(logPath, "old\r\n");
        platform::FileFaults faults;
        faults.fail(operation, 1, ENOSPC);
        form->WriteLog("lost", false);
        form->WriteLog("kept", false);
        EXPECT_EQ(readBytes(logPath), "old\r\nkept\r\n") << platform::fileOperationName(operation);
    }
    const std::string big = logOfSize(100000);
    for (const FileOperation operation :
         {FileOperation::Open, FileOperation::Seek, FileOperation::Read}) {
        writeBytes(logPath, big);
        platform::FileFaults faults;
        faults.fail(operation, 1, EIO);
        form->TrimLog();
        EXPECT_EQ(readBytes(logPath), big) << platform::fileOperationName(operation);
    }
}

TEST_F(TransferLog, TrimLeavesAMissingLogMissing) {
    enableLog();
    form->TrimLog();
    EXPECT_FALSE(std::filesystem::exists(logPath));
}

} // namespace
