// Settings files that damage, a wrong seed or an attacker can bring: loading any of them costs time
// linear in the bytes it decodes. Each comes with the benchmark it is measured against.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "LZH.h"
#include "SecuredStore.h"
#include "SettingsFile.h"

namespace {

using Bytes = std::vector<uint8_t>;

const int32_t kSeed = TKestrelSettingsHelper::Seed;

void PutInt32(Bytes& bytes, int32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
}

// The file bytes for plain (length and code), scrambled with the seed.
Bytes Scrambled(const Bytes& plain) {
    TMemoryStream file;
    TSecureWriter writer(&file, false, static_cast<uint32_t>(kSeed));
    for (const uint8_t byte : plain)
        writer.WriteByte(byte);
    writer.Flush();
    return file.Bytes();
}

class TScratchFile {
public:
    TScratchFile(const std::string& name, const Bytes& bytes)
        : FName((std::filesystem::temp_directory_path() / name).string()) {
        std::FILE* file = std::fopen(FName.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    ~TScratchFile() { std::filesystem::remove(FName); }
    const std::string& Name() const { return FName; }

private:
    std::string FName;
};

// 1 MB of garbage code that states the most the loader lets that much code expand to: 48 bytes a
// code byte, the cheapest symbol being a 60-byte match in 10 bits.
constexpr int32_t kGarbageCode = 1 << 20;
constexpr int32_t kGarbageStated = 48 * kGarbageCode;

const Bytes& GarbageCode() {
    static const Bytes code = [] {
        std::mt19937 random(3);
        Bytes bytes(kGarbageCode);
        for (uint8_t& b : bytes)
            b = static_cast<uint8_t>(random());
        return bytes;
    }();
    return code;
}

// The damaged file: found out only when the parser reads the 48 MB.
void BM_LoadOverstatedFile(benchmark::State& state) {
    Bytes plain;
    plain.reserve(4 + GarbageCode().size());
    PutInt32(plain, kGarbageStated);
    plain.insert(plain.end(), GarbageCode().begin(), GarbageCode().end());
    const TScratchFile file("krbench-overstated.dat", Scrambled(plain));
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(LoadSettingsFile(file.Name(), kSeed));
            state.SkipWithError("the garbage loaded");
            break;
        } catch (const Exception&) {
        }
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kGarbageStated});
}

// What the decoding of those 48 MB costs in itself: the codec alone, in memory, into a target
// reserved in one piece as the loader reserves it, so that growing it is not counted.
void BM_ExpandOverstatedCode(benchmark::State& state) {
    TMemoryStream source;
    source.Assign(GarbageCode());
    for (auto _ : state) {
        source.SetPosition(0);
        TMemoryStream target;
        target.Reserve(int64_t{kGarbageStated} + TLZHEngine::F - 1);
        TStreamReader reader(&source, 4096);
        TStreamWriter writer(&target, 4096);
        LZHDecompress(&reader, &writer, kGarbageStated);
        writer.Flush();
        benchmark::DoNotOptimize(target.Memory());
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kGarbageStated});
}

// A flat root of 400,000 Integer values, their names in ascending or descending order; the file
// takes about 1 MB.
constexpr int kFlatValues = 400000;

Bytes FlatTreeFile(bool descending) {
    Bytes tree;
    PutInt32(tree, kFlatValues);
    char name[16];
    for (int i = 0; i < kFlatValues; ++i) {
        const int n = descending ? kFlatValues - 1 - i : i;
        const int length = std::snprintf(name, sizeof name, "V%06d", n);
        PutInt32(tree, length);
        tree.insert(tree.end(), name, name + length);
        tree.push_back(static_cast<uint8_t>(TParamValueKind::Integer));
        PutInt32(tree, n);
    }
    PutInt32(tree, 0);
    TMemoryStream plain;
    plain.Assign(tree);
    TMemoryStream file;
    SaveSecureStream(plain, file, static_cast<uint32_t>(kSeed));
    return file.Bytes();
}

void BM_LoadFlatFile(benchmark::State& state) {
    const bool descending = state.range(0) != 0;
    const Bytes bytes = FlatTreeFile(descending);
    const TScratchFile file("krbench-flat.dat", bytes);
    for (auto _ : state) {
        const auto root = LoadSettingsFile(file.Name(), kSeed);
        if (root->ValueCount() != kFlatValues) {
            state.SkipWithError("values missing");
            break;
        }
    }
    state.SetLabel(std::string(descending ? "descending" : "ascending") + " names, " +
                   std::to_string(bytes.size() / 1024) + " kB file");
    state.SetItemsProcessed(state.iterations() * kFlatValues);
}

} // namespace

BENCHMARK(BM_LoadOverstatedFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpandOverstatedCode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFlatFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
