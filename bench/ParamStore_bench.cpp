// Load and save of flat settings trees: both must grow linearly with the number of values; and
// sections created by path.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "Classes.h"
#include "ParamStore.h"

namespace {

// A root holding n values, alternately Integer and short String, named in sorted order as every
// written stream has them.
void BuildFlatTree(TParamSection& root, int n) {
    char name[32];
    for (int i = 0; i < n; ++i) {
        std::snprintf(name, sizeof name, "Value%07d", i);
        if (i % 2 == 0)
            root.GetValue(name, true, TParamValueKind::Integer).SetAsInteger(i);
        else
            root.GetValue(name, true, TParamValueKind::String).SetAsString("text of a setting");
    }
}

void BM_ParamTreeLoad(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    TMemoryStream stream;
    {
        TParamSection root;
        BuildFlatTree(root, n);
        root.SaveToStream(stream);
    }
    for (auto _ : state) {
        stream.SetPosition(0);
        TParamSection root;
        root.LoadFromStream(stream);
        benchmark::DoNotOptimize(root.ValueCount());
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.SetBytesProcessed(state.iterations() * stream.GetSize());
}

void BM_ParamTreeSave(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    TParamSection root;
    BuildFlatTree(root, n);
    for (auto _ : state) {
        TMemoryStream stream;
        root.SaveToStream(stream);
        benchmark::DoNotOptimize(stream.GetSize());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// What the settings file does on a round trip: read a tree, then write it again.
void BM_ParamTreeLoadSave(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    TMemoryStream input;
    {
        TParamSection root;
        BuildFlatTree(root, n);
        root.SaveToStream(input);
    }
    for (auto _ : state) {
        input.SetPosition(0);
        TParamSection root;
        root.LoadFromStream(input);
        TMemoryStream output;
        root.SaveToStream(output);
        benchmark::DoNotOptimize(output.GetSize());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// A value at the end of a path of n sections "Section": created up to the depth that a load
// accepts, refused beyond it. Either way the cost grows linearly with the path.
void BM_ParamTreeDeepPath(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::string path;
    for (int i = 0; i < n; ++i)
        path += "Section\\";
    path += "Value";
    bool refused = false;
    for (auto _ : state) {
        TParamSection root;
        try {
            benchmark::DoNotOptimize(&root.GetValue(path, true, TParamValueKind::Integer));
        } catch (const ESectionDepthError&) {
            refused = true;
        }
    }
    state.SetLabel(refused ? "refused" : "created");
    state.SetItemsProcessed(state.iterations() * n);
}

} // namespace

BENCHMARK(BM_ParamTreeDeepPath)->Arg(16)->Arg(256)->Arg(257)->Arg(30000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParamTreeLoad)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParamTreeSave)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParamTreeLoadSave)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);
