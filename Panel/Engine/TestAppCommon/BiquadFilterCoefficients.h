#pragma once
// One set of normalised biquad coefficients, b0, b1, b2, a1, a2, for
//     H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2),
// and the designs that compute such a set from a sample rate and a frequency. The audio quality
// test builds its notch, band limits and A-weighting stages from these; every filter of the
// audio measurements is made of BiquadFilterT sections holding one set each.
//
// T is the precision the coefficients are stored in (float or double). The designs compute in
// double whatever T is and round only when they store, so the float set is the double set
// rounded value by value.

namespace QZ {

template <typename T>
class BiquadFilterCoefficientsT
{
public:
    enum Index { kB0 = 0, kB1 = 1, kB2 = 2, kA1 = 3, kA2 = 4, kNumValues = 5 };

    // All five values 0.
    BiquadFilterCoefficientsT() : mValues{} {}

    // Divides every value by a0 (1/a0 in double, each product in double, then rounded to T).
    // a0 is not stored and not checked: 0 gives infinite or NaN values.
    BiquadFilterCoefficientsT(double b0, double b1, double b2, double a0, double a1, double a2)
    {
        const double r = 1.0 / a0;
        mValues[kB0] = static_cast<T>(b0 * r);
        mValues[kB1] = static_cast<T>(b1 * r);
        mValues[kB2] = static_cast<T>(b2 * r);
        mValues[kA1] = static_cast<T>(a1 * r);
        mValues[kA2] = static_cast<T>(a2 * r);
    }

    BiquadFilterCoefficientsT(const BiquadFilterCoefficientsT&) = default;
    BiquadFilterCoefficientsT& operator=(const BiquadFilterCoefficientsT&) = default;

    // From the other precision: double to float rounds to nearest, float to double is exact.
    template <typename U>
    explicit BiquadFilterCoefficientsT(const BiquadFilterCoefficientsT<U>& other)
    {
        for (int i = 0; i < kNumValues; ++i)
            mValues[i] = static_cast<T>(other[i]);
    }

    // Value i in the order b0, b1, b2, a1, a2; i must be below 5.
    T& operator[](int i) { return mValues[i]; }
    const T& operator[](int i) const { return mValues[i]; }

    // Second-order Butterworth low-pass (bilinear transform with pre-warping). Asserts
    // sampleRate > 0 and computes all the same.
    static BiquadFilterCoefficientsT CreateButterworthLowPass(double sampleRate, double frequency);
    // Second-order Butterworth high-pass.
    static BiquadFilterCoefficientsT CreateButterworthHighPass(double sampleRate, double frequency);
    // Band-pass with a peak gain of 0 dB at the centre frequency.
    static BiquadFilterCoefficientsT CreateBandPass(double sampleRate, double frequency, double q);
    // Notch at the centre frequency, unity gain at 0 Hz and at half the sample rate.
    static BiquadFilterCoefficientsT CreateNotch(double sampleRate, double frequency, double q);
    // Shelves and peaking equaliser: gain is a linear amplitude ratio (2 is about +6 dB), q a
    // quality factor. A gain of 0 or less counts as 0; frequencies below 2 Hz are raised to 2 Hz.
    // Assert sampleRate > 0, then q > 0, and compute all the same.
    static BiquadFilterCoefficientsT CreateLowShelf(double sampleRate, double frequency, double q, float gain);
    static BiquadFilterCoefficientsT CreateHighShelf(double sampleRate, double frequency, double q, float gain);
    static BiquadFilterCoefficientsT CreatePeakingEQ(double sampleRate, double frequency, double q, float gain);

private:
    T mValues[kNumValues];
};

extern template class BiquadFilterCoefficientsT<float>;
extern template class BiquadFilterCoefficientsT<double>;

} // namespace QZ
