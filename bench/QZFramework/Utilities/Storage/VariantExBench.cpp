// The text form of packed arrays: a 96 KB block of arrays nested 8000 deep (crafted, as a damaged
// input could be) and a flat array of 4000 numbers, beside a plain std::string listing of the same
// 4000 numbers in the same format.

#include "QZFramework/Utilities/Storage/QZArray.h"
#include "QZFramework/Utilities/Storage/VariantEx.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr unsigned kLevels = 8000;
constexpr std::uint32_t kNumbers = 4000;

// kLevels array headers, each holding the next, around one packed 32-bit number.
QZ::VariantEx DeepBlock()
{
    const std::uint32_t kFormat = 1, kArray = QZ::Variant::T_ARRAY, kInt32 = QZ::Variant::T_INT32;
    const std::uint32_t header = QZ::Variant::kPackedHeaderSize;
    std::vector<unsigned char> block;
    auto put = [&](std::uint32_t v) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(&v);
        block.insert(block.end(), p, p + 4);
    };
    for (unsigned k = 0; k < kLevels; ++k) {
        put((kLevels - k) * header + header + 4);
        put(kFormat);
        put(kArray);
    }
    put(header + 4);
    put(kFormat);
    put(kInt32);
    put(7);
    QZ::VariantEx value;
    value.SetTypedData(QZ::Variant::T_ARRAY, block.data(), static_cast<unsigned>(block.size()));
    return value;
}

void BM_VariantExDeepBlockText(benchmark::State& state)
{
    const QZ::VariantEx deep = DeepBlock();
    for (auto _ : state)
        benchmark::DoNotOptimize(deep.ToString().GetLength());
}
BENCHMARK(BM_VariantExDeepBlockText)->Unit(benchmark::kMicrosecond);

void BM_VariantExNumbersText(benchmark::State& state)
{
    QZ::Array<QZ::VariantEx> items;
    for (std::uint32_t i = 0; i < kNumbers; ++i)
        items.Add(QZ::VariantEx(static_cast<int>(i)));
    QZ::VariantEx numbers;
    numbers.SetArray(items);
    for (auto _ : state)
        benchmark::DoNotOptimize(numbers.ToString().GetLength());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kNumbers));
}
BENCHMARK(BM_VariantExNumbersText)->Unit(benchmark::kMicrosecond);

void BM_PlainNumbersText(benchmark::State& state)
{
    std::vector<int> numbers(kNumbers);
    for (std::uint32_t i = 0; i < kNumbers; ++i)
        numbers[i] = static_cast<int>(i);
    for (auto _ : state) {
        char line[64];
        std::snprintf(line, sizeof(line), "array(%u):", kNumbers);
        std::string text(line);
        for (std::uint32_t i = 0; i < kNumbers; ++i) {
            std::snprintf(line, sizeof(line), "\n  [%u] %d (0x%08X)", i, numbers[i], static_cast<unsigned>(numbers[i]));
            text += line;
        }
        benchmark::DoNotOptimize(text.size());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kNumbers));
}
BENCHMARK(BM_PlainNumbersText)->Unit(benchmark::kMicrosecond);

} // namespace
