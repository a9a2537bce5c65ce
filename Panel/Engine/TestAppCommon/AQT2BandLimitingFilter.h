#pragma once
// An optional second-order Butterworth low-pass followed by an optional second-order Butterworth
// high-pass, on every channel. The audio quality subtests limit a recording to 20 Hz .. 20 kHz
// with it before they measure. Each setter rebuilds the stages, so every channel restarts from
// silence.

#include "Panel/Engine/TestAppCommon/MultiChannelBiquadFilterSection.h"

namespace QZ {
namespace AQT2 {

class BandLimitingFilter : public MultiChannelBiquadFilterSection<double>
{
public:
    // Both stages off: samples pass unchanged until a corner is set.
    BandLimitingFilter(unsigned numChannels, double sampleRate);

    // Turns the low-pass stage on at the frequency (Hz).
    void SetLowPass(double frequency);
    // Turns the low-pass stage off; its frequency is kept.
    void ClearLowPass();
    void SetHighPass(double frequency);
    void ClearHighPass();

private:
    void RebuildSections();

    double mSampleRate;
    bool mLowPassEnabled;
    bool mHighPassEnabled;
    double mLowPassFrequency;
    double mHighPassFrequency;
};

} // namespace AQT2
} // namespace QZ
