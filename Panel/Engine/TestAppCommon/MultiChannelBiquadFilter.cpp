#include "Panel/Engine/TestAppCommon/MultiChannelBiquadFilter.h"

#include "QZFramework/ObjectBase/Assertion.h"

namespace QZ {

namespace {
constexpr const char* kSourcePath = "Panel/Engine/TestAppCommon/MultiChannelBiquadFilter";
constexpr int kPointerChannelsLine = 58;
constexpr int kBufferChannelsLine = 72;
} // namespace

MultiChannelBiquadFilter::MultiChannelBiquadFilter(unsigned numChannels)
{
    mFilters.SetCount(numChannels);
}

void MultiChannelBiquadFilter::SetCoefficients(const BiquadFilterCoefficientsT<double>& coefficients)
{
    for (auto it = mFilters.Begin(), end = mFilters.End(); it != end; ++it)
        it->SetCoefficients(coefficients);
}

BiquadFilterCoefficientsT<double> MultiChannelBiquadFilter::GetCoefficients() const
{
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
void MultiChannelBiquadFilter::ProcessChannels(float* const* channels, const RCPtr<LIBuffer>* buffers,
                                               unsigned numChannels, int startSample, int numSamples, int line)
{
    const unsigned numFilters = mFilters.GetCount();
    QZ_ASSERT(numChannels <= numFilters, kSourcePath, line);
    const unsigned n = numChannels < numFilters ? numChannels : numFilters;
    BiquadFilterT<double>* filters = mFilters.GetData();
    for (unsigned i = 0; i < n; ++i)
    {
        float* samples = channels != nullptr ? channels[i] : static_cast<float*>(buffers[i]->GetData());
        filters[i].Process(samples + startSample, numSamples);
    }
}

void MultiChannelBiquadFilterCascade::Clear()
{
    mStages.SetCount(0);
}

void MultiChannelBiquadFilterCascade::AddFilter(const BiquadFilterCoefficientsT<double>& coefficients)
{
    MultiChannelBiquadFilter stage(static_cast<unsigned>(mNumChannels));
    stage.SetCoefficients(coefficients);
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
    for (auto it = mStages.Begin(), end = mStages.End(); it != end; ++it)
        it->Process(channels, numChannels, startSample, numSamples);
}

void MultiChannelBiquadFilterCascade::Process(const IArray<RCPtr<LIBuffer>>& channels, int startSample, int numSamples)
{
    for (auto it = mStages.Begin(), end = mStages.End(); it != end; ++it)
        it->Process(channels, startSample, numSamples);
}

} // namespace QZ
