/*
 * Implements the string class for 8-bit and 16-bit units. Each string holds a reference-counted
 * buffer (mBuffer) and a pointer mChars to its units, which Refresh re-reads after every buffer
 * change. A shareable buffer is exactly the text plus its NUL, so copies share it and the length
 * is the size minus one. GetBuffer makes the buffer exclusive (larger than its text, length found
 * by scanning) until ReleaseBuffer trims it back. Writes never change a buffer that other strings
 * hold: they build a new one, and all empty strings share one process-wide buffer. The file also
 * covers UTF-8/UTF-16 conversion, printf formatting, number text and hex/base64 byte encoding.
 */
#include "QZFramework/Utilities/Storage/StringT.h"

#include "QZFramework/Utilities/Storage/StringArrayT.h"

#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/DebugTracer.h"
#include "QZFramework/ObjectBase/Exception.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace QZ {

namespace {

constexpr const char* kStringTSourcePath = "QZFramework/Utilities/Storage/StringT";

// Assertion and exception lines.
constexpr int kLineFormat16 = 41;
constexpr int kLineEmptyBuffer = 207;
constexpr int kLineAssignFormat16 = 649;
constexpr int kLineGetBufferTwice = 742;
// A buffer size that does not fit a buffer, or a buffer that could not be made that large.
constexpr int kLineBufferSize = 747;
constexpr int kLineNoPrivateCopy = 760;
constexpr int kLineInsertText = 879;
constexpr int kLineInsertOtherText = 907;
constexpr int kLineInsertString = 935;
constexpr int kLineDelete = 1000;

constexpr const char* kFormat16Detail = " vsnwprintf only supported on Windows";
constexpr const char* kInvalidDecodeText = "Invalid String passed to StringT::DecodeBinaryData";

// Format writes into a stack buffer of this size; longer output is cut.
constexpr std::size_t kFormatBufferSize = 16384;

// Values of the mode argument of EncodeBinaryData and DecodeBinaryData; any other value encodes to
// an empty string and fails to decode.
constexpr int kModeHex = 0;
constexpr int kModeBase64 = 1;
constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kBase64Pad = '=';

// Goes through the unsigned type of C, so a char above 127 compares as 128-255 and not as a
// negative number, the order strcmp uses.
template <class C>
unsigned Unsigned(C c)
{
    return static_cast<typename std::make_unsigned<C>::type>(c);
}

// A-Z to a-z: the C library's tolower in the C locale, the locale the program runs in.
template <class C>
C Lower(C c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<C>(c - 'A' + 'a') : c;
}

// A linear scan of set; with setLength 0 nothing is in the set.
template <class C>
bool InSet(C c, const C* set, std::uint32_t setLength)
{
    for (std::uint32_t i = 0; i < setLength; ++i)
        if (set[i] == c)
            return true;
    return false;
}

// Character comparison up to the first difference or NUL, unsigned (as strcmp).
template <class C>
int CompareUnits(const C* a, const C* b)
{
    // The NUL takes part as the smallest unit, so "ab" sorts before "abc" because 0 < 'c'; equal
    // texts end together at x == 0.
    for (;; ++a, ++b) {
        const unsigned x = Unsigned(*a);
        const unsigned y = Unsigned(*b);
        if (x != y)
            return x < y ? -1 : 1;
        if (x == 0)
            return 0;
    }
}

// The value of a hexadecimal digit, or -1.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The position of a base64 character in the alphabet, or -1 (also for "=").
int Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Makes buffer hold at least size bytes for a decoder to write into: a missing buffer is created
// zero-filled, a smaller one grows (contents kept), and one that other holders share is replaced
// by a private copy first, so that decoding never changes a buffer that somebody else reads.
bool PrepareDecodeBuffer(RCPtr<LIBuffer>& buffer, std::uint64_t size)
{
    // size arrives as 64 bits, so offset plus the decoded length cannot wrap before this check.
    if (size > kMaxBufferSize)
        return false;
    const std::uint32_t need = static_cast<std::uint32_t>(size);
    if (!buffer) {
        LByteBuffer::Create(buffer, need, 0, true);
        return buffer && buffer->GetSize() == need;
    }
    if (buffer->IsShared()) {
        RCPtr<LIBuffer> copy = buffer->CreateRangeCopy(std::max(need, buffer->GetSize()), 0);
        buffer = copy;
    }
    // Resize reports failure with a negative value; a buffer already large enough is never shrunk
    // here.
    if (buffer->GetSize() < need && buffer->Resize(need) < 0)
        return false;
    return true;
}

QZRESULT InvalidDecodeText()
{
    gDebugTracer.TraceLine(1, "%s", kInvalidDecodeText);
    return kResultFailed;
}

QZRESULT DecodeHex(const char* text, std::uint32_t length, RCPtr<LIBuffer>& buffer, std::uint32_t offset)
{
    // Each byte takes two digits, so an odd length such as "ABC" fails before the buffer is
    // touched.
    if (length % 2 != 0)
        return InvalidDecodeText();
    // offset is in bytes: offset 4 with the text "0AFF" needs a buffer of at least 6 bytes.
    if (!PrepareDecodeBuffer(buffer, std::uint64_t(offset) + length / 2))
        return InvalidDecodeText();
    unsigned char* out = static_cast<unsigned char*>(buffer->GetData());
    for (std::uint32_t pair = 0; pair < length / 2; ++pair) {
        const int low = HexValue(text[2 * pair + 1]);
        const int high = HexValue(text[2 * pair]);
        // A bad digit fails, but the bytes decoded before it stay written and the buffer stays
        // grown.
        if (low < 0 || high < 0)
            return InvalidDecodeText();
        // "7f" gives high 7 and low 15, so the byte is 7 * 16 + 15 = 127.
        out[offset + pair] = static_cast<unsigned char>(high * 16 + low);
    }
    return kResultOk;
}

QZRESULT DecodeBase64(const char* text, std::uint32_t length, RCPtr<LIBuffer>& buffer, std::uint32_t offset)
{
    // Base64 text comes in groups of four characters, padding included, so "QQ=" fails.
    if (length % 4 != 0)
        return InvalidDecodeText();
    // Three bytes are reserved per four characters, padding counted as data, so this is an upper
    // bound; "QQ==" reserves 3 bytes, writes 1, and the buffer is trimmed below.
    if (!PrepareDecodeBuffer(buffer, std::uint64_t(offset) + std::uint64_t(length) * 3 / 4))
        return InvalidDecodeText();
    if (length == 0)
        return kResultOk;
    unsigned char* out = static_cast<unsigned char*>(buffer->GetData()) + offset;
    std::uint32_t written = 0;
    int group[4];
    int inGroup = 0;
    // Reading ends at "=", at any character outside the alphabet, or at the end of the text.
    for (std::uint32_t i = 0; i < length; ++i) {
        const int value = Base64Value(text[i]);
        if (value < 0)
            break;
        group[inGroup++] = value;
        if (inGroup == 4) {
            // The four 6-bit values form 24 bits, which are split into three bytes, high bits
            // first.
            out[written++] = static_cast<unsigned char>(group[0] * 4 + (group[1] >> 4));
            out[written++] = static_cast<unsigned char>((group[1] & 15) * 16 + (group[2] >> 2));
            out[written++] = static_cast<unsigned char>((group[2] & 3) * 64 + group[3]);
            inGroup = 0;
        }
    }
    // A cut group of k characters carries k - 1 whole bytes: "QQ" is [16, 16], giving 16 * 4 + (16
    // >> 4) = 65, so one byte 65; a single character gives none.
    if (inGroup > 0) {
        for (int k = inGroup; k < 4; ++k)
            group[k] = 0;
        const unsigned char bytes[3] = {static_cast<unsigned char>(group[0] * 4 + (group[1] >> 4)),
                                        static_cast<unsigned char>((group[1] & 15) * 16 + (group[2] >> 2)),
                                        static_cast<unsigned char>((group[2] & 3) * 64 + group[3])};
        for (int k = 0; k < inGroup - 1; ++k)
            out[written++] = bytes[k];
    }
    // The buffer ends right after the decoded bytes, which also drops anything it held beyond
    // them.
    buffer->Resize(offset + written);
    return kResultOk;
}

String EncodeHex(const unsigned char* bytes, std::uint32_t count)
{
    // Two digits per byte plus a zero from the fill that ends the text; byte 10 becomes "0A"
    // (upper case).
    std::vector<char> text(std::size_t(count) * 2 + 1, 0);
    for (std::uint32_t i = 0; i < count; ++i) {
        text[2 * i] = kHexDigits[bytes[i] >> 4];
        text[2 * i + 1] = kHexDigits[bytes[i] & 15];
    }
    return String(text.data());
}

String EncodeBase64(const unsigned char* bytes, std::uint32_t count)
{
    // Four characters per started group of three bytes, plus the terminator: 4 bytes make 2
    // groups, a 9-char vector.
    std::vector<char> text((std::size_t(count) + 2) / 3 * 4 + 1, 0);
    std::size_t o = 0;
    for (std::uint32_t i = 0; i < count; i += 3) {
        const std::uint32_t rest = std::min<std::uint32_t>(3, count - i);
        const unsigned b0 = bytes[i];
        const unsigned b1 = rest > 1 ? bytes[i + 1] : 0;
        const unsigned b2 = rest > 2 ? bytes[i + 2] : 0;
        text[o++] = kBase64Alphabet[b0 >> 2];
        text[o++] = kBase64Alphabet[((b0 & 3) << 4) | (b1 >> 4)];
        // A last group with one byte gets two pads and one with two bytes gets one: byte 65 gives
        // 65 >> 2 = 16 ('Q'), (65 & 3) << 4 = 16 ('Q'), so "QQ==".
        text[o++] = rest > 1 ? kBase64Alphabet[((b1 & 15) << 2) | (b2 >> 6)] : kBase64Pad;
        text[o++] = rest > 2 ? kBase64Alphabet[b2 & 63] : kBase64Pad;
    }
    return String(text.data());
}

// The fixed-point step of the integer FromNumber forms.
String InsertDecimalPoint(const String& digits, int decimals)
{
    // Zeros go in front until there are at least decimals digits, then the point goes before the
    // last decimals digits: "1234" with 2 gives "12.34", "5" with 3 gives ".005".
    if (decimals <= 0)
        return digits;
    String text(digits);
    while (text.GetLength() < static_cast<std::uint32_t>(decimals))
        text.Insert(0, "0", 1);
    text.Insert(text.GetLength() - static_cast<std::uint32_t>(decimals), ".", 1);
    return text;
}

// The attribute lets the compiler check each call's arguments against its printf format.
String FormatNumber(const char* format, ...) __attribute__((format(printf, 1, 2)));
String FormatNumber(const char* format, ...)
{
    char text[kFormatBufferSize];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts output that does not fit the buffer and always terminates it.
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return String(text);
}

// The format of the floating FromNumber forms: "%.<decimals>f".
String FloatFormat(int decimals, bool isDouble)
{
    // Negative decimals keep printf's default precision; otherwise decimals 2 builds the format
    // "%.2f" ("%%" prints one "%").
    if (decimals < 0)
        return String(isDouble ? "%lf" : "%f");
    return FormatNumber(isDouble ? "%%.%dlf" : "%%.%df", decimals);
}

// Runs one UTF routine over [text, text + length) into a new zero-filled buffer of targetUnits
// units, terminates and trims it.
template <class S, class T>
QZRESULT ConvertInto(RCPtr<LIBuffer>& out, const S* text, std::uint32_t length, std::uint32_t targetUnits,
                     UtfConversionResult (*routine)(const S**, const S*, T**, T*, UtfConversionMode))
{
    RCPtr<LIBuffer> buffer;
    // One unit more than the target room, for the terminator; the buffer starts zero-filled.
    LStringBuffer::Create(buffer, (targetUnits + 1) * static_cast<std::uint32_t>(sizeof(T)), 0, true);
    T* start = static_cast<T*>(buffer->GetData());
    const S* source = text;
    T* target = start;
    const UtfConversionResult result = routine(&source, text + length, &target, start + targetUnits, kUtfLenient);
    // Converted text ends at its first terminator (an explicit length may hold one).
    std::uint32_t converted = static_cast<std::uint32_t>(target - start);
    // An explicit length may cover a NUL inside the source, and the result ends at the first one.
    for (std::uint32_t i = 0; i < converted; ++i) {
        if (start[i] == 0) {
            converted = i;
            break;
        }
    }
    start[converted] = 0;
    // The size is trimmed to text plus NUL, the exact size that shared string buffers must have.
    buffer->Resize((converted + 1) * static_cast<std::uint32_t>(sizeof(T)));
    out = buffer;
    // out is set even when the routine reports a problem, so a caller gets whatever text was
    // converted.
    return result == kUtfConversionOk ? kResultOk : kResultFailed;
}

template <class C>
std::uint32_t TextUnits(const C* text)
{
    std::uint32_t n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction, buffer states

template <class C, class O>
StringT<C, O>::StringT(EmptyTag)
    : mChars(nullptr)
{
    // A buffer of one unit, which holds only the terminator: the text of every empty string.
    LStringBuffer::Create(mBuffer, kUnit, 0, true);
    Refresh();
}

template <class C, class O>
const StringT<C, O>& StringT<C, O>::GetEmptyString()
{
    // Never destroyed: strings in other process-wide objects may still share its buffer while
    // those objects go away at exit.
    static const StringT* empty = new StringT(EmptyTag{});
    return *empty;
}

// Every default-built string shares the one empty buffer, so no allocation happens here.
template <class C, class O>
StringT<C, O>::StringT()
    : mChars(nullptr)
    , mBuffer(GetEmptyString().mBuffer)
{
    Refresh();
}

template <class C, class O>
StringT<C, O>::StringT(const C* text)
    : StringT()
{
    Assign(text, kWholeText);
}

template <class C, class O>
StringT<C, O>::StringT(C character)
    : mChars(nullptr)
{
    // A NUL character gives a one-unit empty string; any other character gives two units, the
    // character and the terminator that the zero-filled buffer already holds.
    NewBuffer(character == 0 ? 1 : 2);
    mChars[0] = character;
}

template <class C, class O>
StringT<C, O>::StringT(const StringT& source)
    : mChars(nullptr)
{
    // An exclusive source is in GetBuffer use, and its buffer must not gain a second holder, so
    // its text is copied into a new buffer; otherwise the buffer is shared and no text is copied.
    if (source.IsExclusive()) {
        mBuffer = GetEmptyString().mBuffer;
        Refresh();
        Assign(source.mChars, source.GetLength());
    } else {
        mBuffer = source.mBuffer;
        Refresh();
    }
}

template <class C, class O>
StringT<C, O>::StringT(const StringT& source, int start, std::uint32_t count)
    : StringT()
{
    Substring(source, start, count);
}

template <class C, class O>
StringT<C, O>::StringT(const RCPtr<LIBuffer>& buffer)
    : StringT()
{
    // The text is read up to its first NUL or to the end of the buffer, whichever comes first.
    const std::uint32_t units = buffer ? buffer->GetSize() / kUnit : 0;
    if (units == 0)
        return;
    const C* data = static_cast<const C*>(buffer->GetData());
    std::uint32_t length = 0;
    while (length < units && data[length] != 0)
        ++length;
    if (length == 0)
        return;
    // Sharing is kept only for a shareable buffer that is exactly text plus NUL; otherwise the
    // text is copied, e.g. "ab" in an 8-byte buffer becomes a copy of 3 units.
    if (length + 1 == units && buffer->GetSize() == units * kUnit && buffer->Shareable.load()) {
        mBuffer = buffer; // exactly the text and its NUL: nothing to change, share it
        Refresh();
    } else {
        mBuffer = buffer->CreateRangeCopy((length + 1) * kUnit, 0);
        Refresh();
        mChars[length] = 0;
    }
}

template <class C, class O>
StringT<C, O>::StringT(const StringT& first, const StringT& second)
    : StringT(first)
{
    Append(second);
}

template <class C, class O>
StringT<C, O>::~StringT() = default;

template <class C, class O>
bool StringT<C, O>::IsExclusive() const
{
    // A missing buffer counts as shared; only a buffer whose Shareable flag GetBuffer cleared is
    // exclusive.
    return mBuffer && !mBuffer->Shareable.load();
}

template <class C, class O>
bool StringT<C, O>::IsBufferPrivate() const
{
    return IsExclusive();
}

template <class C, class O>
void StringT<C, O>::ShareEmpty()
{
    mBuffer = GetEmptyString().mBuffer;
    Refresh();
}

template <class C, class O>
void StringT<C, O>::NewBuffer(std::uint32_t units)
{
    LStringBuffer::Create(mBuffer, units * kUnit, 0, true);
    Refresh();
}

template <class C, class O>
bool StringT<C, O>::CheckBuffer() const
{
    // Every valid string has at least the terminator unit; a zero-size buffer is logged and
    // treated as empty.
    if (BufferUnits() == 0) {
        LogAssertion(kStringTSourcePath, kLineEmptyBuffer);
        return false;
    }
    return true;
}

template <class C, class O>
StringT<C, O>& StringT<C, O>::operator=(const StringT& source)
{
    // Two shared strings just share one buffer; when either is exclusive the text is copied, and
    // an exclusive target keeps its buffer and size.
    if (!IsExclusive() && !source.IsExclusive()) {
        if (mBuffer != source.mBuffer) {
            mBuffer = source.mBuffer;
            Refresh();
        }
    } else if (&source != this) {
        Assign(source.mChars, source.GetLength());
    }
    return *this;
}

template <class C, class O>
std::uint32_t StringT<C, O>::TextLength(const C* text, std::uint32_t maxCount)
{
    std::uint32_t n = 0;
    if (text)
        while (n < maxCount && text[n] != 0)
            ++n;
    return n;
}

// size counts the terminator and destination always ends with one; units after the source's end
// are zero-filled: size 4 with "abcdef" gives "abc" and a NUL.
template <class C, class O>
void StringT<C, O>::SafeCopy(C* destination, std::uint32_t size, const C* source, std::uint32_t maxCount)
{
    if (!destination || size == 0)
        return;
    destination[size - 1] = 0;
    const std::uint32_t count = std::min(size - 1, maxCount);
    std::uint32_t i = 0;
    for (; i < count && source && source[i] != 0; ++i)
        destination[i] = source[i];
    for (; i < count; ++i)
        destination[i] = 0;
}

template <class C, class O>
void StringT<C, O>::Assign(const C* text, std::uint32_t maxCount)
{
    // An empty assignment keeps an exclusive buffer (only its first unit is cleared) so
    // GetBuffer's pointer stays valid; a shared string takes the common empty buffer.
    if (!text || text[0] == 0 || maxCount == 0) {
        if (IsExclusive() && BufferUnits() > 0)
            mChars[0] = 0;
        else
            ShareEmpty();
        return;
    }
    std::uint32_t n = TextLength(text, maxCount);
    if (IsExclusive()) {
        const std::uint32_t units = BufferUnits();
        if (units == 0)
            return;
        // An exclusive buffer never grows here, so the text is cut to its size: 4 units with
        // "hello" keep "hel".
        n = std::min(n, units - 1);
        std::memmove(mChars, text, std::size_t(n) * kUnit); // the text may lie in this buffer
        mChars[n] = 0;
        // The last unit is cleared too, so a scan for the length never runs past the buffer.
        mChars[units - 1] = 0;
        return;
    }
    // Build the new buffer before the old one goes: the text may lie in it.
    RCPtr<LIBuffer> fresh;
    // A shared string gets a new buffer of exactly the text and its NUL.
    LStringBuffer::Create(fresh, (n + 1) * kUnit, 0, true);
    std::memcpy(fresh->GetData(), text, std::size_t(n) * kUnit);
    mBuffer = fresh;
    Refresh();
}

template <class C, class O>
void StringT<C, O>::Empty()
{
    if (IsExclusive() && BufferUnits() > 0)
        mChars[0] = 0;
    else
        ShareEmpty();
}

template <class C, class O>
std::uint32_t StringT<C, O>::GetLength() const
{
    const std::uint32_t units = BufferUnits();
    if (units == 0)
        return 0;
    // A shared buffer is exactly text plus NUL, so its length comes from the size without a scan;
    // an exclusive one is scanned up to its size.
    if (!IsExclusive())
        return units - 1;
    return TextLength(mChars, units);
}

template <class C, class O>
bool StringT<C, O>::IsEmpty() const
{
    // A string with a zero-size buffer counts as empty.
    if (!CheckBuffer())
        return true;
    return mChars[0] == 0;
}

template <class C, class O>
C* StringT<C, O>::GetBuffer(std::uint32_t size)
{
    // A second GetBuffer before ReleaseBuffer is refused and returns null.
    if (IsExclusive()) {
        LogAssertion(kStringTSourcePath, kLineGetBufferTwice);
        return nullptr;
    }
    // Size 0 asks for just the current text and its terminator.
    if (size == 0)
        size = GetLength() + 1;
    const std::uint64_t bytes = std::uint64_t(size) * kUnit;
    if (bytes > kMaxBufferSize) {
        LogAssertion(kStringTSourcePath, kLineBufferSize);
        return nullptr;
    }
    const std::uint32_t byteCount = static_cast<std::uint32_t>(bytes);
    if (!mBuffer) {
        RCPtr<LIBuffer> fresh;
        LStringBuffer::Create(fresh, byteCount, 0, true);
        if (fresh->GetSize() != byteCount) {
            LogAssertion(kStringTSourcePath, kLineBufferSize);
            return nullptr;
        }
        mBuffer = fresh;
    } else if (mBuffer->IsShared()) {
        RCPtr<LIBuffer> copy = mBuffer->CreateRangeCopy(byteCount, 0);
        if (!copy || copy->GetSize() != byteCount)
            ThrowRuntimeError(
                ExceptionText(kRuntimeErrorKind, kStringTSourcePath, kLineNoPrivateCopy).c_str());
        mBuffer = copy;
    }
    // The flag is set before the resize; on failure it is cleared again, so the string is left as
    // it was.
    mBuffer->SetExclusive(true);
    if (mBuffer->Resize(byteCount) < 0) {
        // The buffer keeps its text and its size, and this string stays shared.
        mBuffer->SetExclusive(false);
        Refresh();
        LogAssertion(kStringTSourcePath, kLineBufferSize);
        return nullptr;
    }
    Refresh();
    // The last unit is cleared, so the text stays terminated even when the caller fills every
    // other unit.
    mChars[size - 1] = 0;
    return mChars;
}

template <class C, class O>
std::int32_t StringT<C, O>::ReleaseBuffer()
{
    // Returns 1 when no buffer was handed out and 0 after releasing one.
    if (!IsExclusive())
        return 1;
    const std::uint32_t length = GetLength();
    // The buffer goes back to the shared rule: trimmed to the scanned text plus NUL;
    // GetBuffer(100) holding "abc" ends as 4 units, and an empty text takes the common empty
    // buffer.
    if (length > 0) {
        mBuffer->SetExclusive(false);
        mBuffer->Resize((length + 1) * kUnit);
        Refresh();
        mChars[length] = 0;
    } else {
        ShareEmpty();
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Changing the text

template <class C, class O>
bool StringT<C, O>::AssignPieces(const C* a, std::uint32_t na, const C* b, std::uint32_t nb, const C* c,
                                 std::uint32_t nc)
{
    // The pieces may point into this string's own buffer (Insert and Delete pass mChars), so they
    // are copied into the vector before the buffer changes.
    const std::uint64_t length = std::uint64_t(na) + nb + nc;
    if ((length + 1) * kUnit > kMaxBufferSize)
        return false;
    std::vector<C> text;
    text.reserve(static_cast<std::size_t>(length) + 1);
    text.insert(text.end(), a, a + na);
    text.insert(text.end(), b, b + nb);
    text.insert(text.end(), c, c + nc);
    text.push_back(0);
    // A private buffer keeps its whole text: it grows when the new text does not fit.
    if (IsExclusive() && length + 1 > BufferUnits()) {
        if (!mBuffer->ResizeForAppend(static_cast<std::uint32_t>((length + 1) * kUnit)))
            return false;
        Refresh();
    }
    Assign(text.data(), kWholeText);
    return true;
}

template <class C, class O>
inline bool StringT<C, O>::AppendUnits(const C* text, std::uint32_t added)
{
    if (added == 0)
        return true;
    // Missing, exclusive, or held by other strings: these go the general path, which copies or
    // checks sizes.
    if (!mBuffer || IsExclusive() || mBuffer->IsShared())
        return AppendUnitsToOtherBuffer(text, added);
    // The usual case, kept small enough to be inlined into Append: a shared-state buffer that no
    // one else holds grows in place. Its size is exactly the text and its NUL, so the old length
    // comes back from the same call.
    std::uint32_t oldBytes = 0;
    void* data = mBuffer->GrowForAppend(added * kUnit, oldBytes);
    // A buffer with no room even for the NUL is resized to the added units plus one.
    if (data != nullptr && oldBytes < kUnit) // a buffer without room for even the NUL
        data = mBuffer->ResizeForAppend((added + 1) * kUnit);
    if (!data) {
        LogAssertion(kStringTSourcePath, kLineBufferSize);
        return false;
    }
    mChars = static_cast<C*>(data);
    // The old size is text plus NUL, so "abc" in 4 char-sized bytes gives old length 3, and the
    // new text starts at index 3.
    const std::uint32_t oldLength = oldBytes < kUnit ? 0 : oldBytes / kUnit - 1;
    std::memcpy(mChars + oldLength, text, std::size_t(added) * kUnit);
    mChars[oldLength + added] = 0;
    return true;
}

template <class C, class O>
bool StringT<C, O>::AppendUnitsToOtherBuffer(const C* text, std::uint32_t added)
{
    const bool exclusive = IsExclusive();
    const std::uint32_t bufferUnits = BufferUnits();
    // Exclusive text is scanned for its length; shared text has the size minus the terminator.
    const std::uint32_t oldLength = exclusive ? TextLength(mChars, bufferUnits) : (bufferUnits > 0 ? bufferUnits - 1 : 0);
    const std::uint64_t units = std::uint64_t(oldLength) + added + 1;
    // The sum is 64-bit, so a length beyond the buffer limit is caught and not wrapped.
    if (units * kUnit > kMaxBufferSize) {
        LogAssertion(kStringTSourcePath, kLineBufferSize);
        return false;
    }
    const std::uint32_t byteCount = static_cast<std::uint32_t>(units * kUnit);
    if (exclusive || (mBuffer && !mBuffer->IsShared())) {
        // Private, or shared by nobody else: the text grows in place. A shared buffer's size stays
        // exactly the text and its NUL, while the block keeps room for the next appends; a
        // private one may be larger than its text and keeps its size when that suffices.
        if (!exclusive || byteCount > bufferUnits * kUnit) {
            void* data = mBuffer->ResizeForAppend(byteCount);
            if (!data) {
                LogAssertion(kStringTSourcePath, kLineBufferSize);
                return false;
            }
            mChars = static_cast<C*>(data);
        }
    } else {
        // A buffer held by others gets a new one of the joined size, with the old text copied in
        // first.
        RCPtr<LIBuffer> fresh;
        LStringBuffer::Create(fresh, byteCount, 0, false);
        if (fresh->GetSize() != byteCount) {
            LogAssertion(kStringTSourcePath, kLineBufferSize);
            return false;
        }
        if (oldLength > 0)
            std::memcpy(fresh->GetData(), mChars, std::size_t(oldLength) * kUnit);
        mBuffer = fresh;
        Refresh();
    }
    // The added units go after the old text, followed by a new terminator.
    std::memcpy(mChars + oldLength, text, std::size_t(added) * kUnit);
    mChars[oldLength + added] = 0;
    return true;
}

template <class C, class O>
void StringT<C, O>::Append(const StringT& other)
{
    // The size is asked once: each question is a virtual call through the buffer's virtual base.
    const std::uint32_t otherUnits = other.BufferUnits();
    if (otherUnits == 0) {
        LogAssertion(kStringTSourcePath, kLineEmptyBuffer);
        return;
    }
    // Appending an empty string changes nothing.
    if (other.mChars[0] == 0)
        return;
    // Only this string's own buffer is rewritten (and may move): text in another buffer is read
    // where it lies, without the two reference-count changes of a copy, which took most of the
    // time of appending short pieces. The string itself, or one sharing its buffer, is read from
    // a copy that keeps the text alive and unchanged meanwhile.
    if (&other != this && other.mBuffer.Get() != mBuffer.Get()) {
        // The other text's length comes from its size when shared and from a scan when exclusive.
        AppendUnits(other.mChars, other.IsExclusive() ? TextLength(other.mChars, otherUnits) : otherUnits - 1);
        return;
    }
    // Appending to itself: s.Append(s) on "ab" reads from tail, which holds the old buffer, and
    // gives "abab".
    const StringT tail(other);
    AppendUnits(tail.mChars, tail.GetLength());
}

template <class C, class O>
void StringT<C, O>::AppendChar(C character)
{
    // A NUL would end the text, so it is not appended.
    if (character == 0)
        return;
    AppendUnits(&character, 1);
}

template <class C, class O>
QZRESULT StringT<C, O>::Insert(std::uint32_t index, const StringT& text)
{
    const std::uint32_t length = GetLength();
    if (index > length) {
        LogAssertion(kStringTSourcePath, kLineInsertString);
        return kResultInvalidArgument;
    }
    // keep holds the inserted text alive and unchanged while AssignPieces rebuilds this buffer,
    // even when text is this string; "held" with Insert(2, "XY") gives "heXYld".
    const StringT keep(text);
    // index may equal the length, which appends; kResultNoMemory means the joined text exceeds the
    // buffer limit.
    return AssignPieces(mChars, index, keep.mChars, keep.GetLength(), mChars + index, length - index) ? kResultOk
                                                                                                   : kResultNoMemory;
}

template <class C, class O>
QZRESULT StringT<C, O>::Insert(std::uint32_t index, const C* text, std::uint32_t count)
{
    const std::uint32_t length = GetLength();
    if (index > length) {
        LogAssertion(kStringTSourcePath, kLineInsertText);
        return kResultInvalidArgument;
    }
    // count limits how much is taken, and a NUL ends the text sooner.
    const std::uint32_t n = TextLength(text, count);
    return AssignPieces(mChars, index, text, n, mChars + index, length - index) ? kResultOk : kResultNoMemory;
}

template <class C, class O>
bool StringT<C, O>::Delete(std::uint32_t index, std::uint32_t count)
{
    const std::uint32_t length = GetLength();
    // The range must lie inside the text; the 64-bit sum avoids wrapping: "hello" with Delete(1,
    // 3) gives "ho".
    if (index >= length || std::uint64_t(index) + count > length) {
        LogAssertion(kStringTSourcePath, kLineDelete);
        return false;
    }
    AssignPieces(mChars, index, nullptr, 0, mChars + index + count, length - index - count);
    return true;
}

template <class C, class O>
void StringT<C, O>::ReplaceChars(const C* set, C replacement)
{
    // A NUL replacement would cut the text, so it is refused, as is a missing set.
    if (replacement == 0 || !set)
        return;
    const std::uint32_t setLength = TextLength(set);
    const std::uint32_t length = GetLength();
    std::vector<C> text(mChars, mChars + length);
    // Each unit found in set is replaced: "a/b\c" with set "/\" and '_' gives "a_b_c".
    for (C& c : text)
        if (InSet(c, set, setLength))
            c = replacement;
    text.push_back(0);
    Assign(text.data(), kWholeText);
}

template <class C, class O>
StringT<C, O> StringT<C, O>::SplitFirstToken(const StringT& delimiters)
{
    // set keeps the delimiters readable even if they are this string, whose text changes below.
    const StringT set(delimiters);
    const std::uint32_t setLength = set.GetLength();
    const std::uint32_t length = GetLength();
    std::uint32_t start = 0;
    while (start < length && InSet(mChars[start], set.mChars, setLength))
        ++start;
    std::uint32_t end = start;
    while (end < length && !InSet(mChars[end], set.mChars, setLength))
        ++end;
    // Leading delimiters are skipped, the token runs to the next delimiter, and exactly that one
    // is dropped: "  ab cd" with " " leaves "ab" here and returns "cd".
    const StringT rest = end < length ? StringT(*this, static_cast<int>(end + 1), length - end - 1) : StringT();
    const StringT token = StringT(*this, static_cast<int>(start), end - start);
    *this = token;
    return rest;
}

template <class C, class O>
std::uint32_t StringT<C, O>::Tokenize(StringArrayT<C, O>& out, const StringT& delimiters) const
{
    const StringT set(delimiters);
    // With no delimiter in the text, out becomes one element holding the whole text, even an empty
    // one.
    if (FindOneOf(set) < 0) {
        // No delimiter (the empty text included): one element, the whole text.
        out.SetCount(1);
        out.GetAt(0) = *this;
        return out.GetCount();
    }
    out.Clear();
    // Walks the text by index: each token is copied once, the rest never.
    const StringT text(*this);
    if (!text.CheckBuffer())
        return out.GetCount();
    const std::uint32_t length = text.GetLength();
    const std::uint32_t setLength = set.GetLength();
    std::uint32_t start = 0;
    while (start < length) {
        std::uint32_t end = start;
        while (end < length && !InSet(text.mChars[end], set.mChars, setLength))
            ++end;
        // Unlike StreamTokenizer, empty tokens are kept: "a,,b" gives "a", "", "b" and ",a" gives
        // "", "a"; a trailing delimiter adds nothing, so "a," gives just "a".
        if (end > start)
            out.Add(StringT(text, static_cast<int>(start), end - start));
        else
            out.Add(GetEmptyString());
        // Exactly one delimiter is dropped.
        start = end + 1;
    }
    return out.GetCount();
}

// ---------------------------------------------------------------------------------------------
// Searching and comparing

template <class C, class O>
std::int32_t StringT<C, O>::Find(const StringT& text) const
{
    const std::uint32_t length = GetLength();
    const std::uint32_t n = text.GetLength();
    // An empty search text is found at 0.
    if (n == 0)
        return 0;
    // The n <= length check comes first, so length - n never wraps when the search text is longer.
    for (std::uint32_t i = 0; n <= length && i <= length - n; ++i)
        if (std::memcmp(mChars + i, text.mChars, std::size_t(n) * kUnit) == 0)
            return static_cast<std::int32_t>(i);
    return -1;
}

template <class C, class O>
std::int32_t StringT<C, O>::FindOneOf(const StringT& set, std::uint32_t start) const
{
    const std::uint32_t setLength = set.GetLength();
    const std::uint32_t length = GetLength();
    // A start at or beyond the length finds nothing and returns -1.
    for (std::uint32_t i = start; i < length; ++i)
        if (InSet(mChars[i], set.mChars, setLength))
            return static_cast<std::int32_t>(i);
    return -1;
}

template <class C, class O>
std::int32_t StringT<C, O>::ReverseFind(C character) const
{
    const std::uint32_t length = GetLength();
    // Searching for NUL finds the terminator, at index length.
    if (character == 0)
        return static_cast<std::int32_t>(length);
    for (std::uint32_t i = length; i > 0; --i)
        if (mChars[i - 1] == character)
            return static_cast<std::int32_t>(i - 1);
    return -1;
}

template <class C, class O>
void StringT<C, O>::Substring(const StringT& source, int start, std::uint32_t count)
{
    const std::int64_t length = source.GetLength();
    std::int64_t first = start;
    std::int64_t n = count;
    // A negative start counts from the end: "hello" with start -3 and count 2 gives "ll".
    if (first < 0) {
        first += length;
        if (first < 0) {
            // The window begins before the text: it loses the part in front.
            if (-first >= n) {
                Assign(static_cast<const C*>(nullptr), 0);
                return;
            }
            // The window is shortened by the part before the text: "hello" with start -7 and count
            // 4 gives first -2, then n 2 and "he".
            n += first;
            first = 0;
        }
    }
    if (first >= length || n == 0) {
        Assign(static_cast<const C*>(nullptr), 0);
        return;
    }
    if (n > length - first)
        n = length - first;
    // keep holds the source buffer while Assign replaces or overwrites this string's own.
    if (&source == this) {
        const StringT keep(source);
        Assign(keep.mChars + first, static_cast<std::uint32_t>(n));
    } else {
        Assign(source.mChars + first, static_cast<std::uint32_t>(n));
    }
}

template <class C, class O>
StringT<C, O> StringT<C, O>::Mid(int start) const
{
    // The count is clamped to zero or up; a negative start reaches into the end, so
    // "hello".Mid(-2) gives "lo".
    const std::int64_t count = std::int64_t(GetLength()) - start;
    return StringT(*this, start, count < 0 ? 0u : static_cast<std::uint32_t>(std::min<std::int64_t>(count, 0xFFFFFFFFll)));
}

template <class C, class O>
StringT<C, O> StringT<C, O>::TrimRight(const StringT& set) const
{
    const std::uint32_t setLength = set.GetLength();
    std::uint32_t length = GetLength();
    // Only units at the end that are in set go: "ab \n" with set " \n" gives "ab".
    while (length > 0 && InSet(mChars[length - 1], set.mChars, setLength))
        --length;
    StringT result;
    result.Assign(mChars, length);
    return result;
}

template <class C, class O>
StringT<C, O> StringT<C, O>::ToLower(const StringT& source)
{
    const std::uint32_t length = source.GetLength();
    if (length == 0)
        return StringT();
    StringT result;
    // The zero-filled buffer already holds the terminator; only A-Z change, for either width.
    result.NewBuffer(length + 1);
    for (std::uint32_t i = 0; i < length; ++i)
        result.mChars[i] = Lower(source.mChars[i]);
    return result;
}

template <class C, class O>
StringT<C, O> StringT<C, O>::ToLower() const
{
    return ToLower(*this);
}

template <class C, class O>
bool StringT<C, O>::operator==(const C* text) const
{
    // A null or empty text equals an empty string.
    if (!CheckBuffer())
        return !text || text[0] == 0;
    if (!text || text[0] == 0)
        return mChars[0] == 0;
    return CompareUnits(mChars, text) == 0;
}

template <class C, class O>
bool StringT<C, O>::operator==(const StringT& other) const
{
    // Strings sharing a buffer are equal without comparing units.
    if (mBuffer == other.mBuffer)
        return true;
    return *this == other.mChars;
}

template <class C, class O>
int StringT<C, O>::Compare(const StringT& a, const StringT& b, bool caseSensitive)
{
    // Strings sharing a buffer share mChars and compare equal at once.
    if (a.mChars == b.mChars)
        return 0;
    if (caseSensitive)
        return CompareUnits(a.mChars, b.mChars);
    // Case-insensitive comparison runs on lowered copies: "ABC" and "abd" give -1.
    return CompareUnits(ToLower(a).mChars, ToLower(b).mChars);
}

int CompareText(const char* a, const char* b, bool caseSensitive)
{
    // A null text compares as the empty text.
    if (caseSensitive)
        return CompareUnits(a ? a : "", b ? b : "");
    return CompareUnits(String::ToLower(String(a)).GetCString(), String::ToLower(String(b)).GetCString());
}

bool CompareStringsLess(const String& a, const String& b) { return String::Compare(a, b, true) < 0; }

bool CompareStringsLessNoCase(const String& a, const String& b) { return String::Compare(a, b, false) < 0; }

// ---------------------------------------------------------------------------------------------
// Unicode: whole-text conversions and the members that take the other width

QZRESULT ConvertToUTF16Buffer(RCPtr<LIBuffer>& out, const char* text, int length)
{
    // A negative length means "up to the first NUL"; nothing to convert gives the shared empty
    // 16-bit buffer.
    const std::uint32_t n = !text ? 0 : (length < 0 ? TextUnits(text) : static_cast<std::uint32_t>(length));
    if (n == 0) {
        RCPtr<LIBuffer> empty = String16::GetEmptyString().mBuffer;
        out = empty;
        return kResultOk;
    }
    // UTF-8 never yields more UTF-16 units than it has bytes, so n target units are enough.
    return ConvertInto(out, reinterpret_cast<const Utf8Unit*>(text), n, n, Utf8ToUtf16);
}

QZRESULT ConvertToUTF8Buffer(RCPtr<LIBuffer>& out, const unsigned short* text, int length)
{
    const std::uint32_t n = !text ? 0 : (length < 0 ? TextUnits(text) : static_cast<std::uint32_t>(length));
    if (n == 0) {
        RCPtr<LIBuffer> empty = String::GetEmptyString().mBuffer;
        out = empty;
        return kResultOk;
    }
    // One UTF-16 unit gives at most three UTF-8 bytes and a surrogate pair gives four, so 4 * n
    // bytes are enough.
    return ConvertInto(out, text, n, 4 * n, Utf16ToUtf8);
}

QZRESULT ConvertToUTF16Buffer(RCPtr<LIBuffer>& out, const Utf32Unit* text, int length)
{
    const std::uint32_t n = !text ? 0 : (length < 0 ? TextUnits(text) : static_cast<std::uint32_t>(length));
    return ConvertInto(out, text, n, 3 * n, Utf32ToUtf16);
}

QZRESULT ConvertToUTF8Buffer(RCPtr<LIBuffer>& out, const Utf32Unit* text, int length)
{
    const std::uint32_t n = !text ? 0 : (length < 0 ? TextUnits(text) : static_cast<std::uint32_t>(length));
    // There is no empty shortcut here: n = 0 yields a new one-unit buffer holding only the
    // terminator.
    return ConvertInto(out, text, n, 4 * n, Utf32ToUtf8);
}

// Converted text keeps the shared empty buffer when nothing came out.
template <>
String::StringT(const String16& other)
    : mChars(nullptr)
{
    ConvertToUTF8Buffer(mBuffer, other.GetCString(), static_cast<int>(other.GetLength()));
    // One unit or less means only a terminator came out, so the string shares the common empty
    // buffer.
    if (BufferUnits() <= 1)
        mBuffer = GetEmptyString().mBuffer;
    Refresh();
}

template <>
String::StringT(const unsigned short* text)
    : mChars(nullptr)
{
    ConvertToUTF8Buffer(mBuffer, text, -1);
    if (BufferUnits() <= 1)
        mBuffer = GetEmptyString().mBuffer;
    Refresh();
}

template <>
String::StringT(unsigned short character)
    : mChars(nullptr)
{
    // Character 0 gives length 0, so it converts to the empty string.
    ConvertToUTF8Buffer(mBuffer, &character, character == 0 ? 0 : 1);
    if (BufferUnits() <= 1)
        mBuffer = GetEmptyString().mBuffer;
    Refresh();
}

template <>
String16::StringT(const String& other)
    : mChars(nullptr)
{
    ConvertToUTF16Buffer(mBuffer, other.GetCString(), static_cast<int>(other.GetLength()));
    if (BufferUnits() <= 1)
        mBuffer = GetEmptyString().mBuffer;
    Refresh();
}

template <>
String16::StringT(const char* text)
    : String16()
{
    // (8-bit text given to the 16-bit string is taken as UTF-8 through the 8-bit string.)
    *this = String16(String(text));
}

template <>
String16::StringT(const char character)
    : String16(String(character))
{
}

template <>
void String::Assign(const unsigned short* text, std::uint32_t count)
{
    const std::uint32_t n = String16::TextLength(text, count);
    if (n == 0) {
        Assign(static_cast<const char*>(nullptr), 0);
        return;
    }
    RCPtr<LIBuffer> converted;
    ConvertToUTF8Buffer(converted, text, static_cast<int>(n));
    const String utf8(converted);
    // An exclusive string keeps its buffer (the text is cut to its size); a shared one takes the
    // converted buffer itself.
    if (IsExclusive())
        Assign(utf8.GetCString(), kWholeText);
    else
        *this = utf8;
}

template <>
void String16::Assign(const char* text, std::uint32_t count)
{
    // count limits the 8-bit units taken before conversion.
    const String utf8(String(text), 0, count);
    const String16 converted(utf8);
    if (IsExclusive())
        Assign(converted.GetCString(), kWholeText);
    else
        *this = converted;
}

template <>
QZRESULT String::Insert(std::uint32_t index, const unsigned short* text, std::uint32_t count)
{
    // index counts units of this string and is checked before any conversion.
    if (index > GetLength()) {
        LogAssertion(kStringTSourcePath, kLineInsertOtherText);
        return kResultInvalidArgument;
    }
    String converted;
    converted.Assign(text, count);
    return Insert(index, converted);
}

template <>
QZRESULT String16::Insert(std::uint32_t index, const char* text, std::uint32_t count)
{
    if (index > GetLength()) {
        LogAssertion(kStringTSourcePath, kLineInsertOtherText);
        return kResultInvalidArgument;
    }
    String16 converted;
    converted.Assign(text, count);
    return Insert(index, converted);
}

template <>
String16 String16::Reverse(const String16& source)
{
    if (!source.CheckBuffer())
        return String16();
    const std::uint32_t length = source.GetLength();
    // The units are reversed; an 8-bit String is reversed through UTF-16, so "aé" becomes "éa"
    // with the bytes of é kept in order.
    std::vector<unsigned short> units(source.mChars, source.mChars + length);
    std::reverse(units.begin(), units.end());
    units.push_back(0);
    return String16(units.data());
}

template <>
String16 String16::Reverse() const
{
    return Reverse(*this);
}

template <>
String String::Reverse() const
{
    return String(String16::Reverse(String16(*this)));
}

template <>
String String::Reverse(const String& source)
{
    return source.Reverse();
}

// ---------------------------------------------------------------------------------------------
// Formatting and numbers

template <>
String String::Format(const char* format, ...)
{
    // A null format gives an empty string; output beyond the buffer size is cut.
    if (!format)
        return String();
    char text[kFormatBufferSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return String(text);
}

template <>
void String::AssignFormat(const char* format, ...)
{
    if (!format) {
        Assign(static_cast<const char*>(nullptr), 0);
        return;
    }
    char text[kFormatBufferSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    Assign(text, kWholeText);
}

template <>
String16 String16::Format(const unsigned short*, ...)
{
    // The 16-bit forms do not format; they always throw a domain error.
    ThrowDomainError(
        ExceptionText(kDomainErrorKind, kFormat16Detail, kStringTSourcePath, kLineFormat16).c_str());
}

template <>
void String16::AssignFormat(const unsigned short*, ...)
{
    ThrowDomainError(
        ExceptionText(kDomainErrorKind, kFormat16Detail, kStringTSourcePath, kLineAssignFormat16).c_str());
}

template <>
String String::FromNumber(float value, int decimals)
{
    const String format = FloatFormat(decimals, false);
    // A float goes to printf as a double; FromNumber(2.5f, 2) gives "2.50".
    return FormatNumber(format.GetCString(), static_cast<double>(value));
}
template <>
String String::FromNumber(double value, int decimals)
{
    const String format = FloatFormat(decimals, true);
    return FormatNumber(format.GetCString(), value);
}
template <>
String String::FromNumber(unsigned int value, int decimals)
{
    // Integers print their digits and then take the point: FromNumber(1234u, 2) gives "12.34".
    return InsertDecimalPoint(FormatNumber("%u", value), decimals);
}
template <>
String String::FromNumber(int value, int decimals)
{
    return InsertDecimalPoint(FormatNumber("%d", value), decimals);
}
template <>
String String::FromNumber(long value, int decimals)
{
    return InsertDecimalPoint(FormatNumber("%ld", value), decimals);
}
template <>
String String::FromNumber(unsigned long value, int decimals)
{
    return InsertDecimalPoint(FormatNumber("%lu", value), decimals);
}
template <>
String String::FromNumber(long long value, int decimals)
{
    return InsertDecimalPoint(FormatNumber("%lld", value), decimals);
}

template <>
String16 String16::FromNumber(float value, int decimals)
{
    // The 16-bit forms format as 8-bit text and convert the result.
    return String16(String::FromNumber(value, decimals));
}
template <>
String16 String16::FromNumber(double value, int decimals)
{
    return String16(String::FromNumber(value, decimals));
}
template <>
String16 String16::FromNumber(unsigned int value, int decimals)
{
    return String16(String::FromNumber(value, decimals));
}
template <>
String16 String16::FromNumber(int value, int decimals)
{
    return String16(String::FromNumber(value, decimals));
}
template <>
String16 String16::FromNumber(long value, int decimals)
{
    return String16(String::FromNumber(value, decimals));
}
template <>
String16 String16::FromNumber(unsigned long value, int decimals)
{
    return String16(String::FromNumber(value, decimals));
}
template <>
String16 String16::FromNumber(long long value, int decimals)
{
    return String16(String::FromNumber(value, decimals));
}

// ---------------------------------------------------------------------------------------------
// Byte data as text

template <>
String String::EncodeBinaryData(int mode, const void* bytes, std::uint32_t count)
{
    const unsigned char* data = static_cast<const unsigned char*>(bytes);
    // Missing bytes encode as nothing; an unknown mode gives an empty string.
    if (!data)
        count = 0;
    if (mode == kModeHex)
        return EncodeHex(data, count);
    if (mode == kModeBase64)
        return EncodeBase64(data, count);
    return String();
}

template <>
String16 String16::EncodeBinaryData(int mode, const void* bytes, std::uint32_t count)
{
    return String16(String::EncodeBinaryData(mode, bytes, count));
}

template <>
QZRESULT String::DecodeBinaryData(int mode, RCPtr<LIBuffer>& buffer, std::uint32_t offset) const
{
    // This string's text is decoded into buffer from byte offset on; an unknown mode leaves buffer
    // untouched and returns kResultInvalidArgument.
    if (mode == kModeHex)
        return DecodeHex(mChars, GetLength(), buffer, offset);
    if (mode == kModeBase64)
        return DecodeBase64(mChars, GetLength(), buffer, offset);
    return kResultInvalidArgument;
}

template <>
QZRESULT String16::DecodeBinaryData(int mode, RCPtr<LIBuffer>& buffer, std::uint32_t offset) const
{
    // The 16-bit text is decoded through an 8-bit copy.
    return String(*this).DecodeBinaryData(mode, buffer, offset);
}

// The member definitions of this file exist only for these two widths, String and its 16-bit
// counterpart.
template class StringT<char, unsigned short>;
template class StringT<unsigned short, char>;

} // namespace QZ
