// One THD+N subtest's analysis of a 16384-sample recording (the private copy, 20 Hz .. 20 kHz band
// limits, clipping, RMS, the notch, RMS again) beside a plain loop doing the same arithmetic.
#include "Panel/Engine/TestAppCommon/AQT2Subtest.h"

#include "bench/Panel/Engine/TestAppCommon/ReferenceLoops.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace QZ::AQT2;
using Coefficients = QZ::BiquadFilterCoefficientsT<double>;

constexpr int kFrames = 16384;
constexpr double kRate = 44100.0;

// A 1 kHz tone at amplitude 0.25 plus a 3 kHz tone at 0.001, i.e. a third harmonic at 0.4 % of the
// fundamental.
std::vector<float> Recording()
{
    std::vector<float> x(kFrames);
    for (int i = 0; i < kFrames; ++i)
        x[static_cast<std::size_t>(i)] = static_cast<float>(0.25 * std::sin(2.0 * 3.14159265358979 * 1000.0 * i / kRate) +
            0.001 * std::sin(2.0 * 3.14159265358979 * 3000.0 * i / kRate));
    return x;
}

double Rms(const float* x, int n)
{
    // Only the second half is measured: for n = 16384 that is samples 8192 to 16383. With an odd n
    // the last sample is left out.
    const int h = n / 2;
    double sum = 0.0;
    for (int i = h; i < 2 * h; ++i)
    {
        const float square = x[i] * x[i];
        sum += square;
    }
    return std::sqrt(sum / h);
}

void BM_THDNSubtestAnalysis(benchmark::State& state)
{
    SubtestDescription d;
    // A THD+N subtest with both band limits, rendered at -12 dB at 1 kHz, to match the reference
    // loop's 20 Hz .. 20 kHz stages and 1 kHz notch.
    d.kind = kKindTHDN;
    d.flags = kFlagLowPass20k | kFlagHighPass20;
    d.signal.renderSwitch = 1;
    d.signal.renderLevelDb = -12.0;
    d.signal.frequency = 1000.0;
    RecordingAcquisition acquisition;
    AudioQualityTestData kept;
    kept.signal = d.signal;
    kept.sampleRate = kRate;
    const std::vector<float> samples = Recording();
    // The recording is copied into a byte buffer that the acquisition keeps and the subtest reads
    // on every Evaluate.
    QZ::LByteBuffer::Create(kept.samples, kFrames * sizeof(float));
    std::memcpy(kept.samples->GetData(), samples.data(), kFrames * sizeof(float));
    acquisition.KeepRecording(kept);
    QZ::RCPtr<LSubtest> subtest = LSubtest::Create(d, &acquisition);
    double value = 0.0;
    for (auto _ : state)
    {
        subtest->Evaluate(value);
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_THDNSubtestAnalysis);

void BM_THDNReferenceLoop(benchmark::State& state)
{
    const std::vector<float> samples = Recording();
    std::vector<float> copy(kFrames);
    double value = 0.0;
    for (auto _ : state)
    {
        // The copy is refreshed on each iteration because filtering works in place. The cascades
        // are built again inside the loop, so each pass starts from fresh filter objects.
        std::memcpy(copy.data(), samples.data(), kFrames * sizeof(float));
        QZBench::ReferenceCascade band(
            {Coefficients::CreateButterworthLowPass(kRate, 20000), Coefficients::CreateButterworthHighPass(kRate, 20)});
        band.Process(copy.data(), kFrames);
        for (float& x : copy)
            x = x < -1.0f ? -1.0f : x > 1.0f ? 1.0f : x;
        const double total = Rms(copy.data(), kFrames);
        // A 1 kHz notch with Q = 1/sqrt(2) removes the fundamental, leaving harmonics and noise.
        QZBench::ReferenceCascade notch({Coefficients::CreateNotch(kRate, 1000.0, 0.7071067811865475)});
        notch.Process(copy.data(), kFrames);
        // Residual RMS over total RMS, as a percentage.
        value = Rms(copy.data(), kFrames) / total * 100.0;
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_THDNReferenceLoop);

} // namespace
