/*
 * Tests the text conversions for integers and floats. TryStrToInt64 and TryStrToInt take optional
 * leading spaces, one sign, decimal digits or a hex prefix, and nothing after the digits; a failed
 * parse leaves the target as it was. StrToInt and StrToInt64 throw EConvertError with the input
 * quoted in the message. The FloatText fixture saves and restores the decimal separator around
 * each test, because FloatToStr and TryStrToFloat both read it on every call. Formatted floats
 * keep at most fifteen significant digits and parse back to the same double.
 */
#include "NumberText.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "SysUtils.h"

namespace {

// One integer input with its expected outcome; Value is only checked when Ok is true.
struct TIntCase {
    const char* Text;
    bool Ok;
    int64_t Value;
};

// Only spaces may lead, so a tab fails, and nothing may trail. The sign comes before the prefix.
// Hex digits fill the 64 bits as two's complement, so "$FFFFFFFFFFFFFFFF" gives -1 and
// "$8000000000000000" gives the minimum. Seventeen digits with a non-zero lead do not fit and
// fail. Decimal text is range-checked instead, so 9223372036854775808 fails rather than wrapping.
TEST(NumberText, Int64Syntax) {
    const TIntCase cases[] = {
        {"0", true, 0},
        {"42", true, 42},
        {"   42", true, 42},
        {"+42", true, 42},
        {"  -42", true, -42},
        {"-0", true, 0},
        {"007", true, 7},
        {"$FF", true, 255},
        {"$ff", true, 255},
        {"xFf", true, 255},
        {"XFF", true, 255},
        {"0xff", true, 255},
        {"0XFF", true, 255},
        {"-$FF", true, -255},
        {"+0x10", true, 16},
        {"$FFFFFFFFFFFFFFFF", true, -1},
        {"$0000FFFFFFFFFFFFFFFF", true, -1}, // leading zeros do not count towards the width
        {"$5000000000000000", true, 5764607523034234880},
        {"$8000000000000000", true, std::numeric_limits<int64_t>::min()},
        {"$10000000000000000", false, 0},
        {"9223372036854775807", true, std::numeric_limits<int64_t>::max()},
        {"-9223372036854775808", true, std::numeric_limits<int64_t>::min()},
        {"9223372036854775808", false, 0},
        {"-9223372036854775809", false, 0},
        {"99999999999999999999", false, 0},
        {"", false, 0},
        {"   ", false, 0},
        {"-", false, 0},
        {"+", false, 0},
        {"$", false, 0},
        {"0x", false, 0},
        {"x", false, 0},
        {"42 ", false, 0},
        {"4 2", false, 0},
        {"\t42", false, 0},
        {"+-1", false, 0},
        {"--1", false, 0},
        {"- 1", false, 0},
        {"$-1", false, 0},
        {"$ 1", false, 0},
        {"0x1G", false, 0},
        {"00x1", false, 0},
        {"1.0", false, 0},
        {"1e3", false, 0},
        {"12a", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        int64_t value = 12345;
        EXPECT_EQ(TryStrToInt64(c.Text, value), c.Ok);
        if (c.Ok) {
            EXPECT_EQ(value, c.Value);
            // Only the success paths call StrToInt64 here; its throwing on bad input is covered by
            // StrToIntRaisesConvertError.
            EXPECT_EQ(StrToInt64(c.Text), c.Value);
        } else {
            EXPECT_EQ(value, 12345) << "a failed parse leaves the target alone";
        }
    }
}

// The 32-bit parser follows the same rules within 32 bits: "$FFFFFFFF" gives -1, and the
// nine-digit "$000000001" passes because its leading zero does not count.
TEST(NumberText, Int32Syntax) {
    const TIntCase cases[] = {
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483648LL},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"$7FFFFFFF", true, 2147483647},
        {"$FFFFFFFF", true, -1},
        {"$80000000", true, -2147483648LL},
        {"$000000001", true, 1},
        {"$100000000", false, 0},
        {"-$1", true, -1},
        {"-$80000000", true, -2147483648LL},
        {"  +17", true, 17},
        {"0x7b", true, 123},
        {"17 ", false, 0},
        {"", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        int32_t value = 12345;
        EXPECT_EQ(TryStrToInt(c.Text, value), c.Ok);
        // One check covers both outcomes: the parsed value on success and the untouched sentinel
        // on failure.
        EXPECT_EQ(value, c.Ok ? c.Value : 12345);
    }
}

// The message repeats the input exactly as given, trailing space included, between single quotes.
TEST(NumberText, StrToIntRaisesConvertError) {
    const char* const texts[] = {"", "abc", "42 ", "2147483648", "$zz"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        try {
            StrToInt(text);
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), "'" + std::string(text) + "' is not a valid integer value");
        }
    }
    try {
        StrToInt64("9223372036854775808");
        ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'9223372036854775808' is not a valid integer value");
    }
}

// The extremes show that formatting the 64-bit minimum gives all of its digits without overflow.
TEST(NumberText, IntToStr) {
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(-5), "-5");
    EXPECT_EQ(IntToStr(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(IntToStr(std::numeric_limits<int64_t>::max()), "9223372036854775807");
}

// Sets the decimal separator for one test and restores the previous one.
class FloatText : public ::testing::Test {
protected:
    void SetUp() override { FSaved = DecimalSeparator(); }
    void TearDown() override { SetDecimalSeparator(FSaved); }

private:
    // The '.' here is only an initial value; SetUp always overwrites it with the live separator.
    char FSaved = '.';
};

// Values round to fifteen significant digits, so 1234567890123456 becomes 1.23456789012346E15.
// Exponent form uses a capital E with no plus sign or padding, and non-finite values print as NAN,
// INF and -INF under either separator.
TEST_F(FloatText, FormatsWithAtMostFifteenDigits) {
    struct TCase {
        double Value;
        const char* Point;
        const char* Comma;
    };
    const TCase cases[] = {
        {0.0, "0", "0"},
        {2.5, "2.5", "2,5"},
        {-1.25, "-1.25", "-1,25"},
        {100.0, "100", "100"},
        {0.1, "0.1", "0,1"},
        {1.0 / 3.0, "0.333333333333333", "0,333333333333333"},
        {123456789012345.0, "123456789012345", "123456789012345"},
        {1234567890123456.0, "1.23456789012346E15", "1,23456789012346E15"},
        {1e15, "1E15", "1E15"},
        {1e20, "1E20", "1E20"},
        {0.0001, "0.0001", "0,0001"},
        {1.5e-7, "1.5E-7", "1,5E-7"},
        {-2.5e-300, "-2.5E-300", "-2,5E-300"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN", "NAN"},
        {std::numeric_limits<double>::infinity(), "INF", "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF", "-INF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Point);
        // Each value is formatted under both separators; only the point changes, and the exponent
        // text stays the same.
        SetDecimalSeparator('.');
        EXPECT_EQ(FloatToStr(c.Value), c.Point);
        SetDecimalSeparator(',');
        EXPECT_EQ(FloatToStr(c.Value), c.Comma);
    }
}

// Unlike the integer parser, this one accepts spaces on both sides. Only the current separator
// counts as a decimal point. A lone separator, a bare or digitless exponent, an overflowing
// exponent and "INF" all fail, even though FloatToStr can produce "INF".
TEST_F(FloatText, ParsesWithTheSeparator) {
    SetDecimalSeparator(',');
    struct TCase {
        const char* Text;
        bool Ok;
        double Value;
    };
    const TCase cases[] = {
        {"2,5", true, 2.5},  {"  -2,5  ", true, -2.5}, {"+3", true, 3.0},        {",5", true, 0.5},
        {"5,", true, 5.0},   {"1E3", true, 1000.0},    {"1,5e-7", true, 1.5e-7}, {"2e+2", true, 200.0},
        {"0", true, 0.0},    {"2.5", false, 0},        {",", false, 0},          {"", false, 0},
        {"-", false, 0},     {"1e", false, 0},         {"1e+", false, 0},        {"e5", false, 0},
        {"1,2,3", false, 0}, {"abc", false, 0},        {"1 000", false, 0},      {"1e400", false, 0},
        {"INF", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        double value = 77.0;
        EXPECT_EQ(TryStrToFloat(c.Text, value), c.Ok);
        EXPECT_EQ(value, c.Ok ? c.Value : 77.0);
    }
    // Switching back shows that the separator is read on each call, so "2,5" now fails.
    SetDecimalSeparator('.');
    double value = 0;
    EXPECT_TRUE(TryStrToFloat("2.5", value));
    EXPECT_EQ(value, 2.5);
    EXPECT_FALSE(TryStrToFloat("2,5", value));
}

TEST_F(FloatText, TextRoundTripsFifteenDigitValues) {
    // Every value has at most fifteen significant digits; for example, 0.000123456789012345 has
    // exactly fifteen.
    const double values[] = {0.1, -123.456, 1e-10, 6.02214076e23, 999999999999999.0, 0.000123456789012345};
    for (const char separator : {'.', ','}) {
        SetDecimalSeparator(separator);
        for (const double v : values) {
            SCOPED_TRACE(FloatToStr(v));
            double back = 0;
            // ASSERT ends the test here, so a failed parse is never followed by a comparison
            // against a stale value in back.
            ASSERT_TRUE(TryStrToFloat(FloatToStr(v), back));
            EXPECT_EQ(back, v);
        }
    }
}

} // namespace
