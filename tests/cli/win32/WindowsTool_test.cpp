// The tool as a Windows process: files other programs hold open, saves killed at random moments,
// changes of several tools at once, read-only files and folders with Cyrillic names.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <thread>

#include <windows.h>

#include "../CliTestSupport.h"
#include "SampleSettings.h"
#include "SettingsFile.h"
#include "SystemErrors.h"
#include "TestData.h"
#include "win32/WinText.h"

using clitest::FolderEntries;
using clitest::ReadText;
using clitest::SettingsFileBody;
using clitest::TProcess;
using clitest::TWorkspace;
using testsupport::DataPath;
using testsupport::ReadBytes;
using testsupport::SystemErrorText;
using testsupport::TempDir;
using testsupport::TSystemError;
using testsupport::WriteBytes;
using Bytes = std::vector<uint8_t>;

namespace {

const std::string kExe = KR_CLI_EXE;
const int32_t kSeed = TKestrelSettingsHelper::Seed;

struct TOutcome {
    int Status = -1;
    std::string Out;
    std::string Err;
};

// A tool started now and waited for later; its password comes from a file.
class TTool {
public:
    TTool(const std::vector<std::string>& args, const std::string& inFile, const TempDir& scratch)
        : FOut(scratch.File("out-" + std::to_string(++gCount))), FErr(scratch.File("err-" + std::to_string(gCount))),
          FProcess(kExe, args, inFile, FOut, FErr) {}

    TOutcome Wait() {
        TOutcome outcome;
        outcome.Status = FProcess.Wait();
        outcome.Out = ReadText(FOut);
        outcome.Err = ReadText(FErr);
        return outcome;
    }
    void Kill() { FProcess.Kill(); }

private:
    static inline int gCount = 0;
    std::string FOut;
    std::string FErr;
    TProcess FProcess;
};

TOutcome RunTool(const TWorkspace& ws, std::vector<std::string> command, const std::string& file = {}) {
    return TTool(ws.Args(std::move(command), file), ws.Password, ws.Scratch).Wait();
}

// Another program's handle on a file, with the given share mode, until it is closed.
class THeldFile {
public:
    THeldFile(const std::string& file, DWORD access, DWORD share)
        : FHandle(::CreateFileW(WideFromUtf8(file).c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr)) {
        if (FHandle == INVALID_HANDLE_VALUE)
            throw std::runtime_error("cannot hold " + file);
    }
    ~THeldFile() { Close(); }
    void Close() {
        if (FHandle != INVALID_HANDLE_VALUE)
            ::CloseHandle(FHandle);
        FHandle = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE FHandle;
};

} // namespace

// A program reading the file (the plug-in at its start) or writing it keeps a save out; held only
// briefly it is waited for, held for longer the tool says so and the file stays as it was.
TEST(WindowsTool, FilesHeldOpenByOtherPrograms) {
    const Bytes old = ReadBytes(DataPath("settings/kestrel-1234.dat"));
    TWorkspace ws(old);
    const auto copy = [&](const std::string& name) {
        const std::string file = ws.Settings.File(name);
        WriteBytes(file, old);
        return file;
    };
    const std::string read = copy("read.dat");
    const std::string written = copy("written.dat");
    const std::string readBriefly = copy("read-briefly.dat");
    const std::string writtenBriefly = copy("written-briefly.dat");
    THeldFile reader(read, GENERIC_READ, FILE_SHARE_READ);
    THeldFile writer(written, GENERIC_READ | GENERIC_WRITE, 0);
    THeldFile briefReader(readBriefly, GENERIC_READ, FILE_SHARE_READ);
    THeldFile briefWriter(writtenBriefly, GENERIC_READ | GENERIC_WRITE, 0);

    const std::string busy = ". " + SystemErrorText(TSystemError::SharingViolation) + "\n";
    const std::string url = "https://other.test";
    const struct {
        std::string File;
        std::vector<std::string> Command;
        int Status;
        std::string Err;
        bool Changed;
    } cases[] = {
        {read, {"get", "APIURL"}, 0, "", false},
        {read,
         {"set", "APIURL", url},
         1,
         "Не удалось сохранить файл настроек: Cannot create file \"" + read + "\"" + busy,
         false},
        {written,
         {"get", "APIURL"},
         2,
         "Не удалось открыть файл настроек: Cannot open file \"" + written + "\"" + busy,
         false},
        {written,
         {"set", "APIURL", url},
         2,
         "Не удалось открыть файл настроек: Cannot open file \"" + written + "\"" + busy,
         false},
        {readBriefly, {"set", "APIURL", url}, 0, "", true},
        {writtenBriefly, {"set", "APIURL", url}, 0, "", true},
    };
    std::vector<std::unique_ptr<TTool>> tools;
    for (const auto& c : cases)
        tools.push_back(std::make_unique<TTool>(ws.Args(c.Command, c.File), ws.Password, ws.Scratch));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    briefReader.Close();
    briefWriter.Close();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.Command[0] + " on " + c.File);
        const TOutcome outcome = tools[i]->Wait();
        EXPECT_EQ(outcome.Status, c.Status);
        EXPECT_EQ(outcome.Err, c.Err);
    }
    reader.Close();
    writer.Close();
    for (const auto& c : cases)
        EXPECT_EQ(ReadBytes(c.File) != old, c.Changed) << c.Command[0] << " on " << c.File;
    // Nothing of the saves stays beside the files: no temporary, no lock file.
    EXPECT_EQ(FolderEntries(ws.Settings.Path()),
              (std::vector<std::string>{"krsettings.dat", "read-briefly.dat", "read.dat", "written-briefly.dat",
                                        "written.dat"}));
}

// Whenever a save is killed, the file is exactly the old or exactly the new one, and it still
// loads; what the killed save left beside it goes with the next save.
TEST(WindowsTool, ASaveKilledAtRandomMomentsLeavesTheOldOrTheNewFile) {
    // A file big enough that writing it takes a while.
    const Bytes old = SettingsFileBody(*testsupport::SettingsWithScripts(400, 400));
    TWorkspace ws(old);
    std::mt19937 random(20261213);
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        const Bytes before = ReadBytes(ws.File);
        const std::string value = "round " + std::to_string(round);
        TTool tool(ws.Args({"set", "Killed", value}), ws.Password, ws.Scratch);
        // Killed once its change has begun (its lock file is there), somewhere in the save: a kill
        // while Wine still starts the process tests Wine, and leaves it unsettled.
        const std::wstring lock = WideFromUtf8(ws.File + ".lock");
        for (int wait = 0; wait < 1000 && ::GetFileAttributesW(lock.c_str()) == INVALID_FILE_ATTRIBUTES; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 800)(random)));
        tool.Kill();
        tool.Wait();
        const Bytes after = ReadBytes(ws.File);
        const auto tree = LoadSettingsFile(ws.File, kSeed);
        if (after == before) {
            EXPECT_NE(tree->ReadString("Killed", ""), value);
        } else {
            EXPECT_EQ(tree->ReadString("Killed", ""), value);
        }
    }
    const TOutcome last = RunTool(ws, {"set", "Killed", "last"});
    ASSERT_EQ(last.Status, 0) << last.Err;
    EXPECT_EQ(FolderEntries(ws.Settings.Path()), std::vector<std::string>{"krsettings.dat"});
}

// Changes of several tools at once are all kept: each holds the file from loading to saving.
TEST(WindowsTool, ChangesOfSeveralToolsAtOnceAreAllKept) {
    TWorkspace ws(SettingsFileBody(*testsupport::SettingsWithScripts(20, 40)));
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::unique_ptr<TTool>> tools;
        for (int i = 0; i < 4; ++i)
            tools.push_back(std::make_unique<TTool>(
                ws.Args({"set", "Value" + std::to_string(i), std::to_string(round)}), ws.Password, ws.Scratch));
        for (auto& tool : tools) {
            const TOutcome outcome = tool->Wait();
            ASSERT_EQ(outcome.Status, 0) << outcome.Err;
        }
        const auto tree = LoadSettingsFile(ws.File, kSeed);
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ(tree->ReadString("Value" + std::to_string(i), ""), std::to_string(round))
                << "the change of tool " << i << " was lost";
        ASSERT_EQ(FolderEntries(ws.Settings.Path()), std::vector<std::string>{"krsettings.dat"});
    }
}

// A file marked read-only is not replaced behind the mark's back.
TEST(WindowsTool, AReadOnlyFileStaysAsItWas) {
    const Bytes old = ReadBytes(DataPath("settings/kestrel-1234.dat"));
    TWorkspace ws(old);
    ASSERT_TRUE(::SetFileAttributesW(WideFromUtf8(ws.File).c_str(), FILE_ATTRIBUTE_READONLY));
    const TOutcome outcome = RunTool(ws, {"set", "APIURL", "https://other.test"});
    EXPECT_EQ(outcome.Status, 1);
    EXPECT_EQ(outcome.Err, "Не удалось сохранить файл настроек: Cannot create file \"" + ws.File + "\". " +
                               SystemErrorText(TSystemError::AccessDenied) + "\n");
    EXPECT_EQ(ReadBytes(ws.File), old);
    ::SetFileAttributesW(WideFromUtf8(ws.File).c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(FolderEntries(ws.Settings.Path()), std::vector<std::string>{"krsettings.dat"});
}

// Tills name their folders in Russian and with blanks: the file given by name, and the default
// file beside an executable that lives in such a folder.
TEST(WindowsTool, FoldersWithCyrillicNamesAndBlanks) {
    const Bytes old = ReadBytes(DataPath("settings/kestrel-1234.dat"));
    TWorkspace ws(old);
    const std::string folder = ws.Settings.File("Касса 1");
    ASSERT_TRUE(::CreateDirectoryW(WideFromUtf8(folder).c_str(), nullptr));
    const std::string file = folder + "\\krsettings.dat";
    WriteBytes(PathFromUtf8(file), old);

    const TOutcome set = RunTool(ws, {"set", "APIURL", "https://касса.test"}, file);
    ASSERT_EQ(set.Status, 0) << set.Err;

    const std::string exe = folder + "\\krsettings-cli.exe";
    ASSERT_TRUE(::CopyFileW(WideFromUtf8(kExe).c_str(), WideFromUtf8(exe).c_str(), TRUE));
    const std::string out = ws.Scratch.File("default-out");
    const std::string err = ws.Scratch.File("default-err");
    TProcess beside(exe, {"--password-stdin", "get", "APIURL"}, ws.Password, out, err);
    EXPECT_EQ(beside.Wait(), 0) << ReadText(err);
    EXPECT_EQ(ReadText(out), "https://касса.test\n");

    // A missing file is named as it is, Cyrillic included.
    const std::string missing = folder + "\\нет.dat";
    const TOutcome none = RunTool(ws, {"get", "APIURL"}, missing);
    EXPECT_EQ(none.Status, 2);
    EXPECT_EQ(none.Err, "Файл настроек не найден: \"" + missing + "\"\n");
}
