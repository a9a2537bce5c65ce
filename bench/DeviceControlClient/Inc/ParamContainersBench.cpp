// Setting sub-keyed values in a packed QZ::ParamValues list (what the parameter cache does per
// slot) against a plain ordered map doing the same work. Lists stay short in the system (a few
// sub-keys per parameter), so the sizes measured are 4, 16 and 64 entries. "bytes" is the memory
// the values occupy afterwards: the packed block for the list, node payloads for the map.

#include "DeviceControlClient/Inc/ParamContainers.h"

#include <benchmark/benchmark.h>

#include <map>
#include <utility>

namespace {

void ParamValuesSet(benchmark::State& state)
{
    const auto count = static_cast<unsigned>(state.range(0));
    unsigned bytes = 0;
    for (auto _ : state) {
        QZ::ParamValues list;
        for (unsigned i = 0; i < count; ++i)
            list.Set(QZ::ParamDescriptor(7, QZ::Variant((i * 7919u) % count)), QZ::Variant(static_cast<int>(i)));
        bytes = list.GetSize();
        benchmark::DoNotOptimize(list);
    }
    state.counters["bytes"] = bytes;
}

void ReferenceMapSet(benchmark::State& state)
{
    const auto count = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        std::map<std::pair<int, unsigned>, int> map;
        for (unsigned i = 0; i < count; ++i)
            map[{7, (i * 7919u) % count}] = static_cast<int>(i);
        benchmark::DoNotOptimize(map);
    }
    // A red-black node holds three pointers and a colour besides the key and value.
    state.counters["bytes"] = count * (sizeof(std::pair<const std::pair<int, unsigned>, int>) + 4 * sizeof(void*));
}

void ParamValuesFind(benchmark::State& state)
{
    const auto count = static_cast<unsigned>(state.range(0));
    QZ::ParamValues list;
    for (unsigned i = 0; i < count; ++i)
        list.Set(QZ::ParamDescriptor(7, QZ::Variant(i)), QZ::Variant(static_cast<int>(i)));
    QZ::Variant out;
    for (auto _ : state)
        benchmark::DoNotOptimize(list.Find(QZ::ParamDescriptor(7, QZ::Variant(count - 1)), out));
}

void ReferenceMapFind(benchmark::State& state)
{
    const auto count = static_cast<unsigned>(state.range(0));
    std::map<std::pair<int, unsigned>, int> map;
    for (unsigned i = 0; i < count; ++i)
        map[{7, i}] = static_cast<int>(i);
    for (auto _ : state)
        benchmark::DoNotOptimize(map.find({7, count - 1}));
}

} // namespace

BENCHMARK(ParamValuesSet)->Arg(4)->Arg(16)->Arg(64);
BENCHMARK(ReferenceMapSet)->Arg(4)->Arg(16)->Arg(64);
BENCHMARK(ParamValuesFind)->Arg(4)->Arg(16)->Arg(64);
BENCHMARK(ReferenceMapFind)->Arg(4)->Arg(16)->Arg(64);
