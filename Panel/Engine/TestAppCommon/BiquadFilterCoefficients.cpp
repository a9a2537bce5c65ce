/*
 * Computes biquad coefficient sets for Butterworth low- and high-pass, band-pass, notch, low and
 * high shelf and peaking designs, all in double, and instantiates the class for float and double.
 * The Butterworth, band-pass and notch designs pre-warp with tan(pi f / fs). The shelf and peaking
 * designs share StartShelf, which checks the sample rate and q and turns the linear gain into A
 * and the frequency into the cosine and sine of 2 pi f / fs. Designs whose terms are already
 * divided by a0 store them through Store; the others pass a0 to the six-value constructor, which
 * divides.
 */
#include "Panel/Engine/TestAppCommon/BiquadFilterCoefficients.h"

#include "QZFramework/ObjectBase/Assertion.h"

#include <cmath>

namespace QZ {

namespace {

// The assertions of the designs name this file and these lines.
constexpr const char* kBiquadFilterCoefficientsSourcePath
    = "Panel/Engine/TestAppCommon/BiquadFilterCoefficients";
constexpr int kLowPassSampleRateLine = 61;
constexpr int kShelfSampleRateLine = 118;
constexpr int kShelfQLine = 119;

// The constants are written out (not M_PI) so that every build rounds the same literals.
constexpr double kBiquadFilterCoefficientsPi = 3.141592653589793;
constexpr double kBiquadFilterCoefficientsTwoPi = 6.283185307179586;
constexpr double kSqrt2 = 1.4142135623730951;

// A frequency below this is raised to it by the shelving and peaking designs.
constexpr double kMinShelfFrequency = 2.0;

// Stores five values computed in double into a zeroed set, rounding each to T.
template <typename T>
BiquadFilterCoefficientsT<T> Store(double b0, double b1, double b2, double a1, double a2)
{
    BiquadFilterCoefficientsT<T> c;
    c[BiquadFilterCoefficientsT<T>::kB0] = static_cast<T>(b0);
    c[BiquadFilterCoefficientsT<T>::kB1] = static_cast<T>(b1);
    c[BiquadFilterCoefficientsT<T>::kB2] = static_cast<T>(b2);
    c[BiquadFilterCoefficientsT<T>::kA1] = static_cast<T>(a1);
    c[BiquadFilterCoefficientsT<T>::kA2] = static_cast<T>(a2);
    return c;
}

// What the shelving and peaking designs share: the checks, the amplitude A and the angle.
struct ShelfStart
{
    double A;
    double cw;
    double sw;
};

// Gain 4 gives A = 2; frequency 1 Hz at 48000 Hz is raised to 2 Hz, so w = 2 * 2 pi / 48000. The
// asserts only log, so the angle is computed even for a zero sample rate.
ShelfStart StartShelf(double sampleRate, double frequency, double q, float gain)
{
    QZ_ASSERT(sampleRate > 0.0, kBiquadFilterCoefficientsSourcePath, kShelfSampleRateLine);
    QZ_ASSERT(q > 0.0, kBiquadFilterCoefficientsSourcePath, kShelfQLine);
    // The square root of the linear gain is taken in single precision; a NaN (negative or NaN
    // gain) and zero both become 0.
    float a = std::sqrt(gain);
    // The negated comparison also catches NaN, for which a > 0 is false.
    if (!(a > 0.0f))
        a = 0.0f;
    if (frequency < kMinShelfFrequency)
        frequency = kMinShelfFrequency;
    const double w = (frequency * kBiquadFilterCoefficientsTwoPi) / sampleRate;
    return ShelfStart{static_cast<double>(a), std::cos(w), std::sin(w)};
}

} // namespace

template <typename T>
BiquadFilterCoefficientsT<T> BiquadFilterCoefficientsT<T>::CreateButterworthLowPass(double sampleRate, double frequency)
{
    QZ_ASSERT(sampleRate > 0.0, kBiquadFilterCoefficientsSourcePath, kLowPassSampleRateLine);
    // At fs = 48000 and f = 12000 the angle is pi/4, so C = 1, C2 = 1, s = 1.41421 and n =
    // 0.29289. This gives b = 0.29289, 0.58579, 0.29289, a1 = 0 and a2 = 0.17157; a0 = 1.0 leaves
    // them unchanged.
    const double C = 1.0 / std::tan((frequency * kBiquadFilterCoefficientsPi) / sampleRate);
    const double C2 = C * C;
    const double s = C * kSqrt2;
    const double n = 1.0 / ((s + 1.0) + C2);
    return BiquadFilterCoefficientsT(n, n + n, n, 1.0, (n + n) * (1.0 - C2), ((1.0 - s) + C2) * n);
}

template <typename T>
BiquadFilterCoefficientsT<T> BiquadFilterCoefficientsT<T>::CreateButterworthHighPass(double sampleRate, double frequency)
{
    // K is the reciprocal of the low-pass C. At fs = 48000 and f = 12000, K = 1 and n = 0.29289,
    // so b1 = -0.58579, a1 = 0 and a2 = 0.17157.
    const double K = std::tan((frequency * kBiquadFilterCoefficientsPi) / sampleRate);
    const double K2 = K * K;
    const double s = K * kSqrt2;
    const double n = 1.0 / ((s + 1.0) + K2);
    return BiquadFilterCoefficientsT(n, n * -2.0, n, 1.0, (n + n) * (K2 - 1.0), ((1.0 - s) + K2) * n);
}

template <typename T>
BiquadFilterCoefficientsT<T> BiquadFilterCoefficientsT<T>::CreateBandPass(double sampleRate, double frequency, double q)
{
    // At fs = 48000, f = 12000 and q = 1, K = k = K2 = 1 and n = 1/3. That gives b0 = 1/3, b1 = 0,
    // b2 = -1/3, a1 = 0 and a2 = 1/3.
    const double K = std::tan((frequency * kBiquadFilterCoefficientsPi) / sampleRate);
    const double k = K / q;
    const double K2 = K * K;
    const double n = 1.0 / ((k + 1.0) + K2);
    const double b0 = k * n;
    return Store<T>(b0, 0.0, -b0, ((K2 - 1.0) + (K2 - 1.0)) * n, (K2 + (1.0 - k)) * n);
}

template <typename T>
BiquadFilterCoefficientsT<T> BiquadFilterCoefficientsT<T>::CreateNotch(double sampleRate, double frequency, double q)
{
    const double K = std::tan((frequency * kBiquadFilterCoefficientsPi) / sampleRate);
    const double k = K / q;
    const double K2 = K * K;
    const double n = 1.0 / ((k + 1.0) + K2);
    // Numerator and a1 share the same middle term, so b1 equals a1. At fs = 48000, f = 12000 and q
    // = 1 this gives b0 = b2 = 2/3, b1 = a1 = 0 and a2 = 1/3.
    const double b0 = (K2 + 1.0) * n;
    const double b1 = ((K2 - 1.0) + (K2 - 1.0)) * n;
    return Store<T>(b0, b1, b0, b1, (K2 + (1.0 - k)) * n);
}

template <typename T>
BiquadFilterCoefficientsT<T> BiquadFilterCoefficientsT<T>::CreateLowShelf(double sampleRate, double frequency, double q, float gain)
{
    const ShelfStart s = StartShelf(sampleRate, frequency, q, gain);
    const double A = s.A, cw = s.cw;
    const double Ap = A + 1.0, Am = A - 1.0;
    // With gain 1, A = 1, Am = 0 and Dm = Dp = 2, so numerator and denominator come out equal term
    // by term (2 + beta, -4 cos w, 2 - beta) and the shelf is flat.
    const double beta = (s.sw * std::sqrt(A)) / q;
    const double Dm = Ap - Am * cw;
    const double Dp = Ap + Am * cw;
    return BiquadFilterCoefficientsT((Dm + beta) * A, (A + A) * (Am - Ap * cw), (Dm - beta) * A,
                                     Dp + beta, (Ap * cw + Am) * -2.0, Dp - beta);
}

template <typename T>
BiquadFilterCoefficientsT<T> BiquadFilterCoefficientsT<T>::CreateHighShelf(double sampleRate, double frequency, double q, float gain)
{
    const ShelfStart s = StartShelf(sampleRate, frequency, q, gain);
    const double A = s.A, cw = s.cw;
    const double Ap = A + 1.0, Am = A - 1.0;
    // The high shelf swaps the roles of Dm and Dp relative to the low shelf; gain 1 again makes
    // numerator and denominator identical.
    const double beta = (s.sw * std::sqrt(A)) / q;
    const double Dm = Ap - Am * cw;
    const double Dp = Ap + Am * cw;
    return BiquadFilterCoefficientsT((Dp + beta) * A, (A * -2.0) * (Ap * cw + Am), (Dp - beta) * A,
                                     Dm + beta, (Am - Ap * cw) * 2.0, Dm - beta);
}

template <typename T>
BiquadFilterCoefficientsT<T> BiquadFilterCoefficientsT<T>::CreatePeakingEQ(double sampleRate, double frequency, double q, float gain)
{
    const ShelfStart s = StartShelf(sampleRate, frequency, q, gain);
    const double A = s.A, cw = s.cw;
    // With gain 1, A = 1, so b0 = a0, b1 = a1 and b2 = a2 and the filter passes the signal
    // unchanged.
    const double alpha = (s.sw * 0.5) / q;
    return BiquadFilterCoefficientsT(A * alpha + 1.0, cw * -2.0, 1.0 - A * alpha,
                                     alpha / A + 1.0, cw * -2.0, 1.0 - alpha / A);
}

// The designs are defined only here, so the header's extern template declarations rely on these
// two instantiations.
template class BiquadFilterCoefficientsT<float>;
template class BiquadFilterCoefficientsT<double>;

} // namespace QZ
