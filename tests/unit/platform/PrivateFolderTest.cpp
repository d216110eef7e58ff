/*
 * Checks makePrivateFolder, which makes a folder that only its owner may use, or accepts one
 * already at the name. It answers Ready, NotPrivate or Failed. Each test builds its situation
 * inside a temporary parent folder. It then inspects the result with lstat or
 * std::filesystem::symlink_status, so that a link is judged as itself and not by its target.
 */
#include "platform/PrivateFolder.h"

#include <cerrno>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/FileBytes.h"
#include "support/TempFolder.h"

using platform::makePrivateFolder;
using platform::PrivateFolder;

namespace fs = std::filesystem;

namespace {

// lstat reports a link's own mode; the mask keeps the permission and special bits and drops the
// file type, so the result compares directly with 0700.
mode_t modeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

TEST(PrivateFolderTest, IsMadeClosedToOthersEvenUnderAnOpenUmask) {
    testsupport::TempFolder parent;
    // With umask 0 nothing narrows the mode a folder is created with, so the 0700 check shows the
    // function sets the mode itself; the old mask is put back right after.
    const mode_t saved = ::umask(0);
    EXPECT_EQ(makePrivateFolder(parent.file("work") + "/"), PrivateFolder::Ready);
    ::umask(saved);
    EXPECT_TRUE(fs::is_directory(parent.file("work")));
    EXPECT_EQ(modeOf(parent.file("work")), 0700u);
    // A second call on the same folder, this time without the trailing separator, still succeeds.
    EXPECT_EQ(makePrivateFolder(parent.file("work")), PrivateFolder::Ready) << "and used again";
}

// What someone else may have put at the name is used only when it is the account's own folder
// that nobody else can enter; nothing there is changed.
TEST(PrivateFolderTest, WhatIsAlreadyThereIsUsedOnlyWhenItIsPrivate) {
    testsupport::TempFolder parent;
    const std::string path = parent.file("work");
    struct Case {
        const char* what;
        std::function<void()> arrange;
        PrivateFolder expected;
    };
    const std::vector<Case> cases = {
        {"a folder that others may enter",
         [&] { fs::create_directory(path), ::chmod(path.c_str(), 0755); },
         PrivateFolder::NotPrivate},
        {"a folder that its group may write",
         [&] { fs::create_directory(path), ::chmod(path.c_str(), 0770); },
         PrivateFolder::NotPrivate},
        {"a link to a private folder",
         [&] {
             fs::create_directory(parent.file("real"));
             ::chmod(parent.file("real").c_str(), 0700);
             // The target is private, yet a link at the name is refused.
             fs::create_symlink(parent.file("real"), path);
         },
         PrivateFolder::NotPrivate},
        {"a file", [&] { testsupport::writeBytes(path, "x"); }, PrivateFolder::NotPrivate},
        {"a folder of another account",
         [&] {
             fs::create_directory(path);
             ::chmod(path.c_str(), 0700);
             ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0); // nobody
         },
         PrivateFolder::NotPrivate},
        {"the account's own closed folder",
         [&] { fs::create_directory(path), ::chmod(path.c_str(), 0700); }, PrivateFolder::Ready},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what) == "a folder of another account" && ::geteuid() != 0) {
            continue; // only root can give a folder to another account
        }
        // Each case starts with nothing at either name; remove_all takes away a link itself, not
        // its target, hence the second call.
        fs::remove_all(path);
        fs::remove_all(parent.file("real"));
        c.arrange();
        const auto before = fs::symlink_status(path);
        EXPECT_EQ(makePrivateFolder(path + "/"), c.expected);
        // Whatever the answer, the permissions at the name stay as the case arranged them.
        EXPECT_EQ(fs::symlink_status(path).permissions(), before.permissions()) << "unchanged";
    }
}

TEST(PrivateFolderTest, WithoutItsParentItFailsAndSaysWhy) {
    testsupport::TempFolder parent;
    // Cleared first so that a value left from earlier cannot pass; the missing parent is not
    // created.
    errno = 0;
    EXPECT_EQ(makePrivateFolder(parent.file("missing/work")), PrivateFolder::Failed);
    EXPECT_EQ(errno, ENOENT);
}

} // namespace
