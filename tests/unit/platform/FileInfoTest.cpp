/*
 * Tests fileInfo and isDiskFile on open handles: the type, size, owner write and execute bits and
 * the three times of a regular file, and how folders and pipes are told apart from disk files.
 * Before each open, a helper sets the mode and times, so the values read back are known. On
 * Windows every file counts as executable, and under wine the access and creation times are not
 * checked.
 */
#include "platform/FileInfo.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "support/FileBytes.h"
#include "support/FileTimes.h"
#include "support/SystemTraits.h"
#include "support/TempFolder.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace platform;
namespace fs = std::filesystem;

TEST(FileInfo, ReportsTypeSizePermissionsAndTimesOfAnOpenFile) {
    testsupport::TempFolder folder;
    const std::string path = folder.file("data");
    testsupport::writeBytes(path, "12345");

    // One file mode to apply, the modification time in seconds since the epoch to set, and the
    // owner write and execute bits fileInfo must then report.
    struct Case {
        unsigned mode;
        std::int64_t modifyTime;
        bool canWrite;
        bool canExecute;
    };
    // 1965 and 2050 lie outside what 32 bits of seconds hold; the layer must not clip them.
    for (const Case& c : {Case{0644, 1718446496, true, false}, Case{0444, -140000000, false, false},
                          Case{0755, 2539000000, true, true}, Case{0500, 0, false, true}}) {
        fs::permissions(path, static_cast<fs::perms>(c.mode));
        // The access time is the same 1700000000 in every case, so only the modification time
        // varies with the case.
        ASSERT_TRUE(testsupport::setFileTimes(path, 1700000000, c.modifyTime));
        const FileHandle handle = openFileForReading(path);
        ASSERT_NE(handle, kNoFileHandle);
        const auto info = fileInfo(handle);
        EXPECT_TRUE(isDiskFile(handle));
        closeFile(handle);
        ASSERT_TRUE(info.has_value());
        EXPECT_EQ(info->type, FileType::Regular);
        EXPECT_EQ(info->size, 5);
        EXPECT_EQ(info->ownerCanWrite, c.canWrite) << std::oct << c.mode;
        // Windows runs a file by its name: every file may be run there.
        EXPECT_EQ(info->ownerCanExecute, c.canExecute || !testsupport::kPermissionBits)
            << std::oct << c.mode;
        // Trace: the second case sets -140000000, a time before the epoch, and must read back
        // unchanged.
        EXPECT_EQ(info->modifyTime, c.modifyTime);
        if (!testsupport::runsUnderWine()) {
            EXPECT_EQ(info->accessTime, 1700000000);
            EXPECT_GT(info->createTime, 0);
        }
    }
    // The last case leaves mode 0500, which grants the owner no write.
    fs::permissions(path, fs::perms::owner_all); // a read-only file cannot go on Windows
    if (testsupport::runsUnderWine()) {
        GTEST_SKIP() << "the access and creation times: under wine the access time read back is "
                        "not the one set, and the creation time is the modification time "
                        "(Linux keeps none)";
    }
}

TEST(FileInfo, TellsFoldersAndPipesFromDiskFiles) {
    testsupport::TempFolder folder;
#ifdef _WIN32
    // A Windows folder handle needs FILE_FLAG_BACKUP_SEMANTICS; desired access 0 asks for no read
    // or write rights on the folder.
    const auto folderHandle = reinterpret_cast<FileHandle>(
        ::CreateFileW(testsupport::pathOf(folder.path()).c_str(), 0,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    HANDLE pipeEnds[2];
    ASSERT_TRUE(::CreatePipe(&pipeEnds[0], &pipeEnds[1], nullptr, 0));
    const FileHandle ends[2] = {reinterpret_cast<FileHandle>(pipeEnds[0]),
                                reinterpret_cast<FileHandle>(pipeEnds[1])};
#else
    // O_DIRECTORY makes this open fail unless the path is a folder.
    const int folderHandle = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
#endif
    ASSERT_NE(folderHandle, kNoFileHandle);

    const auto folderInfo = fileInfo(folderHandle);
    const auto pipeInfo = fileInfo(ends[0]);
    ASSERT_TRUE(folderInfo);
    EXPECT_EQ(folderInfo->type, FileType::Folder);
    ASSERT_TRUE(pipeInfo) << "an open pipe is no closed handle";
    EXPECT_EQ(pipeInfo->type, FileType::Other);
    // A pipe still yields information, with a size of 0.
    EXPECT_EQ(pipeInfo->size, 0);
    EXPECT_FALSE(isDiskFile(folderHandle));
    EXPECT_FALSE(isDiskFile(ends[0]));

    for (const FileHandle handle : {folderHandle, ends[0], ends[1]}) {
        closeFile(handle);
    }
    // Once closed, the handle gives no information and is not a disk file.
    EXPECT_EQ(fileInfo(ends[0]), std::nullopt);
    EXPECT_FALSE(isDiskFile(ends[0]));
}
