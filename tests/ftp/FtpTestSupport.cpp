/*
 * Builds the tests' clients: a passive client for the host, user and password given, with 10 s
 * limits for connecting, for each reply and for a stalled transfer, and 20 s for the final reply
 * of an upload. It also measures seconds elapsed on the steady clock.
 */
#include "FtpTestSupport.h"

namespace ftptest {

std::unique_ptr<ftp::TNMFTP> makeClient(const std::string& host, const std::string& user,
                                        const std::string& password) {
    auto client = std::make_unique<ftp::TNMFTP>();
    client->Host = host;
    client->UserID = user;
    client->Password = password;
    client->Passive = true;
    client->TimeLimits.connect = std::chrono::seconds(10);
    client->TimeLimits.reply = std::chrono::seconds(10);
    client->TimeLimits.stalledTransfer = std::chrono::seconds(10);
    client->TimeLimits.finalReply = std::chrono::seconds(20);
    return client;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace ftptest
