#pragma once
// Conversions between UTF-8, UTF-16 and UTF-32 code units. The strings use them to turn 8-bit text
// into 16-bit text and back; they are pure functions of their arguments and callable from any thread.
//
// Every routine converts from *source up to sourceEnd into *target up to targetEnd and leaves both
// cursors after the last character it converted: after a stop the source cursor points at the
// character that stopped it, so a caller can resume or report the position.

#include <cstdint>

namespace QZ {

using Utf8Unit = std::uint8_t;
using Utf16Unit = unsigned short;
using Utf32Unit = std::uint32_t;

enum UtfConversionResult : int
{
    kUtfConversionOk = 0,            // the whole source was converted
    kUtfSourceExhausted = 1,         // the source ends inside a character
    kUtfTargetExhausted = 2,         // no room in the target for the next character
    kUtfSourceIllegal = 3            // an illegal sequence or value in the source
};

enum UtfConversionMode : int
{
    kUtfStrict = 0,                  // stop at surrogates and values above U+10FFFF
    kUtfLenient = 1                  // replace or pass them through and go on
};

UtfConversionResult Utf32ToUtf16(const Utf32Unit** source, const Utf32Unit* sourceEnd, Utf16Unit** target,
                                 Utf16Unit* targetEnd, UtfConversionMode mode);
UtfConversionResult Utf16ToUtf32(const Utf16Unit** source, const Utf16Unit* sourceEnd, Utf32Unit** target,
                                 Utf32Unit* targetEnd, UtfConversionMode mode);
UtfConversionResult Utf16ToUtf8(const Utf16Unit** source, const Utf16Unit* sourceEnd, Utf8Unit** target,
                                Utf8Unit* targetEnd, UtfConversionMode mode);
UtfConversionResult Utf8ToUtf16(const Utf8Unit** source, const Utf8Unit* sourceEnd, Utf16Unit** target,
                                Utf16Unit* targetEnd, UtfConversionMode mode);
UtfConversionResult Utf32ToUtf8(const Utf32Unit** source, const Utf32Unit* sourceEnd, Utf8Unit** target,
                                Utf8Unit* targetEnd, UtfConversionMode mode);
UtfConversionResult Utf8ToUtf32(const Utf8Unit** source, const Utf8Unit* sourceEnd, Utf32Unit** target,
                                Utf32Unit* targetEnd, UtfConversionMode mode);

// True when the length bytes form one well-formed UTF-8 sequence (lengths 1 to 4 only).
bool IsLegalUtf8(const Utf8Unit* bytes, int length);
// False when the sequence that starts at source does not fit before sourceEnd, else IsLegalUtf8 of it.
bool IsLegalUtf8Sequence(const Utf8Unit* source, const Utf8Unit* sourceEnd);

} // namespace QZ
