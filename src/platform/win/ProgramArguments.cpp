#include "platform/ProgramArguments.h"

#include "WinApi.h"

namespace platform {

// The command line split as the C run-time splits it for main, but from its UTF-16 form.
std::vector<std::string> programArgumentsUtf8(int /*argc*/, char** /*argv*/) {
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> result;
    for (int i = 1; arguments != nullptr && i < count; ++i) {
        result.push_back(win::utf8Of(arguments[i]));
    }
    ::LocalFree(arguments);
    return result;
}

} // namespace platform
