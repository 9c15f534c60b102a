// Running krsettings-cli from the tests: in-process through RunCli with captured streams, or as a
// process of its own (KR_CLI_EXE) without a controlling terminal.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "CliApp.h"
#include "TestData.h"

namespace clitest {

struct TRunResult {
    int Status = -1;
    std::string Out;
    std::string Err;
};

// A terminal whose user types the given answers in turn; records the prompts. Without answers
// left it reports the end of input; with noTerminal it reports that there is none.
struct TFakeTerminal {
    std::deque<std::string> Answers;
    std::vector<std::string> Prompts;
    bool NoTerminal = false;
};

// RunCli with args (the program name is added), stdin text, and a fake terminal (none by default,
// so a test never asks on the developer's real terminal).
TRunResult RunTool(const std::vector<std::string>& args, const std::string& input = {});
TRunResult RunWithTerminal(const std::vector<std::string>& args, TFakeTerminal& terminal,
                           const std::string& input = {});

// The executable as a new session without a controlling terminal; stdin from input. A file size
// limit above 0 makes every write past that many bytes of a file fail in the process, as on a
// full disk.
TRunResult RunProcess(const std::string& executable, const std::vector<std::string>& args,
                      const std::string& input = {}, long fileSizeLimit = 0);

std::string ReadText(const std::filesystem::path& path);
std::string BytesText(const std::vector<uint8_t>& bytes);

// The reference file with password "1234", copied into a temporary folder for tests that write.
class TSettingsCopy {
public:
    explicit TSettingsCopy(const std::string& source = "settings/kestrel-1234.dat");
    const std::string& File() const { return FFile; }
    std::vector<uint8_t> Bytes() const { return testsupport::ReadBytes(FFile); }
    std::string Folder() const { return FDir.Path().string(); }
    std::string Path(const std::string& name) const { return FDir.File(name); }

private:
    testsupport::TempDir FDir;
    std::string FFile;
};

// The reference file's JSON form.
std::string KestrelJson();

} // namespace clitest
