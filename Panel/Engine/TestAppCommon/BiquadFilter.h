#pragma once
// One second-order IIR section (biquad) in transposed direct form II: a coefficient set, two
// state values and an enabled flag. Every filter of the audio measurements (notch, band limits,
// A-weighting) is made of these, alone or in cascades.
//
// T is the precision of the coefficients and the state; the sample type S of Process and
// ProcessSample is independent of it. Arithmetic runs in the wider of T and S, each product
// rounded before it is added (the build forbids fused multiply-add), so results are the same on
// every machine. A double filter over float samples keeps its output in double inside the
// recursion and rounds only the stored sample: fed back rounded, the float error would be
// amplified by the poles near the unit circle far above the signal at low frequencies.
// Processing allocates nothing, takes no lock and touches only this object: one thread at a time.

#include "Panel/Engine/TestAppCommon/BiquadFilterCoefficients.h"

#include <cstddef>
#include <type_traits>

namespace QZ {

template <typename T>
class BiquadFilterT
{
public:
    // States (and single outputs) within +-kFlushThreshold become +0.0, so a decayed tail does
    // not run into denormals and a NaN does not stay in the state. It is 1e-8 rounded to single
    // precision in both instances (the double filter compares against the widened float value).
    static constexpr T kFlushThreshold = static_cast<T>(1e-8f);

    // All coefficients 0, state 0, disabled.
    BiquadFilterT() : mCoefficients(), mZ1(0), mZ2(0), mEnabled(false) {}

    // Takes the coefficients, state 0, enabled.
    explicit BiquadFilterT(const BiquadFilterCoefficientsT<T>& coefficients)
        : mCoefficients(coefficients), mZ1(0), mZ2(0), mEnabled(true)
    {
    }

    // A copy starts from silence: it takes the coefficients and the flag, not the state.
    BiquadFilterT(const BiquadFilterT& other)
        : mCoefficients(other.mCoefficients), mZ1(0), mZ2(0), mEnabled(other.mEnabled)
    {
    }

    // Assignment copies everything, the state included.
    BiquadFilterT& operator=(const BiquadFilterT& other) = default;

    // Takes new coefficients and enables the filter; the state stays, so a running filter can be
    // retuned without a jump.
    void SetCoefficients(const BiquadFilterCoefficientsT<T>& coefficients)
    {
        mCoefficients = coefficients;
        mEnabled = true;
    }

    BiquadFilterCoefficientsT<T> GetCoefficients() const { return mCoefficients; }

    // Block processing passes samples through while disabled; coefficients and state stay.
    void Disable() { mEnabled = false; }

    // Starts a new signal: the state becomes 0.
    void Reset()
    {
        mZ1 = 0;
        mZ2 = 0;
    }

    bool IsEnabled() const { return mEnabled; }

    // Filters numSamples samples in place (none when numSamples <= 0). Does nothing while
    // disabled. The state carries over to the next call and is flushed once at the end of the
    // block; the outputs themselves are never flushed.
    template <typename S>
    void Process(S* samples, int numSamples)
    {
        static_assert(std::is_same<S, float>::value || std::is_same<S, double>::value, "float or double samples");
        if (!mEnabled)
            return;
        RunUnflushed(samples, numSamples);
        FlushState();
    }

    // The recursion of Process over one stretch of a longer block: the state is not flushed, so
    // a caller that cuts a block into stretches flushes it once at the end with FlushState. Does
    // nothing while disabled.
    template <typename S>
    void RunUnflushed(S* samples, int numSamples)
    {
        if (!mEnabled)
            return;
        using W = Wider<S>;
        const W b0 = mCoefficients[0], b1 = mCoefficients[1], b2 = mCoefficients[2];
        const W a1 = mCoefficients[3], a2 = mCoefficients[4];
        T z1 = mZ1;
        T z2 = mZ2;
        for (int i = 0; i < numSamples; ++i)
        {
            const W x = samples[i];
            const W y = static_cast<W>(z1) + b0 * x;
            samples[i] = static_cast<S>(y);
            z1 = static_cast<T>((b1 * x - a1 * y) + static_cast<W>(z2));
            z2 = static_cast<T>(b2 * x - a2 * y);
        }
        mZ1 = z1;
        mZ2 = z2;
    }

    // The end-of-block flush of the state (see kFlushThreshold); nothing while disabled.
    void FlushState()
    {
        if (!mEnabled)
            return;
        mZ1 = Flush(mZ1);
        mZ2 = Flush(mZ2);
    }

    // Filters one sample and returns the output. The enabled flag is not consulted; the output
    // (not the state) is flushed, so a NaN input leaves through the next outputs as zeros.
    // Samples of type double pass a double filter unrounded (a cascade feeds its stages so).
    template <typename S>
    S ProcessSample(S sample)
    {
        static_assert(std::is_same<S, float>::value || std::is_same<S, double>::value, "float or double samples");
        using W = Wider<S>;
        const W x = sample;
        const W y = FlushSample(static_cast<W>(mZ1) + static_cast<W>(mCoefficients[0]) * x);
        const T z1 = static_cast<T>((static_cast<W>(mCoefficients[1]) * x - static_cast<W>(mCoefficients[3]) * y)
                                    + static_cast<W>(mZ2));
        mZ2 = static_cast<T>(static_cast<W>(mCoefficients[2]) * x - static_cast<W>(mCoefficients[4]) * y);
        mZ1 = z1;
        return static_cast<S>(y);
    }

    // The type the arithmetic runs in for samples of type S: the wider of T and S.
    template <typename S>
    using Wider = typename std::conditional<std::is_same<T, double>::value || std::is_same<S, double>::value,
                                            double, float>::type;

private:
    // -t <= v <= t, and NaN, become +0.0; values beyond +-t (infinities too) stay.
    static T Flush(T v) { return (v < -kFlushThreshold || v > kFlushThreshold) ? v : static_cast<T>(0); }

    template <typename S>
    static S FlushSample(S v)
    {
        const S t = static_cast<S>(1e-8f);
        return (v < -t || v > t) ? v : static_cast<S>(0);
    }

    BiquadFilterCoefficientsT<T> mCoefficients;
    T mZ1;
    T mZ2;
    bool mEnabled;
};

// Runs a cascade of count stages over float samples in the wider type W (double): stageAt(k)
// gives stage k, or null for a stage that skips these samples. The block goes through a stack
// stretch of W values, every stage in order, and each sample is rounded back once after the
// last stage; every stage's state is flushed at the end of the whole block, as its Process
// does. The result is that of running every stage over the whole block in W.
template <typename W, typename S, typename StageAt>
void RunCascadeWidened(S* samples, int numSamples, std::size_t count, StageAt stageAt)
{
    constexpr int kStretch = 256;
    W stretch[kStretch];
    for (int start = 0; start < numSamples; start += kStretch)
    {
        const int n = numSamples - start < kStretch ? numSamples - start : kStretch;
        for (int i = 0; i < n; ++i)
            stretch[i] = samples[start + i];
        for (std::size_t k = 0; k < count; ++k)
            if (auto* stage = stageAt(k))
                stage->RunUnflushed(stretch, n);
        for (int i = 0; i < n; ++i)
            samples[start + i] = static_cast<S>(stretch[i]);
    }
    for (std::size_t k = 0; k < count; ++k)
        if (auto* stage = stageAt(k))
            stage->FlushState();
}

} // namespace QZ
