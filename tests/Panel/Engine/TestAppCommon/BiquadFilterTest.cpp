#include "Panel/Engine/TestAppCommon/BiquadFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using CoefficientsD = QZ::BiquadFilterCoefficientsT<double>;
using CoefficientsF = QZ::BiquadFilterCoefficientsT<float>;
using FilterD = QZ::BiquadFilterT<double>;
using FilterF = QZ::BiquadFilterT<float>;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
// 1e-8 rounded to single precision: the flush threshold of both precisions.
const double kT = static_cast<double>(1e-8f);

// The textbook direct form I difference equation in long double: the reference the transposed
// form must agree with.
std::vector<long double> DirectFormI(const CoefficientsD& c, const std::vector<double>& x)
{
    std::vector<long double> y(x.size());
    long double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (size_t n = 0; n < x.size(); ++n)
    {
        y[n] = c[0] * (long double)x[n] + c[1] * x1 + c[2] * x2 - c[3] * y1 - c[4] * y2;
        x2 = x1;
        x1 = x[n];
        y2 = y1;
        y1 = y[n];
    }
    return y;
}

std::vector<double> TestSignal(size_t n)
{
    std::vector<double> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = 0.6 * std::sin(0.05 * i) + 0.3 * std::sin(1.3 * i + 0.2) + (i == 7 ? 0.9 : 0.0);
    return x;
}

template <typename T, typename S>
std::vector<double> RunBlock(const CoefficientsD& c, const std::vector<double>& input)
{
    QZ::BiquadFilterT<T> filter{QZ::BiquadFilterCoefficientsT<T>(c)};
    std::vector<S> samples(input.begin(), input.end());
    filter.Process(samples.data(), static_cast<int>(samples.size()));
    return std::vector<double>(samples.begin(), samples.end());
}

template <typename T, typename S>
std::vector<double> RunSamples(const CoefficientsD& c, const std::vector<double>& input)
{
    QZ::BiquadFilterT<T> filter{QZ::BiquadFilterCoefficientsT<T>(c)};
    std::vector<double> out;
    for (double x : input)
        out.push_back(filter.ProcessSample(static_cast<S>(x)));
    return out;
}

// A filter whose next output reveals its first state value: y = z1 + 0 * x. Coefficient b1 = 1
// (or b2 = 1) moves the input into z1 (or z2).
CoefficientsD StateProbe(bool intoZ2) { return intoZ2 ? CoefficientsD(0, 0, 1, 1, 0, 0) : CoefficientsD(0, 1, 0, 1, 0, 0); }

} // namespace

// All four precision combinations, block and sample paths, follow the difference equation of a
// real design to within their precision.
TEST(BiquadFilter, AllPrecisionsFollowTheDifferenceEquation)
{
    const CoefficientsD c = CoefficientsD::CreateButterworthLowPass(48000, 3000);
    const std::vector<double> x = TestSignal(400);
    const std::vector<long double> reference = DirectFormI(c, x);
    struct Run
    {
        const char* name;
        std::vector<double> y;
        double tolerance;
    };
    const Run runs[] = {
        {"double/double block", RunBlock<double, double>(c, x), 1e-13},
        {"double/float block", RunBlock<double, float>(c, x), 2e-6},
        {"float/double block", RunBlock<float, double>(c, x), 2e-5},
        {"float/float block", RunBlock<float, float>(c, x), 2e-5},
        {"double/double sample", RunSamples<double, double>(c, x), 1e-13},
        {"double/float sample", RunSamples<double, float>(c, x), 2e-6},
        {"float/double sample", RunSamples<float, double>(c, x), 2e-5},
        {"float/float sample", RunSamples<float, float>(c, x), 2e-5},
    };
    for (const Run& run : runs)
        for (size_t n = 0; n < x.size(); ++n)
            ASSERT_NEAR(run.y[n], (double)reference[n], run.tolerance) << run.name << " sample " << n;
}

// Dyadic coefficients and inputs keep every step exact, so each precision must give exactly the
// outputs of the difference equation (y0 = 0.5, y1 = 0.5 + 0.25 + 0.5 * 0.5 = 1, ...).
TEST(BiquadFilter, ExactArithmeticGivesExactOutputs)
{
    const CoefficientsD c(0.5, 0.25, 0.125, 1, -0.5, 0.25);
    const std::vector<double> x = {1, 1, 0, 0, -2};
    const std::vector<long double> expected = DirectFormI(c, x);
    ASSERT_EQ(expected[1], 1.0L);
    for (const std::vector<double>& y : {RunBlock<double, double>(c, x), RunBlock<double, float>(c, x),
                                         RunBlock<float, double>(c, x), RunBlock<float, float>(c, x),
                                         RunSamples<float, float>(c, x), RunSamples<double, double>(c, x)})
        for (size_t n = 0; n < x.size(); ++n)
            EXPECT_EQ(y[n], (double)expected[n]) << n;
}

// A double filter over float samples keeps its output in double inside the recursion and rounds
// only the stored sample: the integrator's second output is 0.3 - 0.3 = 0 exactly, where a
// recursion on the rounded float output would leave float(0.3) - 0.3 (above the flush threshold).
TEST(BiquadFilter, DoubleFilterRecursesOnUnroundedOutputsOverFloatSamples)
{
    const CoefficientsD integrator(0.1, 0, 0, 1, -1, 0);
    const float expected0 = static_cast<float>(0.1 * 3.0);
    ASSERT_GT(static_cast<float>(static_cast<double>(expected0) - 0.1 * 3.0), 1e-8f);

    FilterD block(integrator);
    float samples[2] = {3.0f, -3.0f};
    block.Process(samples, 2);
    EXPECT_EQ(samples[0], expected0);
    EXPECT_EQ(samples[1], 0.0f);

    FilterD single(integrator);
    EXPECT_EQ(single.ProcessSample(3.0f), expected0);
    EXPECT_EQ(single.ProcessSample(-3.0f), 0.0f);
}

// A float filter over double samples gives double outputs but keeps a float state.
TEST(BiquadFilter, FloatFilterRoundsStateOverDoubleSamples)
{
    const CoefficientsF integrator(1, 0, 0, 1, -1, 0);
    FilterF block(integrator);
    double samples[2] = {0.1, 0.0};
    block.Process(samples, 2);
    EXPECT_EQ(samples[0], 0.1);
    EXPECT_EQ(samples[1], static_cast<double>(0.1f));

    FilterF single(integrator);
    EXPECT_EQ(single.ProcessSample(0.1), 0.1);
    EXPECT_EQ(single.ProcessSample(0.0), static_cast<double>(0.1f));
}

// The block flush at the threshold: a state moved to v by one block shows in the next block's
// first output (the second for z2). Within +-t, NaN included, it is cleared; beyond it it stays.
TEST(BiquadFilter, BlockFlushesStateAtThreshold)
{
    struct Case
    {
        double v;
        double expectedDouble;
        double expectedFloat;
    };
    const double aboveFloatT = static_cast<double>(std::nextafter(1e-8f, 1.0f));
    const Case cases[] = {
        {kT, 0.0, 0.0},
        {-kT, 0.0, 0.0},
        {1e-8, 1e-8, 0.0},     // the double 1e-8 lies above the widened float threshold
        {aboveFloatT, aboveFloatT, aboveFloatT},
        {-2e-8, -2e-8, static_cast<double>(-2e-8f)},
        {kNaN, 0.0, 0.0},
        {1e30, 1e30, static_cast<double>(1e30f)},
    };
    for (bool intoZ2 : {false, true})
    {
        for (const Case& c : cases)
        {
            FilterD d(StateProbe(intoZ2));
            double first[1] = {c.v};
            d.Process(first, 1);
            double probe[2] = {0, 0};
            d.Process(probe, 2);
            EXPECT_EQ(probe[intoZ2 ? 1 : 0], c.expectedDouble) << "double z" << (intoZ2 ? 2 : 1) << " v=" << c.v;

            FilterF f{CoefficientsF(StateProbe(intoZ2))};
            double firstF[1] = {c.v};
            f.Process(firstF, 1);
            double probeF[2] = {0, 0};
            f.Process(probeF, 2);
            EXPECT_EQ(probeF[intoZ2 ? 1 : 0], c.expectedFloat) << "float z" << (intoZ2 ? 2 : 1) << " v=" << c.v;
        }
    }
}

// An empty or negative block still flushes, but touches no sample; ProcessSample leaves the state
// unflushed, which is how a small state gets there.
TEST(BiquadFilter, EmptyBlockFlushesStateOnly)
{
    for (int count : {0, -3})
    {
        FilterD filter(StateProbe(false));
        EXPECT_EQ(filter.ProcessSample(kT), 0.0); // output flushed, state z1 = t kept
        double untouched[1] = {42.0};
        filter.Process(untouched, count);
        EXPECT_EQ(untouched[0], 42.0);
        double probe[1] = {0};
        filter.Process(probe, 1);
        EXPECT_EQ(probe[0], 0.0) << count;
    }
    FilterD kept(StateProbe(false));
    kept.ProcessSample(kT);
    double probe[1] = {0};
    kept.Process(probe, 1);
    EXPECT_EQ(probe[0], kT);
}

// One NaN spoils the rest of its block only; the next block starts from zero state.
TEST(BiquadFilter, NaNInBlockSpoilsOnlyThatBlock)
{
    const CoefficientsD c = CoefficientsD::CreateButterworthLowPass(48000, 1000);
    FilterD filter(c);
    std::vector<double> block = {0.5, 0.25, kNaN, 0.1, 0.2, 0.3};
    filter.Process(block.data(), 6);
    EXPECT_FALSE(std::isnan(block[1]));
    for (int i = 2; i < 6; ++i)
        EXPECT_TRUE(std::isnan(block[i])) << i;

    std::vector<double> next = TestSignal(32);
    std::vector<double> fresh = next;
    filter.Process(next.data(), 32);
    FilterD(c).Process(fresh.data(), 32);
    EXPECT_EQ(next, fresh);
}

// A NaN sample gives a zero output and two more zeros while the NaN leaves the state, then the
// filter runs normally again (here a 3-tap moving sum: 1 + 1 + 1).
TEST(BiquadFilter, NaNSampleLeavesThroughFlushedOutputs)
{
    FilterD filter(CoefficientsD(1, 1, 1, 1, 0, 0));
    EXPECT_EQ(filter.ProcessSample(kNaN), 0.0);
    EXPECT_EQ(filter.ProcessSample(1.0), 0.0);
    EXPECT_EQ(filter.ProcessSample(1.0), 0.0);
    EXPECT_EQ(filter.ProcessSample(1.0), 3.0);
    EXPECT_EQ(filter.ProcessSample(2.0), 4.0);
}

TEST(BiquadFilter, DisabledFilterPassesBlocksButStillFiltersSamples)
{
    FilterD unset;
    float samples[3] = {1.0f, -2.0f, 3.0f};
    unset.Process(samples, 3);
    EXPECT_EQ(samples[2], 3.0f);
    EXPECT_EQ(unset.ProcessSample(5.0), 0.0);

    const CoefficientsD gain(2, 0, 0, 1, 0, 0);
    FilterD filter(gain);
    filter.Disable();
    EXPECT_FALSE(filter.IsEnabled());
    double block[2] = {1.5, -1.5};
    filter.Process(block, 2);
    EXPECT_EQ(block[0], 1.5);
    EXPECT_EQ(filter.ProcessSample(1.5), 3.0);
    EXPECT_EQ(filter.GetCoefficients()[0], 2.0);

    filter.SetCoefficients(gain);
    EXPECT_TRUE(filter.IsEnabled());
    filter.Process(block, 2);
    EXPECT_EQ(block[0], 3.0);
}

// Copy construction starts from silence; assignment copies the state; SetCoefficients keeps it;
// Reset clears it.
TEST(BiquadFilter, CopyAssignRetuneAndResetHandleStateAsDocumented)
{
    const CoefficientsD c = CoefficientsD::CreateButterworthLowPass(48000, 2000);
    FilterD running(c);
    std::vector<double> warm = TestSignal(50);
    running.Process(warm.data(), 50);

    const std::vector<double> probe = TestSignal(20);
    auto outputOf = [&](FilterD f) -> std::vector<double> { // by value: a copy-constructed filter
        std::vector<double> s = probe;
        f.Process(s.data(), 20);
        return s;
    };
    auto outputInPlace = [&](FilterD& f) {
        std::vector<double> s = probe;
        f.Process(s.data(), 20);
        return s;
    };
    FilterD fresh(c);
    const std::vector<double> fromSilence = outputInPlace(fresh);

    EXPECT_EQ(outputOf(running), fromSilence);

    FilterD assigned;
    assigned = running;
    FilterD runningCopy2;
    runningCopy2 = running;
    const std::vector<double> continued = outputInPlace(assigned);
    EXPECT_NE(continued, fromSilence);

    runningCopy2.SetCoefficients(c); // same coefficients, state kept
    EXPECT_EQ(outputInPlace(runningCopy2), continued);

    running.Reset();
    EXPECT_EQ(outputInPlace(running), fromSilence);
}
