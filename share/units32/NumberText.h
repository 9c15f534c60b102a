// Number <-> text conversions shared by the settings tree, the bound edits and the command line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Integer syntax: optional leading blanks; an optional "+" or "-"; then decimal digits, or a
// hexadecimal number introduced by "$", "x", "X", "0x" or "0X" with digits of either case; at least
// one digit and nothing after the last one. A decimal number must lie within the target's range. A
// hexadecimal number must fit in the target's width (at most 8 or 16 digits after leading zeros)
// and is read as a two's-complement value, so "$FFFFFFFF" is -1 as a 32-bit integer; a "-" negates it.
// The value of a hexadecimal digit of either case, or -1.
int HexDigitValue(char c);

bool TryStrToInt(std::string_view text, int32_t& value);
bool TryStrToInt64(std::string_view text, int64_t& value);
// As the Try forms, raising EConvertError "'%s' is not a valid integer value" when text does not parse.
int32_t StrToInt(std::string_view text);
int64_t StrToInt64(std::string_view text);

// Decimal text with a leading "-" for negative numbers.
std::string IntToStr(int64_t value);

// Decimal separator used for Float values as text. By default the process locale's (localeconv() at
// first use, "." when the locale's separator is not a single byte); SetDecimalSeparator overrides it.
char DecimalSeparator();
void SetDecimalSeparator(char separator);

// General format with at most 15 significant digits and the decimal separator above; exponent form
// for very large and very small magnitudes ("1E20", "1,5E-7"); "NAN", "INF", "-INF".
std::string FloatToStr(double value);
// Optional blanks, an optional sign, digits with at most one decimal separator (at least one digit),
// an optional exponent ("E" or "e", optional sign, digits), optional blanks. False for anything else
// and for magnitudes beyond the double range.
bool TryStrToFloat(std::string_view text, double& value);
