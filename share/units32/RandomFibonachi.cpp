#include "RandomFibonachi.h"

#include "SysUtils.h"

// Why no denormals: every seeded value is 0 or at least 1/4294967295 > 2^-32, so its exponent is at
// least -32 and it is a multiple of 2^-95. Sums and differences of multiples of 2^-95 (1 included) are
// multiples of 2^-95, and rounding one to 64 bits either leaves it exact or moves it to a coarser grid.
// So every value the generator ever holds is 0 or at least 2^-95 in magnitude, and at most 1: far
// from the denormal range (below 2^-16382) and from overflow, which is why TExtended models neither.

namespace {

constexpr int SeededSlots = 97;
constexpr int ShortLag = 3; // slot[i+3] is the value produced 97 draws back
constexpr int LongLag = 67; // slot[i+67] is the value produced 33 draws back

} // namespace

TRandomGenerator::TRandomGenerator(uint32_t seed) {
    SetSeed(seed);
}

void TRandomGenerator::SetSeed(uint32_t seed) {
    // The x87 unit would be reset here to round to nearest with a 64-bit significand; TExtended always
    // rounds so, and there is no floating-point unit state to change.
    static const TExtended divisor = TExtended::FromUInt64(4294967295u);
    FSlots.fill(TExtended());
    uint32_t x = seed;
    for (int i = 0; i < SeededSlots; ++i) {
        x = x * 1664525u + 1013904223u; // modulo 2^32 by unsigned wrap-around
        FSlots[i] = TExtended::FromUInt64(x) / divisor;
    }
    FIndex = SeededSlots - 1;
}

TExtended TRandomGenerator::NextValue() {
    FIndex = FIndex == SlotCount - 1 ? 0 : FIndex + 1;
    int a = FIndex + ShortLag;
    if (a >= SlotCount)
        a -= SlotCount;
    int b = FIndex + LongLag;
    if (b >= SlotCount)
        b -= SlotCount;
    TExtended v = FSlots[a] - FSlots[b];
    if (v.IsBelowZero())
        v = v + TExtended::FromFields(false, TExtended::ExponentBias, uint64_t(1) << 63);
    FSlots[FIndex] = v;
    return v;
}

uint32_t TRandomGenerator::NextMask() {
    return MaskOf(NextValue());
}

uint32_t TRandomGenerator::MaskOf(const TExtended& value) {
    // The product with 2^32 is exact; only the conversion to an integer rounds.
    return uint32_t(uint64_t(value.ScaleByPowerOfTwo(32).RoundToInt64()));
}

const TExtended& TRandomGenerator::Slot(int index) const {
    KR_ASSERT(index >= 0 && index < SlotCount, "TRandomGenerator: slot index out of range");
    return FSlots[index];
}
