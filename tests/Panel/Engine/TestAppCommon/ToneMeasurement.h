#pragma once
// Measuring tones in test signals independently of the code under test: a single-bin DFT at a
// given frequency (exact for a window of whole cycles) and a sine source computed in double.

#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

namespace QZTest {

// amplitude * sin(2 pi f n / fs), computed in double and rounded to float.
inline std::vector<float> Tone(double frequency, double sampleRate, size_t n, double amplitude = 1.0)
{
    const double pi = 3.14159265358979323846;
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = static_cast<float>(amplitude * std::sin(2.0 * pi * frequency * static_cast<double>(i) / sampleRate));
    return x;
}

// Peak amplitude of the component at frequency in x[start, start + length): 2/N |sum x e^-jwn|.
template <typename S>
double ToneAmplitude(const std::vector<S>& x, double frequency, double sampleRate, size_t start, size_t length)
{
    const long double pi = 3.14159265358979323846264338327950288L;
    const long double w = 2.0L * pi * frequency / sampleRate;
    long double re = 0, im = 0;
    for (size_t i = 0; i < length; ++i)
    {
        const long double phase = w * static_cast<long double>(i);
        re += x[start + i] * std::cos(phase);
        im -= x[start + i] * std::sin(phase);
    }
    return static_cast<double>(2.0L * std::sqrt(re * re + im * im) / static_cast<long double>(length));
}

inline double ToDb(double amplitude) { return 20.0 * std::log10(amplitude); }

} // namespace QZTest
