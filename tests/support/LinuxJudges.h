#pragma once
// What a Windows test leaves for the Linux judges (unzip, 7-Zip, Python's zipfile and zlib),
// which a Windows program cannot start itself: the test writes it into the folder named by
// SENDER_LINUX_JUDGES, and a step on the Linux side judges everything there after the tests
// (tests/windows/linux-judges.sh, a ctest fixture's cleanup; see sender_add_test's
// JUDGED_ON_LINUX).

#include <string>

namespace testsupport {

// Leaves `bytes` as `fileName` in the running test's own folder under SENDER_LINUX_JUDGES; the
// judges take a file by its ending (.zip: an archive; .deflate: a raw stream whose inflated
// bytes must be those of the file beside it with .expected appended). Fails the current test
// when SENDER_LINUX_JUDGES names no folder that exists (the judging step makes it) or the file
// cannot be written.
void leaveForLinuxJudges(const std::string& fileName, const std::string& bytes);

} // namespace testsupport
