#pragma once
// Side-by-side and in-series holders of double-precision biquads over planar float channels:
// MultiChannelBiquadFilter gives every channel its own section with the same coefficients;
// MultiChannelBiquadFilterCascade runs a list of such stages, stage 0 over every channel before
// stage 1. Processing is in place, allocates nothing and takes no lock; one thread at a time.

#include "Panel/Engine/TestAppCommon/BiquadFilter.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/Utilities/Storage/LBuffer.h"
#include "QZFramework/Utilities/Storage/QZArray.h"

#include <cstdint>

namespace QZ {

class MultiChannelBiquadFilter
{
public:
    MultiChannelBiquadFilter() = default;
    // numChannels disabled filters with zero coefficients and state.
    explicit MultiChannelBiquadFilter(unsigned numChannels);

    // Every channel takes the coefficients and is enabled; states stay.
    void SetCoefficients(const BiquadFilterCoefficientsT<double>& coefficients);
    // Channel 0's coefficients; all zero without channels.
    BiquadFilterCoefficientsT<double> GetCoefficients() const;
    unsigned GetNumChannels() const { return mFilters.GetCount(); }
    void Disable();
    void Reset();

    // Filters numSamples samples of each channel in place from channels[i] + startSample. More
    // channels than filters asserts; only the channels that have a filter are filtered.
    void Process(float* const* channels, unsigned numChannels, int startSample, int numSamples);
    // The same over counted buffers of float samples, one per channel.
    void Process(const IArray<RCPtr<LIBuffer>>& channels, int startSample, int numSamples);

    // Asserts (at line) when the channels outnumber the filters; the number of channels that
    // have a filter.
    unsigned CheckChannels(unsigned numChannels, int line) const;
    // Channel i's filter; i below the filter count.
    BiquadFilterT<double>& GetFilter(unsigned i) { return mFilters.GetData()[i]; }
    static const int kPointerChannelsLine;
    static const int kBufferChannelsLine;

private:
    void ProcessChannels(float* const* channels, const RCPtr<LIBuffer>* buffers, unsigned numChannels,
                         int startSample, int numSamples, int line);

    Array<BiquadFilterT<double>> mFilters;
};

class MultiChannelBiquadFilterCascade
{
public:
    MultiChannelBiquadFilterCascade() = default;
    // The channel count of every stage AddFilter creates; not negative.
    explicit MultiChannelBiquadFilterCascade(std::int32_t numChannels) : mNumChannels(numChannels) {}

    // Removes every stage.
    void Clear();
    // Appends a stage of mNumChannels filters, all with the coefficients.
    void AddFilter(const BiquadFilterCoefficientsT<double>& coefficients);
    unsigned GetNumStages() const { return mStages.GetCount(); }
    void Disable();
    void Reset();

    // Every stage in order over every channel; each stage asserts on its own when the channels
    // outnumber its filters (and leaves the channels beyond its filters alone). The stages run
    // in double over each channel and every sample is rounded to float once, after the last one.
    void Process(float* const* channels, unsigned numChannels, int startSample, int numSamples);
    void Process(const IArray<RCPtr<LIBuffer>>& channels, int startSample, int numSamples);

private:
    void ProcessChannels(float* const* channels, const RCPtr<LIBuffer>* buffers, unsigned numChannels,
                         int startSample, int numSamples, int line);

    std::int32_t mNumChannels = 0;
    Array<MultiChannelBiquadFilter> mStages;
};

} // namespace QZ
