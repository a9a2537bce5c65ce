// The lock-free audio ring: room and content limits, wrapping writes and reads, silence and
// discarded channels, skips, read pointers, refused resizes, and numbered frames between two threads.

#include "Panel/Engine/TestAppCommon/AudioRingBuffer.h"

#include "AssertionRecorder.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using Ring = QZ::AudioRingBuffer<float>;

// Two channels of frames numbered from first: channel c holds (c + 1) * 1000 + n.
std::vector<std::vector<float>> Numbered(unsigned first, unsigned count)
{
    // Channel 0 holds 1000 + n and channel 1 holds 2000 + n, so a value read back names both its
    // channel and its frame. For example, Numbered(7, 3) gives channel 1 the values 2007, 2008 and
    // 2009.
    std::vector<std::vector<float>> channels(2, std::vector<float>(count));
    for (unsigned c = 0; c < 2; ++c)
        for (unsigned i = 0; i < count; ++i)
            channels[c][i] = static_cast<float>((c + 1) * 1000 + first + i);
    return channels;
}

QZ::QZRESULT WriteNumbered(Ring& ring, unsigned first, unsigned count)
{
    const std::vector<std::vector<float>> channels = Numbered(first, count);
    return ring.Write(std::vector<const float*>{channels[0].data(), channels[1].data()}, count);
}

TEST(AudioRingBuffer, ANewRingHoldsNothing)
{
    // A default ring has capacity 1 and no channels. Since one slot stays free, it holds nothing.
    // A zero-frame write with null sources succeeds, but a one-frame write is refused with
    // kResultNoMemory.
    Ring ring;
    EXPECT_EQ(ring.GetCapacity(), 1u);
    EXPECT_EQ(ring.GetNumChannels(), 0u);
    EXPECT_EQ(ring.Write(static_cast<const float* const*>(nullptr), 0), 0);
    const float sample = 1.0f;
    const float* sources[] = {&sample};
    EXPECT_EQ(ring.Write(sources, 1), QZ::kResultNoMemory);
}

TEST(AudioRingBuffer, KeepsOneSlotFreeAndMovesNothingOnARefusal)
{
    // Capacity 8 holds at most 7 frames, because the free slot keeps full apart from empty. The
    // refused write and the refused 8-frame read change neither the data nor the indices:
    // out[0][0] keeps -1 and 7 frames stay readable.
    Ring ring;
    ASSERT_EQ(ring.Resize(2, 8), 0);
    EXPECT_EQ(WriteNumbered(ring, 0, 7), 0);
    EXPECT_EQ(ring.GetNumFreeFrames(), 0u);
    EXPECT_EQ(WriteNumbered(ring, 7, 1), QZ::kResultNoMemory);
    std::vector<std::vector<float>> out(2, std::vector<float>(8, -1.0f));
    std::vector<float*> targets{out[0].data(), out[1].data()};
    EXPECT_EQ(ring.Read(targets, 8), QZ::kResultFailed);
    EXPECT_EQ(out[0][0], -1.0f);
    EXPECT_EQ(ring.GetNumReadableFrames(), 7u);

    // Reading 3 frames consumes frames 0 to 2 and leaves 4 readable, so 8 - 1 - 4 = 3 slots are
    // free. The next three frames then go to slots 7, 0 and 1, and reading 7 yields frames 3 to 9,
    // that is 1003 to 1009.
    EXPECT_EQ(ring.Read(targets, 3), 0);
    EXPECT_EQ(out[0][2], 1002.0f);
    EXPECT_EQ(out[1][2], 2002.0f);
    EXPECT_EQ(ring.GetNumFreeFrames(), 3u);
    EXPECT_EQ(WriteNumbered(ring, 7, 3), 0); // crosses the end of the arrays
    // what was written reads back in order across the end
    EXPECT_EQ(ring.Read(targets, 7), 0);
    for (unsigned i = 0; i < 7; ++i)
    {
        EXPECT_EQ(out[0][i], static_cast<float>(1003 + i));
        EXPECT_EQ(out[1][i], static_cast<float>(2003 + i));
    }
}

TEST(AudioRingBuffer, NullSourcesWriteSilenceAndNullTargetsDiscard)
{
    Ring ring;
    ASSERT_EQ(ring.Resize(2, 8), 0);
    ASSERT_EQ(WriteNumbered(ring, 0, 6), 0);
    std::vector<float> first(6);
    std::vector<float*> discardSecond{first.data()}; // grown to two, the second null
    // The target vector is shorter than the channel count. Read grows it to two entries, and the
    // added null target drops channel 1's data.
    ASSERT_EQ(ring.Read(discardSecond, 6), 0);
    EXPECT_EQ(discardSecond.size(), 2u);
    EXPECT_EQ(first[5], 1005.0f);

    const std::vector<std::vector<float>> channels = Numbered(0, 5);
    // After six frames were written and read, both indices sit at slot 6. These five frames land
    // in slots 6, 7, 0, 1 and 2, and the null source fills channel 1 with zeros.
    ASSERT_EQ(ring.Write(std::vector<const float*>{channels[0].data(), nullptr}, 5), 0); // wraps
    std::vector<std::vector<float>> out(2, std::vector<float>(5, -1.0f));
    std::vector<float*> targets{out[0].data(), out[1].data()};
    ASSERT_EQ(ring.Read(targets, 5), 0);
    EXPECT_EQ(out[0], channels[0]);
    EXPECT_EQ(out[1], std::vector<float>(5, 0.0f));
}

TEST(AudioRingBuffer, SkipsAndReadPointersStopWhereTheyMust)
{
    Ring ring;
    ASSERT_EQ(ring.Resize(2, 8), 0);
    ASSERT_EQ(WriteNumbered(ring, 0, 6), 0);
    EXPECT_EQ(ring.Skip(5), 5u);
    ASSERT_EQ(WriteNumbered(ring, 6, 5), 0); // slots 6, 7, 0, 1, 2
    std::vector<float*> pointers;
    // The pointers address the storage directly, so they cover only the contiguous run from read
    // slot 5 to the end of the arrays. pointers[1][2] is slot 7 of channel 1, which holds 2007.
    EXPECT_EQ(ring.GetReadPointers(pointers, 100), 3u); // slots 5 to 7, though six are queued
    EXPECT_EQ(pointers[0][0], 1005.0f);
    EXPECT_EQ(pointers[1][2], 2007.0f);
    EXPECT_EQ(ring.GetReadPointers(pointers, 2), 2u);
    EXPECT_EQ(ring.Skip(100), 3u); // only what is queued: the read index meets the write index
    EXPECT_EQ(ring.GetNumReadableFrames(), 0u);
    ASSERT_EQ(WriteNumbered(ring, 11, 4), 0);
    EXPECT_EQ(ring.SkipAll(), 7u);
    EXPECT_EQ(ring.GetNumReadableFrames(), 0u);
}

TEST(AudioRingBuffer, RefusesAResizeToNothing)
{
    Ring ring;
    ASSERT_EQ(ring.Resize(2, 8), 0);
    QZTest::AssertionRecorder asserts;
    // Zero channels or zero capacity is refused with kResultInvalidArgument. Each refusal fires an
    // assertion at a line the ring names, and the previous 2 by 8 shape stays.
    EXPECT_EQ(ring.Resize(0, 16), QZ::kResultInvalidArgument);
    EXPECT_TRUE(asserts.Fired(Ring::kSourcePath, Ring::kNoChannelsLine));
    EXPECT_EQ(ring.Resize(3, 0), QZ::kResultInvalidArgument);
    EXPECT_TRUE(asserts.Fired(Ring::kSourcePath, Ring::kNoCapacityLine));
    EXPECT_EQ(ring.GetNumChannels(), 2u);
    EXPECT_EQ(ring.GetCapacity(), 8u);
    // The same checks compile and pass for another sample type.
    QZ::AudioRingBuffer<double> doubles;
    EXPECT_EQ(doubles.Resize(1, 4), 0);
}

TEST(AudioRingBuffer, CarriesNumberedFramesBetweenTwoThreadsInOrder)
{
    // 400000 frames pass through a 1000-slot ring. Writes take 1 + next % 97 frames and reads take
    // 1 + expected % 61, so chunk ends and wrap points keep shifting between the two threads.
    // Channel b holds the negated frame number, so swapped channels are detected.
    constexpr unsigned kFrames = 400000;
    Ring ring;
    ASSERT_EQ(ring.Resize(2, 1000), 0);
    std::thread writer([&] {
        unsigned next = 0;
        std::vector<float> a(97), b(97);
        while (next < kFrames)
        {
            // The std::min keeps the last chunk from going past kFrames.
            const unsigned count = std::min<unsigned>(1 + next % 97, kFrames - next);
            for (unsigned i = 0; i < count; ++i)
            {
                a[i] = static_cast<float>(next + i);
                b[i] = -static_cast<float>(next + i);
            }
            const float* sources[] = {a.data(), b.data()};
            // A refused write moves nothing, so the writer yields and retries the same frames.
            if (ring.Write(sources, count) == 0)
                next += count;
            else
                std::this_thread::yield();
        }
    });
    unsigned expected = 0;
    bool inOrder = true;
    std::vector<float> a(61), b(61);
    while (expected < kFrames && inOrder)
    {
        const unsigned count = std::min<unsigned>(1 + expected % 61, kFrames - expected);
        float* targets[] = {a.data(), b.data()};
        // A read is refused while fewer than count frames are queued, and the same chunk is tried
        // again.
        if (ring.Read(targets, count) != 0)
        {
            std::this_thread::yield();
            continue;
        }
        for (unsigned i = 0; i < count; ++i)
            inOrder = inOrder && a[i] == static_cast<float>(expected + i) && b[i] == -static_cast<float>(expected + i);
        expected += count;
    }
    writer.join();
    EXPECT_TRUE(inOrder) << "first wrong frame near " << expected;
    EXPECT_EQ(ring.GetNumReadableFrames(), 0u);
}

} // namespace
