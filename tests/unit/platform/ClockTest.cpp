#include "platform/Clock.h"

#include <ctime>

#include <gtest/gtest.h>

#include "support/ScopedTimeZone.h"

using namespace platform;

TEST(Clock, ReadsLocalTimeNotUniversalTime) {
    std::time_t before = 0;
    LocalDateTime now;
    {
        const testsupport::ScopedTimeZone zone("XYZ-5"); // five hours east of UTC, no DST
        before = std::time(nullptr);
        now = localNow();
    }
    std::tm utc{};
#ifdef _WIN32
    ::gmtime_s(&utc, &before);
#else
    ::gmtime_r(&before, &utc);
#endif
    const int expectedHour = (utc.tm_hour + 5) % 24;
    // A minute may tick over between the two readings; the hour moves only on the hour.
    EXPECT_TRUE(now.hour == expectedHour || now.hour == (expectedHour + 1) % 24) << now.hour;
    EXPECT_GE(now.year, 2024);
    EXPECT_GE(now.month, 1);
    EXPECT_LE(now.month, 12);
}

TEST(Clock, TestsCanSetTheTime) {
    setClockForTesting([] { return LocalDateTime{2024, 12, 9, 8, 5, 3}; });
    const LocalDateTime fake = localNow();
    setClockForTesting({});
    EXPECT_EQ(fake.year, 2024);
    EXPECT_EQ(fake.day, 9);
    EXPECT_EQ(fake.second, 3);
    EXPECT_NE(localNow().year, 0);
}
