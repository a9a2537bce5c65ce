// The simulated bench's analogue paths: the documented figures and the per-sample processing.

#include "Simulation/Unit/Audio/SimulatedAudioRoute.h"

#include <cmath>

namespace QZSim {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Maps a frequency to the bilinear transform's prewarped axis, so a filter built on it hits its
// corner exactly. For example, 1 kHz at 44100 Hz gives tan(0.0712), about 0.0714.
double Warp(double frequency, double sampleRate)
{
    return std::tan(kPi * frequency / sampleRate);
}

} // namespace

// Multiplies the power responses of a first-order high-pass, W^2 / (K^2 + W^2), and a first-order
// low-pass, K^2 / (K^2 + W^2), skipping any corner that is 0. At W = K each factor is 1/2, which
// is -3 dB. For example, a 100 Hz high-pass at 20 Hz gives a power of about 0.04 / 1.04, an
// amplitude of 0.196, or -14.1 dB.
double SimulatedAudioRoute::Response(double frequency, double sampleRate) const
{
    const double w = Warp(frequency, sampleRate);
    double power = 1.0;
    if (highPassHz > 0.0)
    {
        const double k = Warp(highPassHz, sampleRate);
        power *= w * w / (k * k + w * w);
    }
    if (lowPassHz > 0.0)
    {
        const double k = Warp(lowPassHz, sampleRate);
        power *= k * k / (k * k + w * w);
    }
    return std::sqrt(power);
}

SimulatedAudioRoute::Figures SimulatedAudioRoute::ExpectedFigures(double levelDb, double frequency,
    double sampleRate) const
{
    // Level and gain combine in the linear domain. For example, -18 dBFS with 7.1 dB of gain is
    // -10.9 dB, so a is 0.285.
    const double a = std::pow(10.0, levelDb / 20.0) * std::pow(10.0, gainDb / 20.0);
    const double fundamental = (a + 0.75 * thirdOrder * a * a * a) * Response(frequency, sampleRate);
    // A harmonic at or above half the rate is dropped. At 20 kHz and 44100 Hz both harmonics fall
    // out, so THD+N is left with the noise alone.
    const double h2 = 2.0 * frequency < sampleRate / 2.0 ? secondOrder * a * a / 2.0 * Response(2.0 * frequency, sampleRate) : 0.0;
    const double h3 = 3.0 * frequency < sampleRate / 2.0 ? thirdOrder * a * a * a / 4.0 * Response(3.0 * frequency, sampleRate) : 0.0;
    const double noise = std::pow(10.0, noiseDbfs / 20.0);
    const double signalRms = fundamental / std::sqrt(2.0);
    Figures figures;
    figures.peakLevelDb = 20.0 * std::log10(fundamental);
    figures.snrDb = 20.0 * std::log10(signalRms / noise);
    // Dividing by 2 inside the root turns the harmonics' peak amplitudes into RMS, to match the
    // sine's RMS and the noise's RMS.
    figures.thdPlusNPercent = 100.0 * std::sqrt((h2 * h2 + h3 * h3) / 2.0 + noise * noise) / signalRms;
    return figures;
}

void SimulatedRouteProcessor::Configure(const SimulatedAudioRoute& route, double sampleRate)
{
    mGain = std::pow(10.0, route.gainDb / 20.0);
    mSecondOrder = route.secondOrder;
    mThirdOrder = route.thirdOrder;
    // A corner at or above half the rate disables its filter, since the tangent warp is only
    // meaningful below Nyquist.
    mHighPass = route.highPassHz > 0.0 && route.highPassHz < sampleRate / 2.0;
    mLowPass = route.lowPassHz > 0.0 && route.lowPassHz < sampleRate / 2.0;
    if (mHighPass)
    {
        const double k = Warp(route.highPassHz, sampleRate);
        // These are the first-order bilinear high-pass coefficients. Gain is 0 at DC and exactly 1
        // at half the rate.
        mHpB0 = 1.0 / (1.0 + k);
        mHpA1 = (k - 1.0) / (k + 1.0);
    }
    if (mLowPass)
    {
        const double k = Warp(route.lowPassHz, sampleRate);
        // These are the low-pass counterpart. (b0 + b0) / (1 + a1) equals 1, so DC passes at
        // unity.
        mLpB0 = k / (1.0 + k);
        mLpA1 = (k - 1.0) / (k + 1.0);
    }
    // Clearing the filter memories means each Configure starts the filters from rest, with nothing
    // carried over from an earlier route or rate.
    mHpX1 = mHpY1 = mLpX1 = mLpY1 = 0.0;
    // uniform in [-s, s] has RMS s / sqrt(3)
    mNoiseScale = route.noiseDbfs > -200.0 ? std::pow(10.0, route.noiseDbfs / 20.0) * std::sqrt(3.0) : 0.0;
    // A zero seed is replaced because a xorshift state of 0 stays 0 forever.
    mNoiseState = route.noiseSeed != 0 ? route.noiseSeed : 0x9E3779B97F4A7C15ull;
}

double SimulatedRouteProcessor::NextNoise()
{
    // xorshift64*: fast, seeded, plenty for white noise
    mNoiseState ^= mNoiseState >> 12;
    mNoiseState ^= mNoiseState << 25;
    mNoiseState ^= mNoiseState >> 27;
    // Shifting right by 11 keeps the top 53 bits of the scrambled product, which fill a double's
    // mantissa when mapped into [0, 1).
    const std::uint64_t bits = mNoiseState * 0x2545F4914F6CDD1Dull;
    const double unit = static_cast<double>(bits >> 11) * (1.0 / 9007199254740992.0); // [0, 1)
    return (2.0 * unit - 1.0) * mNoiseScale;
}

void SimulatedRouteProcessor::Process(const float* source, float* target, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const double x = source[i] * mGain;
        // Distortion comes before the filters, so the harmonics are shaped by the filters and the
        // second-order term's DC offset is removed by the high-pass.
        double y = x + mSecondOrder * x * x + mThirdOrder * x * x * x;
        if (mHighPass)
        {
            const double out = mHpB0 * (y - mHpX1) - mHpA1 * mHpY1;
            mHpX1 = y;
            mHpY1 = out;
            y = out;
        }
        if (mLowPass)
        {
            const double out = mLpB0 * (y + mLpX1) - mLpA1 * mLpY1;
            mLpX1 = y;
            mLpY1 = out;
            y = out;
        }
        if (mNoiseScale > 0.0)
            y += NextNoise();
        // The output is added, not stored, so several routes sum onto one capture channel. The
        // caller clears target beforehand and clips the sum afterwards.
        target[i] += static_cast<float>(y);
    }
}

} // namespace QZSim
