#pragma once
// Makes a folder refuse new entries for as long as the object lives: no file can be created,
// renamed or deleted in it. Permission bits do not stop root, so when the tests run as root the
// folder also gets the file system's immutable flag. Only its write bits are taken, and its mode
// is restored at the end.

#include <string>

namespace testsupport {

class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(std::string path);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // True when a probe file really could not be created; tests skip themselves otherwise.
    bool effective() const { return effective_; }
    // The errno with which the folder refused the probe file: what code under test meets there
    // (EACCES for an ordinary user, EPERM for root and the immutable flag).
    int refusal() const { return refusal_; }

private:
    std::string path_;
    bool immutable_ = false;
    bool effective_ = false;
    int refusal_ = 0;
    unsigned mode_ = 0755;
};

} // namespace testsupport
