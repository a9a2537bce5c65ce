/*
 * Tests QZ::Array, the array of full objects. A table of index and range operations records their
 * results, the elements afterwards and any assertions. Access outside the elements throws before
 * anything changes, and oversized counts throw length_error. Tracked counts element lifetimes.
 * Further cases cover construction from any collection, deep copies of nested arrays,
 * value-initialised new records and appends of the array's own elements. Make builds arrays by
 * appending and Elements copies them out through GetData, so each case starts and ends as a
 * std::vector.
 */
#include "QZFramework/Utilities/Storage/QZArray.h"

#include "AssertionRecorder.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using QZTest::AssertionRecorder;

namespace {

// The source name that AssertionRecorder stores for assertions raised in QZArray.
constexpr const char* kQZArray = "QZFramework/Utilities/Storage/QZArray";

// Reads the raw range from GetData() over GetCount() elements. An empty array's null data with
// count 0 gives an empty vector.
std::vector<int> Elements(const QZ::Array<int>& array)
{
    return std::vector<int>(array.GetData(), array.GetData() + array.GetCount());
}

QZ::Array<int> Make(const std::vector<int>& values)
{
    QZ::Array<int> array;
    for (int v : values)
        array.Append(v);
    return array;
}

// One operation on an array of given elements: its result, the elements afterwards and the
// QZArray assertion line it reports (0: none).
struct IndexCase
{
    const char* name;
    std::vector<int> before;
    // Each table entry's captureless lambda converts to this function pointer.
    QZ::QZRESULT (*operation)(QZ::Array<int>&);
    QZ::QZRESULT result;
    std::vector<int> after;
    // 0 means no assertion is expected.
    int line;
};

// InsertAt and InsertItems accept indexes 0 to count. InsertAt returns the index and InsertItems
// the new count. RemoveItems needs index < count and index + count <= count and returns the new
// count, e.g. RemoveItems(1, 2) on {1,2,3,4} leaves {1,4} and returns 2. Append returns the new
// element's index and Add the new count.
TEST(QZArray, IndexAndRangeResultsTable)
{
    const std::vector<IndexCase> cases = {
        {"InsertAt(0) on empty", {}, [](QZ::Array<int>& a) { return a.InsertAt(0, 7); }, 0, {7}, 0},
        {"InsertAt(count) appends", {1, 2}, [](QZ::Array<int>& a) { return a.InsertAt(2, 7); }, 2, {1, 2, 7}, 0},
        {"InsertAt(1)", {1, 2}, [](QZ::Array<int>& a) { return a.InsertAt(1, 7); }, 1, {1, 7, 2}, 0},
        {"InsertAt(count + 1)", {1, 2}, [](QZ::Array<int>& a) { return a.InsertAt(3, 7); },
         QZ::kResultInvalidArgument, {1, 2}, 125},
        {"InsertAt(-1)", {1, 2}, [](QZ::Array<int>& a) { return a.InsertAt(0xFFFFFFFFu, 7); },
         QZ::kResultInvalidArgument, {1, 2}, 125},
        {"InsertItems(0, 3) on empty", {}, [](QZ::Array<int>& a) { return a.InsertItems(0, 3); }, 3, {0, 0, 0}, 0},
        {"InsertItems(count, 2)", {1}, [](QZ::Array<int>& a) { return a.InsertItems(1, 2); }, 3, {1, 0, 0}, 0},
        {"InsertItems(1, 2)", {1, 2}, [](QZ::Array<int>& a) { return a.InsertItems(1, 2); }, 4, {1, 0, 0, 2}, 0},
        {"InsertItems(count + 1, 0)", {1}, [](QZ::Array<int>& a) { return a.InsertItems(2, 0); },
         QZ::kResultInvalidArgument, {1}, 109},
        {"InsertItems(-1, 1)", {1}, [](QZ::Array<int>& a) { return a.InsertItems(0xFFFFFFFFu, 1); },
         QZ::kResultInvalidArgument, {1}, 109},
        {"RemoveItems(0, 0) on empty", {}, [](QZ::Array<int>& a) { return a.RemoveItems(0, 0); },
         QZ::kResultInvalidArgument, {}, 136},
        {"RemoveItems(count, 0)", {1, 2}, [](QZ::Array<int>& a) { return a.RemoveItems(2, 0); },
         QZ::kResultInvalidArgument, {1, 2}, 136},
        {"RemoveItems(1, 0)", {1, 2}, [](QZ::Array<int>& a) { return a.RemoveItems(1, 0); }, 2, {1, 2}, 0},
        {"RemoveItems(1, 2)", {1, 2, 3, 4}, [](QZ::Array<int>& a) { return a.RemoveItems(1, 2); }, 2, {1, 4}, 0},
        {"RemoveItems(1, 3) past the end", {1, 2, 3}, [](QZ::Array<int>& a) { return a.RemoveItems(1, 3); },
         QZ::kResultInvalidArgument, {1, 2, 3}, 136},
        // index + count wraps to 0 in 32 bits: still outside the array.
        {"RemoveItems(1, -1) wrapping", {1, 2, 3}, [](QZ::Array<int>& a) { return a.RemoveItems(1, 0xFFFFFFFFu); },
         QZ::kResultInvalidArgument, {1, 2, 3}, 136},
        {"SetCount(4)", {1, 2}, [](QZ::Array<int>& a) { return a.SetCount(4); }, 4, {1, 2, 0, 0}, 0},
        {"SetCount(1)", {1, 2}, [](QZ::Array<int>& a) { return a.SetCount(1); }, 1, {1}, 0},
        {"Clear", {1, 2}, [](QZ::Array<int>& a) { return a.Clear(); }, 0, {}, 0},
        {"Append", {1, 2}, [](QZ::Array<int>& a) { return a.Append(5); }, 2, {1, 2, 5}, 0},
        {"Add", {1, 2}, [](QZ::Array<int>& a) { return a.Add(5); }, 3, {1, 2, 5}, 0},
    };
    for (const IndexCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh array and recorder for each case keep one case's state and assertions out of the
        // next.
        QZ::Array<int> array = Make(c.before);
        AssertionRecorder asserts;
        EXPECT_EQ(c.operation(array), c.result);
        EXPECT_EQ(Elements(array), c.after);
        std::vector<AssertionRecorder::Record> expected;
        if (c.line != 0)
            expected.push_back({kQZArray, c.line});
        EXPECT_EQ(asserts.Records(), expected) << QZTest::Describe(asserts.Records());
    }
}

// GetAt, RemoveLast and RemoveAt outside the elements throw std::out_of_range, leave `out` and the
// elements untouched, and raise no result code.
TEST(QZArray, AccessOutsideTheElementsThrowsBeforeAnythingChanges)
{
    QZ::Array<int> empty;
    EXPECT_EQ(empty.GetData(), nullptr);
    int out = 42;
    EXPECT_THROW(empty.GetAt(0), std::out_of_range);
    EXPECT_THROW(empty.RemoveLast(out), std::out_of_range);

    QZ::Array<int> two = Make({1, 2});
    try
    {
        two.RemoveAt(5, out);
        FAIL() << "RemoveAt(5) did not throw";
    }
    catch (const std::out_of_range& error)
    {
        // The expected text is the message libstdc++'s std::vector::at throws.
        EXPECT_STREQ(error.what(), "vector::_M_range_check: __n (which is 5) >= this->size() (which is 2)");
    }
    EXPECT_THROW(two.RemoveAt(0xFFFFFFFFu, out), std::out_of_range);
    EXPECT_EQ(out, 42);
    EXPECT_EQ(Elements(two), (std::vector<int>{1, 2}));

    // A valid RemoveAt returns the removed index and writes the element to out.
    EXPECT_EQ(two.RemoveAt(0, out), 1);
    EXPECT_EQ(out, 1);
    EXPECT_EQ(Elements(two), (std::vector<int>{2}));
}

// 2 + 0x7FFFFFFE is 0x80000000, one more than the largest int result, so both calls throw
// std::length_error and the elements stay {1, 2}.
TEST(QZArray, CountsThatNoResultCanCarryAreRefusedWithoutChange)
{
    QZ::Array<int> array = Make({1, 2});
    EXPECT_THROW(array.SetCount(0xFFFFFFFFu), std::length_error);
    EXPECT_THROW(array.InsertItems(0, 0x7FFFFFFEu), std::length_error);
    EXPECT_EQ(Elements(array), (std::vector<int>{1, 2}));
}

// Counts live instances, so that the tests see which elements are made and destroyed.
struct Tracked
{
    // The number of Tracked objects alive across all tests. It must return to 0 once every array
    // is gone.
    static int live;
    std::shared_ptr<int> payload;
    int tag = 0;

    Tracked() { ++live; }
    // Copies the payload, so shared.use_count() counts copies as well as instances.
    Tracked(const Tracked& other) : payload(other.payload), tag(other.tag) { ++live; }
    // Assignment makes no new instance, so live does not change.
    Tracked& operator=(const Tracked&) = default;
    ~Tracked() { --live; }
};
int Tracked::live = 0;

// SetCount(3) constructs three elements, and shrinking to 1 destroys two at once, which drops
// shared's count from 3 to 1. Copying an array copies its elements, and leaving the scope destroys
// every one of them.
TEST(QZArray, ElementsAreMadeCopiedAndDestroyedAsObjects)
{
    auto shared = std::make_shared<int>(5);
    {
        QZ::Array<Tracked> array;
        EXPECT_EQ(array.SetCount(3), 3);
        EXPECT_EQ(Tracked::live, 3);
        array.GetAt(1).payload = shared;
        array.GetAt(2).payload = shared;
        EXPECT_EQ(shared.use_count(), 3);

        EXPECT_EQ(array.SetCount(1), 1); // the dropped elements are destroyed at once
        EXPECT_EQ(Tracked::live, 1);
        EXPECT_EQ(shared.use_count(), 1);

        Tracked element;
        element.payload = shared;
        element.tag = 9;
        QZ::Array<Tracked> one(element);
        EXPECT_EQ(one.GetCount(), 1u);
        EXPECT_EQ(one.GetAt(0).tag, 9);

        QZ::Array<Tracked> copy(one);
        copy.GetAt(0).tag = 10;
        EXPECT_EQ(one.GetAt(0).tag, 9); // independent copies
        // The four owners are shared, element, one's element and copy's element.
        EXPECT_EQ(shared.use_count(), 4);

        Tracked out;
        EXPECT_EQ(copy.RemoveAt(0, out), 0);
        EXPECT_EQ(out.tag, 10);
    }
    EXPECT_EQ(Tracked::live, 0);
    EXPECT_EQ(shared.use_count(), 1);
}

// An array can be constructed through the IIterable interface. Self-assignment and Assign(self)
// keep both elements. Nested arrays copy their inner arrays rather than share them.
TEST(QZArray, AssignmentAndConstructionFromAnyCollection)
{
    QZ::Array<std::string> words;
    words.Append("a");
    words.Append("b");
    QZ::Array<std::string> fromIterable(static_cast<const QZ::IIterable<std::string>&>(words));
    EXPECT_EQ(fromIterable.GetCount(), 2u);
    EXPECT_EQ(fromIterable.GetAt(1), "b");

    QZ::Array<std::string>& alias = words;
    words = alias; // self-assignment keeps the elements
    EXPECT_EQ(words.GetCount(), 2u);
    EXPECT_EQ(words.Assign(words), 2);
    EXPECT_EQ(words.GetAt(0), "a");

    // Arrays of arrays copy deeply.
    QZ::Array<QZ::Array<std::string>> nested;
    nested.Append(words);
    QZ::Array<QZ::Array<std::string>> nestedCopy = nested;
    nestedCopy.GetAt(0).Append("c");
    EXPECT_EQ(nested.GetAt(0).GetCount(), 2u);
    EXPECT_EQ(nestedCopy.GetAt(0).GetCount(), 3u);
}

// New elements from SetCount and InsertItems are value-initialised: int 0, double 0.0 and a null
// pointer.
TEST(QZArray, NewElementsOfRecordsAreValueInitialised)
{
    struct Record
    {
        int a;
        double b;
        void* c;
    };
    QZ::Array<Record> records;
    records.SetCount(2);
    records.InsertItems(1, 1);
    for (std::uint32_t i = 0; i < records.GetCount(); ++i)
    {
        EXPECT_EQ(records.GetAt(i).a, 0);
        EXPECT_EQ(records.GetAt(i).b, 0.0);
        EXPECT_EQ(records.GetAt(i).c, nullptr);
    }
}

} // namespace

// Append goes straight onto the end and returns the index; an element of the array itself is
// appended whole even when the vector grows under it.
TEST(QZArray, AppendReturnsTheIndexAndCopiesItsOwnElements)
{
    // Element i ends up as 40 'a' followed by i 'b', which the check on element 49 confirms.
    QZ::Array<std::string> texts;
    EXPECT_EQ(texts.Append(std::string(40, 'a')), 0);
    for (int i = 1; i < 50; ++i)
        EXPECT_EQ(texts.Append(texts.GetAt(static_cast<std::uint32_t>(i - 1)) + "b"), i);
    // Add returns the new count, 51, where Append would return the index 50.
    EXPECT_EQ(texts.Add(texts.GetAt(0)), 51);
    EXPECT_EQ(texts.GetAt(49), std::string(40, 'a') + std::string(49, 'b'));
    EXPECT_EQ(texts.GetAt(50), std::string(40, 'a'));
}
