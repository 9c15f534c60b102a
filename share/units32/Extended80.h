// 80-bit extended-precision binary floating point (x87 format) carried out in integer arithmetic.
//
// The scrambling generator must round every step exactly as the x87 unit does with a 64-bit
// significand and round-to-nearest-even; `long double` cannot be trusted for that (64 bits wide
// with MSVC, 128 bits on other CPUs), so the arithmetic is done here by hand.
//
// Only finite values are supported: zero and normal numbers. The generator's values never come
// near overflow or the denormal range (see RandomFibonachi.cpp), so infinities, NaNs and denormals
// are not modelled.
#pragma once

#include <array>
#include <cstdint>

class TExtended {
public:
    static constexpr int ExponentBias = 16383;

    // +0.
    constexpr TExtended() = default;

    static TExtended FromUInt64(uint64_t value);
    // The 10-byte little-endian x87 image: significand (with its explicit integer bit), then sign and exponent.
    static TExtended FromBytes(const std::array<uint8_t, 10>& bytes);
    // From the fields of the image; the significand must have its top bit set unless biasedExponent is 0
    // and the significand is 0.
    static TExtended FromFields(bool negative, uint16_t biasedExponent, uint64_t significand);

    std::array<uint8_t, 10> ToBytes() const;
    bool IsNegative() const { return (FSignExponent & 0x8000u) != 0; }
    uint16_t BiasedExponent() const { return FSignExponent & 0x7FFFu; }
    // Unbiased: the value is Significand() * 2^(Exponent() - 63).
    int Exponent() const { return int(BiasedExponent()) - ExponentBias; }
    uint64_t Significand() const { return FSignificand; }
    bool IsZero() const { return FSignificand == 0; }
    // Below zero (a negative zero is not).
    bool IsBelowZero() const { return IsNegative() && !IsZero(); }
    // Nearest double, for display and diagnostics only.
    double ToDouble() const;

    // Each result is the exact result rounded once to a 64-bit significand, to nearest, ties to even.
    friend TExtended operator+(const TExtended& a, const TExtended& b);
    friend TExtended operator-(const TExtended& a, const TExtended& b);
    friend TExtended operator/(const TExtended& a, const TExtended& b); // b must not be zero
    TExtended operator-() const;

    // Multiplication by 2^n: exact within the normal range.
    TExtended ScaleByPowerOfTwo(int n) const;
    // Rounds to the nearest integer, ties to even, as the x87 store to a 64-bit integer does;
    // a result outside the int64 range gives INT64_MIN (the integer indefinite of a masked invalid operation).
    int64_t RoundToInt64() const;

    // Bitwise equality of the images (so +0 and -0 differ).
    friend bool operator==(const TExtended& a, const TExtended& b) = default;

private:
    uint64_t FSignificand = 0;
    uint16_t FSignExponent = 0;
};
