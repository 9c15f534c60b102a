// Text at the boundary of the Windows API: the program's UTF-8 against the system's UTF-16, and
// the system's own wording of its error codes.
#pragma once

#include <string>

#include <windows.h>

// Invalid UTF-8 becomes U+FFFD rather than failing: a name that cannot be converted is reported by
// the call that cannot find it.
std::wstring WideFromUtf8(const std::string& text);
std::string Utf8FromWide(const wchar_t* text, size_t length);
inline std::string Utf8FromWide(const std::wstring& text) {
    return Utf8FromWide(text.data(), text.size());
}

// FormatMessageW's text for a system error code, in the user's language, without its final full
// stop and line end, as the messages that quote it expect.
std::string SystemErrorMessage(DWORD error);
