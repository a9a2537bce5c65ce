/*
 * Checks the biquad designs of BiquadFilterCoefficientsT and how they are built. The checks cover
 * each factory's magnitude response against its analog prototype, a few worked coefficient sets,
 * identities that hold exactly, clamping of frequency and gain, and float against double
 * instances. They also cover the assertions on a bad sample rate or Q, and division by a0 at
 * construction. Coefficients are read through operator[] as five values b0, b1, b2, a1, a2,
 * already divided by a0. Magnitude rebuilds the transfer function from those five values. Expected
 * assertions are caught by AssertionRecorder, with stderr captured around them.
 */
#include "Panel/Engine/TestAppCommon/BiquadFilterCoefficients.h"

#include "AssertionRecorder.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <string>
#include <vector>

using QZTest::AssertionRecorder;
using QZTest::StderrCapture;
using CoefficientsD = QZ::BiquadFilterCoefficientsT<double>;
using CoefficientsF = QZ::BiquadFilterCoefficientsT<float>;

namespace {

// Source path that the recorded assertions are matched against in AssertionsOnSampleRateAndQ.
const char* const kSource = "Panel/Engine/TestAppCommon/BiquadFilterCoefficients";
const double kPi = 3.14159265358979323846;

// |H(e^jw)| of the stored coefficients, evaluated in long double.
double Magnitude(const CoefficientsD& c, double frequency, double sampleRate)
{
    using C = std::complex<long double>;
    // Normalised angular frequency: 1 kHz at 48 kHz gives w = 2 pi / 48, about 0.1309 rad. z1 is
    // then e^-jw and z2 is e^-2jw.
    const long double w = 2.0L * kPi * frequency / sampleRate;
    const C z1 = std::polar(1.0L, -w);
    const C z2 = z1 * z1;
    const C num = C(c[0]) + C(c[1]) * z1 + C(c[2]) * z2;
    // The leading 1 holds because the stored a1 and a2 are already divided by a0.
    const C den = C(1.0L) + C(c[3]) * z1 + C(c[4]) * z2;
    return static_cast<double>(std::abs(num / den));
}

// The analog prototypes, mapped by the bilinear transform with the corner pre-warped: at the
// digital frequency f the prototype sees Omega = tan(pi f / fs) / tan(pi f0 / fs).
double Omega(double f, double f0, double fs) { return std::tan(kPi * f / fs) / std::tan(kPi * f0 / fs); }

// Second-order Butterworth: at the corner W = 1 this gives 1/sqrt(2), about -3 dB. The high-pass
// form substitutes 1/W for W.
double ButterworthLowPassMagnitude(double W) { return 1.0 / std::sqrt(1.0 + std::pow(W, 4)); }
double ButterworthHighPassMagnitude(double W) { return 1.0 / std::sqrt(1.0 + std::pow(1.0 / W, 4)); }

// |N(jW)| / |D(jW)| for N(s) = n2 s^2 + n1 s + n0 and D(s) = d2 s^2 + d1 s + d0.
double SecondOrderMagnitude(double W, double n2, double n1, double n0, double d2, double d1, double d0)
{
    // Evaluating on s = jW, the imaginary axis, gives the analog frequency response.
    const std::complex<double> s(0.0, W);
    return std::abs((n2 * s * s + n1 * s + n0) / (d2 * s * s + d1 * s + d0));
}

// Pairs a factory call with its analytic expectation. The name only labels failure messages.
struct DesignCase
{
    std::string name;
    std::function<CoefficientsD()> design;
    std::function<double(double f)> expected; // analytic magnitude at the digital frequency f
};

} // namespace

// Each design against the magnitude of its analog prototype under the pre-warped bilinear
// transform, over the whole band: this checks the formulas independently of the worked values.
TEST(BiquadFilterCoefficients, MagnitudeResponseMatchesAnalyticPrototype)
{
    // The corners, Q and gain are chosen so every design has a distinct, non-trivial response at
    // this rate.
    const double fs = 48000.0;
    const double q = 0.8;
    const float gain = 3.5f; // about +10.9 dB
    // std::sqrt on a float selects the float overload, so A is the float root of 3.5 (about
    // 1.8708) widened to double. rootA, about 1.3678, is the fourth root.
    const double A = std::sqrt(gain); // single-precision root, as the designs take it
    const double rootA = std::sqrt(A);
    // The expectations are the usual second-order prototypes. Band-pass is (s/Q) over s^2 + s/Q +
    // 1. Notch is s^2 + 1 over the same denominator. Peaking swaps A/Q and 1/(AQ) between
    // numerator and denominator. Each shelf scales a ratio built from A and rootA by A.
    const std::vector<DesignCase> cases = {
        {"low-pass 1 kHz", [&] { return CoefficientsD::CreateButterworthLowPass(fs, 1000.0); },
         [&](double f) { return ButterworthLowPassMagnitude(Omega(f, 1000.0, fs)); }},
        {"low-pass 15 kHz", [&] { return CoefficientsD::CreateButterworthLowPass(fs, 15000.0); },
         [&](double f) { return ButterworthLowPassMagnitude(Omega(f, 15000.0, fs)); }},
        {"high-pass 20 Hz", [&] { return CoefficientsD::CreateButterworthHighPass(fs, 20.0); },
         [&](double f) { return ButterworthHighPassMagnitude(Omega(f, 20.0, fs)); }},
        {"high-pass 3 kHz", [&] { return CoefficientsD::CreateButterworthHighPass(fs, 3000.0); },
         [&](double f) { return ButterworthHighPassMagnitude(Omega(f, 3000.0, fs)); }},
        {"band-pass 2 kHz", [&] { return CoefficientsD::CreateBandPass(fs, 2000.0, q); },
         [&](double f) { return SecondOrderMagnitude(Omega(f, 2000.0, fs), 0, 1 / q, 0, 1, 1 / q, 1); }},
        {"notch 1 kHz", [&] { return CoefficientsD::CreateNotch(fs, 1000.0, q); },
         [&](double f) { return SecondOrderMagnitude(Omega(f, 1000.0, fs), 1, 0, 1, 1, 1 / q, 1); }},
        {"peaking 1 kHz", [&] { return CoefficientsD::CreatePeakingEQ(fs, 1000.0, q, gain); },
         [&](double f) { return SecondOrderMagnitude(Omega(f, 1000.0, fs), 1, A / q, 1, 1, 1 / (A * q), 1); }},
        {"low shelf 300 Hz", [&] { return CoefficientsD::CreateLowShelf(fs, 300.0, q, gain); },
         [&](double f) { return A * SecondOrderMagnitude(Omega(f, 300.0, fs), 1, rootA / q, A, A, rootA / q, 1); }},
        {"high shelf 5 kHz", [&] { return CoefficientsD::CreateHighShelf(fs, 5000.0, q, gain); },
         [&](double f) { return A * SecondOrderMagnitude(Omega(f, 5000.0, fs), A, rootA / q, 1, 1, rootA / q, A); }},
    };
    for (const DesignCase& c : cases)
    {
        const CoefficientsD coefficients = c.design();
        // Sweeps geometrically from 5 Hz by a factor of 1.25, about 38 points. It stops below
        // fs/2, where tan(pi f / fs) in Omega diverges.
        for (double f = 5.0; f < fs / 2; f *= 1.25)
        {
            const double expected = c.expected(f);
            const double actual = Magnitude(coefficients, f, fs);
            // The bound is absolute (1e-9) below unity and relative above it, where peaking and
            // shelf gains reach about 3.5.
            EXPECT_NEAR(actual, expected, 1e-9 * std::max(1.0, expected)) << c.name << " at " << f << " Hz";
        }
    }
}

// Fixed coefficient sets given to ten significant digits, hence the 5e-10 relative tolerance. The
// notch at 1 kHz with Q = 1/sqrt(2) shares a1 and a2 with the 1 kHz Butterworth low-pass.
TEST(BiquadFilterCoefficients, WorkedValues)
{
    struct Case
    {
        const char* name;
        CoefficientsD c;
        double expected[5];
    };
    const Case cases[] = {
        {"low-pass 48k/1k", CoefficientsD::CreateButterworthLowPass(48000, 1000),
         {0.003916126661, 0.007832253321, 0.003916126661, -1.815341083, 0.8310055893}},
        {"low-pass 48k/12k", CoefficientsD::CreateButterworthLowPass(48000, 12000),
         {0.2928932188, 0.5857864376, 0.2928932188, 0.0, 0.1715728753}},
        {"notch 48k/1k", CoefficientsD::CreateNotch(48000, 1000, 0.7071067811865475),
         {0.9155027947, -1.815341083, 0.9155027947, -1.815341083, 0.8310055893}},
        {"peaking 48k/1k", CoefficientsD::CreatePeakingEQ(48000, 1000, 1, 2.0f),
         {1.044112283, -1.895419925, 0.8676631457, -1.895419925, 0.9117754284}},
    };
    for (const Case& c : cases)
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR(c.c[i], c.expected[i], 5e-10 * std::max(1.0, std::fabs(c.expected[i]))) << c.name << " value " << i;
}

// At a quarter of the sample rate tan(pi/4) rounds just below 1, so a1 comes out as a tiny
// rounding residue rather than an exact zero.
TEST(BiquadFilterCoefficients, LowPassAtQuarterRate)
{
    // 12 kHz is exactly a quarter of 48 kHz. The exact results are b0 = 1/(2+sqrt 2), about
    // 0.2929, and a2 = (2-sqrt 2)/(2+sqrt 2), about 0.1716.
    const CoefficientsD c = CoefficientsD::CreateButterworthLowPass(48000, 12000);
    const double root2 = std::sqrt(2.0);
    EXPECT_NEAR(c[0], 1.0 / (2.0 + root2), 1e-16);
    EXPECT_LT(std::fabs(c[3]), 1e-15);
    EXPECT_NEAR(c[4], (2.0 - root2) / (2.0 + root2), 1e-16);
}

TEST(BiquadFilterCoefficients, StructuralIdentities)
{
    // Q spans wide, Butterworth and narrow. Frequency spans low, mid and close to the 22.05 kHz
    // Nyquist limit.
    for (double q : {0.3, 0.7071067811865475, 5.0})
    {
        for (double f : {50.0, 1000.0, 17000.0})
        {
            const CoefficientsD notch = CoefficientsD::CreateNotch(44100, f, q);
            // Equal coefficient sums give unity gain at DC (z = 1). The alternating sums below
            // give unity gain at Nyquist (z = -1).
            EXPECT_NEAR(notch[0] + notch[1] + notch[2], 1 + notch[3] + notch[4], 1e-15) << f << " " << q;
            EXPECT_NEAR(notch[0] - notch[1] + notch[2], 1 - notch[3] + notch[4], 1e-15) << f << " " << q;

            const CoefficientsD bp = CoefficientsD::CreateBandPass(44100, f, q);
            // Exact b1 = 0 and b2 = -b0 put the band-pass zeros exactly at DC and Nyquist.
            EXPECT_EQ(bp[1], 0.0);
            EXPECT_EQ(bp[2], -bp[0]);

            // Unity gain: an identity filter, numerator and denominator share their terms exactly.
            for (const CoefficientsD& unity : {CoefficientsD::CreateLowShelf(44100, f, q, 1.0f),
                                               CoefficientsD::CreateHighShelf(44100, f, q, 1.0f),
                                               CoefficientsD::CreatePeakingEQ(44100, f, q, 1.0f)})
            {
                // b1 and b2 must equal a1 and a2 bit for bit, while b0 is only required to be
                // within 1e-15 of 1.
                EXPECT_EQ(unity[1], unity[3]);
                EXPECT_EQ(unity[2], unity[4]);
                EXPECT_NEAR(unity[0], 1.0, 1e-15);
            }
        }
    }
}

TEST(BiquadFilterCoefficients, ShelvingAndPeakingClampFrequencyAndGain)
{
    using Design = CoefficientsD (*)(double, double, double, float);
    const Design designs[] = {&CoefficientsD::CreateLowShelf, &CoefficientsD::CreateHighShelf, &CoefficientsD::CreatePeakingEQ};
    for (Design design : designs)
    {
        // 0.5 Hz must give exactly the coefficients of 2 Hz, while 2.5 Hz must change a2. So every
        // frequency up to a floor of 2 Hz designs the same filter.
        const CoefficientsD low = design(48000, 0.5, 0.7, 2.0f);
        const CoefficientsD floor = design(48000, 2.0, 0.7, 2.0f);
        const CoefficientsD above = design(48000, 2.5, 0.7, 2.0f);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(low[i], floor[i]) << i;
        EXPECT_NE(above[4], floor[4]);
    }
    // A negative gain counts as 0 (not NaN): the shelves output silence.
    for (Design design : {designs[0], designs[1]})
    {
        // The numerator coefficients must be exactly zero, while a1 and a2 are only required not
        // to be NaN.
        const CoefficientsD c = design(48000, 1000, 0.7, -1.0f);
        EXPECT_EQ(c[0], 0.0);
        EXPECT_EQ(c[1], 0.0);
        EXPECT_EQ(c[2], 0.0);
        EXPECT_FALSE(std::isnan(c[3]) || std::isnan(c[4]));
    }
}

TEST(BiquadFilterCoefficients, FloatInstanceIsDoubleInstanceRounded)
{
    // Each pair uses the same arguments in both precisions, across all seven factories.
    const std::vector<std::pair<CoefficientsF, CoefficientsD>> pairs = {
        {CoefficientsF::CreateButterworthLowPass(44100, 20000), CoefficientsD::CreateButterworthLowPass(44100, 20000)},
        {CoefficientsF::CreateButterworthHighPass(44100, 20), CoefficientsD::CreateButterworthHighPass(44100, 20)},
        {CoefficientsF::CreateBandPass(44100, 440, 2), CoefficientsD::CreateBandPass(44100, 440, 2)},
        {CoefficientsF::CreateNotch(44100, 997, 0.7071067811865475), CoefficientsD::CreateNotch(44100, 997, 0.7071067811865475)},
        {CoefficientsF::CreateLowShelf(44100, 100, 0.7, 0.5f), CoefficientsD::CreateLowShelf(44100, 100, 0.7, 0.5f)},
        {CoefficientsF::CreateHighShelf(44100, 8000, 0.7, 2.0f), CoefficientsD::CreateHighShelf(44100, 8000, 0.7, 2.0f)},
        {CoefficientsF::CreatePeakingEQ(44100, 3000, 1.5, 0.25f), CoefficientsD::CreatePeakingEQ(44100, 3000, 1.5, 0.25f)},
    };
    for (size_t k = 0; k < pairs.size(); ++k)
    {
        const CoefficientsF converted(pairs[k].second);
        for (int i = 0; i < 5; ++i)
        {
            // The float design must equal the double design rounded coefficient by coefficient.
            // The float-from-double converting constructor must give that same result.
            EXPECT_EQ(pairs[k].first[i], static_cast<float>(pairs[k].second[i])) << "design " << k << " value " << i;
            EXPECT_EQ(converted[i], pairs[k].first[i]);
        }
    }
}

TEST(BiquadFilterCoefficients, AssertionsOnSampleRateAndQ)
{
    StderrCapture err;
    {
        AssertionRecorder asserts;
        // A zero sample rate raises no assertion in the high-pass, band-pass and notch designs;
        // only the NaN coefficients show it.
        const CoefficientsD hp = CoefficientsD::CreateButterworthHighPass(0, 1000);
        CoefficientsD::CreateBandPass(0, 1000, 1);
        CoefficientsD::CreateNotch(0, 1000, 1);
        EXPECT_EQ(asserts.Count(), 0u) << QZTest::Describe(asserts.Records());
        EXPECT_TRUE(std::isnan(hp[0]));

        // The low-pass is the one design here that asserts on a zero sample rate, recording
        // exactly one entry while still returning NaN.
        const CoefficientsD lp = CoefficientsD::CreateButterworthLowPass(0, 1000);
        EXPECT_EQ(asserts.Records(), (std::vector<AssertionRecorder::Record>{{kSource, 61}}));
        EXPECT_TRUE(std::isnan(lp[0]));
    }
    {
        AssertionRecorder asserts;
        // A zero Q, a negative sample rate and a NaN Q across the three designs together record
        // four assertions, from two distinct places and in the order listed.
        CoefficientsD::CreateLowShelf(0, 1000, 0, 2.0f);
        CoefficientsD::CreateHighShelf(-1, 1000, 1, 2.0f);
        CoefficientsD::CreatePeakingEQ(48000, 1000, std::nan(""), 2.0f);
        const std::vector<AssertionRecorder::Record> expected = {{kSource, 118}, {kSource, 119}, {kSource, 118}, {kSource, 119}};
        EXPECT_EQ(asserts.Records(), expected) << QZTest::Describe(asserts.Records());
    }
}

TEST(BiquadFilterCoefficients, ConstructionNormalisesByA0)
{
    // Arguments are b0, b1, b2, a0, a1, a2, and every stored value is divided by a0 = 2: 0.125
    // becomes 0.0625 and -4 becomes -2.
    const CoefficientsD c(1.0, -0.5, 0.25, 2.0, 0.125, -4.0);
    const double expected[5] = {0.5, -0.25, 0.125, 0.0625, -2.0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(c[i], expected[i]);

    // Float storage rounds the double product: 0.1 / 1 is not representable in float.
    const CoefficientsF f(0.1, 0, 0, 1.0, 0, 0);
    EXPECT_EQ(f[0], 0.1f);
    // Widening the float instance keeps the float value exactly, with no re-rounding toward 0.1.
    const CoefficientsD widened(f);
    EXPECT_EQ(widened[0], static_cast<double>(0.1f));

    // Default construction gives all five coefficients as zero.
    const CoefficientsD zero;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(zero[i], 0.0);
}
