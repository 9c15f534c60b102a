#include "Console.h"

#include <cstddef>

#if defined(_WIN32)
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#else
#include <cerrno>

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>
#endif

void WipeText(std::string& text) {
    volatile char* p = text.data();
    for (size_t i = 0; i < text.size(); ++i)
        p[i] = 0;
    text.clear();
}

#if defined(_WIN32)

namespace {

std::string WideToUtf8(const wchar_t* text, int length) {
    if (length <= 0)
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text, length, result.data(), size, nullptr, nullptr);
    return result;
}

std::wstring Utf8ToWide(const std::string& text) {
    if (text.empty())
        return {};
    const int length = static_cast<int>(text.size());
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    std::wstring result(static_cast<size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), length, result.data(), size);
    return result;
}

// The input mode to put back when the user breaks off the prompt with Ctrl+C.
HANDLE gSecretInput = INVALID_HANDLE_VALUE;
DWORD gSavedMode = 0;

BOOL WINAPI RestoreConsoleMode(DWORD) {
    if (gSecretInput != INVALID_HANDLE_VALUE)
        SetConsoleMode(gSecretInput, gSavedMode);
    return FALSE; // let the default handler end the program
}

} // namespace

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> result;
    if (!wide) {
        for (int i = 0; i < argc; ++i)
            result.emplace_back(argv[i]);
        return result;
    }
    for (int i = 0; i < count; ++i)
        result.push_back(WideToUtf8(wide[i], static_cast<int>(wcslen(wide[i]))));
    LocalFree(wide);
    return result;
}

void PrepareStandardStreams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    SetConsoleOutputCP(CP_UTF8);
}

TSecretRead ReadSecretLine(const std::string& prompt, std::string& line) {
    line.clear();
    HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    if (input == INVALID_HANDLE_VALUE)
        return TSecretRead::NoTerminal;
    HANDLE output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    DWORD mode = 0;
    if (!GetConsoleMode(input, &mode)) {
        CloseHandle(input);
        if (output != INVALID_HANDLE_VALUE)
            CloseHandle(output);
        return TSecretRead::NoTerminal;
    }

    gSavedMode = mode;
    gSecretInput = input;
    SetConsoleCtrlHandler(RestoreConsoleMode, TRUE);
    SetConsoleMode(input, (mode | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT) & ~ENABLE_ECHO_INPUT);

    DWORD written = 0;
    if (output != INVALID_HANDLE_VALUE) {
        const std::wstring text = Utf8ToWide(prompt);
        WriteConsoleW(output, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }

    std::wstring wide;
    bool complete = false;
    for (;;) {
        wchar_t buffer[256];
        DWORD count = 0;
        if (!ReadConsoleW(input, buffer, 256, &count, nullptr) || count == 0)
            break;
        wide.append(buffer, count);
        if (!wide.empty() && wide.back() == L'\n') {
            complete = true;
            break;
        }
    }

    SetConsoleMode(input, mode);
    SetConsoleCtrlHandler(RestoreConsoleMode, FALSE);
    gSecretInput = INVALID_HANDLE_VALUE;
    if (output != INVALID_HANDLE_VALUE) {
        WriteConsoleW(output, L"\r\n", 2, &written, nullptr);
        CloseHandle(output);
    }
    CloseHandle(input);

    while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r'))
        wide.pop_back();
    // Ctrl+Z at the start of a line is the console's end of input.
    const bool endOfInput = (!complete && wide.empty()) || (!wide.empty() && wide.front() == L'\x1a');
    if (!endOfInput)
        line = WideToUtf8(wide.data(), static_cast<int>(wide.size()));
    SecureZeroMemory(wide.data(), wide.size() * sizeof(wchar_t));
    return endOfInput ? TSecretRead::EndOfInput : TSecretRead::Ok;
}

#else

namespace {

// The terminal whose echo is off while a secret is typed, and its settings to put back; the
// signal handler below needs them, hence globals.
volatile sig_atomic_t gSecretTerminal = -1;
struct termios gSavedTerminal {};

const int kTerminatingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void RestoreTerminalAndRaise(int signal) {
    const int terminal = gSecretTerminal;
    if (terminal >= 0)
        ::tcsetattr(terminal, TCSANOW, &gSavedTerminal);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void WriteAll(int handle, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(handle, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return; // the prompt is a courtesy; reading goes on without it
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
}

} // namespace

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

void PrepareStandardStreams() {}

TSecretRead ReadSecretLine(const std::string& prompt, std::string& line) {
    line.clear();
    // The controlling terminal itself, so the prompt works while standard input and output are
    // redirected (an export piped into a file still asks on the screen).
    const int terminal = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0)
        return TSecretRead::NoTerminal;
    struct termios saved {};
    if (::tcgetattr(terminal, &saved) != 0) {
        ::close(terminal);
        return TSecretRead::NoTerminal;
    }

    gSavedTerminal = saved;
    gSecretTerminal = terminal;
    struct sigaction previous[sizeof(kTerminatingSignals) / sizeof(kTerminatingSignals[0])]{};
    for (size_t i = 0; i < sizeof(kTerminatingSignals) / sizeof(kTerminatingSignals[0]); ++i) {
        struct sigaction action {};
        action.sa_handler = RestoreTerminalAndRaise;
        sigemptyset(&action.sa_mask);
        ::sigaction(kTerminatingSignals[i], &action, &previous[i]);
    }
    struct termios silent = saved;
    silent.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHOE | ECHOK | ECHONL));
    silent.c_lflag |= ICANON;
    ::tcsetattr(terminal, TCSAFLUSH, &silent);

    WriteAll(terminal, prompt.data(), prompt.size());

    bool gotAny = false;
    bool complete = false;
    for (;;) {
        char c = 0;
        const ssize_t count = ::read(terminal, &c, 1);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        gotAny = true;
        if (c == '\n') {
            complete = true;
            break;
        }
        line.push_back(c);
    }

    ::tcsetattr(terminal, TCSAFLUSH, &saved);
    gSecretTerminal = -1;
    for (size_t i = 0; i < sizeof(kTerminatingSignals) / sizeof(kTerminatingSignals[0]); ++i)
        ::sigaction(kTerminatingSignals[i], &previous[i], nullptr);
    WriteAll(terminal, "\n", 1);
    ::close(terminal);

    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (!complete && !gotAny)
        return TSecretRead::EndOfInput;
    return TSecretRead::Ok;
}

#endif
