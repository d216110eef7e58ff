#pragma once
// The exceptions of the FTP client: every failure of Connect, Mode, Upload, Size, Rename and
// Delete throws FtpError. Its message is a Czech `Text` (Windows-1250) for the user, with the
// server's reply where there was one ("Server odmítl přihlášení: 530 Login incorrect."); it never
// holds a password.

#include "platform/Exception.h"

namespace ftp {

class FtpError : public platform::Exception {
public:
    using platform::Exception::Exception;
};

// A log-in refused by its peer's reply to USER or PASS: by the proxy (`atProxy`) or by the
// server. The caller may know more about why than the reply says (how the password was written).
class FtpLogInRefused : public FtpError {
public:
    FtpLogInRefused(const Text& message, bool atProxy) : FtpError(message), atProxy_(atProxy) {}
    bool atProxy() const { return atProxy_; }

private:
    bool atProxy_;
};

} // namespace ftp
