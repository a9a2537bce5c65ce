/*
 * Checks MultiChannelBiquadFilter and MultiChannelBiquadFilterCascade against a reference that
 * runs the same coefficients through BiquadFilterT<double> from zero state. Each test fills
 * channels with a deterministic two-sine signal, filters them in place, and compares bit for bit
 * with EXPECT_EQ against either that reference or the untouched input, so any change in arithmetic
 * order or precision fails. AssertionRecorder and StderrCapture observe the channel-count checks,
 * which record an assertion and let the test go on. The tests cover extra channels, the disabled
 * state, start offsets, stage order across blocks, copies, and the buffer and pointer forms of
 * Process.
 */
#include "Panel/Engine/TestAppCommon/MultiChannelBiquadFilter.h"

#include "AssertionRecorder.h"
#include "StderrCapture.h"
#include "tests/Panel/Engine/TestAppCommon/ChannelBuffers.h"
#include "tests/Panel/Engine/TestAppCommon/ToneMeasurement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using QZTest::AssertionRecorder;
using QZTest::StderrCapture;
using CoefficientsD = QZ::BiquadFilterCoefficientsT<double>;
using FilterD = QZ::BiquadFilterT<double>;

namespace {

// Source path carried by the recorded assertions; the tests compare it, together with a location
// inside that source, against AssertionRecorder's records.
const char* const kSource = "Panel/Engine/TestAppCommon/MultiChannelBiquadFilter";
// Both coefficient sets are built once and shared, so the reference in Through and the filter
// under test use identical values, which the bit-for-bit comparisons need.
const CoefficientsD kLowPass = CoefficientsD::CreateButterworthLowPass(48000, 3000);
const CoefficientsD kHighPass = CoefficientsD::CreateButterworthHighPass(48000, 100);

// Builds n samples of 0.6·sin(0.05·i + phase) plus 0.3·sin(2.2·i), a slow and a fast component
// with a peak of at most 0.9. A different phase per channel makes each channel's input distinct,
// so a filter applied to the wrong channel shows up. At i = 0 with phase 0 both terms are 0, so
// that signal starts at exactly zero.
std::vector<float> MultiFilterSignal(size_t n, double phase)
{
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = static_cast<float>(0.6 * std::sin(0.05 * i + phase) + 0.3 * std::sin(2.2 * i));
    return x;
}

// The stages from silence over x, in double and rounded once.
std::vector<float> Through(const std::vector<float>& x, const std::vector<CoefficientsD>& stages)
{
    // One fresh filter per stage, each starting from zero state; the pointers taken below stay
    // valid because filters is never resized afterwards.
    std::vector<FilterD> filters(stages.begin(), stages.end());
    std::vector<FilterD*> order;
    for (FilterD& f : filters)
        order.push_back(&f);
    return QZTest::ThroughInDouble(x, order);
}

} // namespace

// Two filters given three channels: one assertion, channels 0 and 1 filtered, channel 2 untouched.
// Given one channel: filter 1 keeps its (zero) state for later.
TEST(MultiChannelBiquadFilter, ChannelsBeyondTheFiltersStayUnfiltered)
{
    // Both stay active for the whole test: the assertion fired by giving three channels must be
    // recorded, not fatal.
    StderrCapture err;
    AssertionRecorder asserts;
    QZ::MultiChannelBiquadFilter filter(2);
    filter.SetCoefficients(kLowPass);
    std::vector<float> a = MultiFilterSignal(64, 0), b = MultiFilterSignal(64, 1), c = MultiFilterSignal(64, 2);
    float* channels[] = {a.data(), b.data(), c.data()};
    // Arguments are the channel array, the channel count, the first sample and the sample count;
    // three channels against two filters fires one assertion.
    filter.Process(channels, 3, 0, 64);
    // Exactly one record, at one location in the filter's source.
    EXPECT_EQ(asserts.Records(), (std::vector<AssertionRecorder::Record>{{kSource, 58}}));
    // Each filtered channel equals a fresh filter run alone, so channel 1 is not fed with state
    // left by channel 0.
    EXPECT_EQ(a, Through(MultiFilterSignal(64, 0), {kLowPass}));
    EXPECT_EQ(b, Through(MultiFilterSignal(64, 1), {kLowPass}));
    // The third channel has no filter and must come back bit for bit unchanged.
    EXPECT_EQ(c, MultiFilterSignal(64, 2));

    asserts.Clear();
    // Reset returns both filters to zero state, and Clear empties the records so the next checks
    // start from none.
    filter.Reset();
    std::vector<float> only = MultiFilterSignal(64, 3);
    float* one[] = {only.data()};
    // One channel against two filters is allowed: only filter 0 runs and filter 1 is not advanced.
    filter.Process(one, 1, 0, 64);
    std::vector<float> later = MultiFilterSignal(64, 4), second = MultiFilterSignal(64, 5);
    float* both[] = {later.data(), second.data()};
    filter.Process(both, 2, 0, 64);
    EXPECT_EQ(asserts.Count(), 0u);
    // Had filter 1 run during the one-channel call, second would differ from a fresh filter; it
    // matches, so filter 1 kept its zero state. later is not checked.
    EXPECT_EQ(second, Through(MultiFilterSignal(64, 5), {kLowPass}));
}

TEST(MultiChannelBiquadFilter, CoefficientsDisableAndStartSample)
{
    // A filter with zero channels still answers GetCoefficients with five entries, all 0.0.
    QZ::MultiChannelBiquadFilter none(0);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(none.GetCoefficients()[i], 0.0);

    QZ::MultiChannelBiquadFilter filter(1);
    std::vector<float> x = MultiFilterSignal(40, 0);
    float* channels[] = {x.data()};
    filter.Process(channels, 1, 0, 40); // disabled until coefficients are given
    EXPECT_EQ(x, MultiFilterSignal(40, 0));

    // Setting coefficients enables the filter; coefficient 3 reads back exactly as given.
    filter.SetCoefficients(kHighPass);
    EXPECT_EQ(filter.GetCoefficients()[3], kHighPass[3]);
    // Start sample 10 and 30 samples cover indices 10 to 39 of the 40-sample buffer.
    filter.Process(channels, 1, 10, 30);
    const std::vector<float> original = MultiFilterSignal(40, 0);
    // Samples before the start index are left untouched.
    EXPECT_EQ(std::vector<float>(x.begin(), x.begin() + 10), std::vector<float>(original.begin(), original.begin() + 10));
    // The processed range equals a fresh filter over indices 10 to 39, so the earlier disabled
    // call did not advance the state.
    EXPECT_EQ(std::vector<float>(x.begin() + 10, x.end()),
              Through(std::vector<float>(original.begin() + 10, original.end()), {kHighPass}));

    // Disable passes audio through even though the coefficients remain set.
    filter.Disable();
    std::vector<float> y = MultiFilterSignal(40, 1);
    channels[0] = y.data();
    filter.Process(channels, 1, 0, 40);
    EXPECT_EQ(y, MultiFilterSignal(40, 1));
}

TEST(MultiChannelBiquadFilterCascade, StagesRunInOrderOverEveryChannel)
{
    // The constructor argument is the channel count; AddFilter appends stages in call order.
    QZ::MultiChannelBiquadFilterCascade cascade(2);
    cascade.AddFilter(kLowPass);
    cascade.AddFilter(kHighPass);
    EXPECT_EQ(cascade.GetNumStages(), 2u);
    std::vector<float> a = MultiFilterSignal(100, 0), b = MultiFilterSignal(100, 1);
    float* channels[] = {a.data(), b.data()};
    // Two blocks, 60 then 40 samples, together cover all 100; the state must carry over the block
    // boundary.
    cascade.Process(channels, 2, 0, 60);
    cascade.Process(channels, 2, 60, 40);

    // Stage by stage over the two blocks in double, rounded once, gives the same, bit for bit.
    auto twoBlocks = [](const std::vector<float>& x) {
        FilterD lp(kLowPass), hp(kHighPass);
        return QZTest::ThroughInDouble(x, std::vector<FilterD*>{&lp, &hp}, {60, 40});
    };
    EXPECT_EQ(a, twoBlocks(MultiFilterSignal(100, 0)));
    EXPECT_EQ(b, twoBlocks(MultiFilterSignal(100, 1)));

    // A copy taken mid-signal starts from silence.
    QZ::MultiChannelBiquadFilterCascade copy(cascade);
    std::vector<float> c = MultiFilterSignal(50, 2), d = MultiFilterSignal(50, 3);
    float* pair[] = {c.data(), d.data()};
    copy.Process(pair, 2, 0, 50);
    EXPECT_EQ(c, Through(MultiFilterSignal(50, 2), {kLowPass, kHighPass}));

    // Disable leaves every channel unchanged while keeping the stages.
    cascade.Disable();
    std::vector<float> e = MultiFilterSignal(50, 4), f = MultiFilterSignal(50, 5);
    float* passed[] = {e.data(), f.data()};
    cascade.Process(passed, 2, 0, 50);
    EXPECT_EQ(e, MultiFilterSignal(50, 4));

    cascade.Clear();
    // Clear removes every stage.
    EXPECT_EQ(cascade.GetNumStages(), 0u);
}

// A default cascade builds stages without filters: each stage asserts and nothing changes.
TEST(MultiChannelBiquadFilterCascade, DefaultCascadeHasNoChannels)
{
    StderrCapture err;
    AssertionRecorder asserts;
    QZ::MultiChannelBiquadFilterCascade cascade;
    cascade.AddFilter(kLowPass);
    cascade.AddFilter(kHighPass);
    std::vector<float> a = MultiFilterSignal(20, 0);
    float* channels[] = {a.data()};
    cascade.Process(channels, 1, 0, 20);
    // Two records at the same location, one per stage.
    EXPECT_EQ(asserts.Records(), (std::vector<AssertionRecorder::Record>{{kSource, 58}, {kSource, 58}}));
    EXPECT_EQ(a, MultiFilterSignal(20, 0));
}

TEST(MultiChannelBiquadFilter, BufferFormMatchesPointerForm)
{
    StderrCapture err;
    AssertionRecorder asserts;
    QZ::MultiChannelBiquadFilterCascade viaBuffers(2), viaPointers(2);
    for (QZ::MultiChannelBiquadFilterCascade* c : {&viaBuffers, &viaPointers})
    {
        c->AddFilter(kLowPass);
        c->AddFilter(kHighPass);
    }
    std::vector<float> a = MultiFilterSignal(80, 0), b = MultiFilterSignal(80, 1);
    QZTest::ChannelBuffers buffers = QZTest::MakeChannelBuffers<float>({a, b});
    float* channels[] = {a.data(), b.data()};
    // The buffer form takes start 5 and 75 samples, covering indices 5 to 79; the pointer form
    // gets the same range with the channel count 2 given explicitly.
    viaBuffers.Process(buffers, 5, 75);
    viaPointers.Process(channels, 2, 5, 75);
    // Both forms, from the same input and stages, must leave identical samples on each channel and
    // raise no assertion.
    EXPECT_EQ(QZTest::Samples<float>(buffers, 0), a);
    EXPECT_EQ(QZTest::Samples<float>(buffers, 1), b);
    EXPECT_EQ(asserts.Count(), 0u);

    QZ::MultiChannelBiquadFilter single(1);
    single.SetCoefficients(kLowPass);
    QZTest::ChannelBuffers two = QZTest::MakeChannelBuffers<float>({MultiFilterSignal(30, 0), MultiFilterSignal(30, 1)});
    // The buffers hold two channels but the filter has one: one assertion at another location,
    // channel 0 filtered, channel 1 untouched.
    single.Process(two, 0, 30);
    EXPECT_EQ(asserts.Records(), (std::vector<AssertionRecorder::Record>{{kSource, 72}}));
    EXPECT_EQ(QZTest::Samples<float>(two, 0), Through(MultiFilterSignal(30, 0), {kLowPass}));
    EXPECT_EQ(QZTest::Samples<float>(two, 1), MultiFilterSignal(30, 1));
}
