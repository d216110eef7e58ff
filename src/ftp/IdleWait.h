#pragma once
// The client's only way to wait: poll in short slices and call the idle callback between them,
// so that the window of the program stays responsive, until the sockets are ready or a
// deadline has passed. The callback also comes once a slice while the sockets are ready all the
// time, as in a fast transfer, which would otherwise never let the window repaint.

#include <chrono>
#include <functional>
#include <span>

#include "ftp/FtpTimeLimits.h"
#include "ftp/Socket.h"
#include "platform/Text.h"

namespace ftp {

using SteadyClock = std::chrono::steady_clock;

class IdleWait {
public:
    // Keeps references: the limits and the callback are read at every wait.
    IdleWait(const FtpTimeLimits& limits, const std::function<void()>& onIdle)
        : limits_(limits), onIdle_(onIdle) {}

    const FtpTimeLimits& limits() const { return limits_; }

    // Waits until an entry is ready (true) or `deadline` has passed (false). Throws FtpError
    // when the system cannot wait at all.
    bool until(std::span<PollEntry> entries, SteadyClock::time_point deadline) const;

private:
    // Calls the idle callback when a slice has passed since its last call.
    void idleWhenDue() const;

    const FtpTimeLimits& limits_;
    const std::function<void()>& onIdle_;
    mutable SteadyClock::time_point lastIdle_{};
};

// A limit for messages, in Czech: "60 s", "0,5 s".
Text secondsText(std::chrono::milliseconds limit);

} // namespace ftp
