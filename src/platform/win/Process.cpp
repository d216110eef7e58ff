#include "platform/Process.h"

#include <string>

#include "WinApi.h"

namespace platform {
namespace {

// One argument quoted as the Microsoft C run-time splits a command line: quotes around it when
// it is empty or holds a blank or a quote, a quote inside escaped with a backslash, and the
// backslashes before a quote (or before the closing quote) doubled.
void appendQuoted(std::wstring& line, const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

std::wstring commandLine(const Text& program, const std::vector<Text>& arguments) {
    std::wstring line;
    appendQuoted(line, win::wide(program));
    for (const Text& argument : arguments) {
        line += L' ';
        appendQuoted(line, win::wide(argument));
    }
    return line;
}

// A handle of this process that the child may inherit; null when `handle` is none.
HANDLE inheritable(HANDLE handle) {
    HANDLE copy = nullptr;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
        !::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(), &copy, 0, TRUE,
                           DUPLICATE_SAME_ACCESS)) {
        return nullptr;
    }
    return copy;
}

int exitCodeOf(HANDLE process) {
    DWORD code = 0;
    return ::GetExitCodeProcess(process, &code) ? static_cast<int>(code) : -1;
}

} // namespace

// The child and every process it starts run in a job object that is closed with this wait:
// ending the job at the limit ends them all together, as a process group does elsewhere.
ChildRun runChild(const Text& program, const std::vector<Text>& arguments,
                  std::optional<std::chrono::milliseconds> limit, FileHandle standardError) {
    HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
    if (job == nullptr) {
        return {};
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION kill{};
    kill.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    ::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &kill, sizeof kill);

    // Only the three standard handles are passed on, so no lock or file of this process is.
    HANDLE handles[3] = {inheritable(::GetStdHandle(STD_INPUT_HANDLE)),
                         inheritable(::GetStdHandle(STD_OUTPUT_HANDLE)),
                         inheritable(standardError != kNoFileHandle
                                         ? win::handleOf(standardError)
                                         : ::GetStdHandle(STD_ERROR_HANDLE))};
    HANDLE passed[3];
    DWORD passedCount = 0;
    for (HANDLE handle : handles) {
        if (handle != nullptr) {
            passed[passedCount++] = handle;
        }
    }
    SIZE_T attributeSize = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &attributeSize);
    std::string attributeBuffer(attributeSize, '\0');
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeBuffer.data());
    bool ready = ::InitializeProcThreadAttributeList(attributes, 1, 0, &attributeSize) &&
                 (passedCount == 0 || ::UpdateProcThreadAttribute(
                                          attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, passed,
                                          passedCount * sizeof(HANDLE), nullptr, nullptr));

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = handles[0];
    startup.StartupInfo.hStdOutput = handles[1];
    startup.StartupInfo.hStdError = handles[2];
    startup.lpAttributeList = attributes;
    PROCESS_INFORMATION process{};
    std::wstring line = commandLine(program, arguments);
    // Started suspended, so that it is in the job before it can start anything.
    ready =
        ready && ::CreateProcessW(win::wide(program).c_str(), line.data(), nullptr, nullptr,
                                  passedCount > 0, CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT,
                                  nullptr, nullptr, &startup.StartupInfo, &process);
    if (attributeSize > 0) {
        ::DeleteProcThreadAttributeList(attributes);
    }
    for (HANDLE handle : handles) {
        if (handle != nullptr) {
            ::CloseHandle(handle);
        }
    }
    if (!ready) {
        ::CloseHandle(job);
        return {};
    }
    ::AssignProcessToJobObject(job, process.hProcess);
    ::ResumeThread(process.hThread);
    ::CloseHandle(process.hThread);

    const DWORD wait =
        limit ? static_cast<DWORD>(std::min<long long>(limit->count(), INFINITE - 1)) : INFINITE;
    ChildRun run{.started = true, .timedOut = false, .exitCode = -1};
    if (::WaitForSingleObject(process.hProcess, wait) == WAIT_OBJECT_0) {
        run.exitCode = exitCodeOf(process.hProcess);
    } else {
        ::TerminateJobObject(job, 1);
        ::WaitForSingleObject(process.hProcess, INFINITE);
        run.timedOut = true;
    }
    ::CloseHandle(process.hProcess);
    ::CloseHandle(job); // ends whatever the child left running
    return run;
}

std::optional<int> runAndWait(const Text& program, const std::vector<Text>& arguments) {
    const ChildRun run = runChild(program, arguments);
    return run.started ? std::optional<int>(run.exitCode) : std::nullopt;
}

} // namespace platform
