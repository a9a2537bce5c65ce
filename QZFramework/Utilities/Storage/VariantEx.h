#pragma once
// QZ::VariantEx: the variant that describes itself and reads numbers out of text. It keeps its heap
// data (owned bytes, text, packed arrays) in a counted byte buffer, so that copies of a text can
// share one buffer with strings (ShareFrom, and the string ToString gives for a T_STRING). Other
// subsystems use its text form in trace lines.
//
// No lock: one object is changed by one thread at a time; values that share a buffer may be read
// and released on different threads.

#include "QZFramework/ObjectBase/Stringable.h"
#include "QZFramework/Utilities/Storage/Iterable.h"
#include "QZFramework/Utilities/Storage/LBuffer.h"
#include "QZFramework/Utilities/Storage/StringT.h"
#include "QZFramework/Utilities/Storage/Variant.h"

#include <cstdint>

namespace QZ {

class VariantEx : public Variant, public IStringable
{
public:
    VariantEx();
    // Heap data is copied into a buffer of this value's own.
    VariantEx(const Variant& source);
    VariantEx(const VariantEx& source);
    VariantEx(bool value) : VariantEx(Variant(value)) {}
    VariantEx(std::int8_t value) : VariantEx(Variant(value)) {}
    VariantEx(std::uint8_t value) : VariantEx(Variant(value)) {}
    VariantEx(std::int16_t value) : VariantEx(Variant(value)) {}
    VariantEx(std::uint16_t value) : VariantEx(Variant(value)) {}
    VariantEx(int value) : VariantEx(Variant(value)) {}
    VariantEx(unsigned int value) : VariantEx(Variant(value)) {}
    VariantEx(long value) : VariantEx(Variant(value)) {}
    VariantEx(unsigned long value) : VariantEx(Variant(value)) {}
    VariantEx(long long value) : VariantEx(Variant(value)) {}
    VariantEx(unsigned long long value) : VariantEx(Variant(value)) {}
    VariantEx(float value) : VariantEx(Variant(value)) {}
    VariantEx(double value) : VariantEx(Variant(value)) {}
    VariantEx(const void*) = delete;
    ~VariantEx() override;

    VariantEx& operator=(const VariantEx& source);
    VariantEx& operator=(const Variant& source);
    using Variant::operator=;
    using Variant::SetArray;
    using Variant::SetData;
    using Variant::SetString;

    // T_STRING holding a copy of the string's text; returns T_STRING.
    std::uint32_t SetString(const String& text);
    // T_DATA holding a copy of the buffer (null: T_NONE and 0); returns the type.
    std::uint32_t SetData(const RCPtr<LIBuffer>& bytes);
    // Takes the other value's content, sharing its buffer (no copy).
    void ShareFrom(const VariantEx& other);
    // The buffer of a T_DATA or T_STRING; other types raise a "Runtime Error".
    const RCPtr<LIBuffer>& GetBuffer() const;
    // T_DATA only: the data resized to n bytes, contents kept (a buffer shared with other values is
    // copied first). Returns the type.
    std::uint32_t SetDataSize(unsigned n);
    // Writes this value as one packed item at a byte offset of buffer (grown, or created, to hold
    // it; a buffer shared with other holders is copied first). The bytes written or kResultFailed.
    std::int32_t WritePackedAt(RCPtr<LIBuffer>& buffer, unsigned offset) const;

    // One line for scalars, an indented, numbered listing for packed arrays.
    String ToString() const override;
    String ToString(int depth) const;
    // Arrays nested more than 32 levels below show their count only, and a text that reaches
    // 65536 characters leaves the remaining items out (" ..." marks each cut).
    virtual String ToStringIndented(int depth) const;
    // The text form with the five XML characters escaped.
    String ToXmlString() const;
    operator String() const { return ToString(); }

    // T_STRING values are parsed as text (numbers in base 10, "True" in any case); every other type
    // answers as a Variant.
    bool GetBool() const override;
    std::int8_t GetInt8() const override;
    std::int16_t GetInt16() const override;
    std::int32_t GetInt32() const override;
    std::int64_t GetInt64() const override;
    std::uint8_t GetUInt8() const override;
    std::uint16_t GetUInt16() const override;
    std::uint32_t GetUInt32() const override;
    std::uint64_t GetUInt64() const override;
    float GetFloat() const override;
    double GetDouble() const override;

    explicit operator bool() const { return GetBool(); }
    operator std::int8_t() const { return GetInt8(); }
    operator std::uint8_t() const { return GetUInt8(); }
    operator std::int16_t() const { return GetInt16(); }
    operator std::uint16_t() const { return GetUInt16(); }
    operator std::int32_t() const { return GetInt32(); }
    operator std::uint32_t() const { return GetUInt32(); }
    operator std::int64_t() const { return GetInt64(); }
    operator std::uint64_t() const { return GetUInt64(); }
    operator float() const { return GetFloat(); }
    operator double() const { return GetDouble(); }

    // A strict weak order: T_NONE first; then all numbers (types 1 to 11) by their exact value,
    // NaN after every other number; then the other types by type code, each among itself as its own
    // rule says (texts by byte order, byte blocks and arrays by size then bytes, pointers by size
    // then address).
    bool operator<(const VariantEx& other) const;
    // -1 when this < other, 1 when other < this, else 0.
    int Compare(const VariantEx& other) const;

    // Unpacks every item of a T_ARRAY into items (cleared first). T_NONE: 0 with no items; another
    // type: kResultInvalidArgument (asserted).
    QZRESULT GetArrayItems(IArray<Variant>& items) const;
    QZRESULT GetArrayItems(IArray<VariantEx>& items) const;
    // Packs the elements in order; returns T_ARRAY.
    std::uint32_t SetArray(const IArray<VariantEx>& items);
    static void ArrayToVariant(const IArray<VariantEx>& items, Variant& target);

protected:
    void* AllocateMemory(unsigned n) override;
    void FreeMemory(void* p) override;

private:
    // The text of this array appended to text (items read in one walk, nested arrays appended in
    // place), with the bounds of ToStringIndented.
    void AppendArrayText(String& text, int depth) const;

    bool IsText() const { return GetType() == T_STRING; }
    const char* Text() const;

    RCPtr<LIBuffer> mBuffer;
};

} // namespace QZ
