#pragma once
// QZ::StringT: the program's copy-on-write text. StringT<char, unsigned short> (QZ::String) holds
// NUL-terminated 8-bit text, UTF-8 handled byte-wise (lengths, indexes and searches count bytes);
// StringT<unsigned short, char> holds 16-bit units (UTF-16). The two convert into each other.
//
// The characters live in a counted byte buffer (LStringBuffer). Copying a string shares that buffer
// (one atomic increment); a buffer that a string holds is never written while it is shareable:
// changes build a new buffer, or write into a buffer that GetBuffer made exclusive to this one
// string (copying it first when others hold it). So strings on different threads may share one
// buffer; one string object must not be changed by two threads at once. Every empty string shares
// the buffer of GetEmptyString.
//
// Lengths, counts and indexes count characters of the string's own type (bytes for the 8-bit
// string, units for the 16-bit one). A maximum count of kWholeText means the whole text.

#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/ObjectBase/Result.h"
#include "QZFramework/Utilities/Storage/LBuffer.h"
#include "QZFramework/Utilities/Storage/UtfConversion.h"

#include <cstdint>

namespace QZ {

template <class CharType, class OtherType>
class StringArrayT;

template <class CharType, class OtherType>
class StringT
{
public:
    using Char = CharType;
    using OtherChar = OtherType;
    using OtherString = StringT<OtherType, CharType>;

    static constexpr std::uint32_t kWholeText = 0x7FFFFFFE;

    // The empty string (shares the empty buffer).
    StringT();
    // Assign of the text (null gives the empty string).
    StringT(const CharType* text);
    // A one-character string; NUL gives an empty one.
    explicit StringT(CharType character);
    // Shares the source's buffer when shareable; else copies its text.
    StringT(const StringT& source);
    // Substring: count characters from start; a negative start counts from the end; windows that
    // reach outside the text are cut.
    StringT(const StringT& source, int start, std::uint32_t count);
    // The text in a counted buffer: the characters before the first NUL. A buffer that already
    // holds exactly its text and a NUL is shared; any other is copied first, so the buffer handed
    // over is never changed.
    explicit StringT(const RCPtr<LIBuffer>& buffer);
    // first followed by second.
    StringT(const StringT& first, const StringT& second);
    // The other width's text converted (UTF-8 <-> UTF-16); bad input leaves the converted prefix.
    explicit StringT(const OtherString& other);
    explicit StringT(const OtherType* text);
    // The other width's single character (a lone 16-bit surrogate or NUL gives the empty string).
    explicit StringT(OtherType character);
    virtual ~StringT();

    // Shares the source's buffer when both buffers are shareable, else copies the text.
    StringT& operator=(const StringT& source);
    StringT& operator=(const CharType* text)
    {
        Assign(text, kWholeText);
        return *this;
    }

    void Assign(const CharType* text, std::uint32_t maxCount = kWholeText);
    // The other width's text of at most count characters (up to its NUL), converted.
    void Assign(const OtherType* text, std::uint32_t count);
    void Empty();

    // Valid until the string changes.
    const CharType* GetCString() const { return mChars; }
    std::uint32_t GetLength() const;
    bool IsEmpty() const;
    // No bounds check.
    CharType operator[](std::uint32_t index) const { return mChars[index]; }
    bool IsBufferPrivate() const;
    // A writable buffer of size characters (0: length + 1), exclusive to this string until
    // ReleaseBuffer; its last character is NUL. Null (asserted) while a buffer is already out,
    // for a size beyond the largest buffer and when the buffer cannot be made that large (the
    // string then stays as it was).
    CharType* GetBuffer(std::uint32_t size = 0);
    // Ends GetBuffer: the text is what lies before the first NUL. 0, or 1 when no buffer was out.
    std::int32_t ReleaseBuffer();
    static const StringT& GetEmptyString();

    // Both keep the whole text; a text that cannot grow (no memory, beyond the largest buffer)
    // is kept unchanged after an assertion. A string that holds the only reference to its buffer
    // grows it in place with room to spare, so appending piece by piece takes linear time.
    void Append(const StringT& other);
    void AppendChar(CharType character);
    // 0, or kResultInvalidArgument (asserted) for an index past the end, or kResultNoMemory when
    // the text cannot grow (it is kept). A private buffer grows to hold the whole text.
    QZRESULT Insert(std::uint32_t index, const StringT& text);
    QZRESULT Insert(std::uint32_t index, const CharType* text, std::uint32_t count);
    QZRESULT Insert(std::uint32_t index, const OtherType* text, std::uint32_t count);
    // False (asserted) when the range is not inside the text.
    bool Delete(std::uint32_t index, std::uint32_t count);
    // Every character that occurs in the set becomes the replacement (NUL: nothing changes).
    void ReplaceChars(const CharType* set, CharType replacement);
    // This string becomes its first token; the result is the text after the token's delimiter.
    StringT SplitFirstToken(const StringT& delimiters);
    // Splits at every delimiter character into out (replacing its elements); the element count.
    std::uint32_t Tokenize(StringArrayT<CharType, OtherType>& out, const StringT& delimiters) const;

    // Index of the first occurrence (0 for an empty argument), -1 when absent.
    std::int32_t Find(const StringT& text) const;
    // From the index start on (the whole text by default).
    std::int32_t FindOneOf(const StringT& set, std::uint32_t start = 0) const;
    // Index of the last occurrence; NUL is found at the length.
    std::int32_t ReverseFind(CharType character) const;
    StringT Mid(int start) const;
    StringT TrimRight(const StringT& set) const;
    // A copy with A-Z lowered (C locale).
    StringT ToLower() const;
    static StringT ToLower(const StringT& source);

    // A null or empty text equals exactly the empty string.
    bool operator==(const CharType* text) const;
    bool operator==(const StringT& other) const;
    bool operator!=(const CharType* text) const { return !(*this == text); }
    bool operator!=(const StringT& other) const { return !(*this == other); }
    // Negative, 0 or positive: character order (unsigned), or of lowered copies without case.
    static int Compare(const StringT& a, const StringT& b, bool caseSensitive);

    // printf-style text, cut at 16383 characters. Only for the 8-bit string: the 16-bit forms raise
    // a "Domain Error". The format is the caller's own text, never outside input.
    static StringT Format(const CharType* format, ...);
    void AssignFormat(const CharType* format, ...);

    // Decimal text; integers with decimals > 0 get a decimal point that many digits from the end.
    static StringT FromNumber(float value, int decimals = -1);
    static StringT FromNumber(double value, int decimals = -1);
    static StringT FromNumber(unsigned int value, int decimals = -1);
    static StringT FromNumber(int value, int decimals = -1);
    static StringT FromNumber(long value, int decimals = -1);
    static StringT FromNumber(unsigned long value, int decimals = -1);
    static StringT FromNumber(long long value, int decimals = -1);

    // Mode 0: hexadecimal (upper case, two digits per byte); mode 1: base64 (RFC 4648, padded);
    // other modes: the empty string.
    static StringT EncodeBinaryData(int mode, const void* bytes, std::uint32_t count);
    // Decodes this text into buffer from the byte offset on (a null buffer gets a new one; a
    // buffer shared with other holders is replaced by a private copy first). 0, kResultFailed for
    // text that does not decode (traced), kResultInvalidArgument for another mode.
    QZRESULT DecodeBinaryData(int mode, RCPtr<LIBuffer>& buffer, std::uint32_t offset) const;

    // 16-bit: the units in reverse order. 8-bit: the characters reversed as 16-bit units.
    static StringT Reverse(const StringT& source);
    StringT Reverse() const;

    // NUL at destination[size - 1], then at most min(size - 1, maxCount) characters copied and the
    // rest of that count NUL-filled.
    static void SafeCopy(CharType* destination, std::uint32_t size, const CharType* source, std::uint32_t maxCount);
    // min(length of text, maxCount), reading no further than maxCount.
    static std::uint32_t TextLength(const CharType* text, std::uint32_t maxCount = kWholeText);

private:
    struct EmptyTag
    {
    };
    explicit StringT(EmptyTag);

    static constexpr std::uint32_t kUnit = sizeof(CharType);

    void Refresh() { mChars = mBuffer ? static_cast<CharType*>(mBuffer->GetData()) : nullptr; }
    std::uint32_t BufferUnits() const { return mBuffer ? mBuffer->GetSize() / kUnit : 0; }
    bool IsExclusive() const;
    void ShareEmpty();
    // Replaces the buffer by a new zero-filled one of units characters.
    void NewBuffer(std::uint32_t units);
    void Substring(const StringT& source, int start, std::uint32_t count);
    // Replaces the text by the given pieces (they may point into this string); a private buffer
    // grows to hold them. False, with the text unchanged, when it cannot.
    bool AssignPieces(const CharType* a, std::uint32_t na, const CharType* b, std::uint32_t nb, const CharType* c,
                      std::uint32_t nc);
    bool CheckBuffer() const;
    // Appends added characters (not in this string's buffer unless it is shared); false
    // (asserted) when the text cannot grow.
    bool AppendUnits(const CharType* text, std::uint32_t added);
    // AppendUnits into a private buffer, into a buffer that others hold too (the text moves to a
    // new one) or into none.
    bool AppendUnitsToOtherBuffer(const CharType* text, std::uint32_t added);

    template <class C, class O>
    friend class StringT;
    // The conversions store the shared empty buffers for empty text.
    friend QZRESULT ConvertToUTF16Buffer(RCPtr<LIBuffer>& out, const char* text, int length);
    friend QZRESULT ConvertToUTF8Buffer(RCPtr<LIBuffer>& out, const unsigned short* text, int length);

    CharType* mChars;
    RCPtr<LIBuffer> mBuffer;
};

using String = StringT<char, unsigned short>;
using String16 = StringT<unsigned short, char>;

template <class C, class O>
StringT<C, O> operator+(const StringT<C, O>& first, const StringT<C, O>& second)
{
    return StringT<C, O>(first, second);
}
template <class C, class O>
StringT<C, O> operator+(const StringT<C, O>& first, const C* second)
{
    return StringT<C, O>(first, StringT<C, O>(second));
}
template <class C, class O>
StringT<C, O> operator+(const C* first, const StringT<C, O>& second)
{
    return StringT<C, O>(StringT<C, O>(first), second);
}

// The string comparison rule on C texts (no same-pointer step).
int CompareText(const char* a, const char* b, bool caseSensitive);
// The key orders of name-keyed maps and sorted name lists.
bool CompareStringsLess(const String& a, const String& b);
bool CompareStringsLessNoCase(const String& a, const String& b);

// Whole-text conversions into a new counted buffer stored in out (the buffer holds the converted
// text and a terminator, trimmed to it). A negative length takes the text up to its terminator.
// 0, or kResultFailed when the conversion stopped (the buffer then holds the text before the
// stop). Empty text stores the shared empty buffer of the target width.
QZRESULT ConvertToUTF16Buffer(RCPtr<LIBuffer>& out, const char* text, int length);
QZRESULT ConvertToUTF8Buffer(RCPtr<LIBuffer>& out, const unsigned short* text, int length);
QZRESULT ConvertToUTF16Buffer(RCPtr<LIBuffer>& out, const Utf32Unit* text, int length);
QZRESULT ConvertToUTF8Buffer(RCPtr<LIBuffer>& out, const Utf32Unit* text, int length);

} // namespace QZ
