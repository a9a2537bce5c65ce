#pragma once
// Hands settings made on the message thread to an audio worker thread whole, without a lock and
// without allocating: three slots of the settings, one the writer fills, one the reader uses and
// one in between, exchanged through one atomic index (a triple buffer). The reader always sees the
// newest complete settings the writer published; older unread ones are skipped. The routing tests
// use it for their routing masks or matrix and their generator settings.
//
// One writer thread (Publish) and one reader thread (Acquire, Current). Reset runs while
// neither side runs (before streaming); it sizes every slot, so that a writer that keeps a
// setting's size never allocates.

#include <atomic>
#include <cstdint>

namespace QZ {

template <typename T>
class SettingsHandOver
{
public:
    // Every slot becomes value; nothing is waiting for the reader.
    void Reset(const T& value)
    {
        for (T& slot : mSlots)
            slot = value;
        mWriteSlot = 0;
        mReadSlot = 1;
        mMiddle.store(2, std::memory_order_relaxed);
    }

    // Writer: copies value into its slot (no allocation when the size is kept) and makes it the
    // newest; the old middle slot becomes the writer's next one.
    void Publish(const T& value)
    {
        mSlots[mWriteSlot] = value;
        const std::uint8_t previous = mMiddle.exchange(static_cast<std::uint8_t>(mWriteSlot | kFresh),
            std::memory_order_acq_rel);
        mWriteSlot = previous & kSlotMask;
    }

    // Reader: takes the newest published settings when there are any; true when they changed.
    bool Acquire()
    {
        if ((mMiddle.load(std::memory_order_relaxed) & kFresh) == 0)
            return false;
        const std::uint8_t previous = mMiddle.exchange(static_cast<std::uint8_t>(mReadSlot), std::memory_order_acq_rel);
        mReadSlot = previous & kSlotMask;
        return true;
    }
    // Reader: the settings taken by the last Acquire.
    const T& Current() const { return mSlots[mReadSlot]; }

private:
    static constexpr std::uint8_t kFresh = 4;
    static constexpr std::uint8_t kSlotMask = 3;

    T mSlots[3];
    unsigned mWriteSlot = 0; // writer only
    unsigned mReadSlot = 1;  // reader only
    std::atomic<std::uint8_t> mMiddle{2};
};

} // namespace QZ
