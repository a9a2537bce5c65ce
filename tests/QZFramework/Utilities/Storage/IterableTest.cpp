// The generic bodies of the array interface, run over both kinds of container that use them: the
// array of full objects and the plain-element array buffer.
#include "QZFramework/Utilities/Storage/Iterable.h"

#include "QZFramework/Utilities/Storage/ArrayBuffer.h"
#include "QZFramework/Utilities/Storage/QZArray.h"

#include "AssertionRecorder.h"
#include "TestAllocators.h"

#include <gtest/gtest.h>

#include <vector>

using QZTest::AssertionRecorder;

namespace {

using IntArray = QZ::Array<int>;
using IntArrayBuffer = QZ::ArrayBuffer<int, 1, 0>;

// Walks from Begin to End with the container's own iterator, so comparisons exercise iteration
// rather than raw data access.
template <typename Container>
std::vector<int> Elements(const Container& container)
{
    std::vector<int> out;
    for (auto it = container.Begin(); it != container.End(); ++it)
        out.push_back(*it);
    return out;
}

// SetCount(0) empties the container first, so a container can be refilled in place. Every value
// then goes through Append.
template <typename Container>
void Fill(Container& container, const std::vector<int>& values)
{
    container.SetCount(0);
    for (int v : values)
        container.Append(v);
}

// An empty fixture: each TYPED_TEST runs once for IntArray and once for IntArrayBuffer.
template <typename Container>
class IterableTest : public ::testing::Test
{
};

using Containers = ::testing::Types<IntArray, IntArrayBuffer>;
TYPED_TEST_SUITE(IterableTest, Containers);

// Seen through IArray<int>, an empty container has count 0, a maximum of 2147483647 (the largest
// signed 32-bit value) and null for every position. Its iterators meet in both directions, and
// MovePosition from null stays null for any delta. Swap(0, 0) is refused and Clear returns 0,
// neither raising an assertion.
TYPED_TEST(IterableTest, EmptyContainerHasNoPositionsAndWalksNothing)
{
    TypeParam empty;
    const QZ::IArray<int>& array = empty;
    EXPECT_EQ(array.GetCount(), 0u);
    EXPECT_EQ(array.GetMaxCount(), 2147483647u);
    EXPECT_EQ(array.GetFirstPosition(), nullptr);
    EXPECT_EQ(array.GetEndPosition(), nullptr);
    EXPECT_EQ(array.GetLastPosition(), nullptr);
    EXPECT_EQ(array.GetBeforeFirstPosition(), nullptr);
    EXPECT_TRUE(array.Begin() == array.End());
    EXPECT_TRUE(array.RBegin() == array.REnd());
    for (int delta : {-5, -1, 0, 1, 5})
        EXPECT_EQ(array.MovePosition(nullptr, delta), nullptr);
    AssertionRecorder asserts;
    EXPECT_EQ(empty.Swap(0, 0), QZ::kResultInvalidArgument);
    EXPECT_EQ(empty.Clear(), 0);
    EXPECT_EQ(asserts.Count(), 0u);
}

// With {1, 2, 3} the reverse walk yields 3, 2, 1 and stops on the before-first position, one
// element below GetData().
TYPED_TEST(IterableTest, WalksBothWaysAndPositionsStayInsideTheirRange)
{
    TypeParam container;
    Fill(container, {1, 2, 3});

    std::vector<int> reverse;
    auto it = container.RBegin();
    for (; it != container.REnd(); it++)
        reverse.push_back(*it);
    EXPECT_EQ(reverse, (std::vector<int>{3, 2, 1}));
    // mPosition is read directly to check where the reverse iterator stops, not only that it
    // equals REnd.
    EXPECT_EQ(it.mPosition, container.GetBeforeFirstPosition());
    EXPECT_EQ(container.GetBeforeFirstPosition() + 1, container.GetData());

    // Moves past either bound are clamped: index 2 plus 5 gives the end position, and index 0
    // minus 5 gives the before-first position. Index 0 plus 2 lands exactly on the last position.
    EXPECT_EQ(container.MovePosition(container.GetLastPosition(), 5), container.GetEndPosition());
    EXPECT_EQ(container.MovePosition(container.GetFirstPosition(), -5), container.GetBeforeFirstPosition());
    EXPECT_EQ(container.MovePosition(container.GetFirstPosition(), 2), container.GetLastPosition());

    auto forward = container.Begin();
    forward += 2;
    EXPECT_EQ(*forward, 3);
    *forward = 30; // writing through a modifiable iterator
    EXPECT_EQ(container.GetAt(2), 30);
}

// Swapping an index with itself returns 0 and changes nothing. An index equal to the count (2
// here) on either side returns kResultInvalidArgument, leaves {2, 1} and raises no assertion.
TYPED_TEST(IterableTest, SwapExchangesOrRefusesWithoutAssertion)
{
    TypeParam container;
    Fill(container, {1, 2});
    AssertionRecorder asserts;
    EXPECT_EQ(container.Swap(1, 1), 0);
    EXPECT_EQ(Elements(container), (std::vector<int>{1, 2}));
    EXPECT_EQ(container.Swap(0, 1), 0);
    EXPECT_EQ(Elements(container), (std::vector<int>{2, 1}));
    EXPECT_EQ(container.Swap(0, 2), QZ::kResultInvalidArgument);
    EXPECT_EQ(container.Swap(2, 0), QZ::kResultInvalidArgument);
    EXPECT_EQ(Elements(container), (std::vector<int>{2, 1}));
    EXPECT_EQ(asserts.Count(), 0u);
}

TYPED_TEST(IterableTest, BulkOperationsCopyBetweenKindsAndIntoThemselves)
{
    TypeParam container;
    Fill(container, {1, 2, 3});
    IntArray otherKindEmpty;
    IntArrayBuffer otherKind;
    Fill(otherKind, {7, 8});

    // Both bulk appends return the new count, so appending an empty array of the other kind
    // returns 3.
    EXPECT_EQ(container.AppendAll(otherKindEmpty), 3);
    EXPECT_EQ(container.AppendArray(otherKindEmpty), 3);
    EXPECT_EQ(Elements(container), (std::vector<int>{1, 2, 3}));

    // The source is the target itself, so the count goes from 3 to 6.
    EXPECT_EQ(container.AppendAll(container), 6); // doubles: the old elements follow themselves
    EXPECT_EQ(Elements(container), (std::vector<int>{1, 2, 3, 1, 2, 3}));

    // Assign replaces the elements with the other kind's and returns the new count 2.
    EXPECT_EQ(container.Assign(otherKind), 2);
    EXPECT_EQ(Elements(container), (std::vector<int>{7, 8}));

    TypeParam byAll;
    TypeParam byArray;
    // AppendAll and AppendArray into empty containers give the same count and elements.
    EXPECT_EQ(byAll.AppendAll(container), byArray.AppendArray(container));
    EXPECT_EQ(Elements(byAll), Elements(byArray));

    // Assigning a container to itself keeps its elements.
    EXPECT_EQ(container.Assign(container), 2);
    EXPECT_EQ(Elements(container), (std::vector<int>{7, 8}));
    EXPECT_EQ(container.Assign(otherKindEmpty), 0);
    EXPECT_EQ(container.GetCount(), 0u);
}

// InsertAt receives a reference to the container's own last element. The 40 inserts grow the
// container from 1 to 41 elements, moving the storage while the argument points into it, and every
// element must still be 5.
TYPED_TEST(IterableTest, InsertingAnElementOfTheContainerItselfStoresItsValue)
{
    TypeParam container;
    Fill(container, {5});
    for (int i = 0; i < 40; ++i) // growth moves the storage under the argument
        container.InsertAt(0, container.GetData()[container.GetCount() - 1]);
    EXPECT_EQ(Elements(container), std::vector<int>(41, 5));
}

// Append differs by kind: Array returns the new element's index (2) and ArrayBuffer the new count
// (3). InsertAt(count + 1) is refused by both with kResultInvalidArgument and leaves the elements
// unchanged, each raising one assertion in its own source.
TEST(IterableResults, AppendAndInsertAtAnswerTheIndexOrTheNewCount)
{
    IntArray array;
    IntArrayBuffer buffer;
    Fill(array, {1, 2});
    Fill(buffer, {1, 2});
    EXPECT_EQ(array.Append(3), 2);  // the index of the new element
    EXPECT_EQ(buffer.Append(3), 3); // the new count

    AssertionRecorder asserts;
    EXPECT_EQ(array.InsertAt(array.GetCount() + 1, 9), QZ::kResultInvalidArgument);
    EXPECT_EQ(buffer.InsertAt(buffer.GetCount() + 1, 9), QZ::kResultInvalidArgument);
    EXPECT_EQ(Elements(array), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Elements(buffer), (std::vector<int>{1, 2, 3}));
    const std::vector<AssertionRecorder::Record> expected = {{"QZFramework/Utilities/Storage/QZArray", 125},
                                                             {"QZFramework/Utilities/Storage/ArrayBuffer", 118}};
    // Describe prints the recorded assertions when the comparison fails.
    EXPECT_EQ(asserts.Records(), expected) << QZTest::Describe(asserts.Records());
}

// Refusing draws its memory from the counting test allocator. With failGrowth set, no bulk
// operation can grow the buffer: all three return kResultFailed and assert in Iterable.
TEST(IterableResults, BulkAppendThatCannotGrowAssertsAndCopiesNothing)
{
    using Refusing = QZ::ArrayBuffer<int, 1, 0, true, 8, &QZTest::GetCountingAllocator>;
    // Resetting before and after keeps the allocator's failGrowth and counts out of other tests.
    // The inner scope destroys target before the final reset.
    QZTest::Counting().Reset();
    {
        Refusing target;
        target.Append(1);
        IntArray source;
        Fill(source, {4, 5, 6});
        QZTest::Counting().failGrowth = true;
        AssertionRecorder asserts;
        EXPECT_EQ(target.AppendAll(source), QZ::kResultFailed);
        EXPECT_EQ(target.AppendArray(source), QZ::kResultFailed);
        EXPECT_EQ(target.Assign(source), QZ::kResultFailed);
        const std::vector<AssertionRecorder::Record> expected = {{"QZFramework/Utilities/Storage/Iterable", 465},
                                                                 {"QZFramework/Utilities/Storage/Iterable", 622},
                                                                 {"QZFramework/Utilities/Storage/Iterable", 465}};
        EXPECT_EQ(asserts.Records(), expected) << QZTest::Describe(asserts.Records());
        // Assign had emptied the buffer before its growth failed, so its count falls from 1 to 0.
        EXPECT_EQ(target.GetCount(), 0u); // Assign emptied it first; nothing was copied
    }
    QZTest::Counting().Reset();
}

} // namespace
