/*
 * Converts between UTF-8 and UTF-16 with the Windows code-page API, and turns system error codes
 * into trimmed UTF-8 messages. Each conversion calls the API twice: first to measure, then to fill
 * a string of exactly that size.
 */
#include "WinText.h"

#include <climits>

std::wstring WideFromUtf8(const std::string& text) {
    // The API takes int lengths, so text longer than INT_MAX yields an empty string, as empty
    // input does.
    if (text.empty() || text.size() > INT_MAX)
        return std::wstring();
    const int size = static_cast<int>(text.size());
    // The explicit length means no terminator is counted, so the result holds no trailing null.
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
}

std::string Utf8FromWide(const wchar_t* text, size_t length) {
    if (length == 0 || length > INT_MAX)
        return std::string();
    const int size = static_cast<int>(length);
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, text, size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, size, narrow.data(), bytes, nullptr, nullptr);
    return narrow;
}

std::string SystemErrorMessage(DWORD error) {
    wchar_t* buffer = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address
    // through the buffer argument; it must be released with LocalFree. Language 0 lets the system
    // choose the language.
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length > 0 && buffer ? std::wstring(buffer, length) : std::wstring();
    if (buffer)
        ::LocalFree(buffer);
    // Strips trailing line ends, spaces and full stops, e.g. "Access is denied.\r\n" becomes
    // "Access is denied".
    while (!text.empty() &&
           (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' || text.back() == L'.'))
        text.pop_back();
    // With no text from the system, the code is quoted alone, e.g. "System error 5".
    if (text.empty())
        return "System error " + std::to_string(error);
    return Utf8FromWide(text);
}
