#pragma once
// The hand-over of captured MIDI messages from the input threads to the one thread that
// distributes them: a bounded ring of 64-byte slots that any number of threads fill and one thread
// empties. Filling takes no lock, no counted reference and no allocation: a thread claims the
// slots a message needs with one compare-and-swap, copies the message in and publishes it. The
// emptying thread takes messages in the order their slots were claimed, so the messages of one
// input thread keep their order.
//
// A message takes a 12-byte header (port id, time stamp, byte count) and its bytes, rounded up to
// whole slots; a long system-exclusive message spans several slots. A message that does not fit
// into the free slots is refused, as a full input buffer would lose it.
//
// Each slot has a sequence number: a free slot holds its position (counted from the start, never
// wrapping), a published message holds its position + 1 in its first slot, and emptying a
// message sets every one of its slots to its position + the slot count, which frees it for the
// next lap. Because the slots are freed in order, a filler that finds the last slot of its claim
// free knows that all of them are.

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace QZ {

class CapturedMidiRing
{
public:
    static constexpr std::uint32_t kSlotBytes = 64;
    static constexpr std::uint32_t kHeaderBytes = 12;

    struct Message
    {
        std::uint32_t portID;
        std::uint32_t timeStamp;
        // valid for the length of the call that is given the message
        const unsigned char* bytes;
        std::uint32_t count;
    };

    // slotCount: a power of two.
    explicit CapturedMidiRing(std::uint32_t slotCount)
        : mSlotCount(slotCount)
        , mSequence(new std::atomic<std::uint64_t>[slotCount])
        , mData(new unsigned char[std::size_t(slotCount) * kSlotBytes])
    {
        for (std::uint32_t i = 0; i < slotCount; ++i)
            mSequence[i].store(i, std::memory_order_relaxed);
    }
    CapturedMidiRing(const CapturedMidiRing&) = delete;
    CapturedMidiRing& operator=(const CapturedMidiRing&) = delete;

    std::uint32_t GetSlotCount() const noexcept { return mSlotCount; }

    // Any thread. Copies the message in; false when the free slots cannot hold it.
    bool Push(std::uint32_t portID, std::uint32_t timeStamp, const unsigned char* bytes, std::uint32_t count) noexcept
    {
        const std::uint64_t slots = SlotsFor(count);
        if (slots > mSlotCount)
            return false;
        std::uint64_t position = mClaimed.load(std::memory_order_relaxed);
        for (;;) {
            const std::uint64_t last = position + slots - 1;
            const std::uint64_t sequence = mSequence[Index(last)].load(std::memory_order_acquire);
            if (sequence == last) {
                if (mClaimed.compare_exchange_weak(position, position + slots, std::memory_order_relaxed))
                    break;
            } else if (sequence < last) {
                return false; // the slot still holds a message of the lap before
            } else {
                position = mClaimed.load(std::memory_order_relaxed);
            }
        }
        const std::uint32_t header[3] = {portID, timeStamp, count};
        const std::size_t offset = std::size_t(Index(position)) * kSlotBytes;
        std::memcpy(mData.get() + offset, header, kHeaderBytes);
        CopyIn(offset + kHeaderBytes, bytes, count);
        mSequence[Index(position)].store(position + 1, std::memory_order_release);
        return true;
    }

    // The emptying thread only. Gives the oldest published message to take, then frees its
    // slots; false when none is published at the read position.
    template <class Take>
    bool Pop(Take&& take)
    {
        const std::uint64_t position = mRead.load(std::memory_order_relaxed);
        if (mSequence[Index(position)].load(std::memory_order_acquire) != position + 1)
            return false;
        const std::size_t offset = std::size_t(Index(position)) * kSlotBytes;
        std::uint32_t header[3];
        std::memcpy(header, mData.get() + offset, kHeaderBytes);
        Message message{header[0], header[1], nullptr, header[2]};
        const std::size_t start = offset + kHeaderBytes;
        const std::size_t dataBytes = std::size_t(mSlotCount) * kSlotBytes;
        if (start + message.count <= dataBytes) {
            message.bytes = mData.get() + start;
        } else {
            // the message runs past the end of the ring and on from its start
            mGathered.resize(message.count);
            const std::size_t first = dataBytes - start;
            std::memcpy(mGathered.data(), mData.get() + start, first);
            std::memcpy(mGathered.data() + first, mData.get(), message.count - first);
            message.bytes = mGathered.data();
        }
        take(static_cast<const Message&>(message));
        const std::uint64_t slots = SlotsFor(message.count);
        for (std::uint64_t i = 0; i < slots; ++i)
            mSequence[Index(position + i)].store(position + i + mSlotCount, std::memory_order_release);
        mRead.store(position + slots, std::memory_order_release);
        return true;
    }

    // The emptying thread only: whether a published message waits at the read position.
    bool HasPublished() const noexcept
    {
        const std::uint64_t position = mRead.load(std::memory_order_relaxed);
        return mSequence[Index(position)].load(std::memory_order_acquire) == position + 1;
    }
    // Positions (any thread): every message claimed before GetClaimedPosition was read lies below
    // it; the emptying thread has been through with every message below GetReadPosition.
    std::uint64_t GetClaimedPosition() const noexcept { return mClaimed.load(std::memory_order_acquire); }
    std::uint64_t GetReadPosition() const noexcept { return mRead.load(std::memory_order_acquire); }

private:
    static std::uint64_t SlotsFor(std::uint32_t count) noexcept
    {
        return (std::uint64_t{kHeaderBytes} + count + kSlotBytes - 1) / kSlotBytes;
    }
    std::uint32_t Index(std::uint64_t position) const noexcept
    {
        return static_cast<std::uint32_t>(position & (mSlotCount - 1));
    }
    void CopyIn(std::size_t offset, const unsigned char* bytes, std::uint32_t count) noexcept
    {
        const std::size_t dataBytes = std::size_t(mSlotCount) * kSlotBytes;
        if (offset >= dataBytes)
            offset -= dataBytes;
        const std::size_t first = count < dataBytes - offset ? count : dataBytes - offset;
        if (first > 0)
            std::memcpy(mData.get() + offset, bytes, first);
        if (count > first)
            std::memcpy(mData.get(), bytes + first, count - first);
    }

    const std::uint32_t mSlotCount;
    std::unique_ptr<std::atomic<std::uint64_t>[]> mSequence;
    std::unique_ptr<unsigned char[]> mData;
    // Fillers share the claim position; only the emptying thread moves the read position and uses
    // the gathering buffer. Each position on its own cache line.
    alignas(64) std::atomic<std::uint64_t> mClaimed{0};
    alignas(64) std::atomic<std::uint64_t> mRead{0};
    std::vector<unsigned char> mGathered;
};

} // namespace QZ
