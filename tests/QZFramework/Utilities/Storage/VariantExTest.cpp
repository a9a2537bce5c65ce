/*
 * Tests VariantEx's text forms, indented array listings and their limits, XML escaping, and the
 * parsing of text by the numeric and bool getters. It also covers ordering, buffer sharing between
 * values and strings, data resizing, conversion to and from arrays, and packed writing. Text and
 * ArrayOf build string and array values. Hooks brings FreeMemory into public reach. Tests of
 * refused calls install AssertionRecorder and StderrCapture, then check that an assertion fired at
 * a given location in VariantEx.
 */
#include "QZFramework/Utilities/Storage/VariantEx.h"

#include "QZFramework/ObjectBase/Exception.h"
#include "QZFramework/ObjectBase/Result.h"
#include "QZFramework/Utilities/Storage/QZArray.h"

#include "AssertionRecorder.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

using QZ::Array;
using QZ::LIBuffer;
using QZ::RCPtr;
using QZ::String;
using QZ::Variant;
using QZ::VariantEx;
using QZTest::AssertionRecorder;

namespace {

// Must match the source path the assertion recorder reports for VariantEx, or the Fired checks
// fail.
const char* const kVariantExPath = "QZFramework/Utilities/Storage/VariantEx";

VariantEx Text(const char* text)
{
    VariantEx v;
    v.SetString(String(text));
    return v;
}

// Each item is added to an Array<VariantEx>, and SetArray then packs the whole array into the
// value.
VariantEx ArrayOf(std::vector<VariantEx> items)
{
    Array<VariantEx> array;
    for (const VariantEx& item : items)
        array.Add(item);
    VariantEx v;
    v.SetArray(array);
    return v;
}

// Exposes the storage hooks to check their refusals.
class Hooks : public VariantEx
{
public:
    using VariantEx::FreeMemory;
};

} // namespace

// Each expected text is checked three ways: through ToString, through the String conversion, and
// through the IStringable interface. All three must agree.
TEST(VariantEx, TextFormTable)
{
    // A bool typed from byte 5 reads as true, so a nonzero byte other than 1 still counts as true.
    unsigned char byte = 5;
    VariantEx boolByte;
    boolByte.SetTypedData(Variant::T_BOOL, &byte, 1);
    VariantEx emptyArray;
    // A null pointer with count 0 gives an empty array, which prints differently from an empty
    // value.
    emptyArray.SetArray(static_cast<const Variant*>(nullptr), 0);
    const struct
    {
        VariantEx value;
        const char* text;
    } cases[] = {
        {VariantEx(), "<empty>"},
        {emptyArray, "<empty array>"},
        {VariantEx(true), "true"},
        {VariantEx(false), "false"},
        {boolByte, "true"},
        {VariantEx(std::int8_t(-1)), "-1 (0xFFFFFFFF)"},
        {VariantEx(std::uint8_t(255)), "255 (0xFF)"},
        {VariantEx(std::int16_t(-2)), "-2 (0xFFFFFFFE)"},
        {VariantEx(std::uint16_t(65535)), "65535 (0xFFFF)"},
        {VariantEx(5), "5 (0x00000005)"},
        {VariantEx(-1), "-1 (0xFFFFFFFF)"},
        {VariantEx(4294967295u), "4294967295 (0xFFFFFFFF)"},
        {VariantEx(1.5f), "1.500000"},
        {VariantEx(-2.25), "-2.250000"},
        {VariantEx(-1ll), "-1 (0xFFFFFFFFFFFFFFFF)"},
        {VariantEx(255ull), "FF"},
        {Text("ab"), "ab"},
        {Text(""), ""},
    };
    // Hex forms follow the type. int8 -1 shows 0xFFFFFFFF, sign-extended to 32 bits; uint8 255
    // shows 0xFF; int64 -1 shows sixteen digits; uint64 255 prints as bare hex "FF"; floats use
    // six decimals.
    for (const auto& c : cases) {
        EXPECT_STREQ(c.value.ToString().GetCString(), c.text);
        EXPECT_STREQ(static_cast<String>(c.value).GetCString(), c.text);
        const QZ::IStringable& stringable = c.value;
        EXPECT_STREQ(stringable.ToString().GetCString(), c.text);
    }
    // A data value prints as the hex address of its bytes, so the expected text is built at run
    // time from the GetData pointer.
    VariantEx data;
    data.SetData("xy", 2);
    unsigned n = 0;
    EXPECT_STREQ(data.ToString().GetCString(),
                 String::Format("%llX", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(data.GetData(n))))
                     .GetCString());
}

TEST(VariantEx, ArrayListing)
{
    const VariantEx flat = ArrayOf({VariantEx(5), Text("ab")});
    // Each item gets its own line, "[i] " after two spaces per indent level. ToString(1) starts
    // one level deeper, so four spaces; a nested array's items go one level further.
    EXPECT_STREQ(flat.ToString().GetCString(), "array(2):\n  [0] 5 (0x00000005)\n  [1] ab");
    EXPECT_STREQ(flat.ToString(1).GetCString(), "array(2):\n    [0] 5 (0x00000005)\n    [1] ab");

    const VariantEx nested = ArrayOf({Text("top"), flat});
    EXPECT_STREQ(nested.ToString().GetCString(),
                 "array(2):\n  [0] top\n  [1] array(2):\n    [0] 5 (0x00000005)\n    [1] ab");
    // A non-array value gets no indentation, whatever level is asked for.
    EXPECT_STREQ(VariantEx(7).ToStringIndented(3).GetCString(), "7 (0x00000007)");
}

// A crafted block nesting arrays thousands deep (the largest block a MIDI or file path hands over
// is about this size) and a very long flat array trace in bounded text: nesting below 32 levels
// shows its count only, and the listing stops at 65536 characters, each cut marked " ...".
TEST(VariantEx, ArrayListingIsBoundedInDepthAndLength)
{
    // The packed header of an array item, taken from the packing itself: size, format, type.
    const VariantEx sample = ArrayOf({ArrayOf({VariantEx(1)})});
    unsigned sampleSize = 0;
    // The sample is an array holding an array holding 1, so its packing has at least two headers.
    // The outer header's format and type words, at byte offsets 4 and 8 after the size word, are
    // copied out.
    const unsigned char* packed = static_cast<const unsigned char*>(sample.GetData(sampleSize));
    ASSERT_GE(sampleSize, 2 * Variant::kPackedHeaderSize);
    std::uint32_t format = 0, arrayType = 0;
    std::memcpy(&format, packed + 4, 4);
    std::memcpy(&arrayType, packed + 8, 4);
    // Everything after the outer header is the packed inner array; it becomes the bottom of the
    // deep block.
    const std::vector<unsigned char> innermost(packed + Variant::kPackedHeaderSize, packed + sampleSize);

    const unsigned levels = 8000; // about 96 KB
    std::vector<unsigned char> block;
    for (unsigned k = 0; k < levels; ++k) {
        // A level's size covers its own header, every deeper header and the innermost part. The
        // outermost level (k = 0) gets 8000 headers plus the innermost size; the deepest level (k
        // = 7999) gets one header plus the innermost size.
        const std::uint32_t size =
            static_cast<std::uint32_t>((levels - k) * Variant::kPackedHeaderSize + innermost.size());
        const std::uint32_t header[3] = {size, format, arrayType};
        block.insert(block.end(), reinterpret_cast<const unsigned char*>(header),
                     reinterpret_cast<const unsigned char*>(header) + sizeof(header));
    }
    block.insert(block.end(), innermost.begin(), innermost.end());
    VariantEx deep;
    deep.SetTypedData(Variant::T_ARRAY, block.data(), static_cast<unsigned>(block.size()));
    const std::string deepText = deep.ToString().GetCString();
    std::size_t listings = 0;
    // Counts the array headers that appear in the listing. There must be 33, the last one cut with
    // " ...", and the text stays under 4096 characters although the block is about 96 KB.
    for (std::size_t at = deepText.find("array(1):"); at != std::string::npos; at = deepText.find("array(1):", at + 1))
        ++listings;
    EXPECT_EQ(listings, 33u);
    EXPECT_EQ(deepText.substr(deepText.size() - 13), "array(1): ...");
    EXPECT_LT(deepText.size(), 4096u);

    Array<VariantEx> many;
    for (int i = 0; i < 20000; ++i)
        many.Add(VariantEx(i));
    VariantEx wide;
    wide.SetArray(many);
    const std::string wideText = wide.ToString().GetCString();
    // 20000 items overflow the 65536-character limit. The text ends just past it, within 64
    // characters, and closes with a newline, indentation and the cut marker.
    EXPECT_GE(wideText.size(), 65536u);
    EXPECT_LT(wideText.size(), 65536u + 64);
    const std::string head = "array(20000):\n  [0] 0 (0x00000000)\n", tail = "\n   ...";
    EXPECT_EQ(wideText.substr(0, head.size()), head);
    EXPECT_EQ(wideText.substr(wideText.size() - tail.size()), tail);
}

TEST(VariantEx, XmlEscapes)
{
    // The five markup characters become entities; the control byte 0x01 and bytes above 0x7F pass
    // through unchanged.
    EXPECT_STREQ(Text("a<b & c").ToXmlString().GetCString(), "a&lt;b &amp; c");
    EXPECT_STREQ(Text("\"q\" 'a' >\x01\xC3\xA9").ToXmlString().GetCString(),
                 "&quot;q&quot; &apos;a&apos; &gt;\x01\xC3\xA9");
}

TEST(VariantEx, TextParsingTable)
{
    // Leading digits are parsed and the rest is ignored ("42abc" gives 42). int32 clamps:
    // "99999999999" gives 2147483647, while uint32 gives 99999999999 mod 2^32 = 1215752191. The 8-
    // and 16-bit getters take the low bits of the clamped int32: "300" gives 0x12C, whose low byte
    // is 44; 0x7FFFFFFF gives -1 or 255. Negative text wraps in unsigned getters: "-7" gives 256 -
    // 7 = 249.
    const struct
    {
        const char* text;
        bool b;
        std::int8_t i8;
        std::int16_t i16;
        std::int32_t i32;
        std::int64_t i64;
        std::uint8_t u8;
        std::uint16_t u16;
        std::uint32_t u32;
        std::uint64_t u64;
        double d;
    } cases[] = {
        {"42abc", false, 42, 42, 42, 42, 42, 42, 42, 42, 42.0},
        {"abc", false, 0, 0, 0, 0, 0, 0, 0, 0, 0.0},
        {"  -7", false, -7, -7, -7, -7, 249, 65529, 4294967289u, 18446744073709551609ull, -7.0},
        {"300", false, 44, 300, 300, 300, 44, 300, 300, 300, 300.0},
        {"99999999999", false, -1, -1, 2147483647, 99999999999ll, 255, 65535, 1215752191u, 99999999999ull, 99999999999.0},
        {"-99999999999", false, 0, 0, -2147483647 - 1, -99999999999ll, 0, 0, 3079215105u, 18446743973709551617ull,
         -99999999999.0},
        {"18446744073709551616", false, -1, -1, 2147483647, -1, 255, 65535, 4294967295u, 18446744073709551615ull,
         18446744073709551616.0},
        {"2.5x", false, 2, 2, 2, 2, 2, 2, 2, 2, 2.5},
        {"True", true, 0, 0, 0, 0, 0, 0, 0, 0, 0.0},
        {"tRUE", true, 0, 0, 0, 0, 0, 0, 0, 0, 0.0},
        {"yes", false, 0, 0, 0, 0, 0, 0, 0, 0, 0.0},
        {"1", false, 1, 1, 1, 1, 1, 1, 1, 1, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const VariantEx v = Text(c.text);
        // Bool accepts "true" in any letter case only, so "1" and "yes" are false, while the
        // numeric getters read "1" as 1.
        EXPECT_EQ(v.GetBool(), c.b);
        EXPECT_EQ(v.GetInt8(), c.i8);
        EXPECT_EQ(v.GetInt16(), c.i16);
        EXPECT_EQ(v.GetInt32(), c.i32);
        EXPECT_EQ(v.GetInt64(), c.i64);
        EXPECT_EQ(v.GetUInt8(), c.u8);
        EXPECT_EQ(v.GetUInt16(), c.u16);
        EXPECT_EQ(v.GetUInt32(), c.u32);
        EXPECT_EQ(v.GetUInt64(), c.u64);
        EXPECT_EQ(v.GetDouble(), c.d);
        EXPECT_EQ(v.GetFloat(), static_cast<float>(c.d));
        // The conversion operators answer through the same getters.
        EXPECT_EQ(static_cast<std::int32_t>(v), c.i32);
        EXPECT_EQ(static_cast<double>(v), c.d);
        EXPECT_EQ(static_cast<bool>(v), c.b);
    }
    // Other types answer as a Variant does.
    EXPECT_EQ(VariantEx(2.5f).GetInt32(), 3);
    EXPECT_TRUE(VariantEx(std::uint16_t(1)).GetBool());
}

TEST(VariantEx, OrderingExamples)
{
    // An empty value sorts before any value, and text compares as text, so "10" comes before "9".
    EXPECT_TRUE(VariantEx() < VariantEx(0));
    EXPECT_FALSE(VariantEx(0) < VariantEx());
    EXPECT_TRUE(VariantEx(2) < VariantEx(2.5));
    EXPECT_TRUE(Text("10") < Text("9"));
    EXPECT_FALSE(VariantEx(3u) < VariantEx(3u));
    EXPECT_EQ(VariantEx(1).Compare(VariantEx(2)), -1);
    EXPECT_EQ(VariantEx(2.0).Compare(VariantEx(2)), 0);
    EXPECT_EQ(Text("b").Compare(Text("a")), 1);
    // A signed -1 sorts below unsigned 0 and below the largest uint64, so mixed signs are compared
    // without wrapping.
    EXPECT_TRUE(VariantEx(-1) < VariantEx(0u));
    EXPECT_TRUE(VariantEx(-1ll) < VariantEx(18446744073709551615ull));
}

// Sorting and ordered containers need a strict weak order over every mix of values.
TEST(VariantEx, OrderingIsAStrictWeakOrder)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    VariantEx data1;
    data1.SetData("\x01\x02", 2);
    VariantEx data2;
    data2.SetData("\x01\x03", 2);
    VariantEx data3;
    data3.SetData("\xFF", 1);
    // There are 30 values of every kind, including both NaNs, -0.0, integers near 2^53, data blobs
    // and arrays. The triple loop checks 27,000 triples for irreflexivity, asymmetry, transitivity
    // and transitivity of equivalence.
    const std::vector<VariantEx> values = {
        VariantEx(), VariantEx(true), VariantEx(false), VariantEx(std::int8_t(-1)), VariantEx(std::uint8_t(200)),
        VariantEx(std::int16_t(2)), VariantEx(std::uint16_t(2)), VariantEx(2), VariantEx(2u), VariantEx(2.0f),
        VariantEx(2.5), VariantEx(nan), VariantEx(std::numeric_limits<float>::quiet_NaN()), VariantEx(-0.0),
        VariantEx(9007199254740993ll), VariantEx(9007199254740992.0), VariantEx(9007199254740992ll),
        VariantEx(18446744073709551615ull), VariantEx(-9223372036854775807ll - 1), VariantEx(1e300),
        Text("10"), Text("9"), Text(""), Text("9.5"), data1, data2, data3,
        ArrayOf({VariantEx(1)}), ArrayOf({VariantEx(2)}), ArrayOf({}),
    };
    const std::size_t n = values.size();
    for (std::size_t a = 0; a < n; ++a) {
        EXPECT_FALSE(values[a] < values[a]) << values[a].ToString().GetCString();
        for (std::size_t b = 0; b < n; ++b) {
            if (values[a] < values[b]) {
                EXPECT_FALSE(values[b] < values[a]) << a << " " << b;
            }
            for (std::size_t c = 0; c < n; ++c) {
                const bool ab = values[a] < values[b];
                const bool bc = values[b] < values[c];
                if (ab && bc) {
                    EXPECT_TRUE(values[a] < values[c]) << a << " " << b << " " << c;
                }
                // Two values count as equivalent when neither is less than the other. NaN must
                // land in such a class consistently, or this check fails.
                const bool eqAB = !ab && !(values[b] < values[a]);
                const bool eqBC = !bc && !(values[c] < values[b]);
                if (eqAB && eqBC) {
                    EXPECT_TRUE(!(values[a] < values[c]) && !(values[c] < values[a])) << a << " " << b << " " << c;
                }
            }
        }
    }
    // Exactness beyond double precision: 2^53 + 1 is above the double 2^53.
    EXPECT_TRUE(VariantEx(9007199254740992.0) < VariantEx(9007199254740993ll));
    // The double 2^53 and the int64 2^53 compare equal, because both hold the same exact value.
    EXPECT_EQ(VariantEx(9007199254740992.0).Compare(VariantEx(9007199254740992ll)), 0);
}

TEST(VariantEx, TextsShareBuffersWithStrings)
{
    const VariantEx v = Text("shared");
    const String s = v.ToString();
    // ToString of a text value hands back a String over the same bytes: the pointers are equal,
    // not just the contents.
    EXPECT_EQ(s.GetCString(), v.GetString());

    VariantEx other;
    other.ShareFrom(v);
    EXPECT_EQ(other.GetString(), v.GetString());
    // ShareFrom makes both values hold one buffer object.
    EXPECT_EQ(other.GetBuffer().Get(), v.GetBuffer().Get());

    // Copies own their buffer.
    const VariantEx copy(v);
    // Copy construction and assignment allocate their own text, so the pointers differ while the
    // values stay equal.
    EXPECT_NE(copy.GetString(), v.GetString());
    EXPECT_TRUE(copy == v);
    VariantEx assigned(3);
    assigned = v;
    EXPECT_NE(assigned.GetString(), v.GetString());
    EXPECT_STREQ(assigned.GetString(), "shared");
    VariantEx& sameValue = assigned; // a self-assignment, as code reaching it by reference makes
    assigned = sameValue;
    EXPECT_STREQ(assigned.GetString(), "shared");

    // A text set from this value's own text form.
    VariantEx self = Text("again");
    // The String from ToString shares this value's buffer, so SetString must survive being given
    // the text it already holds.
    self.SetString(self.ToString());
    EXPECT_STREQ(self.GetString(), "again");
}

TEST(VariantEx, DataBuffersAndResizing)
{
    RCPtr<LIBuffer> bytes;
    QZ::LByteBuffer::Create(bytes, 3);
    std::memcpy(bytes->GetData(), "abc", 3);
    VariantEx v;
    EXPECT_EQ(v.SetData(bytes), Variant::T_DATA);
    // SetData copies into a buffer of its own; a null buffer clears the value to T_NONE.
    EXPECT_NE(v.GetBuffer().Get(), bytes.Get());
    EXPECT_EQ(v.GetSize(), 3u);
    EXPECT_EQ(v.SetData(RCPtr<LIBuffer>()), Variant::T_NONE);
    EXPECT_EQ(v.GetType(), Variant::T_NONE);

    v.SetData(bytes);
    VariantEx sharer;
    sharer.ShareFrom(v);
    // Growing fills the new bytes with zeros and moves to a new buffer, so the sharer's 3-byte
    // buffer is left untouched.
    EXPECT_EQ(v.SetDataSize(5), Variant::T_DATA);
    EXPECT_EQ(v.GetSize(), 5u);
    unsigned n = 0;
    EXPECT_EQ(std::memcmp(v.GetData(n), "abc\0\0", 5), 0);
    // The value that shared the old buffer keeps its bytes and size.
    EXPECT_EQ(sharer.GetSize(), 3u);
    EXPECT_EQ(std::memcmp(sharer.GetData(n), "abc", 3), 0);
    EXPECT_EQ(sharer.SetDataSize(1), Variant::T_DATA);
    EXPECT_EQ(sharer.GetSize(), 1u);
    // Resizing a value that is not data leaves it unchanged and returns its current type.
    EXPECT_EQ(VariantEx(4).SetDataSize(9), Variant::T_INT32);
}

TEST(VariantEx, GetBufferOfOtherTypesThrows)
{
    try {
        VariantEx(7).GetBuffer();
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        // The expected message includes the source position of the throw in VariantEx, so edits
        // that move that throw break this match.
        EXPECT_STREQ(e.what(), "Runtime Error :  : QZFramework/Utilities/Storage/VariantEx : Line 464");
    }
}

TEST(VariantEx, StorageHookRefusals)
{
    AssertionRecorder asserts;
    QZTest::StderrCapture err;
    Hooks v;
    v.SetString(String("abc"));
    // Freeing null fires an assertion and keeps the held text; freeing a pointer the value does
    // not hold fires a different one.
    v.FreeMemory(nullptr);
    EXPECT_TRUE(asserts.Fired(kVariantExPath, 489));
    EXPECT_STREQ(v.GetString(), "abc"); // the buffer stays held

    Hooks w;
    w.SetString(String("xyz"));
    char other[4];
    w.FreeMemory(other);
    EXPECT_TRUE(asserts.Fired(kVariantExPath, 484));
    w.Clear(); // nothing held any more: nothing freed twice
}

TEST(VariantEx, ArraysOfValues)
{
    const VariantEx packed = ArrayOf({VariantEx(1), Text("two"), VariantEx(3.0)});
    Array<VariantEx> items;
    items.Add(VariantEx(99));
    // GetArrayItems replaces what the target held: the earlier 99 is gone and exactly three items
    // remain.
    EXPECT_EQ(packed.GetArrayItems(items), QZ::kResultOk);
    ASSERT_EQ(items.GetCount(), 3u);
    EXPECT_EQ(items.GetAt(0).GetInt32(), 1);
    EXPECT_STREQ(items.GetAt(1).GetString(), "two");
    EXPECT_EQ(items.GetAt(2).GetDouble(), 3.0);

    Array<Variant> plain;
    EXPECT_EQ(packed.GetArrayItems(plain), QZ::kResultOk);
    EXPECT_EQ(plain.GetCount(), 3u);

    Variant target;
    // Packing the items back must give a value equal to the original array.
    VariantEx::ArrayToVariant(items, target);
    EXPECT_TRUE(target == packed);

    // Growing an array of values keeps every value.
    for (int i = 0; i < 100; ++i)
        items.Add(Text(std::to_string(i).c_str()));
    // 3 items plus 100 more puts the text "99" at index 102.
    EXPECT_STREQ(items.GetAt(102).GetString(), "99");

    // An empty value yields zero items and still returns OK.
    EXPECT_EQ(VariantEx().GetArrayItems(items), QZ::kResultOk);
    EXPECT_EQ(items.GetCount(), 0u);

    AssertionRecorder asserts;
    QZTest::StderrCapture err;
    items.Add(VariantEx(1));
    plain.Add(Variant(1));
    // A non-array value is refused with kResultInvalidArgument, and the target is emptied. Each
    // element type, VariantEx and Variant, fires its own assertion.
    EXPECT_EQ(Text("x").GetArrayItems(items), QZ::kResultInvalidArgument);
    EXPECT_EQ(items.GetCount(), 0u);
    EXPECT_TRUE(asserts.Fired(kVariantExPath, 580));
    EXPECT_EQ(Text("x").GetArrayItems(plain), QZ::kResultInvalidArgument);
    EXPECT_EQ(plain.GetCount(), 0u);
    EXPECT_TRUE(asserts.Fired(kVariantExPath, 559));
}

TEST(VariantEx, WritePackedAtGrowsOrCreatesTheBuffer)
{
    RCPtr<LIBuffer> buffer;
    const VariantEx text = Text("ab");
    // With no buffer given, one is created with size offset + packed size, 4 + 15 = 19, and the
    // packed size is returned.
    EXPECT_EQ(text.WritePackedAt(buffer, 4), 15);
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->GetSize(), 19u);
    VariantEx back;
    EXPECT_EQ(back.ReadPacked(static_cast<const char*>(buffer->GetData()) + 4, 15), QZ::kResultOk);
    EXPECT_STREQ(back.GetString(), "ab");

    // A larger buffer keeps its size; one shared with another holder is copied first.
    const RCPtr<LIBuffer> other(buffer);
    // The 16-byte int packing at offset 0 fits in 19 bytes, so the size stays the same. Because
    // other also holds the buffer, writing goes to a copy, and other still holds the text at
    // offset 4.
    EXPECT_EQ(VariantEx(7).WritePackedAt(buffer, 0), 16);
    EXPECT_EQ(buffer->GetSize(), 19u);
    EXPECT_NE(buffer.Get(), other.Get());
    VariantEx stillText;
    EXPECT_EQ(stillText.ReadPacked(static_cast<const char*>(other->GetData()) + 4, 15), QZ::kResultOk);
    EXPECT_STREQ(stillText.GetString(), "ab");
}
