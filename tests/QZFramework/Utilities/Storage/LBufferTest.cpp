/*
 * Tests the reference-counted byte buffers. Creation gives zeroed bytes of exact capacity,
 * GrowForAppend extends a buffer geometrically, and copies and range copies are exact. A counted
 * pointer copies an exclusive buffer instead of sharing it, and page and sample buffers keep their
 * alignment through resize and copy. Buffers are held through RCPtr<LIBuffer> and made by each
 * buffer kind's static Create, which fills the pointer passed to it. Bytes and Filled convert
 * between a buffer and std::string, so contents compare as text.
 */
#include "QZFramework/Utilities/Storage/LBuffer.h"

#include "AssertionRecorder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Copies exactly GetSize() bytes, so embedded zero bytes survive. A null data pointer, which an
// empty buffer has, gives the empty string.
std::string Bytes(const QZ::IBuffer& buffer)
{
    const auto* data = static_cast<const char*>(buffer.GetData());
    return data == nullptr ? std::string() : std::string(data, data + buffer.GetSize());
}

// Makes a byte buffer of exactly the string's length and copies the bytes in, so later reads see
// those bytes and nothing else.
QZ::RCPtr<QZ::LIBuffer> Filled(const std::string& bytes)
{
    QZ::RCPtr<QZ::LIBuffer> buffer;
    QZ::LByteBuffer::Create(buffer, static_cast<std::uint32_t>(bytes.size()));
    std::memcpy(buffer->GetData(), bytes.data(), bytes.size());
    return buffer;
}

// Create(buffer, 5, 0, true) yields five zero bytes, capacity exactly 5, one reference and the
// shareable flag set. A zero-size byte buffer has null data and size 0 rather than a block.
TEST(LBuffer, CreateGivesZeroBytesOfExactCapacityWithOneReference)
{
    QZ::RCPtr<QZ::LIBuffer> buffer;
    QZ::LStringBuffer::Create(buffer, 5, 0, true);
    EXPECT_EQ(Bytes(*buffer), std::string(5, '\0'));
    EXPECT_EQ(buffer->GetAllocatedSize(), 5u);
    EXPECT_EQ(buffer->RefCount.Get(), 1);
    EXPECT_TRUE(buffer->Shareable.load());

    QZ::RCPtr<QZ::LIBuffer> empty;
    QZ::LByteBuffer::Create(empty, 0);
    EXPECT_EQ(empty->GetData(), nullptr);
    EXPECT_EQ(empty->GetSize(), 0u);
}

// Growing step by step: each step reports the size before it and keeps the bytes; the block grows
// at least twofold when it must grow at all, so n steps reallocate O(log n) times; a sum beyond
// the largest buffer is refused with the buffer unchanged. Also from an empty buffer.
TEST(LBuffer, GrowForAppendReportsTheOldSizeKeepsTheBytesAndGrowsGeometrically)
{
    // The starts 0, 1 and 17 cover an empty buffer, a one-byte buffer and an odd size.
    for (const std::uint32_t start : {0u, 1u, 17u}) {
        SCOPED_TRACE(testing::Message() << "start " << start);
        QZ::RCPtr<QZ::LIBuffer> buffer;
        QZ::LByteBuffer::Create(buffer, start);
        if (start > 0)
            std::memset(buffer->GetData(), 's', start);
        std::string expected(start, 's');
        int reallocations = 0;
        for (int step = 0; step < 2000; ++step) {
            // added cycles through 1 to 7, so the 2000 steps add 7995 bytes on top of start.
            const std::uint32_t added = 1 + step % 7;
            const std::uint32_t capacity = buffer->GetAllocatedSize();
            // The 12345 sentinel shows that GrowForAppend really writes oldSize.
            std::uint32_t oldSize = 12345;
            void* data = buffer->GrowForAppend(added, oldSize);
            ASSERT_NE(data, nullptr);
            ASSERT_EQ(oldSize, expected.size());
            ASSERT_EQ(buffer->GetSize(), expected.size() + added);
            if (buffer->GetAllocatedSize() != capacity) {
                ++reallocations;
                // Any reallocation must at least double the capacity. Doubling from a few bytes
                // passes the roughly 8000 final bytes in about 13 steps, so the bound of 16 checks
                // logarithmic growth.
                EXPECT_GE(buffer->GetAllocatedSize(), 2 * capacity);
            }
            std::memset(static_cast<char*>(data) + oldSize, 'a' + step % 26, added);
            expected.append(added, static_cast<char>('a' + step % 26));
        }
        EXPECT_EQ(Bytes(*buffer), expected);
        EXPECT_LE(reallocations, 16);

        std::uint32_t oldSize = 0;
        const void* before = buffer->GetData();
        // Adding kMaxBufferSize to a non-empty buffer exceeds the limit. The call returns null but
        // still reports oldSize, and leaves the data pointer and bytes as they were.
        EXPECT_EQ(buffer->GrowForAppend(QZ::kMaxBufferSize, oldSize), nullptr);
        EXPECT_EQ(oldSize, expected.size());
        EXPECT_EQ(buffer->GetData(), before);
        EXPECT_EQ(Bytes(*buffer), expected);
    }
}

// The source has capacity 400, size 300 and is exclusive. The copy has size and capacity 300 and
// is shareable anyway. Its count is 2 because converting copyObject into copy adds a reference.
TEST(LBuffer, CopyIsExactAndShareableWhateverTheSource)
{
    QZ::RCPtr<QZ::LIBuffer> source;
    QZ::LStringBuffer::Create(source, 400);
    std::memset(source->GetData(), 'q', 400);
    source->Resize(300); // within the slack: capacity stays 400
    ASSERT_EQ(source->GetAllocatedSize(), 400u);
    source->SetExclusive(true);

    QZ::RCPtr<QZ::LRefCountedObject> copyObject = source->CreateCopy();
    QZ::RCPtr<QZ::LIBuffer> copy(copyObject);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.Get(), source.Get());
    EXPECT_EQ(copy->GetSize(), 300u);
    EXPECT_EQ(copy->GetAllocatedSize(), 300u);
    EXPECT_EQ(Bytes(*copy), std::string(300, 'q'));
    EXPECT_TRUE(copy->Shareable.load());
    EXPECT_EQ(copy->RefCount.Get(), 2); // copyObject and copy
}

// CreateRangeCopy(size, offset) always yields size bytes. It copies whatever lies in the source
// from offset and zero-fills the rest, so (4, 8) gives "89" then two zeros. An offset at or far
// past the end gives all zeros, with no assertion.
TEST(LBuffer, RangeCopiesTakeWhatFitsAndZeroTheRest)
{
    const QZ::RCPtr<QZ::LIBuffer> ten = Filled("0123456789");
    struct Case
    {
        std::uint32_t size;
        std::uint32_t offset;
        std::string bytes;
    } cases[] = {
        {4, 8, std::string("89\0\0", 4)},
        {4, 10, std::string(4, '\0')},
        {4, 0xFFFFFFFFu, std::string(4, '\0')},
        {2, 0, "01"},
        {10, 0, "0123456789"},
        {0, 3, ""},
    };
    QZTest::AssertionRecorder asserts;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "CreateRangeCopy(" << c.size << ", " << c.offset << ")");
        QZ::RCPtr<QZ::LIBuffer> part = ten->CreateRangeCopy(c.size, c.offset);
        EXPECT_EQ(Bytes(*part), c.bytes);
        EXPECT_EQ(part->RefCount.Get(), 1);
    }
    EXPECT_EQ(asserts.Count(), 0u);
}

// Because owner is exclusive, constructing reader makes a new buffer with the same bytes, so
// owner's count stays 1.
TEST(LBuffer, CountedPointerCopiesAnExclusiveBuffer)
{
    QZ::RCPtr<QZ::LIBuffer> owner = Filled("abc");
    owner->SetExclusive(true);
    QZ::RCPtr<QZ::LIBuffer> reader(owner); // takes a copy, not a second reference
    EXPECT_NE(reader.Get(), owner.Get());
    EXPECT_EQ(Bytes(*reader), "abc");
    EXPECT_EQ(owner->RefCount.Get(), 1);
}

// Page buffer data is 4096-aligned when created, after growing to 20000 bytes (the first 10000
// kept), and in a range copy. Sample buffer data is 16-aligned.
TEST(LBuffer, AlignedInstancesKeepTheirAlignment)
{
    QZ::RCPtr<QZ::LIBuffer> page;
    QZ::LPageBuffer::Create(page, 10000);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(page->GetData()) % 4096, 0u);
    std::memset(page->GetData(), 7, 10000);
    page->Resize(20000);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(page->GetData()) % 4096, 0u);
    EXPECT_EQ(page->GetBytes()[9999], 7);
    QZ::RCPtr<QZ::LIBuffer> pageCopy(page->CreateRangeCopy(10000, 0));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pageCopy->GetData()) % 4096, 0u);

    QZ::RCPtr<QZ::LIBuffer> samples;
    QZ::LSampleBuffer::Create(samples, 64);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(samples->GetData()) % 16, 0u);
}

} // namespace
