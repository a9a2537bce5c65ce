/*
 * Exercises QZ::BufferT, a byte buffer whose template arguments fix granularity, slack, alignment,
 * the typed pointer it hands out and the allocator getter, through Allocate, Resize, the
 * constructor, FillBytes, FillWords and GetPointer. Most tests use the counting test allocator,
 * whose global counters (allocs, reallocs, frees, lastSize, Live) and failGrowth switch are shared
 * by every test, so the fixture resets them around each one. A shifting allocator checks that data
 * moved between differently misaligned blocks survives, and the system allocator covers page
 * alignment and fills. Assertions raised inside the buffer are captured by AssertionRecorder and
 * compared with expected (path, number) records.
 */
#include "QZFramework/Utilities/Storage/Buffer.h"

#include "AssertionRecorder.h"
#include "TestAllocators.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using QZTest::AssertionRecorder;
using QZTest::Counting;

namespace {

// Path carried by assertion records raised from the Buffer header; paired with a number to build
// the expected records.
constexpr const char* kBuffer = "QZFramework/Utilities/Storage/Buffer";

// Fixes the pointer type to char* and the allocator to the counting one so every block change can
// be counted; alignment defaults to 8.
template <std::uint32_t G, std::uint32_t S, std::uint32_t A = 8>
using CountedBuffer = QZ::BufferT<G, S, A, char*, &QZTest::GetCountingAllocator>;

class BufferTest : public ::testing::Test
{
protected:
    // Counting() is global state, so resetting on both sides keeps counts and a set failGrowth
    // flag from leaking between tests.
    void SetUp() override { Counting().Reset(); }
    void TearDown() override { Counting().Reset(); }
};

// Each step resizes (or allocates) one buffer and expects its capacity and whether the block was
// taken anew.
struct SizeStep
{
    bool allocate; // Allocate instead of Resize
    std::uint32_t size;
    std::uint32_t capacity;
    // True when the step caused at least one alloc or realloc call on the counting allocator.
    bool reallocates;
};

template <typename Buffer>
void RunSteps(const std::vector<SizeStep>& steps)
{
    // One buffer serves all steps, so each step's expected capacity depends on the block the
    // previous steps left.
    Buffer buffer;
    for (const SizeStep& step : steps)
    {
        // Only allocs and reallocs are counted; a step that merely frees a block would read as
        // keeping it.
        const int callsBefore = Counting().allocs + Counting().reallocs;
        const QZ::QZRESULT result = step.allocate ? buffer.Allocate(step.size) : buffer.Resize(step.size);
        const int calls = Counting().allocs + Counting().reallocs - callsBefore;
        SCOPED_TRACE(testing::Message() << (step.allocate ? "Allocate(" : "Resize(") << step.size << ")");
        // A successful Allocate or Resize returns the new size as its result.
        EXPECT_EQ(result, static_cast<QZ::QZRESULT>(step.size));
        EXPECT_EQ(buffer.GetSize(), step.size);
        EXPECT_EQ(buffer.GetAllocatedSize(), step.capacity);
        EXPECT_EQ(calls != 0, step.reallocates);
    }
}

// Worked cases: with granularity 4, Resize(5) rounds up to 8, Resize(6) still fits 8 with no call,
// Resize(4) rounds to 4 and changes the block, and Resize(9) takes 12; with slack 128, shrinking
// 300 to 172 leaves exactly 128 spare bytes and keeps the block, while 171 leaves 129 and
// reallocates.
TEST_F(BufferTest, GranularityAndSlackDecideWhenTheBlockChanges)
{
    // Granularity 1, no slack: only an unchanged capacity keeps the block.
    RunSteps<CountedBuffer<1, 0>>({{true, 10, 10, true}, {true, 10, 10, false}, {true, 11, 11, true},
                                   {false, 11, 11, false}, {false, 12, 12, true}});
    // Granularity 4, no slack: the block stays while the size stays within its multiple of 4.
    RunSteps<CountedBuffer<4, 0>>({{false, 5, 8, true}, {false, 6, 8, false}, {false, 4, 4, true},
                                   {false, 9, 12, true}});
    // Granularity 16, slack 6400: grows in steps of 16 and never shrinks here.
    RunSteps<CountedBuffer<16, 6400>>({{false, 20, 32, true}, {false, 33, 48, true}, {false, 1, 48, false}});
    // Granularity 1, slack 128 (string storage): keeps the block over shrinks of up to 128 bytes.
    RunSteps<CountedBuffer<1, 128>>({{false, 300, 300, true}, {false, 172, 300, false}, {false, 171, 171, true}});
}

// Allocate with an unchanged capacity keeps both the block and its bytes; a larger Allocate ends
// with exactly one free and a last request of 11 bytes.
TEST_F(BufferTest, AllocateWithTheSameCapacityKeepsBlockAndBytes)
{
    CountedBuffer<1, 0> buffer;
    buffer.Allocate(10);
    void* block = buffer.GetData();
    std::memcpy(block, "0123456789", 10);
    EXPECT_EQ(buffer.Allocate(10), 10);
    EXPECT_EQ(buffer.GetData(), block);
    EXPECT_EQ(std::memcmp(buffer.GetData(), "0123456789", 10), 0);
    EXPECT_EQ(buffer.Allocate(11), 11);
    EXPECT_EQ(Counting().frees, 1);
    EXPECT_EQ(Counting().lastSize, 11u);
}

// The first 10 bytes must survive growth to 4000 and the first 3 a shrink to 3; Resize(0) then
// leaves no block outstanding with the allocator.
TEST_F(BufferTest, ResizeKeepsContentsAndResizeToZeroReleasesTheBlock)
{
    CountedBuffer<1, 0> buffer;
    buffer.Resize(10);
    std::memcpy(buffer.GetData(), "abcdefghij", 10);
    buffer.Resize(4000);
    EXPECT_EQ(std::memcmp(buffer.GetData(), "abcdefghij", 10), 0);
    buffer.Resize(3);
    EXPECT_EQ(std::memcmp(buffer.GetData(), "abc", 3), 0);

    EXPECT_EQ(buffer.Resize(0), 0);
    EXPECT_EQ(buffer.GetData(), nullptr);
    EXPECT_EQ(buffer.GetAllocatedSize(), 0u);
    EXPECT_EQ(Counting().Live(), 0u);
    EXPECT_EQ(buffer.Resize(2), 2); // allocates afresh
    EXPECT_EQ(buffer.GetAllocatedSize(), 2u);
}

// Arguments are size, reserve and zero fill; a zero size with no reserve never calls the
// allocator.
TEST_F(BufferTest, ConstructionWithSizeReserveAndZeroFill)
{
    {
        CountedBuffer<1, 0> empty(0, 0, true);
        EXPECT_EQ(empty.GetData(), nullptr);
        EXPECT_EQ(empty.GetAllocatedSize(), 0u);
        EXPECT_EQ(Counting().allocs, 0);
    }
    {
        CountedBuffer<1, 0> five(5, 0, true);
        EXPECT_EQ(five.GetSize(), 5u);
        EXPECT_EQ(five.GetAllocatedSize(), 5u);
        EXPECT_EQ(std::memcmp(five.GetData(), "\0\0\0\0\0", 5), 0); // the allocator marks new memory
    }
    // Drops the counts from the blocks above so the check below sees only the reserved buffer's
    // calls.
    Counting().Reset();
    {
        // A reserve within the slack stays as the first block.
        CountedBuffer<1, 128> reserved(0, 64, true);
        EXPECT_EQ(reserved.GetSize(), 0u);
        EXPECT_EQ(reserved.GetAllocatedSize(), 64u);
        reserved.Resize(60);
        // The 64-byte reserve is the only call: 60 fits in it, and the 4 spare bytes are within
        // the 128 of slack.
        EXPECT_EQ(Counting().allocs + Counting().reallocs, 1);
    }
    EXPECT_EQ(Counting().Live(), 0u);
}

// With alignment 16, Allocate(100) asks for 100 + 15 = 115 bytes so a 16-aligned start can always
// be found, and GetAllocatedSize reports those 115.
TEST_F(BufferTest, AlignedBuffersTakeExtraBytesAndKeepContentsWhenTheOffsetMoves)
{
    CountedBuffer<1, 0, 16> counted;
    EXPECT_EQ(counted.Allocate(100), 100);
    EXPECT_EQ(Counting().lastSize, 115u);
    EXPECT_EQ(counted.GetAllocatedSize(), 115u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(counted.GetData()) % 16, 0u);

    // Every new block lands at another misalignment, so each reallocation moves the data.
    QZ::BufferT<1, 0, 16, float*, &QZTest::GetShiftingAllocator> shifted;
    shifted.Resize(40);
    for (int i = 0; i < 10; ++i)
        shifted.GetTypedData()[i] = static_cast<float>(i) + 0.5f;
    // Sizes are in bytes, so 40 bytes hold the ten floats checked; with granularity 1 and no slack
    // each size here changes the block, and each new block has another misalignment.
    for (std::uint32_t size : {41u, 80u, 44u, 40u, 400u})
    {
        shifted.Resize(size);
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(shifted.GetData()) % 16, 0u);
        for (int i = 0; i < 10; ++i)
            ASSERT_EQ(shifted.GetTypedData()[i], static_cast<float>(i) + 0.5f) << "after Resize(" << size << ")";
    }

    // Page alignment: every size, including the shrink to 3, takes size + 4095 bytes; byte 0 is
    // rewritten each round and read after the last shrink.
    QZ::BufferT<1, 0, 4096, char*, &QZ::GetSystemAllocator> page;
    for (std::uint32_t size : {1u, 4096u, 5000u, 70000u, 3u})
    {
        page.Resize(size);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(page.GetData()) % 4096, 0u);
        EXPECT_EQ(page.GetAllocatedSize(), size + 4095);
        page.GetBytes()[0] = 'x';
    }
    EXPECT_EQ(page.GetBytes()[0], 'x');
}

struct FillCase
{
    // Chooses FillWords over FillBytes.
    bool words;
    int value;
    // Byte offset where the fill starts, for both kinds of fill.
    std::uint32_t offset;
    // Number of bytes or words to write; -1 fills through the end of the data, as the case at
    // offset 2 turning "abXXXXXXXX" shows.
    std::int32_t count;
    // 0 on success, otherwise the error the fill returned.
    QZ::QZRESULT result;
    std::vector<int> lines; // assertions of the Buffer header
    const char* after;      // the 10 bytes afterwards, from "abcdefghij"
};

TEST_F(BufferTest, FillsKeepToTheDataAndReportRangesOutsideIt)
{
    // Out-of-range fills return kResultInvalidArgument and leave the bytes alone; a fill starting
    // exactly at the end (offset 10) succeeds, writes nothing and still raises a record. 0x158
    // writes only its low byte. Offset 0xFFFFFFFF plus 2 wraps to 1, and 0xFFFFFFFE plus
    // 0x7FFFFFFF words of 2 bytes also wraps, yet both are rejected. Word fill with -1 from offset
    // 1 writes four words (bytes 1 to 8) and leaves the odd last byte.
    const std::vector<FillCase> cases = {
        {false, 'X', 2, -1, 0, {}, "abXXXXXXXX"},
        {false, 'X', 0, 10, 0, {}, "XXXXXXXXXX"},
        {false, 'X', 8, 3, QZ::kResultInvalidArgument, {110}, "abcdefghij"},
        {false, 'X', 11, -1, QZ::kResultInvalidArgument, {104}, "abcdefghij"},
        {false, 'X', 10, 0, 0, {43}, "abcdefghij"},
        {false, 'X', 10, -1, 0, {43}, "abcdefghij"},
        {false, 0x158, 9, 1, 0, {}, "abcdefghiX"}, // the low 8 bits
        // Ranges whose 32-bit sums wrap around are outside too.
        {false, 'X', 0xFFFFFFFFu, 2, QZ::kResultInvalidArgument, {110}, "abcdefghij"},
        {true, 0x5959, 1, -1, 0, {127}, "aYYYYYYYYj"},
        {true, 0x5959, 0, 5, 0, {}, "YYYYYYYYYY"},
        {true, 0, 0, 6, QZ::kResultInvalidArgument, {130}, "abcdefghij"},
        {true, 0, 12, -1, QZ::kResultInvalidArgument, {123}, "abcdefghij"},
        {true, 0, 0xFFFFFFFEu, 0x7FFFFFFF, QZ::kResultInvalidArgument, {130}, "abcdefghij"},
    };
    for (const FillCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.words ? "FillWords(" : "FillBytes(") << c.value << ", " << c.offset
                                        << ", " << c.count << ")");
        // A fresh 10-byte buffer for each case, so every case starts from "abcdefghij".
        QZ::BufferT<1, 0, 8, char*, &QZ::GetSystemAllocator> buffer(10);
        std::memcpy(buffer.GetData(), "abcdefghij", 10);
        AssertionRecorder asserts;
        // Word fills take the value as a 16-bit word, byte fills take an int.
        const QZ::QZRESULT result = c.words ? buffer.FillWords(static_cast<std::uint16_t>(c.value), c.offset, c.count)
                                            : buffer.FillBytes(c.value, c.offset, c.count);
        EXPECT_EQ(result, c.result);
        std::vector<AssertionRecorder::Record> expected;
        for (int line : c.lines)
            expected.push_back({kBuffer, line});
        EXPECT_EQ(asserts.Records(), expected) << QZTest::Describe(asserts.Records());
        EXPECT_EQ(std::string(buffer.GetBytes(), buffer.GetBytes() + 10), c.after);
    }
}

// Three words at odd offsets 1, 3 and 5 of a 7-byte buffer; reading them back through memcpy into
// a uint16_t shows they are stored in host byte order even when unaligned.
TEST_F(BufferTest, WordFillStoresWordsInMachineOrderAtAnyOffset)
{
    QZ::BufferT<1, 0, 8, char*, &QZ::GetSystemAllocator> buffer(7);
    EXPECT_EQ(buffer.FillWords(0x1234, 1, 3), 0);
    std::uint16_t word = 0;
    for (std::uint32_t offset : {1u, 3u, 5u})
    {
        std::memcpy(&word, buffer.GetBytes() + offset, 2);
        EXPECT_EQ(word, 0x1234);
    }
    EXPECT_EQ(buffer.GetBytes()[0], 0);
}

// GetPointer<T>(offset) gives a pointer only if all sizeof(T) bytes lie within the size: a
// uint32_t at 4 covers bytes 4 to 7 of 8, at 5 it would reach byte 8. Offset 0xFFFFFFFF for a char
// also fails though offset + 1 wraps to 0.
TEST_F(BufferTest, PointerAccessTestsTheWholeElement)
{
    QZ::BufferT<1, 0, 8, char*, &QZ::GetSystemAllocator> buffer(8);
    // The const IBuffer reference reaches the read-only GetPointer through the base interface.
    const QZ::IBuffer& readOnly = buffer;
    AssertionRecorder asserts;
    EXPECT_EQ(buffer.GetPointer<std::uint32_t>(4), reinterpret_cast<std::uint32_t*>(buffer.GetBytes() + 4));
    EXPECT_EQ(buffer.GetPointer<std::uint32_t>(5), nullptr);
    EXPECT_EQ(readOnly.GetPointer<std::uint16_t>(6), reinterpret_cast<const std::uint16_t*>(buffer.GetBytes() + 6));
    EXPECT_EQ(readOnly.GetPointer<std::uint16_t>(7), nullptr);
    EXPECT_EQ(readOnly.GetPointer<char>(0xFFFFFFFFu), nullptr);
    // Three records: one for each refused pointer, in call order.
    const std::vector<AssertionRecorder::Record> expected = {{kBuffer, 43}, {kBuffer, 49}, {kBuffer, 49}};
    EXPECT_EQ(asserts.Records(), expected) << QZTest::Describe(asserts.Records());
}

// failGrowth makes the counting allocator refuse growth; a refused Resize keeps the old size and
// bytes, while a refused Allocate leaves the buffer empty with no data.
TEST_F(BufferTest, GrowthTheAllocatorRefusesLeavesTheBufferAsItWas)
{
    CountedBuffer<1, 0> buffer;
    buffer.Resize(4);
    std::memcpy(buffer.GetData(), "abcd", 4);
    Counting().failGrowth = true;
    EXPECT_EQ(buffer.Resize(100), QZ::kResultNoMemory);
    EXPECT_EQ(buffer.GetSize(), 4u);
    EXPECT_EQ(std::memcmp(buffer.GetData(), "abcd", 4), 0);
    EXPECT_EQ(buffer.Resize(2), 2); // shrinking still works
    EXPECT_EQ(buffer.Allocate(50), QZ::kResultNoMemory);
    EXPECT_EQ(buffer.GetSize(), 0u);
    EXPECT_EQ(buffer.GetData(), nullptr);
    Counting().failGrowth = false;
    // failGrowth is cleared here, so the refusal comes from the size alone.
    EXPECT_EQ(buffer.Resize(0x80000000u), QZ::kResultNoMemory); // not representable as a result
}

} // namespace
