#pragma once
// One send run of an unattended program (Projekt /auto, or ProjektAuto), and the exit status
// that tells a scheduler how it ended.

#include <functional>

#include "run/SendRun.h"
#include "run/TransferLog.h"

namespace run {

// The exit status after a run that ended with `end`: 0 delivered and verified, the sources left,
// deleted or moved as configured; 1 stopped or cancelled, nothing delivered; 2 delivered, but
// some listed files were not in the archive or some sources could not be deleted or moved.
int ExitStatusOf(RunEnd end);

// Runs `sendRun`, which gives the exit status. An exception that escapes it shows nothing: its
// message goes to `log` as a stamped line, and the status is 1.
int RunUnattended(TransferLog& log, const std::function<int()>& sendRun);

} // namespace run
