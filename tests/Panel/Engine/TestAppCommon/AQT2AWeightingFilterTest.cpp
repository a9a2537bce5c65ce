#include "Panel/Engine/TestAppCommon/AQT2AWeightingFilter.h"

#include "QZFramework/ObjectBase/Exception.h"
#include "tests/Panel/Engine/TestAppCommon/ToneMeasurement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

using QZ::AQT2::AWeightingFilter;

namespace {

const double kRates[] = {44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0};

// The A-weighting design goal of IEC 61672-1 (normalised to 0 dB at 1 kHz).
double AWeightingDb(double f)
{
    const double f1 = 20.598997, f2 = 107.65265, f3 = 737.86223, f4 = 12194.217;
    const double f2sq = f * f;
    const double r = (f4 * f4 * f2sq * f2sq)
                     / ((f2sq + f1 * f1) * std::sqrt((f2sq + f2 * f2) * (f2sq + f3 * f3)) * (f2sq + f4 * f4));
    return 20.0 * std::log10(r) + 2.00;
}

// Class 1 acceptance limits of IEC 61672-1 around the design goal, per nominal third-octave
// frequency from 10 Hz to 20 kHz; an infinite lower limit is written as a large number.
struct Tolerance
{
    double nominal;
    double upper;
    double lower;
};
const double kNoLimit = 1e9;
const Tolerance kClass1[] = {
    {10, 3.5, kNoLimit}, {12.5, 3.0, kNoLimit}, {16, 2.5, 4.5}, {20, 2.5, 2.5}, {25, 2.5, 2.0}, {31.5, 2.0, 2.0},
    {40, 1.5, 1.5}, {50, 1.5, 1.5}, {63, 1.5, 1.5}, {80, 1.5, 1.5}, {100, 1.5, 1.5}, {125, 1.5, 1.5},
    {160, 1.5, 1.5}, {200, 1.5, 1.5}, {250, 1.4, 1.4}, {315, 1.4, 1.4}, {400, 1.4, 1.4}, {500, 1.4, 1.4},
    {630, 1.4, 1.4}, {800, 1.4, 1.4}, {1000, 1.1, 1.1}, {1250, 1.4, 1.4}, {1600, 1.6, 1.6}, {2000, 1.6, 1.6},
    {2500, 1.6, 1.6}, {3150, 1.6, 1.6}, {4000, 1.6, 1.6}, {5000, 2.1, 2.1}, {6300, 2.1, 2.6}, {8000, 2.1, 3.1},
    {10000, 2.6, 3.6}, {12500, 3.0, 6.0}, {16000, 3.5, 17.0}, {20000, 4.0, kNoLimit},
};

// Gain in dB of a full-scale tone through a fresh one-channel filter, measured by a DFT bin over
// a window of (nearly exactly) whole cycles after the filter has settled.
double MeasuredGainDb(double frequency, double sampleRate)
{
    AWeightingFilter filter(1, sampleRate);
    const size_t settle = static_cast<size_t>(0.3 * sampleRate);
    const double cycles = std::max(10.0, std::ceil(0.1 * frequency));
    const size_t window = static_cast<size_t>(std::lround(cycles * sampleRate / frequency));
    std::vector<float> x = QZTest::Tone(frequency, sampleRate, settle + window);
    float* channels[] = {x.data()};
    filter.Process(channels, 1, 0, static_cast<int>(x.size()));
    return QZTest::ToDb(QZTest::ToneAmplitude(x, frequency, sampleRate, settle, window));
}

std::string ThrownText(double sampleRate)
{
    try
    {
        AWeightingFilter filter(1, sampleRate);
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_NE(dynamic_cast<const QZ::ExceptionBase*>(&e), nullptr);
        return e.what();
    }
    return "(nothing thrown)";
}

} // namespace

// The weighting measured with tones at the exact third-octave frequencies of the standard lies
// within the class 1 limits at every tabulated sample rate.
TEST(AQT2AWeightingFilter, MeetsClass1TolerancesAtEveryRate)
{
    for (double fs : kRates)
    {
        for (int n = -20; n <= 13; ++n)
        {
            const Tolerance& tol = kClass1[n + 20];
            const double f = 1000.0 * std::pow(10.0, n / 10.0);
            const double deviation = MeasuredGainDb(f, fs) - AWeightingDb(f);
            EXPECT_LE(deviation, tol.upper) << fs << " Hz rate, " << tol.nominal << " Hz";
            EXPECT_GE(deviation, -tol.lower) << fs << " Hz rate, " << tol.nominal << " Hz";
        }
    }
}

// The points the tables were made for: 0 dB at 1 kHz, -19.14 dB at 100 Hz, -50.39 dB at 20 Hz at
// every rate; near 20 kHz the groups differ (the lower rates fall off towards their Nyquist zero),
// which also shows that each rate selects its own group. (At 192 kHz the stages recurse on outputs
// rounded to float, which costs about 0.02 dB at 20 Hz where the poles sit close to z = 1.)
TEST(AQT2AWeightingFilter, ReferencePointsAndPerRateHighFrequencyResponse)
{
    const double expected20k[] = {-33.88, -25.19, -11.90, -11.44, -9.91, -9.82};
    for (size_t r = 0; r < 6; ++r)
    {
        const double fs = kRates[r];
        EXPECT_NEAR(MeasuredGainDb(1000, fs), 0.0, 0.01) << fs;
        EXPECT_NEAR(MeasuredGainDb(100, fs), -19.14, 0.01) << fs;
        EXPECT_NEAR(MeasuredGainDb(20, fs), -50.39, 0.03) << fs;
        EXPECT_NEAR(MeasuredGainDb(20000, fs), expected20k[r], 0.02) << fs;
    }
}

TEST(AQT2AWeightingFilter, UnsupportedRatesThrow)
{
    const std::string expected =
        "Runtime Error : Sample rate is not suppoerted :  : Panel/Engine/TestAppCommon/AQT2AWeightingFilter : Line 169";
    for (double fs : {22050.0, 32000.0, 44100.5, 384000.0, 0.0, std::nextafter(48000.0, 0.0),
                      std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(ThrownText(fs), expected) << fs;
    EXPECT_NO_THROW(AWeightingFilter(2, 44100.0));
}

// Every channel is weighted by its own cascade.
TEST(AQT2AWeightingFilter, ChannelsAreFilteredAlike)
{
    AWeightingFilter filter(2, 48000.0);
    std::vector<float> a = QZTest::Tone(300, 48000, 4800), b = a;
    float* channels[] = {a.data(), b.data()};
    filter.Process(channels, 2, 0, 4800);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, QZTest::Tone(300, 48000, 4800));
}

// Over float samples the cascade runs in double and rounds once: white noise filtered as floats
// stays within float rounding of the same noise filtered as doubles at every rate (rounding each
// stage's output instead lifts the error to the signal's level below 20 Hz at the high rates).
TEST(AQT2AWeightingFilter, FloatSamplesFollowTheDoubleReferenceAtEveryRate)
{
    for (double fs : kRates)
    {
        AWeightingFilter overFloats(1, fs), overDoubles(1, fs);
        EXPECT_LT(QZTest::FloatErrorOnWhiteNoise(overFloats, overDoubles, static_cast<size_t>(fs)), -135.0) << fs;
    }
}
