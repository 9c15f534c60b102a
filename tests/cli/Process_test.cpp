// The executable itself: exit statuses, binary standard streams, no terminal, the default file.
#include <gtest/gtest.h>

#include <filesystem>

#include "CliTestSupport.h"

using clitest::RunProcess;
using clitest::TRunResult;
using clitest::TSettingsCopy;
using testsupport::DataPath;

namespace {

// Path of the built tool, taken from the KR_CLI_EXE macro; most tests run this file directly.
const std::string kExe = KR_CLI_EXE;

} // namespace

// Expected statuses: 0 for success and for --help, 1 when the value is missing or the password is
// wrong, 2 when the settings file does not exist, and 64 for a usage error.
TEST(CliProcess, ExitStatusesOfTheMainOutcomes) {
    TSettingsCopy copy;
    const struct {
        std::vector<std::string> Args;
        const char* Input;
        int Status;
    } cases[] = {
        {{"--file", copy.File(), "--password-stdin", "get", "ProxyPort"}, "1234\n", 0},
        {{"--file", copy.File(), "--password-stdin", "get", "Nope"}, "1234\n", 1},
        {{"--file", copy.File(), "--password-stdin", "get", "ProxyPort"}, "4321\n", 1},
        {{"--file", copy.Path("none.dat"), "--password-stdin", "show"}, "1234\n", 2},
        {{"--file", copy.File(), "show", "--yaml"}, "", 64},
        {{"--help"}, "", 0},
    };
    for (const auto& c : cases) {
        // The last argument and standard error are printed so that a failing case can be told
        // apart.
        const TRunResult result = RunProcess(kExe, c.Args, c.Input);
        EXPECT_EQ(result.Status, c.Status) << c.Args.back() << ": " << result.Err;
    }
}

TEST(CliProcess, WithoutATerminalThePasswordCannotBeAsked) {
    TSettingsCopy copy;
    // The password waits on standard input, but without --password-stdin the tool would have to
    // ask at a terminal. With none, it exits with 64, prints nothing, and names the option in its
    // message.
    const TRunResult result = RunProcess(kExe, {"--file", copy.File(), "show"}, "1234\n");
    EXPECT_EQ(result.Status, 64);
    EXPECT_EQ(result.Out, "");
    EXPECT_NE(result.Err.find("--password-stdin"), std::string::npos) << result.Err;
}

TEST(CliProcess, WrongPasswordMessage) {
    TSettingsCopy copy;
    // The file's password is 1234, so 12345 must be refused.
    const TRunResult result = RunProcess(kExe, {"--file", copy.File(), "--password-stdin", "show"}, "12345\n");
    EXPECT_EQ(result.Status, 1);
    EXPECT_EQ(result.Err, "Неверный пароль!\n");
}

TEST(CliProcess, StandardStreamsCarryBytesUnchanged) {
    // Random data is compressed through standard input and output, and the result must match the
    // reference .lzh byte for byte, so any text-mode translation would fail.
    const std::string raw = clitest::BytesText(testsupport::ReadBytes(DataPath("lzh/random-40k.raw")));
    const TRunResult result = RunProcess(kExe, {"codec", "compress"}, raw);
    ASSERT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Out, clitest::BytesText(testsupport::ReadBytes(DataPath("lzh/random-40k.lzh"))));
}

TEST(CliProcess, DefaultSettingsFileLivesBesideTheExecutable) {
    TSettingsCopy copy; // krsettings.dat in its folder
    // With no --file, the tool must find krsettings.dat in the folder of the copy it runs from.
    const std::string exe = copy.Path(std::filesystem::path(kExe).filename().string());
    std::filesystem::copy_file(kExe, exe);
    const TRunResult result = RunProcess(exe, {"--password-stdin", "show", "--json"}, "1234\n");
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Out, clitest::KestrelJson());
}

#ifndef _WIN32
// A full disk, as a per-process file size limit makes it.
TEST(CliProcess, FailedSaveLeavesTheOldFile) {
    TSettingsCopy copy;
    const auto before = copy.Bytes();
    // Room for the messages, not for a new settings file.
    const long limit = static_cast<long>(before.size()) / 2;
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"set", "ProxyPort", "1"}, {"delete", "APIKey"}, {"passwd"}}) {
        std::vector<std::string> args{"--file", copy.File(), "--password-stdin"};
        args.insert(args.end(), command.begin(), command.end());
        // The second line, abcdef, gives passwd its new password.
        const TRunResult result = RunProcess(kExe, args, "1234\nabcdef\n", limit);
        EXPECT_EQ(result.Status, 1) << command[0];
        EXPECT_EQ(result.Err.rfind("Не удалось сохранить файл настроек", 0), 0u) << result.Err;
        EXPECT_EQ(copy.Bytes(), before) << command[0];
        // Only the settings file may remain in the folder.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(copy.Folder()), {}), 1) << "temporary file left";
    }
}
#endif
