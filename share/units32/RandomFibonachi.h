// Lagged Fibonacci generator over 80-bit extended values: the mask stream of the settings file scrambling.
#pragma once

#include <array>
#include <cstdint>

#include "Extended80.h"

class TRandomGenerator {
public:
    static constexpr int SlotCount = 100;

    // Seeds with SetSeed (a helper's signed 32-bit seed, taken as unsigned).
    explicit TRandomGenerator(uint32_t seed);

    // Fills slots 0 to 96 from the seed; the next draw writes slot 97.
    void SetSeed(uint32_t seed);
    // The next value, from 0 to 1 inclusive: slot[i+3] - slot[i+67] (plus 1 if negative), stored in slot i.
    TExtended NextValue();
    // The mask of one 4-byte word: NextValue scaled to 2^32 and rounded, modulo 2^32.
    uint32_t NextMask();

    // The mask a value gives: value * 2^32 rounded to the nearest integer (ties to even), modulo 2^32.
    static uint32_t MaskOf(const TExtended& value);

    // The slot written by the latest draw (96 right after seeding).
    int32_t Index() const { return FIndex; }
    // Read-only view of a slot, 0 to 99.
    const TExtended& Slot(int index) const;

private:
    std::array<TExtended, SlotCount> FSlots{};
    int32_t FIndex = 0;
};
