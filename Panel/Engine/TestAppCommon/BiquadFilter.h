#pragma once
// One second-order IIR section (biquad) in transposed direct form II: a coefficient set, two
// state values and an enabled flag. Every filter of the audio measurements (notch, band limits,
// A-weighting) is made of these, alone or in cascades.
//
// T is the precision of the coefficients and the state; the sample type S of Process and
// ProcessSample is independent of it. Arithmetic runs in the wider of T and S, each product
// rounded before it is added (the build forbids fused multiply-add), so results are the same on
// every machine. Processing allocates nothing, takes no lock and touches only this object: one
// thread at a time.

#include "Panel/Engine/TestAppCommon/BiquadFilterCoefficients.h"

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
        using W = Wider<S>;
        const W b0 = mCoefficients[0], b1 = mCoefficients[1], b2 = mCoefficients[2];
        const W a1 = mCoefficients[3], a2 = mCoefficients[4];
        T z1 = mZ1;
        T z2 = mZ2;
        for (int i = 0; i < numSamples; ++i)
        {
            const W x = samples[i];
            // The output is rounded to S before it enters the recursion, so a double filter
            // over float samples runs on the stored float outputs.
            const S y = static_cast<S>(static_cast<W>(z1) + b0 * x);
            samples[i] = y;
            const W yw = y;
            z1 = static_cast<T>((b1 * x - a1 * yw) + static_cast<W>(z2));
            z2 = static_cast<T>(b2 * x - a2 * yw);
        }
        mZ1 = Flush(z1);
        mZ2 = Flush(z2);
    }

    // Filters one sample and returns the output. The enabled flag is not consulted; the output
    // (not the state) is flushed, so a NaN input leaves through the next outputs as zeros.
    template <typename S>
    S ProcessSample(S sample)
    {
        static_assert(std::is_same<S, float>::value || std::is_same<S, double>::value, "float or double samples");
        using W = Wider<S>;
        const W x = sample;
        const S y = FlushSample(static_cast<S>(static_cast<W>(mZ1) + static_cast<W>(mCoefficients[0]) * x));
        const W yw = y;
        const T z1 = static_cast<T>((static_cast<W>(mCoefficients[1]) * x - static_cast<W>(mCoefficients[3]) * yw)
                                    + static_cast<W>(mZ2));
        mZ2 = static_cast<T>(static_cast<W>(mCoefficients[2]) * x - static_cast<W>(mCoefficients[4]) * yw);
        mZ1 = z1;
        return y;
    }

private:
    template <typename S>
    using Wider = typename std::conditional<std::is_same<T, double>::value || std::is_same<S, double>::value,
                                            double, float>::type;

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

} // namespace QZ
