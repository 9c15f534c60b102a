// Access to the fixtures in tests/data and to scratch folders.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

std::filesystem::path DataPath(const std::string& relative);
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> HexBytes(const std::string& hex); // "01 0a ff" -> bytes; spaces and commas ignored

// A fresh empty folder under the system's temporary folder, removed when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return FPath; }
    // The UTF-8 path of name (UTF-8) in the folder, as the program takes paths.
    std::string File(const std::string& name) const;

private:
    std::filesystem::path FPath;
};

} // namespace testsupport
