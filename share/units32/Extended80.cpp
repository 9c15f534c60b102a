#include "Extended80.h"

#include <bit>
#include <cmath>

#include "SysUtils.h"

namespace {

constexpr uint64_t TopBit = uint64_t(1) << 63;
constexpr int MaxBiasedExponent = 0x7FFE; // 0x7FFF is infinity and NaN

// A 128-bit intermediate: the 64-bit significand in Hi, and below it 64 guard bits whose lowest
// one is jammed with everything shifted out further down (sticky).
struct TWide {
    uint64_t Hi;
    uint64_t Lo;
};

// significand * 2^-shift, as a TWide whose Hi lines up with an unshifted significand.
// The sticky jam keeps the rounding exact: the final rounding position is at least 62 bits above
// the jammed bit, so the jammed and the exact value always fall between the same two rounding boundaries.
TWide ShiftRightSticky(uint64_t significand, int shift) {
    if (shift < 64) // two steps keep the left shift below 64 also for shift 0
        return {significand >> shift, (significand << (63 - shift)) << 1};
    if (shift == 64)
        return {0, significand};
    if (shift < 128) {
        const uint64_t lost = significand << (128 - shift);
        return {0, (significand >> (shift - 64)) | (lost != 0 ? 1u : 0u)};
    }
    return {0, significand != 0 ? 1u : 0u};
}

// Rounds a normalised wide significand (top bit of Hi set) to 64 bits, ties to even, and packs it.
TExtended RoundAndPack(bool negative, int biasedExponent, TWide wide) {
    // Computed rather than branched on: the draws round up and down at random.
    const uint64_t roundUp = uint64_t(wide.Lo > TopBit) | (uint64_t(wide.Lo == TopBit) & wide.Hi);
    uint64_t significand = wide.Hi + roundUp;
    if (significand == 0) [[unlikely]] { // carried out of all 64 bits: 1.111...1 rounded up to 10.000...0
        significand = TopBit;
        ++biasedExponent;
    }
    KR_ASSERT(biasedExponent >= 1 && biasedExponent <= MaxBiasedExponent, "TExtended: result outside the normal range");
    return TExtended::FromFields(negative, uint16_t(biasedExponent), significand);
}

TExtended SignedZero(bool negative) {
    return TExtended::FromFields(negative, 0, 0);
}

} // namespace

TExtended TExtended::FromUInt64(uint64_t value) {
    if (value == 0)
        return TExtended();
    const int leadingZeros = std::countl_zero(value);
    return FromFields(false, uint16_t(ExponentBias + 63 - leadingZeros), value << leadingZeros);
}

TExtended TExtended::FromBytes(const std::array<uint8_t, 10>& bytes) {
    TExtended result;
    for (int i = 7; i >= 0; --i)
        result.FSignificand = (result.FSignificand << 8) | bytes[i];
    result.FSignExponent = uint16_t(bytes[8] | (bytes[9] << 8));
    return result;
}

TExtended TExtended::FromFields(bool negative, uint16_t biasedExponent, uint64_t significand) {
    TExtended result;
    result.FSignificand = significand;
    result.FSignExponent = uint16_t((negative ? 0x8000u : 0u) | (biasedExponent & 0x7FFFu));
    return result;
}

std::array<uint8_t, 10> TExtended::ToBytes() const {
    std::array<uint8_t, 10> bytes{};
    for (int i = 0; i < 8; ++i)
        bytes[i] = uint8_t(FSignificand >> (8 * i));
    bytes[8] = uint8_t(FSignExponent);
    bytes[9] = uint8_t(FSignExponent >> 8);
    return bytes;
}

double TExtended::ToDouble() const {
    if (IsZero())
        return IsNegative() ? -0.0 : 0.0;
    // One rounding (uint64 to double); the scaling is exact within double's normal range.
    const double magnitude = std::ldexp(double(FSignificand), Exponent() - 63);
    return IsNegative() ? -magnitude : magnitude;
}

TExtended TExtended::operator-() const {
    TExtended result = *this;
    result.FSignExponent ^= 0x8000u;
    return result;
}

TExtended operator+(const TExtended& a, const TExtended& b) {
    if (b.IsZero()) {
        if (a.IsZero()) // -0 only from -0 + -0 when rounding to nearest
            return SignedZero(a.IsNegative() && b.IsNegative());
        return a;
    }
    if (a.IsZero())
        return b;

    // big has the larger magnitude, so a subtraction cannot borrow.
    const bool swap = (int(a.BiasedExponent() < b.BiasedExponent()) |
                       (int(a.BiasedExponent() == b.BiasedExponent()) & int(a.FSignificand < b.FSignificand))) != 0;
    const TExtended big = swap ? b : a;
    const TExtended small = swap ? a : b;

    int exponent = big.BiasedExponent();
    const TWide addend = ShiftRightSticky(small.FSignificand, exponent - small.BiasedExponent());
    TWide wide;
    if (big.IsNegative() == small.IsNegative()) {
        wide.Lo = addend.Lo; // the big operand has nothing below its significand
        wide.Hi = big.FSignificand + addend.Hi;
        if (wide.Hi < addend.Hi) { // carry: one more integer bit, shift it back in
            wide.Lo = (wide.Lo >> 1) | (wide.Lo & 1) | (wide.Hi << 63);
            wide.Hi = (wide.Hi >> 1) | TopBit;
            ++exponent;
        }
    } else {
        wide.Lo = uint64_t(0) - addend.Lo;
        wide.Hi = big.FSignificand - addend.Hi - (addend.Lo != 0 ? 1 : 0);
        if (wide.Hi == 0 && wide.Lo == 0) // exact cancellation gives +0 when rounding to nearest
            return TExtended();
        // Cancellation: a shift of more than one bit only happens when the operands' exponents differ
        // by at most one, and then nothing was lost to the sticky bit.
        if (wide.Hi == 0) [[unlikely]] {
            wide.Hi = wide.Lo;
            wide.Lo = 0;
            exponent -= 64;
        }
        const int shift = std::countl_zero(wide.Hi);
        wide.Hi = (wide.Hi << shift) | ((wide.Lo >> 1) >> (63 - shift)); // two steps: shift may be 0
        wide.Lo <<= shift;
        exponent -= shift;
    }
    return RoundAndPack(big.IsNegative(), exponent, wide);
}

TExtended operator-(const TExtended& a, const TExtended& b) {
    return a + -b;
}

TExtended operator/(const TExtended& a, const TExtended& b) {
    KR_ASSERT(!b.IsZero(), "TExtended: division by zero");
    const bool negative = a.IsNegative() != b.IsNegative();
    if (a.IsZero())
        return SignedZero(negative);

    const uint64_t divisor = b.FSignificand;
    uint64_t remainder = a.FSignificand;
    bool carry = false; // the 65th bit of the remainder after a shift
    int exponent = int(a.BiasedExponent()) - int(b.BiasedExponent()) + TExtended::ExponentBias;
    if (remainder < divisor) { // quotient below 1: start one bit further down so its first bit is 1
        carry = (remainder & TopBit) != 0;
        remainder <<= 1;
        --exponent;
    }
    // Long division: 64 quotient bits, then the rounding bit; the remainder gives the sticky bit.
    uint64_t quotient = 0;
    bool roundBit = false;
    for (int i = 0; i < 65; ++i) {
        const bool bit = carry || remainder >= divisor;
        if (bit)
            remainder -= divisor; // wraps correctly when carry is set: the true remainder is below divisor
        if (i < 64)
            quotient = (quotient << 1) | (bit ? 1 : 0);
        else
            roundBit = bit;
        carry = (remainder & TopBit) != 0;
        remainder <<= 1;
    }
    const bool sticky = remainder != 0 || carry;
    // Express rounding and sticky bits as the guard word that RoundAndPack expects.
    const TWide wide{quotient, (roundBit ? TopBit : 0) | (sticky ? 1u : 0u)};
    return RoundAndPack(negative, exponent, wide);
}

TExtended TExtended::ScaleByPowerOfTwo(int n) const {
    if (IsZero())
        return *this;
    const int exponent = int(BiasedExponent()) + n;
    KR_ASSERT(exponent >= 1 && exponent <= MaxBiasedExponent, "TExtended: result outside the normal range");
    return FromFields(IsNegative(), uint16_t(exponent), FSignificand);
}

int64_t TExtended::RoundToInt64() const {
    if (IsZero())
        return 0;
    const int exponent = Exponent();
    if (exponent >= 63)
        return INT64_MIN; // at least 2^63 in magnitude: -2^63 itself and the integer indefinite coincide
    if (exponent < -1)
        return 0;                           // below one half
    const int fractionBits = 63 - exponent; // 1 to 64
    uint64_t integer = fractionBits == 64 ? 0 : FSignificand >> fractionBits;
    const uint64_t fraction = fractionBits == 64 ? FSignificand : FSignificand & ((uint64_t(1) << fractionBits) - 1);
    const uint64_t half = uint64_t(1) << (fractionBits - 1);
    integer += uint64_t(fraction > half) | (uint64_t(fraction == half) & integer);
    if (integer >= TopBit)
        return INT64_MIN; // 2^63 after rounding: out of range either way
    return IsNegative() ? -int64_t(integer) : int64_t(integer);
}
