/*
 * Tests FileSet, which answers whether a path leads to a file added earlier. A path counts as
 * known through repeated separators, dot and dot-dot segments, symbolic and hard links, and a link
 * to its folder, even when the file does not exist yet. A file counts as known after another file
 * is renamed over it. Adding the empty path makes nothing match, not even the empty path.
 */
#include "platform/FileSet.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "support/FileBytes.h"
#include "support/SystemTraits.h"
#include "support/TempFolder.h"

using platform::FileSet;
using testsupport::writeBytes;

namespace fs = std::filesystem;

namespace {

class FileSets : public testing::Test {
protected:
    testsupport::TempFolder folder;
    std::string file(const std::string& name) const { return folder.file(name); }
};

TEST_F(FileSets, KnowAFileUnderEveryNameThatLeadsToIt) {
    SKIP_WITHOUT_SYMBOLIC_LINKS(folder.path());
    fs::create_directory(file("sub"));
    writeBytes(file("sub/Settings.ini"), "[General]\r\n");
    fs::create_symlink(file("sub/Settings.ini"), file("link.ini"));
    fs::create_hard_link(file("sub/Settings.ini"), file("hard.ini"));
    fs::create_directory_symlink(file("sub"), file("folder-link"));
    writeBytes(file("other.ini"), "[General]\r\n");
    FileSet set;
    set.add(file("sub/Settings.ini"));
    // Nothing exists here, yet the cases below still reach this path through a folder link and a
    // dot-dot segment.
    set.add(file("sub/missing.log")); // a file that is not there yet
    set.add("");

    const struct {
        std::string path;
        bool known;
    } cases[] = {
        {file("sub/Settings.ini"), true},
        {folder.path() + "//sub/./Settings.ini", true},
        {file("sub/../sub/Settings.ini"), true},
        {file("link.ini"), true},
        {file("hard.ini"), true},
        {file("folder-link/Settings.ini"), true},
        {file("folder-link/missing.log"), true},
        {file("sub/../sub/missing.log"), true},
        {file("other.ini"), false},
        {file("sub/other.log"), false},
        {file("sub"), false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(set.contains(c.path), c.known) << c.path;
    }
}

// The new file replaces the old one by rename and has its own content, yet the path still counts
// as known.
TEST_F(FileSets, KnowAFileReplacedByANewOneAtTheSamePlace) {
    writeBytes(file("Settings.ini"), "old");
    FileSet set;
    set.add(file("Settings.ini"));
    writeBytes(file("new"), "new");
    fs::rename(file("new"), file("Settings.ini"));
    EXPECT_TRUE(set.contains(file("Settings.ini")));
}

} // namespace
