/*
 * Checks the Windows-1251 helpers: caseless comparison and equality of single-byte strings, and
 * conversion between UTF-8 and the code page with its validation. Test inputs are written as UTF-8
 * literals and turned into code-page bytes first, so every comparison runs on the same bytes the
 * program stores. Comparison is checked for its sign in both argument orders and against
 * AnsiSameText, then as a sort order and then over every pair of single bytes. Conversion is
 * checked by round trips, over all 256 bytes, and by the exact result, position and message of
 * each refusal. The checking function and the throwing conversion must agree on each refusal.
 */
#include "AnsiStrings.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SysUtils.h"

namespace {

// Windows-1251 bytes of a UTF-8 literal.
std::string A(const char* utf8) {
    // Utf8ToAnsi throws EConvertError for text the code page cannot hold, so a case literal with
    // such a character fails the test instead of comparing wrong bytes.
    return Utf8ToAnsi(utf8);
}

int Sign(int n) {
    // AnsiCompareText is only relied on for its sign, so the result is folded to -1, 0 or 1 before
    // comparing with the table; for example -7 gives 0 - 1 = -1.
    return (n > 0) - (n < 0);
}

TEST(AnsiCompareText, OrdersAndIgnoresCase) {
    struct TCase {
        const char* Left;
        const char* Right;
        int Expected;
    };
    const TCase cases[] = {
        {"Script10", "Script2", -1},
        {"APIKey", "APIURL", -1},
        {"ActionDiscountCode", "APIKey", -1},
        {"ActionDiscountCode", "APIURL", -1},
        {"FirstCardNumber", "FOOrderPrefix", -1},
        {"alpha", "ALPHA", 0},
        {"alpha", "ALPHA2", -1},
        {"ALPHA2", "Beta", -1},
        {"abc", "abcd", -1},
        {"", "a", -1},
        {"", "", 0},
        {"_", "0", -1}, // non-letters before digits
        {"~", "0", -1}, // whatever their byte value
        {"9", "A", -1}, // digits before Latin
        {"z", "а", -1}, // Latin before Cyrillic
        {"Z", "А", -1},
        {"!", "~", -1}, // non-letters among themselves by byte
        {"«", "0", -1}, // 0xAB is no letter
        {"Ресторан", "рЕСТОРАН", 0},
        {"Е", "Ё", -1}, // Ё right after Е
        {"Ё", "Ж", -1},
        {"ё", "Ё", 0},
        {"ёж", "Еж", 1},
        {"Я", "Ђ", -1}, // Cyrillic before the other letters
        {"ђ", "Ђ", 0},
        {"ї", "Ї", 0},
        {"ґ", "Ґ", 0},
        {"і", "І", 0},
        {"ў", "Ў", 0},
        {"ј", "Ј", 0},
        {"a", "b", -1},
        {"B", "a", 1},
    };
    // Each case is checked both ways round, so an order where a < b and b < a both hold fails, and
    // AnsiSameText must report equal exactly when the expected sign is 0.
    for (const auto& c : cases) {
        const std::string left = A(c.Left), right = A(c.Right);
        SCOPED_TRACE(std::string(c.Left) + " vs " + c.Right);
        EXPECT_EQ(Sign(AnsiCompareText(left, right)), c.Expected);
        EXPECT_EQ(Sign(AnsiCompareText(right, left)), -c.Expected);
        EXPECT_EQ(AnsiSameText(left, right), c.Expected == 0);
    }
}

TEST(AnsiCompareText, SortsSettingsNames) {
    const std::vector<std::string> expected = {"ActionDiscountCode",
                                               "APIKey",
                                               "APIURL",
                                               "FirstCardNumber",
                                               "FOOrderPrefix",
                                               "Script1",
                                               "Script10",
                                               "Script2",
                                               "script3",
                                               "WriteHTTPLog",
                                               "WriteLog",
                                               A("Адрес"),
                                               A("ёлка"),
                                               A("Жук")};
    // Feeding the names in reverse forces the sort to move them. The order goes character by
    // character, not by number, so Script10 sits between Script1 and Script2; case is ignored, so
    // ActionDiscountCode precedes APIKey because c comes before p.
    std::vector<std::string> names(expected.rbegin(), expected.rend());
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return AnsiCompareText(a, b) < 0; });
    EXPECT_EQ(names, expected);
}

TEST(AnsiCompareText, EveryLetterPairOfTheCodePageIsCaseless) {
    // Upper and lower case of every letter pair of Windows-1251 compare equal; nothing else does.
    int equalPairs = 0;
    // Walks all 32640 unordered pairs of distinct single bytes, byte 0 included, since std::string
    // holds it like any other byte.
    for (int a = 0; a < 256; ++a)
        for (int b = a + 1; b < 256; ++b)
            if (AnsiCompareText(std::string(1, char(a)), std::string(1, char(b))) == 0)
                ++equalPairs;
    // The sum is 73 caseless pairs; one extra pair folding together, or one letter pair left
    // apart, changes the count.
    EXPECT_EQ(equalPairs, 26 + 33 + 14);
}

TEST(AnsiConversion, RoundTrips) {
    struct TCase {
        const char* Utf8;
        const char* Ansi;
    };
    const TCase cases[] = {
        {"", ""},           {"Password", "Password"},     {"Ресторан №5", "\xD0\xE5\xF1\xF2\xEE\xF0\xE0\xED \xB9\x35"},
        {"Ёё", "\xA8\xB8"}, {"€‰«»", "\x88\x89\xAB\xBB"}, {"ЂђЎўЈјҐґ", "\x80\x90\xA1\xA2\xA3\xBC\xA5\xB4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Utf8);
        EXPECT_EQ(Utf8ToAnsi(c.Utf8), c.Ansi);
        EXPECT_EQ(AnsiToUtf8(c.Ansi), c.Utf8);
    }
}

TEST(AnsiConversion, EveryByteSurvivesTheRoundTrip) {
    std::string all;
    // All 256 byte values, NUL included, so any byte without a UTF-8 form, or one that comes back
    // as a different byte, breaks the checks below.
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_TRUE(CheckUtf8ForAnsi(AnsiToUtf8(all)));
    EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(all)), all);
}

TEST(AnsiConversion, RefusesWhatTheCodePageCannotHold) {
    struct TCase {
        const char* Utf8;
        TAnsiCheck::TResult Result;
        char32_t CodePoint;
        size_t Offset;
        const char* Message;
    };
    // Offset is the 0-based byte position where the rejected character or sequence starts, while
    // the message counts from 1: for "a\xFF" the offset is 1 and the message says position 2.
    // CodePoint is filled only for a well-formed character the code page lacks, and is 0 for
    // malformed input.
    const TCase cases[] = {
        {"ab😀", TAnsiCheck::Unrepresentable, 0x1F600, 2,
         "Символ «😀» (U+1F600) нельзя сохранить в кодировке Windows-1251"},
        {"Grüße", TAnsiCheck::Unrepresentable, 0xFC, 2,
         "Символ «ü» (U+00FC) нельзя сохранить в кодировке Windows-1251"},
        {"日本", TAnsiCheck::Unrepresentable, 0x65E5, 0,
         "Символ «日» (U+65E5) нельзя сохранить в кодировке Windows-1251"},
        {"a\xFF", TAnsiCheck::InvalidUtf8, 0, 1, "Недопустимая последовательность UTF-8 в позиции 2"},
        {"\xC0\x80", TAnsiCheck::InvalidUtf8, 0, 0, "Недопустимая последовательность UTF-8 в позиции 1"},
        {"ab\xD0", TAnsiCheck::InvalidUtf8, 0, 2, "Недопустимая последовательность UTF-8 в позиции 3"},
        {"\xED\xA0\x80", TAnsiCheck::InvalidUtf8, 0, 0, "Недопустимая последовательность UTF-8 в позиции 1"},
        {"\xF4\x90\x80\x80", TAnsiCheck::InvalidUtf8, 0, 0, "Недопустимая последовательность UTF-8 в позиции 1"},
        {"\xD0\x41", TAnsiCheck::InvalidUtf8, 0, 0, "Недопустимая последовательность UTF-8 в позиции 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Message);
        const TAnsiCheck check = CheckUtf8ForAnsi(c.Utf8);
        // A failed check converts to false and a passing one to true, as the checks after the loop
        // show; a passing check also gives an empty message.
        EXPECT_FALSE(check);
        EXPECT_EQ(check.Result, c.Result);
        EXPECT_EQ(check.CodePoint, c.CodePoint);
        EXPECT_EQ(check.Offset, c.Offset);
        EXPECT_EQ(AnsiCheckMessage(check), c.Message);
        // The throwing conversion must refuse the same inputs, with the same text that
        // AnsiCheckMessage builds from the check.
        try {
            Utf8ToAnsi(c.Utf8);
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
    }
    EXPECT_TRUE(CheckUtf8ForAnsi("Ресторан"));
    EXPECT_EQ(AnsiCheckMessage(CheckUtf8ForAnsi("ok")), "");
}

} // namespace
