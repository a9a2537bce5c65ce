// One period of each routing test through the simulated cards, beside a plain loop doing the same
// ring copies and pointer routing in the same run:
//   - the multi-device engine with the XQ36 configuration (128 frames; the generator, the unit and
//     the gadget; the generator and both gadget inputs routed to the unit, the unit's inputs to the
//     gadget), one period of each device per iteration;
//   - the single-device test (256 frames, nine inputs, four outputs; the generator and four
//     captures routed), one period per iteration.
// Each engine iteration pumps the simulated clock on the benchmark thread and waits (spinning) until
// the devices' worker threads have handled the period, so it includes the simulated card, the
// device's hand-over to its worker and the client; the plain loop is the routing work alone.
// Allocations are counted on every thread after a warm-up (heap_allocs, per run).

#include "Panel/Engine/TestAppCommon/AudioRingBuffer.h"
#include "Panel/Engine/TestAppCommon/AudioRoutingTest.h"
#include "Panel/Engine/TestAppCommon/MultiDeviceAudioRoutingEngine.h"
#include "Simulation/Unit/Audio/SimulatedAudioBench.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

// The counting operators below pair malloc with free; the compiler cannot see that they match.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<bool> gCounting{false};
std::atomic<std::int64_t> gAllocations{0};
} // namespace

void* operator new(std::size_t size)
{
    if (gCounting.load(std::memory_order_relaxed))
        gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size == 0 ? 1 : size))
        return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

namespace {

const std::string kUnit = QZSim::kUnitCardName;
const std::string kGadget = QZSim::kGadgetCardName;
const std::string kRoutingInterface = QZSim::kRoutingInterfaceName;

// Pumps one period and spins until handled() has caught up with delivered().
void PumpOne(QZSim::SimulatedAudioBench& bench, std::int64_t behind, const std::function<std::int64_t()>& delivered,
    const std::function<std::int64_t()>& handled)
{
    bench.Pump(1);
    const std::int64_t target = delivered() - behind;
    while (handled() < target)
    {
    }
}

void RunCounted(benchmark::State& state, const std::function<void()>& period)
{
    for (int i = 0; i < 64; ++i)
        period(); // warm-up: the rings fill
    gAllocations = 0;
    gCounting = true;
    for (auto _ : state)
        period();
    gCounting = false;
    state.counters["heap_allocs"] = benchmark::Counter(static_cast<double>(gAllocations.load()));
}

void BM_MultiDeviceRoutingPeriod(benchmark::State& state)
{
    auto bench = QZSim::InstallSimulatedAudio(QZSim::SimulatedAudioBench::Clock::Pumped);
    QZ::RCPtr<QZ::LMultiDeviceAudioRoutingEngine> engine;
    QZ::LMultiDeviceAudioRoutingEngine::Create(engine);
    const QZ::MultiDeviceAudioRoutingTestConfiguration c = QZ::MakeXQ36MultiDeviceAudioRoutingTestConfiguration();
    if (engine->PrepareStreaming(c.devices, c.inputs, c.outputs, 44100.0) != 0)
    {
        state.SkipWithError("prepare failed");
        return;
    }
    engine->SetGeneratorSettings({1000.0, -20.0});
    QZ::RoutingMatrix matrix;
    matrix.Initialize(5, 6);
    matrix.SetCell(0, 0, 1); // generator -> unit 0
    matrix.SetCell(3, 2, 1); // gadget in 0 -> unit 2
    matrix.SetCell(4, 3, 1); // gadget in 1 -> unit 3
    matrix.SetCell(1, 4, 1); // unit in 0 -> gadget 0
    matrix.SetCell(2, 5, 1); // unit in 1 -> gadget 1
    engine->SetRoutingMatrix(matrix);
    engine->StartStreaming();
    auto delivered = [&] { return bench->GetDeliveredPeriods(kUnit) + bench->GetDeliveredPeriods(kGadget); };
    auto handled = [&] { return engine->GetProcessedPeriodCount(); };
    const std::int64_t behind = delivered() - handled();
    RunCounted(state, [&] { PumpOne(*bench, behind, delivered, handled); });
    state.SetItemsProcessed(state.iterations());
    engine->UnprepareStreaming();
}
BENCHMARK(BM_MultiDeviceRoutingPeriod)->UseRealTime();

void BM_SingleDeviceRoutingPeriod(benchmark::State& state)
{
    auto bench = QZSim::InstallSimulatedAudio(QZSim::SimulatedAudioBench::Clock::Pumped);
    QZ::RCPtr<QZ::LAudioRoutingTestEngine> engine;
    QZ::LAudioRoutingTestEngine::Create(engine);
    QZ::AudioRoutingTestConfiguration c;
    QZ::GetDefaultAudioRoutingTestConfiguration(c, 0);
    if (engine->Start(c, 44100.0) != 0)
    {
        state.SkipWithError("start failed");
        return;
    }
    engine->SetSineWaveFrequency(1000.0);
    engine->SetSineWaveLevel(-20.0);
    QZ::Array<unsigned long long> masks;
    const unsigned long long values[] = {0b0001, 0b0010, 0, 0b0100, 0, 0, 0b1000, 0, 0};
    for (unsigned long long v : values)
        masks.Append(v);
    engine->SetInputRoutingMatrix(masks);
    QZ::RCPtr<QZ::LAudioRoutingTest> test = engine->GetTest();
    auto delivered = [&] { return bench->GetDeliveredPeriods(kRoutingInterface); };
    auto handled = [&] { return test->GetProcessedPeriodCount(); };
    const std::int64_t behind = delivered() - handled();
    RunCounted(state, [&] { PumpOne(*bench, behind, delivered, handled); });
    state.SetItemsProcessed(state.iterations());
    engine->Stop();
}
BENCHMARK(BM_SingleDeviceRoutingPeriod)->UseRealTime();

// The plain reference of the multi-device period: each device's captures into its capture ring,
// the sources read back, pointers routed, the destinations into the render rings and read out.
void BM_PlainMultiDeviceRoutingLoop(benchmark::State& state)
{
    constexpr unsigned kFrames = 128;
    struct Device
    {
        unsigned captures, renders;
        QZ::AudioRingBuffer<float> captureRing, renderRing;
        std::vector<std::vector<float>> captured, sources, rendered;
        std::vector<const float*> destinations;
        std::vector<float*> sourcePointers, renderPointers;
    };
    Device devices[2];
    const unsigned captureCounts[] = {2, 2}, renderCounts[] = {4, 2};
    std::vector<float> tone(kFrames, 0.25f), silence(kFrames, 0.0f);
    for (int d = 0; d < 2; ++d)
    {
        Device& device = devices[d];
        device.captures = captureCounts[d];
        device.renders = renderCounts[d];
        device.captureRing.Resize(device.captures, 8 * kFrames);
        device.renderRing.Resize(device.renders, 8 * kFrames);
        device.captured.assign(device.captures, std::vector<float>(kFrames, 0.1f));
        device.sources.assign(device.captures, std::vector<float>(kFrames));
        device.rendered.assign(device.renders, std::vector<float>(kFrames));
        for (auto& s : device.sources)
            device.sourcePointers.push_back(s.data());
        for (auto& r : device.rendered)
            device.renderPointers.push_back(r.data());
        device.destinations.assign(device.renders, silence.data());
    }
    auto period = [&] {
        for (Device& device : devices)
        {
            const float* captured[2] = {device.captured[0].data(), device.captured[1].data()};
            device.captureRing.Write(captured, kFrames);
        }
        for (Device& device : devices)
            if (device.captureRing.Read(device.sourcePointers.data(), kFrames) != 0)
                for (float* s : device.sourcePointers)
                    std::memset(s, 0, kFrames * sizeof(float));
        for (Device& device : devices)
            std::fill(device.destinations.begin(), device.destinations.end(), silence.data());
        devices[0].destinations[0] = tone.data();
        devices[0].destinations[2] = devices[1].sourcePointers[0];
        devices[0].destinations[3] = devices[1].sourcePointers[1];
        devices[1].destinations[0] = devices[0].sourcePointers[0];
        devices[1].destinations[1] = devices[0].sourcePointers[1];
        for (Device& device : devices)
        {
            device.renderRing.Write(device.destinations.data(), kFrames);
            device.renderRing.Read(device.renderPointers.data(), kFrames);
        }
        benchmark::DoNotOptimize(devices[0].rendered[0].data());
    };
    RunCounted(state, period);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainMultiDeviceRoutingLoop)->UseRealTime();

// The plain reference of the single-device period: nine inputs routed by masks onto four outputs
// as pointers, the tone buffer filled once.
void BM_PlainSingleDeviceRoutingLoop(benchmark::State& state)
{
    constexpr unsigned kFrames = 256;
    std::vector<std::vector<float>> captured(8, std::vector<float>(kFrames, 0.1f));
    std::vector<float> tone(kFrames), silence(kFrames, 0.0f);
    const unsigned long long masks[] = {0b0001, 0b0010, 0, 0b0100, 0, 0, 0b1000, 0, 0};
    const float* outputs[4];
    double phase = 0.0;
    auto period = [&] {
        for (const float*& o : outputs)
            o = silence.data();
        bool toneUsed = false;
        for (int o = 0; o < 4; ++o)
            for (int i = 0; i < 9; ++i)
                if ((masks[i] >> o) & 1u)
                {
                    outputs[o] = i == 0 ? tone.data() : captured[static_cast<std::size_t>(i - 1)].data();
                    toneUsed = toneUsed || i == 0;
                }
        if (toneUsed)
            for (unsigned n = 0; n < kFrames; ++n, phase += 0.1424758)
                tone[n] = 0.1f * static_cast<float>(std::sin(phase));
        benchmark::DoNotOptimize(outputs);
    };
    RunCounted(state, period);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainSingleDeviceRoutingLoop)->UseRealTime();

} // namespace
