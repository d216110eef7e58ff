#include "platform/LocalTime.h"

#include <optional>

#include <gtest/gtest.h>

#include "support/ScopedTimeZone.h"

using namespace platform;

namespace {

// A time zone for the test, given in the POSIX form that needs no time-zone database.
class TimeZone : public testing::Test {
protected:
    void use(const char* zone) { zone_.emplace(zone); }

private:
    std::optional<testsupport::ScopedTimeZone> zone_;
};

// Central European time with its rules of summer time.
class CentralEuropeanTime : public TimeZone {
protected:
    void SetUp() override {
#ifdef _WIN32
        GTEST_SKIP() << "TZ on Windows takes no rules of daylight saving (its C library applies "
                        "the US ones)";
#else
        use("CET-1CEST,M3.5.0,M10.5.0/3");
#endif
    }
};

void expectFields(const LocalDateTime& local, const LocalDateTime& expected, std::int64_t moment) {
    EXPECT_EQ(local.year, expected.year) << moment;
    EXPECT_EQ(local.month, expected.month) << moment;
    EXPECT_EQ(local.day, expected.day) << moment;
    EXPECT_EQ(local.hour, expected.hour) << moment;
    EXPECT_EQ(local.minute, expected.minute) << moment;
    EXPECT_EQ(local.second, expected.second) << moment;
}

} // namespace

TEST_F(CentralEuropeanTime, ConvertsBothWaysWithTheOffsetInForce) {
    struct Case {
        std::int64_t unixTime;
        LocalDateTime local;
    };
    for (const Case& c : {
             Case{1718446496, {2024, 6, 15, 12, 14, 56}}, // summer: UTC + 2
             Case{1705320000, {2024, 1, 15, 13, 0, 0}},   // winter: UTC + 1
             Case{-140000000, {1965, 7, 25, 16, 6, 40}},  // before 1970
             Case{2539000000, {2050, 6, 16, 15, 46, 40}}, // after 2038
         }) {
        expectFields(localDateTimeOf(c.unixTime), c.local, c.unixTime);
        EXPECT_EQ(unixTimeOf(c.local), c.unixTime);
    }
}

// Moments that a C library refuses to convert (Microsoft's: before 1970 and after 3000; glibc's:
// a year past what an int holds) still get the calendar fields of the zone's standard time, never
// zeroed fields taken for a date; the years stay within 1..9999.
TEST_F(TimeZone, MomentsTheCLibraryRefusesGetTheirStandardTime) {
    use("CET-1");
    struct Case {
        std::int64_t unixTime;
        LocalDateTime local;
    };
    for (const Case& c : {
             Case{-140000000, {1965, 7, 25, 16, 6, 40}},
             Case{-1, {1970, 1, 1, 0, 59, 59}},
             Case{-11644473600, {1601, 1, 1, 1, 0, 0}}, // the oldest time a Windows file has
             Case{-5000000000, {1811, 7, 23, 16, 6, 40}},
             Case{33000000000, {3015, 9, 24, 11, 40, 0}},
             Case{std::int64_t{1} << 62, {9999, 12, 31, 23, 59, 59}},
             Case{-(std::int64_t{1} << 62), {1, 1, 1, 0, 0, 0}},
         }) {
        expectFields(localDateTimeOf(c.unixTime), c.local, c.unixTime);
    }
}
