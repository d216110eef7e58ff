#include "platform/Process.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/FileBytes.h"
#include "support/TempFolder.h"

using platform::runAndWait;
using platform::runChild;
using testsupport::readBytes;
using namespace std::chrono_literals;

namespace {

// True while the process runs: it exists and is not a zombie waiting to be collected.
bool running(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return false;
    }
    const auto afterName = line.rfind(')');
    return afterName != std::string::npos && afterName + 2 < line.size() &&
           line[afterName + 2] != 'Z';
}

} // namespace

TEST(Process, ReturnsTheExitCode) {
    EXPECT_EQ(runAndWait("/bin/sh", {"-c", "exit 3"}), 3);
    EXPECT_EQ(runAndWait("/bin/true", {}), 0);
    EXPECT_EQ(runAndWait("/bin/sh", {"-c", "kill -9 $$"}), 128 + 9);
}

TEST(Process, PassesArgumentsSeparatelyAndInUtf8) {
    testsupport::TempFolder folder;
    const std::string out = folder.file("args");
    EXPECT_EQ(runAndWait("/bin/sh", {"-c", "printf '%s|' \"$@\" > \"$0\"", out, "-r", "a b",
                                     "\"quoted\"", platform::cz("Příloha.zip"), ""}),
              0);
    EXPECT_EQ(readBytes(out), "-r|a b|\"quoted\"|Příloha.zip||");
}

TEST(Process, InheritsEnvironmentAndStandardHandles) {
    testsupport::TempFolder folder;
    const std::string out = folder.file("stdout");
    ::setenv("SENDER_PROBE", "inherited", 1);
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    const int file = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(file, STDOUT_FILENO);
    ::close(file);
    const auto code = runAndWait("/bin/sh", {"-c", "echo \"$SENDER_PROBE\""});
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ::unsetenv("SENDER_PROBE");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(readBytes(out), "inherited\n");
}

TEST(Process, ReportsAProgramThatCannotStart) {
    testsupport::TempFolder folder;
    EXPECT_EQ(runAndWait(folder.file("gpg.exe"), {"-r", "x"}), std::nullopt);
    testsupport::writeBytes(folder.file("plain"), "not a program");
    ::chmod(folder.file("plain").c_str(), 0644);
    EXPECT_EQ(runAndWait(folder.file("plain"), {}), std::nullopt);
    EXPECT_EQ(runAndWait(folder.path(), {}), std::nullopt);
}

TEST(Process, AWaitWithALimitThatTheChildKeepsChangesNothing) {
    const auto run = runChild("/bin/sh", {"-c", "exit 4"}, 60s);
    EXPECT_TRUE(run.started);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 4);
    testsupport::TempFolder folder;
    EXPECT_FALSE(runChild(folder.file("gpg.exe"), {}, 60s).started);
}

// At the limit the child is ended with everything it started, also when it ignores SIGTERM (it
// then gets SIGKILL after a grace of a few seconds).
TEST(Process, AtTheLimitTheChildAndItsGroupAreEnded) {
    const struct {
        const char* name;
        const char* script;
    } cases[] = {
        {"ends at SIGTERM", "sleep 600 & echo $! > \"$0\"; wait"},
        {"ignores SIGTERM", "trap '' TERM; sleep 600 & echo $! > \"$0\"; wait"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempFolder folder;
        const std::string pidFile = folder.file("pid");
        const auto run = runChild("/bin/sh", {"-c", c.script, pidFile}, 2s);
        EXPECT_TRUE(run.started);
        EXPECT_TRUE(run.timedOut);
        const std::string written = readBytes(pidFile);
        ASSERT_FALSE(written.empty()) << "the child did not start its own child in time";
        const pid_t grandchild = static_cast<pid_t>(std::stol(written));
        // A killed process takes a moment to die, longer on a loaded machine.
        for (int look = 0; look < 500 && running(grandchild); ++look) {
            std::this_thread::sleep_for(10ms);
        }
        EXPECT_FALSE(running(grandchild)) << "the child's own child was left running";
        if (running(grandchild)) {
            ::kill(grandchild, SIGKILL);
        }
    }
}

// A pipe that nobody reads while the parent waits could fill and stop the child: its standard
// error goes to a file instead, a great deal of it if need be.
TEST(Process, StandardErrorCanGoToAFile) {
    testsupport::TempFolder folder;
    const std::string path = folder.file("stderr.txt");
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    const auto run = runChild("/bin/sh",
                              {"-c", "head -c 1000000 /dev/zero | tr '\\0' x >&2; echo done >&2; "
                                     "echo out"},
                              std::nullopt, file);
    ::close(file);
    EXPECT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(readBytes(path), std::string(1000000, 'x') + "done\n");
}
