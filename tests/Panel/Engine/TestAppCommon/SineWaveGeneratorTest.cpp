#include "Panel/Engine/TestAppCommon/SineWaveGenerator.h"

#include "AssertionRecorder.h"
#include "StderrCapture.h"
#include "tests/Panel/Engine/TestAppCommon/ChannelBuffers.h"
#include "tests/Panel/Engine/TestAppCommon/ToneMeasurement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using QZ::SineWaveGenerator;
using QZTest::AssertionRecorder;
using QZTest::StderrCapture;

namespace {

const char* const kSource = "Panel/Engine/TestAppCommon/SineWaveGenerator";
const double kTwoPi = 6.283185307179586;

// Renders n frames into one channel the way the audio callbacks do: one period at a time.
std::vector<float> RenderPeriods(SineWaveGenerator& generator, size_t n, unsigned period = 256)
{
    std::vector<float> out(n);
    for (size_t done = 0; done < n; done += period)
    {
        float* channel = out.data();
        const unsigned count = static_cast<unsigned>(std::min<size_t>(period, n - done));
        generator.Render(&channel, 1, static_cast<int>(done), count);
    }
    return out;
}

} // namespace

TEST(SineWaveGenerator, PhaseIncrementAndGain)
{
    const SineWaveGenerator g(-6.0, 1000.0, 48000.0);
    EXPECT_DOUBLE_EQ(g.GetPhaseIncrement(), 0.1308996938995747);
    EXPECT_EQ(g.GetGain(), static_cast<float>(std::pow(10.0, -0.3)));
    EXPECT_EQ(g.GetLevel(), -6.0);
    EXPECT_EQ(g.GetFrequency(), 1000.0);
    EXPECT_EQ(g.GetSampleRate(), 48000.0);
}

// Frequency, level and purity measured by single-bin DFTs over one second of periods: the tone
// bin holds the level, the harmonics and the residual after removing the tone hold nothing.
TEST(SineWaveGenerator, MeasuredFrequencyLevelAndPurity)
{
    struct Case
    {
        double levelDb;
        double frequency;
        double sampleRate;
    };
    const Case cases[] = {{0.0, 1000.0, 48000.0}, {-6.0, 997.0, 44100.0}, {-20.0, 10000.0, 96000.0}, {-1.0, 20.0, 44100.0}};
    for (const Case& c : cases)
    {
        SineWaveGenerator generator(c.levelDb, c.frequency, c.sampleRate);
        const size_t n = static_cast<size_t>(c.sampleRate); // one second: whole cycles of every tone
        const std::vector<float> x = RenderPeriods(generator, n);
        const double expected = std::pow(10.0, c.levelDb / 20.0);

        const double amplitude = QZTest::ToneAmplitude(x, c.frequency, c.sampleRate, 0, n);
        EXPECT_NEAR(QZTest::ToDb(amplitude), c.levelDb, 1e-4) << c.frequency;
        // One hertz off the tone the bin is empty: the tone sits exactly on its frequency.
        EXPECT_LT(QZTest::ToneAmplitude(x, c.frequency + 1.0, c.sampleRate, 0, n), expected * 1e-5) << c.frequency;
        for (int h = 2; h <= 5 && h * c.frequency < c.sampleRate / 2; ++h)
            EXPECT_LT(QZTest::ToDb(QZTest::ToneAmplitude(x, h * c.frequency, c.sampleRate, 0, n) / expected), -110.0)
                << c.frequency << " harmonic " << h;

        // Everything but the tone: residual of a fitted sine (phase 0 start), relative to the tone.
        double residual = 0.0;
        for (size_t i = 0; i < n; ++i)
        {
            const double ideal = expected * std::sin(kTwoPi * c.frequency * static_cast<double>(i) / c.sampleRate);
            residual += (x[i] - ideal) * (x[i] - ideal);
        }
        const double residualRms = std::sqrt(residual / static_cast<double>(n));
        EXPECT_LT(QZTest::ToDb(residualRms / (expected / std::sqrt(2.0))), -100.0) << c.frequency;

        const float peak = *std::max_element(x.begin(), x.end());
        EXPECT_NEAR(peak, expected, expected * 1e-3);
    }
}

TEST(SineWaveGenerator, ZeroDecibelsPeaksAtFullScale)
{
    SineWaveGenerator g(0.0, 12000.0, 48000.0); // quarter rate: samples hit the peaks exactly
    const std::vector<float> x = RenderPeriods(g, 8);
    EXPECT_NEAR(x[1], 1.0f, 1e-6f);
    EXPECT_NEAR(x[3], -1.0f, 1e-6f);
}

TEST(SineWaveGenerator, SilenceThresholds)
{
    SineWaveGenerator g(0.0, 1000.0, 48000.0);
    g.SetLevel(-200.0);
    EXPECT_EQ(g.GetGain(), 0.0f);
    const std::vector<float> x = RenderPeriods(g, 512);
    EXPECT_TRUE(std::all_of(x.begin(), x.end(), [](float v) { return v == 0.0f; }));
    g.SetLevel(std::nan(""));
    EXPECT_EQ(g.GetGain(), 0.0f);
    g.SetLevel(-199.0);
    EXPECT_GT(g.GetGain(), 0.0f);

    // The three-value constructor has no threshold.
    const SineWaveGenerator quiet(-200.0, 1000.0, 48000.0);
    EXPECT_EQ(quiet.GetGain(), static_cast<float>(1.000000013351432e-10));
}

// Made with the sample rate only: Render asserts and writes nothing until a frequency is set;
// then it renders zeros until a level is set.
TEST(SineWaveGenerator, RateOnlyGeneratorNeedsFrequencyThenLevel)
{
    StderrCapture err;
    AssertionRecorder asserts;
    SineWaveGenerator g(48000.0);
    EXPECT_EQ(g.GetLevel(), 0.0);
    std::vector<float> x(64, 0.5f);
    float* channel = x.data();
    g.Render(&channel, 1, 0, 64);
    EXPECT_EQ(asserts.Records(), (std::vector<AssertionRecorder::Record>{{kSource, 101}}));
    EXPECT_TRUE(std::all_of(x.begin(), x.end(), [](float v) { return v == 0.5f; }));
    EXPECT_EQ(g.GetPhase(), 0.0);

    g.SetFrequency(1000.0);
    g.Render(&channel, 1, 0, 64);
    EXPECT_TRUE(std::all_of(x.begin(), x.end(), [](float v) { return v == 0.0f; }));

    g.SetLevel(-3.0);
    g.Render(&channel, 1, 0, 64);
    EXPECT_NE(x[10], 0.0f);
    EXPECT_EQ(asserts.Count(), 1u);

    // No channels: nothing happens, not even the zero-increment assertion.
    SineWaveGenerator silent;
    silent.Render(nullptr, 0, 0, 64);
    EXPECT_EQ(asserts.Count(), 1u);
}

TEST(SineWaveGenerator, ConstructorAssertions)
{
    StderrCapture err;
    struct Case
    {
        double level, frequency, rate;
        std::vector<int> lines;
    };
    const Case cases[] = {
        {-6.0, 1000.0, 48000.0, {}},
        {3.0, 1000.0, 48000.0, {42}},
        {-6.0, -1.0, 48000.0, {43}},
        {-6.0, 1000.0, -1.0, {44}},
        {std::nan(""), std::nan(""), std::nan(""), {42, 43, 44}},
        {-6.0, 0.0, 48000.0, {}},
    };
    for (const Case& c : cases)
    {
        AssertionRecorder asserts;
        const SineWaveGenerator g(c.level, c.frequency, c.rate);
        std::vector<AssertionRecorder::Record> expected;
        for (int line : c.lines)
            expected.push_back({kSource, line});
        EXPECT_EQ(asserts.Records(), expected) << c.level << " " << c.frequency << " " << c.rate;
    }
    AssertionRecorder asserts;
    const SineWaveGenerator loud(3.0, 1000.0, 48000.0);
    EXPECT_GT(loud.GetGain(), 1.0f);

    // Frequency 0 is accepted at construction but cannot be rendered.
    asserts.Clear();
    SineWaveGenerator dc(-6.0, 0.0, 48000.0);
    std::vector<float> x(8, 0.25f);
    float* channel = x.data();
    dc.Render(&channel, 1, 0, 8);
    EXPECT_EQ(asserts.Records(), (std::vector<AssertionRecorder::Record>{{kSource, 101}}));
    EXPECT_EQ(x, std::vector<float>(8, 0.25f));
}

TEST(SineWaveGenerator, PhaseWrapsOncePerCallAndContinuesAcrossCalls)
{
    SineWaveGenerator g(0.0, 1000.0, 48000.0);
    g.SetPhase(7.0);
    float dummy = 0.0f;
    float* channel = &dummy;
    g.Render(&channel, 1, 0, 0);
    EXPECT_DOUBLE_EQ(g.GetPhase(), 7.0 - kTwoPi);

    SineWaveGenerator split(-1.0, 440.0, 44100.0), whole(-1.0, 440.0, 44100.0);
    const std::vector<float> twoCalls = RenderPeriods(split, 512, 256);
    const std::vector<float> oneCall = RenderPeriods(whole, 512, 512);
    // Equal within the rounding of the phase to float: the unwrapped phase of the long call
    // reaches about 32 rad, where a float step is 3.8e-6.
    for (size_t i = 0; i < 512; ++i)
        EXPECT_NEAR(twoCalls[i], oneCall[i], 5e-6f) << i;
    EXPECT_GE(split.GetPhase(), 0.0);
    EXPECT_LT(split.GetPhase(), kTwoPi);

    // A frequency change keeps the phase: no step in the waveform.
    const double before = split.GetPhase();
    split.SetFrequency(880.0);
    EXPECT_EQ(split.GetPhase(), before);
    EXPECT_DOUBLE_EQ(split.GetPhaseIncrement(), 880.0 * kTwoPi / 44100.0);
}

TEST(SineWaveGenerator, EveryChannelGetsTheSameSamplesInsideTheRangeOnly)
{
    SineWaveGenerator g(-3.0, 1500.0, 48000.0);
    std::vector<std::vector<float>> buffers(3, std::vector<float>(100, 9.0f));
    float* channels[] = {buffers[0].data(), buffers[1].data(), buffers[2].data()};
    g.Render(channels, 3, 20, 50);
    for (int c = 0; c < 3; ++c)
    {
        for (int i = 0; i < 100; ++i)
        {
            if (i < 20 || i >= 70)
                EXPECT_EQ(buffers[c][i], 9.0f) << c << " " << i;
            else
                EXPECT_EQ(buffers[c][i], buffers[0][i]) << c << " " << i;
        }
    }
    EXPECT_EQ(buffers[0][20], 0.0f); // phase 0 at the first rendered frame
    EXPECT_NE(buffers[0][21], 9.0f);

    // Copies carry the phase.
    SineWaveGenerator copy = g;
    EXPECT_EQ(copy.GetPhase(), g.GetPhase());
}

// The buffer form renders what the pointer form renders, into every buffer of the list, and only
// over the requested range; an empty list does nothing, not even with a zero increment.
TEST(SineWaveGenerator, RendersIntoCountedBuffers)
{
    SineWaveGenerator viaBuffers(-2.0, 700.0, 44100.0), viaPointer(-2.0, 700.0, 44100.0);
    QZTest::ChannelBuffers buffers = QZTest::MakeChannelBuffers<float>(
        std::vector<std::vector<float>>(3, std::vector<float>(600, 7.0f)));
    std::vector<float> reference(600, 7.0f);
    float* channel = reference.data();
    for (int period = 0; period < 2; ++period)
    {
        viaBuffers.Render(buffers, 50 + period * 256, 256);
        viaPointer.Render(&channel, 1, 50 + period * 256, 256);
    }
    for (unsigned c = 0; c < 3; ++c)
        EXPECT_EQ(QZTest::Samples<float>(buffers, c), reference) << c;
    EXPECT_EQ(reference[49], 7.0f);
    EXPECT_EQ(reference[562], 7.0f);
    EXPECT_EQ(viaBuffers.GetPhase(), viaPointer.GetPhase());

    StderrCapture err;
    AssertionRecorder asserts;
    SineWaveGenerator idle;
    QZTest::ChannelBuffers none;
    idle.Render(none, 0, 64);
    EXPECT_EQ(asserts.Count(), 0u);
    QZTest::ChannelBuffers one = QZTest::MakeChannelBuffers<float>({std::vector<float>(8, 1.0f)});
    idle.Render(one, 0, 8);
    EXPECT_TRUE(asserts.Fired(kSource, 101));
    EXPECT_EQ(QZTest::Samples<float>(one, 0), std::vector<float>(8, 1.0f));
}

TEST(SineWaveGenerator, CountedFormSharesOneGenerator)
{
    QZ::RCPtr<QZ::LSineWaveGenerator> generator = QZ::LSineWaveGenerator::Create(-6.0, 1000.0, 48000.0);
    ASSERT_TRUE(generator);
    EXPECT_EQ(generator->RefCount.Get(), 1);
    QZ::RCPtr<QZ::LSineWaveGenerator> shared = generator;
    EXPECT_EQ(shared.Get(), generator.Get());
    EXPECT_EQ(generator->RefCount.Get(), 2);
    EXPECT_DOUBLE_EQ(shared->GetPhaseIncrement(), 0.1308996938995747);
    EXPECT_EQ(shared->GetGain(), static_cast<float>(std::pow(10.0, -0.3)));
}
