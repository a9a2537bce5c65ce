/*
 * Exercises QZ::RCPtrArray of CountedProbe pointers and its const view ConstRCPtrArray, checking
 * element order and, through each probe's count and release journal, how many references each
 * operation takes or gives back. QZTest::FourProbes supplies probes A to D at a baseline count of
 * 1, so a count of 2 means one array reference; Counts() lists them in A, B, C, D order.
 * AssertionRecorder captures framework assertions by path and position, so failing calls can be
 * checked without stopping the test. Exclusive probes and BadCopyProbe drive the copy-on-store
 * path and the cleanup when that copy fails.
 */
#include "QZFramework/Utilities/Storage/RCPtrArray.h"

#include "QZFramework/Utilities/Storage/QZArray.h"

#include "AssertionRecorder.h"
#include "CountedProbe.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

using QZTest::ArrayOf;
using QZTest::AssertionRecorder;
using QZTest::CountedProbe;
using QZTest::NamesOf;
using QZTest::ProbeJournal;

namespace {

using Probe = QZ::RCPtr<CountedProbe>;
using ConstProbe = QZ::ConstRCPtr<CountedProbe>;
using Array = QZ::RCPtrArray<CountedProbe>;
using ConstView = QZ::ConstRCPtrArray<CountedProbe>;
using Strings = std::vector<std::string>;

// Path the recorder reports for assertions raised by RCPtrArray itself rather than by
// ConstRCPtrArray.
const char* const kPath = "QZFramework/Utilities/Storage/RCPtrArray";

// Walks an iterable from one iterator to another and names what it meets.
template <class Iterator>
Strings Walk(Iterator from, Iterator to)
{
    Strings names;
    // A null element is named "null", so nulls show up in the expected lists.
    for (; from != to; ++from)
        names.push_back(*from ? (*from)->Name() : "null");
    return names;
}

// A probe whose copy is not a probe: taking a second reference to an exclusive one fails.
class BadCopyProbe : public CountedProbe
{
public:
    using CountedProbe::CountedProbe;
    // Returns a plain base object instead of a CountedProbe, so storing an exclusive BadCopyProbe
    // cannot yield a probe; the failed-copy test expects std::logic_error.
    QZ::RCPtr<QZ::LRefCountedObject> CreateCopy() const override
    {
        return QZ::RCPtr<QZ::LRefCountedObject>(new QZ::LRefCountedObject());
    }
};

} // namespace

TEST(RCPtrArray, InsertAtTakesOneReferenceOrNone)
{
    // One InsertAt call into [A, B]: the index, the expected return, the resulting names and D's
    // count afterwards.
    struct Case
    {
        std::uint32_t index;
        QZ::QZRESULT result;
        Strings after;
        int dCount;
    };
    // Indices 0 to 2 succeed because inserting at the count (2) appends, and the result is the
    // index used. Index 3 and 0xFFFFFFFF lie past the end, so they fail without taking a reference
    // and D stays at 1.
    const Case cases[] = {
        {0, 0, {"D", "A", "B"}, 2},
        {1, 1, {"A", "D", "B"}, 2},
        {2, 2, {"A", "B", "D"}, 2},
        {3, QZ::kResultInvalidArgument, {"A", "B"}, 1},
        {0xFFFFFFFFu, QZ::kResultInvalidArgument, {"A", "B"}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("InsertAt(" + std::to_string(c.index) + ")");
        // Fresh probes and a fresh array for each case, so no count carries over from one case to
        // the next.
        QZTest::FourProbes probes;
        Array array = ArrayOf<Array>({probes.a, probes.b});
        AssertionRecorder asserts;
        EXPECT_EQ(array.InsertAt(c.index, probes.d), c.result);
        EXPECT_EQ(NamesOf(array), c.after);
        EXPECT_EQ(probes.d->Count(), c.dCount);
        // The ConstRCPtrArray assertion is expected exactly when the result is negative, that is,
        // for the failing cases.
        EXPECT_EQ(asserts.Fired("QZFramework/Utilities/Storage/ConstRCPtrArray", 152), c.result < 0);
    }

    QZTest::FourProbes probes;
    Array array = ArrayOf<Array>({probes.a});
    // A null pointer is a valid element and takes no reference.
    EXPECT_EQ(array.InsertAt(0, Probe()), 0);
    EXPECT_EQ(NamesOf(array), (Strings{"null", "A"}));
    // Append returns the position of the new element: 2 in the two-element array, then 3. Storing
    // D twice takes two references, so D's count reaches 3.
    EXPECT_EQ(array.Append(probes.d), 2);
    EXPECT_EQ(array.Append(probes.d), 3);
    EXPECT_EQ(probes.d->Count(), 3);
}

TEST(RCPtrArray, RemoveAtMovesTheReferenceAndNamesTheViewWhenOutOfRange)
{
    QZTest::FourProbes probes;
    Array array = ArrayOf<Array>({probes.a, probes.b});
    // out starts by holding C (count 2), so the test can see when out's old object is released
    // relative to the change in the array.
    Probe out(probes.c);
    Strings seenAtRelease;
    // The callback takes a snapshot of the array at the moment C is released.
    probes.c->OnRelease([&](const CountedProbe&) { seenAtRelease = NamesOf(array); });
    probes.journal.Clear();

    // RemoveAt returns the remaining count. A's reference moves from the array into out, so A
    // stays at 2 and the journal records only C.
    EXPECT_EQ(array.RemoveAt(0, out), 1);
    // Cleared so that no later release of C calls back into the array or overwrites the snapshot.
    probes.c->OnRelease(nullptr);
    EXPECT_EQ(out.Get(), probes.a.Get());
    EXPECT_EQ(seenAtRelease, (Strings{"A", "B"})); // out's old object goes before the array changes
    EXPECT_EQ(probes.journal.Entries(), (Strings{"release C"}));
    EXPECT_EQ(probes.Counts(), (std::vector<int>{2, 2, 1, 1}));
    EXPECT_EQ(NamesOf(array), (Strings{"B"}));

    // A removed null leaves out empty.
    array.InsertAt(0, Probe());
    // Removing the null at 0 from [null, B] releases A from out and leaves out null, so A drops to
    // 1.
    EXPECT_EQ(array.RemoveAt(0, out), 1);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(probes.a->Count(), 1);

    struct Case
    {
        bool throughConstView;
        std::uint32_t index;
        const char* text;
    };
    // Both 1 and 0xFFFFFFFF lie past the single remaining element. The exception text names the
    // class that threw, which differs per view.
    const Case cases[] = {
        {false, 1, "Out of Range :  : QZFramework/Utilities/Storage/RCPtrArray : Line 175"},
        {false, 0xFFFFFFFFu, "Out of Range :  : QZFramework/Utilities/Storage/RCPtrArray : Line 175"},
        {true, 1, "Out of Range :  : QZFramework/Utilities/Storage/ConstRCPtrArray : Line 217"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Both out parameters point at D, so any change to them shows after the throw.
        Probe held(probes.d);
        ConstProbe constHeld(probes.d);
        try
        {
            if (c.throughConstView)
                static_cast<ConstView&>(array).RemoveAt(c.index, constHeld);
            else
                array.RemoveAt(c.index, held);
            ADD_FAILURE() << "no exception";
        }
        catch (const QZ::ExceptionBase& error)
        {
            EXPECT_STREQ(error.What(), c.text);
        }
        // A throwing RemoveAt leaves the out parameter and the array untouched.
        EXPECT_EQ(held.Get(), probes.d.Get());
        EXPECT_EQ(constHeld.Get(), probes.d.Get());
        EXPECT_EQ(NamesOf(array), (Strings{"B"}));
    }
}

TEST(RCPtrArray, RemoveLastMovesOrAssertsPerView)
{
    QZTest::FourProbes probes;
    Array array = ArrayOf<Array>({probes.a, probes.b});
    Probe out;
    // Returns the remaining count (1) and moves B into out, so B is at 2: FourProbes plus out.
    EXPECT_EQ(array.RemoveLast(out), 1);
    EXPECT_EQ(out.Get(), probes.b.Get());
    EXPECT_EQ(probes.b->Count(), 2);

    // Emptying the array releases A, leaving nothing to remove.
    array.SetCount(0);
    AssertionRecorder asserts;
    // On an empty array RemoveLast fails but still clears out, which drops B back to 1.
    EXPECT_EQ(array.RemoveLast(out), QZ::kResultFailed);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(probes.b->Count(), 1);
    ConstProbe constOut(probes.c);
    // The const view fails the same way and clears its out parameter too. It records its assertion
    // under its own path, so two records are expected in call order.
    EXPECT_EQ(static_cast<ConstView&>(array).RemoveLast(constOut), QZ::kResultFailed);
    EXPECT_EQ(constOut, nullptr);
    EXPECT_EQ(asserts.Records(), (std::vector<AssertionRecorder::Record>{
                                     {kPath, 124}, {"QZFramework/Utilities/Storage/ConstRCPtrArray", 137}}));
}

TEST(RCPtrArray, SwapThroughEitherViewKeepsEveryCount)
{
    QZTest::FourProbes probes;
    Array array = ArrayOf<Array>({probes.a, probes.b, probes.c});
    EXPECT_EQ(array.Swap(0, 2), 0);
    EXPECT_EQ(NamesOf(array), (Strings{"C", "B", "A"}));
    EXPECT_EQ(static_cast<ConstView&>(array).Swap(0, 2), 0);
    EXPECT_EQ(NamesOf(array), (Strings{"A", "B", "C"}));
    // Swapping a slot with itself succeeds. An index equal to the count, on either side, is
    // rejected and the order stays unchanged.
    EXPECT_EQ(array.Swap(1, 1), 0);
    EXPECT_EQ(array.Swap(0, 3), QZ::kResultInvalidArgument);
    EXPECT_EQ(array.Swap(3, 0), QZ::kResultInvalidArgument);
    EXPECT_EQ(NamesOf(array), (Strings{"A", "B", "C"}));
    // Swaps exchange stored pointers only, so A, B and C each keep exactly one array reference.
    EXPECT_EQ(probes.Counts(), (std::vector<int>{2, 2, 2, 1}));
}

TEST(RCPtrArray, PositionsAndIteration)
{
    QZTest::FourProbes probes;
    // The null in the middle checks that positions and iterators pass over null elements.
    Array array = ArrayOf<Array>({probes.a, Probe(), probes.b});
    Probe* first = array.GetFirstPosition();
    EXPECT_EQ(first, array.GetData());
    EXPECT_EQ(array.GetLastPosition(), first + 2);
    EXPECT_EQ(array.GetEndPosition(), first + 3);
    // Positions are raw element pointers: before-first is one below the data and end is one past
    // the last element.
    EXPECT_EQ(array.GetBeforeFirstPosition(), first - 1);
    // MovePosition clamps instead of leaving the range. Moving back 5 from first stops at
    // before-first, and moving forward 7 from last stops at end.
    EXPECT_EQ(array.MovePosition(first, -5), first - 1);
    EXPECT_EQ(array.MovePosition(array.GetLastPosition(), 7), first + 3);
    EXPECT_EQ(array.MovePosition(first, 1), first + 1);
    EXPECT_EQ(&array.GetValueAt(first + 2), first + 2);

    EXPECT_EQ(Walk(array.Begin(), array.End()), (Strings{"A", "null", "B"}));
    EXPECT_EQ(Walk(array.RBegin(), array.REnd()), (Strings{"B", "null", "A"}));
    const ConstView& view = array;
    EXPECT_EQ(Walk(view.Begin(), view.End()), (Strings{"A", "null", "B"}));
    EXPECT_EQ(static_cast<const void*>(view.GetData()), static_cast<const void*>(array.GetData()));
    // Taking positions and iterating take no references.
    EXPECT_EQ(probes.Counts(), (std::vector<int>{2, 2, 1, 1}));

    Array empty;
    // On an empty array MovePosition returns null whatever position it is given.
    EXPECT_EQ(empty.MovePosition(first, 1), nullptr);
    EXPECT_TRUE(empty.Begin() == empty.End());
    EXPECT_TRUE(empty.RBegin() == empty.REnd());
}

TEST(RCPtrArray, BulkOperationsTakeOneReferencePerElement)
{
    QZTest::FourProbes probes;
    Array target = ArrayOf<Array>({probes.a});
    // AppendAll returns the new count, and appending an empty array leaves it at 1.
    EXPECT_EQ(target.AppendAll(Array()), 1);
    EXPECT_EQ(target.AppendAll(ArrayOf<Array>({probes.d, Probe(), probes.c})), 4);
    EXPECT_EQ(NamesOf(target), (Strings{"A", "D", "null", "C"}));
    // The temporary source is gone by now, so each appended probe keeps only target's reference: D
    // and C at 2, and B untouched at 1.
    EXPECT_EQ(probes.Counts(), (std::vector<int>{2, 1, 2, 2}));

    Array doubled = ArrayOf<Array>({probes.a, probes.b});
    // Self-append through AppendAll and AppendArray must use only the two elements present before
    // the call, giving A, B, A, B.
    EXPECT_EQ(doubled.AppendAll(doubled), 4);
    EXPECT_EQ(NamesOf(doubled), (Strings{"A", "B", "A", "B"}));
    Array viaData = ArrayOf<Array>({probes.a, probes.b});
    EXPECT_EQ(viaData.AppendArray(viaData), 4);
    EXPECT_EQ(NamesOf(viaData), NamesOf(doubled));

    Array assigned = ArrayOf<Array>({probes.a, probes.b, probes.c});
    const Array source = ArrayOf<Array>({probes.d, probes.b});
    const std::vector<int> before = probes.Counts();
    probes.journal.Clear();
    EXPECT_EQ(assigned.Assign(source), 2);
    // Assign releases each old element in order, including B, which the source then puts back. So
    // B's net count is unchanged, while A and C each lose one and D gains one.
    EXPECT_EQ(probes.journal.Entries(), (Strings{"release A", "release B", "release C"}));
    EXPECT_EQ(probes.Counts(), (std::vector<int>{before[0] - 1, before[1], before[2] - 1, before[3] + 1}));
    EXPECT_EQ(NamesOf(assigned), (Strings{"D", "B"}));
}

TEST(RCPtrArray, CopiesHoldTheirOwnReferences)
{
    QZTest::FourProbes probes;
    Array source = ArrayOf<Array>({probes.a, Probe(), probes.b});
    {
        Array copy(source);
        EXPECT_EQ(NamesOf(copy), (Strings{"A", "null", "B"}));
        // The copy takes its own reference to each non-null element, raising A and B from 2 to 3.
        EXPECT_EQ(probes.Counts(), (std::vector<int>{3, 3, 1, 1}));

        Array target = ArrayOf<Array>({probes.c});
        probes.journal.Clear();
        target = source;
        // Copy assignment releases target's old C and references A and B again, bringing them to
        // 4.
        EXPECT_EQ(probes.journal.Entries(), (Strings{"release C"}));
        EXPECT_EQ(NamesOf(target), (Strings{"A", "null", "B"}));

        // Building from the IIterable interface takes one more reference per element, bringing A
        // and B to 5.
        const Array built(static_cast<const QZ::IIterable<Probe>&>(source));
        EXPECT_EQ(NamesOf(built), (Strings{"A", "null", "B"}));
        EXPECT_EQ(probes.Counts(), (std::vector<int>{5, 5, 1, 1}));
    }
    // Leaving the scope destroys copy, target and built, which gives back all three extra
    // references.
    EXPECT_EQ(probes.Counts(), (std::vector<int>{2, 2, 1, 1}));
    EXPECT_EQ(NamesOf(source), (Strings{"A", "null", "B"}));
}

TEST(RCPtrArray, AssigningAnArrayToItselfChangesNothing)
{
    QZTest::FourProbes probes;
    Array array = ArrayOf<Array>({probes.a, probes.b});
    probes.journal.Clear();
    Array& alias = array;
    array = alias;
    // Self-assignment through operator=, through Assign and through the const view's Assign
    // neither releases nor takes references, and Assign still returns 2.
    EXPECT_EQ(array.Assign(array), 2);
    EXPECT_EQ(static_cast<ConstView&>(array).Assign(static_cast<ConstView&>(array)), 2);
    EXPECT_EQ(NamesOf(array), (Strings{"A", "B"}));
    EXPECT_TRUE(probes.journal.Entries().empty());
    EXPECT_EQ(probes.Counts(), (std::vector<int>{2, 2, 1, 1}));
}

TEST(RCPtrArray, ExclusiveObjectsAreCopiedOnStoreAndMovedOnRemoval)
{
    ProbeJournal journal;
    Probe exclusive(new CountedProbe("E", &journal));
    // An exclusive probe is stored as a copy rather than shared, and the copy's name gains a
    // prime.
    exclusive->SetExclusive(true);

    Array array;
    array.Append(exclusive);
    ASSERT_EQ(array.GetCount(), 1u);
    EXPECT_EQ(array.GetAt(0)->Name(), "E'");
    // The array holds the copy E', so the original keeps only its own reference.
    EXPECT_EQ(exclusive->Count(), 1);

    // Once the stored copy is also exclusive, AppendAll copies it again (E''), and array's E'
    // keeps a single reference.
    array.GetAt(0)->SetExclusive(true);
    Array other;
    other.AppendAll(array);
    EXPECT_EQ(other.GetAt(0)->Name(), "E''");
    EXPECT_EQ(array.GetAt(0)->Count(), 1);

    // Removal moves the stored object itself, however exclusive.
    Probe out;
    // Removal hands over the stored object itself, not a further copy.
    array.RemoveAt(0, out);
    EXPECT_EQ(out->Name(), "E'");
    EXPECT_EQ(out->Count(), 1);
}

TEST(RCPtrArray, AFailedCopyReleasesWhatItHadTaken)
{
    ProbeJournal journal;
    Array source;
    source.Append(Probe(new CountedProbe("A", &journal)));
    Probe bad(new BadCopyProbe("Z", &journal));
    source.Append(bad);
    // Exclusive while shared: the copy's reference asks for a copy, which is no probe.
    bad->Shareable = false;
    journal.Clear();

    // The copy had already taken A when storing Z failed. The journal shows Z given back first,
    // then A, and both counts return to their values before the copy.
    EXPECT_THROW(Array copy(source), std::logic_error);
    // Restored right away, so the rest of the test and the destruction of source and bad see Z
    // shareable again.
    bad->Shareable = true;
    EXPECT_EQ(journal.Entries(), (Strings{"release Z", "release A"}));
    EXPECT_EQ(source.GetAt(0)->Count(), 1);
    EXPECT_EQ(bad->Count(), 2);
}

TEST(RCPtrArray, BothViewsShareOneStorage)
{
    QZTest::FourProbes probes;
    Array array = ArrayOf<Array>({probes.a, probes.b});
    ConstView& view = array;
    QZ::IArray<ConstProbe>& constInterface = array;
    EXPECT_EQ(view.GetCount(), 2u);
    // Growing through the IArray<ConstProbe> interface changes the one storage, so array sees 3 at
    // once.
    EXPECT_EQ(constInterface.SetCount(3), 3);
    EXPECT_EQ(array.GetCount(), 3u);
    // Shrinking to 1 through the view drops B and the added slots, releasing B's array reference.
    EXPECT_EQ(view.SetCount(1), 1);
    EXPECT_EQ(NamesOf(array), (Strings{"A"}));
    EXPECT_EQ(probes.Counts(), (std::vector<int>{2, 1, 1, 1}));
}

TEST(RCPtrArray, PointerArraysAsElementsOfAValueArray)
{
    QZTest::FourProbes probes;
    {
        QZ::Array<Array> rows;
        rows.Append(ArrayOf<Array>({probes.a, probes.b}));
        rows.Append(ArrayOf<Array>({probes.c}));
        // Each inner array holds one reference per probe, and the outer QZ::Array adds none.
        EXPECT_EQ(probes.Counts(), (std::vector<int>{2, 2, 2, 1}));

        // Moving rows copies them and gives the old references back.
        rows.InsertAt(0, ArrayOf<Array>({probes.d}));
        EXPECT_EQ(rows.Swap(1, 2), 0);
        EXPECT_EQ(NamesOf(rows.GetAt(0)), (Strings{"D"}));
        EXPECT_EQ(NamesOf(rows.GetAt(1)), (Strings{"C"}));
        EXPECT_EQ(NamesOf(rows.GetAt(2)), (Strings{"A", "B"}));
        // After the insert at 0 and the swap, the rows are D, C, [A, B], and every probe has
        // exactly two references, so moving rows leaves no stray references.
        EXPECT_EQ(probes.Counts(), (std::vector<int>{2, 2, 2, 2}));

        Array removed;
        rows.RemoveAt(0, removed);
        EXPECT_EQ(NamesOf(removed), (Strings{"D"}));
        // Removing the row moves it into removed, so D stays at 2.
        EXPECT_EQ(probes.Counts(), (std::vector<int>{2, 2, 2, 2}));
    }
    // Destroying rows and removed brings every probe back to its baseline of 1.
    EXPECT_EQ(probes.Counts(), (std::vector<int>{1, 1, 1, 1}));
}
