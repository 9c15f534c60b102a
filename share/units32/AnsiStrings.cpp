/*
 * Converts text between UTF-8 and Windows-1251 bytes and orders Windows-1251 strings without
 * regard to case through a key table built once at static initialization. Convert walks the UTF-8
 * text one code point at a time, either only checking it or also appending the converted bytes;
 * CheckUtf8ForAnsi and Utf8ToAnsi share it, the latter throwing with the text AnsiCheckMessage
 * builds. AnsiCompareText compares byte by byte through the keys.
 */
#include "AnsiStrings.h"

#include <array>
#include <cstdint>

#include "Cp1251.h"
#include "SysUtils.h"

namespace {

// Sort keys: non-letters and non-digits by byte value, then digits, Latin, Cyrillic (Ё after Е)
// and the remaining letters; both cases of a letter share one key.
std::array<uint16_t, 256> BuildSortKeys() {
    std::array<uint16_t, 256> keys{};
    for (int b = 0; b < 256; ++b)
        keys[b] = static_cast<uint16_t>(b);
    // The groups' key ranges never overlap: bytes 0–255, digits 256–265, Latin 300–325, Cyrillic
    // 400–432, the other letters from 500, so the groups sort in that order.
    for (int d = 0; d < 10; ++d)
        keys['0' + d] = static_cast<uint16_t>(256 + d);
    for (int l = 0; l < 26; ++l)
        keys['A' + l] = keys['a' + l] = static_cast<uint16_t>(300 + l);
    for (int l = 0; l < 32; ++l) {
        // For example, l = 5 keeps rank 5 and l = 6 takes rank 7, leaving 406 for the pair set
        // below; l = 31 ends at 432.
        const int rank = l < 6 ? l : l + 1; // Ё takes rank 6, right after Е
        keys[0xC0 + l] = keys[0xE0 + l] = static_cast<uint16_t>(400 + rank);
    }
    keys[0xA8] = keys[0xB8] = 400 + 6;
    // The other letters, upper case first in each pair, in the order of their Unicode code points.
    const uint8_t others[][2] = {{0xB5, 0xB5}, {0x80, 0x90}, {0x81, 0x83}, {0xAA, 0xBA}, {0xBD, 0xBE},
                                 {0xB2, 0xB3}, {0xAF, 0xBF}, {0xA3, 0xBC}, {0x8A, 0x9A}, {0x8C, 0x9C},
                                 {0x8E, 0x9E}, {0x8D, 0x9D}, {0xA1, 0xA2}, {0x8F, 0x9F}, {0xA5, 0xB4}};
    // The 15 pairs take keys 500 to 514; a pair naming one byte twice gives just that byte its
    // key.
    uint16_t rank = 500;
    for (const auto& pair : others) {
        keys[pair[0]] = keys[pair[1]] = rank;
        ++rank;
    }
    return keys;
}

const std::array<uint16_t, 256> kSortKeys = BuildSortKeys();

// Converts utf8, appending to out when given; stops at the first fault.
TAnsiCheck Convert(std::string_view utf8, std::string* out) {
    TAnsiCheck check;
    for (size_t pos = 0; pos < utf8.size();) {
        char32_t cp = 0;
        const size_t length = DecodeUtf8(utf8, pos, cp);
        // Offset is the byte offset where the faulting sequence starts; bytes before it stay
        // appended to out.
        if (length == 0) {
            check.Result = TAnsiCheck::InvalidUtf8;
            check.Offset = pos;
            return check;
        }
        const int ansi = CodePointToCp1251(cp);
        if (ansi < 0) {
            check.Result = TAnsiCheck::Unrepresentable;
            check.CodePoint = cp;
            check.Offset = pos;
            return check;
        }
        // Each code point, however many UTF-8 bytes it takes, yields one byte, so the reserve in
        // Utf8ToAnsi is never exceeded.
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
        // The key difference, not just its sign: 'A' against 'b' gives 300 − 301 = −1; 'a' against
        // 'A' share a key and go on.
        if (ka != kb)
            return ka - kb;
    }
    if (a.size() == b.size())
        return 0;
    // On a shared prefix the shorter string sorts first.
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
        // Reports a 1-based byte position.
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
        AppendUtf8(result, Cp1251ToCodePoint(static_cast<uint8_t>(c)));
    return result;
}
