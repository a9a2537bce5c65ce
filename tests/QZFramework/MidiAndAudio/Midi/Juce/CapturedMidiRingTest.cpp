#include "QZFramework/MidiAndAudio/Midi/Juce/CapturedMidiRing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

using QZ::CapturedMidiRing;
using Bytes = std::vector<unsigned char>;

struct Taken
{
    std::uint32_t portID;
    std::uint32_t timeStamp;
    Bytes bytes;
};

bool PopInto(CapturedMidiRing& ring, std::vector<Taken>& out)
{
    return ring.Pop([&out](const CapturedMidiRing::Message& message) {
        out.push_back({message.portID, message.timeStamp, Bytes(message.bytes, message.bytes + message.count)});
    });
}

Bytes Pattern(std::size_t count, unsigned seed)
{
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<unsigned char>((seed * 31 + i * 7) & 0x7F);
    return bytes;
}

// Messages of every size class (empty, short, exactly one slot, spanning slots, as large as the
// ring) go through a small ring many laps, so that headers and bytes meet the end of the ring at
// every offset; each comes out whole, in order, with its port and time stamp.
TEST(CapturedMidiRing, MessagesOfEverySizeComeOutWholeAndInOrderOverManyLaps)
{
    constexpr std::uint32_t kSlots = 8;
    const std::size_t sizes[] = {0, 1, 3, 52, 53, 100, 116, 117, 200, 7 * 64 + 52, 8 * 64 - 12};
    CapturedMidiRing ring(kSlots);
    std::vector<Taken> taken;
    std::uint32_t sent = 0;
    for (int lap = 0; lap < 40; ++lap) {
        for (const std::size_t size : sizes) {
            const Bytes bytes = Pattern(size, sent);
            // one message in flight at a time, so even the largest fits wherever it starts
            ASSERT_TRUE(ring.Push(sent, sent * 10, bytes.data(), static_cast<std::uint32_t>(size))) << size;
            ASSERT_TRUE(ring.HasPublished());
            ASSERT_TRUE(PopInto(ring, taken));
            ASSERT_FALSE(ring.HasPublished());
            ASSERT_EQ(taken.back().portID, sent);
            ASSERT_EQ(taken.back().timeStamp, sent * 10);
            ASSERT_EQ(taken.back().bytes, bytes) << "size " << size << ", message " << sent;
            ++sent;
        }
    }
    EXPECT_EQ(ring.GetReadPosition(), ring.GetClaimedPosition());
    EXPECT_FALSE(PopInto(ring, taken));
    // larger than the whole ring: refused at once
    const Bytes huge = Pattern(8 * 64, 1);
    EXPECT_FALSE(ring.Push(1, 0, huge.data(), static_cast<std::uint32_t>(huge.size())));
}

// A full ring refuses what does not fit and takes messages again as they are taken out; what was
// refused never appears.
TEST(CapturedMidiRing, AFullRingRefusesUntilMessagesAreTakenOut)
{
    CapturedMidiRing ring(4);
    const unsigned char note[] = {0x90, 0x3C, 0x40};
    const Bytes sysex = Pattern(60, 3); // two slots
    for (std::uint32_t i = 0; i < 4; ++i)
        ASSERT_TRUE(ring.Push(i, 0, note, 3));
    EXPECT_FALSE(ring.Push(99, 0, note, 3));
    std::vector<Taken> taken;
    ASSERT_TRUE(PopInto(ring, taken));
    EXPECT_FALSE(ring.Push(98, 0, sysex.data(), 60)); // one slot free, two needed
    ASSERT_TRUE(PopInto(ring, taken));
    EXPECT_TRUE(ring.Push(4, 0, sysex.data(), 60));
    while (PopInto(ring, taken)) {
    }
    ASSERT_EQ(taken.size(), 5u);
    for (std::uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(taken[i].portID, i);
    EXPECT_EQ(taken[4].bytes, sysex);
}

// Several threads fill while one empties: nothing is lost or doubled, and every thread's messages
// come out in the order it put them in (also under ThreadSanitizer).
TEST(CapturedMidiRing, ConcurrentFillersKeepTheirOwnOrder)
{
    constexpr std::uint32_t kThreads = 4;
    constexpr std::uint32_t kPerThread = 20000;
    CapturedMidiRing ring(64);
    std::vector<std::thread> fillers;
    for (std::uint32_t t = 0; t < kThreads; ++t) {
        fillers.emplace_back([&ring, t] {
            for (std::uint32_t i = 0; i < kPerThread; ++i) {
                // every eighth message is long enough to span slots
                const Bytes bytes = Pattern(i % 8 == 0 ? 90 : 3, i);
                while (!ring.Push(t, i, bytes.data(), static_cast<std::uint32_t>(bytes.size())))
                    std::this_thread::yield();
            }
        });
    }
    std::vector<std::uint32_t> next(kThreads, 0);
    std::uint32_t received = 0;
    bool wholeAndInOrder = true;
    while (received < kThreads * kPerThread) {
        const bool got = ring.Pop([&](const CapturedMidiRing::Message& message) {
            const std::uint32_t i = message.timeStamp;
            const Bytes expected = Pattern(i % 8 == 0 ? 90 : 3, i);
            if (message.portID >= kThreads || i != next[message.portID] ||
                Bytes(message.bytes, message.bytes + message.count) != expected)
                wholeAndInOrder = false;
            else
                ++next[message.portID];
        });
        if (got)
            ++received;
        else
            std::this_thread::yield();
    }
    for (std::thread& filler : fillers)
        filler.join();
    EXPECT_TRUE(wholeAndInOrder);
    EXPECT_EQ(next, std::vector<std::uint32_t>(kThreads, kPerThread));
    EXPECT_FALSE(ring.HasPublished());
}

} // namespace
