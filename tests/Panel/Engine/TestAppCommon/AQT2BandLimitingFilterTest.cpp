#include "Panel/Engine/TestAppCommon/AQT2BandLimitingFilter.h"

#include "tests/Panel/Engine/TestAppCommon/ToneMeasurement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using CoefficientsD = QZ::BiquadFilterCoefficientsT<double>;
using FilterD = QZ::BiquadFilterT<double>;
using QZ::AQT2::BandLimitingFilter;

namespace {

std::vector<float> Signal(size_t n, double phase = 0)
{
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = static_cast<float>(0.5 * std::sin(0.01 * i + phase) + 0.3 * std::sin(2.5 * i));
    return x;
}

std::vector<float> Filtered(BandLimitingFilter& filter, std::vector<float> x)
{
    float* channels[] = {x.data()};
    filter.Process(channels, 1, 0, static_cast<int>(x.size()));
    return x;
}

// Low-pass stage first, high-pass stage second, each from silence, in double and rounded once.
std::vector<float> LowThenHigh(double fs, double low, double high, std::vector<float> x)
{
    FilterD lp(CoefficientsD::CreateButterworthLowPass(fs, low));
    FilterD hp(CoefficientsD::CreateButterworthHighPass(fs, high));
    return QZTest::ThroughInDouble(x, std::vector<FilterD*>{&lp, &hp});
}

} // namespace

TEST(AQT2BandLimitingFilter, PassesSamplesWithoutStages)
{
    BandLimitingFilter filter(1, 44100);
    EXPECT_EQ(Filtered(filter, Signal(64)), Signal(64));
    filter.SetLowPass(20000);
    filter.SetHighPass(20);
    EXPECT_NE(Filtered(filter, Signal(64)), Signal(64));
    filter.ClearLowPass();
    filter.ClearHighPass();
    EXPECT_EQ(Filtered(filter, Signal(64)), Signal(64));
}

TEST(AQT2BandLimitingFilter, LowPassRunsBeforeHighPassWhateverTheSetterOrder)
{
    BandLimitingFilter highFirst(1, 48000);
    highFirst.SetHighPass(300);
    highFirst.SetLowPass(2000);
    EXPECT_EQ(Filtered(highFirst, Signal(300)), LowThenHigh(48000, 2000, 300, Signal(300)));
}

TEST(AQT2BandLimitingFilter, SettersReplaceAndRestart)
{
    BandLimitingFilter filter(1, 44100);
    filter.SetLowPass(1000);
    filter.SetHighPass(100);
    Filtered(filter, Signal(200));

    // A second corner frequency replaces the first, and the rebuild starts from silence.
    filter.SetLowPass(5000);
    EXPECT_EQ(Filtered(filter, Signal(200, 1)), LowThenHigh(44100, 5000, 100, Signal(200, 1)));

    // Clearing one stage keeps the other.
    filter.ClearLowPass();
    std::vector<float> highOnly = Signal(200, 2);
    FilterD hp(CoefficientsD::CreateButterworthHighPass(44100, 100));
    hp.Process(highOnly.data(), 200);
    EXPECT_EQ(Filtered(filter, Signal(200, 2)), highOnly);
}

// The 20 Hz .. 20 kHz band of the subtests, measured with tones: about -3 dB at both corners,
// flat in between, and the second-order slopes outside.
TEST(AQT2BandLimitingFilter, MeasuredResponseOfTheSubtestBand)
{
    const double fs = 44100;
    struct Case
    {
        double frequency;
        double expectedDb;
        double toleranceDb;
    };
    const Case cases[] = {
        {20, -3.01, 0.05}, {40, -0.26, 0.05}, {1000, 0.0, 0.01}, {10000, 0.0, 0.01}, {20000, -3.01, 0.2}, {10, -12.3, 0.1},
    };
    for (const Case& c : cases)
    {
        BandLimitingFilter filter(1, fs);
        filter.SetLowPass(20000);
        filter.SetHighPass(20);
        std::vector<float> x = QZTest::Tone(c.frequency, fs, static_cast<size_t>(3 * fs));
        x = Filtered(filter, x);
        const double db = QZTest::ToDb(QZTest::ToneAmplitude(x, c.frequency, fs, static_cast<size_t>(fs), static_cast<size_t>(fs)));
        EXPECT_NEAR(db, c.expectedDb, c.toleranceDb) << c.frequency << " Hz";
    }
}

// Over float samples both stages run in double and each sample is rounded once, at every rate
// the audio interfaces run at.
TEST(AQT2BandLimitingFilter, FloatSamplesFollowTheDoubleReferenceAtEveryRate)
{
    for (double fs : {44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0})
    {
        BandLimitingFilter overFloats(1, fs), overDoubles(1, fs);
        for (BandLimitingFilter* filter : {&overFloats, &overDoubles})
        {
            filter->SetLowPass(20000);
            filter->SetHighPass(20);
        }
        EXPECT_LT(QZTest::FloatErrorOnWhiteNoise(overFloats, overDoubles, static_cast<size_t>(fs)), -135.0) << fs;
    }
}
