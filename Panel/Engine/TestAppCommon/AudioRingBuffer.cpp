// The lock-free audio ring: resize, the all-or-nothing write and read (at most two copies per
// channel), read pointers and skips; built for float and double samples.

#include "Panel/Engine/TestAppCommon/AudioRingBuffer.h"

#include "QZFramework/ObjectBase/Assertion.h"

#include <algorithm>
#include <cstring>

namespace QZ {

// Allocates capacity samples per channel and replaces any earlier storage. Zero channels or zero
// capacity is refused with an assertion before anything changes.
template <typename T>
QZRESULT AudioRingBuffer<T>::Resize(unsigned numChannels, unsigned capacity)
{
    if (numChannels == 0)
    {
        LogAssertion(kSourcePath, kNoChannelsLine);
        return kResultInvalidArgument;
    }
    if (capacity == 0)
    {
        LogAssertion(kSourcePath, kNoCapacityLine);
        return kResultInvalidArgument;
    }
    mChannels.resize(numChannels);
    for (std::unique_ptr<T[]>& channel : mChannels)
        channel.reset(new T[capacity]);
    mCapacity = capacity;
    return kResultOk;
}

template <typename T>
unsigned AudioRingBuffer<T>::GetNumReadableFrames() const
{
    const unsigned w = mWriteIndex.load();
    const unsigned r = mReadIndex.load();
    // One slot always stays empty so that a full ring and an empty one differ. With capacity 8,
    // w=6 and r=2 give 4 readable and 3 free frames, and at most 7 frames fit.
    return (w + mCapacity - r) % mCapacity;
}

template <typename T>
unsigned AudioRingBuffer<T>::GetNumFreeFrames() const
{
    const unsigned w = mWriteIndex.load();
    const unsigned r = mReadIndex.load();
    return (r + mCapacity - w - 1) % mCapacity;
}

template <typename T>
QZRESULT AudioRingBuffer<T>::Write(const T* const* sources, unsigned frames)
{
    // The writer stores only mWriteIndex and the reader only mReadIndex. This lets one writer and
    // one reader run on separate threads without a lock.
    const unsigned w = mWriteIndex.load();
    const unsigned r = mReadIndex.load();
    const unsigned free = (r + mCapacity - w - 1) % mCapacity;
    // Writes are all or nothing: a write larger than the free space copies nothing.
    if (frames > free)
        return kResultNoMemory;
    // A write that crosses the end of storage splits in two. With capacity 8, w=6 and 3 frames, 2
    // frames go to slots 6–7 and 1 frame goes to slot 0.
    const unsigned first = std::min(mCapacity - w, frames);
    const unsigned rest = frames - first;
    for (std::size_t c = 0; c < mChannels.size(); ++c)
    {
        T* channel = mChannels[c].get();
        const T* source = sources[c];
        if (source != nullptr)
        {
            std::memcpy(channel + w, source, first * sizeof(T));
            std::memcpy(channel, source + first, rest * sizeof(T));
        }
        else
        {
            // A null source pointer writes silence for that channel.
            std::fill(channel + w, channel + w + first, T(0));
            std::fill(channel, channel + rest, T(0));
        }
    }
    // The index is published after the copies, so the reader never sees frames before their
    // samples are in place.
    mWriteIndex.store((w + frames) % mCapacity);
    return kResultOk;
}

template <typename T>
QZRESULT AudioRingBuffer<T>::Write(const std::vector<const T*>& sources, unsigned frames)
{
    if (sources.size() < mChannels.size())
        return kResultInvalidArgument; // one pointer per channel is the caller's promise; never read past the list
    return Write(sources.data(), frames);
}

template <typename T>
QZRESULT AudioRingBuffer<T>::Read(T* const* targets, unsigned frames)
{
    const unsigned w = mWriteIndex.load();
    const unsigned r = mReadIndex.load();
    const unsigned readable = (w + mCapacity - r) % mCapacity;
    if (frames > readable)
        return kResultFailed;
    const unsigned first = std::min(mCapacity - r, frames);
    const unsigned rest = frames - first;
    for (std::size_t c = 0; c < mChannels.size(); ++c)
    {
        T* target = targets[c];
        // A null target drops that channel's frames, but the read still advances every channel.
        if (target == nullptr)
            continue;
        const T* channel = mChannels[c].get();
        std::memcpy(target, channel + r, first * sizeof(T));
        std::memcpy(target + first, channel, rest * sizeof(T));
    }
    mReadIndex.store((r + frames) % mCapacity);
    return kResultOk;
}

template <typename T>
QZRESULT AudioRingBuffer<T>::Read(std::vector<T*>& targets, unsigned frames)
{
    // Missing targets are padded with null, so those channels are skipped. The list is empty only
    // when the ring has no channels.
    if (targets.size() < mChannels.size())
        targets.resize(mChannels.size(), nullptr);
    if (targets.empty())
        return kResultInvalidArgument;
    return Read(targets.data(), frames);
}

template <typename T>
unsigned AudioRingBuffer<T>::GetReadPointers(T** out, unsigned maxFrames)
{
    const unsigned r = mReadIndex.load();
    for (std::size_t c = 0; c < mChannels.size(); ++c)
        out[c] = mChannels[c].get() + r;
    // The count covers only the run up to the end of storage and ignores the write index. With
    // capacity 8, r=6 and maxFrames 4, it gives 2.
    return std::min(mCapacity - r, maxFrames);
}

template <typename T>
unsigned AudioRingBuffer<T>::GetReadPointers(std::vector<T*>& out, unsigned maxFrames)
{
    if (out.size() < mChannels.size())
        out.resize(mChannels.size(), nullptr);
    if (out.empty())
        return 0;
    return GetReadPointers(out.data(), maxFrames);
}

template <typename T>
unsigned AudioRingBuffer<T>::Skip(unsigned frames)
{
    const unsigned r = mReadIndex.load();
    // The skip is clamped to the readable frames, so it stops at the write index. The return value
    // is the new read index, not the number of frames skipped.
    const unsigned next = (r + std::min(frames, GetNumReadableFrames())) % mCapacity;
    mReadIndex.store(next);
    return next;
}

template <typename T>
unsigned AudioRingBuffer<T>::SkipAll()
{
    // Moves the read index to the write index as it reads at that moment.
    return Skip(GetNumReadableFrames());
}

// These are explicit instantiations: the member definitions live in this file, so only float and
// double rings link.
template class AudioRingBuffer<float>;
template class AudioRingBuffer<double>;

} // namespace QZ
