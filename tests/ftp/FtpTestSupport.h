#pragma once
// Small helpers of the FTP client tests: a client with short time limits, and the error an
// operation throws.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "ftp/TNMFTP.h"

namespace ftptest {

// A client for `host` with the user and password given, passive, with limits short enough for
// tests whose server never answers (and long enough for a loaded machine elsewhere).
std::unique_ptr<ftp::TNMFTP> makeClient(const std::string& host, const std::string& user,
                                        const std::string& password);

// The Text that failing `operation` threw as ftp::FtpError; "" when it did not throw.
template <typename Operation>
std::string errorOf(Operation operation) {
    try {
        operation();
    } catch (const ftp::FtpError& error) {
        return error.message();
    }
    return {};
}

// The Windows build's client has no TLS: it refuses FTPS before it connects.
#ifdef _WIN32
inline constexpr bool kClientTls = false;
#else
inline constexpr bool kClientTls = true;
#endif
inline constexpr const char* kNoClientTls = "the Windows build has no TLS";

// Seconds since `start`.
double secondsSince(std::chrono::steady_clock::time_point start);

} // namespace ftptest
