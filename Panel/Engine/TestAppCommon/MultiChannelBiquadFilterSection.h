#pragma once
// Filters several planar audio channels, each through its own cascade of biquads, so every
// channel keeps its own state while all channels usually share the same stages. The A-weighting
// and band-limiting filters of the audio quality test are such sections with their stages filled
// in; a subtest runs one in place over its float recording on the test's worker thread.
//
// The channel count is fixed at construction. Processing allocates nothing and takes no lock;
// one thread at a time.

#include "Panel/Engine/TestAppCommon/BiquadFilterSection.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/Utilities/Storage/Iterable.h"
#include "QZFramework/Utilities/Storage/LBuffer.h"

#include <vector>

namespace QZ {

namespace MultiChannelBiquadFilterSectionAssertions {
constexpr const char* kSourcePath = "Panel/Engine/TestAppCommon/MultiChannelBiquadFilterSection";
constexpr int kNoChannelsLine = 11;
constexpr int kPointerCountLine = 50;
constexpr int kBufferCountLine = 64;
} // namespace MultiChannelBiquadFilterSectionAssertions

template <typename T>
class MultiChannelBiquadFilterSection
{
public:
    // numChannels empty sections (samples pass unchanged); 0 channels asserts.
    explicit MultiChannelBiquadFilterSection(unsigned numChannels)
    {
        namespace A = MultiChannelBiquadFilterSectionAssertions;
        QZ_ASSERT(numChannels != 0, A::kSourcePath, A::kNoChannelsLine);
        mSections.resize(numChannels);
    }

    unsigned GetNumChannels() const { return static_cast<unsigned>(mSections.size()); }

    // Every channel gets the given stages (the section's assignment), in channel order.
    void SetSection(const BiquadFilterSectionT<T>& section)
    {
        for (BiquadFilterSectionT<T>& s : mSections)
            s = section;
    }

    void Reset()
    {
        for (BiquadFilterSectionT<T>& s : mSections)
            s.Reset();
    }

    void Disable()
    {
        for (BiquadFilterSectionT<T>& s : mSections)
            s.Disable();
    }

    // Filters numFrames samples of each channel in place, channel i from channels[i] + startFrame,
    // one whole channel after the other. A count different from the channel count asserts; only
    // channels that have a section are filtered (further channel pointers are not touched).
    template <typename S>
    void Process(S* const* channels, unsigned numChannels, int startFrame, int numFrames)
    {
        namespace A = MultiChannelBiquadFilterSectionAssertions;
        QZ_ASSERT(numChannels == mSections.size(), A::kSourcePath, A::kPointerCountLine);
        const unsigned n = numChannels < mSections.size() ? numChannels : static_cast<unsigned>(mSections.size());
        for (unsigned i = 0; i < n; ++i)
            mSections[i].Process(channels[i] + startFrame, numFrames);
    }

    // The same over counted buffers, one per channel, each read as an array of S from element
    // startFrame on; the channel count is the array's count.
    template <typename S>
    void Process(const IArray<RCPtr<LIBuffer>>& buffers, int startFrame, int numFrames)
    {
        namespace A = MultiChannelBiquadFilterSectionAssertions;
        const unsigned numChannels = buffers.GetCount();
        QZ_ASSERT(numChannels == mSections.size(), A::kSourcePath, A::kBufferCountLine);
        const unsigned n = numChannels < mSections.size() ? numChannels : static_cast<unsigned>(mSections.size());
        const RCPtr<LIBuffer>* channels = buffers.GetData();
        for (unsigned i = 0; i < n; ++i)
            mSections[i].Process(static_cast<S*>(channels[i]->GetData()) + startFrame, numFrames);
    }

private:
    std::vector<BiquadFilterSectionT<T>> mSections;
};

} // namespace QZ
