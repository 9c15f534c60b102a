/*
 * Checks TExtended, a software model of the 80-bit x87 extended format, against results worked out
 * by hand. It covers conversion from integers and to the ten-byte image, addition, subtraction and
 * division rounded to nearest with ties to even, rounding to int64 and exact scaling by powers of
 * two. When KR_HAVE_X87_REFERENCE is defined, each hand-derived case also runs on the x87 unit
 * inside a scope set to 64-bit precision and round-to-nearest. Two randomized tests then compare
 * hundreds of thousands of operations with that hardware. Values are built with the E helper and
 * compared whole, so sign, exponent and significand must all match.
 */
#include "Extended80.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <random>
#include <vector>

#include "ExtendedTestSupport.h"
#include "SysUtils.h"
#include "TestData.h"

namespace {

// Bit 63, the explicit integer bit of the x87 significand; a normalized significand has it set.
constexpr uint64_t Top = uint64_t(1) << 63;
constexpr uint64_t AllOnes = ~uint64_t(0);

const TExtended One = E(0, Top);
// A default-constructed value serves as +0, as the x - x case compares against it.
const TExtended Zero;

TEST(Extended80, ConvertsIntegersAndTheTenByteImage) {
    struct Case {
        uint64_t Value;
        const char* Image; // little-endian x87 image
    };
    // Images list the eight significand bytes low first, then the sign with the 15-bit biased
    // exponent. For 1 the significand holds only the top bit and the exponent is the bias, 16383
    // or 0x3FFF; for 3, binary 1.1 times 2, the significand starts with c0 and the exponent is
    // 0x4000.
    const Case cases[] = {
        {0, "00 00 00 00 00 00 00 00 00 00"},       {1, "00 00 00 00 00 00 00 80 ff 3f"},
        {3, "00 00 00 00 00 00 00 c0 00 40"},       {4294967295u, "00 00 00 00 ff ff ff ff 1e 40"},
        {AllOnes, "ff ff ff ff ff ff ff ff 3e 40"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Image);
        const TExtended value = TExtended::FromUInt64(c.Value);
        const std::vector<uint8_t> image = testsupport::HexBytes(c.Image);
        const std::array<uint8_t, 10> bytes = value.ToBytes();
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), image);
        EXPECT_EQ(TExtended::FromBytes(bytes), value);
        EXPECT_EQ(value.ToDouble(), double(c.Value));
    }
    const TExtended negativeHalf = E(-1, Top, true);
    EXPECT_TRUE(negativeHalf.IsNegative());
    // 0x3FFE is one below the bias, a factor of 2^-1; adding the sign bit makes the top image byte
    // 0xBF.
    EXPECT_EQ(negativeHalf.BiasedExponent(), 0x3FFE);
    EXPECT_EQ(negativeHalf.ToBytes()[9], 0xBF);
    EXPECT_EQ(negativeHalf.ToDouble(), -0.5);
    EXPECT_EQ(-negativeHalf, E(-1, Top));
}

struct OperationCase {
    const char* Label;
    TExtended A;
    char Op;
    TExtended B;
    TExtended Expected;
};

// Any operator other than + or - divides.
TExtended Apply(const TExtended& a, char op, const TExtended& b) {
    switch (op) {
    case '+':
        return a + b;
    case '-':
        return a - b;
    default:
        return a / b;
    }
}

#ifdef KR_HAVE_X87_REFERENCE
long double ApplyX87(long double a, char op, long double b) {
    switch (op) {
    case '+':
        return a + b;
    case '-':
        return a - b;
    default:
        return a / b;
    }
}
#endif

void CheckCases(const std::vector<OperationCase>& cases) {
#ifdef KR_HAVE_X87_REFERENCE
    // Holds the x87 unit at 64-bit precision for the whole loop, so the long double reference
    // rounds to the same 64-bit significand.
    x87::TExtendedPrecisionScope precision;
#endif
    for (const OperationCase& c : cases) {
        SCOPED_TRACE(c.Label);
        EXPECT_EQ(Apply(c.A, c.Op, c.B), c.Expected);
#ifdef KR_HAVE_X87_REFERENCE
        // The hand-derived result is also what the x87 unit gives.
        EXPECT_EQ(x87::FromLongDouble(ApplyX87(x87::ToLongDouble(c.A), c.Op, x87::ToLongDouble(c.B))), c.Expected);
#endif
    }
}

TEST(Extended80, AdditionAndSubtractionRoundToNearestEven) {
    // Below 1 representable values are 2^-64 apart, above it 2^-63. So 1 - 2^-65 lies exactly
    // midway between 1 - 2^-64, whose all-ones significand is odd, and the even 1, and rounds to
    // 1. Adding 2^-128 to the subtrahend puts the result below the midpoint, so the odd neighbour
    // wins.
    CheckCases({
        // Ties and near-ties below 1, where the spacing halves.
        {"1 - 2^-64 is exact", One, '-', E(-64, Top), E(-1, AllOnes)},
        {"1 - 2^-65 ties to 1", One, '-', E(-65, Top), One},
        {"1 - (2^-65 + 2^-128): the sticky bit breaks the tie", One, '-', E(-65, Top | 1), E(-1, AllOnes)},
        {"1 - 2^-200 rounds back to 1", One, '-', E(-200, Top), One},
        {"1 - (2^-64 - 2^-128): exponents 65 apart", One, '-', E(-65, AllOnes), E(-1, AllOnes)},
        {"(1 + 2^-62) - (2^-64 + 2^-127): below the tie, down to odd", E(0, Top | 2), '-', E(-64, Top | 1),
         E(0, Top | 1)},
        {"(1 + 2^-63) - 2^-64 ties to even 1", E(0, Top | 1), '-', E(-64, Top), One},
        {"(1 + 2^-62) - 2^-64 ties to even 1 + 2^-62", E(0, Top | 2), '-', E(-64, Top), E(0, Top | 2)},
        // Cancellation.
        {"(1 + 2^-63) - 1", E(0, Top | 1), '-', One, E(-63, Top)},
        {"1 - (1 - 2^-64)", One, '-', E(-1, AllOnes), E(-64, Top)},
        {"x - x is +0", E(-5, 0x923456789ABCDEF1), '-', E(-5, 0x923456789ABCDEF1), Zero},
        {"0.75 - 0.5 exponents one apart", E(-1, 0xC000000000000000), '-', E(-1, Top), E(-2, Top)},
        {"2^-10 - 0.75 is negative", E(-10, Top), '-', E(-1, 0xC000000000000000), E(-1, 0xBFC0000000000000, true)},
        // Additions that carry into a new exponent.
        {"(2 - 2^-63) + 2^-63", E(0, AllOnes), '+', E(-63, Top), E(1, Top)},
        {"(2 - 2^-63) + 2^-64 ties to even 2", E(0, AllOnes), '+', E(-64, Top), E(1, Top)},
        {"1 + 2^-64 ties to 1", One, '+', E(-64, Top), One},
        {"1 + 3 * 2^-64 ties up to 1 + 2^-62", One, '+', E(-63, 0xC000000000000000), E(0, Top | 2)},
        {"(1 - 2^-64) + (1 - 2^-64) is exact", E(-1, AllOnes), '+', E(-1, AllOnes), E(0, AllOnes)},
        // A negative draw made positive by adding 1.
        {"-2^-70 + 1 rounds to 1", E(-70, Top, true), '+', One, One},
        {"-2^-65 + 1 ties to 1", E(-65, Top, true), '+', One, One},
        {"-(2^-65 + 2^-128) + 1", E(-65, Top | 1, true), '+', One, E(-1, AllOnes)},
        {"-0.75 + 1", E(-1, 0xC000000000000000, true), '+', One, E(-2, Top)},
        {"-(1 - 2^-64) + 1", E(-1, AllOnes, true), '+', One, E(-64, Top)},
        // Zeros.
        {"0 - 0", Zero, '-', Zero, Zero},
        {"0 - 0.5", Zero, '-', E(-1, Top), E(-1, Top, true)},
        {"0.5 - 0", E(-1, Top), '-', Zero, E(-1, Top)},
        {"-0 + -0", -Zero, '+', -Zero, -Zero},
        {"-0 + 0", -Zero, '+', Zero, Zero},
    });
}

TEST(Extended80, DivisionRoundsTheQuotientOnce) {
    const TExtended divisor = TExtended::FromUInt64(4294967295u);
    // 1 / (2^32 - 1) equals 2^-32 (1 + 2^-32 + 2^-64 + ...): the 64 kept bits are
    // 0x8000000080000000, the next bit is 1 and the rest is not zero, so it rounds up to ...0001.
    CheckCases({
        // x / (2^32 - 1) repeats the 32 bits of x forever: the 65th bit decides, never a tie.
        {"1 / 4294967295 rounds up", TExtended::FromUInt64(1), '/', divisor, E(-32, 0x8000000080000001)},
        {"2^31 / 4294967295", TExtended::FromUInt64(0x80000000u), '/', divisor, E(-1, 0x8000000080000001)},
        {"4294967294 / 4294967295", TExtended::FromUInt64(4294967294u), '/', divisor, E(-1, 0xFFFFFFFEFFFFFFFF)},
        {"4294967295 / 4294967295 is exactly 1", divisor, '/', divisor, One},
        {"0 / 4294967295 is +0", Zero, '/', divisor, Zero},
        {"0x2C6F93D1 / 4294967295", TExtended::FromUInt64(0x2C6F93D1u), '/', divisor, E(-3, 0xB1BE4F44B1BE4F45)},
        {"1 / 3", One, '/', TExtended::FromUInt64(3), E(-2, 0xAAAAAAAAAAAAAAAB)},
        {"2 / 3", TExtended::FromUInt64(2), '/', TExtended::FromUInt64(3), E(-1, 0xAAAAAAAAAAAAAAAB)},
        {"-1 / 0.5", E(0, Top, true), '/', E(-1, Top), E(1, Top, true)},
        {"(2 - 2^-63) / (1 + 2^-63)", E(0, AllOnes), '/', E(0, Top | 1), E(0, AllOnes - 2)},
    });
    // Division by zero throws instead of giving an infinity.
    EXPECT_THROW(One / Zero, EAssertionFailed);
}

TEST(Extended80, RoundsToIntegersTiesToEven) {
    struct Case {
        const char* Label;
        TExtended Value;
        int64_t Expected;
    };
    // Values out of range, including 2^63 - 0.5, which ties up to the even 2^63, must come back as
    // INT64_MIN; the reference build expects llrint on the x87 unit to agree.
    const Case cases[] = {
        {"0", Zero, 0},
        {"2^-80", E(-80, Top), 0},
        {"0.5 ties to 0", E(-1, Top), 0},
        {"0.5 + 2^-64 rounds up", E(-1, Top | 1), 1},
        {"0.75", E(-1, 0xC000000000000000), 1},
        {"1.5 ties to 2", E(0, 0xC000000000000000), 2},
        {"2.5 ties to 2", E(1, 0xA000000000000000), 2},
        {"-2.5 ties to -2", E(1, 0xA000000000000000, true), -2},
        {"2^32 - 0.5 ties to 2^32", E(31, 0xFFFFFFFF80000000), int64_t(1) << 32},
        {"2^32 - 1.5 ties to 2^32 - 2", E(31, 0xFFFFFFFE80000000), (int64_t(1) << 32) - 2},
        {"2^62 + 0.5 ties to 2^62", E(62, Top | 1), int64_t(1) << 62},
        {"2^62 + 1.5 ties to 2^62 + 2", E(62, Top | 3), (int64_t(1) << 62) + 2},
        {"2^63 - 1", E(62, AllOnes - 1), INT64_MAX},
        {"2^63 - 0.5 ties up out of range", E(62, AllOnes), INT64_MIN},
        {"2^63 is out of range", E(63, Top), INT64_MIN},
        {"-2^63", E(63, Top, true), INT64_MIN},
    };
#ifdef KR_HAVE_X87_REFERENCE
    x87::TExtendedPrecisionScope precision;
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        EXPECT_EQ(c.Value.RoundToInt64(), c.Expected);
#ifdef KR_HAVE_X87_REFERENCE
        EXPECT_EQ(std::llrint(x87::ToLongDouble(c.Value)), c.Expected);
#endif
    }
}

TEST(Extended80, ScalingByPowersOfTwoIsExact) {
    const TExtended value = E(-3, 0xB1BE4F44B1BE4F45);
    EXPECT_EQ(value.ScaleByPowerOfTwo(32), E(29, 0xB1BE4F44B1BE4F45));
    EXPECT_EQ(value.ScaleByPowerOfTwo(-100), E(-103, 0xB1BE4F44B1BE4F45));
    EXPECT_EQ(Zero.ScaleByPowerOfTwo(32), Zero);
    // The unbiased exponent cannot go beyond about 16383 either way, so a shift of 20000 cannot be
    // represented and throws.
    EXPECT_THROW(value.ScaleByPowerOfTwo(20000), EAssertionFailed);
    EXPECT_THROW(value.ScaleByPowerOfTwo(-20000), EAssertionFailed);
}

#ifdef KR_HAVE_X87_REFERENCE

// Operands in the generator's range and below, with exponent gaps around the guard-bit boundaries
// and significands with the bit patterns where carries, ties and sticky bits happen.
class TOperandSource {
public:
    TExtended Next(int minExponent, int maxExponent) {
        std::uniform_int_distribution<int> exponent(minExponent, maxExponent);
        // Random exponent within the bounds, one of the patterned significands and a random sign.
        return E(exponent(FRandom), Significand(), FRandom() & 1);
    }
    TExtended Below(const TExtended& other) {
        static const int gaps[] = {0, 1, 2, 3, 31, 32, 33, 62, 63, 64, 65, 66, 126, 127, 128, 129, 200};
        // Half the time one of the listed gaps, near 32, 64 and 128 bits where carries, ties and
        // sticky bits change, otherwise any gap from 0 to 139.
        const int gap = (FRandom() & 1) ? gaps[FRandom() % std::size(gaps)] : int(FRandom() % 140);
        return E(other.Exponent() - gap, Significand(), FRandom() & 1);
    }

private:
    uint64_t Significand() {
        // OR-ing in Top keeps every draw normalized, and cases 4 and 5 only touch bits below 63,
        // so no significand, and so no divisor, is ever zero.
        const uint64_t random = FRandom() | Top;
        switch (FRandom() % 8) {
        case 0:
            return Top;
        case 1:
            return AllOnes;
        case 2:
            return Top | (FRandom() & 3);
        case 3:
            return AllOnes - (FRandom() & 3);
        case 4:
            return random & ~((uint64_t(1) << (FRandom() % 64)) - 1); // trailing zeros
        case 5:
            return random | ((uint64_t(1) << (FRandom() % 64)) - 1); // trailing ones
        default:
            return random;
        }
    }
    // Fixed seed, so a failure repeats with the same operands on every run.
    std::mt19937_64 FRandom{20240611};
};

TEST(Extended80X87, OperationsMatchTheX87UnitOnRandomOperands) {
    x87::TExtendedPrecisionScope precision;
    ASSERT_EQ(x87::ControlWord() & x87::PrecisionAndRoundingBits, x87::Precision64RoundNearest);
    TOperandSource source;
    for (int i = 0; i < 300000; ++i) {
        const TExtended a = source.Next(-70, 2);
        // Odd iterations take b below a by a chosen exponent gap; even ones draw both operands
        // independently.
        const TExtended b = (i & 1) ? source.Below(a) : source.Next(-70, 2);
        const long double x = x87::ToLongDouble(a);
        const long double y = x87::ToLongDouble(b);
        // ASSERT stops at the first mismatch and prints both operands, instead of letting
        // thousands of failures follow it.
        ASSERT_EQ(a + b, x87::FromLongDouble(x + y))
            << ::testing::PrintToString(a) << " + " << ::testing::PrintToString(b);
        ASSERT_EQ(a - b, x87::FromLongDouble(x - y))
            << ::testing::PrintToString(a) << " - " << ::testing::PrintToString(b);
        ASSERT_EQ(b - a, x87::FromLongDouble(y - x))
            << ::testing::PrintToString(b) << " - " << ::testing::PrintToString(a);
        ASSERT_EQ(a / b, x87::FromLongDouble(x / y))
            << ::testing::PrintToString(a) << " / " << ::testing::PrintToString(b);
        const TExtended scaled = a.ScaleByPowerOfTwo(32);
        ASSERT_EQ(scaled, x87::FromLongDouble(x * 4294967296.0L));
        // Exponents reach at most 34 after scaling by 2^32, so rounding to int64 stays in range
        // here.
        ASSERT_EQ(scaled.RoundToInt64(), std::llrint(x * 4294967296.0L)) << ::testing::PrintToString(scaled);
    }
}

TEST(Extended80X87, EverySeedQuotientMatchesTheX87Unit) {
    x87::TExtendedPrecisionScope precision;
    const TExtended divisor = TExtended::FromUInt64(4294967295u);
    std::mt19937 random(7);
    // Edge numerators first, then 200000 draws from a seeded generator; each quotient by 2^32 - 1
    // must match the hardware's long double division.
    std::vector<uint32_t> numerators = {0, 1, 2, 3, 0x7FFFFFFF, 0x80000000, 0x80000001, 0xFFFFFFFE, 0xFFFFFFFF};
    for (int i = 0; i < 200000; ++i)
        numerators.push_back(random());
    for (uint32_t x : numerators)
        ASSERT_EQ(TExtended::FromUInt64(x) / divisor, x87::FromLongDouble(static_cast<long double>(x) / 4294967295.0L))
            << x;
}

#endif

} // namespace
