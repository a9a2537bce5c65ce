// Appending to arrays whose capacity suffices, beside std::vector's push_back doing the same:
// the pool free lists' array buffer (room for 1600 elements kept), the three-byte MIDI message
// with its inline room, and the framework's array of full objects.

#include "QZFramework/Utilities/Storage/ArrayBuffer.h"
#include "QZFramework/Utilities/Storage/QZArray.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr std::uint32_t kCount = 1600;

// Appends kCount elements to an array that keeps the room for them (SetCount up and down first:
// the array buffer's block stays within its shrink slack, the array's vector keeps its capacity).
template <typename Collection>
void AppendWithRoom(benchmark::State& state)
{
    Collection array;
    array.SetCount(kCount);
    array.SetCount(0);
    for (auto _ : state) {
        for (std::uint32_t i = 0; i < kCount; ++i)
            array.Append(i);
        benchmark::DoNotOptimize(array.GetData());
        array.SetCount(0);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kCount));
}

void BM_ArrayBufferAppend(benchmark::State& state) { AppendWithRoom<QZ::ArrayBuffer<unsigned int, 32, 1600>>(state); }
BENCHMARK(BM_ArrayBufferAppend);

void BM_ArrayAppend(benchmark::State& state) { AppendWithRoom<QZ::Array<unsigned int>>(state); }
BENCHMARK(BM_ArrayAppend);

void BM_PlainVectorPushBack(benchmark::State& state)
{
    std::vector<unsigned int> vector;
    vector.reserve(kCount);
    for (auto _ : state) {
        for (std::uint32_t i = 0; i < kCount; ++i)
            vector.push_back(i);
        benchmark::DoNotOptimize(vector.data());
        vector.clear();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kCount));
}
BENCHMARK(BM_PlainVectorPushBack);

void BM_ArrayBufferInlineMessage(benchmark::State& state)
{
    QZ::ArrayBufferM<signed char, 3, 1, 0> message;
    for (auto _ : state) {
        message.Append(static_cast<signed char>(0x90));
        message.Append(0x3C);
        message.Append(0x7F);
        benchmark::DoNotOptimize(message.GetData());
        message.SetCount(0);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 3));
}
BENCHMARK(BM_ArrayBufferInlineMessage);

void BM_PlainVectorMessage(benchmark::State& state)
{
    std::vector<signed char> message;
    message.reserve(3);
    for (auto _ : state) {
        message.push_back(static_cast<signed char>(0x90));
        message.push_back(0x3C);
        message.push_back(0x7F);
        benchmark::DoNotOptimize(message.data());
        message.clear();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 3));
}
BENCHMARK(BM_PlainVectorMessage);

} // namespace
