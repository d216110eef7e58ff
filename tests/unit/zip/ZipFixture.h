#pragma once
// What the writer's tests share: a temporary folder, files with a chosen mode and modification
// time, and the local time zone set to Central European time, so that local time and UTC differ.

#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/types.h>

#include <gtest/gtest.h>

#include "support/FileBytes.h"
#include "support/FileTimes.h"
#include "support/ScopedTimeZone.h"
#include "support/SystemTraits.h"
#include "support/TempFolder.h"

namespace ziptest {

// On Windows every file counts as runnable by its owner, so an entry from a file has the owner's
// execute bit in its external attributes there, whatever the file's mode was set to.
inline constexpr std::uint32_t kOwnerRunsEveryFile = testsupport::kPermissionBits ? 0 : 0x00400000;

// The external attributes of an entry from a regular file that its owner may write.
inline constexpr std::uint32_t kWritableFileAttributes = 0x81800020 | kOwnerRunsEveryFile;

class ZipFixture : public testing::Test {
protected:
    // Writes a file in the folder and returns its path.
    std::string makeFile(const std::string& name, const std::string& bytes, mode_t mode = 0644,
                         std::int64_t modifyTime = 1718446496) {
        const std::string path = folder.file(name);
        testsupport::writeBytes(path, bytes);
        std::filesystem::permissions(testsupport::pathOf(path),
                                     static_cast<std::filesystem::perms>(mode));
        EXPECT_TRUE(testsupport::setFileTimes(path, 1700000000, modifyTime)) << path;
        return path;
    }

    testsupport::ScopedTimeZone zone{"CET-1CEST,M3.5.0,M10.5.0/3"}; // the readers inherit it
    testsupport::TempFolder folder;
};

} // namespace ziptest
