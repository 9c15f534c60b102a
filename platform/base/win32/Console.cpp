// The console on Windows: arguments from the wide command line, UTF-8 output shown on a console
// through the console's own wide API (its code pages stay as the user set them), bytes unchanged
// to pipes and files, and a secret prompt on the console with echo off.
#include "Console.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <streambuf>

#include <fcntl.h>
#include <io.h>

#include "WinText.h"

#include <shellapi.h>

namespace {

// The length of the longest complete UTF-8 text at the start of data: a character split between
// two writes waits for its remaining bytes.
size_t CompleteUtf8Length(const char* data, size_t size) {
    size_t end = size;
    // Step back over at most three continuation bytes to the start of the last character.
    size_t start = size;
    for (int back = 0; back < 4 && start > 0; ++back) {
        --start;
        if ((static_cast<unsigned char>(data[start]) & 0xC0) != 0x80)
            break;
    }
    if (start < size) {
        const unsigned char lead = static_cast<unsigned char>(data[start]);
        const size_t needed = lead < 0x80             ? 1
                              : (lead & 0xE0) == 0xC0 ? 2
                              : (lead & 0xF0) == 0xE0 ? 3
                              : (lead & 0xF8) == 0xF0 ? 4
                                                      : 1;
        if (size - start < needed)
            end = start;
    }
    return end;
}

// Output to a console window: UTF-8 in, UTF-16 to WriteConsoleW, whatever code page the console has.
class TConsoleBuffer : public std::streambuf {
public:
    explicit TConsoleBuffer(HANDLE console) : FConsole(console) { setp(FBuffer, FBuffer + sizeof FBuffer); }
    ~TConsoleBuffer() override { sync(); }

protected:
    int_type overflow(int_type c) override {
        if (sync() != 0)
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

    int sync() override {
        const size_t size = static_cast<size_t>(pptr() - pbase());
        const size_t complete = CompleteUtf8Length(pbase(), size);
        // A buffer full of a broken sequence is written as it is rather than held for ever.
        const size_t length = complete == 0 && size == sizeof FBuffer ? size : complete;
        const std::wstring wide = WideFromUtf8(std::string(pbase(), length));
        const wchar_t* data = wide.data();
        DWORD left = static_cast<DWORD>(wide.size());
        while (left > 0) {
            DWORD written = 0;
            if (!::WriteConsoleW(FConsole, data, left, &written, nullptr) || written == 0)
                return -1;
            data += written;
            left -= written;
        }
        const size_t rest = size - length;
        std::memmove(FBuffer, pbase() + length, rest);
        setp(FBuffer, FBuffer + sizeof FBuffer);
        pbump(static_cast<int>(rest));
        return 0;
    }

private:
    HANDLE FConsole;
    char FBuffer[4096];
};

bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && ::GetConsoleMode(handle, &mode) != 0;
}

// Gives a standard stream that is a console the console's wide output; the buffer lives as long
// as the program.
void RouteToConsole(std::ostream& stream, DWORD which) {
    HANDLE handle = ::GetStdHandle(which);
    if (!IsConsole(handle))
        return;
    static TConsoleBuffer* buffers[2] = {};
    TConsoleBuffer*& buffer = buffers[which == STD_OUTPUT_HANDLE ? 0 : 1];
    if (!buffer)
        buffer = new TConsoleBuffer(handle);
    stream.flush();
    stream.rdbuf(buffer);
}

// The console whose echo is off while a secret is typed, and its mode to put back; the control
// handler below needs them, hence globals.
HANDLE gSecretConsole = INVALID_HANDLE_VALUE;
DWORD gSavedMode = 0;

BOOL WINAPI RestoreConsoleMode(DWORD) {
    if (gSecretConsole != INVALID_HANDLE_VALUE)
        ::SetConsoleMode(gSecretConsole, gSavedMode);
    return FALSE; // the default handler ends the program as usual
}

void WriteToConsole(HANDLE console, const std::string& text) {
    const std::wstring wide = WideFromUtf8(text);
    DWORD written = 0;
    if (!wide.empty())
        ::WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
}

} // namespace

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
    // argv holds the ANSI code page's text, which cannot spell every name; the wide command line can.
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!wide)
        return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i)
        arguments.push_back(Utf8FromWide(wide[i], std::wcslen(wide[i])));
    ::LocalFree(wide);
    return arguments;
}

void PrepareStandardStreams() {
    // Settings files and codes pass through standard input and output: no newline translation, no
    // end at byte 0x1A.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    RouteToConsole(std::cout, STD_OUTPUT_HANDLE);
    RouteToConsole(std::cerr, STD_ERROR_HANDLE);
}

TSecretRead ReadSecretLine(const std::string& prompt, std::string& line) {
    line.clear();
    // The console itself, so the prompt works while standard input and output are redirected.
    HANDLE input = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    if (input == INVALID_HANDLE_VALUE)
        return TSecretRead::NoTerminal;
    HANDLE output = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
    DWORD saved = 0;
    if (!::GetConsoleMode(input, &saved)) {
        ::CloseHandle(input);
        if (output != INVALID_HANDLE_VALUE)
            ::CloseHandle(output);
        return TSecretRead::NoTerminal;
    }
    gSavedMode = saved;
    gSecretConsole = input;
    ::SetConsoleCtrlHandler(RestoreConsoleMode, TRUE);
    ::SetConsoleMode(input, (saved | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT) & ~ENABLE_ECHO_INPUT);
    if (output != INVALID_HANDLE_VALUE)
        WriteToConsole(output, prompt);

    std::wstring typed;
    bool gotAny = false;
    bool complete = false;
    for (;;) {
        wchar_t buffer[256];
        DWORD count = 0;
        if (!::ReadConsoleW(input, buffer, 256, &count, nullptr) || count == 0)
            break;
        gotAny = true;
        typed.append(buffer, count);
        const size_t end = typed.find(L'\n');
        if (end != std::wstring::npos) {
            typed.resize(end);
            complete = true;
            break;
        }
        // Ctrl+Z at the start of a line is the console's end of input.
        if (typed.size() == count && typed.front() == L'\x1A') {
            typed.clear();
            gotAny = false;
            break;
        }
    }

    ::SetConsoleMode(input, saved);
    gSecretConsole = INVALID_HANDLE_VALUE;
    ::SetConsoleCtrlHandler(RestoreConsoleMode, FALSE);
    if (output != INVALID_HANDLE_VALUE) {
        WriteToConsole(output, "\r\n");
        ::CloseHandle(output);
    }
    ::CloseHandle(input);

    if (!typed.empty() && typed.back() == L'\r')
        typed.pop_back();
    line = Utf8FromWide(typed);
    // The wide copy held the secret too.
    WipeBytes(typed.data(), typed.size() * sizeof(wchar_t));
    if (!complete && !gotAny)
        return TSecretRead::EndOfInput;
    return TSecretRead::Ok;
}
