/*
 * Tests the parameter cache: its slot count, the refusal of out-of-range indexes, the result codes
 * of SetValue and GetValue, when the change hook runs, and how sub-keyed writes turn a slot into a
 * list sorted by sub-key. RecordingCache logs each hook call and then defers to the base, so
 * results are unchanged.
 */
#include "DeviceControl/GeneratedCode/Engine/Inc/ParamCache.h"

#include <gtest/gtest.h>

#include <vector>

using QZ::ParamDescriptor;
using QZ::Variant;

namespace {

// Records the change hook's calls.
class RecordingCache : public LParamCache
{
public:
    QZ::QZRESULT OnValueChanged(std::uint32_t index, const Variant& stored) override
    {
        changes.push_back({index, stored});
        // Forwarding keeps the base hook's result as the result of SetValue.
        return LParamCache::OnValueChanged(index, stored);
    }
    struct Change
    {
        std::uint32_t index;
        Variant stored;
    };
    std::vector<Change> changes;
};

Variant List(std::initializer_list<Variant> items)
{
    // SetArray takes a pointer and a count, so the items are first copied into a vector.
    std::vector<Variant> copy(items);
    Variant v;
    v.SetArray(copy.data(), static_cast<unsigned>(copy.size()));
    return v;
}

} // namespace

TEST(ParamCacheTest, IndexesOutsideTheCacheAreRefused)
{
    QZ::RCPtr<LParamCache> cache(new LParamCache());
    // With 188 slots the valid indexes run 0 to 187, so 188 and any negative index are refused
    // with -1.
    EXPECT_EQ(cache->GetCount(), 188u);
    for (std::int32_t id : {188, -5, -1}) {
        // Starting out as 3 shows that a refused read clears it to none.
        Variant out(3);
        EXPECT_EQ(cache->SetValue(ParamDescriptor(id), Variant(1), true), -1) << id;
        EXPECT_EQ(cache->GetValue(ParamDescriptor(id), out), -1) << id;
        EXPECT_EQ(out.GetType(), Variant::T_NONE) << id;
    }
    Variant out(3);
    EXPECT_EQ(cache->GetValue(ParamDescriptor(187), out), 0);
    EXPECT_EQ(out.GetType(), Variant::T_NONE); // empty until a value is stored
}

TEST(ParamCacheTest, SetReportsChangesAndRunsTheHookOnlyForThem)
{
    QZ::RCPtr<RecordingCache> cache(new RecordingCache());
    struct Step
    {
        ParamDescriptor at;
        Variant value;
        bool notify;
        std::int32_t result;
        std::size_t hookCalls;
    };
    // Each row gives the expected result (0 changed, 1 equal) and the running total of hook calls.
    // For example, the second row rewrites 1 and returns 1 with the total still at 1.
    const Step steps[] = {
        {ParamDescriptor(4), Variant(1), true, 0, 1},
        {ParamDescriptor(4), Variant(1), true, 1, 1},  // equal: no hook
        {ParamDescriptor(4), Variant(1u), true, 0, 2}, // another type code is a change
        {ParamDescriptor(4), Variant(2), false, 0, 2}, // changed, hook not asked for
        {ParamDescriptor(9, Variant(10u)), Variant(5), true, 0, 3},
        {ParamDescriptor(9, Variant(2u)), Variant(6), true, 0, 4},
        {ParamDescriptor(9, Variant(2u)), Variant(6), true, 1, 4},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(cache->SetValue(s.at, s.value, s.notify), s.result);
        EXPECT_EQ(cache->changes.size(), s.hookCalls);
    }
    EXPECT_EQ(cache->changes[0].index, 4u);
    EXPECT_TRUE(cache->changes[0].stored == Variant(1));

    // The sub-keyed slot holds a list sorted by sub-key; an empty sub-key reads it whole.
    Variant whole;
    ASSERT_EQ(cache->GetValue(ParamDescriptor(9), whole), 0);
    // Sub-key 10 was written first, yet entry 0 has sub-key 2, which shows the entries are sorted.
    QZ::ParamValues list(whole);
    ASSERT_EQ(list.GetListEntryCount(), 2u);
    QZ::ParamValue first;
    ASSERT_EQ(list.GetEntry(0, first), 0);
    EXPECT_TRUE(first.mSubKey == Variant(2u));
    // The hook is given the whole list, not just the single entry that was written.
    EXPECT_TRUE(cache->changes.back().stored == whole);

    Variant out;
    EXPECT_EQ(cache->GetValue(ParamDescriptor(9, Variant(10u)), out), 0);
    EXPECT_TRUE(out == Variant(5));
    // A sub-key that is not in the list returns 1 and clears out.
    EXPECT_EQ(cache->GetValue(ParamDescriptor(9, Variant(3u)), out), 1);
    EXPECT_EQ(out.GetType(), Variant::T_NONE);

    // A single value is replaced by a one-entry list at the first sub-keyed write.
    EXPECT_EQ(cache->SetValue(ParamDescriptor(4, Variant(1u)), Variant(7), false), 0);
    // Slot 4 held the plain value 2, and the sub-keyed write replaced it with a one-entry list.
    ASSERT_EQ(cache->GetValue(ParamDescriptor(4), whole), 0);
    EXPECT_EQ(whole.GetListEntryCount(), 1u);
}

TEST(ParamCacheTest, AMalformedSlotListFailsGetAndSetAndStaysAsItWas)
{
    QZ::RCPtr<LParamCache> cache(new LParamCache());
    // An entry of two items where three belong, stored as a plain value.
    const Variant damaged = List({List({Variant(1), Variant(2)})});
    // A write without a sub-key stores the damaged list as given, without checking its shape.
    ASSERT_EQ(cache->SetValue(ParamDescriptor(5), damaged, false), 0);
    Variant out(1);
    EXPECT_EQ(cache->GetValue(ParamDescriptor(5, Variant(1u)), out), QZ::kParamListEntryShape);
    EXPECT_EQ(out.GetType(), Variant::T_NONE);
    // The refused write leaves the slot as it was, as the read that follows confirms.
    EXPECT_EQ(cache->SetValue(ParamDescriptor(5, Variant(1u)), Variant(3), true), -1);
    ASSERT_EQ(cache->GetValue(ParamDescriptor(5), out), 0);
    EXPECT_TRUE(out == damaged);
}
