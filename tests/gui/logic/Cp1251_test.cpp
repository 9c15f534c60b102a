// The code page mapping the GUI layer hands typed keys through, and the character count of the
// password length check.
#include <string>

#include <gtest/gtest.h>

#include "platform/base/Cp1251.h"

namespace {

TEST(Cp1251Test, EveryByteHasACharacterThatMapsBackToIt) {
    for (int byte = 0; byte < 256; ++byte) {
        SCOPED_TRACE(byte);
        EXPECT_EQ(CodePointToCp1251(Cp1251ToCodePoint(static_cast<unsigned char>(byte))), byte);
    }
}

TEST(Cp1251Test, CharactersOfTheCodePageAndOutsideIt) {
    struct Case {
        char32_t codePoint;
        int byte; // -1: the code page has none
    };
    const Case cases[] = {
        {U'A', 0x41}, {U'А', 0xC0},   {U'я', 0xFF}, {U'Ё', 0xA8}, {U'ё', 0xB8},  {U'€', 0x88},
        {U'№', 0xB9}, {0x0098, 0x98}, {U'中', -1},  {U'é', -1},   {0x1F600, -1}, {0x00A0, 0xA0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.codePoint));
        EXPECT_EQ(CodePointToCp1251(c.codePoint), c.byte);
    }
}

TEST(Cp1251Test, Utf8IsDecodedEncodedAndCountedByCharacter) {
    struct Case {
        std::string text;
        size_t characters;
    };
    const Case cases[] = {
        {"", 0},
        {"abcd", 4},
        {"пароль", 6},
        {"ab中", 3},
        {"a\xF0\x9F\x98\x80", 2},
        {"\xFF\xFE", 2},     // invalid bytes count one each
        {"\xC0\x80", 2},     // an overlong form is no character
        {"\xED\xA0\x80", 3}, // nor is a surrogate
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Utf8Length(c.text), c.characters);
    }
    for (const char32_t codePoint : {U'z', U'Ж', U'€', char32_t{0x1F600}}) {
        std::string utf8;
        AppendUtf8(utf8, codePoint);
        char32_t decoded = 0;
        EXPECT_EQ(DecodeUtf8(utf8, 0, decoded), utf8.size());
        EXPECT_EQ(decoded, codePoint);
    }
}

} // namespace
