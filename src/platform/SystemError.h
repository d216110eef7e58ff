#pragma once
// The system's reason for a failure, in the user's language, for log lines and messages that name
// a file that could not be read, written, copied, moved or deleted.

#include "platform/Text.h"

namespace platform {

// The reason that `error` (an errno value) stands for, in Czech and lower case, as a Czech system
// would word it: "na disku není dost místa" for ENOSPC. An error without a Czech wording of its
// own gives "chyba systému N (the C library's English text)", so that nothing is ever unnamed.
Text systemReason(int error);

} // namespace platform
