// The password prompt on a real console: the tool gets a console of its own, the test attaches
// to it and types as a user would, then reads what the console shows. Wine makes a console only
// where there is a display.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include <windows.h>

#include "../CliTestSupport.h"
#include "AnsiStrings.h"
#include "PasswordRecord.h"
#include "TestData.h"
#include "win32/WinText.h"

using clitest::ReadText;
using clitest::TSettingsCopy;

namespace {

const std::string kExe = KR_CLI_EXE;

// The tool with a hidden console of its own; standard output goes to a file.
class TConsoleTool {
public:
    TConsoleTool(const std::vector<std::string>& args, const std::string& outFile) {
        std::wstring commandLine = L"\"" + WideFromUtf8(kExe) + L"\"";
        for (const std::string& arg : args)
            commandLine += L" \"" + WideFromUtf8(arg) + L"\"";
        SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE out = ::CreateFileW(WideFromUtf8(outFile).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &security,
                                   CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_HIDE;
        // Standard output to the file, the rest to the console.
        startup.dwFlags |= STARTF_USESTDHANDLES;
        startup.hStdOutput = out;
        PROCESS_INFORMATION info{};
        const BOOL started = ::CreateProcessW(WideFromUtf8(kExe).c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                              CREATE_NEW_CONSOLE, nullptr, nullptr, &startup, &info);
        ::CloseHandle(out);
        if (!started)
            throw std::runtime_error("cannot start " + kExe);
        ::CloseHandle(info.hThread);
        FProcess = info.hProcess;
        FId = info.dwProcessId;
    }
    ~TConsoleTool() {
        ::TerminateProcess(FProcess, 1);
        ::WaitForSingleObject(FProcess, INFINITE);
        ::CloseHandle(FProcess);
        ::FreeConsole();
    }

    // Attaches this process to the tool's console, once the tool has it.
    bool Attach() {
        ::FreeConsole();
        for (int attempt = 0; attempt < 500; ++attempt) {
            if (::AttachConsole(FId))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // Types text as keystrokes into the console.
    static void Type(const std::wstring& text) {
        HANDLE input = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
        std::vector<INPUT_RECORD> records;
        for (const wchar_t c : text) {
            for (const BOOL down : {TRUE, FALSE}) {
                INPUT_RECORD record{};
                record.EventType = KEY_EVENT;
                record.Event.KeyEvent.bKeyDown = down;
                record.Event.KeyEvent.wRepeatCount = 1;
                record.Event.KeyEvent.wVirtualKeyCode = c == L'\r' ? VK_RETURN : 0;
                record.Event.KeyEvent.uChar.UnicodeChar = c;
                records.push_back(record);
            }
        }
        DWORD written = 0;
        ::WriteConsoleInputW(input, records.data(), static_cast<DWORD>(records.size()), &written);
        ::CloseHandle(input);
    }

    // Everything the console's screen shows, row after row, runs of blanks as one.
    static std::string Screen() {
        HANDLE output = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
        CONSOLE_SCREEN_BUFFER_INFO info{};
        ::GetConsoleScreenBufferInfo(output, &info);
        std::wstring text(static_cast<size_t>(info.dwSize.X) * static_cast<size_t>(info.dwSize.Y), L' ');
        DWORD read = 0;
        ::ReadConsoleOutputCharacterW(output, text.data(), static_cast<DWORD>(text.size()), COORD{0, 0}, &read);
        ::CloseHandle(output);
        text.resize(read);
        std::wstring squeezed;
        for (const wchar_t c : text)
            if (c != L' ' || squeezed.empty() || squeezed.back() != L' ')
                squeezed.push_back(c);
        return Utf8FromWide(squeezed);
    }

    int Wait() {
        if (::WaitForSingleObject(FProcess, 60000) != WAIT_OBJECT_0)
            return -1;
        DWORD status = 0;
        ::GetExitCodeProcess(FProcess, &status);
        return static_cast<int>(status);
    }

private:
    HANDLE FProcess = nullptr;
    DWORD FId = 0;
};

} // namespace

TEST(WindowsConsole, ThePasswordIsTypedWithoutEcho) {
    TSettingsCopy copy;
    const std::string out = copy.Path("out.txt");
    TConsoleTool tool({"--file", copy.File(), "get", "ProxyPort"}, out);
    ASSERT_TRUE(tool.Attach()) << "no console to attach to";
    // The prompt is up once the console shows it.
    const std::string prompt = AnsiToUtf8(PasswordPromptText());
    for (int i = 0; i < 500 && TConsoleTool::Screen().find(prompt) == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    TConsoleTool::Type(L"1234\r");
    ASSERT_EQ(tool.Wait(), 0);
    const std::string screen = TConsoleTool::Screen();
    EXPECT_NE(screen.find(prompt), std::string::npos) << screen;
    EXPECT_EQ(screen.find("1234"), std::string::npos) << "the password was shown: " << screen;
    EXPECT_EQ(ReadText(out), "3128\n");
}
