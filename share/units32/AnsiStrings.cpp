#include "AnsiStrings.h"

#include <array>
#include <cstdint>

#include "SysUtils.h"

namespace {

// Unicode of the bytes 0x80..0xBF of Windows-1251; 0xC0..0xFF are U+0410..U+044F. The unassigned
// 0x98 maps to U+0098 as in the Windows conversion, so every byte survives a round trip.
constexpr char16_t kHighHalf[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

char32_t AnsiCharToUnicode(uint8_t b) {
    if (b < 0x80)
        return b;
    if (b >= 0xC0)
        return 0x0410 + (b - 0xC0);
    return kHighHalf[b - 0x80];
}

// Returns the byte for cp, or -1 when the code page has none.
int UnicodeToAnsiChar(char32_t cp) {
    if (cp < 0x80)
        return static_cast<int>(cp);
    if (cp >= 0x0410 && cp <= 0x044F)
        return static_cast<int>(0xC0 + (cp - 0x0410));
    for (int i = 0; i < 64; ++i)
        if (kHighHalf[i] == cp)
            return 0x80 + i;
    return -1;
}

// Sort keys: non-letters and non-digits by byte value, then digits, Latin, Cyrillic (Ё after Е)
// and the remaining letters; both cases of a letter share one key.
std::array<uint16_t, 256> BuildSortKeys() {
    std::array<uint16_t, 256> keys{};
    for (int b = 0; b < 256; ++b)
        keys[b] = static_cast<uint16_t>(b);
    for (int d = 0; d < 10; ++d)
        keys['0' + d] = static_cast<uint16_t>(256 + d);
    for (int l = 0; l < 26; ++l)
        keys['A' + l] = keys['a' + l] = static_cast<uint16_t>(300 + l);
    for (int l = 0; l < 32; ++l) {
        const int rank = l < 6 ? l : l + 1; // Ё takes rank 6, right after Е
        keys[0xC0 + l] = keys[0xE0 + l] = static_cast<uint16_t>(400 + rank);
    }
    keys[0xA8] = keys[0xB8] = 400 + 6;
    // The other letters, upper case first in each pair, in the order of their Unicode code points.
    const uint8_t others[][2] = {{0xB5, 0xB5}, {0x80, 0x90}, {0x81, 0x83}, {0xAA, 0xBA}, {0xBD, 0xBE},
                                 {0xB2, 0xB3}, {0xAF, 0xBF}, {0xA3, 0xBC}, {0x8A, 0x9A}, {0x8C, 0x9C},
                                 {0x8E, 0x9E}, {0x8D, 0x9D}, {0xA1, 0xA2}, {0x8F, 0x9F}, {0xA5, 0xB4}};
    uint16_t rank = 500;
    for (const auto& pair : others) {
        keys[pair[0]] = keys[pair[1]] = rank;
        ++rank;
    }
    return keys;
}

const std::array<uint16_t, 256> kSortKeys = BuildSortKeys();

// Decodes one UTF-8 character at text[pos]; returns its length, or 0 for an invalid sequence
// (overlong forms, surrogates and values above U+10FFFF included).
size_t DecodeUtf8(std::string_view text, size_t pos, char32_t& cp) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(pos);
    size_t length;
    char32_t min;
    if (lead < 0x80) {
        cp = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, cp = lead & 0x1F, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, cp = lead & 0x0F, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, cp = lead & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (text.size() - pos < length)
        return 0;
    for (size_t i = 1; i < length; ++i) {
        const uint8_t b = byte(pos + i);
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return length;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Converts utf8, appending to out when given; stops at the first fault.
TAnsiCheck Convert(std::string_view utf8, std::string* out) {
    TAnsiCheck check;
    for (size_t pos = 0; pos < utf8.size();) {
        char32_t cp = 0;
        const size_t length = DecodeUtf8(utf8, pos, cp);
        if (length == 0) {
            check.Result = TAnsiCheck::InvalidUtf8;
            check.Offset = pos;
            return check;
        }
        const int ansi = UnicodeToAnsiChar(cp);
        if (ansi < 0) {
            check.Result = TAnsiCheck::Unrepresentable;
            check.CodePoint = cp;
            check.Offset = pos;
            return check;
        }
        if (out)
            *out += static_cast<char>(ansi);
        pos += length;
    }
    return check;
}

} // namespace

int AnsiCompareText(std::string_view a, std::string_view b) {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        if (a[i] == b[i])
            continue;
        const int ka = kSortKeys[static_cast<uint8_t>(a[i])];
        const int kb = kSortKeys[static_cast<uint8_t>(b[i])];
        if (ka != kb)
            return ka - kb;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool AnsiSameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && AnsiCompareText(a, b) == 0;
}

TAnsiCheck CheckUtf8ForAnsi(std::string_view utf8) {
    return Convert(utf8, nullptr);
}

std::string AnsiCheckMessage(const TAnsiCheck& check) {
    switch (check.Result) {
    case TAnsiCheck::Unrepresentable: {
        std::string character;
        AppendUtf8(character, check.CodePoint);
        return Format("Символ «%s» (U+%04X) нельзя сохранить в кодировке Windows-1251", character.c_str(),
                      static_cast<unsigned>(check.CodePoint));
    }
    case TAnsiCheck::InvalidUtf8:
        return Format("Недопустимая последовательность UTF-8 в позиции %zu", check.Offset + 1);
    case TAnsiCheck::Ok:
        break;
    }
    return std::string();
}

std::string Utf8ToAnsi(std::string_view utf8) {
    std::string result;
    result.reserve(utf8.size());
    const TAnsiCheck check = Convert(utf8, &result);
    if (!check)
        throw EConvertError(AnsiCheckMessage(check));
    return result;
}

std::string AnsiToUtf8(std::string_view ansi) {
    std::string result;
    result.reserve(ansi.size() * 2);
    for (const char c : ansi)
        AppendUtf8(result, AnsiCharToUnicode(static_cast<uint8_t>(c)));
    return result;
}
