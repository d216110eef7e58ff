// The transfer log: the entry's form, its two modes, silence on every failure, and the trim.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/FileFaults.h"
#include "platform/Files.h"
#include "support/FileBytes.h"
#include "support/SystemTraits.h"
#include "unit/run/RunFixture.h"

#ifdef _WIN32
#include <windows.h>
#else
#include "support/Fifo.h"
#endif

using platform::cz;
using testsupport::readBytes;
using testsupport::writeBytes;

namespace {

// The file of this test program.
std::string thisProgram() {
#ifdef _WIN32
    wchar_t path[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    const std::u8string utf8 = std::filesystem::path(std::wstring(path, length)).u8string();
    return std::string(utf8.begin(), utf8.end());
#else
    return std::filesystem::read_symlink("/proc/self/exe").string();
#endif
}

class TransferLog : public runtest::RunFixture {
protected:
    void enableLog(bool resultOnly = false) {
        run.Log.LogEnabled = true;
        run.Log.LogResultOnly = resultOnly;
        run.Log.LogPath = logPath;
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
        run.Log.WriteLog(c.text, true);
        EXPECT_EQ(logBytes(), c.expected) << c.text;
    }
}

TEST_F(TransferLog, UnstampedEntriesAppendByteForByte) {
    enableLog();
    const Text czech = cz("Kontrola seznamu souborů");
    run.Log.WriteLog("first", false);
    run.Log.WriteLog(czech, false);
    EXPECT_EQ(logBytes(), "first\r\n" + czech + "\r\n");
}

TEST_F(TransferLog, ResultOnlyModeKeepsTheLastEntryAlone) {
    writeBytes(logPath, "old history\r\n");
    enableLog(true);
    run.Log.WriteLog("one", true);
    run.Log.WriteLog("two\nlines", true);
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
        run.Log.LogEnabled = c.enabled;
        run.Log.LogPath = c.path;
        run.Log.WriteLog("lost", true);
        run.Log.TrimLog();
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
    run.Log.TrimLog();
    EXPECT_EQ(readBytes(logPath), below) << "99999 bytes stay as they are";

    const std::string at = logOfSize(100000);
    writeBytes(logPath, at);
    run.Log.TrimLog();
    const std::string kept = withCrLf(tailReadAsText(at));
    EXPECT_EQ(readBytes(logPath), kept + kTrimMark);

    run.Log.WriteLog("Start ", true);
    EXPECT_EQ(readBytes(logPath), kept + kTrimMark + stamped("Start "));
}

// A logged path may hold a NUL byte (from a damaged Settings.ini): the trim keeps the tail's
// bytes, the NUL among them, instead of ending the tail there.
TEST_F(TransferLog, TrimKeepsNulBytes) {
    enableLog();
    std::string log = logOfSize(100000);
    log[95000] = '\0';
    writeBytes(logPath, log);
    run.Log.TrimLog();
    EXPECT_EQ(readBytes(logPath), withCrLf(tailReadAsText(log)) + kTrimMark);
    run.Log.WriteLog(std::string("a\0b", 3), false);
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
    std::filesystem::create_hard_link(data, programFolder.file("data-link.log"));
    list({data, notYet});
    const std::string spelled = programFolder.path() + "/./Settings.ini";
    std::vector<std::string> logPaths = {settingsPath, spelled, data,
                                         programFolder.file("data-link.log"), notYet};
    const bool links = testsupport::canMakeSymbolicLinks(programFolder.path());
    if (links) {
        std::filesystem::create_symlink(settingsPath, programFolder.file("settings-link.log"));
        logPaths.push_back(programFolder.file("settings-link.log"));
    }
    for (const std::string& path : logPaths) {
        for (const bool resultOnly : {false, true}) {
            run.Log.LogEnabled = true;
            run.Log.LogResultOnly = resultOnly;
            run.Log.LogPath = path;
            run.Log.TrimLog();
            run.Log.WriteLog("lost", true);
        }
        EXPECT_EQ(readBytes(settingsPath), settings) << path;
        EXPECT_EQ(readBytes(data), std::string(100000, 'd')) << path;
        EXPECT_FALSE(std::filesystem::exists(notYet)) << path;
    }
    EXPECT_TRUE(run::TransferLog::WouldOverwrite(thisProgram(), {}));
    EXPECT_TRUE(run::TransferLog::WouldOverwrite(settingsPath, {}));
    EXPECT_TRUE(run::TransferLog::WouldOverwrite(programFolder.file("data-link.log"), {data}));
    EXPECT_FALSE(run::TransferLog::WouldOverwrite(logPath, {data}));
    if (!links) {
        GTEST_SKIP() << "symbolic links cannot be made here (every other name was tried)";
    }
}

// The guard knows the list as it was when it last looked, until it is told that the list has
// changed: then a file added is protected, and one removed may be a log again.
TEST_F(TransferLog, TheGuardLearnsTheListAgainWhenToldItChanged) {
    enableLog();
    run.Log.WriteLog("before", false);
    listed.push_back(logPath);
    run.Log.ForgetListedFiles();
    run.Log.WriteLog("listed", false);
    listed = {"/elsewhere"};
    run.Log.ForgetListedFiles();
    run.Log.WriteLog("unlisted", false);
    EXPECT_EQ(logBytes(), "before\r\nunlisted\r\n");
}

// A run that deleted or moved the sources frees their inode numbers, and the file system hands
// one of them to the next new file at once: a log made since may get it. A later run must learn
// the listed files afresh instead of taking that log for one of them.
TEST_F(TransferLog, ALogOnTheInodeOfADeletedSourceIsWrittenByTheNextRun) {
    const std::string data = dataFile("data.dbf", "d");
    listed.push_back(data);
    run.Log.LogEnabled = true;
    run.Log.LogPath = programFolder.file("earlier.log");
    run.Log.WriteLog("earlier run", false);
    const auto sourceIdentity = platform::fileIdentity(data);
    std::filesystem::remove(data);
    writeBytes(logPath, "");
    if (platform::fileIdentity(logPath) != sourceIdentity) {
        GTEST_SKIP() << "the file system gave the new log another inode";
    }
    writeCompleteSettings();
    EXPECT_EQ(run.Send(), run::RunEnd::Stopped);
    EXPECT_EQ(logBytes(), runStart() + stamped("Kontrola nastavení") + stamped("Kontrola GNU PG") +
                              stamped("Program \"gpg.exe\" nebyl nalezen v adresáři aplikace."));
}

TEST_F(TransferLog, ANamedPipeIsNoLogAndNothingWaits) {
#ifdef _WIN32
    GTEST_SKIP() << testsupport::kNoSpecialFiles;
#else
    for (const bool holdWriter : {false, true}) {
        std::filesystem::remove(logPath);
        testsupport::Fifo pipe(logPath, holdWriter);
        for (const bool resultOnly : {false, true}) {
            enableLog(resultOnly);
            run.Log.TrimLog();
            run.Log.WriteLog("lost", true);
        }
        EXPECT_TRUE(std::filesystem::is_fifo(logPath));
        EXPECT_FALSE(pipe.watchdogFired()) << holdWriter;
    }
#endif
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
        run.Log.WriteLog("lost", false);
        run.Log.WriteLog("kept", false);
        EXPECT_EQ(readBytes(logPath), "old\r\nkept\r\n") << platform::fileOperationName(operation);
    }
    const std::string big = logOfSize(100000);
    for (const FileOperation operation :
         {FileOperation::Open, FileOperation::Seek, FileOperation::Read}) {
        writeBytes(logPath, big);
        platform::FileFaults faults;
        faults.fail(operation, 1, EIO);
        run.Log.TrimLog();
        EXPECT_EQ(readBytes(logPath), big) << platform::fileOperationName(operation);
    }
}

TEST_F(TransferLog, TrimLeavesAMissingLogMissing) {
    enableLog();
    run.Log.TrimLog();
    EXPECT_FALSE(std::filesystem::exists(logPath));
}

} // namespace
