/*
 * Tests the parameter containers and the Variant ordering they rely on: IsVariantBefore within and
 * across types, how ParamValues keeps entries sorted by id and sub-key, how lists pack byte for
 * byte, and how malformed or damaged blocks are reported without being changed. Expected bytes are
 * built with Item and Word, and DataOf reads a container's data back as bytes for comparison.
 */
#include "DeviceControlClient/Inc/ParamContainers.h"

#include "AssertionRecorder.h"
#include "PackedItems.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using QZ::IsVariantBefore;
using QZ::ParamDescriptor;
using QZ::ParamDescriptors;
using QZ::ParamRanges;
using QZ::ParamValue;
using QZ::ParamValues;
using QZ::Variant;

namespace {

constexpr const char* kVariantPath = "QZFramework/Utilities/Storage/Variant";

Variant Text(const char* text)
{
    Variant v;
    v.SetString(text);
    return v;
}

Variant Bytes(const std::string& bytes)
{
    Variant v;
    v.SetData(bytes.data(), static_cast<unsigned>(bytes.size()));
    return v;
}

Variant List(std::initializer_list<Variant> items)
{
    std::vector<Variant> copy(items);
    Variant v;
    v.SetArray(copy.data(), static_cast<unsigned>(copy.size()));
    return v;
}

// The bytes of a Variant's data.
std::string DataOf(const Variant& v)
{
    unsigned count = 0;
    const void* data = v.GetData(count);
    return std::string(static_cast<const char*>(data), count);
}

using QZTest::Item;
using QZTest::Word;

} // namespace

TEST(ParamContainersTest, VariantOrderingFollowsTypeRulesAndCrossTypeRules)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 2^64 exactly; uint64 max converted to double rounds up to this value, so a plain double
    // comparison would call the two equal, while the cases expect uint64 max strictly before it
    // and not the reverse.
    const double twoPow64 = 18446744073709551616.0;
    struct Case
    {
        const char* what;
        Variant a;
        Variant b;
        bool before;
    };
    // Mixed-type pairs are tried in both directions where order matters: empty sorts before a
    // number, NaN included, NaN is ordered against no number, text goes by length before bytes,
    // and arrays compare element by element with a prefix first.
    const Case cases[] = {
        {"empty vs empty", Variant(), Variant(), false},
        {"empty before int", Variant(), Variant(0), true},
        {"int not before empty", Variant(-5), Variant(), false},
        {"uint32 unsigned", Variant(2u), Variant(10u), true},
        {"uint32 large", Variant(0xFFFFFFFFu), Variant(1u), false},
        {"int32 signed", Variant(-1), Variant(1), true},
        {"int64 signed", Variant(-1LL), Variant(0LL), true},
        {"uint64 unsigned", Variant(0xFFFFFFFFFFFFFFFFULL), Variant(1ULL), false},
        {"double", Variant(1.0), Variant(1.5), true},
        {"NaN never before", Variant(nan), Variant(1.0), false},
        {"nothing before NaN", Variant(1.0), Variant(nan), false},
        {"empty before NaN", Variant(), Variant(nan), true},
        {"NaN against a 64-bit integer: no order", Variant(nan), Variant(5ULL), false},
        {"a 64-bit integer against NaN: no order", Variant(5LL), Variant(nan), false},
        {"int32 1 before double 1.5", Variant(1), Variant(1.5), true},
        {"bool before int8 2", Variant(true), Variant(std::int8_t(2)), true},
        {"shorter text first", Text("zz"), Text("aaa"), true},
        {"text bytewise", Text("ab"), Text("ac"), true},
        {"identical text", Text("ab"), Text("ab"), false},
        {"bytes unsigned", Bytes("\x01"), Bytes("\xF0"), true},
        {"int vs text: its 8 value bytes against the text bytes", Variant(1), Text("abcdefg"), true},
        {"array pairwise", List({Variant(1), Variant(5)}), List({Variant(1), Variant(7)}), true},
        {"array prefix first", List({Variant(1)}), List({Variant(1), Variant(0)}), true},
        {"int64 negative before uint32", Variant(-3LL), Variant(3u), true},
        {"int64 vs int32 as double", Variant(5LL), Variant(6), true},
        {"double 2^64 not before uint64 max", Variant(twoPow64), Variant(0xFFFFFFFFFFFFFFFFULL), false},
        {"uint64 max before double 2^64", Variant(0xFFFFFFFFFFFFFFFFULL), Variant(twoPow64), true},
        {"double below -2^63 before int64 min", Variant(-1e19), Variant(std::numeric_limits<std::int64_t>::min()), true},
        {"double 2.5 before int64 3", Variant(2.5), Variant(3LL), true},
        {"int64 3 not before double 2.5", Variant(3LL), Variant(2.5), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsVariantBefore(c.a, c.b), c.before) << c.what;
}

TEST(ParamContainersTest, OrderingAssertsForUnsignedSignTestAndUnknownTypes)
{
    QZTest::AssertionRecorder asserts;
    // A uint64 against an int32: the sign test of the unsigned side asserts and counts it non-negative.
    EXPECT_FALSE(IsVariantBefore(Variant(7ULL), Variant(-1)));
    EXPECT_TRUE(asserts.Fired(kVariantPath, 419));
    // Equality across types never holds, even for the same number.
    EXPECT_FALSE(Variant(1) == Variant(1u));
}

TEST(ParamContainersTest, SetKeepsOrderAndReportsUnchangedValues)
{
    ParamValues list;
    struct Step
    {
        std::int32_t id;
        Variant subKey;
        Variant value;
        std::int32_t result;
        unsigned countAfter;
    };
    // Set returns 0 when the list changed and 1 when an equal value was already stored. Worked
    // through: 10u, then 2u before it, then the empty sub-key before both, then id 3 ahead of id
    // 7, and id -1, read as 0xFFFFFFFF, after all.
    const Step steps[] = {
        {7, Variant(10u), Variant(1), 0, 1},
        {7, Variant(10u), Variant(1), 1, 1}, // equal value: nothing changes
        {7, Variant(10u), Variant(2), 0, 1}, // replaced in place
        {7, Variant(2u), Variant(3), 0, 2},  // sub-key 2 goes before 10
        {7, Variant(), Variant(4), 0, 3},    // the empty sub-key before every other
        {3, Variant(), Variant(5), 0, 4},    // lower id first
        {-1, Variant(), Variant(6), 0, 5},   // ids compare unsigned: -1 goes last
    };
    for (const Step& s : steps) {
        EXPECT_EQ(list.Set(ParamDescriptor(s.id, s.subKey), s.value), s.result) << s.id;
        EXPECT_EQ(list.GetListEntryCount(), s.countAfter) << s.id;
    }
    const ParamValue expected[] = {
        {ParamDescriptor(3), Variant(5)},
        {ParamDescriptor(7), Variant(4)},
        {ParamDescriptor(7, Variant(2u)), Variant(3)},
        {ParamDescriptor(7, Variant(10u)), Variant(2)},
        {ParamDescriptor(-1), Variant(6)},
    };
    // Entries come back in sort order, not insertion order: id 3, then id 7 with the empty, 2u and
    // 10u sub-keys, then id -1.
    for (unsigned i = 0; i < 5; ++i) {
        ParamValue entry;
        ASSERT_EQ(list.GetEntry(i, entry), 0);
        EXPECT_TRUE(entry == expected[i]) << i;
    }
    Variant found;
    EXPECT_EQ(list.Find(ParamDescriptor(7, Variant(2u)), found), 0);
    EXPECT_TRUE(found == Variant(3));
    // Besides returning 1, a missed Find leaves found empty, although it held Variant(3) from the
    // call above.
    EXPECT_EQ(list.Find(ParamDescriptor(7, Variant(2)), found), 1); // int32 2 is another sub-key
    EXPECT_EQ(found.GetType(), Variant::T_NONE);
}

TEST(ParamContainersTest, MalformedListsAreReportedAndKept)
{
    // One entry of two items instead of three.
    ParamValues twoItems(List({List({Variant(1), Variant(2)})}));
    // Copy taken before any call, so the checks can show a failing Set or Assign leaves the list
    // as it was.
    const ParamValues before = twoItems;
    Variant out(9);
    EXPECT_EQ(twoItems.Set(ParamDescriptor(1), Variant(3)), QZ::kParamListEntryShape);
    EXPECT_TRUE(twoItems == before);
    EXPECT_EQ(twoItems.Find(ParamDescriptor(2), out), QZ::kParamListEntryShape);
    EXPECT_EQ(out.GetType(), Variant::T_NONE);

    ParamValue one(ParamDescriptor(1), Variant(1));
    // Assign fails with a count mismatch when pointer and count disagree: a null array with count
    // 1, or an array with count 0.
    EXPECT_EQ(twoItems.Assign(nullptr, 1), QZ::kParamListCountMismatch);
    EXPECT_EQ(twoItems.Assign(&one, 0), QZ::kParamListCountMismatch);
    EXPECT_TRUE(twoItems == before);

    ParamRanges ranges(0, 188);
    std::int32_t first = 5, count = 5;
    // ranges holds one entry, so index 1 is past the end; GetRange reports a count mismatch and
    // writes -1 and 0 to its outputs.
    EXPECT_EQ(ranges.GetRange(1, first, count), QZ::kParamListCountMismatch);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(count, 0);
    ParamRanges threeItems;
    // Writes a one-entry list whose entry has three items, where a range has two, straight into
    // the base Variant.
    static_cast<Variant&>(threeItems) = List({List({Variant(1), Variant(2), Variant(3)})});
    first = 5;
    EXPECT_EQ(threeItems.GetRange(0, first, count), QZ::kParamListEntryShape);
    // A shape error leaves first at its preset 5, unlike the count mismatch above, which overwrote
    // it.
    EXPECT_EQ(first, 5);
}

TEST(ParamContainersTest, ListsArePackedByteForByte)
{
    // The range list the root requests: 44 bytes.
    ParamRanges ranges(0, 188);
    // Each bound is a type-6 item of 12 + 4 = 16 bytes, and the entry wraps their 32 bytes in
    // another 12-byte header.
    const std::string range = Item(16, Item(6, Word(0)) + Item(6, Word(188)));
    ASSERT_EQ(range.size(), 44u);
    EXPECT_EQ(DataOf(ranges), range);
    std::int32_t first = -5, count = -5;
    EXPECT_EQ(ranges.GetRange(0, first, count), 0);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(count, 188);

    // Two descriptors: {5, empty} and {-8, uint32 2}.
    const ParamDescriptor descriptors[] = {ParamDescriptor(5), ParamDescriptor(-8, Variant(2u))};
    ParamDescriptors list(descriptors, 2);
    // A descriptor packs as id item then sub-key item: {5, empty} is 16 + 12 bytes in a 40-byte
    // entry, {-8, 2u} is 16 + 16 in a 44-byte one.
    const std::string expected = Item(16, Item(6, Word(5)) + Item(0, "")) +
                                 Item(16, Item(6, Word(static_cast<std::uint32_t>(-8))) + Item(7, Word(2)));
    EXPECT_EQ(DataOf(list), expected);
    ParamDescriptor back;
    EXPECT_EQ(list.GetDescriptor(1, back), 0);
    EXPECT_TRUE(back == descriptors[1]);
    EXPECT_EQ(list.GetDescriptor(2, back), QZ::kParamListCountMismatch);

    // A value list entry: [value, id, sub-key].
    ParamValues values;
    ASSERT_EQ(values.Set(ParamDescriptor(4), Text("ok")), 0);
    // The text "ok" packs with its terminating zero as 3 payload bytes, and a value entry puts the
    // value ahead of the id and sub-key.
    EXPECT_EQ(DataOf(values), Item(16, Item(15, std::string("ok", 3)) + Item(6, Word(4)) + Item(0, "")));
    EXPECT_EQ(DataOf(ParamDescriptor(5).ToPacked()), Item(6, Word(5)) + Item(0, ""));
}

TEST(ParamContainersTest, DamagedBlocksAreReadOnlyWithinTheirBounds)
{
    // Value lists as a library could hand them over, damaged in the ways a reader must survive.
    // The entry count walks the sizes up to the damage (asserting); the entries are then read in
    // order, so what comes before the damage still reads.
    const std::string good = Item(16, Item(6, Word(1)) + Item(6, Word(3)) + Item(0, ""));
    // The same entry under a header with format word 0 and type 10 instead of 1 and 16, sized 12 +
    // 16 + 16 + 12 = 56; it must read and update like the intact block.
    const std::string oldFormat = Word(12 + 16 + 16 + 12) + Word(0) + Word(10) + Item(6, Word(1)) + Item(6, Word(3)) + Item(0, "");
    constexpr std::int32_t kShort = QZ::kParamListCountMismatch;
    constexpr std::int32_t kShape = QZ::kParamListEntryShape;
    struct Case
    {
        const char* what;
        std::string block;
        std::int32_t find; // Find of {3, empty}
        std::int32_t set;  // Set of {3, empty} to 2
    };
    // With garbage after a good entry, Find still reaches the entry before the damage, while Set,
    // which needs the whole count, fails with a count mismatch.
    const Case cases[] = {
        {"intact", good, 0, 0},
        {"older numbering", oldFormat, 0, 0},
        {"entry claims more than the block", Word(0xFFFF) + Word(1) + Word(16) + Item(6, Word(1)), kShort, kShort},
        {"garbage after a good entry", good + std::string(6, '\x7F'), 0, kShort},
        {"inner item claims more than its entry", Item(16, Word(0x1000) + Word(1) + Word(6) + Word(1)), kShape, kShape},
        {"bytes left after three items", Item(16, Item(6, Word(1)) + Item(6, Word(3)) + Item(0, "") + "\1\2\3\4"), kShape,
            kShape},
        {"entry that is a text", Item(15, "abcdefghijklmnopqrstuvwxyz"), kShape, kShape},
        // A size of 0 ends the count: the list counts as empty and a set replaces it.
        {"entry of size zero", Word(0) + Word(1) + Word(16), 1, 0},
    };
    for (const Case& c : cases) {
        ParamValues list;
        // Puts the raw block in as the list's array data, so each damaged layout reaches the
        // reader as it stands.
        static_cast<Variant&>(list).SetTypedData(Variant::T_ARRAY, c.block.data(), static_cast<unsigned>(c.block.size()));
        const ParamValues before = list;
        Variant out;
        EXPECT_EQ(list.Find(ParamDescriptor(3), out), c.find) << c.what;
        // out holds the stored 1 only when Find succeeds; every failing case must leave it empty.
        EXPECT_TRUE(out == (c.find == 0 ? Variant(1) : Variant())) << c.what;
        EXPECT_EQ(list.Set(ParamDescriptor(3), Variant(2)), c.set) << c.what;
        // A failing Set must leave the damaged block unchanged; a successful one must leave a list
        // that Find reads back with the new value.
        if (c.set < 0) {
            EXPECT_TRUE(list == before) << c.what;
            continue;
        }
        EXPECT_EQ(list.Find(ParamDescriptor(3), out), 0) << c.what;
        EXPECT_TRUE(out == Variant(2)) << c.what;
    }
}
