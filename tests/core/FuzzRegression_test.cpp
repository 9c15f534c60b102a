// Replays every input that once made a fuzz target fail, and runs the targets on their seeds.
#include "DifferentialLzh.h"
#include "FuzzTargets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "TestData.h"

using testsupport::DataPath;
using testsupport::ReadBytes;

namespace {

struct TTarget {
    const char* name;
    void (*run)(const uint8_t*, size_t);
};

const TTarget kTargets[] = {
    {"LoadSettings", fuzztargets::LoadSettings},   {"ParseTree", fuzztargets::ParseTree},
    {"ExpandLzh", fuzztargets::ExpandLzh},         {"RoundTripLzh", fuzztargets::RoundTripLzh},
    {"RoundTripTree", fuzztargets::RoundTripTree}, {"DifferentialLzh", fuzztargets::DifferentialLzh},
};

// The LZH reference files small enough for the seed corpora (as dev.sh's fuzz_corpus takes them).
const char* const kLzhSeeds[] = {"empty", "abc", "a100", "fiftynine-spaces", "sixty", "random-40k"};

} // namespace

TEST(FuzzRegression, EveryRecordedInputPasses) {
    // A missing folder must not pass as "nothing recorded". A target without inputs has no folder
    // of its own (git keeps no empty folders), but the base folder always has its README.
    const auto base = DataPath("fuzz");
    ASSERT_TRUE(std::filesystem::is_directory(base)) << base;
    for (const auto& folder : std::filesystem::directory_iterator(base)) {
        if (!folder.is_directory())
            continue;
        const std::string name = folder.path().filename().string();
        const auto target =
            std::find_if(std::begin(kTargets), std::end(kTargets), [&](const TTarget& t) { return name == t.name; });
        // Inputs in a folder named after no target would never be replayed.
        ASSERT_NE(target, std::end(kTargets)) << "no fuzz target named " << name;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
            SCOPED_TRACE(entry.path().string());
            const auto bytes = ReadBytes(entry.path());
            target->run(bytes.data(), bytes.size());
        }
    }
}

TEST(FuzzRegression, TargetsRunOnTheReferenceFiles) {
    // The seed corpora: every reference file passes through its target.
    const struct {
        const char* file;
        void (*run)(const uint8_t*, size_t);
    } seeds[] = {
        {"settings/kestrel-1234.dat", fuzztargets::LoadSettings},
        {"settings/kestrel-1234.tree", fuzztargets::ParseTree},
        {"settings/kestrel-1234.tree", fuzztargets::RoundTripTree},
        {"lzh/sixty.raw", fuzztargets::RoundTripLzh},
    };
    for (const auto& seed : seeds) {
        SCOPED_TRACE(seed.file);
        const auto bytes = ReadBytes(DataPath(seed.file));
        seed.run(bytes.data(), bytes.size());
    }
}

TEST(FuzzRegression, ExpansionTargetsDecodeTheReferenceCodes) {
    // A seed of the expansion targets is a reference code with its file's size in front; the
    // decoder must run on it and give the file back, not skip it for a size the code's first bytes
    // happen to make.
    for (const char* name : kLzhSeeds) {
        SCOPED_TRACE(name);
        const auto raw = ReadBytes(DataPath(std::string("lzh/") + name + ".raw"));
        const auto code = ReadBytes(DataPath(std::string("lzh/") + name + ".lzh"));
        const auto input = fuzztargets::WithStatedSize(static_cast<int32_t>(raw.size()), code);

        const auto expanded = fuzztargets::ExpandLzhOutput(input.data(), input.size());
        ASSERT_TRUE(expanded.has_value());
        EXPECT_EQ(*expanded, raw);

        // The differential target's options byte in front: each reader buffer takes its own way
        // through the decoder's bit input, and one run writes unbuffered.
        for (const uint8_t options : {0, 1, 2, 3 | 4}) {
            SCOPED_TRACE(static_cast<int>(options));
            auto differential = input;
            differential.insert(differential.begin(), options);
            const auto agreed = fuzztargets::DifferentialLzhOutput(differential.data(), differential.size());
            ASSERT_TRUE(agreed.has_value());
            EXPECT_EQ(*agreed, raw);
        }
    }
}

TEST(FuzzRegression, ExpansionTargetsSkipOnlySizesBeyondTheirBound) {
    // The bound is the loader's for a short code, the fuzzing limit for a long one.
    const std::vector<uint8_t> shortCode = ReadBytes(DataPath("lzh/abc.lzh"));
    const std::vector<uint8_t> longCode = ReadBytes(DataPath("lzh/random-40k.lzh"));
    const int64_t bound = 48 * static_cast<int64_t>(shortCode.size()) + 60;
    const int64_t limit = fuzztargets::kExpansionLimit;
    ASSERT_EQ(fuzztargets::ExpansionBound(static_cast<int64_t>(shortCode.size())), bound);
    ASSERT_EQ(fuzztargets::ExpansionBound(static_cast<int64_t>(longCode.size())), limit);
    const auto stating = [](int64_t size, const std::vector<uint8_t>& code) {
        return fuzztargets::WithStatedSize(static_cast<int32_t>(size), code);
    };
    const struct {
        const char* title;
        std::vector<uint8_t> input;
        bool runs;
        size_t size; // of the expansion
    } cases[] = {
        {"no stated size", {0x03, 0x00, 0x00}, false, 0},
        {"the loader's bound", stating(bound, shortCode), true, static_cast<size_t>(bound)},
        {"beyond the loader's bound", stating(bound + 1, shortCode), false, 0},
        {"the limit", stating(limit, longCode), true, static_cast<size_t>(limit)},
        {"beyond the limit", stating(limit + 1, longCode), false, 0},
        {"a negative size", stating(-3, shortCode), true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const auto expanded = fuzztargets::ExpandLzhOutput(c.input.data(), c.input.size());
        ASSERT_EQ(expanded.has_value(), c.runs);
        if (c.runs) {
            // A last match may run on past the stated size.
            EXPECT_GE(expanded->size(), c.size);
            EXPECT_LT(expanded->size(), c.size + 60);
        }
    }
    // The differential target brings a size beyond the bound into it (modulo one more than the
    // bound) instead of skipping.
    auto beyond = stating(bound + 4, shortCode);
    beyond.insert(beyond.begin(), uint8_t{0});
    const auto agreed = fuzztargets::DifferentialLzhOutput(beyond.data(), beyond.size());
    ASSERT_TRUE(agreed.has_value());
    EXPECT_EQ(*agreed, ReadBytes(DataPath("lzh/abc.raw")));
}
