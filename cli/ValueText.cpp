#include "ValueText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "AnsiStrings.h"
#include "NumberText.h"

namespace {

bool ReadsBackAs(const std::string& text, double number) {
    double back = 0;
    return TryStrToFloat(text, back) && std::memcmp(&back, &number, sizeof number) == 0;
}

// The shortest decimal text that reads back to number, in the general format's notation.
std::string ShortestFloatText(double number) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    std::string text(buffer, result.ptr);
    for (char& c : text)
        if (c == '.')
            c = DecimalSeparator();
    // The exponent as FloatToStr writes it: "E308", "E-7".
    const auto e = text.find('e');
    if (e == std::string::npos)
        return text;
    std::string exponent = text.substr(e + 1);
    const bool negative = exponent.front() == '-';
    if (exponent.front() == '-' || exponent.front() == '+')
        exponent.erase(0, 1);
    exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
    return text.substr(0, e) + (negative ? "E-" : "E") + exponent;
}

} // namespace

std::string ValueTextExact(const TParamValue& value) {
    std::string text = AnsiToUtf8(value.GetAsString());
    if (value.Kind() != TParamValueKind::Float)
        return text;
    const double number = value.GetFloat();
    // The editor's 15 digits serve most numbers; the rest need up to 17.
    if (!std::isfinite(number) || ReadsBackAs(text, number))
        return text;
    return ShortestFloatText(number);
}
