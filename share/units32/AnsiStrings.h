// Text in the single-byte code page of the settings file (Windows-1251) and its conversion to and
// from the UTF-8 used by the GUI and the command line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Compares two Windows-1251 texts character by character, ignoring letter case; returns <0, 0 or >0.
// This one function orders and looks up the names of the settings tree, so both always agree.
// It approximates the Windows user-locale order for the names the settings file holds: everything
// that is not a letter or digit (by byte value) < digits < Latin letters < Cyrillic letters (with Ё
// right after Е) < the other letters of the code page; a text that is a prefix of another sorts
// first. Independent of the process locale.
int AnsiCompareText(std::string_view a, std::string_view b);
// AnsiCompareText(a, b) == 0.
bool AnsiSameText(std::string_view a, std::string_view b);

// Outcome of checking UTF-8 text for conversion to Windows-1251.
struct TAnsiCheck {
    enum TResult { Ok, Unrepresentable, InvalidUtf8 };
    TResult Result = Ok;
    char32_t CodePoint = 0; // the character that cannot be held (Unrepresentable)
    size_t Offset = 0;      // byte offset of that character or of the bad UTF-8 sequence
    explicit operator bool() const { return Result == Ok; }
};

// Finds the first character of utf8 that Windows-1251 cannot hold, or the first invalid UTF-8
// sequence; never throws, so a form can name the offending field itself.
TAnsiCheck CheckUtf8ForAnsi(std::string_view utf8);
// The user-facing text for a failed check (UTF-8), e.g.
// "Символ «😀» (U+1F600) нельзя сохранить в кодировке Windows-1251"; empty for Ok.
std::string AnsiCheckMessage(const TAnsiCheck& check);

// UTF-8 -> Windows-1251. Raises EConvertError with AnsiCheckMessage for a character the code page
// cannot hold or for invalid UTF-8; never substitutes a replacement character.
std::string Utf8ToAnsi(std::string_view utf8);
// Windows-1251 -> UTF-8. Every byte converts (the unassigned 0x98 maps to U+0098 and back).
std::string AnsiToUtf8(std::string_view ansi);
