// The board's ALSA signal paths on their own: unpacking the packed-capture cards' frames,
// splitting the double-rate cards' tagged capture words, and the 2x playback interpolation.
#include <gtest/gtest.h>

#include <juce_audio_devices/juce_audio_devices.h>
#include "modules/juce_audio_devices/native/juce_linux_ALSA.h"

#include <array>
#include <cmath>
#include <vector>

using juce::ALSADevice;
using juce::ALSAUpsampler;
using juce::uint32;

namespace
{

struct Channels
{
    explicit Channels (int numChannels, int numSamples, uint32 fill = 0xdeadbeefu)
        : data ((size_t) numChannels, std::vector<uint32> ((size_t) numSamples, fill))
    {
        for (auto& c : data)
            pointers.push_back (c.data());
    }

    std::vector<std::vector<uint32>> data;
    std::vector<uint32*> pointers;
};

} // namespace

TEST (BoardAlsaSignal, PackedFrameSpreadsTwoWordsOverFourChannels)
{
    Channels out (4, 1);
    ALSADevice::unpackPackedFrame (0x123456abu, 0xcdef0123u, out.pointers.data(), 4, 0);

    EXPECT_EQ (out.data[0][0], 0xabcde000u);
    EXPECT_EQ (out.data[1][0], 0xf0123000u);
    EXPECT_EQ (out.data[2][0], 0x12345600u);
    EXPECT_EQ (out.data[3][0], 0x12345600u);
}

TEST (BoardAlsaSignal, PackedFrameWritesOnlyTheRequestedChannels)
{
    for (int numChannels : { 2, 3 })
    {
        Channels out (4, 2);
        ALSADevice::unpackPackedFrame (0xffffffffu, 0xffffffffu, out.pointers.data(), numChannels, 1);

        EXPECT_EQ (out.data[0][1], 0xfffff000u);
        EXPECT_EQ (out.data[1][1], 0xfffff000u);
        EXPECT_EQ (out.data[2][1], numChannels > 2 ? 0xffffff00u : 0xdeadbeefu) << numChannels;
        EXPECT_EQ (out.data[3][1], 0xdeadbeefu) << numChannels;
        EXPECT_EQ (out.data[0][0], 0xdeadbeefu) << "other frames untouched";
    }
}

TEST (BoardAlsaSignal, TaggedWordsGoToTheChannelTheirTagNames)
{
    // Tags 2, 3, 0, 1 in the first four words: channel 0 starts at the third word.
    const std::vector<uint32> words = { 0x20000012u, 0x30000013u, 0x00000010u, 0x10000011u,
                                        0x21000022u, 0x31000023u, 0x01000020u, 0x11000021u };
    Channels out (4, 2);
    ALSADevice::demultiplexTaggedWords (words.data(), (int) words.size(), out.pointers.data(), 4);

    EXPECT_EQ (out.data[0], (std::vector<uint32> { 0x00000000u, 0x01000000u }));
    EXPECT_EQ (out.data[1], (std::vector<uint32> { 0x10000000u, 0x11000000u }));
    EXPECT_EQ (out.data[2], (std::vector<uint32> { 0x20000000u, 0x21000000u }));
    EXPECT_EQ (out.data[3], (std::vector<uint32> { 0x30000000u, 0x31000000u }));
}

TEST (BoardAlsaSignal, TaggedWordsWithAMissingTagGiveThatChannelSilence)
{
    // Tag 3 is absent (tag 1 twice): channel 3 cannot be located and must not read past the block.
    const std::vector<uint32> words = { 0x00000100u, 0x00000101u, 0x00000102u, 0x00000201u };
    Channels out (4, 1);
    ALSADevice::demultiplexTaggedWords (words.data(), (int) words.size(), out.pointers.data(), 4);

    EXPECT_EQ (out.data[0][0], 0x00000100u);
    EXPECT_EQ (out.data[1][0], 0x00000100u);   // the first word tagged 1
    EXPECT_EQ (out.data[2][0], 0x00000100u);
    EXPECT_EQ (out.data[3][0], 0u);
}

TEST (BoardAlsaSignal, UpsamplerImpulseResponseIsTheFilterAcrossBlocks)
{
    // A unit impulse followed by silence, fed in blocks of 8 samples: output n is coefficient n,
    // which only holds when the history carries over between blocks in the right order.
    ALSAUpsampler upsampler;
    std::vector<float> out;

    for (int block = 0; block < 5; ++block)
    {
        std::array<float, 8> in {};
        in[0] = block == 0 ? 1.0f : 0.0f;
        std::array<float, 16> o {};
        upsampler.process (in.data(), o.data(), (int) in.size());
        out.insert (out.end(), o.begin(), o.end());
    }

    for (int n = 0; n < ALSAUpsampler::numTaps; ++n)
        EXPECT_EQ (out[(size_t) n], (float) ALSAUpsampler::coefficients[n]) << n;

    for (size_t n = ALSAUpsampler::numTaps; n < out.size(); ++n)
        EXPECT_EQ (out[n], 0.0f) << n;
}

TEST (BoardAlsaSignal, UpsamplerPassesAConstantAndALowSine)
{
    ALSAUpsampler constant;
    std::vector<float> in (128, 0.5f), out (256);

    for (int block = 0; block < 3; ++block)
        constant.process (in.data(), out.data(), 128);

    for (float v : out)
        EXPECT_NEAR (v, 0.5f, 0.5f * 0.002f);

    // 1 kHz at 48 kHz becomes 1 kHz at 96 kHz with the filter's delay of 24 output samples.
    ALSAUpsampler sine;
    const double w = 2.0 * M_PI * 1000.0 / 48000.0;
    std::vector<float> all;

    for (int block = 0; block < 4; ++block)
    {
        for (int i = 0; i < 128; ++i)
            in[(size_t) i] = (float) std::sin (w * (block * 128 + i));

        sine.process (in.data(), out.data(), 128);
        all.insert (all.end(), out.begin(), out.end());
    }

    for (size_t n = 200; n < all.size(); ++n)
        EXPECT_NEAR (all[n], std::sin (w / 2.0 * ((double) n - 24.0)), 0.002) << n;
}

TEST (BoardAlsaSignal, UpsamplerTakesBlocksLargerThanItsInitialHistory)
{
    // 2048 samples stuff to 4096 values: more than the initial 4096-byte history holds.
    ALSAUpsampler upsampler;
    std::vector<float> in (2048, 0.25f), out (4096);

    upsampler.process (in.data(), out.data(), 2048);
    upsampler.process (in.data(), out.data(), 2048);

    for (float v : out)
        EXPECT_NEAR (v, 0.25f, 0.25f * 0.002f);
}
