// Running krsettings-cli from the tests: in-process through RunCli with captured streams, or as a
// process of its own (KR_CLI_EXE) without a controlling terminal.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "CliApp.h"
#include "ParamStore.h"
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

// The executable as a new session without a controlling terminal (on Windows: without a console);
// stdin from input. A file size limit above 0 (POSIX only) makes every write past that many bytes
// of a file fail in the process, as on a full disk.
TRunResult RunProcess(const std::string& executable, const std::vector<std::string>& args,
                      const std::string& input = {}, long fileSizeLimit = 0);

#ifdef _WIN32
// The executable started without a console, standard streams from and to the given files; killed
// if it still runs when the object goes.
class TProcess {
public:
    TProcess(const std::string& executable, const std::vector<std::string>& args, const std::string& inFile,
             const std::string& outFile, const std::string& errFile);
    ~TProcess();
    TProcess(const TProcess&) = delete;
    TProcess& operator=(const TProcess&) = delete;

    void Kill();
    // Its exit status, once it has ended (killed after two minutes).
    int Wait();

private:
    void* FProcess = nullptr;
};
#endif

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

// The settings file the program writes for a tree, with the plug-in's seed.
std::vector<uint8_t> SettingsFileBody(const TParamSection& root);

// The names in a folder, sorted.
std::vector<std::string> FolderEntries(const std::filesystem::path& folder);

// A settings folder holding krsettings.dat of the given content, and a scratch folder beside it
// with a file holding the password line "1234" (for --password-stdin) and the outputs.
struct TWorkspace {
    testsupport::TempDir Scratch;
    testsupport::TempDir Settings;
    std::string Password = Scratch.File("password");
    std::string File = Settings.File("krsettings.dat");

    explicit TWorkspace(const std::vector<uint8_t>& content);
    // The arguments of a command on the file (or on another one), its password from standard input.
    std::vector<std::string> Args(std::vector<std::string> command, const std::string& file = {}) const;
};

} // namespace clitest
