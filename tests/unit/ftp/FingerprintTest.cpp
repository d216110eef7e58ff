// The SHA-256 fingerprint as a user writes it in the settings: read in every usual form, refused
// in every other.

#include "ftp/Fingerprint.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

const std::string kShown = "84:B1:08:83:5B:2A:A1:5B:A0:9C:04:87:56:AC:FE:DE:97:B7:C9:13:DA:CD:E3:"
                           "BF:7B:5C:01:3D:20:A7:A4:C5";

struct FingerprintCase {
    std::string written;
    bool valid;
};

TEST(Fingerprint, ReadEveryUsualFormAndRefuseTheRest) {
    const FingerprintCase cases[] = {
        {kShown, true},
        {"84b108835b2aa15ba09c048756acfede97b7c913dacde3bf7b5c013d20a7a4c5", true},
        {"  " + kShown + "\t", true},
        {"84:b1:08:83:5b:2a:a1:5b:a0:9c:04:87:56:ac:fe:de:97:b7:c9:13:da:cd:e3:bf:7b:5c:01:3d:20:"
         "a7:"
         "a4:c5",
         true},
        {"", false},
        {"   ", false},
        {kShown.substr(3), false},            // 31 bytes
        {kShown + ":00", false},              // 33 bytes
        {kShown + ":", false},                // a colon at the end
        {":" + kShown, false},                // ... at the start
        {"84::B1" + kShown.substr(5), false}, // two colons
        {"8:4B1" + kShown.substr(5), false},  // a colon inside a pair
        {kShown.substr(0, 94) + "G5", false}, // not hexadecimal
        {"84 B1" + kShown.substr(5), false},  // a blank between pairs
        {"sha256:" + kShown, false},          // a prefix
    };
    for (const FingerprintCase& c : cases) {
        SCOPED_TRACE(c.written);
        const std::optional<Text> read = ftp::normalizedFingerprint(c.written);
        EXPECT_EQ(read.has_value(), c.valid);
        if (c.valid && read) {
            EXPECT_EQ(*read, kShown);
        }
    }
}

} // namespace
