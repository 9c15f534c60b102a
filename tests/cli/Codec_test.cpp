// codec compress | expand | scramble against the reference data of the file's layers.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>

#include "CliTestSupport.h"

using clitest::RunTool;
using clitest::TRunResult;
using testsupport::DataPath;
using testsupport::ReadBytes;

namespace {

// Reads a reference file from the test data as a byte string, the form RunTool takes as standard
// input.
std::string Data(const std::string& name) {
    return clitest::BytesText(ReadBytes(DataPath(name)));
}

// The mask file: one 32-bit mask a line in hexadecimal; as bytes, little-endian.
std::string MaskBytes(const std::string& name) {
    std::ifstream in(DataPath("masks/" + name));
    std::string bytes;
    std::string line;
    while (std::getline(in, line)) {
        const uint32_t mask = static_cast<uint32_t>(std::stoul(line, nullptr, 16));
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<char>(mask >> shift));
    }
    return bytes;
}

// Each name has a .raw input and a .lzh expected code under lzh/ in the test data, the empty
// sample included.
const char* const kSamples[] = {"empty", "abc", "a100", "sixty", "fiftynine-spaces", "random-40k", "words-300k"};

} // namespace

TEST(CliCodec, CompressGivesTheReferenceCode) {
    for (const char* sample : kSamples) {
        // Compressing each raw sample must reproduce the stored code byte for byte.
        const TRunResult result = RunTool({"codec", "compress"}, Data(std::string("lzh/") + sample + ".raw"));
        ASSERT_EQ(result.Status, 0) << sample << ": " << result.Err;
        EXPECT_EQ(result.Out, Data(std::string("lzh/") + sample + ".lzh")) << sample;
    }
}

TEST(CliCodec, ExpandGivesExactlyTheStatedSize) {
    for (const char* sample : kSamples) {
        const std::string raw = Data(std::string("lzh/") + sample + ".raw");
        const TRunResult result = RunTool({"codec", "expand", "--size", std::to_string(raw.size())},
                                          Data(std::string("lzh/") + sample + ".lzh"));
        ASSERT_EQ(result.Status, 0) << sample << ": " << result.Err;
        EXPECT_EQ(result.Out, raw) << sample;
    }
    // A size inside a match still stops there.
    const std::string raw = Data("lzh/a100.raw");
    // --size ends the output at exactly that many bytes, even in the middle of a match. Each size
    // gives that many leading bytes of the raw text, zero included.
    for (size_t size : {0u, 1u, 3u, 50u, 99u}) {
        const TRunResult result = RunTool({"codec", "expand", "--size", std::to_string(size)}, Data("lzh/a100.lzh"));
        ASSERT_EQ(result.Status, 0);
        EXPECT_EQ(result.Out, raw.substr(0, size)) << size;
    }
}

TEST(CliCodec, ScrambleOfZerosGivesTheMaskStream) {
    // Each seed is written in several forms (hex, signed decimal, unsigned decimal) that share one
    // mask file, so every form must give the same stream.
    const struct {
        const char* Seed;
        const char* Masks;
    } cases[] = {
        {"0", "00000000.txt"},          {"1", "00000001.txt"},          {"0x2C6F93D1", "2C6F93D1.txt"},
        {"745509841", "2C6F93D1.txt"},  {"0x80000000", "80000000.txt"}, {"-2147483648", "80000000.txt"},
        {"0xFFFFFFFF", "FFFFFFFF.txt"}, {"-1", "FFFFFFFF.txt"},         {"4294967295", "FFFFFFFF.txt"},
    };
    for (const auto& c : cases) {
        const std::string masks = MaskBytes(c.Masks);
        // 8192 bytes are 2048 four-byte masks. Scrambling as many zero bytes must output exactly
        // those masks.
        ASSERT_EQ(masks.size(), 8192u);
        const TRunResult result = RunTool({"codec", "scramble", "--seed", c.Seed}, std::string(8192, '\0'));
        ASSERT_EQ(result.Status, 0) << c.Seed << ": " << result.Err;
        EXPECT_EQ(result.Out, masks) << c.Seed;
    }
}

TEST(CliCodec, ScrambleUndoesItselfAcrossBlocksAndPartialWords) {
    // The fixed random seed 7 keeps the data the same on every run. The sizes lie just around 4096
    // or are not multiples of four, so a run ends mid-block or mid-word.
    std::mt19937 random(7);
    for (size_t size : {0u, 1u, 4095u, 4097u, 10003u}) {
        std::string data(size, '\0');
        for (char& c : data)
            c = static_cast<char>(random());
        const TRunResult once = RunTool({"codec", "scramble", "--seed", "0x2C6F93D1"}, data);
        ASSERT_EQ(once.Status, 0);
        ASSERT_EQ(once.Out.size(), size);
        const TRunResult twice = RunTool({"codec", "scramble", "--seed", "0x2C6F93D1"}, once.Out);
        EXPECT_EQ(twice.Out, data) << size;
    }
}

TEST(CliCodec, TheLayersTakeTheSettingsFileApart) {
    // Unscramble with the file's seed, then the first four bytes state the length of the tree.
    const TRunResult plain = RunTool({"codec", "scramble", "--seed", "0x2C6F93D1"}, Data("settings/kestrel-1234.dat"));
    ASSERT_EQ(plain.Status, 0);
    const std::string tree = Data("settings/kestrel-1234.tree");
    ASSERT_GE(plain.Out.size(), 4u);
    // The length prefix is little-endian. The top byte is widened to uint32_t before the shift by
    // 24, so it is not shifted as a signed int.
    const uint32_t length = static_cast<uint8_t>(plain.Out[0]) | static_cast<uint8_t>(plain.Out[1]) << 8 |
                            static_cast<uint8_t>(plain.Out[2]) << 16 |
                            static_cast<uint32_t>(static_cast<uint8_t>(plain.Out[3])) << 24;
    EXPECT_EQ(length, tree.size());
    // The LZH code starts right after the four-byte prefix, and the prefix's length tells expand
    // where to stop.
    const TRunResult expanded = RunTool({"codec", "expand", "--size", std::to_string(length)}, plain.Out.substr(4));
    EXPECT_EQ(expanded.Out, tree);
}

TEST(CliCodec, BadSizeOrSeedIsWrongUsage) {
    // The usage errors tested are a negative or non-numeric size, a seed just outside the 32-bit
    // range on either side, a non-numeric or missing seed, and an unknown subcommand. Each must
    // give status 64, no output and a message.
    for (const std::vector<std::string>& args : {
             std::vector<std::string>{"codec", "expand", "--size", "-1"},
             {"codec", "expand", "--size", "ten"},
             {"codec", "scramble", "--seed", "0x100000000"},
             {"codec", "scramble", "--seed", "-2147483649"},
             {"codec", "scramble", "--seed", "seed"},
             {"codec", "scramble"},
             {"codec", "unknown"},
         }) {
        const TRunResult result = RunTool(args, "data");
        EXPECT_EQ(result.Status, 64) << args.back();
        EXPECT_EQ(result.Out, "") << args.back();
        EXPECT_NE(result.Err, "") << args.back();
    }
}
