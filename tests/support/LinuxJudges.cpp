/*
 * Writes a test's bytes into a folder named after the running test, inside the folder that
 * SENDER_LINUX_JUDGES names. Every problem becomes a failure of the current test rather than an
 * exception.
 */
#include "support/LinuxJudges.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include <gtest/gtest.h>

#include "support/FileBytes.h"

namespace testsupport {

void leaveForLinuxJudges(const std::string& fileName, const std::string& bytes) {
    const char* root = std::getenv("SENDER_LINUX_JUDGES");
    if (root == nullptr || *root == '\0') {
        ADD_FAILURE() << "SENDER_LINUX_JUDGES names no folder: nobody would judge " << fileName;
        return;
    }
    // current_test_info is null outside a running test, so this must be called from within a test.
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string testName = std::string(test->test_suite_name()) + "." + test->name();
    for (char& c : testName) {
        if (c == '/') { // a parameterised test's name
            c = '-';
        }
    }
    // Only into the folder that the judging step made, which is where it looks.
    std::error_code error;
    if (!std::filesystem::is_directory(root, error)) {
        ADD_FAILURE() << "no folder " << root << " (SENDER_LINUX_JUDGES): nobody would judge "
                      << fileName;
        return;
    }
    const std::filesystem::path folder = std::filesystem::path(root) / testName;
    // A folder that already exists, for example from an earlier file of the same test, is fine.
    // The error_code overload does not throw, and a real failure surfaces at the write below.
    std::filesystem::create_directory(folder, error);
    try {
        writeBytes((folder / fileName).string(), bytes);
    } catch (const std::runtime_error& failure) {
        ADD_FAILURE() << failure.what() << " for the Linux judges";
    }
}

} // namespace testsupport
