// The parameter cache's single-valued path (what almost every parameter takes) against a plain
// vector of Variants doing the same compare-and-store.

#include "DeviceControl/GeneratedCode/Engine/Inc/ParamCache.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void ParamCacheSetSingle(benchmark::State& state)
{
    QZ::RCPtr<LParamCache> cache(new LParamCache());
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cache->SetValue(QZ::ParamDescriptor(i % 188), QZ::Variant(i & 3), false));
        ++i;
    }
}

void ReferenceVectorSetSingle(benchmark::State& state)
{
    std::vector<QZ::Variant> slots(188);
    int i = 0;
    for (auto _ : state) {
        QZ::Variant& slot = slots[static_cast<unsigned>(i % 188)];
        const QZ::Variant value(i & 3);
        int result = 1;
        if (!(slot == value)) {
            slot = value;
            result = 0;
        }
        benchmark::DoNotOptimize(result);
        ++i;
    }
}

} // namespace

BENCHMARK(ParamCacheSetSingle);
BENCHMARK(ReferenceVectorSetSingle);
