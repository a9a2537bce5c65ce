/*
 * Tests ArrayBuffer and its inline variant ArrayBufferM, built over the counting test allocator so
 * that allocations, frees and sizes can be checked. Probe and ProbeM expose the allocated block
 * size in bytes and whether the data pointer lies inside the object itself, which marks inline
 * storage. The fixture resets the allocator counts before each test and fails any test that leaves
 * a block alive. Most operations return the new element count on success and a negative result on
 * refusal, and the table tests also check which ArrayBuffer or Buffer assertions are recorded
 * along the way.
 */
#include "QZFramework/Utilities/Storage/ArrayBuffer.h"

#include "AssertionRecorder.h"
#include "TestAllocators.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using QZTest::AssertionRecorder;
using QZTest::Counting;

namespace {

// Source paths the assertion recorder matches against: the array's own checks and those of the
// buffer it stores its elements in.
constexpr const char* kArrayBuffer = "QZFramework/Utilities/Storage/ArrayBuffer";
constexpr const char* kBuffer = "QZFramework/Utilities/Storage/Buffer";

// Array buffers over the counting allocator, with their storage open to the tests.
template <typename T, std::uint32_t G, std::uint32_t R>
class Probe : public QZ::ArrayBuffer<T, G, R, true, 8, &QZTest::GetCountingAllocator>
{
public:
    // Size in bytes, not elements: four 4-byte elements read as 16.
    std::uint32_t Capacity() const { return this->GetStorage().GetAllocatedSize(); }
};

template <typename T, std::uint32_t M>
class ProbeM : public QZ::ArrayBufferM<T, M, 1, 0, true, 8, &QZTest::GetCountingAllocator>
{
public:
    std::uint32_t Capacity() const { return this->GetStorage().GetAllocatedSize(); }
    // Inline elements live in the object's own bytes, so a data pointer inside [this, this +
    // sizeof) means no heap block is in use.
    bool DataInsideObject() const
    {
        const auto* data = reinterpret_cast<const unsigned char*>(this->GetData());
        const auto* self = reinterpret_cast<const unsigned char*>(this);
        return data >= self && data < self + sizeof(*this);
    }
};

template <typename Array>
std::vector<int> Elements(const Array& array)
{
    std::vector<int> out;
    for (std::uint32_t i = 0; i < array.GetCount(); ++i)
        out.push_back(static_cast<int>(array[i]));
    return out;
}

template <typename Array>
void Fill(Array& array, const std::vector<int>& values)
{
    // Clearing first lets Fill reuse an array, and each Append goes through the growth path under
    // test.
    array.SetCount(0);
    for (int v : values)
        array.Append(static_cast<typename std::remove_reference<decltype(array[0])>::type>(v));
}

class ArrayBufferTest : public ::testing::Test
{
protected:
    void SetUp() override { Counting().Reset(); }
    void TearDown() override
    {
        // Live counts blocks allocated and not yet freed by the counting allocator.
        EXPECT_EQ(Counting().Live(), 0u) << "an array buffer leaked its block";
        Counting().Reset();
    }
};

using Words = Probe<std::uint32_t, 1, 0>;
using QZ::kResultInvalidArgument;

struct OperationCase
{
    const char* name;
    std::vector<int> before;
    QZ::QZRESULT (*operation)(Words&);
    // The expected return value: the new count on success, a negative result when the call is
    // refused.
    QZ::QZRESULT result;
    std::vector<int> after;
    int line; // ArrayBuffer assertion line, 0 for none
};

TEST_F(ArrayBufferTest, OperationResultsTable)
{
    // Static, because the captureless lambdas in the table become plain function pointers and
    // cannot capture a local.
    static std::uint32_t out;
    const std::vector<OperationCase> cases = {
        {"InsertItems(5, 0) on empty", {}, [](Words& a) { return a.InsertItems(5, 0); }, 0, {}, 0},
        {"InsertItems(1, 1) on empty", {}, [](Words& a) { return a.InsertItems(1, 1); }, kResultInvalidArgument, {}, 118},
        {"InsertItems(1, 2)", {10, 20, 30}, [](Words& a) { return a.InsertItems(1, 2); }, 5, {10, 0, 0, 20, 30}, 0},
        {"InsertItems(3, 2) appends", {10, 20, 30}, [](Words& a) { return a.InsertItems(3, 2); }, 5,
         {10, 20, 30, 0, 0}, 0},
        {"InsertAt(count) appends", {1, 2}, [](Words& a) { return a.InsertAt(2, 9); }, 3, {1, 2, 9}, 0},
        {"InsertAt(0)", {1, 2}, [](Words& a) { return a.InsertAt(0, 9); }, 3, {9, 1, 2}, 0},
        {"RemoveItems(1, 2)", {10, 20, 30, 40}, [](Words& a) { return a.RemoveItems(1, 2); }, 2, {10, 40}, 0},
        {"RemoveItems(3, 2) past the end", {10, 20, 30, 40}, [](Words& a) { return a.RemoveItems(3, 2); },
         kResultInvalidArgument, {10, 20, 30, 40}, 157},
        {"RemoveItems(9, 0)", {10}, [](Words& a) { return a.RemoveItems(9, 0); }, 1, {10}, 0},
        {"RemoveItems(2, -1) wrapping", {10, 20, 30, 40}, [](Words& a) { return a.RemoveItems(2, 0xFFFFFFFFu); },
         kResultInvalidArgument, {10, 20, 30, 40}, 157},
        {"RemoveAt(0)", {7, 8}, [](Words& a) { return a.RemoveAt(0, out); }, 1, {8}, 0},
        {"RemoveAt(2) past the end", {7, 8}, [](Words& a) { return a.RemoveAt(2, out); }, kResultInvalidArgument,
         {7, 8}, 157},
        {"RemoveLast on empty", {}, [](Words& a) { return a.RemoveLast(out); }, kResultInvalidArgument, {}, 157},
        {"SetCount(3)", {1, 2}, [](Words& a) { return a.SetCount(3); }, 3, {1, 2, 0}, 0},
        {"SetCount(1)", {1, 2}, [](Words& a) { return a.SetCount(1); }, 1, {1}, 0},
        {"Clear", {1, 2}, [](Words& a) { return a.Clear(); }, 0, {}, 0},
    };
    for (const OperationCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Words array;
        Fill(array, c.before);
        // A marker value that only a removal which actually takes place can overwrite.
        out = 0xEEEE;
        AssertionRecorder asserts;
        // Each case starts from a fresh array, so the results do not depend on one another.
        EXPECT_EQ(c.operation(array), c.result);
        EXPECT_EQ(Elements(array), c.after);
        std::vector<AssertionRecorder::Record> expected;
        if (c.line != 0)
            expected.push_back({kArrayBuffer, c.line});
        EXPECT_EQ(asserts.Records(), expected) << QZTest::Describe(asserts.Records());
        if (c.result < 0)
        {
            // A refused RemoveAt or RemoveLast must leave the output untouched.
            EXPECT_EQ(out, 0xEEEEu) << "a refused removal must not read";
        }
    }
    // The last case, Clear, never writes out, so the marker set before it remains.
    EXPECT_EQ(out, 0xEEEEu);
}

TEST_F(ArrayBufferTest, NewArrayOwnsNothingAndRemovalHandsTheElementOut)
{
    Words array;
    EXPECT_EQ(array.GetCount(), 0u);
    // A new array allocates nothing, so its data pointer is null until the first growth.
    EXPECT_EQ(array.GetData(), nullptr);
    EXPECT_EQ(array.Capacity(), 0u);
    EXPECT_EQ(array.GetFirstPosition(), nullptr);
    EXPECT_EQ(Counting().allocs, 0);

    Fill(array, {7, 8});
    std::uint32_t out = 0;
    // RemoveAt returns the remaining count and writes the removed element to out.
    EXPECT_EQ(array.RemoveAt(0, out), 1);
    EXPECT_EQ(out, 7u);
    EXPECT_EQ(array.RemoveLast(out), 0);
    EXPECT_EQ(out, 8u);
    // Each removal reallocates to the new count, and removing the last element frees the block.
    EXPECT_EQ(array.Capacity(), 0u); // granularity 1, no slack: count 0 frees the block
}

TEST_F(ArrayBufferTest, GrowthIsZeroFilledOverDirtyMemory)
{
    // The counting allocator hands out memory full of 0xCD; every added element must read zero.
    Probe<bool, 1, 0> flags;
    EXPECT_EQ(flags.SetCount(3), 3);
    EXPECT_EQ(Elements(flags), (std::vector<int>{0, 0, 0}));

    Probe<signed char, 1, 0> bytes;
    Fill(bytes, {5, 6});
    // The two new zeros go in at offset 1, pushing 6 to the end.
    EXPECT_EQ(bytes.InsertItems(1, 2), 4);
    EXPECT_EQ(Elements(bytes), (std::vector<int>{5, 0, 0, 6}));

    Probe<void*, 1, 0> pointers; // 8-byte elements on this machine
    int target = 0;
    pointers.Append(&target);
    // Inserting at the front moves &target from index 0 to 2, and both gaps are nulls, checked
    // below as raw pointers.
    EXPECT_EQ(pointers.InsertItems(0, 2), 3);
    EXPECT_EQ(pointers.SetCount(5), 5);
    const std::vector<void*> expected = {nullptr, nullptr, &target, nullptr, nullptr};
    EXPECT_EQ(std::vector<void*>(pointers.GetData(), pointers.GetData() + 5), expected);
}

TEST_F(ArrayBufferTest, GranularityAndSlackInElements)
{
    // G = 4, R = 1600: the block stays while at most 1600 elements stand empty.
    Probe<std::uint32_t, 4, 1600> pooled;
    pooled.SetCount(1);
    pooled.SetCount(0);
    EXPECT_EQ(pooled.GetCount(), 0u);
    // One element rounds up to 4 = 16 bytes, and going back to zero keeps the block because 4
    // empty elements are within the slack of 1600.
    EXPECT_EQ(pooled.Capacity(), 16u);
    // With the block kept, GetData is not null, yet GetFirstPosition is null because no element
    // exists.
    EXPECT_NE(pooled.GetData(), nullptr); // an empty array that kept its block
    EXPECT_EQ(pooled.GetFirstPosition(), nullptr);
    pooled.SetCount(5);
    // 5 elements round up to 8 = 32 bytes.
    EXPECT_EQ(pooled.Capacity(), 32u);
    pooled.SetCount(0);
    EXPECT_EQ(pooled.Capacity(), 32u);
    pooled.SetCount(1700);
    pooled.SetCount(99); // 1601 empty elements: gives memory back
    // 1700 - 99 = 1601 empty elements exceed 1600, so the block shrinks to 99 rounded up to 4,
    // which is 100 elements or 400 bytes.
    EXPECT_EQ(pooled.Capacity(), 400u);

    // G = 1, R = 0: every count change reallocates to exactly the count; 0 frees.
    Probe<std::uint32_t, 1, 0> exact;
    for (std::uint32_t count : {3u, 4u, 2u, 7u})
    {
        exact.SetCount(count);
        // With granularity 1 and no slack, every new count reallocates to exactly count * 4 bytes,
        // shrinking as well as growing.
        EXPECT_EQ(exact.Capacity(), count * 4);
    }
    exact.SetCount(0);
    EXPECT_EQ(exact.Capacity(), 0u);
    EXPECT_EQ(exact.GetData(), nullptr);
}

TEST_F(ArrayBufferTest, StorageThatCannotGrowLeavesTheArrayIntact)
{
    Words array;
    Fill(array, {1, 2, 3});
    // From here every growing allocation fails.
    Counting().failGrowth = true;
    AssertionRecorder asserts;
    EXPECT_EQ(array.InsertItems(1, 2), QZ::kResultNoMemory);
    EXPECT_EQ(array.SetCount(10), QZ::kResultNoMemory);
    EXPECT_EQ(array.Append(4), QZ::kResultNoMemory);
    // None of the three refused calls changed the elements.
    EXPECT_EQ(Elements(array), (std::vector<int>{1, 2, 3}));
    // The three failures record one ArrayBuffer assertion between them.
    const std::vector<AssertionRecorder::Record> expected = {{kArrayBuffer, 129}};
    EXPECT_EQ(asserts.Records(), expected) << QZTest::Describe(asserts.Records());
    Counting().failGrowth = false;
    // Growth is allowed again, but 3 + 0x7FFFFFFF elements are refused before any allocation
    // happens.
    EXPECT_EQ(array.InsertItems(0, 0x7FFFFFFFu), QZ::kResultNoMemory); // the count would not fit
}

TEST_F(ArrayBufferTest, CopiesAreIndependentAndSelfAssignmentKeepsTheElements)
{
    Words source;
    Fill(source, {1, 2, 3});
    // The copy has its own block, so writing to it leaves the source as it was.
    Words copy(source);
    copy[0] = 10;
    EXPECT_EQ(Elements(source), (std::vector<int>{1, 2, 3}));
    Words& alias = copy;
    // Assigning an array to itself through a reference must not free its block before the copy.
    copy = alias;
    EXPECT_EQ(Elements(copy), (std::vector<int>{10, 2, 3}));
    copy = source;
    EXPECT_EQ(Elements(copy), (std::vector<int>{1, 2, 3}));
}

// --- Inline storage -------------------------------------------------------------------------

using Message = ProbeM<signed char, 3>;

TEST_F(ArrayBufferTest, ThreeByteMessageStaysInsideTheObject)
{
    Message message;
    EXPECT_TRUE(message.DataInsideObject()); // the inline area even when empty
    // Even an empty inline array has a non-null data pointer, into its own bytes.
    EXPECT_NE(message.GetData(), nullptr);
    message.Append(static_cast<signed char>(0x90));
    message.Append(0x3C);
    message.Append(0x7F);
    EXPECT_EQ(message.GetCount(), 3u);
    EXPECT_TRUE(message.DataInsideObject());
    // A capacity of 0 means no heap block: all three bytes are inline.
    EXPECT_EQ(message.Capacity(), 0u);

    Message copy(message);
    Message assigned;
    assigned = message;
    EXPECT_EQ(Elements(copy), Elements(message));
    EXPECT_EQ(Elements(assigned), (std::vector<int>{-112, 0x3C, 0x7F}));
    // Copying and assigning an inline array allocate nothing.
    EXPECT_EQ(Counting().allocs + Counting().reallocs, 0);
}

TEST_F(ArrayBufferTest, MovesToTheHeapAboveItsInlineRoomAndBack)
{
    Message message;
    Fill(message, {1, 2, 3});
    // The fourth element leaves the inline room: one allocation of exactly 4 bytes, since
    // granularity is 1.
    EXPECT_EQ(message.Append(4), 4);
    EXPECT_FALSE(message.DataInsideObject());
    EXPECT_EQ(message.Capacity(), 4u);
    EXPECT_EQ(Counting().allocs, 1);
    EXPECT_EQ(Counting().lastSize, 4u);
    EXPECT_EQ(Elements(message), (std::vector<int>{1, 2, 3, 4}));

    signed char out = 0;
    // Back at 3 elements the data returns inline and the heap block is freed.
    EXPECT_EQ(message.RemoveAt(0, out), 3);
    EXPECT_EQ(out, 1);
    EXPECT_TRUE(message.DataInsideObject());
    EXPECT_EQ(message.Capacity(), 0u);
    EXPECT_EQ(Counting().frees, 1);
    EXPECT_EQ(Elements(message), (std::vector<int>{2, 3, 4}));

    // Inserting before the end across the boundary moves the elements in the new storage.
    EXPECT_EQ(message.InsertItems(1, 2), 5);
    EXPECT_EQ(Elements(message), (std::vector<int>{2, 0, 0, 3, 4}));
    // Removing all 5 returns 0 and leaves the array inline, with its block freed.
    EXPECT_EQ(message.RemoveItems(0, 5), 0);
    EXPECT_TRUE(message.DataInsideObject());
}

TEST_F(ArrayBufferTest, InlineGrowthIsZeroFilledThroughTheFills)
{
    Message message;
    Fill(message, {1, 2, 3});
    message.SetCount(0);
    // The old bytes 1 and 2 are still in the inline room, and growth must overwrite them with
    // zeros.
    EXPECT_EQ(message.SetCount(2), 2);
    EXPECT_EQ(Elements(message), (std::vector<int>{0, 0}));
    EXPECT_TRUE(message.DataInsideObject());
    message[0] = 7;
    EXPECT_EQ(message.SetCount(5), 5);
    // Going to 5 moves to the heap, keeps 7 in front and zero-fills the four new elements.
    EXPECT_EQ(Elements(message), (std::vector<int>{7, 0, 0, 0, 0}));
    EXPECT_FALSE(message.DataInsideObject());

    ProbeM<signed char, 4> capture;
    // With an inline room of 4, exactly 4 elements still fit inline and the fifth moves the data
    // to the heap.
    EXPECT_EQ(capture.SetCount(4), 4);
    EXPECT_TRUE(capture.DataInsideObject());
    EXPECT_EQ(capture.SetCount(5), 5);
    EXPECT_FALSE(capture.DataInsideObject());
    EXPECT_EQ(Elements(capture), (std::vector<int>{0, 0, 0, 0, 0}));
}

TEST_F(ArrayBufferTest, InlineIndexAndRangeResults)
{
    Message message;
    Fill(message, {1, 2});
    AssertionRecorder asserts;
    EXPECT_EQ(message.InsertAt(0, 9), 3);
    EXPECT_EQ(Elements(message), (std::vector<int>{9, 1, 2}));
    // Offset 4 is past the count of 3, so the insert is refused, and so is removing 5 from offset
    // 1.
    EXPECT_EQ(message.InsertItems(4, 1), kResultInvalidArgument);
    EXPECT_EQ(message.RemoveItems(1, 5), kResultInvalidArgument);
    EXPECT_EQ(Elements(message), (std::vector<int>{9, 1, 2}));
    // The two refusals are recorded in call order, at two different ArrayBuffer sites.
    const std::vector<AssertionRecorder::Record> expected = {{kArrayBuffer, 118}, {kArrayBuffer, 157}};
    EXPECT_EQ(asserts.Records(), expected) << QZTest::Describe(asserts.Records());
}

struct InlineFillCase
{
    bool words;
    int value;
    std::uint32_t offset;
    // A count of -1 fills from the offset to the end.
    std::int32_t count;
    QZ::QZRESULT result;
    std::vector<AssertionRecorder::Record> asserts;
    // The expected elements afterwards; every refused case expects the starting elements
    // unchanged.
    std::vector<int> after; // from 1, 2, 3 (or 1 to 6 on the heap)
};

TEST_F(ArrayBufferTest, FillsReachTheInlineElementsWithTheirOwnLines)
{
    const std::vector<int> small = {1, 2, 3};
    // FillWords takes its offset in bytes and its count in 16-bit words: offset 1 with count 1
    // writes bytes 1 and 2.
    const std::vector<InlineFillCase> cases = {
        {false, 0x55, 1, -1, 0, {}, {1, 0x55, 0x55}},
        {false, 0x55, 0, 3, 0, {}, {0x55, 0x55, 0x55}},
        {false, 0, 2, 2, kResultInvalidArgument, {{kArrayBuffer, 338}}, small},
        {false, 0, 4, -1, kResultInvalidArgument, {{kArrayBuffer, 332}}, small},
        {false, 0, 0xFFFFFFFFu, 2, kResultInvalidArgument, {{kArrayBuffer, 338}}, small},
        {true, 0x0101, 0, -1, 0, {{kArrayBuffer, 364}}, {1, 1, 3}},
        {true, 0x0101, 1, 1, 0, {}, {1, 1, 1}},
        {true, 0, 1, 2, kResultInvalidArgument, {{kArrayBuffer, 367}}, small},
        {true, 0, 4, -1, kResultInvalidArgument, {{kArrayBuffer, 360}}, small},
    };
    for (const InlineFillCase& c : cases)
    {
        // The trace names the call and its arguments, so a failing row can be found.
        SCOPED_TRACE(testing::Message() << (c.words ? "FillWords(" : "FillBytes(") << c.value << ", " << c.offset
                                        << ", " << c.count << ")");
        Message message;
        Fill(message, small);
        AssertionRecorder asserts;
        EXPECT_EQ(c.words ? message.FillWords(static_cast<std::uint16_t>(c.value), c.offset, c.count)
                          : message.FillBytes(c.value, c.offset, c.count),
                  c.result);
        EXPECT_EQ(asserts.Records(), c.asserts) << QZTest::Describe(asserts.Records());
        EXPECT_EQ(Elements(message), c.after);
    }

    // Above the inline room the buffer's own fill and lines apply.
    Message heap;
    Fill(heap, {1, 2, 3, 4, 5});
    AssertionRecorder asserts;
    // On five heap bytes, offset 3 with count -1 fills bytes 3 and 4 with 9.
    EXPECT_EQ(heap.FillBytes(9, 3, -1), 0);
    EXPECT_EQ(heap.FillBytes(9, 4, 2), kResultInvalidArgument);
    // Two whole words cover bytes 0 to 3, and byte 4 keeps the 9 written before.
    EXPECT_EQ(heap.FillWords(0x0808, 0, -1), 0);
    EXPECT_EQ(Elements(heap), (std::vector<int>{8, 8, 8, 8, 9}));
    // Above the inline room, the fills run in the heap buffer, so the assertions are recorded at
    // Buffer sites.
    const std::vector<AssertionRecorder::Record> expected = {{kBuffer, 110}, {kBuffer, 127}};
    EXPECT_EQ(asserts.Records(), expected) << QZTest::Describe(asserts.Records());
}

TEST_F(ArrayBufferTest, CopyOfALongMessageTakesOneExactBlock)
{
    Message sysex;
    for (int i = 0; i < 20; ++i)
        sysex.Append(static_cast<signed char>(i));
    // Resetting here counts only what the copy allocates.
    Counting().Reset();
    Message copy(sysex);
    // The copy takes one block of exactly 20 bytes instead of growing one element at a time.
    EXPECT_EQ(Counting().allocs + Counting().reallocs, 1);
    EXPECT_EQ(copy.Capacity(), 20u);
    EXPECT_EQ(Elements(copy), Elements(sysex));

    Message& alias = copy;
    copy = alias; // self-assignment keeps the bytes
    EXPECT_EQ(Elements(copy), Elements(sysex));

    Message shortOne;
    Fill(shortOne, {1});
    // Assigning a one-element message moves the copy back inline; the fixture's leak check
    // confirms the old block was freed.
    copy = shortOne; // back inline, the block freed
    EXPECT_TRUE(copy.DataInsideObject());
    EXPECT_EQ(Elements(copy), (std::vector<int>{1}));
}

TEST_F(ArrayBufferTest, InlineArrayThatCannotMoveToTheHeapKeepsItsElements)
{
    Message message;
    Fill(message, {1, 2, 3});
    Counting().failGrowth = true;
    // When the move to the heap fails, the three bytes stay inline and unchanged.
    EXPECT_EQ(message.Append(4), QZ::kResultNoMemory);
    EXPECT_TRUE(message.DataInsideObject());
    EXPECT_EQ(Elements(message), (std::vector<int>{1, 2, 3}));
}

} // namespace

// Append writes the one new element directly: counts come back right through growth, through
// the move from the inline room to the heap, and when the value is an element of the array
// itself (it is copied before the storage moves).
TEST(ArrayBuffer, AppendKeepsEveryElementThroughGrowthAndSelfReference)
{
    // These arrays use the default allocator, so the test lies outside the fixture's leak check.
    QZ::ArrayBuffer<unsigned int, 1, 0> grows; // every append reallocates
    QZ::ArrayBufferM<signed char, 3, 1, 0> message;
    std::vector<unsigned int> expectedGrows;
    std::vector<signed char> expectedMessage;
    for (unsigned int i = 0; i < 40; ++i) {
        // Every third append from i = 3 passes an element of the same array by reference; its
        // value is saved beforehand so the expected contents are known.
        const unsigned int value = i % 3 == 0 && i > 0 ? grows.GetAt(i / 2) : i * 7;
        // Append returns the new count, i + 1, whichever value is passed.
        EXPECT_EQ(i % 3 == 0 && i > 0 ? grows.Append(grows.GetAt(i / 2)) : grows.Append(i * 7),
                  static_cast<QZ::QZRESULT>(i + 1));
        expectedGrows.push_back(value);
        // Every even append from i = 2 passes the message's own first element, both while it is
        // inline and after it has moved to the heap.
        const signed char byte = i > 0 && i % 2 == 0 ? message.GetAt(0) : static_cast<signed char>(i);
        EXPECT_EQ(i > 0 && i % 2 == 0 ? message.Append(message.GetAt(0)) : message.Append(static_cast<signed char>(i)),
                  static_cast<QZ::QZRESULT>(i + 1));
        expectedMessage.push_back(byte);
    }
    // The elements are compared after all 40 appends, so a value read from storage that had
    // already moved would show here.
    EXPECT_EQ(std::vector<unsigned int>(grows.GetData(), grows.GetData() + grows.GetCount()), expectedGrows);
    EXPECT_EQ(std::vector<signed char>(message.GetData(), message.GetData() + message.GetCount()), expectedMessage);
}
