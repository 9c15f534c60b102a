/*
 * Tests the LZH coder end to end and piece by piece. Compress and Expand wrap memory streams in
 * TStreamReader and TStreamWriter. The reference files check the code byte for byte in both
 * directions, and random inputs check round trips under several buffer sizes. Other tests drive
 * TLZHEngine directly with the byte-level CountingReader and VectorWriter: the adaptive Huffman
 * model, its ModelFault rule checker, the position code and the match search. The last groups
 * check bit packing, buffer rounding, block reads and writes, the propagation of write errors, and
 * the assertions for missing readers, writers or streams.
 */
#include "LZH.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "FailingStream.h"
#include "TestData.h"

using testsupport::DataPath;
using testsupport::HexBytes;
using testsupport::ReadBytes;

namespace {

using Bytes = std::vector<uint8_t>;

// The same bufferSize goes to both adapters, so the buffering tests can compare codes made through
// different block sizes.
Bytes Compress(const Bytes& raw, int32_t bufferSize = 4096) {
    TMemoryStream source;
    source.Assign(raw);
    TMemoryStream target;
    TStreamReader reader(&source, bufferSize);
    TStreamWriter writer(&target, bufferSize);
    LZHCompress(&reader, &writer);
    // Buffered bytes reach target only on Flush or on the writer's destruction, and destruction
    // comes after the return value has been taken from target.
    writer.Flush();
    return target.Bytes();
}

// size is the count of bytes the decoder is asked for. The result can be longer, because a last
// match is written whole (see the past-the-code tests).
Bytes Expand(const Bytes& code, int64_t size, int32_t bufferSize = 4096) {
    TMemoryStream source;
    source.Assign(code);
    TMemoryStream target;
    TStreamReader reader(&source, bufferSize);
    TStreamWriter writer(&target, bufferSize);
    LZHDecompress(&reader, &writer, size);
    writer.Flush();
    return target.Bytes();
}

// A source over a byte vector that counts how often it was asked.
class CountingReader : public TDataReader {
public:
    // Calls also counts the failing requests past the end, which lets tests see how far ahead the
    // inherited bit input (GetBit, Get8Bits) reads.
    explicit CountingReader(Bytes bytes = {}) : FBytes(std::move(bytes)) {}
    bool ReadByte(uint8_t& value) override {
        ++Calls;
        // Once exhausted, the reader returns false and leaves value untouched.
        if (FNext >= FBytes.size())
            return false;
        value = FBytes[FNext++];
        return true;
    }
    int Calls = 0;

private:
    Bytes FBytes;
    size_t FNext = 0;
};

// The field Bytes hides the Bytes alias inside the class, which is why its type is written
// ::Bytes. PutCode and FlushBits come from TDataWriter.
class VectorWriter : public TDataWriter {
public:
    void WriteByte(uint8_t value) override { Bytes.push_back(value); }
    ::Bytes Bytes;
};

// A stream that records the size of every read and write request.
class RecordingStream : public TMemoryStream {
public:
    // The requested count is recorded, not the count the memory stream actually delivers, so a
    // read at the end still shows the full block size.
    int64_t Read(void* buffer, int64_t count) override {
        Reads.push_back(count);
        return TMemoryStream::Read(buffer, count);
    }
    int64_t Write(const void* buffer, int64_t count) override {
        Writes.push_back(count);
        return TMemoryStream::Write(buffer, count);
    }
    std::vector<int64_t> Reads;
    std::vector<int64_t> Writes;
};

// Bits are rendered most significant first within each byte. For example, 0xA0 with bits = 3 gives
// "101". bits must not exceed 8 * bytes.size().
std::string BitString(const Bytes& bytes, size_t bits) {
    std::string s;
    for (size_t i = 0; i < bits; ++i)
        s += (bytes[i / 8] >> (7 - i % 8)) & 1 ? '1' : '0';
    return s;
}

// rfind(prefix, 0) == 0 is a prefix test, so the line number after the file name may be anything.
// Exceptions of other types escape and fail the test.
void ExpectAssertion(const std::function<void()>& action, const std::string& text) {
    try {
        action();
        ADD_FAILURE() << "no exception";
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.Message().rfind(text + " (LZH.cpp, line ", 0), 0u) << e.Message();
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Reference vectors: byte-exact code in both directions.

class LZHVectors : public testing::TestWithParam<const char*> {};

TEST_P(LZHVectors, CompressesToTheReferenceCodeAndExpandsBack) {
    const std::string name = GetParam();
    const Bytes raw = ReadBytes(DataPath("lzh/" + name + ".raw"));
    const Bytes code = ReadBytes(DataPath("lzh/" + name + ".lzh"));
    EXPECT_EQ(Compress(raw), code);
    EXPECT_EQ(Expand(code, static_cast<int64_t>(raw.size())), raw);
}

// The lambda turns '-' into '_', because test parameter names may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Files, LZHVectors,
                         testing::Values("empty", "abc", "a100", "fiftynine-spaces", "sixty", "random-40k",
                                         "words-300k"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string s = info.param;
                             for (char& c : s)
                                 if (c == '-')
                                     c = '_';
                             return s;
                         });

// For "abc", 3 literals × 9 bits = 27 bits, and 5 padding bits fill 4 bytes. Each case is checked
// in both directions.
TEST(LZH, ShortInputsGiveTheDocumentedCodes) {
    struct Case {
        const char* name;
        Bytes raw;
        const char* code;
    } cases[] = {
        {"abc: three 9-bit literals and five padding bits", {'a', 'b', 'c'}, "F6 FB BD E0"},
        {"one hundred 'a': a literal, then full-length matches at distance 1", Bytes(100, 'a'), "F6 FB 40 16 00 00"},
        {"empty: the unwritten ring byte 0 is still coded", {}, "C6 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Compress(c.raw), HexBytes(c.code));
        EXPECT_EQ(Expand(HexBytes(c.code), static_cast<int64_t>(c.raw.size())), c.raw);
    }
}

// The generator has a fixed seed, so every run builds the same inputs.
TEST(LZH, RoundTripsAndIgnoresTheAdapterBuffering) {
    std::mt19937 random(7);
    struct Case {
        const char* name;
        Bytes raw;
    };
    std::vector<Case> cases;
    cases.push_back({"single byte", {0x42}});
    // All 256 values appear once, so literals alone cover the whole byte range.
    Bytes all(256);
    for (int i = 0; i < 256; ++i)
        all[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    cases.push_back({"every byte value", all});
    Bytes small(20000);
    for (uint8_t& b : small)
        b = static_cast<uint8_t>('a' + random() % 3);
    cases.push_back({"three-letter alphabet: long matches everywhere", small});
    Bytes runs;
    for (int i = 0; i < 300; ++i)
        runs.insert(runs.end(), random() % 200, static_cast<uint8_t>(random()));
    cases.push_back({"runs of up to 200 equal bytes", runs});
    Bytes periodic;
    for (int i = 0; i < 50000; ++i)
        periodic.push_back(static_cast<uint8_t>(i % 4099)); // repeats just beyond the window
    cases.push_back({"period longer than the window", periodic});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes code = Compress(c.raw);
        EXPECT_EQ(Expand(code, static_cast<int64_t>(c.raw.size())), c.raw);
        // A size of 0 makes the adapters move one byte per request, and 5 is rounded up to a
        // 16-byte block (see the adapter test). The code must not depend on either.
        EXPECT_EQ(Compress(c.raw, 0), code);
        EXPECT_EQ(Compress(c.raw, 5), code);
        EXPECT_EQ(Expand(code, static_cast<int64_t>(c.raw.size()), 0), c.raw);
        // Buffers just above what the decoder's wide bit input needs switch it on and off often.
        EXPECT_EQ(Expand(code, static_cast<int64_t>(c.raw.size()), 112), c.raw);
        EXPECT_EQ(Expand(code, static_cast<int64_t>(c.raw.size()), 256), c.raw);
    }
}

// Non-positive sizes, including INT64_MIN, make the decoder return before its first read. Calls ==
// 0 shows that even the two-byte look-ahead of the bit input was never started.
TEST(LZH, ExpandingNothingReadsAndWritesNothing) {
    for (int64_t size : {int64_t{0}, int64_t{-1}, INT64_MIN}) {
        SCOPED_TRACE(size);
        CountingReader reader(HexBytes("F6 FB BD E0"));
        VectorWriter writer;
        LZHDecompress(&reader, &writer, size);
        EXPECT_EQ(reader.Calls, 0);
        EXPECT_TRUE(writer.Bytes.empty());
    }
}

// The 60-byte file is asked for 1000 bytes. Past the code the decoder gets zero bits, keeps
// producing, and may pass 1000 by less than one match.
TEST(LZH, ExpandingPastTheCodeDecodesZeroBitsWithoutError) {
    const Bytes raw = ReadBytes(DataPath("lzh/sixty.raw"));
    const Bytes code = ReadBytes(DataPath("lzh/sixty.lzh"));
    const Bytes out = Expand(code, 1000);
    ASSERT_GE(out.size(), 1000u);
    EXPECT_LT(out.size(), 1000u + 60);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 60), raw);

    // The code of a100 is a literal and matches of 60 and 39 bytes: a match is never cut short.
    const Bytes a100 = ReadBytes(DataPath("lzh/a100.lzh"));
    struct Case {
        int64_t size;
        size_t produced;
    } cases[] = {{1, 1}, {2, 61}, {61, 61}, {62, 100}, {100, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(Expand(a100, c.size), Bytes(c.produced, 'a'));
    }
}

// The decoder asks for 1 MiB from a code of about 40 KB. The reader must read the code once
// (ceil(size / 4096) blocks buffered, one request per byte unbuffered) and then make exactly one
// more request, which finds the end. The many zero bits after that must come without asking the
// stream again.
TEST(LZH, ExpandingPastTheCodeReadsItsEndOnce) {
    const Bytes code = ReadBytes(DataPath("lzh/random-40k.lzh"));
    for (const int32_t bufferSize : {4096, 0}) {
        SCOPED_TRACE(bufferSize);
        RecordingStream source;
        source.Assign(code);
        TMemoryStream target;
        TStreamReader reader(&source, bufferSize);
        TStreamWriter writer(&target, 4096);
        LZHDecompress(&reader, &writer, 1 << 20);
        writer.Flush();
        EXPECT_GE(target.GetSize(), 1 << 20);
        const size_t reads = bufferSize > 0 ? (code.size() + 4095) / 4096 : code.size();
        EXPECT_EQ(source.Reads.size(), reads + 1);
    }
}

// Both outputs are identical 4-byte blocks, which also shows that the first run wrote its padded
// last byte before the second run began.
TEST(LZH, CompressedStreamsAreSelfContained) {
    // Two runs through one writer: the second starts with a fresh model and window.
    VectorWriter writer;
    CountingReader first(Bytes{'a', 'b', 'c'});
    LZHCompress(&first, &writer);
    CountingReader second(Bytes{'a', 'b', 'c'});
    LZHCompress(&second, &writer);
    EXPECT_EQ(writer.Bytes, HexBytes("F6 FB BD E0 F6 FB BD E0"));
}

// ---------------------------------------------------------------------------------------------
// The Huffman model driven directly.

TEST(LZHModel, StartingTreeHasNineAndEightBitCodes) {
    // The expected lengths give 116 leaves nine-bit codes, which is 2 × (314 − 256) for the
    // model's 314 symbols; the remaining 198 leaves get eight bits.
    CountingReader reader;
    VectorWriter writer;
    TLZHEngine engine(&reader, &writer);
    engine.InitHuffman();
    for (int sym = 0; sym < TLZHEngine::NCHAR; ++sym)
        ASSERT_EQ(engine.CodeLength(sym), sym < 116 ? 9 : 8) << sym;
}

// With Fibonacci-like counts the adaptive tree grows a chain far deeper than 16 edges. Every edge
// of such a path has to be written, root first, or the decoder walks off into another symbol.
TEST(LZHModel, PathsLongerThanSixteenEdgesAreWrittenCompletely) {
    // Each count the sum of the two before: every symbol of the chain adds a level above the 306
    // symbols that never occur, which end up 17 edges deep.
    const int counts[] = {400, 614, 1014, 1628, 2642, 4270, 6912, 11182};
    std::vector<int> symbols;
    int sym = 306;
    for (int count : counts) {
        symbols.insert(symbols.end(), static_cast<size_t>(count), sym);
        ++sym;
    }
    // These symbols have never occurred, so they sit at the bottom of the chain, 17 edges deep.
    // 313 is the last chain symbol.
    for (int rare : {0, 305, 200, 313, 0})
        symbols.push_back(rare);
    // The starting root frequency is 314 and a rebuild comes when it reaches 0x8000, so the symbol
    // count must stay below 32768 − 314.
    ASSERT_LT(symbols.size(), 32768u - 314) << "no rebuild in between";

    CountingReader none;
    VectorWriter writer;
    TLZHEngine encoder(&none, &writer);
    encoder.InitHuffman();
    int deepest = 0;
    int64_t bits = 0;
    for (int sym : symbols) {
        const int length = encoder.CodeLength(sym);
        deepest = std::max(deepest, length);
        bits += length;
        encoder.EncodeChar(sym);
    }
    writer.FlushBits();
    EXPECT_GT(deepest, 16);
    // The byte count equals the summed code lengths rounded up, so each code was written with
    // exactly its length, neither cut short nor padded.
    EXPECT_EQ(static_cast<int64_t>(writer.Bytes.size()), (bits + 7) / 8);

    CountingReader reader(writer.Bytes);
    VectorWriter unused;
    TLZHEngine decoder(&reader, &unused);
    decoder.InitHuffman();
    for (size_t i = 0; i < symbols.size(); ++i)
        ASSERT_EQ(decoder.DecodeChar(), symbols[i]) << "symbol " << i;
}

// Values 313 to 399 all become 313, so that symbol takes about 87 of every 400 draws. The others
// share the rest.
TEST(LZHModel, TreeIsRebuiltAtTheSameSymbolOnBothSides) {
    // 40000 symbols take the root past 0x8000 once; the codes stay in step across the rebuild.
    std::mt19937 random(3);
    std::vector<int> symbols(40000);
    for (int& sym : symbols)
        sym = static_cast<int>(std::min<uint32_t>(random() % 400, 313));
    CountingReader none;
    VectorWriter writer;
    TLZHEngine encoder(&none, &writer);
    encoder.InitHuffman();
    for (int sym : symbols)
        encoder.EncodeChar(sym);
    writer.FlushBits();
    CountingReader reader(writer.Bytes);
    VectorWriter unused;
    TLZHEngine decoder(&reader, &unused);
    decoder.InitHuffman();
    for (size_t i = 0; i < symbols.size(); ++i)
        ASSERT_EQ(decoder.DecodeChar(), symbols[i]) << "symbol " << i;
}

// The starting model as bare arrays, to break one rule at a time.
struct TModelArrays {
    // T (627) nodes: leaves 0 to 313 with frequency 1, and one internal node for each pair. Son[i]
    // >= T marks a leaf holding symbol Son[i] − T, and Parent[T + s] gives the leaf of symbol s.
    // Freq[T] is the sentinel above every real frequency.
    static constexpr int T = TLZHEngine::T;
    uint16_t Freq[T + 1];
    int16_t Parent[T + TLZHEngine::NCHAR];
    int16_t Son[T];

    TModelArrays() {
        for (int i = 0; i < TLZHEngine::NCHAR; ++i) {
            Freq[i] = 1;
            Son[i] = static_cast<int16_t>(T + i);
            Parent[T + i] = static_cast<int16_t>(i);
        }
        // i moves by two while j moves by one, so i soon reaches the nodes already built. j = 314
        // joins leaves 0 and 1, j = 471 joins nodes 314 and 315, and the root 626 joins 624 and
        // 625. Frequencies therefore never decrease along the array.
        for (int i = 0, j = TLZHEngine::NCHAR; j < T; i += 2, ++j) {
            Freq[j] = static_cast<uint16_t>(Freq[i] + Freq[i + 1]);
            Son[j] = static_cast<int16_t>(i);
            Parent[i] = Parent[i + 1] = static_cast<int16_t>(j);
        }
        Freq[T] = 0xFFFF;
        Parent[TLZHEngine::R] = 0;
    }
    // An empty string means every rule holds. Otherwise the text describes the first rule found
    // broken.
    std::string Fault() const { return TLZHEngine::ModelFault(Freq, Parent, Son); }
};

// Each case breaks one array entry. Raising Freq[0] to 2 also breaks node 314's sum, but the order
// rule is expected to be reported first. Raising the root to 315 makes it disagree with its sons'
// sum of 314.
TEST(LZHModel, RulesNameTheFirstBrokenOne) {
    constexpr int T = TLZHEngine::T;
    constexpr int R = TLZHEngine::R;
    ASSERT_EQ(TModelArrays().Fault(), "");
    const struct {
        const char* title;
        void (*breakModel)(TModelArrays&);
        const char* fault; // the start of the report
    } cases[] = {
        {"frequencies out of order", [](TModelArrays& m) { m.Freq[0] = 2; },
         "node 0 has the frequency 2, above the next node's 1"},
        {"a frequency not the sum of its sons'", [](TModelArrays& m) { ++m.Freq[R]; },
         "node 626 has the frequency 315, not the sum of its sons'"},
        {"a son naming another parent", [](TModelArrays& m) { m.Parent[m.Son[R] + 1] = 3; },
         "node 626 is not the parent its sons 624 and 625 name"},
        {"sons not below their father", [](TModelArrays& m) { m.Son[R] = R - 1; },
         "node 626 has the sons 625 and 626, not below it"},
        {"a leaf of no symbol", [](TModelArrays& m) { m.Son[0] = T + TLZHEngine::NCHAR; },
         "node 0 is a leaf of no symbol (941)"},
        {"a symbol's leaf entry naming another node", [](TModelArrays& m) { m.Parent[T + 5] = 6; },
         "node 5 holds symbol 5, whose leaf entry says node 6"},
        {"a symbol in two leaves", [](TModelArrays& m) { m.Son[1] = T; },
         "node 1 holds symbol 0, whose leaf entry says node 0"},
        {"no sentinel", [](TModelArrays& m) { m.Freq[T] = 0x8000; }, "the sentinel frequency is 32768"},
        {"a root with a parent", [](TModelArrays& m) { m.Parent[R] = 1; }, "the root's parent is 1, not 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        TModelArrays model;
        c.breakModel(model);
        EXPECT_EQ(model.Fault().rfind(c.fault, 0), 0u) << model.Fault();
    }
}

// depth follows a halving chance and stops at 23. 24 × 12 + 23 = 311 < 314, so the modulo never
// wraps, and each depth has 13 distinct symbols. 33000 symbols take the root past 0x8000, so a
// rebuild is also checked against the rules.
TEST(LZHModel, RulesHoldAfterEverySymbolOnBothSides) {
    // Symbol s with a weight of about 2^-(s mod 24): a deep, lopsided tree and an exchange at most
    // symbols, then a rebuild; the decoder's remembered walks are forgotten and renewed all along.
    std::mt19937 random(11);
    std::vector<int> symbols(33000);
    for (int& sym : symbols) {
        int depth = 0;
        while (depth < 23 && random() % 2)
            ++depth;
        sym = (depth + 24 * static_cast<int>(random() % 13)) % TLZHEngine::NCHAR;
    }
    CountingReader none;
    VectorWriter writer;
    TLZHEngine encoder(&none, &writer);
    encoder.InitHuffman();
    for (size_t i = 0; i < symbols.size(); ++i) {
        encoder.EncodeChar(symbols[i]);
        ASSERT_EQ(encoder.ModelFault(), "") << "after symbol " << i;
    }
    writer.FlushBits();
    CountingReader reader(writer.Bytes);
    VectorWriter unused;
    TLZHEngine decoder(&reader, &unused);
    decoder.InitHuffman();
    for (size_t i = 0; i < symbols.size(); ++i) {
        ASSERT_EQ(decoder.DecodeChar(), symbols[i]) << "symbol " << i;
        ASSERT_EQ(decoder.ModelFault(), "") << "after symbol " << i;
    }
}

// The upper 6 bits of the 12-bit position take a fixed prefix code of 3 to 8 bits, and the lower 6
// bits follow as they are. 3136 = 49 × 64 gives 11110001 then 000000, while 3072 = 48 × 64 gives
// 11110000.
TEST(LZHModel, PositionsUseTheFixedPrefixCodeAndSixPlainBits) {
    struct Case {
        int position;
        const char* bits;
    } cases[] = {
        {0, "000"
            "000000"},
        {63, "000"
             "111111"},
        {64, "0010"
             "000000"},
        {255, "0100"
              "111111"},
        {256, "01010"
              "000000"},
        {767, "10001"
              "111111"},
        {768, "100100"
              "000000"},
        {1535, "101111"
               "111111"},
        {1536, "1100000"
               "000000"},
        {3071, "1110111"
               "111111"},
        {3072, "11110000"
               "000000"},
        {3136, "11110001"
               "000000"},
        {4095, "11111111"
               "111111"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        CountingReader none;
        VectorWriter writer;
        TLZHEngine engine(&none, &writer);
        engine.EncodePosition(c.position);
        writer.FlushBits();
        const size_t length = std::strlen(c.bits);
        ASSERT_EQ(writer.Bytes.size(), (length + 7) / 8);
        EXPECT_EQ(BitString(writer.Bytes, length), c.bits);
        // Every padding bit after the code must be 0.
        EXPECT_EQ(BitString(writer.Bytes, writer.Bytes.size() * 8).substr(length),
                  std::string(writer.Bytes.size() * 8 - length, '0'));
    }

    // Every position decodes back, read through the same bit stream one after another.
    CountingReader none;
    VectorWriter writer;
    TLZHEngine encoder(&none, &writer);
    // All 4096 codes are written back to back with no padding between them, so the decoder must
    // find each code's end from the prefix alone.
    for (int p = 0; p < 4096; ++p)
        encoder.EncodePosition(p);
    writer.FlushBits();
    CountingReader reader(writer.Bytes);
    TLZHEngine decoder(&reader, &writer);
    for (int p = 0; p < 4096; ++p)
        ASSERT_EQ(decoder.DecodePosition(), p);
}

TEST(LZHModel, SearchFindsTheLongestThenTheNearestMatchOnItsPath) {
    CountingReader none;
    VectorWriter writer;
    TLZHEngine engine(&none, &writer);
    engine.InitTree();
    uint8_t* text = engine.GetTextBuf();
    // x at 100, "abcdQ" at 101, "abcdR" at 106, "abcQ" at 111, "abcdS" at 116, "abcdQx" at 122,
    // "abZ" at 128.
    const char* data = "xabcdQabcdRabcQ-abcdS?abcdQxabZ";
    // Filling with '.' keeps the ring free of accidental matches outside the planted text.
    std::memset(text, '.', TLZHEngine::N + TLZHEngine::F - 1);
    std::memcpy(text + 100, data, std::strlen(data));
    for (int r = 100; r < 116; ++r)
        engine.InsertNode(r);
    // The walk passes 101 and 106, both 4 bytes long: the nearer one wins.
    engine.InsertNode(116);
    EXPECT_EQ(engine.GetMatchLength(), 4);
    // The reported position is the distance minus one: 116 − 106 − 1 = 9.
    EXPECT_EQ(engine.GetMatchPosition(), 116 - 106 - 1);
    for (int r = 117; r < 122; ++r)
        engine.InsertNode(r);
    // The walk passes 101 (5 bytes) and 106 (4 bytes, nearer): the longer one wins.
    engine.InsertNode(122);
    EXPECT_EQ(engine.GetMatchLength(), 5);
    EXPECT_EQ(engine.GetMatchPosition(), 122 - 101 - 1);
    // Two equal bytes are no match.
    engine.InsertNode(128);
    EXPECT_EQ(engine.GetMatchLength(), 0);
}

// ---------------------------------------------------------------------------------------------
// Bit and byte adapters.

TEST(LZHBits, PutCodePacksMostSignificantBitFirst) {
    // PutCode takes the top len bits of the 16-bit code. In the carry-over case, 00001 and
    // fourteen 1 bits make 19 bits: 00001111 11111111 111, padded to E0.
    struct Case {
        const char* name;
        std::vector<std::pair<int, uint16_t>> codes;
        const char* bytes;
    } cases[] = {
        {"nothing pending: FlushBits writes nothing", {}, ""},
        {"three bits padded", {{3, 0xA000}}, "A0"},
        {"exactly one byte", {{8, 0x5A00}}, "5A"},
        {"sixteen bits", {{16, 0x1234}}, "12 34"},
        {"two bytes at once from 7 pending bits", {{7, 0xFE00}, {16, 0x8001}}, "FF 00 02"},
        {"carry-over of the low bits", {{5, 0x0800}, {14, 0xFFFC}}, "0F FF E0"},
        {"bits below the length are ignored", {{4, 0xFFFF}, {4, 0x0000}}, "F0"},
        {"lengths above 16 go on with zero bits", {{20, 0xFFFF}, {4, 0xF000}}, "FF FF 0F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VectorWriter writer;
        for (auto [len, code] : c.codes)
            writer.PutCode(len, code);
        writer.FlushBits();
        // The second FlushBits must write nothing, since no bits are pending.
        writer.FlushBits();
        EXPECT_EQ(writer.Bytes, HexBytes(c.bytes));
    }
}

TEST(LZHBits, ReaderDeliversBitsAndZerosPastTheEnd) {
    // A5 C3 is 10100101 11000011. After two bits, Get8Bits takes bits 2 to 9, 100101 11 = 0x97.
    // The next Get8Bits needs the third request, which fails, and gets 000011 then two zeros,
    // 0x0C.
    CountingReader reader(HexBytes("A5 C3"));
    EXPECT_EQ(reader.GetBit(), 1);
    EXPECT_EQ(reader.Calls, 2) << "holds up to two bytes ahead";
    EXPECT_EQ(reader.GetBit(), 0);
    EXPECT_EQ(reader.Get8Bits(), 0x97); // 1001 0111
    EXPECT_EQ(reader.Calls, 2);
    EXPECT_EQ(reader.Get8Bits(), 0x0C); // the last 6 bits 000011, then zeros
    EXPECT_EQ(reader.Calls, 3);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(reader.GetBit(), 0);
    EXPECT_EQ(reader.Get8Bits(), 0);
}

// Positive sizes are rounded up to multiples of 16 (1 → 16, 17 → 32), and sizes of 0 or below read
// one byte per request. The unbuffered reads are the 20 bytes plus a 21st request that finds the
// end.
TEST(LZHAdapters, BuffersAreRoundedAndTheStreamIsReadInBlocks) {
    struct Case {
        int32_t bufferSize;
        std::vector<int64_t> reads;
    } cases[] = {
        {0, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {-5, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {1, {16, 16}},
        {16, {16, 16}},
        {17, {32}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bufferSize);
        RecordingStream stream;
        stream.Assign(Bytes(20, 7));
        stream.SetPosition(0);
        TStreamReader reader(&stream, c.bufferSize);
        Bytes got;
        uint8_t b = 0;
        while (reader.ReadByte(b))
            got.push_back(b);
        EXPECT_EQ(got, Bytes(20, 7));
        // Asked on past the end, as the decoder does, the reader knows it without reading again.
        for (int i = 0; i < 3; ++i)
            EXPECT_FALSE(reader.ReadByte(b));
        // The final read of a buffered reader finds the end.
        std::vector<int64_t> expected = c.reads;
        // A buffered reader ends with one more full-size request, which returns nothing. For a
        // size of 16 that makes 16, 16 (delivering 4), 16.
        if (c.bufferSize > 0)
            expected.push_back(expected.back());
        EXPECT_EQ(stream.Reads, expected);
    }
}

TEST(LZHAdapters, SizeIsTheWholeStream) {
    TMemoryStream stream;
    stream.Assign(Bytes(1234, 1));
    stream.SetPosition(1000);
    TStreamReader reader(&stream, 4096);
    // Size counts the whole stream, 1234 bytes, not the 234 left after position 1000.
    EXPECT_EQ(reader.Size(), 1234);
}

TEST(LZHAdapters, WriterWritesWholeBuffersAndTheRestOnFlush) {
    RecordingStream stream;
    {
        TStreamWriter writer(&stream, 4096);
        for (int i = 0; i < 4096 * 2; ++i)
            writer.WriteByte(static_cast<uint8_t>(i));
        // The full second buffer is still held after 8192 bytes, because a block goes out only
        // when a byte arrives with no room left.
        EXPECT_EQ(stream.Writes, (std::vector<int64_t>{4096})) << "a full buffer waits for the next byte";
        writer.Flush();
        writer.Flush();
        EXPECT_EQ(stream.Writes, (std::vector<int64_t>{4096, 4096}));
        for (int i = 0; i < 10; ++i)
            writer.WriteByte(static_cast<uint8_t>(i));
    }
    EXPECT_EQ(stream.Writes, (std::vector<int64_t>{4096, 4096, 10})) << "destruction writes the rest";
    EXPECT_EQ(stream.GetSize(), 4096 * 2 + 10);

    RecordingStream direct;
    // With a size of 0, each byte goes out as its own write of 1.
    TStreamWriter unbuffered(&direct, 0);
    unbuffered.WriteByte(1);
    unbuffered.WriteByte(2);
    EXPECT_EQ(direct.Writes, (std::vector<int64_t>{1, 1}));
}

// With the failing stream given 5000, the write error must escape as EWriteError, both when each
// byte is written directly and when whole 4096-byte blocks are written.
TEST(LZHAdapters, WriteErrorsReachTheCaller) {
    const Bytes raw = ReadBytes(DataPath("lzh/words-300k.raw"));
    for (int32_t bufferSize : {0, 4096}) {
        SCOPED_TRACE(bufferSize);
        TMemoryStream source;
        source.Assign(raw);
        TMemoryStream target;
        testsupport::FailingStream failing(target, 5000);
        TStreamReader reader(&source, 4096);
        TStreamWriter writer(&failing, bufferSize);
        try {
            LZHCompress(&reader, &writer);
            writer.Flush();
            FAIL() << "no error";
        } catch (const EWriteError& e) {
            EXPECT_EQ(e.Message(), "Stream write error");
        }
    }

    // The error of the last block comes from Flush.
    TMemoryStream target;
    testsupport::FailingStream failing(target, 3);
    TStreamWriter writer(&failing, 16);
    for (int i = 0; i < 5; ++i)
        writer.WriteByte(0);
    EXPECT_THROW(writer.Flush(), EWriteError);
    writer.Flush(); // the failed block is gone, not written again
}

TEST(LZHAdapters, MissingPartsAreAssertionFailures) {
    TMemoryStream stream;
    CountingReader reader;
    VectorWriter writer;
    // A null stream, reader or writer raises EAssertionFailed with the message given as the second
    // argument, as checked by ExpectAssertion.
    ExpectAssertion([&] { TStreamReader r(nullptr, 4096); }, "TStreamReader: Stream not assigned!");
    ExpectAssertion([&] { TStreamWriter w(nullptr, 4096); }, "TStreamReader: Stream not assigned!");
    ExpectAssertion([&] { LZHCompress(nullptr, &writer); }, "TLZHEngine: no reader or no writer!");
    ExpectAssertion([&] { LZHCompress(&reader, nullptr); }, "TLZHEngine: no reader or no writer!");
    ExpectAssertion([&] { LZHDecompress(&reader, nullptr, 10); }, "TLZHEngine: no reader or no writer!");
}
