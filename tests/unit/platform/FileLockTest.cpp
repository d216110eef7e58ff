/*
 * Tests FileLock::tryLock: one holder at a time, release when the holding object is reset, no hold
 * kept by a child process that outlives the lock, and refusal of a symbolic link at the lock path.
 * Where permission bits exist, the lock file must come out as owner read and write only.
 */
#include "platform/FileLock.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Paths.h"
#include "platform/Process.h"
#include "support/SystemTraits.h"
#include "support/TempFolder.h"

using platform::FileLock;

namespace fs = std::filesystem;

namespace {

// The folder is declared before path, so it is built first and path can be taken from it.
class Lock : public testing::Test {
protected:
    testsupport::TempFolder folder;
    const std::string path = folder.file("lock");
};

TEST_F(Lock, OneHolderAtATimeUntilItLetsGo) {
    auto first = FileLock::tryLock(path);
    ASSERT_TRUE(first.has_value());
    if (testsupport::kPermissionBits) {
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
    }
    errno = 0;
    // The second attempt fails with EWOULDBLOCK even inside the same process, while the first lock
    // object still lives.
    EXPECT_FALSE(FileLock::tryLock(path).has_value()) << "a second open of the file is refused";
    EXPECT_EQ(errno, EWOULDBLOCK);
    first.reset();
    EXPECT_TRUE(FileLock::tryLock(path).has_value()) << "released with its holder";
}

// gpg leaves its agent running after the run: a lock it had inherited would hold off every later
// run until the agent ends.
TEST_F(Lock, AChildThatLivesOnDoesNotKeepIt) {
    auto lock = FileLock::tryLock(path);
    ASSERT_TRUE(lock.has_value());
#ifdef _WIN32
    // Built beside this test program; it stands in for gpg.exe.
    const Text sleeper = platform::programFolder() + "ChildStandIn.exe";
    const std::vector<Text> forTwoSeconds = {"wait", "2000"};
#else
    const Text sleeper = "/bin/sleep";
    const std::vector<Text> forTwoSeconds = {"2"};
#endif
    // The child runs on its own thread, so the lock can be released while runAndWait is still
    // waiting for the two seconds to pass.
    std::thread child([&] { EXPECT_EQ(platform::runAndWait(sleeper, forTwoSeconds), 0); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the child has started
    lock.reset();
    // This succeeds during the child's run only if the child holds no copy of the lock.
    EXPECT_TRUE(FileLock::tryLock(path).has_value());
    child.join();
}

TEST_F(Lock, ALinkAtThePathIsRefusedNotFollowed) {
    SKIP_WITHOUT_SYMBOLIC_LINKS(folder.path());
    fs::create_symlink(folder.file("elsewhere"), path);
    errno = 0;
    // The link is not followed: the attempt fails with ELOOP and its target is never created.
    EXPECT_FALSE(FileLock::tryLock(path).has_value());
    EXPECT_EQ(errno, ELOOP);
    EXPECT_FALSE(fs::exists(folder.file("elsewhere")));
}

} // namespace
