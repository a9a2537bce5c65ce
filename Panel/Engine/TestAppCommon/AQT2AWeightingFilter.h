#pragma once
// The A-weighting curve as a cascade of three biquads per channel, with coefficients tabulated
// for the sample rates the audio interfaces run at (44.1, 48, 88.2, 96, 176.4 and 192 kHz). The
// audio quality subtests weight a recording with it before they measure noise.

#include "Panel/Engine/TestAppCommon/MultiChannelBiquadFilterSection.h"

namespace QZ {
namespace AQT2 {

class AWeightingFilter : public MultiChannelBiquadFilterSection<double>
{
public:
    // Builds the filter for numChannels channels at sampleRate (0 channels asserts, as the base
    // does). Throws a runtime error when no table matches the sample rate.
    AWeightingFilter(unsigned numChannels, double sampleRate);
};

} // namespace AQT2
} // namespace QZ
