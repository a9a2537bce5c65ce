#include "Panel/Engine/TestAppCommon/AQT2AWeightingFilter.h"

#include "bench/Panel/Engine/TestAppCommon/ReferenceLoops.h"

#include <benchmark/benchmark.h>

namespace {

using Coefficients = QZ::BiquadFilterCoefficientsT<double>;

// Samples per second through the three-stage A-weighting cascade over a float recording, as a
// subtest runs it (one channel, in place, block by block).
void BM_AWeightingFilter(benchmark::State& state)
{
    QZ::AQT2::AWeightingFilter filter(1, 48000.0);
    const std::vector<float> source = QZBench::BenchSignal(QZBench::kBlock);
    std::vector<float> block = source;
    float* channels[] = {block.data()};
    for (auto _ : state)
    {
        filter.Process(channels, 1, 0, QZBench::kBlock);
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * QZBench::kBlock);
}
BENCHMARK(BM_AWeightingFilter);

// The same amount of work in the plain reference loop: three direct-form stages.
void BM_AWeightingReferenceLoop(benchmark::State& state)
{
    QZBench::ReferenceCascade reference({Coefficients::CreateButterworthHighPass(48000, 20),
                                         Coefficients::CreateButterworthHighPass(48000, 100),
                                         Coefficients::CreateButterworthLowPass(48000, 12000)});
    std::vector<float> block = QZBench::BenchSignal(QZBench::kBlock);
    for (auto _ : state)
    {
        reference.Process(block.data(), QZBench::kBlock);
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * QZBench::kBlock);
}
BENCHMARK(BM_AWeightingReferenceLoop);

} // namespace
