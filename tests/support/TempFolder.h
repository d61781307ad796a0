#pragma once
// A test's own temporary folder: made fresh by the constructor, named after
// the running test, this process and a count (no other process or fixture
// can pick it), and removed with everything in it by the destructor.
#include <filesystem>
#include <string>

namespace velorun::test {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string file(const std::string& name) const { return (path / name).string(); }

    std::filesystem::path path;
};

} // namespace velorun::test
