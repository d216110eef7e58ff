#include "platform/FileReplacement.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "support/TempFolder.h"

using platform::cz;
using platform::FileReplacement;

namespace fs = std::filesystem;

namespace {

// The only file in `folder`: the temporary file of a replacement that is not committed yet.
std::string onlyEntry(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names.size(), 1u);
    return names.empty() ? std::string() : names.front();
}

// A temporary file that a killed process left behind is known again by its name: the target's
// name, shortened where it is long, and six letters or digits.
TEST(FileReplacementNames, ATemporaryNameLeadsBackToItsTarget) {
    testsupport::TempFolder folder;
    const Text shortName = cz("Účty.csv");
    const Text longName = cz(std::string(150, 'a') + "č" + std::string(100, 'b')); // 251 bytes
    for (const Text& target : {shortName, longName}) {
        auto replacement = FileReplacement::begin(folder.file(target));
        ASSERT_NE(replacement, nullptr);
        const auto name = platform::fromUtf8(onlyEntry(folder.path()));
        ASSERT_TRUE(name.has_value()) << "a whole character, even where the name is cut";
        EXPECT_LE(platform::toUtf8(*name).size(), 255u);
        EXPECT_EQ(FileReplacement::StemOfTemporaryName(*name),
                  FileReplacement::TemporaryNameStem(target));
    }
    EXPECT_EQ(FileReplacement::TemporaryNameStem(shortName), shortName);
    for (const Text& name : {Text("report.csv"), Text("a.txt.backup!"), Text("a.txt.abc"),
                             Text(".Ab3dE9"), Text("a.txtXAb3dE9")}) {
        EXPECT_EQ(FileReplacement::StemOfTemporaryName(name), std::nullopt) << name;
    }
    EXPECT_EQ(FileReplacement::StemOfTemporaryName("a.txt.Ab3dE9"), "a.txt");
}

} // namespace
