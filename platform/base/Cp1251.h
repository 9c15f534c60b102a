// The Windows-1251 code page character by character, and UTF-8 one character at a time: what the
// GUI layer needs to hand typed keys to the forms as the code-page bytes they were written for,
// without the settings core.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The character of a Windows-1251 byte. Every byte has one (the unassigned 0x98 is U+0098, as in
// the Windows conversion), so a byte survives the round trip.
char32_t Cp1251ToCodePoint(unsigned char byte);
// The Windows-1251 byte of a character, or -1 when the code page has none.
int CodePointToCp1251(char32_t codePoint);

// Decodes the UTF-8 character at text[pos]; returns its length in bytes, or 0 for an invalid
// sequence (overlong forms, surrogates and values above U+10FFFF included).
size_t DecodeUtf8(std::string_view text, size_t pos, char32_t& codePoint);
void AppendUtf8(std::string& out, char32_t codePoint);
// The characters of UTF-8 text; an invalid byte counts as one character.
size_t Utf8Length(std::string_view text);
