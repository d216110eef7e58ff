#pragma once
// The one exception of the FTP client: every failure of Connect, Mode, Upload and Size throws
// it. Its message is a Czech `Text` (Windows-1250) for the user, with the server's reply where
// there was one ("Server odmítl přihlášení: 530 Login incorrect."); it never holds a password.

#include "platform/Exception.h"

namespace ftp {

class FtpError : public platform::Exception {
public:
    using platform::Exception::Exception;
};

} // namespace ftp
