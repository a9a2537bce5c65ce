#pragma once
// A cascade of biquad sections that one signal passes in list order. The multi-channel filter
// section keeps one per channel; the A-weighting and band-limiting filters build theirs from lists
// of coefficient sets. Stages are held by value: copying a section copies every stage, each copy
// starting from silence (the copy rule of BiquadFilterT).
//
// Processing is in place, allocates nothing and takes no lock; one thread at a time. Over samples
// narrower than the stages (float samples through double stages) the whole cascade runs in the
// stages' precision and each sample is rounded once, after the last stage.

#include "Panel/Engine/TestAppCommon/BiquadFilter.h"
#include "QZFramework/Utilities/Storage/Iterable.h"

#include <cstddef>
#include <type_traits>
#include <vector>

namespace QZ {

template <typename T>
class BiquadFilterSectionT
{
public:
    // No stages: samples pass through unchanged.
    BiquadFilterSectionT() = default;

    // One enabled stage at zero state per coefficient set, walked from the first to the last.
    explicit BiquadFilterSectionT(const IArray<BiquadFilterCoefficientsT<T>>& coefficients)
    {
        mFilters.reserve(coefficients.GetCount());
        for (auto it = coefficients.Begin(), end = coefficients.End(); it != end; ++it)
            mFilters.emplace_back(*it);
    }

    // Every stage copy-constructed, so the copy starts from silence.
    BiquadFilterSectionT(const BiquadFilterSectionT&) = default;
    // An ordinary list assignment: a stage assigned over an existing one takes the source stage's
    // state, a stage that had to be created starts from silence.
    BiquadFilterSectionT& operator=(const BiquadFilterSectionT&) = default;

    // Number of stages.
    unsigned GetCount() const { return static_cast<unsigned>(mFilters.size()); }
    // Appends a copy of the stage (zero state) after the last one.
    void Append(const BiquadFilterT<T>& filter) { mFilters.push_back(filter); }
    // Removes every stage.
    void Clear() { mFilters.clear(); }

    // Each stage in order filters the whole block in place before the next stage sees it. A
    // disabled stage passes the block through; each enabled stage flushes its own state at the
    // end of the block.
    template <typename S>
    void Process(S* samples, int numSamples)
    {
        using W = typename BiquadFilterT<T>::template Wider<S>;
        if (std::is_same<W, S>::value)
        {
            for (BiquadFilterT<T>& filter : mFilters)
                filter.Process(samples, numSamples);
            return;
        }
        RunCascadeWidened<W>(samples, numSamples, mFilters.size(),
                             [this](std::size_t k) { return &mFilters[k]; });
    }

    // The sample passes every stage in order (disabled stages filter on this path too); with no
    // stages the input comes back unchanged.
    template <typename S>
    S ProcessSample(S sample)
    {
        using W = typename BiquadFilterT<T>::template Wider<S>;
        W value = sample;
        for (BiquadFilterT<T>& filter : mFilters)
            value = filter.ProcessSample(value);
        return static_cast<S>(value);
    }



    void Reset()
    {
        for (BiquadFilterT<T>& filter : mFilters)
            filter.Reset();
    }

    void Disable()
    {
        for (BiquadFilterT<T>& filter : mFilters)
            filter.Disable();
    }

private:
    std::vector<BiquadFilterT<T>> mFilters;
};

} // namespace QZ
