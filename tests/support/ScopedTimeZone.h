#pragma once
// The process's time zone (TZ) set for as long as the object lives, then restored (the C
// library's on each system reads it again); the programs that a test starts inherit it.

#include <optional>
#include <string>

namespace testsupport {

class ScopedTimeZone {
public:
    // `zone` in the POSIX form, e.g. "CET-1CEST,M3.5.0,M10.5.0/3" or "XYZ-5".
    explicit ScopedTimeZone(const char* zone);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> saved_;
};

} // namespace testsupport
