// Load and save of whole settings files: a small one (about 1 kB on disk), a realistic one with a
// large script library (about 100 kB) and a large one (about 10 MB), in memory and on disk.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "SettingsFile.h"

namespace {

// The plug-in helper's own seed, so the bodies are scrambled exactly like real settings files.
const int32_t kSeed = TKestrelSettingsHelper::Seed;

// Script-like text: keywords, a few hundred identifiers and numbers, about as compressible as real
// scripts are.
std::string ScriptText(int item, int lines) {
    // Each line has five words: one in three is a keyword, the others are three syllables glued
    // together. The line ends with a number from 0 to 9999 and CRLF.
    static const char* const keywords[] = {"begin", "end;", "if", "then", "else", ":=", "for", "to", "do", "and"};
    static const char* const syllables[] = {"Or",  "der",  "Gu", "est", "Bo",   "nus", "Card", "Sum", "Dis", "count",
                                            "Pay", "ment", "Ta", "ble", "Dish", "Qty", "Pri",  "ce",  "Ti",  "me"};
    std::string text;
    // The state is derived from the item number, so each script differs but is the same on every
    // run; item 1 starts from 2654435762.
    unsigned state = static_cast<unsigned>(item) * 2654435761u + 1;
    // A linear congruential step whose result keeps only the bits above the low 16, since the low
    // bits of such a generator repeat quickly.
    const auto next = [&state] { return (state = state * 1103515245u + 12345u) >> 16; };
    for (int line = 0; line < lines; ++line) {
        for (int w = 0; w < 5; ++w) {
            if (next() % 3 == 0) {
                text += keywords[next() % 10];
            } else {
                text += syllables[next() % 20];
                text += syllables[next() % 20];
                text += syllables[next() % 20];
            }
            text += ' ';
        }
        text += std::to_string(next() % 10000);
        text += "\r\n";
    }
    return text;
}

// The plug-in's root values plus a script library of the given size.
std::unique_ptr<TParamSection> SettingsTree(int scripts, int linesPerScript) {
    // Creating "License\\Password" by path also creates the License section. The 96 'x' bytes only
    // give the binary value a realistic size.
    auto root = std::make_unique<TParamSection>("\\");
    root->GetValue("APIURL", true, TParamValueKind::String).SetAsString("https://api.example.test/v3/operations/sync");
    root->GetValue("APIKey", true, TParamValueKind::String).SetAsString("Zq5LuVnN7tGz7MuY1rDi");
    root->GetValue("BonusDiscountCode", true, TParamValueKind::Integer).SetAsInteger(101);
    root->GetValue("WriteLog", true, TParamValueKind::Boolean).SetAsBoolean(true);
    root->GetValue("FOOrderPrefix", true, TParamValueKind::Int64).SetAsString("$5000000000000000");
    root->GetValue("License\\Password", true, TParamValueKind::Binary).SetBinary(std::string(96, 'x').data(), 96);
    // Each script becomes its own section under ScriptLibrary, holding three values: Name, Text,
    // and Enabled, which is false for every third script.
    for (int i = 1; i <= scripts; ++i) {
        const std::string item = "ScriptLibrary\\Script" + std::to_string(i);
        root->GetValue(item + "\\Name", true, TParamValueKind::String).SetAsString("Script " + std::to_string(i));
        root->GetValue(item + "\\Text", true, TParamValueKind::String).SetAsString(ScriptText(i, linesPerScript));
        root->GetValue(item + "\\Enabled", true, TParamValueKind::Boolean).SetAsBoolean(i % 3 != 0);
    }
    return root;
}

struct TCase {
    int scripts;
    int lines;
};

// small: under 1 kB on disk; realistic: a thousand scripts, about 100 kB; large: about 10 MB.
const std::map<int, TCase> kCases = {{0, {2, 3}}, {1, {1000, 5}}, {2, {14000, 40}}};
// Indexed by the same keys 0..2 as kCases, which are the arguments that DenseRange passes.
const char* const kNames[] = {"small", "realistic", "large"};

// Builds each case's file body on first use and caches it in a static map. std::map nodes never
// move, so the returned reference stays valid as more cases are added. In the load benchmarks the
// first build happens before the timed loop.
const TMemoryStream& FileBody(int which) {
    static std::map<int, TMemoryStream> bodies;
    auto found = bodies.find(which);
    if (found == bodies.end()) {
        const auto& c = kCases.at(which);
        found = bodies.emplace(which, TMemoryStream()).first;
        SaveSettingsStream(*SettingsTree(c.scripts, c.lines), found->second, kSeed);
    }
    return found->second;
}

void Label(benchmark::State& state, int which) {
    // Integer division truncates the label (100,500 bytes shows as 98 kB), while the counter keeps
    // the fraction (98.14).
    const auto size = FileBody(which).Bytes().size();
    state.SetLabel(std::string(kNames[which]) + ", " + std::to_string(size / 1024) + " kB file");
    state.counters["file_kB"] = static_cast<double>(size) / 1024.0;
}

void BM_LoadSettingsMemory(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const auto& bytes = FileBody(which).Bytes();
    // Each pass copies the cached bytes into a fresh stream, so the copy is timed together with
    // the load.
    for (auto _ : state) {
        TMemoryStream stream;
        stream.Assign(bytes);
        benchmark::DoNotOptimize(LoadSettingsStream(stream, kSeed));
    }
    Label(state, which);
}

void BM_SaveSettingsMemory(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const auto& c = kCases.at(which);
    // The tree is built once, so only serialization, compression and scrambling are timed.
    const auto tree = SettingsTree(c.scripts, c.lines);
    for (auto _ : state) {
        TMemoryStream stream;
        SaveSettingsStream(*tree, stream, kSeed);
        benchmark::DoNotOptimize(stream.Memory());
    }
    Label(state, which);
}

// The load and save benchmarks share this single name; they run one after another, and each
// removes the file when it finishes.
std::string ScratchFile() {
    return (std::filesystem::temp_directory_path() / "krbench-settings.dat").string();
}

void BM_LoadSettingsFile(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const auto& bytes = FileBody(which).Bytes();
    const std::string name = ScratchFile();
    {
        // The file is written once, outside the timed loop, so the loop measures reading and
        // decoding only.
        std::FILE* file = std::fopen(name.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadSettingsFile(name, kSeed));
    std::filesystem::remove(name);
    Label(state, which);
}

// Includes the safe save's temporary file, fsync and rename.
void BM_SaveSettingsFile(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const auto& c = kCases.at(which);
    const auto tree = SettingsTree(c.scripts, c.lines);
    const std::string name = ScratchFile();
    // Every pass overwrites the same file.
    for (auto _ : state)
        SaveSettingsFile(name, *tree, kSeed);
    std::filesystem::remove(name);
    Label(state, which);
}

} // namespace

// DenseRange(0, 2) runs each benchmark for the arguments 0, 1 and 2: small, realistic and large.
BENCHMARK(BM_LoadSettingsMemory)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveSettingsMemory)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSettingsFile)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveSettingsFile)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
