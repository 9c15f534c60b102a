// Test helpers for TExtended: exact construction, printing, and the x87 unit of this machine as the
// reference, available where long double is the 80-bit x87 type (x86 with GCC or Clang).
#pragma once

#include <cfloat>
#include <cstdint>
#include <iomanip>
#include <ostream>

#include "Extended80.h"

// significand * 2^(exponent - 63), so E(0, 1ull << 63) is 1.
inline TExtended E(int exponent, uint64_t significand, bool negative = false) {
    return TExtended::FromFields(negative, uint16_t(exponent + TExtended::ExponentBias), significand);
}

inline void PrintTo(const TExtended& value, std::ostream* os) {
    *os << (value.IsNegative() ? "-" : "+") << "0x" << std::hex << std::setw(16) << std::setfill('0')
        << value.Significand() << std::dec << "*2^(" << value.Exponent() << "-63) (" << value.ToDouble() << ")";
}

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__) && LDBL_MANT_DIG == 64
#define KR_HAVE_X87_REFERENCE 1

#include <array>
#include <cstring>

namespace x87 {

inline uint16_t ControlWord() {
    uint16_t word;
    __asm__ volatile("fnstcw %0" : "=m"(word));
    return word;
}

inline void SetControlWord(uint16_t word) {
    __asm__ volatile("fldcw %0" : : "m"(word));
}

constexpr uint16_t PrecisionAndRoundingBits = 0x0F00;
constexpr uint16_t Precision64RoundNearest = 0x0300;
constexpr uint16_t ExceptionMaskBits = 0x003F;

// Puts the unit into the state the generator assumes (64-bit significand, round to nearest even,
// exceptions masked) for the scope, whatever the runtime left there.
class TExtendedPrecisionScope {
public:
    TExtendedPrecisionScope() : FSaved(ControlWord()) {
        SetControlWord(uint16_t((FSaved & ~PrecisionAndRoundingBits) | Precision64RoundNearest | ExceptionMaskBits));
    }
    ~TExtendedPrecisionScope() { SetControlWord(FSaved); }
    TExtendedPrecisionScope(const TExtendedPrecisionScope&) = delete;
    TExtendedPrecisionScope& operator=(const TExtendedPrecisionScope&) = delete;

private:
    uint16_t FSaved;
};

inline TExtended FromLongDouble(long double value) {
    std::array<uint8_t, 10> bytes;
    std::memcpy(bytes.data(), &value, bytes.size());
    return TExtended::FromBytes(bytes);
}

inline long double ToLongDouble(const TExtended& value) {
    long double result = 0;
    const std::array<uint8_t, 10> bytes = value.ToBytes();
    std::memcpy(&result, bytes.data(), bytes.size());
    return result;
}

} // namespace x87

#endif
