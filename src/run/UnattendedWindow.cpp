/*
 * Writes a message's text to the standard error as one UTF-8 line.
 */
#include "run/UnattendedWindow.h"

#include <cstdio>

namespace run {

void UnattendedWindow::ShowMessage(const Text& text) {
    std::fprintf(stderr, "%s\n", platform::toUtf8(text).c_str());
}

} // namespace run
