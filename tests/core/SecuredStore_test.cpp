/*
 * Tests the secured store, which writes a 4-byte little-endian length followed by the LZH code of
 * the data, XORed with masks, and reads it back. The helpers produce bodies three ways: through
 * the public save and load calls, through the writer with a length field chosen freely, and
 * rebuilt by hand from a seed's reference masks. That third way lets the tests compare exact
 * bytes. The tests cover round trips, reference files, the mask layout across blocks and flushes,
 * checks on the length field, write errors, and the writer's destruction and stream ownership.
 */
#include "SecuredStore.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "FailingStream.h"
#include "TestData.h"

using testsupport::DataPath;
using testsupport::ReadBytes;

namespace {

using Bytes = std::vector<uint8_t>;

// Seed of the reference settings files, and one of the seeds with a reference mask file; its file
// holds 2048 masks.
constexpr uint32_t kSeed = 0x2C6F93D1;

// The complete body the store writes for data under seed, produced through an in-memory source and
// target.
Bytes Save(const Bytes& data, uint32_t seed) {
    TMemoryStream source;
    source.Assign(data);
    TMemoryStream target;
    SaveSecureStream(source, target, seed);
    return target.Bytes();
}

// Inverse of Save: the data the store decodes from a body under seed.
Bytes Load(const Bytes& body, uint32_t seed) {
    TMemoryStream source;
    source.Assign(body);
    TMemoryStream target;
    LoadSecureStream(source, target, seed);
    return target.Bytes();
}

// Bare LZH code of raw, with no length field or masks; the writer is flushed before the target's
// bytes are taken.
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

// The reference masks of a seed, one 32-bit word per draw.
std::vector<uint32_t> Masks(uint32_t seed) {
    char name[32];
    // The file name is the seed as eight uppercase hex digits, e.g. seed 1 gives
    // masks/00000001.txt.
    std::snprintf(name, sizeof name, "masks/%08X.txt", seed);
    std::ifstream in(DataPath(name));
    std::vector<uint32_t> masks;
    std::string line;
    // Blank lines are skipped and every other line is parsed as hex; the masks come out in draw
    // order.
    while (std::getline(in, line))
        if (!line.empty())
            masks.push_back(static_cast<uint32_t>(std::stoul(line, nullptr, 16)));
    return masks;
}

// What the masks turn a plain file into: blocks of 4096 bytes, one draw per started word.
Bytes Scrambled(Bytes plain, const std::vector<uint32_t>& masks) {
    // The draw count carries across blocks. For 4097 bytes, block one uses draws 0 to 1023 and the
    // last byte uses draw 1024. Within a word, byte word+k takes bits 8k to 8k+7 of its mask, so a
    // partial last word still uses up a whole draw.
    size_t draw = 0;
    for (size_t block = 0; block < plain.size(); block += 4096) {
        const size_t end = std::min(plain.size(), block + 4096);
        for (size_t word = block; word < end; word += 4, ++draw)
            for (size_t i = word; i < std::min(end, word + 4); ++i)
                plain[i] ^= static_cast<uint8_t>(masks.at(draw) >> (8 * (i - word)));
    }
    return plain;
}

// Two's-complement bytes, low byte first: 0x01020304 gives {4, 3, 2, 1}, and -2 gives {0xFE, 0xFF,
// 0xFF, 0xFF}.
Bytes LittleEndian(int32_t value) {
    const uint32_t bits = static_cast<uint32_t>(value);
    return {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits >> 16),
            static_cast<uint8_t>(bits >> 24)};
}

Bytes Concat(const Bytes& a, const Bytes& b) {
    // Built fresh: inserting into a 4-byte vector draws a false -Warray-bounds from GCC 12.
    Bytes joined(a.size() + b.size());
    std::copy(a.begin(), a.end(), joined.begin());
    std::copy(b.begin(), b.end(), joined.begin() + static_cast<std::ptrdiff_t>(a.size()));
    return joined;
}

// Random data whose code is exactly codeSize bytes long, so that the body has 4 more: the shortest
// prefix of a random sequence whose code is long enough, then a window sliding on over the
// sequence, shrinking while the code is too long and growing while it is too short.
Bytes DataWithCodeSize(size_t codeSize) {
    // Fixed seed and twice codeSize random bytes, so that each call with the same size returns the
    // same data and the window has room to slide.
    std::mt19937 random(11);
    Bytes sequence(codeSize * 2);
    for (uint8_t& b : sequence)
        b = static_cast<uint8_t>(random());
    // Binary search for the shortest prefix whose code is at least codeSize bytes, which is where
    // the window starts.
    size_t low = 0, high = sequence.size();
    while (low < high) {
        const size_t mid = (low + high) / 2;
        if (Compress(Bytes(sequence.begin(), sequence.begin() + static_cast<ptrdiff_t>(mid))).size() < codeSize)
            low = mid + 1;
        else
            high = mid;
    }
    size_t first = 0, end = low;
    for (;;) {
        // Past the end of the sequence the window cannot move further, so no data of that code
        // size was found.
        if (end > sequence.size())
            throw std::runtime_error("no data with that code size");
        const Bytes data(sequence.begin() + static_cast<ptrdiff_t>(first),
                         sequence.begin() + static_cast<ptrdiff_t>(end));
        const size_t size = Compress(data).size();
        if (size == codeSize)
            return data;
        // Too long a code drops the first byte; too short a code takes one more byte.
        if (size > codeSize)
            ++first;
        else
            ++end;
    }
}

// A body as the secure writer makes it from a length field and code bytes of our choosing.
Bytes Body(int32_t length, const Bytes& code, uint32_t seed) {
    // Length and code go through the writer unchecked, so tests can store lengths the store itself
    // would never write, such as negative ones. The final Flush writes the last short block.
    TMemoryStream target;
    TSecureWriter writer(&target, false, seed);
    writer.WriteInt32(length);
    for (uint8_t b : code)
        writer.WriteByte(b);
    writer.Flush();
    return target.Bytes();
}

// Only the start of the message is compared: rfind at position 0 returns 0 exactly when the
// message begins with that text, whatever line number follows.
void ExpectAssertion(const std::function<void()>& action) {
    try {
        action();
        ADD_FAILURE() << "no exception";
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.Message().rfind("Assertion failure (SecuredStore.cpp, line ", 0), 0u) << e.Message();
    }
}

// A stream that hands its content over when it is destroyed.
class TrackedStream : public TMemoryStream {
public:
    // Both references must outlive the stream. The destructor copies the bytes out, so the content
    // stays visible even when a layer that owns the stream deletes it.
    TrackedStream(bool& destroyed, std::vector<uint8_t>& content) : FDestroyed(destroyed), FContent(content) {}
    ~TrackedStream() override {
        FDestroyed = true;
        FContent = TMemoryStream::Bytes();
    }

private:
    bool& FDestroyed;
    std::vector<uint8_t>& FContent;
};

} // namespace

TEST(SecuredStore, RoundTripsWithTheSameSeed) {
    const Bytes words = ReadBytes(DataPath("lzh/words-300k.raw"));
    const Bytes inputs[] = {{}, {'a', 'b', 'c'}, ReadBytes(DataPath("lzh/random-40k.raw"))};
    // Seeds include zero and both ends of the range; the inputs include empty data.
    for (uint32_t seed : {kSeed, 0u, 1u, 0x80000000u, 0xFFFFFFFFu}) {
        for (const Bytes& data : inputs) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", " << data.size() << " bytes");
            EXPECT_EQ(Load(Save(data, seed), seed), data);
        }
    }
    EXPECT_EQ(Load(Save(words, kSeed), kSeed), words);
}

TEST(SecuredStore, LoadingAppendsAtTheTargetsPosition) {
    const Bytes body = Save({'a', 'b', 'c'}, kSeed);
    TMemoryStream source;
    source.Assign(body);
    TMemoryStream target;
    target.Assign({'x', 'y', 'z', 'w'});
    // Decoded bytes are written from position 3, over 'w', so the result is six bytes long, not
    // seven.
    target.SetPosition(3);
    LoadSecureStream(source, target, kSeed);
    EXPECT_EQ(target.Bytes(), (Bytes{'x', 'y', 'z', 'a', 'b', 'c'}));
}

TEST(SecuredStore, AnotherSeedGivesOtherDataOrAReadError) {
    const Bytes data = ReadBytes(DataPath("lzh/random-40k.raw"));
    const Bytes body = Save(data, kSeed);
    // Under a wrong seed, loading either yields other data or fails with a read error; both
    // outcomes are accepted.
    for (uint32_t seed : {kSeed + 1, 0u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(seed);
        EXPECT_NE(Save(data, seed), body);
        try {
            EXPECT_NE(Load(body, seed), data);
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message(), "Stream read error");
        }
    }
}

TEST(SecuredStore, ReferenceSettingsFilesLoadAndSaveByteForByte) {
    for (const char* name : {"empty-root", "kestrel-1234"}) {
        SCOPED_TRACE(name);
        const Bytes file = ReadBytes(DataPath(std::string("secured/") + name + ".dat"));
        const Bytes tree = ReadBytes(DataPath(std::string("secured/") + name + ".tree"));
        EXPECT_EQ(Load(file, kSeed), tree);
        EXPECT_EQ(Save(tree, kSeed), file);
    }
}

TEST(SecuredStore, EachSeedsFirstMaskUncoversTheLength) {
    const Bytes data = ReadBytes(DataPath("lzh/sixty.raw"));
    for (uint32_t seed : {kSeed, 0u, 1u, 0x80000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(seed);
        const std::vector<uint32_t> masks = Masks(seed);
        ASSERT_FALSE(masks.empty());
        const Bytes body = Save(data, seed);
        // The first four body bytes, read little-endian and XORed with the seed's first mask, give
        // the data size.
        const uint32_t first = static_cast<uint32_t>(body[0]) | static_cast<uint32_t>(body[1]) << 8 |
                               static_cast<uint32_t>(body[2]) << 16 | static_cast<uint32_t>(body[3]) << 24;
        EXPECT_EQ(first ^ masks[0], data.size());
    }
}

// Bodies of one short block, exactly one block, one block and a byte, and two blocks: under the
// reference masks they read as the length and the code.
TEST(SecuredStore, BodyIsTheLengthAndTheCodeUnderTheMasks) {
    const std::vector<uint32_t> masks = Masks(kSeed);
    // 2048 masks cover 8192 bytes of words, exactly enough for the two-block case.
    ASSERT_EQ(masks.size(), 2048u);
    struct Case {
        const char* name;
        Bytes data;
        size_t bodySize;
    } cases[] = {
        {"10 bytes: three draws", Bytes(100, 'a'), 10},
        {"4096 bytes: 1024 draws", DataWithCodeSize(4092), 4096},
        {"4097 bytes: 1024 draws, then one for the last byte", DataWithCodeSize(4093), 4097},
        {"4106 bytes", DataWithCodeSize(4102), 4106},
        {"8192 bytes", DataWithCodeSize(8188), 8192},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 100 'a' bytes compress to 6 code bytes, so with the 4-byte length the body is 10 bytes:
        // two full words and a pair.
        const Bytes plain = Concat(LittleEndian(static_cast<int32_t>(c.data.size())), Compress(c.data));
        ASSERT_EQ(plain.size(), c.bodySize);
        const Bytes body = Save(c.data, kSeed);
        EXPECT_EQ(body, Scrambled(plain, masks));
        EXPECT_EQ(Load(body, kSeed), c.data);
    }
}

TEST(SecuredStore, WriterDrawsOneMaskPerStartedWordOfEachBlock) {
    const std::vector<uint32_t> masks = Masks(kSeed);
    // Zeros come out as the masks themselves; a flushed short block still spends a whole draw on
    // its last partial word.
    struct Case {
        std::vector<size_t> blocks; // bytes written before each Flush
    } cases[] = {
        {{1}}, {{3}}, {{4}}, {{5}}, {{10, 4}}, {{4095}}, {{4096}}, {{4097}}, {{4100}}, {{8192}}, {{1, 1, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.blocks.size() << " flushes, first " << c.blocks[0]);
        TMemoryStream target;
        TSecureWriter writer(&target, false, kSeed);
        Bytes expected;
        size_t draw = 0;
        for (size_t n : c.blocks) {
            for (size_t i = 0; i < n; ++i)
                writer.WriteByte(0);
            writer.Flush();
            // Zeros XORed with the masks give the masks' own bytes, so the expected output is
            // built from the masks alone.
            for (size_t block = 0; block < n; block += 4096) {
                const size_t end = std::min(n, block + 4096);
                for (size_t word = block; word < end; word += 4, ++draw)
                    for (size_t i = word; i < std::min(end, word + 4); ++i)
                        expected.push_back(static_cast<uint8_t>(masks.at(draw) >> (8 * (i - word))));
            }
        }
        EXPECT_EQ(target.Bytes(), expected);

        // The reader undoes it, reading the stream in whole blocks.
        if (c.blocks.size() == 1) {
            TMemoryStream source;
            source.Assign(target.Bytes());
            TSecureReader reader(&source, false, kSeed);
            Bytes read;
            uint8_t b = 0;
            while (reader.ReadByte(b))
                read.push_back(b);
            EXPECT_EQ(read, Bytes(c.blocks[0], 0));
        }
    }
}

TEST(SecuredStore, Int32FieldsAreLittleEndianAndShortSourcesGiveZero) {
    TMemoryStream stream;
    {
        TSecureWriter writer(&stream, false, kSeed);
        writer.WriteInt32(0x01020304);
        writer.WriteInt32(-2);
        writer.WriteByte(9);
        writer.WriteByte(9);
        writer.WriteByte(9);
        writer.Flush();
    }
    // Only the first draw covers these four bytes, so Scrambled of {4, 3, 2, 1} gives the expected
    // field.
    EXPECT_EQ(Bytes(stream.Bytes().begin(), stream.Bytes().begin() + 4), Scrambled(Bytes{4, 3, 2, 1}, Masks(kSeed)));
    stream.SetPosition(0);
    TSecureReader reader(&stream, false, kSeed);
    EXPECT_EQ(reader.ReadInt32(), 0x01020304);
    EXPECT_EQ(reader.ReadInt32(), -2);
    // The three bytes left are fewer than a field, so ReadInt32 returns 0 and does not throw.
    EXPECT_EQ(reader.ReadInt32(), 0) << "only three bytes left";
}

TEST(SecuredStore, FilesOfFewerThanFourBytesLoadAsEmptyData) {
    // Without a complete 4-byte length field, the load yields no data.
    for (size_t size = 0; size < 4; ++size) {
        SCOPED_TRACE(size);
        EXPECT_TRUE(Load(Bytes(size, 0xA5), kSeed).empty());
    }
}

TEST(SecuredStore, ZeroOrNegativeLengthGivesEmptyData) {
    const Bytes code = Compress({'a', 'b', 'c'});
    // INT32_MIN is included because negating it would overflow.
    for (int32_t length : {0, -1, -3, INT32_MIN}) {
        SCOPED_TRACE(length);
        EXPECT_TRUE(Load(Body(length, code, kSeed), kSeed).empty());
    }
}

// A damaged file's length is checked against what its code could possibly expand to: 48 bytes per
// code byte (a 60-byte match in 10 bits) and a little slack.
TEST(SecuredStore, LengthThatTheCodeCannotReachIsAReadError) {
    // Six code bytes allow at most 48 * 6 + 60 = 348 bytes of data: 348 is accepted and 349 is
    // refused.
    const Bytes code(6, 0);
    struct Case {
        int32_t length;
        bool accepted;
    } cases[] = {{48 * 6 + 60, true}, {48 * 6 + 61, false}, {1 << 20, false}, {INT32_MAX, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        TMemoryStream source;
        source.Assign(Body(c.length, code, kSeed));
        TMemoryStream target;
        if (c.accepted) {
            LoadSecureStream(source, target, kSeed);
            // The decoder may produce more than the length asked for, so only a lower bound is
            // checked.
            EXPECT_GE(target.GetSize(), c.length);
        } else {
            try {
                LoadSecureStream(source, target, kSeed);
                ADD_FAILURE() << "no error";
            } catch (const EReadError& e) {
                EXPECT_EQ(e.Message(), "Stream read error");
            }
            // The length is checked before anything is decoded, so the target stays empty.
            EXPECT_EQ(target.GetSize(), 0) << "nothing decoded";
        }
    }
}

TEST(SecuredStore, TheEndOfTheFileIsReadOnce) {
    // A length far beyond what the code holds: the decoder reads zero bits past the end.
    const Bytes code = Compress(ReadBytes(DataPath("lzh/random-40k.raw")));
    // 48 bytes per code byte stays under the limit, so the load goes ahead and decodes past the
    // code's end.
    const int32_t length = static_cast<int32_t>(48 * code.size());
    class TCountingStream : public TMemoryStream {
    public:
        int64_t Read(void* buffer, int64_t count) override {
            ++Reads;
            return TMemoryStream::Read(buffer, count);
        }
        int Reads = 0;
    } source;
    source.Assign(Body(length, code, kSeed));
    TMemoryStream target;
    LoadSecureStream(source, target, kSeed);
    EXPECT_GE(target.GetSize(), length);
    // One read for each 4096-byte block of the body, plus one that finds the end: a 5000-byte body
    // gives 2 + 1 = 3 reads. Decoding past the end adds no further reads.
    EXPECT_EQ(source.Reads, static_cast<int>((code.size() + 4 + 4095) / 4096) + 1);
}

TEST(SecuredStore, HighlyCompressibleDataPassesTheLengthCheck) {
    for (uint8_t fill : {uint8_t{'a'}, uint8_t{' '}, uint8_t{0}}) {
        SCOPED_TRACE(fill);
        const Bytes data(400000, fill);
        const Bytes body = Save(data, kSeed);
        // More than 40 bytes of data per code byte, near the 48 the length check allows.
        EXPECT_GT(data.size(), 40 * (body.size() - 4)) << "close to the limit of the format";
        EXPECT_EQ(Load(body, kSeed), data);
    }
}

TEST(SecuredStore, SavesToAndLoadsFromFiles) {
    testsupport::TempDir dir;
    const std::string file = dir.File("settings.dat");
    const Bytes data = ReadBytes(DataPath("lzh/random-40k.raw"));
    {
        TMemoryStream source;
        source.Assign(data);
        // The scope closes the file, so its bytes are complete before being read back.
        TFileStream target(file, TFileMode::CreateExclusive);
        SaveSecureStream(source, target, kSeed);
    }
    EXPECT_EQ(ReadBytes(file), Save(data, kSeed));
    TFileStream source(file, TFileMode::OpenReadShareDenyWrite);
    TMemoryStream target;
    LoadSecureStream(source, target, kSeed);
    EXPECT_EQ(target.Bytes(), data);
}

// Every write that does not complete, wherever the body is cut, reaches the caller.
TEST(SecuredStore, WriteErrorsAreNeverSwallowed) {
    struct Case {
        const char* name;
        Bytes data;
        std::vector<int64_t> limits; // empty: every limit below the body size
    } cases[] = {
        {"one block", Bytes(100, 'a'), {}},
        {"two blocks", DataWithCodeSize(4996), {0, 1, 4095, 4096, 4097, 4999}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes body = Save(c.data, kSeed);
        std::vector<int64_t> limits = c.limits;
        // With no limits given, the write is cut at every byte count below the body size.
        if (limits.empty())
            for (int64_t n = 0; n < static_cast<int64_t>(body.size()); ++n)
                limits.push_back(n);
        for (int64_t limit : limits) {
            SCOPED_TRACE(limit);
            TMemoryStream source;
            source.Assign(c.data);
            TMemoryStream target;
            testsupport::FailingStream failing(target, limit);
            try {
                SaveSecureStream(source, failing, kSeed);
                ADD_FAILURE() << "no error";
            } catch (const EWriteError& e) {
                EXPECT_EQ(e.Message(), "Stream write error");
            }
            // What was written before the error stays, and nothing wrong follows it.
            EXPECT_LE(target.GetSize(), limit);
            EXPECT_TRUE(std::equal(target.Bytes().begin(), target.Bytes().end(), body.begin()));
        }
        TMemoryStream source;
        source.Assign(c.data);
        TMemoryStream target;
        // A limit equal to the body size is enough for the save to succeed.
        testsupport::FailingStream exact(target, static_cast<int64_t>(body.size()));
        SaveSecureStream(source, exact, kSeed);
        EXPECT_EQ(target.Bytes(), body);
    }
}

TEST(SecuredStore, SourceTooLargeForTheLengthFieldIsRefused) {
    class Huge : public TMemoryStream {
    public:
        // 2^31 is one more than the largest int32 length field, so the save must refuse before
        // writing anything.
        int64_t GetSize() override { return int64_t{1} << 31; }
    } source;
    TMemoryStream target;
    EXPECT_THROW(SaveSecureStream(source, target, kSeed), EWriteError);
    EXPECT_EQ(target.GetSize(), 0);
}

TEST(SecuredStore, DestroyingTheWriterWritesThePendingBlock) {
    TMemoryStream target;
    {
        TSecureWriter writer(&target, false, kSeed);
        writer.WriteInt32(0);
    }
    // The pending 4-byte block is written by the destructor, under the first mask.
    EXPECT_EQ(target.Bytes(), Scrambled(Bytes(4, 0), Masks(kSeed)));

    // A failure there is not raised out of the destructor.
    TMemoryStream inner;
    // A limit of 2 bytes makes the destructor's write of the 4-byte block fail.
    testsupport::FailingStream failing(inner, 2);
    EXPECT_NO_THROW({
        TSecureWriter writer(&failing, false, kSeed);
        writer.WriteInt32(0);
    });
}

TEST(SecuredStore, OwnedStreamsGoWithTheLayer) {
    // With owns true the layer deletes the stream; otherwise the test deletes it after taking its
    // bytes.
    for (bool owns : {false, true}) {
        SCOPED_TRACE(owns);
        bool destroyed = false;
        Bytes content;
        auto* stream = new TrackedStream(destroyed, content);
        {
            TSecureWriter writer(stream, owns, kSeed);
            writer.WriteInt32(7);
        }
        EXPECT_EQ(destroyed, owns);
        if (!owns) {
            content = stream->Bytes();
            delete stream;
        }
        // In both cases the 4-byte field reached the stream before the stream was destroyed.
        EXPECT_EQ(content.size(), 4u) << "flushed before the stream goes";

        destroyed = false;
        auto* source = new TrackedStream(destroyed, content);
        source->Assign(content);
        {
            TSecureReader reader(source, owns, kSeed);
            EXPECT_EQ(reader.ReadInt32(), 7);
        }
        EXPECT_EQ(destroyed, owns);
        if (!owns)
            delete source;
    }
}

TEST(SecuredStore, MissingStreamIsAnAssertionFailure) {
    // A null stream is an assertion failure whichever ownership flag is passed.
    ExpectAssertion([] { TSecureWriter writer(nullptr, false, kSeed); });
    ExpectAssertion([] { TSecureReader reader(nullptr, true, kSeed); });
}
