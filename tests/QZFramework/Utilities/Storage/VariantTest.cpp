/*
 * Exercises QZ::Variant with gtest. It covers the getter conversions for every stored type, and
 * equality, copying and SetTypedData. It also covers the packed form: items of a 12-byte {size,
 * format, type} header plus payload, built by SetArray or WritePacked and read back by
 * GetArrayItem, GetListEntryCount and ReadPacked. Helpers build packed items byte by byte and wrap
 * raw blocks as T_ARRAY values, so readers can be fed blocks SetArray would not produce. Tests
 * create or Clear an AssertionRecorder just before the calls they check, then compare its Count()
 * and Fired(kVariantPath, line) against the expected assertions.
 */
#include "QZFramework/Utilities/Storage/Variant.h"

#include "QZFramework/ObjectBase/Result.h"

#include "AssertionRecorder.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using QZ::Variant;
using QZTest::AssertionRecorder;

namespace {

// Source path that AssertionRecorder::Fired matches when a test expects an assertion from the
// Variant code.
const char* const kVariantPath = "QZFramework/Utilities/Storage/Variant";

using Bytes = std::vector<unsigned char>;

// Appends the four bytes of value in host byte order, which is the order the packed readers are
// expected to use for header fields and integer payloads.
void Put32(Bytes& bytes, std::uint32_t value)
{
    unsigned char b[4];
    std::memcpy(b, &value, 4);
    bytes.insert(bytes.end(), b, b + 4);
}

// One packed item: header {size, format, type} and the payload bytes.
Bytes Item(std::uint32_t format, std::uint32_t type, const Bytes& payload)
{
    // The size field counts the 12 header bytes too: a 4-byte int32 payload gives an item of 16
    // bytes whose first field is 16.
    Bytes out;
    Put32(out, static_cast<std::uint32_t>(12 + payload.size()));
    Put32(out, format);
    Put32(out, type);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// The same item with a damaged size field.
Bytes WithSize(Bytes item, std::uint32_t sizeField)
{
    // Overwrites only the leading size field, leaving format, type and payload as they were, so
    // readers see a header that disagrees with the real byte count.
    std::memcpy(item.data(), &sizeField, 4);
    return item;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    // Joins items in order; an empty list gives an empty block.
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Variant ArrayOfBlock(const Bytes& block)
{
    // Installs the raw bytes as an array block without building them from Variants, so hand-made
    // or damaged blocks reach the array readers unchanged.
    Variant v;
    v.SetTypedData(Variant::T_ARRAY, block.data(), static_cast<unsigned>(block.size()));
    return v;
}

Bytes BlockOf(const Variant& v)
{
    // Copies the value's bytes out; a null pointer from GetData gives an empty vector rather than
    // a read through null.
    unsigned n = 0;
    const unsigned char* p = static_cast<const unsigned char*>(v.GetData(n));
    return p ? Bytes(p, p + n) : Bytes();
}

Variant TextVariant(const char* text)
{
    // Local helper that keeps call sites to a single expression when building text values.
    Variant v;
    v.SetString(text);
    return v;
}

Variant Data(const Bytes& bytes)
{
    Variant v;
    // The bytes are stored as T_DATA with the given length; an empty vector gives a T_DATA of size
    // 0.
    v.SetData(bytes.data(), static_cast<unsigned>(bytes.size()));
    return v;
}

Variant BoolByte(unsigned char byte)
{
    // Stores an arbitrary byte under T_BOOL, so the table can check how a bool holding 5 rather
    // than 1 converts.
    Variant v;
    v.SetTypedData(Variant::T_BOOL, &byte, 1);
    return v;
}

// A value that borrows memory it does not own, as the pointer types do.
class Borrowed : public Variant
{
public:
    // Sets the value pointer and the size-and-type word directly through the protected setters, so
    // no bytes are copied and the variant points at caller memory that must outlive it.
    Borrowed(const void* data, unsigned size, bool constant)
    {
        SetValuePointer(const_cast<void*>(data));
        SetSizeAndType(size, constant ? T_CONST_POINTER : T_POINTER);
    }
};

// A value whose storage hook has no memory to give.
class NoMemory : public Variant
{
public:
    using Variant::operator=;

protected:
    // Always reports no memory, so any path that needs owned storage has to cope with a null
    // allocation.
    void* AllocateMemory(unsigned) override { return nullptr; }
};

// One expected result per getter for a single stored value, checked column by column in
// GetterConversionTable.
struct GetterRow
{
    const char* name;
    Variant value;
    bool b;
    std::int8_t i8;
    std::int16_t i16;
    std::int32_t i32;
    std::int64_t i64;
    std::uint8_t u8;
    std::uint16_t u16;
    std::uint32_t u32;
    std::uint64_t u64;
    float f;
    double d;
};

} // namespace

// Every stored type against every getter, including the widening and rounding rules.
TEST(Variant, GetterConversionTable)
{
    // NaN cannot sit in the table because EXPECT_EQ on NaN never succeeds; it is checked
    // separately below.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A uint64 above 32 bits whose low byte is 5, so narrower getters expose truncation: int8
    // through uint32 all read 5.
    const std::uint64_t big = (std::uint64_t(1) << 40) + 5;
    // The rows pin several rules. Floats round half away from zero: 2.5 gives 3 and -2.5 gives -3.
    // A negative float reads as 0 through uint16, uint32 and uint64, but as 253 through uint8.
    // Narrow integer getters keep low bits: int32 -70000 gives int16 -4464 and uint8 144. Byte
    // data is read little-endian from its start, and a getter wider than the data reads 0. Empty
    // data and empty text read as false and 0.
    const GetterRow rows[] = {
        {"none", Variant(), false, 0, 0, 0, 0, 0, 0, 0, 0, 0.0f, 0.0},
        {"bool true", Variant(true), true, 1, 1, 1, 1, 1, 1, 1, 1, 1.0f, 1.0},
        {"bool byte 5", BoolByte(5), true, 1, 5, 5, 5, 1, 5, 5, 5, 5.0f, 5.0},
        {"int8 -1", Variant(std::int8_t(-1)), true, -1, -1, -1, -1, 255, 255, 4294967295u,
         0xFFFFFFFFFFFFFFFFull, -1.0f, -1.0},
        {"uint8 200", Variant(std::uint8_t(200)), true, -56, 200, 200, 200, 200, 200, 200, 200, 200.0f, 200.0},
        {"int16 -2", Variant(std::int16_t(-2)), true, -2, -2, -2, -2, 254, 65534, 4294967294u,
         0xFFFFFFFFFFFFFFFEull, -2.0f, -2.0},
        {"uint16 65535", Variant(std::uint16_t(65535)), true, -1, -1, 65535, 65535, 255, 65535, 65535, 65535,
         65535.0f, 65535.0},
        {"int32 -70000", Variant(-70000), true, -112, -4464, -70000, -70000, 144, 61072, 4294897296u,
         18446744073709481616ull, -70000.0f, -70000.0},
        {"uint32 max", Variant(4294967295u), true, -1, -1, -1, 4294967295ll, 255, 65535, 4294967295u,
         4294967295ull, 4294967296.0f, 4294967295.0},
        {"float 2.5", Variant(2.5f), true, 3, 3, 3, 3, 3, 3, 3, 3, 2.5f, 2.5},
        {"float -2.5", Variant(-2.5f), true, -3, -3, -3, -3, 253, 0, 0, 0, -2.5f, -2.5},
        {"float -3.7", Variant(-3.7f), true, -4, -4, -4, -4, 252, 0, 0, 0, -3.7f, double(-3.7f)},
        {"double 200", Variant(200.0), true, -56, 200, 200, 200, 200, 200, 200, 200, 200.0f, 200.0},
        {"double 1e10", Variant(1e10), true, -1, -1, 2147483647, 10000000000ll, 255, 65535, 4294967295u,
         10000000000ull, 1e10f, 1e10},
        {"double -0.4", Variant(-0.4), true, 0, 0, 0, 0, 0, 0, 0, 0, -0.4f, -0.4},
        {"int64 -1", Variant(-1ll), true, -1, -1, -1, -1, 255, 65535, 4294967295u, 0xFFFFFFFFFFFFFFFFull,
         -1.0f, -1.0},
        {"uint64 2^40+5", Variant(static_cast<unsigned long long>(big)), true, 5, 5, 5, std::int64_t(big), 5, 5,
         5, big, float(big), double(big)},
        {"data 8 bytes", Data({1, 2, 3, 4, 5, 6, 7, 8}), true, 1, 0x0201, 0x04030201, 0x0807060504030201ll, 1,
         0x0201, 0x04030201u, 0x0807060504030201ull, float(0x04030201), double(0x0807060504030201ll)},
        {"data 2 bytes", Data({0xFF, 0x7F}), true, -1, 0x7FFF, 0, 0, 255, 0x7FFF, 0, 0, 0.0f, 0.0},
        {"data empty", Data({}), false, 0, 0, 0, 0, 0, 0, 0, 0, 0.0f, 0.0},
        {"text abc", TextVariant("abc"), true, 3, 3, 3, 3, 3, 3, 3, 3, 3.0f, 3.0},
        {"text empty", TextVariant(""), false, 0, 0, 0, 0, 0, 0, 0, 0, 0.0f, 0.0},
    };
    // No row may fire an assertion; the recorder spans the whole loop, so any assertion from any
    // row fails the check after it.
    AssertionRecorder asserts;
    for (const GetterRow& row : rows) {
        SCOPED_TRACE(row.name);
        const Variant& v = row.value;
        EXPECT_EQ(v.GetBool(), row.b);
        EXPECT_EQ(v.GetInt8(), row.i8);
        EXPECT_EQ(v.GetInt16(), row.i16);
        EXPECT_EQ(v.GetInt32(), row.i32);
        EXPECT_EQ(v.GetInt64(), row.i64);
        EXPECT_EQ(v.GetUInt8(), row.u8);
        EXPECT_EQ(v.GetUInt16(), row.u16);
        EXPECT_EQ(v.GetUInt32(), row.u32);
        EXPECT_EQ(v.GetUInt64(), row.u64);
        EXPECT_EQ(v.GetFloat(), row.f);
        EXPECT_EQ(v.GetDouble(), row.d);
    }
    EXPECT_EQ(asserts.Count(), 0u) << QZTest::Describe(asserts.Records());

    // NaN: true, every integer 0, the floats NaN.
    const Variant n(nan);
    EXPECT_TRUE(n.GetBool());
    EXPECT_EQ(n.GetInt32(), 0);
    EXPECT_EQ(n.GetUInt32(), 0u);
    EXPECT_EQ(n.GetInt64(), 0);
    EXPECT_EQ(n.GetInt8(), 0);
    EXPECT_TRUE(std::isnan(n.GetFloat()));
    EXPECT_TRUE(std::isnan(n.GetDouble()));
}

TEST(Variant, GettersOfPackedArrayAssertWithTheirOwnLine)
{
    // An empty packed array, so each numeric getter is handed a type it cannot convert.
    Variant array;
    array.SetArray(static_cast<const Variant*>(nullptr), 0);
    // Each numeric getter is paired with the line that Fired must report for its own assertion, so
    // a getter that shares or skips its check shows up.
    const std::pair<std::function<double(const Variant&)>, int> getters[] = {
        {[](const Variant& v) { return double(v.GetInt8()); }, 1115},
        {[](const Variant& v) { return double(v.GetUInt8()); }, 1115},
        {[](const Variant& v) { return double(v.GetInt16()); }, 1164},
        {[](const Variant& v) { return double(v.GetUInt16()); }, 1205},
        {[](const Variant& v) { return double(v.GetInt32()); }, 1254},
        {[](const Variant& v) { return double(v.GetUInt32()); }, 1303},
        {[](const Variant& v) { return double(v.GetInt64()); }, 1350},
        {[](const Variant& v) { return double(v.GetUInt64()); }, 1397},
        {[](const Variant& v) { return double(v.GetFloat()); }, 1444},
        {[](const Variant& v) { return v.GetDouble(); }, 1491},
    };
    QZTest::StderrCapture err;
    for (const auto& getter : getters) {
        // A fresh recorder per getter makes the count of 1 belong to that getter alone.
        AssertionRecorder asserts;
        EXPECT_EQ(getter.first(array), 0.0);
        EXPECT_EQ(asserts.Count(), 1u);
        EXPECT_TRUE(asserts.Fired(kVariantPath, getter.second)) << QZTest::Describe(asserts.Records());
    }
    AssertionRecorder asserts;
    // GetBool is the exception: it reports an empty array as false and asserts nothing.
    EXPECT_FALSE(array.GetBool()); // an empty array is false, without assertion
    EXPECT_EQ(asserts.Count(), 0u);
}

TEST(Variant, PackedLayoutOfIntAndText)
{
    const Variant items[] = {Variant(5), TextVariant("ab")};
    Variant array;
    EXPECT_EQ(array.SetArray(items, 2), Variant::T_ARRAY);
    // Worked layout: int 5 packs as format 1, type 6 and 4 payload bytes, 16 bytes in all. Text
    // "ab" packs as type 15 with its terminating zero, 12+3 = 15 bytes. Together they make 31.
    const Bytes expected = Concat({Item(1, 6, {5, 0, 0, 0}), Item(1, 15, {'a', 'b', 0})});
    ASSERT_EQ(expected.size(), 31u);
    EXPECT_EQ(array.GetSize(), 31u);
    EXPECT_EQ(BlockOf(array), expected);
    EXPECT_EQ(array.GetListEntryCount(), 2u);

    Variant out;
    EXPECT_EQ(array.GetArrayItem(1, out), 0);
    EXPECT_EQ(out.GetType(), Variant::T_STRING);
    EXPECT_STREQ(out.GetString(), "ab");
    // An index past the last item returns -1 and also resets out to T_NONE, so stale contents from
    // the previous call do not survive.
    EXPECT_EQ(array.GetArrayItem(2, out), -1);
    EXPECT_EQ(out.GetType(), Variant::T_NONE);
}

TEST(Variant, EmptyArrayHasNoBlock)
{
    // Starts as an int so the test also shows SetArray replacing an existing scalar.
    Variant array(7);
    EXPECT_EQ(array.SetArray(static_cast<const Variant* const*>(nullptr), 0), Variant::T_ARRAY);
    EXPECT_EQ(array.GetType(), Variant::T_ARRAY);
    EXPECT_EQ(array.GetSize(), 0u);
    // n starts at 1 to show that a null result comes with no block at all for an empty array.
    unsigned n = 1;
    EXPECT_EQ(array.GetData(n), nullptr);
    EXPECT_EQ(array.GetListEntryCount(), 0u);
    Variant out(3);
    // Even index 0 is out of range for an empty array, and the failure clears out, which held 3.
    EXPECT_EQ(array.GetArrayItem(0, out), -1);
    EXPECT_EQ(out.GetType(), Variant::T_NONE);
}

// Every kind of value survives packing, item reading, WritePacked/ReadPacked and copying.
TEST(Variant, RoundTripsThroughPackedForms)
{
    // Item 15 of the list below is this nested array, read back after the loop.
    const Variant nestedItems[] = {Variant(true), TextVariant("inner")};
    Variant nested;
    nested.SetArray(nestedItems, 2);
    Variant emptyArray;
    emptyArray.SetArray(static_cast<const Variant*>(nullptr), 0);
    // Covers each scalar width at a value that needs its full range or sign, plus data, empty
    // text, a nested array and an empty array.
    const std::vector<Variant> values = {
        Variant(),          Variant(false),          Variant(std::int8_t(-7)),  Variant(std::uint8_t(250)),
        Variant(std::int16_t(-300)), Variant(std::uint16_t(60000)), Variant(-5), Variant(3000000000u),
        Variant(1.25f),     Variant(-2.0e300),       Variant(-9000000000ll),    Variant(18000000000000000000ull),
        Data({0, 1, 2, 255}), TextVariant("hello"),         TextVariant(""),
        nested,             emptyArray,
    };
    Variant array;
    array.SetArray(values.data(), static_cast<unsigned>(values.size()));
    ASSERT_EQ(array.GetListEntryCount(), values.size());
    AssertionRecorder asserts;
    for (unsigned i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(i);
        Variant item;
        EXPECT_EQ(array.GetArrayItem(i, item), 0);
        EXPECT_TRUE(item == values[i]);

        // Three spare bytes filled with 0xEE show that WritePacked reports exactly GetPackedSize
        // and that ReadPacked stops at the item's own size field.
        Bytes buffer(values[i].GetPackedSize() + 3, 0xEE);
        EXPECT_EQ(values[i].WritePacked(buffer.data(), static_cast<unsigned>(buffer.size())),
                  static_cast<std::int32_t>(values[i].GetPackedSize()));
        // One byte short of the packed size must be refused whole rather than written in part.
        EXPECT_EQ(values[i].WritePacked(buffer.data(), values[i].GetPackedSize() - 1), QZ::kResultFailed);
        // Starts as 42 so a successful ReadPacked is seen to replace the old value.
        Variant read(42);
        EXPECT_EQ(read.ReadPacked(buffer.data(), static_cast<unsigned>(buffer.size())), QZ::kResultOk);
        EXPECT_TRUE(read == values[i]);

        const Variant copy(values[i]);
        EXPECT_TRUE(copy == values[i]);
    }
    EXPECT_EQ(asserts.Count(), 0u) << QZTest::Describe(asserts.Records());
    Variant inner;
    // Index 15 is the nested array; reading its second item checks that nesting survives a round
    // trip.
    array.GetArrayItem(15, inner);
    Variant innerText;
    EXPECT_EQ(inner.GetArrayItem(1, innerText), 0);
    EXPECT_STREQ(innerText.GetString(), "inner");

    // Owned bytes of length 0 have no payload to carry: they read back as nothing.
    const Variant emptyData = Data({});
    Variant packed;
    packed.SetArray(&emptyData, 1);
    // Starts as 1 so the T_NONE result is seen to come from the read, with GetArrayItem still
    // returning success.
    Variant item(1);
    EXPECT_EQ(packed.GetArrayItem(0, item), 0);
    EXPECT_EQ(item.GetType(), Variant::T_NONE);
}

TEST(Variant, OlderNumberingItems)
{
    AssertionRecorder asserts;
    Variant out;
    // Each case is one item in format 0 alone in a block, with the type GetArrayItem should
    // produce, the value for integer types, and the line of an expected assertion, 0 meaning none.
    const struct
    {
        Bytes item;
        std::uint32_t type;
        std::int64_t value;
        int assertLine;
    } cases[] = {
        {Item(0, 2, {}), Variant::T_NONE, 0, 0},             // no payload: nothing
        {Item(0, 2, {9, 0, 0, 0}), Variant::T_INT32, 9, 0},  // old 2 is int32
        {Item(0, 3, {1, 0, 0, 0, 0, 0, 0, 0}), Variant::T_INT64, 1, 0},
        {Item(0, 10, {}), Variant::T_ARRAY, 0, 0},
        {Item(0, 11, {1}), Variant::T_NONE, 0, 0},           // not readable
        {Item(0, 12, {1}), Variant::T_NONE, 0, 1777},        // not readable, asserted
        {Item(7, 6, {1, 0, 0, 0}), Variant::T_NONE, 0, 0},   // unknown format
        {Item(1, 99, {1}), Variant::T_NONE, 0, 0},           // unknown code
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.item));
        // The recorder is cleared per case, so an assertion from one case cannot satisfy or spoil
        // the next.
        asserts.Clear();
        const Variant array = ArrayOfBlock(c.item);
        // Unreadable or unknown items still return 0 here; the failure shows only as a T_NONE
        // result.
        EXPECT_EQ(array.GetArrayItem(0, out), 0);
        EXPECT_EQ(out.GetType(), c.type);
        // Only types numbered up to T_UINT64 have an integer value worth checking through
        // GetInt64.
        if (c.type <= Variant::T_UINT64) {
            EXPECT_EQ(out.GetInt64(), c.value);
        }
        if (c.assertLine) {
            EXPECT_TRUE(asserts.Fired(kVariantPath, c.assertLine));
        } else {
            EXPECT_EQ(asserts.Count(), 0u) << QZTest::Describe(asserts.Records());
        }
    }
}

// Blocks whose item sizes are damaged: every reader ends, reads nothing outside the block and
// still finds the items before the damage.
TEST(Variant, DamagedBlocksAreRefusedNotOverrun)
{
    // A valid 16-byte int32 item holding 5, damaged per case by WithSize or by what follows it.
    const Bytes good = Item(1, 6, {5, 0, 0, 0});
    const struct
    {
        const char* name;
        Bytes block;
        unsigned count;
        int firstResult; // GetArrayItem(0)
        std::uint32_t firstType;
        int secondResult; // GetArrayItem(1)
        // Defaults to true; only the last case has sizes that add up, with a payload too narrow
        // for its type.
        bool sizesMismatch = true; // the count asserts that the sizes do not add up
    } cases[] = {
        {"first size 0", WithSize(good, 0), 0, -1, Variant::T_NONE, -1},
        {"first size 4", WithSize(good, 4), 0, -1, Variant::T_NONE, -1},
        {"second size 0", Concat({good, WithSize(good, 0)}), 1, 0, Variant::T_INT32, -1},
        {"second size 11", Concat({good, WithSize(good, 11)}), 1, 0, Variant::T_INT32, -1},
        {"size past the end", WithSize(good, 100), 1, 0, Variant::T_NONE, -1},
        {"size 0xFFFFFFFF", WithSize(good, 0xFFFFFFFFu), 1, 0, Variant::T_NONE, -1},
        {"trailing bytes", Concat({good, Bytes{1, 2, 3}}), 1, 0, Variant::T_INT32, -1},
        {"short tail with size", Concat({good, Bytes{40, 0, 0, 0, 1, 0, 0}}), 2, 0, Variant::T_INT32, -1},
        {"int32 with 2 bytes", Item(1, 6, {5, 0}), 1, 0, Variant::T_NONE, -1, false},
    };
    QZTest::StderrCapture err;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Variant array = ArrayOfBlock(c.block);
        AssertionRecorder asserts;
        // The count is taken under a fresh recorder so the mismatch assertion, or its absence,
        // belongs to GetListEntryCount.
        EXPECT_EQ(array.GetListEntryCount(), c.count);
        EXPECT_EQ(asserts.Fired(kVariantPath, 1913), c.sizesMismatch);
        Variant out;
        EXPECT_EQ(array.GetArrayItem(0, out), c.firstResult);
        EXPECT_EQ(out.GetType(), c.firstType);
        EXPECT_EQ(array.GetArrayItem(1, out), c.secondResult);
        // Copies, text-free comparisons and the pair reader walk the block too.
        const Variant copy(array);
        // Copying and comparing walk the damaged block as well and must still end and agree.
        EXPECT_TRUE(copy == array);
        double d = 0;
        unsigned u = 0;
        // A block with damaged sizes is never accepted as a number pair.
        EXPECT_FALSE(array.GetNumberPair(d, u));
    }
}

TEST(Variant, PackedTextWithoutNulIsReadWithinItsPayload)
{
    // Text without a terminating zero in its payload is bounded by the item size. The result gains
    // a terminator, so "abc" has size 4.
    const Variant array = ArrayOfBlock(Item(1, 15, {'a', 'b', 'c'}));
    Variant out;
    EXPECT_EQ(array.GetArrayItem(0, out), 0);
    ASSERT_EQ(out.GetType(), Variant::T_STRING);
    EXPECT_STREQ(out.GetString(), "abc");
    EXPECT_EQ(out.GetSize(), 4u);

    // An embedded zero ends the text early: "x" with size 2, and the bytes after it are dropped.
    const Bytes withNul = Item(1, 15, {'x', 0, 'y', 'z'});
    Variant read;
    EXPECT_EQ(read.ReadPacked(withNul.data(), static_cast<unsigned>(withNul.size())), QZ::kResultOk);
    EXPECT_STREQ(read.GetString(), "x");
    EXPECT_EQ(read.GetSize(), 2u);
}

TEST(Variant, ReadPackedRefusalsLeaveTheValue)
{
    const struct
    {
        const char* name;
        Bytes item;
        // A room of 0 stands for the item's full length; the first two cases give less room than
        // the 12-byte header or the 16-byte item.
        unsigned room; // 0: the item's size
    } refusals[] = {
        {"room below header", Item(1, 6, {1, 0, 0, 0}), 11},
        {"room below item size", Item(1, 6, {1, 0, 0, 0}), 15},
        {"item size below header", WithSize(Item(1, 6, {1, 0, 0, 0}), 4), 0},
        {"item size 0", WithSize(Item(1, 6, {1, 0, 0, 0}), 0), 0},
        {"unknown format", Item(2, 6, {1, 0, 0, 0}), 0},
        {"unknown type", Item(1, 17, {1, 0, 0, 0}), 0},
        {"old unreadable", Item(0, 11, {1}), 0},
        {"int32 without payload", Item(1, 6, {}), 0},
        {"none with payload", Item(1, 0, {1}), 0},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.name);
        const Bytes& item = r.item;
        // Each refusal must leave this text in place, which shows ReadPacked checks an item before
        // replacing the value.
        Variant v = TextVariant("keep");
        const unsigned room = r.room ? r.room : static_cast<unsigned>(item.size());
        EXPECT_EQ(v.ReadPacked(item.data(), room), QZ::kResultFailed);
        EXPECT_STREQ(v.GetString(), "keep");
    }
    Variant v(1);
    // A null source is refused outright.
    EXPECT_EQ(v.ReadPacked(nullptr, 100), QZ::kResultFailed);

    // A width that does not match the scalar is refused and leaves nothing (asserted).
    AssertionRecorder asserts;
    // Unlike the refusals above, a payload of the wrong width clears the value to T_NONE. It also
    // fires the same assertion that SetTypedData gives for a width mismatch.
    const Bytes shortInt = Item(1, 6, {1, 2});
    EXPECT_EQ(v.ReadPacked(shortInt.data(), static_cast<unsigned>(shortInt.size())), QZ::kResultFailed);
    EXPECT_EQ(v.GetType(), Variant::T_NONE);
    EXPECT_TRUE(asserts.Fired(kVariantPath, 521));
}

TEST(Variant, BorrowedPointersPackAsCopies)
{
    const unsigned char bytes[] = {9, 8, 7};
    const Borrowed constant(bytes, 3, true);
    EXPECT_EQ(constant.GetInt8(), 9);
    // The buffer is exactly GetPackedSize long; 15 is the 12-byte header plus the 3 borrowed
    // bytes, which are copied into the item.
    Bytes item(constant.GetPackedSize());
    ASSERT_EQ(constant.WritePacked(item.data(), static_cast<unsigned>(item.size())), 15);
    EXPECT_EQ(item, Item(1, Variant::T_CONST_POINTER, {9, 8, 7}));

    Variant read;
    // ReadPacked reports failure for a const-pointer item, yet the value becomes T_DATA owning a
    // copy of the three bytes.
    EXPECT_EQ(read.ReadPacked(item.data(), static_cast<unsigned>(item.size())), QZ::kResultFailed);
    EXPECT_EQ(read.GetType(), Variant::T_DATA);
    EXPECT_EQ(BlockOf(read), (Bytes{9, 8, 7}));

    // A borrowed pointer without bytes: WritePacked refuses it; in an array it is a bare header,
    // so the block holds only written bytes and later items keep their index.
    const Borrowed empty(nullptr, 0, false);
    // With a null pointer and size 0 there is nothing to write, so WritePacked refuses. SetArray
    // still emits a 12-byte header for it, so the constant item stays at index 1.
    EXPECT_EQ(empty.WritePacked(item.data(), static_cast<unsigned>(item.size())), QZ::kResultFailed);
    const Variant* list[] = {&empty, &constant};
    Variant array;
    array.SetArray(list, 2);
    EXPECT_EQ(BlockOf(array), Concat({Item(1, Variant::T_POINTER, {}), Item(1, Variant::T_CONST_POINTER, {9, 8, 7})}));
    Variant out;
    EXPECT_EQ(array.GetArrayItem(1, out), 0);
    EXPECT_EQ(BlockOf(out), (Bytes{9, 8, 7}));

    // Copies share the borrowed pointer.
    const Variant copy(constant);
    EXPECT_TRUE(copy == constant);
    unsigned n = 0;
    // copy is const, so this is the read-only GetData, which returns the borrowed address itself.
    EXPECT_EQ(copy.GetData(n), bytes);
}

TEST(Variant, SelfAssignmentAndSelfReferenceKeepTheValue)
{
    Variant text = TextVariant("self");
    Variant& alias = text;
    // Self-assignment through an alias must not free the text before copying it.
    text = alias;
    EXPECT_STREQ(text.GetString(), "self");

    const Variant items[] = {Variant(1), TextVariant("two")};
    Variant array;
    array.SetArray(items, 2);
    const Variant before(array);
    array = static_cast<const Variant&>(array);
    EXPECT_TRUE(array == before);

    // Packing a list that holds the target itself.
    const Variant* list[] = {&array, &array};
    // The list holds pointers to the target twice, so SetArray must read both entries before it
    // replaces the target's own block.
    array.SetArray(list, 2);
    EXPECT_EQ(array.GetListEntryCount(), 2u);
    Variant second;
    array.GetArrayItem(1, second);
    EXPECT_TRUE(second == before);

    // Unpacking an item into the array itself.
    array.GetArrayItem(0, array);
    EXPECT_TRUE(array == before);

    // Setting a value from its own bytes.
    Variant data = Data({1, 2, 3});
    unsigned n = 0;
    const void* own = data.GetData(n);
    // The source pointer lies inside the value's own storage, so the bytes must be copied before
    // that storage is released.
    data.SetData(own, n);
    EXPECT_EQ(BlockOf(data), (Bytes{1, 2, 3}));
    // The same self-sourced setting, also retyping the bytes to T_ARRAY, must keep them intact.
    data.SetTypedData(Variant::T_ARRAY, data.GetData(n), n);
    EXPECT_EQ(BlockOf(data), (Bytes{1, 2, 3}));
}

TEST(Variant, EqualityTable)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        const char* name;
        Variant a;
        Variant b;
        bool equal;
    } cases[] = {
        {"int32 1 vs uint32 1", Variant(1), Variant(1u), false},
        {"int32 1 vs int32 1", Variant(1), Variant(1), true},
        {"empty data", Data({}), Data({}), true},
        {"data differs", Data({1, 2}), Data({1, 3}), false},
        {"data length", Data({1}), Data({1, 0}), false},
        {"text", TextVariant("ab"), TextVariant("ab"), true},
        {"text vs data", TextVariant("ab"), Data({'a', 'b', 0}), false},
        {"nan", Variant(nan), Variant(nan), false},
        {"float +0 -0", Variant(0.0f), Variant(-0.0f), true},
        {"none", Variant(), Variant(), true},
        {"bool", Variant(true), Variant(false), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a == c.b, c.equal);
    }
}

TEST(Variant, SetTypedDataTable)
{
    // Four source bytes, enough for the 4-byte types, so width rules decide each case and not the
    // buffer.
    const std::uint32_t four = 0x01020304u;
    const struct
    {
        const char* name;
        unsigned type;
        unsigned n;
        std::uint32_t result;
        std::vector<int> asserts;
    } cases[] = {
        {"int32 of 4 bytes", Variant::T_INT32, 4, Variant::T_INT32, {}},
        {"float of 4 bytes", Variant::T_FLOAT, 4, Variant::T_FLOAT, {}},
        {"int32 of 2 bytes", Variant::T_INT32, 2, Variant::T_NONE, {521}},
        {"uint16 of 4 bytes", Variant::T_UINT16, 4, Variant::T_NONE, {521}},
        {"pointer becomes data", Variant::T_POINTER, 4, Variant::T_DATA, {}},
        {"const pointer becomes data", Variant::T_CONST_POINTER, 4, Variant::T_DATA, {}},
        {"none", Variant::T_NONE, 0, Variant::T_NONE, {521}},
        {"unknown", 17, 4, Variant::T_NONE, {518, 521}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AssertionRecorder asserts;
        // Starts as text so each failure is seen to clear the old value rather than keep it.
        Variant v = TextVariant("old");
        EXPECT_EQ(v.SetTypedData(c.type, &four, c.n), c.result);
        EXPECT_EQ(v.GetType(), c.result);
        EXPECT_EQ(asserts.Count(), c.asserts.size()) << QZTest::Describe(asserts.Records());
        for (int line : c.asserts)
            EXPECT_TRUE(asserts.Fired(kVariantPath, line));
    }
    Variant text;
    // For T_STRING a size of 0 means the length runs to the first zero byte: "abc" with size 4
    // including the terminator.
    EXPECT_EQ(text.SetTypedData(Variant::T_STRING, "abc\0def", 0), Variant::T_STRING);
    EXPECT_STREQ(text.GetString(), "abc");
    EXPECT_EQ(text.GetSize(), 4u);
}

TEST(Variant, CopiesOwnTheirMemory)
{
    // An empty T_DATA copies as an empty T_DATA, unlike the packed path, where it becomes T_NONE.
    Variant empty = Data({});
    const Variant emptyCopy(empty);
    EXPECT_EQ(emptyCopy.GetType(), Variant::T_DATA);
    EXPECT_EQ(emptyCopy.GetSize(), 0u);

    Variant original = TextVariant("abc");
    Variant copy;
    // Assignment returns the resulting type, here T_STRING.
    EXPECT_EQ(copy = original, Variant::T_STRING);
    unsigned n = 0;
    // Writing through the original's buffer must not show in the copy, so the copy owns separate
    // bytes.
    static_cast<char*>(original.GetData(n))[0] = 'X';
    EXPECT_STREQ(copy.GetString(), "abc");

    // A storage hook without memory leaves the copy empty.
    NoMemory target;
    // With AllocateMemory returning null the text cannot be copied, so assignment gives T_NONE
    // with size 0 instead of a dangling pointer.
    EXPECT_EQ(target = original, Variant::T_NONE);
    EXPECT_EQ(target.GetType(), Variant::T_NONE);
    EXPECT_EQ(target.GetSize(), 0u);
    // An int assigned afterwards still works on the same NoMemory object.
    target = Variant(5);
    EXPECT_EQ(target.GetInt32(), 5);
}

TEST(Variant, WritableDataRefusesConstantsAndArrays)
{
    const unsigned char bytes[] = {1};
    Borrowed constant(bytes, 1, true);
    Variant array;
    array.SetArray(static_cast<const Variant*>(nullptr), 0);
    Variant scalar(std::int16_t(3));
    AssertionRecorder asserts;
    // n starts at 9 to show that a refused call zeroes it.
    unsigned n = 9;
    // The writable GetData refuses a const pointer and an array; both refusals fire assertions,
    // two in all.
    EXPECT_EQ(constant.GetData(n), nullptr);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(array.GetData(n), nullptr);
    EXPECT_EQ(asserts.Count(), 2u);
    EXPECT_TRUE(asserts.Fired(kVariantPath, 1604));
    // A scalar hands out its own storage, with n set to its width, 2 bytes for int16.
    EXPECT_NE(scalar.GetData(n), nullptr);
    EXPECT_EQ(n, 2u);
}

TEST(Variant, IsNegativeForSignedTypesOnly)
{
    const struct
    {
        Variant v;
        bool negative;
        bool asserts;
    } cases[] = {
        {Variant(std::int8_t(-1)), true, false}, {Variant(std::int16_t(5)), false, false},
        {Variant(-3), true, false},              {Variant(-3ll), true, false},
        {Variant(-0.5f), true, false},           {Variant(0.0), false, false},
        {Variant(200u), false, true},            {Variant(true), false, true},
        {TextVariant("-1"), false, true},
    };
    for (const auto& c : cases) {
        AssertionRecorder asserts;
        EXPECT_EQ(c.v.IsNegative(), c.negative);
        EXPECT_EQ(asserts.Fired(kVariantPath, 419), c.asserts);
    }
}

TEST(Variant, NumberPair)
{
    Variant pair;
    // The pair is built as an array with the double first, so item 0 has type T_DOUBLE. The int8
    // count 2 comes back through r.
    EXPECT_EQ(pair.SetNumberPair(std::int8_t(2), -1.5), Variant::T_ARRAY);
    Variant first;
    pair.GetArrayItem(0, first);
    EXPECT_EQ(first.GetType(), Variant::T_DOUBLE);
    double value = 0;
    unsigned r = 0;
    EXPECT_TRUE(pair.GetNumberPair(value, r));
    EXPECT_EQ(value, -1.5);
    EXPECT_EQ(r, 2u);

    const Variant notNumbers[] = {Variant(1.0), TextVariant("x")};
    const Variant three[] = {Variant(1.0), Variant(1), Variant(2)};
    Variant other;
    other.SetArray(notNumbers, 2);
    // value is set to 7 so the refusals below are seen to leave it untouched.
    value = 7;
    EXPECT_FALSE(other.GetNumberPair(value, r));
    // Three items are refused as well as a non-number second item, and a plain int is not an array
    // at all.
    other.SetArray(three, 3);
    EXPECT_FALSE(other.GetNumberPair(value, r));
    EXPECT_FALSE(Variant(1).GetNumberPair(value, r));
    EXPECT_EQ(value, 7.0);
}
