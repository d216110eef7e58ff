#pragma once
// The time limits of the FTP client. A dead, silent or stalled server ends every operation with
// an error within its limit, so that an unattended run cannot hang. Tests shorten them.

#include <chrono>

namespace ftp {

struct FtpTimeLimits {
    // Connecting to one address; a host with several addresses gets this much for each in turn.
    std::chrono::milliseconds connect{30'000};
    // Each reply of the server, counted from the command (or from the connection for the
    // greeting), however many lines the reply has.
    std::chrono::milliseconds reply{60'000};
    // A transfer in which no byte could be sent for this long has stalled.
    std::chrono::milliseconds stalledTransfer{60'000};
    // The final reply after the last byte of an upload. Servers that scan or move a large file
    // before they answer take their time, and a false failure costs a second delivery the next
    // day, so this limit is long; it is still a limit.
    std::chrono::milliseconds finalReply{600'000};
    // The answer to QUIT. The delivery is complete by then, so a server that does not say
    // goodbye must not hold up what the run does next.
    std::chrono::milliseconds quit{10'000};
    // The longest single wait: between two such slices the client calls its idle callback, so
    // that the window it runs in stays responsive.
    std::chrono::milliseconds pollSlice{50};
};

} // namespace ftp
