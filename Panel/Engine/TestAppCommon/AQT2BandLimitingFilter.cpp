/*
 * Builds the band-limiting cascade from two optional Butterworth stages. Each setter or clearer
 * records the stage's state and calls RebuildSections, which builds a fresh section from both
 * flags and hands it to the multichannel base through SetSection.
 */
#include "Panel/Engine/TestAppCommon/AQT2BandLimitingFilter.h"

namespace QZ {
namespace AQT2 {

BandLimitingFilter::BandLimitingFilter(unsigned numChannels, double sampleRate)
    : MultiChannelBiquadFilterSection<double>(numChannels),
      mSampleRate(sampleRate),
      mLowPassEnabled(false),
      mHighPassEnabled(false),
      mLowPassFrequency(0.0),
      mHighPassFrequency(0.0)
{
    // Both flags are still false here, so the first section handed to the base is empty.
    RebuildSections();
}

void BandLimitingFilter::SetLowPass(double frequency)
{
    mLowPassEnabled = true;
    mLowPassFrequency = frequency;
    RebuildSections();
}

void BandLimitingFilter::ClearLowPass()
{
    mLowPassEnabled = false;
    RebuildSections();
}

void BandLimitingFilter::SetHighPass(double frequency)
{
    mHighPassEnabled = true;
    mHighPassFrequency = frequency;
    RebuildSections();
}

void BandLimitingFilter::ClearHighPass()
{
    mHighPassEnabled = false;
    RebuildSections();
}

// The low-pass stage always runs before the high-pass stage, whatever order they were set in.
void BandLimitingFilter::RebuildSections()
{
    using Coefficients = BiquadFilterCoefficientsT<double>;
    // Built empty on every call, so a stage that was switched off is dropped and one switched on
    // twice is not appended twice.
    BiquadFilterSectionT<double> section;
    if (mLowPassEnabled)
        section.Append(BiquadFilterT<double>(Coefficients::CreateButterworthLowPass(mSampleRate, mLowPassFrequency)));
    if (mHighPassEnabled)
        section.Append(BiquadFilterT<double>(Coefficients::CreateButterworthHighPass(mSampleRate, mHighPassFrequency)));
    SetSection(section);
}

} // namespace AQT2
} // namespace QZ
