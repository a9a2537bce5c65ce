/*
 * Exercises QZ::ConstRCPtrArray, an array of reference-counted pointers to CountedProbe, and,
 * through a subclass of RCPtrArray, how its storage capacity follows granularity and slack. The
 * probes write entries such as "release B" and "delete B" to a ProbeJournal and expose their
 * reference counts, so the tests can check both the order in which elements are released and how
 * many references each holder keeps. FourProbes supplies the probes A to D, ArrayOf builds arrays
 * from them and NamesOf lists element names, with "null" for empty slots. Failures are checked
 * through AssertionRecorder records, returned error results and thrown std::out_of_range.
 */
#include "QZFramework/Utilities/Storage/ConstRCPtrArray.h"

#include "QZFramework/Utilities/Storage/RCPtrArray.h"

#include "AssertionRecorder.h"
#include "CountedProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

using QZTest::ArrayOf;
using QZTest::AssertionRecorder;
using QZTest::CountedProbe;
using QZTest::FourProbes;
using QZTest::NamesOf;
using QZTest::ProbeJournal;

namespace {

using Probe = QZ::RCPtr<CountedProbe>;
using ConstProbe = QZ::ConstRCPtr<CountedProbe>;
using ConstArray = QZ::ConstRCPtrArray<CountedProbe>;
using Strings = std::vector<std::string>;

// Path carried by assertion records and error messages raised from the ConstRCPtrArray header.
const char* const kConstPath = "QZFramework/Utilities/Storage/ConstRCPtrArray";

// An array that also reports its storage capacity, in elements.
template <unsigned int G, unsigned int R>
class InspectedArray : public QZ::RCPtrArray<CountedProbe, G, R>
{
public:
    using QZ::RCPtrArray<CountedProbe, G, R>::RCPtrArray;
    // Capacity in bytes divided by the size of one stored pointer gives the number of slots.
    std::uint32_t CapacitySlots() const { return this->GetAllocatedSize() / sizeof(CountedProbe*); }
};

} // namespace

// A new array holds no storage and all its positions are null; the sized constructor fills with
// nulls, which own no object and so write nothing to the journal.
TEST(ConstRCPtrArray, NewArraysHoldNullElementsAndNoReferences)
{
    ConstArray empty;
    EXPECT_EQ(empty.GetCount(), 0u);
    EXPECT_EQ(empty.GetMaxCount(), 0x7FFFFFFFu);
    EXPECT_EQ(empty.GetData(), nullptr);
    EXPECT_EQ(empty.GetFirstPosition(), nullptr);
    EXPECT_EQ(empty.GetEndPosition(), nullptr);
    EXPECT_EQ(empty.GetLastPosition(), nullptr);
    EXPECT_EQ(empty.GetBeforeFirstPosition(), nullptr);
    EXPECT_EQ(empty.Clear(), 0);

    ProbeJournal journal;
    {
        ConstArray three(3u, 0u);
        EXPECT_EQ(NamesOf(three), (Strings{"null", "null", "null"}));
    }
    EXPECT_TRUE(journal.Entries().empty());
}

// With granularity 1 and no slack the capacity tracks the count exactly and a reserve of 8 is
// dropped at once. p ends at 2 references because the array released its own while RemoveLast
// moved one into out.
TEST(ConstRCPtrArray, StorageFollowsGranularityAndSlack)
{
    // Exact fit: the capacity always equals the count, and a reserve is given back at once.
    InspectedArray<1, 0> exact;
    Probe p(new CountedProbe("p"));
    for (int i = 0; i < 4; ++i)
        exact.Append(p);
    EXPECT_EQ(exact.CapacitySlots(), 4u);
    Probe out;
    exact.RemoveLast(out);
    EXPECT_EQ(exact.CapacitySlots(), 3u);
    exact.SetCount(0);
    EXPECT_EQ(exact.CapacitySlots(), 0u);
    EXPECT_EQ(exact.GetData(), nullptr);
    EXPECT_EQ((InspectedArray<1, 0>(0u, 8u).CapacitySlots()), 0u);
    EXPECT_EQ(p->Count(), 2); // the test and out

    // Steps of 16, shrinking only when more than 16 slots would stand empty.
    InspectedArray<16, 16> jobs;
    // 17 slots round up to the next multiple of 16, giving 32.
    jobs.SetCount(17);
    EXPECT_EQ(jobs.CapacitySlots(), 32u);
    jobs.SetCount(16);
    EXPECT_EQ(jobs.CapacitySlots(), 32u);
    // 15 slots would leave 17 of 32 empty, more than the slack of 16, so the block shrinks to 16;
    // at 16 exactly 16 stand empty and it stays.
    jobs.SetCount(15);
    EXPECT_EQ(jobs.CapacitySlots(), 16u);

    // The queues' rings: 256 slots in a block of exactly 256, growing by 256.
    InspectedArray<256, 256> ring(256u, 256u);
    EXPECT_EQ(ring.GetCount(), 256u);
    EXPECT_EQ(ring.CapacitySlots(), 256u);
    // 257 slots exceed 256 and round up to 512; back at 256, 256 empty slots are still within the
    // slack, at 255 they are not.
    ring.InsertItems(0, 1);
    EXPECT_EQ(ring.CapacitySlots(), 512u);
    ring.SetCount(256);
    EXPECT_EQ(ring.CapacitySlots(), 512u);
    ring.SetCount(255);
    EXPECT_EQ(ring.CapacitySlots(), 256u);
}

// Growing adds null slots, so C and D keep only the probes' own references; shrinking releases the
// dropped tail in index order.
TEST(ConstRCPtrArray, SetCountGrowsWithNullsAndReleasesTheTailInOrder)
{
    FourProbes probes;
    ConstArray array = ArrayOf<ConstArray>({probes.a, probes.b});
    EXPECT_EQ(array.SetCount(5), 5);
    EXPECT_EQ(NamesOf(array), (Strings{"A", "B", "null", "null", "null"}));
    EXPECT_EQ(probes.Counts(), (std::vector<int>{2, 2, 1, 1}));

    ConstArray three = ArrayOf<ConstArray>({probes.a, probes.b, probes.c});
    probes.journal.Clear();
    EXPECT_EQ(three.SetCount(1), 1);
    EXPECT_EQ(probes.journal.Entries(), (Strings{"release B", "release C"}));
    EXPECT_EQ(NamesOf(three), (Strings{"A"}));

    // D is held by the probes and by two slots, so clearing the array drops two references.
    ConstArray twice = ArrayOf<ConstArray>({probes.d, probes.d});
    EXPECT_EQ(probes.d->Count(), 3);
    EXPECT_EQ(twice.SetCount(0), 0);
    EXPECT_EQ(probes.d->Count(), 1);
}

TEST(ConstRCPtrArray, InsertItemsOpensNullSlots)
{
    struct Case
    {
        std::uint32_t index;
        std::uint32_t n;
        QZ::QZRESULT result;
        Strings after;
        bool asserts;
    };
    // The index may equal the count to insert at the end; a zero count succeeds even at index 9
    // past the end, while index 4 of 3 fails with a record.
    const Case cases[] = {
        {1, 2, 5, {"A", "null", "null", "B", "C"}, false},
        {0, 1, 4, {"null", "A", "B", "C"}, false},
        {3, 1, 4, {"A", "B", "C", "null"}, false},
        {9, 0, 3, {"A", "B", "C"}, false},
        {4, 1, QZ::kResultInvalidArgument, {"A", "B", "C"}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("InsertItems(" + std::to_string(c.index) + ", " + std::to_string(c.n) + ")");
        FourProbes probes;
        ConstArray array = ArrayOf<ConstArray>({probes.a, probes.b, probes.c});
        AssertionRecorder asserts;
        EXPECT_EQ(array.InsertItems(c.index, c.n), c.result);
        EXPECT_EQ(NamesOf(array), c.after);
        // Inserted slots are null and add no references, so only A, B and C keep the array's one.
        EXPECT_EQ(probes.Counts(), (std::vector<int>{2, 2, 2, 1}));
        // Fired tells whether a record with that path and number was captured.
        EXPECT_EQ(asserts.Fired(kConstPath, 152), c.asserts) << QZTest::Describe(asserts.Records());
    }
}

// The range leaves the array in one step; its elements are then released front to back, so a
// release sees the array without any of them.
TEST(ConstRCPtrArray, RemoveItemsReleasesEachElementAfterTheRangeHasLeft)
{
    FourProbes probes;
    ConstArray array = ArrayOf<ConstArray>({probes.a, probes.b, probes.c, probes.d});
    Strings seenAtRelease;
    // The hook runs when B is released and records what the array holds at that moment.
    probes.b->OnRelease([&](const CountedProbe&) { seenAtRelease = NamesOf(array); });
    probes.journal.Clear();

    EXPECT_EQ(array.RemoveItems(1, 2), 2);
    // The hook captures the array by reference; clearing it keeps B's later release, after the
    // array is gone, from reading it.
    probes.b->OnRelease(nullptr);
    EXPECT_EQ(NamesOf(array), (Strings{"A", "D"}));
    EXPECT_EQ(probes.journal.Entries(), (Strings{"release B", "release C"}));
    EXPECT_EQ(seenAtRelease, (Strings{"A", "D"}));
    // B and C are now held only by the probes.
    EXPECT_EQ(probes.Counts(), (std::vector<int>{2, 1, 1, 2}));
}

// Short ranges are held on the stack, long ones in a block: either way every element is released
// once, in index order, nulls release nothing, and a release may change the array it left (the
// count returned is the one the removal left).
TEST(ConstRCPtrArray, RemovingLongAndShortRangesReleasesInOrderAndToleratesChanges)
{
    struct Case
    {
        std::uint32_t size, index, n;
    };
    // Cases include removing the whole array, a range reaching the end and a single last element.
    const Case cases[] = {{5, 1, 3}, {40, 0, 40}, {40, 3, 33}, {1000, 10, 980}, {70, 69, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.size) + ": RemoveItems(" + std::to_string(c.index) + ", " + std::to_string(c.n) + ")");
        ProbeJournal journal;
        ConstArray array;
        Probe added(new CountedProbe("added", &journal));
        // The first non-null element of the range appends to the array while it goes.
        std::uint32_t first = c.index;
        // Skips indices that will hold null (i % 7 == 3) so the hook sits on a real probe; index 3
        // moves to 4.
        while (first % 7 == 3)
            ++first;
        // The hook stays disarmed while the array is built, because releasing the local probe at
        // the end of each loop round would otherwise fire it.
        bool armed = false;
        Strings seen;
        for (std::uint32_t i = 0; i < c.size; ++i)
        {
            Probe probe(i % 7 == 3 ? nullptr : new CountedProbe(std::to_string(i), &journal));
            if (i == first)
                probe->OnRelease([&](const CountedProbe&) {
                    // One-shot: the hook fires only on the first release after arming.
                    if (!armed)
                        return;
                    armed = false;
                    array.Append(added);
                    seen = NamesOf(array);
                });
            array.Append(probe);
        }
        journal.Clear();
        armed = true;

        // The result is the count the removal left, size - n, without the element the hook
        // appended.
        EXPECT_EQ(array.RemoveItems(c.index, c.n), static_cast<QZ::QZRESULT>(c.size - c.n));

        Strings expected;
        Strings kept;
        for (std::uint32_t i = 0; i < c.size; ++i)
        {
            const bool removed = i >= c.index && i < c.index + c.n;
            // Removed null slots release nothing; they get empty placeholders that are erased
            // below.
            if (i % 7 == 3)
                kept.push_back(removed ? std::string() : "null");
            else if (removed)
                expected.insert(expected.end(), {"release " + std::to_string(i), "delete " + std::to_string(i)});
            else
                kept.push_back(std::to_string(i));
        }
        kept.erase(std::remove(kept.begin(), kept.end(), std::string()), kept.end());
        EXPECT_EQ(journal.Entries(), expected);
        Strings keptAndAdded = kept;
        keptAndAdded.push_back("added");
        EXPECT_EQ(seen, keptAndAdded);
        EXPECT_EQ(NamesOf(array), keptAndAdded);
        // added is held by the test and by the one slot the hook appended.
        EXPECT_EQ(added->Count(), 2);
    }
}

TEST(ConstRCPtrArray, RemovalPastTheEndThrowsBeforeRemovingAnything)
{
    struct Case
    {
        std::uint32_t index;
        std::uint32_t n;
    };
    // Each range ends past the count of 4, directly or because index + n wraps around 32 bits, as
    // with 1 + 0xFFFFFFFF = 0.
    const Case cases[] = {{2, 5}, {4, 1}, {0, 5}, {1, 0xFFFFFFFFu}, {0xFFFFFFFFu, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("RemoveItems(" + std::to_string(c.index) + ", " + std::to_string(c.n) + ")");
        FourProbes probes;
        ConstArray array = ArrayOf<ConstArray>({probes.a, probes.b, probes.c, probes.d});
        probes.journal.Clear();
        try
        {
            array.RemoveItems(c.index, c.n);
            ADD_FAILURE() << "no exception";
        }
        catch (const std::out_of_range& error)
        {
            EXPECT_STREQ(error.what(), "Out of Range :  : QZFramework/Utilities/Storage/ConstRCPtrArray : Line 217");
        }
        // Nothing was removed or released before the throw.
        EXPECT_EQ(NamesOf(array), (Strings{"A", "B", "C", "D"}));
        EXPECT_TRUE(probes.journal.Entries().empty());
    }

    // Nothing to remove is no failure, wherever it is.
    ConstArray empty;
    EXPECT_EQ(empty.RemoveItems(7, 0), 0);
}

// The null slot releases nothing; each probe is released and deleted before the next one is
// touched.
TEST(ConstRCPtrArray, DestructionReleasesFrontToBackExactlyOnce)
{
    ProbeJournal journal;
    {
        ConstArray array;
        array.Append(Probe(new CountedProbe("A", &journal)));
        array.Append(Probe());
        array.Append(Probe(new CountedProbe("B", &journal)));
        array.Append(Probe(new CountedProbe("C", &journal)));
        // Discards the entries the probes logged while the array was built.
        journal.Clear();
    }
    EXPECT_EQ(journal.Entries(),
              (Strings{"release A", "delete A", "release B", "delete B", "release C", "delete C"}));
}

TEST(ConstRCPtrArray, ReadOnlyViewOperations)
{
    FourProbes probes;
    AssertionRecorder asserts;

    // InsertAt stores with one reference; a bad index takes none.
    ConstArray array = ArrayOf<ConstArray>({probes.a, probes.b});
    // InsertAt returns the index it stored at and takes one reference; a bad index takes none.
    EXPECT_EQ(array.InsertAt(1, probes.c), 1);
    EXPECT_EQ(array.InsertAt(4, probes.d), QZ::kResultInvalidArgument);
    EXPECT_TRUE(asserts.Fired(kConstPath, 152));
    EXPECT_EQ(NamesOf(array), (Strings{"A", "C", "B"}));
    EXPECT_EQ(probes.Counts(), (std::vector<int>{2, 2, 2, 1}));

    // Swap exchanges the stored pointers without touching a count.
    EXPECT_EQ(array.Swap(0, 2), 0);
    EXPECT_EQ(array.Swap(1, 1), 0);
    EXPECT_EQ(NamesOf(array), (Strings{"B", "C", "A"}));
    EXPECT_EQ(array.Swap(0, 3), QZ::kResultInvalidArgument);
    EXPECT_EQ(probes.Counts(), (std::vector<int>{2, 2, 2, 1}));

    // RemoveAt moves the reference out after releasing out's previous object.
    ConstProbe out(probes.d);
    probes.journal.Clear();
    // Returns the count left, 2; out's reference to D is released, and B's reference moves from
    // the array to out, so no count changes.
    EXPECT_EQ(array.RemoveAt(0, out), 2);
    EXPECT_EQ(out.Get(), probes.b.Get());
    EXPECT_EQ(probes.journal.Entries(), (Strings{"release D"}));
    EXPECT_EQ(probes.Counts(), (std::vector<int>{2, 2, 2, 1}));

    EXPECT_THROW(array.RemoveAt(2, out), std::out_of_range);
    EXPECT_EQ(out.Get(), probes.b.Get());

    // RemoveLast on an empty array still empties out.
    ConstArray empty;
    // An empty array fails with a record and still empties out, dropping B to the probes' one
    // reference.
    EXPECT_EQ(empty.RemoveLast(out), QZ::kResultFailed);
    EXPECT_TRUE(asserts.Fired(kConstPath, 137));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(probes.b->Count(), 1);
}

TEST(ConstRCPtrArray, InsertingAnElementOfTheSameArrayKeepsItAlive)
{
    // The value refers into the storage that the insertion reallocates.
    FourProbes probes;
    ConstArray array = ArrayOf<ConstArray>({probes.a, probes.b});
    // GetAt(1) refers into the array's own storage; B ends with three references: the probes and
    // two slots.
    EXPECT_EQ(array.InsertAt(0, array.GetAt(1)), 0);
    EXPECT_EQ(NamesOf(array), (Strings{"B", "A", "B"}));
    EXPECT_EQ(probes.b->Count(), 3);
}
