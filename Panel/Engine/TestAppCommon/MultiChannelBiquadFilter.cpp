/*
 * Runs per-channel double-precision biquads in place over planar float channels, given either as
 * raw pointers or as buffers. Every Process overload funnels into ProcessChannels with one of the
 * two sources null, and ChannelData takes channel i from whichever source is set. The filter bank
 * clamps the channel count to its filters. The cascade checks each stage the same way, then hands
 * each channel's whole chain of stages to RunCascadeWidened, so it works channel by channel.
 */
#include "Panel/Engine/TestAppCommon/MultiChannelBiquadFilter.h"

#include "QZFramework/ObjectBase/Assertion.h"

namespace QZ {

namespace {
constexpr const char* kMultiChannelBiquadFilterSourcePath
    = "Panel/Engine/TestAppCommon/MultiChannelBiquadFilter";

// Exactly one of channels and buffers is set; a buffer's data is read as float samples.
float* ChannelData(float* const* channels, const RCPtr<LIBuffer>* buffers, unsigned i)
{
    return channels != nullptr ? channels[i] : static_cast<float*>(buffers[i]->GetData());
}
} // namespace

// The locations that CheckChannels' assertion reports, one for each entry form; the cascade reuses
// them.
const int MultiChannelBiquadFilter::kPointerChannelsLine = 58;
const int MultiChannelBiquadFilter::kBufferChannelsLine = 72;

MultiChannelBiquadFilter::MultiChannelBiquadFilter(unsigned numChannels)
{
    // One default filter per channel. The count is fixed here; the cascade's stages take theirs
    // from mNumChannels.
    mFilters.SetCount(numChannels);
}

void MultiChannelBiquadFilter::SetCoefficients(const BiquadFilterCoefficientsT<double>& coefficients)
{
    for (auto it = mFilters.Begin(), end = mFilters.End(); it != end; ++it)
        it->SetCoefficients(coefficients);
}

BiquadFilterCoefficientsT<double> MultiChannelBiquadFilter::GetCoefficients() const
{
    // SetCoefficients gives every filter the same coefficients, so channel 0 stands for all of
    // them.
    if (mFilters.GetCount() == 0)
        return BiquadFilterCoefficientsT<double>();
    return mFilters.GetAt(0).GetCoefficients();
}

void MultiChannelBiquadFilter::Disable()
{
    for (auto it = mFilters.Begin(), end = mFilters.End(); it != end; ++it)
        it->Disable();
}

void MultiChannelBiquadFilter::Reset()
{
    for (auto it = mFilters.Begin(), end = mFilters.End(); it != end; ++it)
        it->Reset();
}

void MultiChannelBiquadFilter::Process(float* const* channels, unsigned numChannels, int startSample, int numSamples)
{
    ProcessChannels(channels, nullptr, numChannels, startSample, numSamples, kPointerChannelsLine);
}

void MultiChannelBiquadFilter::Process(const IArray<RCPtr<LIBuffer>>& channels, int startSample, int numSamples)
{
    ProcessChannels(nullptr, channels.GetData(), channels.GetCount(), startSample, numSamples, kBufferChannelsLine);
}

// Channel i comes from channels[i] or, without pointers, from the data of buffers[i].
unsigned MultiChannelBiquadFilter::CheckChannels(unsigned numChannels, int line) const
{
    const unsigned numFilters = mFilters.GetCount();
    QZ_ASSERT(numChannels <= numFilters, kMultiChannelBiquadFilterSourcePath, line);
    // For example, 3 channels against 2 filters asserts and returns 2, and channel 2 is left
    // untouched.
    return numChannels < numFilters ? numChannels : numFilters;
}

void MultiChannelBiquadFilter::ProcessChannels(float* const* channels, const RCPtr<LIBuffer>* buffers,
                                               unsigned numChannels, int startSample, int numSamples, int line)
{
    const unsigned n = CheckChannels(numChannels, line);
    BiquadFilterT<double>* filters = mFilters.GetData();
    for (unsigned i = 0; i < n; ++i)
        filters[i].Process(ChannelData(channels, buffers, i) + startSample, numSamples);
}

void MultiChannelBiquadFilterCascade::Clear()
{
    // Drops every stage; mNumChannels stays, so later AddFilter calls build stages of the same
    // width.
    mStages.SetCount(0);
}

void MultiChannelBiquadFilterCascade::AddFilter(const BiquadFilterCoefficientsT<double>& coefficients)
{
    MultiChannelBiquadFilter stage(static_cast<unsigned>(mNumChannels));
    stage.SetCoefficients(coefficients);
    // Inserting at the count appends, so stages run in the order they were added.
    mStages.InsertAt(mStages.GetCount(), stage);
}

void MultiChannelBiquadFilterCascade::Disable()
{
    for (auto it = mStages.Begin(), end = mStages.End(); it != end; ++it)
        it->Disable();
}

void MultiChannelBiquadFilterCascade::Reset()
{
    for (auto it = mStages.Begin(), end = mStages.End(); it != end; ++it)
        it->Reset();
}

void MultiChannelBiquadFilterCascade::Process(float* const* channels, unsigned numChannels, int startSample, int numSamples)
{
    ProcessChannels(channels, nullptr, numChannels, startSample, numSamples,
                    MultiChannelBiquadFilter::kPointerChannelsLine);
}

void MultiChannelBiquadFilterCascade::Process(const IArray<RCPtr<LIBuffer>>& channels, int startSample, int numSamples)
{
    ProcessChannels(nullptr, channels.GetData(), channels.GetCount(), startSample, numSamples,
                    MultiChannelBiquadFilter::kBufferChannelsLine);
}

// Channel by channel, every stage that has a filter for the channel, in double.
void MultiChannelBiquadFilterCascade::ProcessChannels(float* const* channels, const RCPtr<LIBuffer>* buffers,
                                                      unsigned numChannels, int startSample, int numSamples,
                                                      int line)
{
    const unsigned numStages = mStages.GetCount();
    MultiChannelBiquadFilter* stages = mStages.GetData();
    // The first pass only asserts and finds the most channels any stage covers. That count is
    // bounded by numChannels, and with no stages it stays 0, so nothing is processed.
    unsigned widest = 0;
    for (unsigned k = 0; k < numStages; ++k)
    {
        const unsigned n = stages[k].CheckChannels(numChannels, line);
        widest = n > widest ? n : widest;
    }
    for (unsigned i = 0; i < widest; ++i)
    {
        // For example, with stages of 2 and 4 filters and 4 channels, stage 0 asserts and widest
        // becomes 4; channels 2 and 3 get a null filter from stage 0, while stage 1 filters them.
        RunCascadeWidened<double>(ChannelData(channels, buffers, i) + startSample, numSamples, numStages,
                                  [&](std::size_t k) -> BiquadFilterT<double>* {
                                      // Checked against the stage's own filter count, since i can
                                      // reach the width of the widest stage.
                                      return i < stages[k].GetNumChannels() ? &stages[k].GetFilter(i) : nullptr;
                                  });
    }
}

} // namespace QZ
