/*
 * Converts text between UTF-8, UTF-16 and UTF-32 in caller-owned buffers, one whole character at a
 * time. Each public converter moves *source and *target past what it converted and returns
 * kUtfConversionOk, kUtfSourceExhausted (the text ends inside a character), kUtfTargetExhausted
 * (no room for the next whole character) or kUtfSourceIllegal. Most stops leave *source at the
 * start of the character that stopped them, so a caller can resume there with more input or room.
 * The UTF-8 readers accept only sequences that IsLegalUtf8 passes, and the UTF-16 readers pair
 * surrogates through ReadUtf16Char.
 */
#include "QZFramework/Utilities/Storage/UtfConversion.h"

namespace QZ {

namespace {

// Written instead of a value that lenient mode cannot encode, and for any value above 0x10FFFF in
// Utf32ToUtf8 and Utf8ToUtf32 whatever the mode.
constexpr Utf32Unit kReplacementChar = 0xFFFD;
constexpr Utf32Unit kMaxBmp = 0xFFFF;
constexpr Utf32Unit kMaxUtf16 = 0x10FFFF;
constexpr Utf32Unit kHighSurrogateFirst = 0xD800;
constexpr Utf32Unit kHighSurrogateLast = 0xDBFF;
constexpr Utf32Unit kLowSurrogateFirst = 0xDC00;
constexpr Utf32Unit kLowSurrogateLast = 0xDFFF;
// A value from 0x10000 up, minus kHalfBase, splits into two 10-bit halves: U+1F600 gives 0xF600,
// so 0xF600 >> 10 = 0x3D becomes 0xD83D and 0xF600 & 0x3FF = 0x200 becomes 0xDE00.
constexpr int kHalfShift = 10;
constexpr Utf32Unit kHalfBase = 0x10000;
constexpr Utf32Unit kHalfMask = 0x3FF;

// Number of continuation bytes that follow a lead byte (0 for 00-BF, 5 for FC-FF).
int TrailingBytes(Utf8Unit lead)
{
    // Continuation bytes 80-BF count as one-byte sequences here, so a stray one reaches
    // IsLegalUtf8 with length 1 and is rejected there.
    if (lead < 0xC0)
        return 0;
    if (lead < 0xE0)
        return 1;
    if (lead < 0xF0)
        return 2;
    if (lead < 0xF8)
        return 3;
    if (lead < 0xFC)
        return 4;
    return 5;
}

// What the accumulated bytes of a sequence of 1 to 6 bytes exceed the value by.
constexpr Utf32Unit kOffsetsFromUtf8[6] = {0x00000000u, 0x00003080u, 0x000E2080u,
                                           0x03C82080u, 0xFA082080u, 0x82082080u};

// Lead-byte marks of sequences of 1 to 4 bytes (index = byte count).
constexpr Utf8Unit kFirstByteMark[5] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};

bool IsSurrogate(Utf32Unit value) { return value >= kHighSurrogateFirst && value <= kLowSurrogateLast; }
bool IsHighSurrogate(Utf32Unit value) { return value >= kHighSurrogateFirst && value <= kHighSurrogateLast; }
bool IsLowSurrogate(Utf32Unit value) { return value >= kLowSurrogateFirst && value <= kLowSurrogateLast; }

// Reads one UTF-16 character (pairing surrogates) for the UTF-16 to UTF-32/UTF-8 routines. On a stop
// it returns the result and leaves *source unchanged.
UtfConversionResult ReadUtf16Char(const Utf16Unit** source, const Utf16Unit* sourceEnd, UtfConversionMode mode,
                                  Utf32Unit* value)
{
    const Utf16Unit* cursor = *source;
    // Callers call this only while cursor < sourceEnd, so the first unit is always readable.
    Utf32Unit ch = *cursor++;
    if (IsHighSurrogate(ch)) {
        // A high surrogate as the last unit reports exhaustion even in lenient mode, because its
        // partner may come with more input.
        if (cursor >= sourceEnd)
            return kUtfSourceExhausted;
        const Utf32Unit next = *cursor;
        if (IsLowSurrogate(next)) {
            // 0xD83D 0xDE00: (0x3D << 10) + 0x200 + 0x10000 = 0x1F600. In lenient mode an unpaired
            // high surrogate is returned as it is and the next unit is read on its own.
            ch = ((ch - kHighSurrogateFirst) << kHalfShift) + (next - kLowSurrogateFirst) + kHalfBase;
            ++cursor;
        } else if (mode == kUtfStrict) {
            return kUtfSourceIllegal;
        }
    } else if (mode == kUtfStrict && IsLowSurrogate(ch)) {
        return kUtfSourceIllegal;
    }
    *value = ch;
    *source = cursor;
    return kUtfConversionOk;
}

// Writes value as UTF-8 (the byte count already chosen) from the last byte backwards.
void WriteUtf8(Utf32Unit value, int bytes, Utf8Unit* target)
{
    // Each trailing byte takes the low six bits with the 10 prefix. For 0x20AC in 3 bytes: 0xAC,
    // then 0x82, then 0x2 | 0xE0 = 0xE2. bytes must be 1 to 4, the range of kFirstByteMark.
    for (int i = bytes - 1; i > 0; --i) {
        target[i] = static_cast<Utf8Unit>((value | 0x80u) & 0xBFu);
        value >>= 6;
    }
    target[0] = static_cast<Utf8Unit>(value | kFirstByteMark[bytes]);
}

// Values above 0x10FFFF also get 4; the callers only pass values up to 0x10FFFF.
int Utf8ByteCount(Utf32Unit value)
{
    if (value < 0x80)
        return 1;
    if (value < 0x800)
        return 2;
    if (value < 0x10000)
        return 3;
    return 4;
}

// Rebuilds the value of a sequence of extra + 1 bytes that IsLegalUtf8 accepted.
Utf32Unit DecodeUtf8(const Utf8Unit* bytes, int extra)
{
    // The lead and continuation bytes are summed with their marker bits; kOffsetsFromUtf8 removes
    // those bits at the end. E2 82 AC sums to 0xE412C, and 0xE412C - 0xE2080 = 0x20AC.
    Utf32Unit value = 0;
    for (int i = 0; i <= extra; ++i) {
        value += bytes[i];
        if (i < extra)
            value <<= 6;
    }
    return value - kOffsetsFromUtf8[extra];
}

// Reads one legal UTF-8 sequence; on a stop *source stays at its start.
UtfConversionResult ReadUtf8Char(const Utf8Unit** source, const Utf8Unit* sourceEnd, Utf32Unit* value, int* length)
{
    const Utf8Unit* cursor = *source;
    const int extra = TrailingBytes(*cursor);
    // The sequence needs extra more bytes after the lead; fewer remaining means the text ends
    // inside it.
    if (extra >= sourceEnd - cursor)
        return kUtfSourceExhausted;
    if (!IsLegalUtf8(cursor, extra + 1))
        return kUtfSourceIllegal;
    *value = DecodeUtf8(cursor, extra);
    *length = extra + 1;
    *source = cursor + extra + 1;
    return kUtfConversionOk;
}

} // namespace

bool IsLegalUtf8(const Utf8Unit* bytes, int length)
{
    // Sequences of 5 or 6 bytes are rejected.
    if (length < 1 || length > 4)
        return false;
    // Every byte after the lead must be 80-BF.
    for (int i = length - 1; i >= 1; --i) {
        const Utf8Unit b = bytes[i];
        if (b < 0x80 || b > 0xBF)
            return false;
    }
    const Utf8Unit lead = bytes[0];
    if (length >= 2) {
        const Utf8Unit second = bytes[1];
        // These cases reject overlong 3-byte forms (E0 80-9F), encoded surrogates (ED A0-BF),
        // overlong 4-byte forms (F0 80-8F) and values above 0x10FFFF (F4 90-BF).
        switch (lead) {
        case 0xE0:
            if (second < 0xA0)
                return false;
            break;
        case 0xED:
            if (second > 0x9F)
                return false;
            break;
        case 0xF0:
            if (second < 0x90)
                return false;
            break;
        case 0xF4:
            if (second > 0x8F)
                return false;
            break;
        default:
            if (second < 0x80)
                return false;
        }
    }
    // Leads 80-C1 are continuation bytes or would start overlong 2-byte forms.
    if (lead >= 0x80 && lead < 0xC2)
        return false;
    // Leads from F5 up would encode values above 0x10FFFF.
    return lead <= 0xF4;
}

bool IsLegalUtf8Sequence(const Utf8Unit* source, const Utf8Unit* sourceEnd)
{
    // Reads *source, so source must be before sourceEnd; false when the sequence the lead
    // announces runs past the end.
    const int length = TrailingBytes(*source) + 1;
    if (length > sourceEnd - source)
        return false;
    return IsLegalUtf8(source, length);
}

UtfConversionResult Utf32ToUtf16(const Utf32Unit** source, const Utf32Unit* sourceEnd, Utf16Unit** target,
                                 Utf16Unit* targetEnd, UtfConversionMode mode)
{
    UtfConversionResult result = kUtfConversionOk;
    const Utf32Unit* src = *source;
    Utf16Unit* dst = *target;
    while (src < sourceEnd) {
        // Room is checked before the value is read, so a stop here leaves src on the unconverted
        // value.
        if (dst >= targetEnd) {
            result = kUtfTargetExhausted;
            break;
        }
        const Utf32Unit ch = *src++;
        if (ch <= kMaxBmp) {
            // Surrogate values are not characters in UTF-32; strict mode steps src back and stops
            // on the value.
            if (IsSurrogate(ch)) {
                if (mode == kUtfStrict) {
                    --src;
                    result = kUtfSourceIllegal;
                    break;
                }
                *dst++ = static_cast<Utf16Unit>(kReplacementChar);
            } else {
                *dst++ = static_cast<Utf16Unit>(ch);
            }
        } else if (ch > kMaxUtf16) {
            // Strict mode skips the value and goes on, remembering the failure.
            if (mode == kUtfStrict)
                result = kUtfSourceIllegal;
            else
                *dst++ = static_cast<Utf16Unit>(kReplacementChar);
        } else {
            // The pair needs two units; fewer than two left stops before either is written.
            if (dst + 1 >= targetEnd) {
                --src;
                result = kUtfTargetExhausted;
                break;
            }
            const Utf32Unit rest = ch - kHalfBase;
            *dst++ = static_cast<Utf16Unit>((rest >> kHalfShift) + kHighSurrogateFirst);
            *dst++ = static_cast<Utf16Unit>((rest & kHalfMask) + kLowSurrogateFirst);
        }
    }
    *source = src;
    *target = dst;
    return result;
}

UtfConversionResult Utf16ToUtf32(const Utf16Unit** source, const Utf16Unit* sourceEnd, Utf32Unit** target,
                                 Utf32Unit* targetEnd, UtfConversionMode mode)
{
    UtfConversionResult result = kUtfConversionOk;
    const Utf16Unit* src = *source;
    Utf32Unit* dst = *target;
    while (src < sourceEnd) {
        const Utf16Unit* start = src;
        Utf32Unit ch = 0;
        // On a stop ReadUtf16Char has left src at this character, and its result is returned.
        result = ReadUtf16Char(&src, sourceEnd, mode, &ch);
        if (result != kUtfConversionOk)
            break;
        // The room check comes after the read, so src is rewound to start to undo a consumed pair.
        if (dst >= targetEnd) {
            src = start;
            result = kUtfTargetExhausted;
            break;
        }
        *dst++ = ch;
    }
    *source = src;
    *target = dst;
    return result;
}

UtfConversionResult Utf16ToUtf8(const Utf16Unit** source, const Utf16Unit* sourceEnd, Utf8Unit** target,
                                Utf8Unit* targetEnd, UtfConversionMode mode)
{
    UtfConversionResult result = kUtfConversionOk;
    const Utf16Unit* src = *source;
    Utf8Unit* dst = *target;
    while (src < sourceEnd) {
        const Utf16Unit* start = src;
        Utf32Unit ch = 0;
        result = ReadUtf16Char(&src, sourceEnd, mode, &ch);
        if (result != kUtfConversionOk)
            break;
        // The byte count is known before writing, so a character is written whole or not at all.
        const int bytes = Utf8ByteCount(ch);
        if (targetEnd - dst < bytes) {
            src = start;
            result = kUtfTargetExhausted;
            break;
        }
        WriteUtf8(ch, bytes, dst);
        dst += bytes;
    }
    *source = src;
    *target = dst;
    return result;
}

UtfConversionResult Utf8ToUtf16(const Utf8Unit** source, const Utf8Unit* sourceEnd, Utf16Unit** target,
                                Utf16Unit* targetEnd, UtfConversionMode mode)
{
    UtfConversionResult result = kUtfConversionOk;
    const Utf8Unit* src = *source;
    Utf16Unit* dst = *target;
    while (src < sourceEnd) {
        const Utf8Unit* start = src;
        Utf32Unit ch = 0;
        int length = 0;
        // Illegal and incomplete sequences stop here with src still at their first byte.
        result = ReadUtf8Char(&src, sourceEnd, &ch, &length);
        if (result != kUtfConversionOk)
            break;
        // One unit must fit; a supplementary character checks for its second unit below.
        if (dst >= targetEnd) {
            src = start;
            result = kUtfTargetExhausted;
            break;
        }
        if (ch <= kMaxBmp) {
            if (IsSurrogate(ch)) {
                if (mode == kUtfStrict) {
                    src = start;
                    result = kUtfSourceIllegal;
                    break;
                }
                *dst++ = static_cast<Utf16Unit>(kReplacementChar);
            } else {
                *dst++ = static_cast<Utf16Unit>(ch);
            }
        } else if (ch > kMaxUtf16) {
            if (mode == kUtfStrict) {
                src = start;
                result = kUtfSourceIllegal;
                break;
            }
            *dst++ = static_cast<Utf16Unit>(kReplacementChar);
        } else {
            // Both surrogate units must fit, else src returns to the sequence's first byte.
            if (dst + 1 >= targetEnd) {
                src = start;
                result = kUtfTargetExhausted;
                break;
            }
            const Utf32Unit rest = ch - kHalfBase;
            *dst++ = static_cast<Utf16Unit>((rest >> kHalfShift) + kHighSurrogateFirst);
            *dst++ = static_cast<Utf16Unit>((rest & kHalfMask) + kLowSurrogateFirst);
        }
    }
    *source = src;
    *target = dst;
    return result;
}

UtfConversionResult Utf32ToUtf8(const Utf32Unit** source, const Utf32Unit* sourceEnd, Utf8Unit** target,
                                Utf8Unit* targetEnd, UtfConversionMode mode)
{
    UtfConversionResult result = kUtfConversionOk;
    const Utf32Unit* src = *source;
    Utf8Unit* dst = *target;
    while (src < sourceEnd) {
        Utf32Unit ch = *src++;
        // In lenient mode a surrogate value passes through and is written as 3 bytes.
        if (mode == kUtfStrict && IsSurrogate(ch)) {
            --src;
            result = kUtfSourceIllegal;
            break;
        }
        int bytes = 0;
        if (ch <= kMaxUtf16) {
            bytes = Utf8ByteCount(ch);
        } else {
            // Written as the replacement character; the loop goes on.
            bytes = 3;
            ch = kReplacementChar;
            // Later characters do not reset this result, so the call reports kUtfSourceIllegal
            // even if it converts to the end.
            result = kUtfSourceIllegal;
        }
        // A stop for room here replaces any earlier kUtfSourceIllegal with kUtfTargetExhausted.
        if (targetEnd - dst < bytes) {
            --src;
            result = kUtfTargetExhausted;
            break;
        }
        WriteUtf8(ch, bytes, dst);
        dst += bytes;
    }
    *source = src;
    *target = dst;
    return result;
}

UtfConversionResult Utf8ToUtf32(const Utf8Unit** source, const Utf8Unit* sourceEnd, Utf32Unit** target,
                                Utf32Unit* targetEnd, UtfConversionMode mode)
{
    UtfConversionResult result = kUtfConversionOk;
    const Utf8Unit* src = *source;
    Utf32Unit* dst = *target;
    while (src < sourceEnd) {
        const Utf8Unit* start = src;
        Utf32Unit ch = 0;
        int length = 0;
        // Read results go into read, so a kUtfSourceIllegal stored in result by an earlier
        // replacement survives later successful reads.
        const UtfConversionResult read = ReadUtf8Char(&src, sourceEnd, &ch, &length);
        if (read != kUtfConversionOk) {
            result = read;
            break;
        }
        if (dst >= targetEnd) {
            src = start;
            result = kUtfTargetExhausted;
            break;
        }
        if (ch <= kMaxUtf16) {
            if (IsSurrogate(ch)) {
                if (mode == kUtfStrict) {
                    src = start;
                    result = kUtfSourceIllegal;
                    break;
                }
                *dst++ = kReplacementChar;
            } else {
                *dst++ = ch;
            }
        } else {
            // The value is replaced in both modes and the loop goes on, with the failure kept in
            // result.
            result = kUtfSourceIllegal;
            *dst++ = kReplacementChar;
        }
    }
    *source = src;
    *target = dst;
    return result;
}

} // namespace QZ
