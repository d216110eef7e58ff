#pragma once
// The program's command-line arguments, in UTF-8, whatever the system hands to main: POSIX
// systems give UTF-8 bytes already; Windows gives main its arguments in the ANSI code page,
// which loses every character outside it, so there they are read again from the UTF-16
// command line.

#include <string>
#include <vector>

namespace platform {

// The arguments after the program's own name, in UTF-8. `argc` and `argv` are main's.
std::vector<std::string> programArgumentsUtf8(int argc, char** argv);

} // namespace platform
