/*
 * Test helpers for fixture files and scratch space. Fixtures are found under the folder named by
 * the KR_TEST_DATA_DIR macro, and whole files are read and written as bytes. Hex text is parsed
 * into bytes, and TempDir makes a scratch folder that lasts as long as its object.
 */
#include "TestData.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "Classes.h"

namespace testsupport {

std::filesystem::path DataPath(const std::string& relative) {
    return std::filesystem::path(KR_TEST_DATA_DIR) / relative;
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    // Reads the stream to its end, so an empty file gives an empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Checked after the write, so a failed open and a short write both throw.
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::vector<uint8_t> HexBytes(const std::string& hex) {
    std::vector<uint8_t> bytes;
    int pending = -1;
    for (char c : hex) {
        // Any character that is not a hex digit is skipped, so spaces, commas and other separators
        // are all ignored. For example, "0a, f" gives the one byte 0x0a, and the lone f is dropped
        // because no second digit follows it.
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            continue;
        const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::toupper(c) - 'A' + 10);
        if (pending < 0) {
            pending = digit;
        } else {
            bytes.push_back(static_cast<uint8_t>(pending * 16 + digit));
            pending = -1;
        }
    }
    return bytes;
}

TempDir::TempDir() {
    std::random_device rd;
    for (;;) {
        // Draws a new random number until create_directory reports that it made a folder that did
        // not exist before.
        FPath = std::filesystem::temp_directory_path() / ("krtest-" + std::to_string(rd()));
        if (std::filesystem::create_directory(FPath))
            break;
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    // Adds the owner's rights first so remove_all can empty folders that a test made read-only.
    // Errors go into ec, so the destructor does not throw.
    std::filesystem::permissions(FPath, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(FPath, ec);
}

std::string TempDir::File(const std::string& name) const {
    return PathToUtf8((FPath / PathFromUtf8(name)).make_preferred());
}

} // namespace testsupport
