#include "Panel/Engine/TestAppCommon/SineWaveGenerator.h"

#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/Utilities/Storage/LBuffer.h"
#include "QZFramework/Utilities/Storage/QZArray.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr unsigned kPeriod = 256; // frames per audio period, as the devices deliver them

// Frames per second rendered period by period into one counted channel buffer, as the recorder
// and the routing tests do.
void BM_SineWaveGenerator(benchmark::State& state)
{
    QZ::SineWaveGenerator generator(-6.0, 997.0, 48000.0);
    QZ::Array<QZ::RCPtr<QZ::LIBuffer>> buffers;
    QZ::RCPtr<QZ::LIBuffer> buffer;
    QZ::LSampleBuffer::Create(buffer, kPeriod * sizeof(float));
    buffers.Append(buffer);
    for (auto _ : state)
    {
        generator.Render(buffers, 0, kPeriod);
        benchmark::DoNotOptimize(buffer->GetData());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPeriod);
}
BENCHMARK(BM_SineWaveGenerator);

// The bare loop: one single-precision sine per frame and a double phase accumulator.
void BM_SineReferenceLoop(benchmark::State& state)
{
    std::vector<float> out(kPeriod);
    const float gain = 0.5f;
    const double increment = 997.0 * 6.283185307179586 / 48000.0;
    double phase = 0.0;
    for (auto _ : state)
    {
        for (unsigned k = 0; k < kPeriod; ++k)
        {
            out[k] = gain * std::sin(static_cast<float>(phase));
            phase += increment;
        }
        phase = std::fmod(phase, 6.283185307179586);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPeriod);
}
BENCHMARK(BM_SineReferenceLoop);

} // namespace
