/*
 * Converts between numbers and text. Integers parse as decimal, or as hexadecimal after a $, x, X
 * or 0x prefix, and are range-checked for a 32- or 64-bit width. Floats format and parse using one
 * decimal separator held in a single static setting. The Try functions return false on failure and
 * leave their output untouched, while StrToInt and StrToInt64 raise EConvertError instead.
 * FloatToStr and TryStrToFloat both read the current separator, so a SetDecimalSeparator call
 * changes both the output and the accepted input from then on.
 */
#include "NumberText.h"

#include <charconv>
#include <cmath>
#include <string>

#include "Locale.h"
#include "SysUtils.h"

namespace {

// The one integer parser: bits is 32 or 64. The result is sign-extended into value.
bool ParseInteger(std::string_view text, int bits, int64_t& value) {
    const size_t n = text.size();
    size_t i = 0;
    // Only leading spaces are skipped; a trailing space or any other stray character makes the
    // digit loops below fail.
    while (i < n && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        i += 1;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // Nothing left after the sign and prefix, as in "-" or "$", is not a number.
    if (i == n)
        return false;

    const uint64_t mask = bits == 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
    uint64_t magnitude = 0;
    if (hex) {
        for (; i < n; ++i) {
            const int digit = HexDigitValue(text[i]);
            if (digit < 0)
                return false;
            // Leading zeros are free; a digit beyond the width overflows.
            if ((magnitude >> (bits - 4)) != 0)
                return false;
            magnitude = magnitude * 16 + static_cast<unsigned>(digit);
        }
        // Two's complement within the width; a "-" negates the pattern.
        uint64_t pattern = (negative ? uint64_t{0} - magnitude : magnitude) & mask;
        // Example: "$FFFFFFFF" and "-$1" both give the 32-bit pattern 0xFFFFFFFF, so value is -1;
        // a ninth nonzero hex digit fails the width check instead.
        if (bits == 32)
            value = static_cast<int32_t>(static_cast<uint32_t>(pattern));
        else
            value = static_cast<int64_t>(pattern);
        return true;
    }

    // The bound is one higher for a negative number, so for 32 bits "2147483648" fails but
    // "-2147483648" passes.
    const uint64_t limit = (uint64_t{1} << (bits - 1)) - (negative ? 0 : 1);
    for (; i < n; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        const unsigned digit = static_cast<unsigned>(c - '0');
        // Tests whether magnitude * 10 + digit would exceed limit without overflowing: 214748364
        // followed by 8 against 2147483647 fails, since 214748364 > (2147483647 - 8) / 10 =
        // 214748363.
        if (magnitude > (limit - digit) / 10)
            return false;
        magnitude = magnitude * 10 + digit;
    }
    value = negative ? static_cast<int64_t>(uint64_t{0} - magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

[[noreturn]] void RaiseNotInteger(std::string_view text) {
    throw EConvertError(Format("'%s' is not a valid integer value", std::string(text).c_str()));
}

char& SeparatorSetting() {
    // Initialized from the system on first use only; SetDecimalSeparator overwrites it for every
    // later call.
    static char separator = SystemDecimalSeparator();
    return separator;
}

} // namespace

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool TryStrToInt(std::string_view text, int32_t& value) {
    int64_t wide = 0;
    if (!ParseInteger(text, 32, wide))
        return false;
    // The parser kept the value within 32 bits, so this narrowing loses nothing.
    value = static_cast<int32_t>(wide);
    return true;
}

bool TryStrToInt64(std::string_view text, int64_t& value) {
    return ParseInteger(text, 64, value);
}

int32_t StrToInt(std::string_view text) {
    int32_t value = 0;
    if (!TryStrToInt(text, value))
        RaiseNotInteger(text);
    return value;
}

int64_t StrToInt64(std::string_view text) {
    int64_t value = 0;
    if (!TryStrToInt64(text, value))
        RaiseNotInteger(text);
    return value;
}

std::string IntToStr(int64_t value) {
    return std::to_string(static_cast<long long>(value));
}

char DecimalSeparator() {
    return SeparatorSetting();
}

void SetDecimalSeparator(char separator) {
    SeparatorSetting() = separator;
}

std::string FloatToStr(double value) {
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    char buffer[64];
    // Fifteen significant digits, in fixed or scientific form chosen as printf's %.15g would; 64
    // bytes hold any such result.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    std::string text(buffer, result.ptr);
    // "1.5e-07" -> "1.5E-7", "1e+20" -> "1E20".
    const size_t e = text.find('e');
    if (e != std::string::npos) {
        std::string exponent = text.substr(e + 1);
        std::string sign;
        if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
            if (exponent[0] == '-')
                sign = "-";
            exponent.erase(0, 1);
        }
        const size_t firstNonZero = exponent.find_first_not_of('0');
        // An exponent made only of zeros keeps a single 0, so "1e+00" would become "1E0".
        exponent = firstNonZero == std::string::npos ? "0" : exponent.substr(firstNonZero);
        text = text.substr(0, e) + "E" + sign + exponent;
    }
    const size_t point = text.find('.');
    // General form has at most one point, so replacing the first covers it.
    if (point != std::string::npos)
        text[point] = DecimalSeparator();
    return text;
}

bool TryStrToFloat(std::string_view text, double& value) {
    const char separator = DecimalSeparator();
    const size_t n = text.size();
    size_t i = 0;
    while (i < n && text[i] == ' ')
        ++i;
    // Rebuilt in the locale-independent form that from_chars reads.
    std::string plain;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-')
            plain += '-';
        ++i;
    }
    size_t digits = 0;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i, ++digits)
        plain += text[i];
    if (i < n && text[i] == separator) {
        plain += '.';
        for (++i; i < n && text[i] >= '0' && text[i] <= '9'; ++i, ++digits)
            plain += text[i];
    }
    // At least one digit is needed before or after the separator: with ',' as separator, "5," and
    // ",5" pass, but "," alone fails.
    if (digits == 0)
        return false;
    if (i < n && (text[i] == 'E' || text[i] == 'e')) {
        plain += 'e';
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            plain += text[i++];
        size_t exponentDigits = 0;
        for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i, ++exponentDigits)
            plain += text[i];
        if (exponentDigits == 0)
            return false;
    }
    // Trailing spaces are accepted here, unlike in the integer parser.
    while (i < n && text[i] == ' ')
        ++i;
    if (i != n)
        return false;
    double parsed = 0.0;
    const auto result = std::from_chars(plain.data(), plain.data() + plain.size(), parsed);
    // A value beyond the range of double makes from_chars report an error, so the call fails
    // rather than yielding infinity.
    if (result.ec != std::errc() || result.ptr != plain.data() + plain.size())
        return false;
    value = parsed;
    return true;
}
