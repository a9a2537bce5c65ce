// Per-period CPU cost of the board's special sound cards on the audio thread: the 2x playback
// interpolation of one stereo 128-sample period, and unpacking one 128-frame capture period of
// the packed and the tagged double-rate cards.
#include <benchmark/benchmark.h>

#include <juce_audio_devices/juce_audio_devices.h>
#include "modules/juce_audio_devices/native/juce_linux_ALSA.h"

#include <cmath>
#include <vector>

namespace
{

constexpr int periodSamples = 128;

void upsampleStereoPeriod (benchmark::State& state)
{
    juce::ALSAUpsampler left, right;
    std::vector<float> in (periodSamples), out (2 * periodSamples);

    for (int i = 0; i < periodSamples; ++i)
        in[(size_t) i] = (float) std::sin (0.05 * i);

    for (auto _ : state)
    {
        left.process (in.data(), out.data(), periodSamples);
        right.process (in.data(), out.data(), periodSamples);
        benchmark::DoNotOptimize (out.data());
    }

    state.SetItemsProcessed (state.iterations() * 2 * periodSamples);
}
BENCHMARK (upsampleStereoPeriod);

void unpackPackedCapturePeriod (benchmark::State& state)
{
    std::vector<juce::uint32> words (2 * periodSamples, 0x12345678u);
    std::vector<std::vector<juce::uint32>> channels (4, std::vector<juce::uint32> (periodSamples));
    juce::uint32* pointers[] = { channels[0].data(), channels[1].data(), channels[2].data(), channels[3].data() };

    for (auto _ : state)
    {
        for (int f = 0; f < periodSamples; ++f)
            juce::ALSADevice::unpackPackedFrame (words[(size_t) (2 * f)], words[(size_t) (2 * f + 1)], pointers, 4, f);

        benchmark::DoNotOptimize (pointers[3]);
    }

    state.SetItemsProcessed (state.iterations() * periodSamples);
}
BENCHMARK (unpackPackedCapturePeriod);

void splitTaggedCapturePeriod (benchmark::State& state)
{
    // A double-rate period: 2 x 128 hardware frames of 2 words, 4 logical channels.
    std::vector<juce::uint32> words (4 * periodSamples);

    for (size_t i = 0; i < words.size(); ++i)
        words[i] = (juce::uint32) (i << 8) | (juce::uint32) (i & 3);

    std::vector<std::vector<juce::uint32>> channels (4, std::vector<juce::uint32> (periodSamples));
    juce::uint32* pointers[] = { channels[0].data(), channels[1].data(), channels[2].data(), channels[3].data() };

    for (auto _ : state)
    {
        juce::ALSADevice::demultiplexTaggedWords (words.data(), (int) words.size(), pointers, 4);
        benchmark::DoNotOptimize (pointers[3]);
    }

    state.SetItemsProcessed (state.iterations() * periodSamples);
}
BENCHMARK (splitTaggedCapturePeriod);

} // namespace
