// Throughput of the LZH codec and of the whole settings body (codec plus scrambling).
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "LZH.h"
#include "SecuredStore.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Every input is exactly this size, 1 MiB, so the bytes-processed figures of all six benchmarks
// are directly comparable.
constexpr size_t kSize = 1 << 20;

// Words drawn from a vocabulary of 2500 random words of 2 to 10 letters, Latin and Cyrillic
// (Windows-1251), separated by spaces: about as compressible as a settings tree full of text.
Bytes Text() {
    // The fixed seeds (1 here, 2 in Random) make every run benchmark the same bytes.
    std::mt19937 random(1);
    std::vector<Bytes> words(2500);
    for (Bytes& word : words) {
        // random() % 9 is 0..8, so word lengths run from 2 to 10.
        const unsigned length = 2 + random() % 9;
        for (unsigned i = 0; i < length; ++i) {
            const unsigned letter = random() % 56;
            // Indices 0..25 become 'a'..'z' and 26..55 become 0xE0..0xFD; for example, index 30
            // gives 0xE4.
            word.push_back(static_cast<uint8_t>(letter < 26 ? 'a' + letter : 0xE0 + (letter - 26)));
        }
    }
    Bytes text;
    // The loop stops only once the size reaches kSize, so the last word and its space can
    // overshoot by up to 11 bytes; the extra 16 avoids a reallocation.
    text.reserve(kSize + 16);
    while (text.size() < kSize) {
        const Bytes& word = words[random() % words.size()];
        text.insert(text.end(), word.begin(), word.end());
        text.push_back(' ');
    }
    // Cuts the overshoot, possibly in the middle of the last word, so the text is exactly kSize
    // bytes.
    text.resize(kSize);
    return text;
}

// Uniform random bytes leave the codec almost nothing to match, so this is its hardest input.
Bytes Random() {
    std::mt19937 random(2);
    Bytes bytes(kSize);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(random());
    return bytes;
}

Bytes Compress(const Bytes& raw) {
    TMemoryStream source;
    source.Assign(raw);
    TMemoryStream target;
    TStreamReader reader(&source, 4096);
    TStreamWriter writer(&target, 4096);
    LZHCompress(&reader, &writer);
    // The writer buffers 4096 bytes, so without Flush the tail of the code would be missing from
    // target.Bytes().
    writer.Flush();
    return target.Bytes();
}

// The streams are reused across iterations: rewinding the source and clearing the target makes
// each pass compress the whole input into an empty stream. The reader and writer are rebuilt so
// that no buffered state carries over.
void BM_Compress(benchmark::State& state, const Bytes& raw) {
    TMemoryStream source;
    source.Assign(raw);
    TMemoryStream target;
    for (auto _ : state) {
        source.SetPosition(0);
        target.Clear();
        TStreamReader reader(&source, 4096);
        TStreamWriter writer(&target, 4096);
        LZHCompress(&reader, &writer);
        writer.Flush();
        benchmark::DoNotOptimize(target.Memory());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(raw.size()));
    // The ratio is compressed size over raw size, taken from the last pass; for example, 400 kB of
    // code for 1 MB gives 409600/1048576 ≈ 0.39.
    state.counters["ratio"] = static_cast<double>(target.GetSize()) / static_cast<double>(raw.size());
}

// The code is produced once, outside the timed loop, so only decompression is measured; the
// expected size passed in is the raw length.
void BM_Expand(benchmark::State& state, const Bytes& raw) {
    TMemoryStream source;
    source.Assign(Compress(raw));
    TMemoryStream target;
    for (auto _ : state) {
        source.SetPosition(0);
        target.Clear();
        TStreamReader reader(&source, 4096);
        TStreamWriter writer(&target, 4096);
        LZHDecompress(&reader, &writer, static_cast<int64_t>(raw.size()));
        writer.Flush();
        benchmark::DoNotOptimize(target.Memory());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(raw.size()));
}

// Times the whole settings body as SaveSecureStream builds it, compression plus scrambling, with a
// fixed seed.
void BM_SaveSecure(benchmark::State& state, const Bytes& raw) {
    TMemoryStream source;
    source.Assign(raw);
    TMemoryStream target;
    for (auto _ : state) {
        source.SetPosition(0);
        target.Clear();
        SaveSecureStream(source, target, 0x2C6F93D1);
        benchmark::DoNotOptimize(target.Memory());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(raw.size()));
}

// The body is built once with the same seed that LoadSecureStream uses to reverse it; each pass
// rewinds the body and clears the target.
void BM_LoadSecure(benchmark::State& state, const Bytes& raw) {
    TMemoryStream body;
    TMemoryStream plain;
    plain.Assign(raw);
    SaveSecureStream(plain, body, 0x2C6F93D1);
    TMemoryStream target;
    for (auto _ : state) {
        body.SetPosition(0);
        target.Clear();
        LoadSecureStream(body, target, 0x2C6F93D1);
        benchmark::DoNotOptimize(target.Memory());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(raw.size()));
}

// These are defined before the BENCHMARK_CAPTURE registrations in the same file, so they are
// initialized before the registrations use them.
const Bytes kText = Text();
const Bytes kRandom = Random();

} // namespace

BENCHMARK_CAPTURE(BM_Compress, text_1MB, kText)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Expand, text_1MB, kText)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Compress, random_1MB, kRandom)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Expand, random_1MB, kRandom)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SaveSecure, text_1MB, kText)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadSecure, text_1MB, kText)->Unit(benchmark::kMillisecond);
