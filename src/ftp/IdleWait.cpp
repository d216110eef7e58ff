/*
 * Waits on sockets in slices no longer than pollSlice, calling the idle callback at most once a
 * slice, until something is ready or the deadline passes, and words a limit in Czech seconds for
 * messages.
 */
#include "ftp/IdleWait.h"

#include <algorithm>
#include <string>

#include "ftp/FtpError.h"

namespace ftp {

bool IdleWait::until(std::span<PollEntry> entries, SteadyClock::time_point deadline) const {
    for (;;) {
        idleWhenDue();
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now());
        // With 130 ms left and 50 ms slices the polls last 50, 50 and 30 ms; a deadline already
        // past gives 0, so the sockets are only looked at once before false is returned.
        const auto slice = std::clamp(left, std::chrono::milliseconds(0), limits_.pollSlice);
        const int ready = pollSockets(entries, static_cast<int>(slice.count()));
        if (ready > 0) {
            return true;
        }
        if (ready < 0) {
            throw FtpError(platform::cz("Čekání na síť selhalo: ") + describeSocketError(-ready));
        }
        // A zero from the poll (time passed or a signal) loops back until the deadline.
        if (SteadyClock::now() >= deadline) {
            return false;
        }
    }
}

void IdleWait::idleWhenDue() const {
    const auto now = SteadyClock::now();
    if (onIdle_ && now - lastIdle_ >= limits_.pollSlice) {
        lastIdle_ = now;
        onIdle_();
    }
}

Text secondsText(std::chrono::milliseconds limit) {
    // Rounds to tenths: 1549 ms is 15 tenths, "1,5 s"; 60000 ms is "60 s".
    const auto tenths = (limit.count() + 50) / 100;
    Text text = std::to_string(tenths / 10);
    if (tenths % 10 != 0) {
        text += "," + std::to_string(tenths % 10);
    }
    return text + " s";
}

} // namespace ftp
