#pragma once
// A first-in first-out queue of multichannel audio between exactly one writing thread and one
// reading thread, without locks. The multi-device routing engine keeps one per link between two
// devices: one device's worker writes captured samples, another device's worker reads them to
// render. Samples are planar (one array per channel); one slot always stays free, so a ring of
// capacity n queues at most n - 1 frames. Write and Read are all-or-nothing.
//
// Writer side: Write, GetNumFreeFrames. Reader side: Read, GetReadPointers, Skip, SkipAll,
// GetNumReadableFrames. Resize, construction and destruction happen while neither side runs.

#include "QZFramework/ObjectBase/Result.h"
#include "QZFramework/ObjectBase/Wrapper.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace QZ {

template <typename T>
class AudioRingBuffer
{
public:
    // No channels, capacity 1: nothing can be queued until Resize.
    AudioRingBuffer() = default;
    AudioRingBuffer(const AudioRingBuffer&) = delete;
    AudioRingBuffer& operator=(const AudioRingBuffer&) = delete;

    // numChannels arrays of capacity samples each (not cleared); 0x80000003 (asserted) for no
    // channels or capacity 0, leaving the ring as it was. The indices stay as they are.
    QZRESULT Resize(unsigned numChannels, unsigned capacity);

    unsigned GetNumChannels() const { return static_cast<unsigned>(mChannels.size()); }
    unsigned GetCapacity() const { return mCapacity; }
    unsigned GetNumReadableFrames() const;
    unsigned GetNumFreeFrames() const;

    // One source per channel (null writes silence). 0, or 0x80000002 when the frames do not fit
    // (then nothing is written).
    QZRESULT Write(const T* const* sources, unsigned frames);
    // The same from a list holding at least one pointer per channel.
    QZRESULT Write(const std::vector<const T*>& sources, unsigned frames);
    // One target per channel (null discards). 0, or 0x80000008 when fewer frames are queued (then
    // nothing is read).
    QZRESULT Read(T* const* targets, unsigned frames);
    // The same into a list, first grown to the channel count (new entries null).
    QZRESULT Read(std::vector<T*>& targets, unsigned frames);
    // Each channel's array at the read index; returns the frames that lie contiguous from there,
    // at most maxFrames (whether or not that many are queued).
    unsigned GetReadPointers(T** out, unsigned maxFrames);
    unsigned GetReadPointers(std::vector<T*>& out, unsigned maxFrames);
    // Advance the read index by min(frames, readable) or by everything readable; return it.
    unsigned Skip(unsigned frames);
    unsigned SkipAll();

    static constexpr const char* kSourcePath = "Panel/Engine/TestAppCommon/AudioRingBuffer";
    static constexpr int kNoChannelsLine = 27;
    static constexpr int kNoCapacityLine = 28;

private:
    std::vector<std::unique_ptr<T[]>> mChannels;
    unsigned mCapacity = 1;
    std::atomic<unsigned> mWriteIndex{0};
    std::atomic<unsigned> mReadIndex{0};
};

extern template class AudioRingBuffer<float>;
extern template class AudioRingBuffer<double>;

// The counted form the routing engine shares between the two sides of a link.
using LAudioRingBuffer = LWrapper<AudioRingBuffer<float>, LRefCountedObject>;

} // namespace QZ
