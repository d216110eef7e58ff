#include "support/ScopedTimeZone.h"

#include <cstdlib>
#include <ctime>

namespace testsupport {
namespace {

// Sets the time zone of this process (`zone` nullptr: none of its own).
void setTimeZone(const char* zone) {
#ifdef _WIN32
    ::_putenv_s("TZ", zone ? zone : "");
    ::_tzset();
#else
    if (zone) {
        ::setenv("TZ", zone, 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
#endif
}

} // namespace

ScopedTimeZone::ScopedTimeZone(const char* zone) {
    const char* saved = std::getenv("TZ");
    saved_ = saved ? std::optional<std::string>(saved) : std::nullopt;
    setTimeZone(zone);
}

ScopedTimeZone::~ScopedTimeZone() {
    setTimeZone(saved_ ? saved_->c_str() : nullptr);
}

} // namespace testsupport
