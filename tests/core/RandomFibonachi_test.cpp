/*
 * Tests TRandomGenerator, a subtractive generator over 100 TExtended slots. Seeding runs x = x *
 * Multiplier + Increment modulo 2^32 from the seed, fills slots 0 to 96 with x / 4294967295, and
 * leaves the index at 96. Each draw moves the index on by one modulo 100 and stores slot(index +
 * 3) minus slot(index + 67), with one added if that is negative. MaskOf rounds the value times
 * 2^32 to nearest, ties to even, so results of 2^32 give 0. NextMask follows MaskOf of each value,
 * checked against stored mask streams and, where available, the x87 unit.
 */
#include "RandomFibonachi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "ExtendedTestSupport.h"
#include "SysUtils.h"
#include "TestData.h"

namespace {

constexpr uint64_t Top = uint64_t(1) << 63;
constexpr uint64_t AllOnes = ~uint64_t(0);
// The seeding recurrence works modulo 2^32: x = x * Multiplier + Increment.
constexpr uint32_t Multiplier = 1664525u;
constexpr uint32_t Increment = 1013904223u;

const TExtended One = E(0, Top);

// One hex mask per line, blank lines skipped; a missing file yields an empty vector, which the
// size assertion then catches.
std::vector<uint32_t> ReadMasks(const std::string& name) {
    std::ifstream in(testsupport::DataPath("masks/" + name));
    std::vector<uint32_t> masks;
    std::string line;
    while (std::getline(in, line))
        if (!line.empty())
            masks.push_back(uint32_t(std::stoul(line, nullptr, 16)));
    return masks;
}

// The seed whose first seeding step gives x: the seeding recurrence run backwards once.
uint32_t SeedBefore(uint32_t x) {
    // An odd number is its own inverse modulo 8, so three low bits start correct. Each step
    // doubles them: 3, 6, 12, 24, 48, 96, well over 32.
    uint32_t inverse = Multiplier; // Newton's iteration for the inverse modulo 2^32 of an odd number
    for (int i = 0; i < 5; ++i)
        inverse *= 2u - Multiplier * inverse;
    // Undoes x = seed * Multiplier + Increment.
    return (x - Increment) * inverse;
}

// Each seed's file is named by its eight uppercase hex digits and must hold 2048 masks.
TEST(RandomGenerator, ReproducesTheReferenceMaskStreams) {
    const uint32_t seeds[] = {0x00000000, 0x00000001, 0x2C6F93D1, 0x80000000, 0xFFFFFFFF};
    for (uint32_t seed : seeds) {
        const std::string name = Format("%08X.txt", seed);
        SCOPED_TRACE(name);
        const std::vector<uint32_t> expected = ReadMasks(name);
        ASSERT_EQ(expected.size(), 2048u);
        TRandomGenerator generator(seed);
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(generator.NextMask(), expected[i]) << "mask " << i;
    }
}

TEST(RandomGenerator, SeedingFillsSlots0To96WithQuotientsOfTheRecurrence) {
    TRandomGenerator generator(0x2C6F93D1);
    EXPECT_EQ(generator.Index(), 96);
    // x1 = 0x6267BAFC and x97 = 0x4EBF3ADC, divided by 4294967295 and rounded to 64 bits.
    EXPECT_EQ(generator.Slot(0), E(-2, 0xC4CF75F8C4CF75F9));
    EXPECT_EQ(generator.Slot(96), E(-2, 0x9D7E75B89D7E75B9));
    for (int i = 0; i < 97; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(generator.Slot(i).IsNegative());
        EXPECT_LE(generator.Slot(i).Exponent(), 0);
    }
    // Slots run 0 to 99; indices outside throw.
    EXPECT_THROW(generator.Slot(100), EAssertionFailed);
    EXPECT_THROW(generator.Slot(-1), EAssertionFailed);
}

TEST(RandomGenerator, DrawsWriteSlots97To99ThenWrapToSlot0) {
    struct Draw {
        int Written;
        int A; // the value 97 draws back
        int B; // the value 33 draws back
    };
    // Draw 4 writes slot 0 from slots 3 and 67. Draw 37 writes slot 33 and reads slot 0, which
    // draw 4 has already rewritten.
    const Draw draws[] = {{97, 0, 64}, {98, 1, 65}, {99, 2, 66}, {0, 3, 67}, {1, 4, 68}, {32, 35, 99}, {33, 36, 0}};
    TRandomGenerator generator(0x80000000);
    int drawn = 0;
    for (const Draw& d : draws) {
        SCOPED_TRACE(d.Written);
        const int number = d.Written >= 97 ? d.Written - 96 : d.Written + 4; // draw n writes slot (96 + n) % 100
        // Stops one draw short, so the expected value uses the slots as the next draw will find
        // them.
        for (; drawn < number - 1; ++drawn)
            generator.NextValue();
        TExtended expected = generator.Slot(d.A) - generator.Slot(d.B);
        // A negative difference wraps into range by adding one.
        if (expected.IsBelowZero())
            expected = expected + One;
        const TExtended value = generator.NextValue();
        ++drawn;
        EXPECT_EQ(generator.Index(), d.Written);
        EXPECT_EQ(value, expected);
        EXPECT_EQ(generator.Slot(d.Written), value);
        EXPECT_FALSE(value.IsNegative());
        EXPECT_LE(value.Exponent(), 0);
    }
}

TEST(RandomGenerator, ValuesOfOneAndThoseRoundingTo2Pow32GiveMaskZero) {
    struct Case {
        const char* Label;
        TExtended Value;
        uint32_t Mask;
    };
    const Case cases[] = {
        {"0", TExtended(), 0},
        {"1", One, 0},
        {"1 - 2^-64 rounds up to 2^32", E(-1, AllOnes), 0},
        {"1 - 2^-33 ties to even 2^32", E(-1, 0xFFFFFFFF80000000), 0},
        {"1 - 3 * 2^-33 ties to even 2^32 - 2", E(-1, 0xFFFFFFFE80000000), 0xFFFFFFFE},
        {"1 - 2^-32", E(-1, 0xFFFFFFFF00000000), 0xFFFFFFFF},
        {"0.5", E(-1, Top), 0x80000000},
        {"2^-33 ties to 0", E(-33, Top), 0},
        {"3 * 2^-33 ties to 2", E(-32, 0xC000000000000000), 2},
        {"2^-33 + 2^-96 rounds up", E(-33, Top | 1), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        EXPECT_EQ(TRandomGenerator::MaskOf(c.Value), c.Mask);
    }

    // x = 4294967295 seeds exactly 1; the first draw reads it from slot 0.
    const uint32_t seed = SeedBefore(0xFFFFFFFF);
    ASSERT_EQ(seed * Multiplier + Increment, 0xFFFFFFFFu);
    TRandomGenerator generator(seed);
    EXPECT_EQ(generator.Slot(0), One);
    EXPECT_EQ(TRandomGenerator::MaskOf(generator.Slot(0)), 0u);
    const TExtended expected = One - generator.Slot(64);
    EXPECT_EQ(generator.NextValue(), expected);
}

// Reseeding a used generator resets the index to 96 and restarts exactly the stream of a fresh
// generator. Its masks must also equal MaskOf of the matching values.
TEST(RandomGenerator, ReseedingRestartsTheStreamAndMasksFollowTheValues) {
    TRandomGenerator used(0x12345678);
    for (int i = 0; i < 250; ++i)
        used.NextMask();
    used.SetSeed(0x2C6F93D1);
    EXPECT_EQ(used.Index(), 96);
    TRandomGenerator fresh(0x2C6F93D1);
    TRandomGenerator values(0x2C6F93D1);
    for (int i = 0; i < 1000; ++i) {
        const uint32_t mask = used.NextMask();
        ASSERT_EQ(mask, fresh.NextMask()) << i;
        ASSERT_EQ(mask, TRandomGenerator::MaskOf(values.NextValue())) << i;
    }
}

#ifdef KR_HAVE_X87_REFERENCE

// The generator written with the x87 unit's own extended type.
class TX87Generator {
public:
    // Same seeding as the generator, computed in long double.
    explicit TX87Generator(uint32_t seed) {
        uint32_t x = seed;
        for (int i = 0; i < 97; ++i) {
            x = x * Multiplier + Increment;
            FSlots[i] = static_cast<long double>(x) / 4294967295.0L;
        }
    }
    long double NextValue() {
        FIndex = (FIndex + 1) % 100;
        // Reads slots index + 3 and index + 67, modulo 100, after advancing the index.
        long double v = FSlots[(FIndex + 3) % 100] - FSlots[(FIndex + 67) % 100];
        if (v < 0)
            v = v + 1.0L;
        FSlots[FIndex] = v;
        return v;
    }
    long double Slot(int i) const { return FSlots[i]; }

private:
    long double FSlots[100] = {};
    int FIndex = 96;
};

// Under 64-bit precision and round-to-nearest, every seeded slot and a million draws per seed must
// match the reference bit for bit. The seed list includes SeedBefore(0xFFFFFFFF), whose slot 0 is
// exactly one.
TEST(RandomGeneratorX87, AMillionDrawsPerSeedMatchTheX87UnitBitForBit) {
    x87::TExtendedPrecisionScope precision;
    ASSERT_EQ(x87::ControlWord() & x87::PrecisionAndRoundingBits, x87::Precision64RoundNearest);
    const uint32_t seeds[] = {0x00000000, 0xFFFFFFFF, 0x00000001, 0x80000000, 0x2C6F93D1,
                              0x7FFFFFFF, 0x9E3779B9, 0x5D1C0A47, 0xC0FFEE11, SeedBefore(0xFFFFFFFF)};
    for (uint32_t seed : seeds) {
        SCOPED_TRACE(Format("seed %08X", seed));
        TRandomGenerator generator(seed);
        TX87Generator reference(seed);
        for (int i = 0; i < 97; ++i)
            ASSERT_EQ(generator.Slot(i), x87::FromLongDouble(reference.Slot(i))) << "slot " << i;
        for (int n = 1; n <= 1000000; ++n) {
            const long double expected = reference.NextValue();
            const TExtended value = generator.NextValue();
            ASSERT_EQ(value, x87::FromLongDouble(expected)) << "draw " << n;
            // llrint rounds to nearest even under this control word. Casting to uint32_t takes the
            // result modulo 2^32, so 2^32 gives 0 as MaskOf does.
            ASSERT_EQ(TRandomGenerator::MaskOf(value), uint32_t(std::llrint(expected * 4294967296.0L))) << "draw " << n;
        }
    }
}

#endif

} // namespace
