// Processes on Windows: a child and what it starts run in a job object that ends them together.
#include "platform/Process.h"

#include <fstream>

#include <gtest/gtest.h>

#include "platform/FileHandle.h"
#include "platform/Paths.h"
#include "support/FileBytes.h"
#include "support/TempFolder.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

using platform::runAndWait;
using platform::runChild;
using testsupport::readBytes;
using namespace std::chrono_literals;

namespace {

// Built beside this test program.
Text child() {
    return platform::programFolder() + "ChildStandIn.exe";
}

TEST(WindowsProcess, ReturnsTheExitCodeOrThatItCouldNotStart) {
    EXPECT_EQ(runAndWait(child(), {"exit", "0"}), 0);
    EXPECT_EQ(runAndWait(child(), {"exit", "7"}), 7);
    testsupport::TempFolder folder;
    EXPECT_EQ(runAndWait(folder.file("missing.exe"), {}), std::nullopt);
}

// Arguments arrive one by one, whatever blanks, quotes and backslashes they hold, and Czech
// letters arrive as they are.
TEST(WindowsProcess, ArgumentsArriveAsTheyWereGiven) {
    testsupport::TempFolder folder;
    const std::string out = folder.file("argv.txt");
    const std::vector<Text> arguments = {"plain",       "two words",         "",
                                         "a\"quote",    "trailing\\",        "C:\\x y\\",
                                         "back\\\\\"q", platform::cz("Účty")};
    std::vector<Text> command = {"argv", out};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ASSERT_EQ(runAndWait(child(), command), 0);
    std::string expected;
    for (const Text& argument : arguments) {
        expected += platform::toUtf8(argument) + "\n";
    }
    EXPECT_EQ(readBytes(out), expected);
}

TEST(WindowsProcess, StandardErrorGoesToTheGivenFile) {
    testsupport::TempFolder folder;
    const std::string path = folder.file("stderr.txt");
    const platform::FileHandle file = platform::openFileForWriting(path, false);
    ASSERT_NE(file, platform::kNoFileHandle);
    const auto run = runChild(child(), {"stderr", "gpg: no such key"}, 10s, file);
    platform::closeFile(file);
    EXPECT_TRUE(run.started);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(readBytes(path), "gpg: no such key");
}

// At the limit the child is ended, and so is the grandchild it started.
TEST(WindowsProcess, AtTheLimitTheChildAndItsChildrenEnd) {
    testsupport::TempFolder folder;
    const std::string pidFile = folder.file("grandchild.pid");
    const auto started = std::chrono::steady_clock::now();
    const auto run = runChild(child(), {"sleep", pidFile}, 1s);
    EXPECT_TRUE(run.started);
    EXPECT_TRUE(run.timedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
    DWORD grandchild = 0;
    std::ifstream(pidFile) >> grandchild;
    ASSERT_NE(grandchild, 0u) << "the child started no grandchild";
    HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, grandchild);
    if (process != nullptr) { // gone already, or still ending
        EXPECT_EQ(::WaitForSingleObject(process, 10'000), WAIT_OBJECT_0)
            << "the grandchild outlived the limit";
        ::CloseHandle(process);
    }
}

} // namespace
