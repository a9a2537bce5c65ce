/*
 * Measures samples per second through the band-limiting filter set to a 20 kHz low pass and a 20
 * Hz high pass at 44.1 kHz, on one channel in place, block by block. Beside it runs a plain
 * reference cascade of the same two Butterworth stages. Each iteration filters the same buffer
 * again, and ClobberMemory keeps the in-place writes from being optimized away.
 */
#include "Panel/Engine/TestAppCommon/AQT2BandLimitingFilter.h"

#include "bench/Panel/Engine/TestAppCommon/ReferenceLoops.h"

#include <benchmark/benchmark.h>

namespace {

using Coefficients = QZ::BiquadFilterCoefficientsT<double>;

// Samples per second through the subtests' 20 Hz .. 20 kHz band limits (two stages).
void BM_BandLimitingFilter(benchmark::State& state)
{
    QZ::AQT2::BandLimitingFilter filter(1, 44100.0);
    filter.SetLowPass(20000);
    filter.SetHighPass(20);
    std::vector<float> block = QZBench::BenchSignal(QZBench::kBlock);
    float* channels[] = {block.data()};
    for (auto _ : state)
    {
        filter.Process(channels, 1, 0, QZBench::kBlock);
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * QZBench::kBlock);
}
BENCHMARK(BM_BandLimitingFilter);

void BM_BandLimitingReferenceLoop(benchmark::State& state)
{
    // The stages are listed low pass first, then high pass, in the order the filter above is
    // configured.
    QZBench::ReferenceCascade reference({Coefficients::CreateButterworthLowPass(44100, 20000),
                                         Coefficients::CreateButterworthHighPass(44100, 20)});
    std::vector<float> block = QZBench::BenchSignal(QZBench::kBlock);
    for (auto _ : state)
    {
        reference.Process(block.data(), QZBench::kBlock);
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * QZBench::kBlock);
}
BENCHMARK(BM_BandLimitingReferenceLoop);

} // namespace
