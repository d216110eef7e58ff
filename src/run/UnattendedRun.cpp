/*
 * Maps how a send run ended to an exit status, and runs the send so that any escaping exception
 * becomes a logged line and status 1.
 */
#include "run/UnattendedRun.h"

#include <exception>

#include "platform/Exception.h"

namespace run {

int ExitStatusOf(RunEnd end) {
    switch (end) {
    case RunEnd::Delivered:
        return 0;
    case RunEnd::DeliveredInPart:
        return 2;
    case RunEnd::Stopped:
    case RunEnd::Cancelled:
        break;
    }
    return 1;
}

int RunUnattended(TransferLog& log, const std::function<int()>& sendRun) {
    try {
        return sendRun();
    } catch (...) {
        log.WriteLog(platform::exceptionMessage(std::current_exception()), true);
        return 1;
    }
}

} // namespace run
