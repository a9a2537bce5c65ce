#pragma once
// Measuring tones in test signals independently of the code under test: a single-bin DFT at a
// given frequency (exact for a window of whole cycles) and a sine source computed in double.

#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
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

// Uniform white noise in [-amplitude, amplitude), float samples from a fixed-seed generator.
inline std::vector<float> WhiteNoise(size_t n, unsigned seed, double amplitude = 0.5)
{
    std::vector<float> x(n);
    std::uint64_t state = 0x9E3779B97F4A7C15ull ^ seed;
    for (size_t i = 0; i < n; ++i)
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const double unit = static_cast<double>(state >> 11) / 9007199254740992.0; // [0, 1)
        x[i] = static_cast<float>(amplitude * (2.0 * unit - 1.0));
    }
    return x;
}

// The level of (got - reference) relative to the reference's level, in dB (RMS over all samples).
inline double ErrorLevelDb(const std::vector<float>& got, const std::vector<double>& reference)
{
    long double error = 0, signal = 0;
    for (size_t i = 0; i < reference.size(); ++i)
    {
        const long double d = static_cast<long double>(got[i]) - reference[i];
        error += d * d;
        signal += static_cast<long double>(reference[i]) * reference[i];
    }
    return 10.0 * std::log10(static_cast<double>(error / signal));
}

// Filters white noise as float samples with one filter and as double samples with an identical
// one, and returns the float result's error level against the double one (ErrorLevelDb).
template <typename Filter>
double FloatErrorOnWhiteNoise(Filter& floatFilter, Filter& doubleFilter, size_t n, unsigned seed = 1)
{
    std::vector<float> noise = WhiteNoise(n, seed);
    std::vector<double> reference(noise.begin(), noise.end());
    float* floats[] = {noise.data()};
    double* doubles[] = {reference.data()};
    floatFilter.Process(floats, 1, 0, static_cast<int>(n));
    doubleFilter.Process(doubles, 1, 0, static_cast<int>(n));
    return ErrorLevelDb(noise, reference);
}

// The reference of a double cascade over float samples: the stages run in order over a double
// copy of x, block by block as given (blocks: their lengths, the whole of x when empty), and the
// result is rounded to float once.
template <typename Filter>
std::vector<float> ThroughInDouble(const std::vector<float>& x, std::vector<Filter*> stages,
                                   std::vector<size_t> blocks = {})
{
    std::vector<double> y(x.begin(), x.end());
    if (blocks.empty())
        blocks.push_back(y.size());
    size_t start = 0;
    for (size_t length : blocks)
    {
        for (Filter* stage : stages)
            stage->Process(y.data() + start, static_cast<int>(length));
        start += length;
    }
    return std::vector<float>(y.begin(), y.end());
}

} // namespace QZTest
