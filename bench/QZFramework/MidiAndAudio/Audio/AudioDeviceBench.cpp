// One period through the framework audio device: the audio callback with the render write of
// the period (what the toolkit's audio thread and the writer pay), and the callback with the worker's hand-on to a receiver that writes the
// next render period (what a period costs end to end, thread wake-up included); beside a plain
// copy of the same buffers, for 2 to 8 channels and 64 to 1024 frames.

#include "QZFramework/MidiAndAudio/Audio/AudioDevice.h"

#include "Simulation/Unit/Audio/SimulatedAudioBench.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Writes one render period for every captured one.
class Answerer : public QZ::LAudioDeviceCallbackReceiver
{
public:
    Answerer(QZ::LAudioDevice* device, int channels, int frames)
        : mDevice(device)
        , mFrames(frames)
    {
        for (int c = 0; c < channels; ++c)
        {
            QZ::RCPtr<QZ::LIBuffer> buffer;
            QZ::LByteBuffer::Create(buffer, static_cast<std::uint32_t>(frames) * sizeof(float));
            mSource.Append(buffer);
        }
    }
    void ProcessAudioBuffers(int, int, const QZ::AudioBufferArray*) override
    {
        mDevice->WriteRenderSamples(0, mFrames, mSource);
        handed.fetch_add(1, std::memory_order_release);
    }
    std::atomic<long> handed{0};

private:
    QZ::LAudioDevice* mDevice;
    int mFrames;
    QZ::AudioBufferArray mSource;
};

// A started device on the routing interface (8 inputs, 4 outputs) whose callback the benchmark
// calls itself, as the toolkit's audio thread would; the simulated clock is never pumped.
struct Stream
{
    // withReceiver: the worker hands every period to a receiver that writes the next render
    // period; without, the benchmark thread writes the render period itself before each callback.
    Stream(int channels, int frames, bool withReceiver)
        : bench(QZSim::InstallSimulatedAudio(QZSim::SimulatedAudioBench::Clock::Pumped))
        , inputs(static_cast<std::size_t>(channels), std::vector<float>(static_cast<std::size_t>(frames), 0.25f))
        , outputs(static_cast<std::size_t>(std::min(channels, 4)), std::vector<float>(static_cast<std::size_t>(frames)))
    {
        QZ::LAudioDevice::Create(device, QZ::AudioDeviceID(QZ::String(QZSim::kRoutingInterfaceName), QZ::kAudioTypeALSA));
        device->Open(44100.0);
        answerer = QZ::RCPtr<Answerer>(new Answerer(device.Get(), static_cast<int>(outputs.size()), frames));
        if (withReceiver)
            device->SetCallbackReceiver(answerer);
        const std::uint64_t capture = (std::uint64_t(1) << channels) - 1;
        const std::uint64_t render = (std::uint64_t(1) << outputs.size()) - 1;
        ok = device->Start(capture, render, frames, 4) == 0;
        for (auto& channel : inputs)
            inputPointers.push_back(channel.data());
        for (auto& channel : outputs)
            outputPointers.push_back(channel.data());
    }
    ~Stream()
    {
        device->SetCallbackReceiver(QZ::RCPtr<QZ::LAudioDeviceCallbackReceiver>());
        device->Stop();
        device->Close();
    }
    void Period(int frames)
    {
        device->ProcessAudioIO(inputPointers.data(), static_cast<int>(inputPointers.size()), outputPointers.data(),
            static_cast<int>(outputPointers.size()), frames);
    }

    std::shared_ptr<QZSim::SimulatedAudioBench> bench;
    QZ::RCPtr<QZ::LAudioDevice> device;
    QZ::RCPtr<Answerer> answerer;
    std::vector<std::vector<float>> inputs;
    std::vector<std::vector<float>> outputs;
    std::vector<const float*> inputPointers;
    std::vector<float*> outputPointers;
    bool ok = false;
};

void Args(benchmark::internal::Benchmark* b)
{
    for (int channels : {2, 4, 8})
        for (int frames : {64, 256, 1024})
            b->Args({channels, frames});
}

void BM_AudioDeviceCallback(benchmark::State& state)
{
    const int channels = static_cast<int>(state.range(0));
    const int frames = static_cast<int>(state.range(1));
    Stream stream(channels, frames, false);
    if (!stream.ok)
    {
        state.SkipWithError("the device did not start");
        return;
    }
    for (auto _ : state)
    {
        stream.answerer->ProcessAudioBuffers(0, frames, nullptr); // the render write, on this thread
        stream.Period(frames);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_AudioDeviceCallback)->Apply(Args);

void BM_AudioDevicePeriodWithHandOn(benchmark::State& state)
{
    const int channels = static_cast<int>(state.range(0));
    const int frames = static_cast<int>(state.range(1));
    Stream stream(channels, frames, true);
    if (!stream.ok)
    {
        state.SkipWithError("the device did not start");
        return;
    }
    long expected = 0;
    for (auto _ : state)
    {
        stream.Period(frames);
        ++expected;
        while (stream.answerer->handed.load(std::memory_order_acquire) < expected)
            std::this_thread::yield();
    }
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_AudioDevicePeriodWithHandOn)->Apply(Args)->UseRealTime();

// The plain reference: the same inputs copied into capture buffers and render buffers copied
// into the same outputs.
void BM_PlainPeriodCopy(benchmark::State& state)
{
    const int channels = static_cast<int>(state.range(0));
    const int frames = static_cast<int>(state.range(1));
    const std::size_t bytes = static_cast<std::size_t>(frames) * sizeof(float);
    std::vector<std::vector<float>> inputs(static_cast<std::size_t>(channels), std::vector<float>(static_cast<std::size_t>(frames), 0.25f));
    std::vector<std::vector<float>> captured = inputs;
    const std::size_t outputs = static_cast<std::size_t>(std::min(channels, 4));
    std::vector<std::vector<float>> render(outputs, std::vector<float>(static_cast<std::size_t>(frames), 0.5f));
    std::vector<std::vector<float>> played = render;
    for (auto _ : state)
    {
        for (std::size_t c = 0; c < inputs.size(); ++c)
            std::memcpy(captured[c].data(), inputs[c].data(), bytes);
        for (std::size_t c = 0; c < outputs; ++c)
            std::memcpy(played[c].data(), render[c].data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_PlainPeriodCopy)->Apply(Args);

} // namespace
