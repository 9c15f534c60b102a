// The plain reference codec against the reference vectors, and the optimised codec against it.
#include "ReferenceLzh.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "LZH.h"
#include "TestData.h"

using testsupport::DataPath;
using testsupport::ReadBytes;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Compress(const Bytes& raw) {
    TMemoryStream source;
    source.Assign(raw);
    TMemoryStream target;
    TStreamReader reader(&source, 4096);
    TStreamWriter writer(&target, 4096);
    LZHCompress(&reader, &writer);
    writer.Flush();
    return target.Bytes();
}

Bytes Expand(const Bytes& code, int64_t size) {
    TMemoryStream source;
    source.Assign(code);
    TMemoryStream target;
    TStreamReader reader(&source, 4096);
    TStreamWriter writer(&target, 4096);
    LZHDecompress(&reader, &writer, size);
    writer.Flush();
    return target.Bytes();
}

TEST(ReferenceLzh, GivesTheReferenceVectors) {
    for (const char* name : {"empty", "abc", "a100", "fiftynine-spaces", "sixty", "random-40k", "words-300k"}) {
        SCOPED_TRACE(name);
        const Bytes raw = ReadBytes(DataPath(std::string("lzh/") + name + ".raw"));
        const Bytes code = ReadBytes(DataPath(std::string("lzh/") + name + ".lzh"));
        EXPECT_EQ(referencelzh::Compress(raw), code);
        EXPECT_EQ(referencelzh::Expand(code, static_cast<int64_t>(raw.size())), raw);
    }
}

// Inputs that drive the adaptive model where the optimised coder takes its shortcuts: many
// exchanges, rebuilds, deep and lopsided trees, long and overlapping matches.
std::vector<std::pair<std::string, Bytes>> ModelInputs() {
    std::mt19937 random(5);
    std::vector<std::pair<std::string, Bytes>> inputs;
    Bytes skewed;
    // Byte b with weight about 2^-b: a deep, lopsided tree that exchanges all the time.
    for (int i = 0; i < 200000; ++i) {
        int b = 0;
        while (b < 255 && random() % 2)
            ++b;
        skewed.push_back(static_cast<uint8_t>(b));
    }
    inputs.emplace_back("skewed literals", skewed);
    Bytes runs;
    // Runs of every length, so that every match length occurs, at every distance of a small window.
    while (runs.size() < 300000) {
        const size_t length = 1 + random() % 70;
        const size_t distance = 1 + random() % 5000;
        for (size_t i = 0; i < length; ++i)
            runs.push_back(runs.size() >= distance ? runs[runs.size() - distance] : static_cast<uint8_t>(random()));
    }
    inputs.emplace_back("matches", runs);
    Bytes words = ReadBytes(DataPath("lzh/words-300k.raw"));
    inputs.emplace_back("words", words);
    // Statistics that change halfway, after the model has settled and been rebuilt.
    Bytes shift(words);
    for (int i = 0; i < 100000; ++i)
        shift.push_back(static_cast<uint8_t>(0x80 + random() % 4));
    inputs.emplace_back("changing statistics", shift);
    return inputs;
}

TEST(ReferenceLzh, OptimisedCodecCodesAsTheReference) {
    for (const auto& [title, input] : ModelInputs()) {
        SCOPED_TRACE(title);
        const Bytes code = referencelzh::Compress(input);
        EXPECT_EQ(Compress(input), code);
        const auto size = static_cast<int64_t>(input.size());
        EXPECT_EQ(referencelzh::Expand(code, size), input);
        EXPECT_EQ(Expand(code, size), input);
    }
}

TEST(ReferenceLzh, OptimisedCodecDecodesGarbageAsTheReference) {
    // Any bytes are a code: what they decode to, zero bits past their end included, is fixed too.
    std::mt19937 random(6);
    for (const size_t size : {1u, 7u, 200u, 5000u, 70000u}) {
        SCOPED_TRACE(size);
        Bytes garbage(size);
        for (uint8_t& b : garbage)
            b = static_cast<uint8_t>(random());
        const auto expanded = static_cast<int64_t>(48 * size + 60);
        EXPECT_EQ(Expand(garbage, expanded), referencelzh::Expand(garbage, expanded));
    }
}

} // namespace
