#pragma once
// One analogue path of the simulated bench: a cable from a render channel of one simulated sound
// card to a capture channel of the same or another card, through the unit's circuits.
//
// A sample x rendered on the route's source passes, in this order:
//   gain:        x * g, g = 10^(gainDb / 20)
//   distortion:  y = x + a2 x^2 + a3 x^3 (a2 = secondOrder, a3 = thirdOrder)
//   high-pass:   first order, corner highPassHz (0: none)  } bilinear transform, prewarped at the
//   low-pass:    first order, corner lowPassHz (0: none)   } corner (which lies below half the rate)
//   noise:       + uniform white noise of RMS 10^(noiseDbfs / 20), seeded
//   delay:       delayFrames frames on top of the bench's one capture period
//   clipping:    the capture channel's sum of routes is clipped at full scale (+-1.0)
//
// What a sine of peak amplitude A0 = 10^(levelDb / 20) at frequency f yields on the capture side
// (Figures; W(f) = tan(pi f / rate), Kh, Kl the same of the corners):
//   |H(f)|^2   = W^2 / (Kh^2 + W^2) * Kl^2 / (Kl^2 + W^2)   (a missing corner contributes 1)
//   peak       A1 = A0 g |H(f)| (the third-order term adds 3/4 a3 (A0 g)^3, included)
//   harmonics  H2 = a2 (A0 g)^2 / 2 |H(2f)|,  H3 = a3 (A0 g)^3 / 4 |H(3f)|   (peak amplitudes)
//   noise      N = the RMS above (full band, 0 to half the rate)
//   SNR        20 log10((A1 / sqrt 2) / N)
//   THD+N      100 sqrt((H2^2 + H3^2) / 2 + N^2) / (A1 / sqrt 2) percent (full band; the second
//              harmonic's DC term is taken away by the high-pass and is not counted)
// Harmonics at or above half the rate are left out. The bench's tests measure these over one
// second of the captured stream (a DFT at the frequency, the residual after the fitted sine, the
// RMS of silence) within 0.01 dB (level), 1 % of the value (THD+N) and 0.05 dB (SNR); the
// default routes' figures agree to 0.0001 dB, 0.3 % and 0.01 dB.

#include <cstdint>
#include <string>

namespace QZSim {

struct SimulatedAudioRoute
{
    std::string fromDevice; // the card that renders
    int fromChannel = 0;
    std::string toDevice;   // the card that captures
    int toChannel = 0;
    double gainDb = 0.0;
    int delayFrames = 0;
    double highPassHz = 0.0;
    double lowPassHz = 0.0;
    double secondOrder = 0.0;
    double thirdOrder = 0.0;
    double noiseDbfs = -200.0;
    std::uint64_t noiseSeed = 1;
    bool dead = false; // a broken cable: the capture side gets nothing of this route

    // The documented figures for a sine through the route (see above).
    struct Figures
    {
        double peakLevelDb;
        double snrDb;
        double thdPlusNPercent;
    };
    Figures ExpectedFigures(double levelDb, double frequency, double sampleRate) const;
    // |H(f)| of the two corners alone.
    double Response(double frequency, double sampleRate) const;
};

// The running state of one route on the capture side: the filters' memories and the noise source.
class SimulatedRouteProcessor
{
public:
    // Takes the route's settings for the capture card's rate.
    void Configure(const SimulatedAudioRoute& route, double sampleRate);
    // Adds count frames of the route's output for the source samples to target.
    void Process(const float* source, float* target, int count);

private:
    double NextNoise();

    double mGain = 1.0;
    double mSecondOrder = 0.0;
    double mThirdOrder = 0.0;
    bool mHighPass = false;
    bool mLowPass = false;
    double mHpB0 = 1.0, mHpA1 = 0.0, mHpX1 = 0.0, mHpY1 = 0.0;
    double mLpB0 = 1.0, mLpA1 = 0.0, mLpX1 = 0.0, mLpY1 = 0.0;
    double mNoiseScale = 0.0;
    std::uint64_t mNoiseState = 1;
};

} // namespace QZSim
