/*
 * Tests the reference-counted array of counted CountedProbe pointers. Slots filled by index hold
 * references, and elements are released only when the array's last holder lets go. The name serves
 * as the text form through either base. Copy, undo and out-of-range removal throw the object
 * base's exceptions. FourProbes supplies named probes and a journal of releases, and NamesOf lists
 * element names, with "null" for empty slots.
 */
#include "QZFramework/Utilities/Storage/LRCPtrArray.h"

#include "QZFramework/ObjectBase/Exception.h"

#include "CountedProbe.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using QZTest::CountedProbe;
using QZTest::FourProbes;
using QZTest::NamesOf;

namespace {

using Probe = QZ::RCPtr<CountedProbe>;
using List = QZ::LRCPtrArray<CountedProbe, 1u, 0u>;
using Strings = std::vector<std::string>;

} // namespace

// List(3u, 0u) starts with three null slots. Dropping the first of two holders releases nothing.
// Dropping the second releases A and then B. survivor keeps B alive with count 2: probes.b plus
// survivor.
TEST(LRCPtrArray, SharedListFilledByIndexReleasesItsElementsWithTheLastHolder)
{
    FourProbes probes;
    QZ::RCPtr<List> list(new List(3u, 0u));
    EXPECT_EQ(list->GetCount(), 3u);
    EXPECT_EQ(NamesOf(*list), (Strings{"null", "null", "null"}));

    list->GetAt(0) = probes.a;
    list->GetAt(2) = probes.b;
    EXPECT_EQ(NamesOf(*list), (Strings{"A", "null", "B"}));
    EXPECT_EQ(list->GetCount(), 3u);

    QZ::RCPtr<List> secondHolder(list);
    EXPECT_EQ(list->RefCount.Get(), 2);
    probes.journal.Clear();
    list = QZ::RCPtr<List>();
    EXPECT_TRUE(probes.journal.Entries().empty());

    Probe survivor(probes.b);
    secondHolder = QZ::RCPtr<List>();
    EXPECT_EQ(probes.journal.Entries(), (Strings{"release A", "release B"}));
    EXPECT_EQ(probes.a->Count(), 1);
    EXPECT_EQ(survivor->Count(), 2);
}

TEST(LRCPtrArray, NameIsTheTextFormThroughEitherBase)
{
    QZ::RCPtr<List> list(new List(2u, 0u));
    EXPECT_TRUE(list->ToString().IsEmpty());
    list->mName = QZ::StringT<char, unsigned short>("lookList");
    const QZ::LRefCountedObject& asObject = *list;
    EXPECT_TRUE(asObject.ToString() == "lookList");
    EXPECT_TRUE(list->ToString() == "lookList");
}

// CreateCopy and Undo throw std::logic_error and leave the element count, the array's reference
// count and A's count of 2 (probes.a plus the slot) unchanged. RemoveAt(1) on a one-element array
// throws an ExceptionBase.
TEST(LRCPtrArray, CopyAndUndoThrowTheObjectBaseTexts)
{
    FourProbes probes;
    QZ::RCPtr<List> list(new List(1u, 0u));
    list->GetAt(0) = probes.a;
    try
    {
        list->CreateCopy();
        ADD_FAILURE() << "no exception";
    }
    catch (const std::logic_error& error)
    {
        EXPECT_STREQ(error.what(), "Logic Error : CreateCopy() not implemented for RefCountedObject :  : "
                                   "QZFramework/ObjectBase/RefCountedObject : Line 274");
    }
    EXPECT_THROW(list->Undo(), std::logic_error);
    EXPECT_EQ(list->GetCount(), 1u);
    EXPECT_EQ(list->RefCount.Get(), 1);
    EXPECT_EQ(probes.a->Count(), 2);

    // Array failures are RCPtrArray's.
    Probe out;
    try
    {
        list->RemoveAt(1, out);
        ADD_FAILURE() << "no exception";
    }
    catch (const QZ::ExceptionBase& error)
    {
        EXPECT_STREQ(error.What(), "Out of Range :  : QZFramework/Utilities/Storage/RCPtrArray : Line 175");
    }
}
