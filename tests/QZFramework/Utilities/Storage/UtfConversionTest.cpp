/*
 * Checks the UTF-8, UTF-16 and UTF-32 conversion routines and the two UTF-8 legality checks,
 * against tables from UtfReferenceTable.inc and against hand-picked cases. Every conversion goes
 * through Convert. It runs one routine over a whole source vector into a target of a size the
 * caller chooses, and returns the result code, the number of source units consumed and the units
 * written. The tests compare those three against the expected text. They cover valid text, a
 * target one unit short, broken UTF-8, lone surrogates and out-of-range values, in both strict and
 * lenient modes.
 */
#include "QZFramework/Utilities/Storage/UtfConversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace QZ;

namespace {

using U8 = std::vector<Utf8Unit>;
using U16 = std::vector<Utf16Unit>;
using U32 = std::vector<Utf32Unit>;

// One text in three encodings of the same code points; the tests use each vector's size as the
// exact target size for conversions into that encoding.
struct ValidText
{
    // Order matters for the brace initialisers in the included tables: code points, then UTF-16,
    // then UTF-8.
    U32 codePoints;
    U16 utf16;
    U8 utf8;
};

// A UTF-8 input with an error in it: stop is the source offset where every routine must halt, and
// before is the UTF-16 of the bytes ahead of that offset.
struct BrokenUtf8
{
    U8 bytes;
    std::size_t stop;
    U16 before;
};

// UTF-16 units that strict conversion must refuse at a surrogate, paired with the UTF-8 that
// lenient conversion must produce for them.
struct LoneSurrogates
{
    U16 units;
    U8 utf8;
};

#include "UtfReferenceTable.inc"

// Runs one routine over the whole source into a target of targetSize units.
template <typename S, typename T>
struct Run
{
    UtfConversionResult result;
    // The routine advances the source pointer in place, so this is the distance it moved,
    // including units it skipped without writing.
    std::size_t consumed; // source units before the source cursor
    std::vector<T> output;
};

// The routine gets both cursors by address and moves them itself. The end pointer it is given for
// the target stops at targetSize, so the routine never sees the extra unit.
template <typename S, typename T>
Run<S, T> Convert(UtfConversionResult (*routine)(const S**, const S*, T**, T*, UtfConversionMode),
                  const std::vector<S>& source, std::size_t targetSize, UtfConversionMode mode)
{
    // The guard unit sits outside the range handed to the routine, so any write past the allowed
    // end changes it and fails the check below.
    std::vector<T> target(targetSize + 1, T(0x5A)); // one guard unit past the end
    const S* src = source.data();
    T* dst = target.data();
    const UtfConversionResult result = routine(&src, source.data() + source.size(), &dst, target.data() + targetSize, mode);
    EXPECT_EQ(target[targetSize], T(0x5A)) << "wrote past the target end";
    // The output is cut at the advanced target cursor, so it holds exactly the units the routine
    // claims to have written.
    return {result, static_cast<std::size_t>(src - source.data()), std::vector<T>(target.data(), dst)};
}

} // namespace

// Every routine agrees with Python's codecs on valid text, in both modes, with a target of exactly
// the needed size.
TEST(UtfConversion, AgreesWithReferenceCodecsOnValidText)
{
    // A target of exactly the needed size makes a miscounted length show up either as
    // kUtfTargetExhausted or as a changed guard unit.
    for (const ValidText& t : kValidTexts) {
        SCOPED_TRACE(::testing::PrintToString(t.codePoints));
        for (UtfConversionMode mode : {kUtfStrict, kUtfLenient}) {
            auto r1 = Convert(Utf8ToUtf16, t.utf8, t.utf16.size(), mode);
            EXPECT_EQ(r1.result, kUtfConversionOk);
            EXPECT_EQ(r1.output, t.utf16);
            auto r2 = Convert(Utf16ToUtf8, t.utf16, t.utf8.size(), mode);
            EXPECT_EQ(r2.result, kUtfConversionOk);
            EXPECT_EQ(r2.output, t.utf8);
            auto r3 = Convert(Utf8ToUtf32, t.utf8, t.codePoints.size(), mode);
            EXPECT_EQ(r3.result, kUtfConversionOk);
            EXPECT_EQ(r3.output, t.codePoints);
            auto r4 = Convert(Utf32ToUtf8, t.codePoints, t.utf8.size(), mode);
            EXPECT_EQ(r4.result, kUtfConversionOk);
            EXPECT_EQ(r4.output, t.utf8);
            auto r5 = Convert(Utf16ToUtf32, t.utf16, t.codePoints.size(), mode);
            EXPECT_EQ(r5.result, kUtfConversionOk);
            EXPECT_EQ(r5.output, t.codePoints);
            auto r6 = Convert(Utf32ToUtf16, t.codePoints, t.utf16.size(), mode);
            EXPECT_EQ(r6.result, kUtfConversionOk);
            EXPECT_EQ(r6.output, t.utf16);
        }
        // Every byte whose top two bits are not 10 starts a sequence. For example, 0x41 & 0xC0 is
        // 0x40, so it is checked, while 0x80 & 0xC0 is 0x80 and it is skipped. Each start must be
        // legal with the text's real end as the limit.
        for (const Utf8Unit* p = t.utf8.data(); p < t.utf8.data() + t.utf8.size(); ++p) {
            if ((*p & 0xC0) != 0x80) {
                EXPECT_TRUE(IsLegalUtf8Sequence(p, t.utf8.data() + t.utf8.size()));
            }
        }
    }
}

// A target one unit short stops at a character boundary with result 2, never in the middle of a
// character (a surrogate pair or a multi-byte sequence is written whole or not at all).
TEST(UtfConversion, TargetOneShortStopsAtCharacterStart)
{
    for (const ValidText& t : kValidTexts) {
        // Empty texts are skipped because size() - 1 would wrap around to the largest size_t.
        if (t.codePoints.empty())
            continue;
        SCOPED_TRACE(::testing::PrintToString(t.codePoints));
        auto r16 = Convert(Utf8ToUtf16, t.utf8, t.utf16.size() - 1, kUtfStrict);
        EXPECT_EQ(r16.result, kUtfTargetExhausted);
        // What was written is the UTF-16 of the source bytes consumed.
        const U8 consumed(t.utf8.begin(), t.utf8.begin() + r16.consumed);
        // Converting only the consumed bytes must give back the same units. This shows the routine
        // consumed no byte whose character it did not write.
        auto back = Convert(Utf8ToUtf16, consumed, r16.output.size(), kUtfStrict);
        EXPECT_EQ(back.result, kUtfConversionOk);
        EXPECT_EQ(back.output, r16.output);
        EXPECT_EQ(r16.output, U16(t.utf16.begin(), t.utf16.begin() + r16.output.size()));

        auto r8 = Convert(Utf16ToUtf8, t.utf16, t.utf8.size() - 1, kUtfStrict);
        EXPECT_EQ(r8.result, kUtfTargetExhausted);
        EXPECT_EQ(r8.output, U8(t.utf8.begin(), t.utf8.begin() + r8.output.size()));
        // The dropped last character is either one UTF-16 unit or a surrogate pair, so either one
        // or two source units remain unconsumed.
        EXPECT_TRUE(r8.consumed == t.utf16.size() - 1 || r8.consumed == t.utf16.size() - 2);

        auto r32 = Convert(Utf32ToUtf16, t.codePoints, t.utf16.size() - 1, kUtfStrict);
        EXPECT_EQ(r32.result, kUtfTargetExhausted);
        // UTF-32 has one unit per character, so a target one short leaves exactly the last code
        // point unconsumed, whatever its size in the target encoding.
        EXPECT_EQ(r32.consumed, t.codePoints.size() - 1);
        auto r32to8 = Convert(Utf32ToUtf8, t.codePoints, t.utf8.size() - 1, kUtfStrict);
        EXPECT_EQ(r32to8.result, kUtfTargetExhausted);
        EXPECT_EQ(r32to8.consumed, t.codePoints.size() - 1);
    }
}

// Broken UTF-8 stops where Python's strict decoder reports the error, in both modes, with the text
// before it converted.
TEST(UtfConversion, BrokenUtf8StopsWhereReferenceDecoderDoes)
{
    for (const BrokenUtf8& b : kBrokenUtf8) {
        SCOPED_TRACE(::testing::PrintToString(b.bytes));
        for (UtfConversionMode mode : {kUtfStrict, kUtfLenient}) {
            // UTF-16 never needs more units than UTF-8 has bytes, so a target as long as the input
            // cannot be what stops the conversion; only the bad byte can.
            auto r16 = Convert(Utf8ToUtf16, b.bytes, b.bytes.size(), mode);
            // Any code other than OK is accepted here; only the stop offset and the text before it
            // are pinned down.
            EXPECT_NE(r16.result, kUtfConversionOk);
            EXPECT_EQ(r16.consumed, b.stop);
            EXPECT_EQ(r16.output, b.before);
            auto r32 = Convert(Utf8ToUtf32, b.bytes, b.bytes.size(), mode);
            EXPECT_NE(r32.result, kUtfConversionOk);
            EXPECT_EQ(r32.consumed, b.stop);
        }
        // The legality check, given the rest of the buffer as its limit, must refuse at the same
        // offset where the routines stopped.
        EXPECT_FALSE(IsLegalUtf8Sequence(b.bytes.data() + b.stop, b.bytes.data() + b.bytes.size()));
    }
}

// Lone surrogates pass through in lenient mode exactly as Python's "surrogatepass" encodes them.
TEST(UtfConversion, LenientLoneSurrogatesMatchSurrogatePass)
{
    for (const LoneSurrogates& l : kLoneSurrogates) {
        SCOPED_TRACE(::testing::PrintToString(l.units));
        auto r = Convert(Utf16ToUtf8, l.units, l.utf8.size(), kUtfLenient);
        EXPECT_EQ(r.result, kUtfConversionOk);
        EXPECT_EQ(r.output, l.utf8);
        // Strict mode gets the same target size, so its stop comes from the surrogate and not from
        // running out of room.
        auto strict = Convert(Utf16ToUtf8, l.units, l.utf8.size(), kUtfStrict);
        EXPECT_EQ(strict.result, kUtfSourceIllegal);
        ASSERT_LT(strict.consumed, l.units.size());
        const Utf16Unit stopUnit = l.units[strict.consumed];
        EXPECT_TRUE(stopUnit >= 0xD800 && stopUnit <= 0xDFFF);
    }
}

TEST(UtfConversion, IllegalValuesAndModes)
{
    // UTF-8 sequences the legality test refuses.
    for (const U8& bad : {U8{0xF4, 0x90, 0x80, 0x80}, U8{0xED, 0xA0, 0x80}, U8{0xC0, 0x80}}) {
        // A refused sequence at the very start is not consumed at all, so the cursor stays at 0.
        auto r = Convert(Utf8ToUtf32, bad, 4, kUtfStrict);
        EXPECT_EQ(r.result, kUtfSourceIllegal);
        EXPECT_EQ(r.consumed, 0u);
    }
    // UTF-32 above U+10FFFF: lenient writes U+FFFD; strict skips it, goes on and reports 3.
    auto lenient = Convert(Utf32ToUtf16, U32{0x110000}, 1, kUtfLenient);
    EXPECT_EQ(lenient.result, kUtfConversionOk);
    EXPECT_EQ(lenient.output, U16{0xFFFD});
    auto strict = Convert(Utf32ToUtf16, U32{0x110000, 0x41}, 2, kUtfStrict);
    EXPECT_EQ(strict.result, kUtfSourceIllegal);
    EXPECT_EQ(strict.output, U16{0x41});
    EXPECT_EQ(strict.consumed, 2u);
    // Unlike the UTF-16 case above, strict conversion into UTF-8 writes the UTF-8 form of U+FFFD
    // for the out-of-range value before going on to 0x41.
    auto to8 = Convert(Utf32ToUtf8, U32{0x110000, 0x41}, 4, kUtfStrict);
    EXPECT_EQ(to8.result, kUtfSourceIllegal);
    EXPECT_EQ(to8.output, (U8{0xEF, 0xBF, 0xBD, 0x41}));
    // Surrogate values in UTF-32.
    auto s16 = Convert(Utf32ToUtf16, U32{0x41, 0xD800}, 2, kUtfStrict);
    EXPECT_EQ(s16.result, kUtfSourceIllegal);
    EXPECT_EQ(s16.consumed, 1u);
    EXPECT_EQ(Convert(Utf32ToUtf16, U32{0xD800}, 1, kUtfLenient).output, U16{0xFFFD});
    EXPECT_EQ(Convert(Utf32ToUtf8, U32{0xDC00}, 3, kUtfStrict).result, kUtfSourceIllegal);
    EXPECT_EQ(Convert(Utf8ToUtf32, U8{0x41}, 1, kUtfStrict).output, U32{0x41});

    // UTF-16: a high surrogate as the last unit, a high surrogate before a non-surrogate, a lone low.
    auto last = Convert(Utf16ToUtf32, U16{0x41, 0xD834}, 2, kUtfLenient);
    EXPECT_EQ(last.result, kUtfSourceExhausted);
    EXPECT_EQ(last.consumed, 1u);
    EXPECT_EQ(Convert(Utf16ToUtf32, U16{0xD800, 0x41}, 2, kUtfStrict).result, kUtfSourceIllegal);
    // Lenient mode passes the unpaired high surrogate through as its own value and still converts
    // the unit after it.
    EXPECT_EQ(Convert(Utf16ToUtf32, U16{0xD800, 0x41}, 2, kUtfLenient).output, (U32{0xD800, 0x41}));
    auto low = Convert(Utf16ToUtf8, U16{0xDC00}, 3, kUtfStrict);
    EXPECT_EQ(low.result, kUtfSourceIllegal);
    EXPECT_EQ(low.consumed, 0u);
    // A lone low surrogate in lenient mode becomes three UTF-8 bytes, the same form surrogatepass
    // gives.
    EXPECT_EQ(Convert(Utf16ToUtf8, U16{0xDC00}, 3, kUtfLenient).output, (U8{0xED, 0xB0, 0x80}));
}

TEST(UtfConversion, LegalityOfSequences)
{
    const struct
    {
        U8 bytes;
        bool legal;
    } cases[] = {
        {{0x41}, true},
        {{0x80}, false},
        {{0xC1, 0xBF}, false},
        {{0xC2, 0x80}, true},
        {{0xE0, 0x9F, 0x80}, false},
        {{0xE0, 0xA0, 0x80}, true},
        {{0xED, 0x9F, 0xBF}, true},
        {{0xED, 0xA0, 0x80}, false},
        {{0xF0, 0x8F, 0x80, 0x80}, false},
        {{0xF0, 0x90, 0x80, 0x80}, true},
        {{0xF4, 0x8F, 0xBF, 0xBF}, true},
        {{0xF4, 0x90, 0x80, 0x80}, false},
        {{0xF5, 0x80, 0x80, 0x80}, false},
        {{0xE2, 0x82, 0x41}, false},
        {{0xF8, 0x88, 0x80, 0x80, 0x80}, false},
    };
    // Both checks must agree on every case: IsLegalUtf8 takes an int length and
    // IsLegalUtf8Sequence takes an end pointer.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        EXPECT_EQ(IsLegalUtf8(c.bytes.data(), static_cast<int>(c.bytes.size())), c.legal);
        EXPECT_EQ(IsLegalUtf8Sequence(c.bytes.data(), c.bytes.data() + c.bytes.size()), c.legal);
    }
    const Utf8Unit euro[] = {0xE2, 0x82, 0xAC};
    EXPECT_FALSE(IsLegalUtf8Sequence(euro, euro + 2)); // does not fit before the end
    // With a length of 0, even a legal sequence is refused.
    EXPECT_FALSE(IsLegalUtf8(euro, 0));
}
