/*
 * Tests a filter that keeps its own copy of a biquad cascade for each channel. It is built with a
 * channel count, given a cascade through SetSection, and run over a frame range, either from
 * sample pointers or from channel buffers. The reference result is one fresh cascade per channel
 * (Expected), compared exactly. Channel count mismatches must raise assertions at known lines of
 * the filter's source, which AssertionRecorder collects as (source, line) pairs. Reset, Disable
 * and a new section, as well as both float and double samples, are also covered.
 */
#include "Panel/Engine/TestAppCommon/MultiChannelBiquadFilterSection.h"

#include "AssertionRecorder.h"
#include "StderrCapture.h"
#include "tests/Panel/Engine/TestAppCommon/ChannelBuffers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using QZTest::AssertionRecorder;
using QZTest::StderrCapture;
using CoefficientsD = QZ::BiquadFilterCoefficientsT<double>;
using FilterD = QZ::BiquadFilterT<double>;
using SectionD = QZ::BiquadFilterSectionT<double>;
using MultiD = QZ::MultiChannelBiquadFilterSection<double>;

namespace {

// Paired with the line numbers 11, 50 and 64 in the expected assertion records.
const char* const kSource = "Panel/Engine/TestAppCommon/MultiChannelBiquadFilterSection";

// A 0.8 sine at 0.07 rad/sample (about 535 Hz at 48000 Hz) plus a 0.1 sine at 1.7 rad/sample
// (about 12990 Hz, above the 4000 Hz low pass). Filtering therefore visibly changes the samples,
// and the peak stays within 0.9. The phase makes channels differ.
std::vector<float> MultiSectionSignal(size_t n, double phase)
{
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = static_cast<float>(0.8 * std::sin(0.07 * i + phase) + 0.1 * std::sin(1.7 * i));
    return x;
}

// Builds a new cascade on each call: a Butterworth low pass at 4000 Hz followed by a notch at 1000
// Hz whose last argument is 1/√2.
SectionD Stages()
{
    SectionD section;
    section.Append(FilterD(CoefficientsD::CreateButterworthLowPass(48000, 4000)));
    section.Append(FilterD(CoefficientsD::CreateNotch(48000, 1000, 0.7071067811865475)));
    return section;
}

// What one channel's own cascade gives for the samples, from silence.
std::vector<float> Expected(std::vector<float> x)
{
    // Takes the samples by value and filters that copy in place.
    SectionD s = Stages();
    s.Process(x.data(), static_cast<int>(x.size()));
    return x;
}

} // namespace

TEST(MultiChannelBiquadFilterSection, NewObjectPassesSamples)
{
    // No section has been set, so Process must leave the samples exactly as they were.
    MultiD filter(2);
    EXPECT_EQ(filter.GetNumChannels(), 2u);
    std::vector<float> a = MultiSectionSignal(32, 0), b = MultiSectionSignal(32, 1);
    float* channels[] = {a.data(), b.data()};
    filter.Process(channels, 2, 0, 32);
    EXPECT_EQ(a, MultiSectionSignal(32, 0));
    EXPECT_EQ(b, MultiSectionSignal(32, 1));
}

// Each channel has its own state: two channels with the same input agree, and channels with
// different inputs each get what a separate cascade gives, across consecutive blocks.
TEST(MultiChannelBiquadFilterSection, ChannelsKeepSeparateStates)
{
    MultiD filter(3);
    filter.SetSection(Stages());
    std::vector<float> a = MultiSectionSignal(200, 0), b = MultiSectionSignal(200, 0), c = MultiSectionSignal(200, 2);
    float* channels[] = {a.data(), b.data(), c.data()};
    // The 200 frames are split into blocks of 120 and 80. Matching a single 200-sample cascade
    // shows that each channel's state carries across blocks.
    filter.Process(channels, 3, 0, 120);
    filter.Process(channels, 3, 120, 80);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, Expected(MultiSectionSignal(200, 0)));
    EXPECT_EQ(c, Expected(MultiSectionSignal(200, 2)));
}

// Fewer channels than sections: an assertion, the given channels filtered, the others' sections
// keep their state. More channels than sections: an assertion and no access past the last section.
TEST(MultiChannelBiquadFilterSection, ChannelCountMismatch)
{
    StderrCapture err;
    AssertionRecorder asserts;
    MultiD filter(2);
    filter.SetSection(Stages());
    std::vector<float> a = MultiSectionSignal(50, 0), b = MultiSectionSignal(50, 1), extra = MultiSectionSignal(50, 3);
    float* channels[] = {a.data(), b.data(), extra.data()};

    filter.Process(channels, 1, 0, 50);
    EXPECT_EQ(asserts.Records(), (std::vector<AssertionRecorder::Record>{{kSource, 50}}));
    EXPECT_EQ(a, Expected(MultiSectionSignal(50, 0)));
    EXPECT_EQ(b, MultiSectionSignal(50, 1));

    // Channel 1's section never ran: its next block starts from silence.
    asserts.Clear();
    std::vector<float> a2 = MultiSectionSignal(50, 0), b2 = MultiSectionSignal(50, 1);
    float* two[] = {a2.data(), b2.data()};
    filter.Process(two, 2, 0, 50);
    EXPECT_EQ(asserts.Count(), 0u);
    EXPECT_EQ(b2, Expected(MultiSectionSignal(50, 1)));

    filter.Reset();
    std::vector<float> a3 = MultiSectionSignal(50, 0), b3 = MultiSectionSignal(50, 1);
    float* three[] = {a3.data(), b3.data(), extra.data()};
    // After Reset, three pointers for two sections: an assertion, both real channels filtered from
    // silence, and the third buffer left untouched.
    filter.Process(three, 3, 0, 50);
    EXPECT_TRUE(asserts.Fired(kSource, 50));
    EXPECT_EQ(a3, Expected(MultiSectionSignal(50, 0)));
    EXPECT_EQ(b3, Expected(MultiSectionSignal(50, 1)));
    EXPECT_EQ(extra, MultiSectionSignal(50, 3));
}

TEST(MultiChannelBiquadFilterSection, NoChannelsAsserts)
{
    StderrCapture err;
    AssertionRecorder asserts;
    MultiD filter(0);
    EXPECT_EQ(asserts.Records(), (std::vector<AssertionRecorder::Record>{{kSource, 11}}));
    EXPECT_EQ(filter.GetNumChannels(), 0u);
    filter.SetSection(Stages());
    std::vector<float> a = MultiSectionSignal(10, 0);
    float* channels[] = {a.data()};
    filter.Process(channels, 1, 0, 10);
    EXPECT_TRUE(asserts.Fired(kSource, 50));
    EXPECT_EQ(a, MultiSectionSignal(10, 0));
}

TEST(MultiChannelBiquadFilterSection, ZeroFramesAndStartFrame)
{
    MultiD filter(1);
    filter.SetSection(Stages());
    std::vector<float> a = MultiSectionSignal(40, 0);
    float* channels[] = {a.data()};
    // Zero frames at start frame 5 changes nothing. The next call filters only frames 10 to 39, so
    // the first 10 samples stay as they were. Because the cascade has not run before, the tail
    // equals a fresh cascade over those 30 samples.
    filter.Process(channels, 1, 5, 0);
    EXPECT_EQ(a, MultiSectionSignal(40, 0));

    filter.Process(channels, 1, 10, 30);
    const std::vector<float> original = MultiSectionSignal(40, 0);
    std::vector<float> tail(original.begin() + 10, original.end());
    const std::vector<float> expectedTail = Expected(tail);
    EXPECT_EQ(std::vector<float>(a.begin(), a.begin() + 10), std::vector<float>(original.begin(), original.begin() + 10));
    EXPECT_EQ(std::vector<float>(a.begin() + 10, a.end()), expectedTail);
}

TEST(MultiChannelBiquadFilterSection, DisableResetAndNewSection)
{
    MultiD filter(1);
    filter.SetSection(Stages());
    std::vector<float> warm = MultiSectionSignal(60, 0);
    float* channels[] = {warm.data()};
    filter.Process(channels, 1, 0, 60);

    // Reset clears the state built up by the first 60 frames. Disable then passes samples through.
    // A new SetSection turns filtering back on from silence.
    filter.Reset();
    std::vector<float> afterReset = MultiSectionSignal(60, 1);
    channels[0] = afterReset.data();
    filter.Process(channels, 1, 0, 60);
    EXPECT_EQ(afterReset, Expected(MultiSectionSignal(60, 1)));

    filter.Disable();
    std::vector<float> disabled = MultiSectionSignal(60, 2);
    channels[0] = disabled.data();
    filter.Process(channels, 1, 0, 60);
    EXPECT_EQ(disabled, MultiSectionSignal(60, 2));

    filter.SetSection(Stages());
    std::vector<float> again = MultiSectionSignal(60, 2);
    channels[0] = again.data();
    filter.Process(channels, 1, 0, 60);
    EXPECT_EQ(again, Expected(MultiSectionSignal(60, 2)));
}

// The double sample form uses the same cascades.
TEST(MultiChannelBiquadFilterSection, DoubleSamples)
{
    MultiD filter(1);
    filter.SetSection(Stages());
    // The double path is compared exactly with the same cascade run directly on doubles.
    std::vector<double> x(64);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = std::sin(0.3 * i);
    std::vector<double> expected = x;
    SectionD reference = Stages();
    reference.Process(expected.data(), 64);
    double* channels[] = {x.data()};
    filter.Process(channels, 1, 0, 64);
    EXPECT_EQ(x, expected);
}

// The buffer form filters the buffers' samples exactly as the pointer form filters the same
// samples, in both sample types; a count different from the sections asserts (line 64).
TEST(MultiChannelBiquadFilterSection, BufferFormMatchesPointerForm)
{
    StderrCapture err;
    AssertionRecorder asserts;
    MultiD viaBuffers(2), viaPointers(2);
    viaBuffers.SetSection(Stages());
    viaPointers.SetSection(Stages());
    std::vector<float> a = MultiSectionSignal(90, 0), b = MultiSectionSignal(90, 1);
    QZTest::ChannelBuffers buffers = QZTest::MakeChannelBuffers<float>({a, b});
    float* channels[] = {a.data(), b.data()};
    // Both filters handle frames 10 to 79 of 90. The buffer contents must then equal the
    // pointer-filtered vectors.
    viaBuffers.Process<float>(buffers, 10, 70);
    viaPointers.Process(channels, 2, 10, 70);
    EXPECT_EQ(QZTest::Samples<float>(buffers, 0), a);
    EXPECT_EQ(QZTest::Samples<float>(buffers, 1), b);
    EXPECT_EQ(asserts.Count(), 0u);

    MultiD doubles(1);
    doubles.SetSection(Stages());
    std::vector<double> d(50);
    for (size_t i = 0; i < d.size(); ++i)
        d[i] = std::cos(0.2 * i);
    QZTest::ChannelBuffers doubleBuffers = QZTest::MakeChannelBuffers<double>({d});
    doubles.Process<double>(doubleBuffers, 0, 50);
    SectionD reference = Stages();
    reference.Process(d.data(), 50);
    EXPECT_EQ(QZTest::Samples<double>(doubleBuffers, 0), d);

    QZTest::ChannelBuffers three = QZTest::MakeChannelBuffers<float>({MultiSectionSignal(20, 0), MultiSectionSignal(20, 1), MultiSectionSignal(20, 2)});
    viaBuffers.Process<float>(three, 0, 20);
    EXPECT_EQ(asserts.Records(), (std::vector<AssertionRecorder::Record>{{kSource, 64}}));
    EXPECT_EQ(QZTest::Samples<float>(three, 2), MultiSectionSignal(20, 2));
}
