// How much faster than real time the simulated bench runs: frames per second of the unit's card
// (2 inputs, 4 outputs, 256-frame periods) pumped through the default cabling, to be compared with
// the 44100 frames per second of real time; and the bench with every route dead, which leaves the
// clock, the card and the callback.

#include "Simulation/Unit/Audio/SimulatedAudioBench.h"

#include "QZFramework/MidiAndAudio/Audio/JuceAudioDevice.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

constexpr int kPeriod = 256;

struct Silence : QZ::AudioIODeviceCallback
{
    void ProcessAudioIO(const float* const*, int, float* const* outputs, int numOutputs, int numSamples) override
    {
        for (int c = 0; c < numOutputs; ++c)
            std::fill(outputs[c], outputs[c] + numSamples, 0.25f);
    }
    void OnAudioDeviceStarting() override {}
    void OnAudioDeviceStopped() override {}
    void OnAudioDeviceError(const QZ::String&) override {}
};

void Run(benchmark::State& state, bool deadRoutes)
{
    auto bench = QZSim::InstallSimulatedAudio(QZSim::SimulatedAudioBench::Clock::Pumped);
    if (deadRoutes)
        for (std::size_t r = 0; r < QZSim::SimulatedAudioBench::DefaultRoutes().size(); ++r)
            bench->SetRouteDead(r, true);
    JuceAudioIODeviceType type;
    std::unique_ptr<QZ::AudioIODevice> device(type.CreateDevice(QZ::AudioDeviceID(QZ::String(QZSim::kUnitCardName), QZ::kAudioTypeALSA)));
    device->Open(0x3, 0xF, 44100.0, kPeriod);
    Silence callback;
    device->Start(&callback);
    for (auto _ : state)
        bench->Pump(16);
    device->Stop();
    state.SetItemsProcessed(state.iterations() * 16 * kPeriod);
    state.counters["times_real_time"] = benchmark::Counter(static_cast<double>(state.iterations()) * 16 * kPeriod / 44100.0,
        benchmark::Counter::kIsRate);
}

void BM_SimulatedBenchDefaultCabling(benchmark::State& state)
{
    Run(state, false);
}
BENCHMARK(BM_SimulatedBenchDefaultCabling);

void BM_SimulatedBenchNoRoutes(benchmark::State& state)
{
    Run(state, true);
}
BENCHMARK(BM_SimulatedBenchNoRoutes);

} // namespace
