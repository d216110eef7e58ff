#include "platform/LocalTime.h"

#include <algorithm>
#include <ctime>

namespace platform {
namespace {

// The calendar fields of `unixTime` in the zone's standard time, for a moment that the C library
// refuses to convert: Microsoft's refuses every moment before 1970 (a file's time may be as old
// as 1601 there), and glibc one whose year overflows. No daylight-saving rules are known for such
// moments, as glibc keeps none before 1970 either; the years are held within 1..9999, so that
// the fields stay a real date.
LocalDateTime standardTimeOf(std::int64_t unixTime) {
#ifdef _WIN32
    ::_tzset();
    const std::int64_t secondsWest = _timezone;
#else
    ::tzset();
    const std::int64_t secondsWest = timezone;
#endif
    constexpr std::int64_t kYear1 = -62135596800;    // 0001-01-01 00:00:00
    constexpr std::int64_t kYear9999 = 253402300799; // 9999-12-31 23:59:59
    const std::int64_t local = std::clamp(unixTime - secondsWest, kYear1, kYear9999);
    std::int64_t days = local / 86400;
    std::int64_t second = local % 86400;
    if (second < 0) {
        second += 86400;
        --days;
    }
    // The civil date of a day count from 1970-01-01, in eras of 400 years that start on 1 March.
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153; // 0 = March
    const int day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const int month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    const int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    return {year,
            month,
            day,
            static_cast<int>(second / 3600),
            static_cast<int>(second / 60 % 60),
            static_cast<int>(second % 60)};
}

} // namespace

LocalDateTime localDateTimeOf(std::int64_t unixTime) {
    const std::time_t moment = unixTime;
    std::tm fields{};
#ifdef _WIN32
    const bool converted = ::localtime_s(&fields, &moment) == 0;
#else
    const bool converted = ::localtime_r(&moment, &fields) != nullptr;
#endif
    if (!converted) {
        return standardTimeOf(unixTime);
    }
    return {fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday,
            fields.tm_hour,        fields.tm_min,     fields.tm_sec};
}

std::int64_t unixTimeOf(const LocalDateTime& local) {
    std::tm fields{};
    fields.tm_year = local.year - 1900;
    fields.tm_mon = local.month - 1;
    fields.tm_mday = local.day;
    fields.tm_hour = local.hour;
    fields.tm_min = local.minute;
    fields.tm_sec = local.second;
    fields.tm_isdst = -1;
    return std::mktime(&fields);
}

} // namespace platform
