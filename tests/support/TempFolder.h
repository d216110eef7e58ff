#pragma once
// A fresh folder under the temporary folder, removed with everything in it at the end.

#include <string>

namespace testsupport {

class TempFolder {
public:
    TempFolder();
    // A fresh folder in `parent` (on another file system, say) instead.
    explicit TempFolder(const std::string& parent);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder's path, without a trailing separator (ASCII, so it is also valid `Text`).
    const std::string& path() const { return path_; }

    // path() + the system's separator + name.
    std::string file(const std::string& name) const;

private:
    std::string path_;
};

} // namespace testsupport
