#pragma once
// A unique folder under /tmp for one test, removed with everything in it when
// the fixture goes out of scope.
#include <filesystem>
#include <string_view>

namespace citybus::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    /// `Path() / name`; the file itself is not created.
    std::filesystem::path File(std::string_view name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

}  // namespace citybus::test
