/*
 * VariantEx keeps a Variant's owned heap data in a counted buffer (mBuffer) by overriding
 * AllocateMemory and FreeMemory, so two values can hold one buffer through ShareFrom. Code that
 * changes or writes into a buffer held by other values first copies it. On top of the base value
 * it adds text forms (plain, indented for packed arrays with bounded depth and length, and
 * XML-escaped), getters that parse numbers out of text values when IsText holds, and a total order
 * across all types. It also moves packed arrays to and from IArray lists, reading each block in
 * one walk with ReadArrayItemAt.
 */
#include "QZFramework/Utilities/Storage/VariantEx.h"

#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/Exception.h"
#include "QZFramework/Utilities/Storage/QZArray.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace QZ {

namespace {

// Passed with the line numbers below to LogAssertion and ExceptionText, naming the site that
// reports.
constexpr const char* kVariantExSourcePath = "QZFramework/Utilities/Storage/VariantEx";

constexpr int kLineUnknownTypeText = 226;
constexpr int kLineNoBuffer = 464;
constexpr int kLineFreeOtherPointer = 484;
constexpr int kLineFreeNullWithBuffer = 489;
constexpr int kLineItemsNotArray = 559;
constexpr int kLineItemsExNotArray = 580;

constexpr const char* kNoneText = "<empty>";
constexpr const char* kEmptyArrayText = "<empty array>";
constexpr const char* kIndentStep = "  ";
// The text form of packed arrays is bounded, so that a damaged or crafted block traces in
// bounded time and memory: arrays nested deeper show their count only, and once the text is
// this long the remaining items are left out. Each cut is marked with kCutText.
constexpr int kMaxTextDepth = 32;
// Checked before each item is written, so the final text can pass this length by the last item's
// text and the cut mark.
constexpr std::uint32_t kMaxTextLength = 65536;
constexpr const char* kCutText = " ...";

struct XmlEscape
{
    char character;
    const char* text;
};
// ToXmlString tests every character against each entry; characters not listed are copied as they
// are.
constexpr XmlEscape kXmlEscapes[] = {
    {'"', "&quot;"}, {'&', "&amp;"}, {'\'', "&apos;"}, {'<', "&lt;"}, {'>', "&gt;"},
};

// strtol in base 10, saturated at the 32-bit limits whatever the width of long.
std::int32_t ParseInt32(const char* text)
{
    // Text with no leading number gives 0. With a 64-bit long, "5000000000" parses whole and is
    // cut here to INT32_MAX.
    const long value = std::strtol(text, nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

// Exact order of numbers of mixed kinds: every numeric value is a signed or unsigned 64-bit
// integer or a double; NaN sorts after every other number and equal to itself.
struct Number
{
    // Every integer type but T_UINT64 fits in the signed field; only T_UINT64 needs kUnsigned.
    enum Kind
    {
        kSigned,
        kUnsigned,
        kFloating
    } kind;
    std::int64_t i;
    std::uint64_t u;
    double d;
};

// The qualified Variant:: getters skip the virtual text parsing of VariantEx. Only numeric codes
// reach this, so the default case reads T_DOUBLE.
Number NumberOf(const Variant& v)
{
    unsigned count = 0;
    const unsigned char* p = static_cast<const unsigned char*>(v.GetData(count));
    Number n{Number::kSigned, 0, 0, 0.0};
    switch (v.GetType()) {
    case Variant::T_BOOL:
    case Variant::T_UINT8:
        n.i = *p;
        break;
    case Variant::T_INT8:
        n.i = static_cast<std::int8_t>(*p);
        break;
    case Variant::T_INT16:
        n.i = v.Variant::GetInt16();
        break;
    case Variant::T_UINT16:
        n.i = v.Variant::GetUInt16();
        break;
    case Variant::T_INT32:
        n.i = v.Variant::GetInt32();
        break;
    case Variant::T_UINT32:
        n.i = v.Variant::GetUInt32();
        break;
    case Variant::T_INT64:
        n.i = v.Variant::GetInt64();
        break;
    case Variant::T_UINT64:
        n.kind = Number::kUnsigned;
        n.u = v.Variant::GetUInt64();
        break;
    case Variant::T_FLOAT:
        n.kind = Number::kFloating;
        n.d = v.Variant::GetFloat();
        break;
    default:
        n.kind = Number::kFloating;
        n.d = v.Variant::GetDouble();
        break;
    }
    return n;
}

// -1 when less holds, 1 when only greater holds, 0 when neither does.
int Sign(bool less, bool greater) { return less ? -1 : (greater ? 1 : 0); }

// The range checks come before the cast, since casting a double outside the int64 range is
// undefined. Once they pass, the truncated part decides unless it equals i; then the fraction's
// sign does. Example: d = -2.5, i = -2 gives t = -2 = i and fraction -0.5, so -1. Converting i to
// double instead would lose exactness: d = 2^53, i = 2^53 + 1 gives t != i, so -1.
int CompareDoubleSigned(double d, std::int64_t i)
{
    if (d < -9223372036854775808.0)
        return -1;
    if (d >= 9223372036854775808.0)
        return 1;
    const std::int64_t t = static_cast<std::int64_t>(d);
    if (t != i)
        return t < i ? -1 : 1;
    const double fraction = d - static_cast<double>(t);
    return Sign(fraction < 0.0, fraction > 0.0);
}

// Any negative d is below every unsigned value. Otherwise it works as CompareDoubleSigned, up to
// the 2^64 bound.
int CompareDoubleUnsigned(double d, std::uint64_t u)
{
    if (d < 0.0)
        return -1;
    if (d >= 18446744073709551616.0)
        return 1;
    const std::uint64_t t = static_cast<std::uint64_t>(d);
    if (t != u)
        return t < u ? -1 : 1;
    const double fraction = d - static_cast<double>(t);
    return Sign(fraction < 0.0, fraction > 0.0);
}

// Two NaNs compare equal (Sign(false, false)); a NaN on the left gives 1. A negative signed value
// is below any unsigned one: -1 against 0 gives -1. Otherwise both compare as unsigned. Mixed
// pairs with the float on the right are turned around and negated.
int CompareNumbers(const Number& a, const Number& b)
{
    const bool aNan = a.kind == Number::kFloating && std::isnan(a.d);
    const bool bNan = b.kind == Number::kFloating && std::isnan(b.d);
    if (aNan || bNan)
        return Sign(!aNan, !bNan); // NaN after everything else
    if (a.kind == Number::kFloating && b.kind == Number::kFloating)
        return Sign(a.d < b.d, a.d > b.d);
    if (a.kind == Number::kFloating)
        return b.kind == Number::kSigned ? CompareDoubleSigned(a.d, b.i) : CompareDoubleUnsigned(a.d, b.u);
    if (b.kind == Number::kFloating)
        return -CompareNumbers(b, a);
    if (a.kind == Number::kSigned && b.kind == Number::kSigned)
        return Sign(a.i < b.i, a.i > b.i);
    if (a.kind == Number::kUnsigned && b.kind == Number::kUnsigned)
        return Sign(a.u < b.u, a.u > b.u);
    if (a.kind == Number::kSigned)
        return a.i < 0 ? -1 : Sign(std::uint64_t(a.i) < b.u, std::uint64_t(a.i) > b.u);
    return -CompareNumbers(b, a);
}

// The group a type sorts in: T_NONE, every number together, then each other type by its code.
std::uint32_t OrderGroup(std::uint32_t type)
{
    // A bool, an int8 and a double therefore compare by value: true (1) equals a double 1.0 and
    // sorts after an int8 0.
    if (type >= Variant::T_BOOL && type <= Variant::T_UINT64)
        return Variant::T_BOOL;
    return type;
}

// Bytes of a block or text value (null with size 0 for an empty one).
const unsigned char* BytesOf(const Variant& v, unsigned& count)
{
    return static_cast<const unsigned char*>(v.GetData(count));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction and storage

VariantEx::VariantEx() = default;

// Copying in the body, not in a base initializer, lets the base copy allocate through
// VariantEx::AllocateMemory into mBuffer. A base constructor would reach only Variant's own new[].
VariantEx::VariantEx(const Variant& source)
    : VariantEx()
{
    Variant::operator=(source);
}

VariantEx::VariantEx(const VariantEx& source)
    : VariantEx()
{
    Variant::operator=(source);
}

// Here FreeMemory still resolves to VariantEx's override, which drops mBuffer. ReleaseContent
// leaves the type T_NONE, so nothing owned is left for the base destructor.
VariantEx::~VariantEx()
{
    ReleaseContent();
    mBuffer = nullptr;
}

// Returns the object rather than the type code the base assignment gives.
VariantEx& VariantEx::operator=(const VariantEx& source)
{
    Variant::operator=(source);
    return *this;
}

VariantEx& VariantEx::operator=(const Variant& source)
{
    Variant::operator=(source);
    return *this;
}

// Only one buffer is held: a new allocation drops the reference to any earlier one. The pointer
// stays valid while mBuffer holds that buffer.
void* VariantEx::AllocateMemory(unsigned n)
{
    RCPtr<LIBuffer> buffer;
    LStringBuffer::Create(buffer, n, 0, true);
    mBuffer = buffer;
    return mBuffer->GetData();
}

// A pointer that is not mBuffer's data logs an assertion, but the buffer is still dropped. A null
// pointer while the buffer has data keeps the buffer.
void VariantEx::FreeMemory(void* p)
{
    if (!p) {
        // A held buffer with bytes but no pointer to them is a mismatch; an empty one just goes.
        if (mBuffer && mBuffer->GetData()) {
            LogAssertion(kVariantExSourcePath, kLineFreeNullWithBuffer);
            return;
        }
        mBuffer = nullptr;
        return;
    }
    if (!mBuffer || p != mBuffer->GetData())
        LogAssertion(kVariantExSourcePath, kLineFreeOtherPointer);
    mBuffer = nullptr;
}

// The size counts the NUL: "abc" stores 4 bytes.
std::uint32_t VariantEx::SetString(const String& text)
{
    // A copy first: the text may be this value's own (its ToString shares the buffer).
    const String keep(text);
    Clear();
    const std::uint32_t size = keep.GetLength() + 1;
    RCPtr<LIBuffer> buffer;
    LStringBuffer::Create(buffer, size, 0, true);
    std::memcpy(buffer->GetData(), keep.GetCString(), size);
    mBuffer = buffer;
    SetValuePointer(mBuffer->GetData());
    SetSizeAndType(size, T_STRING);
    return T_STRING;
}

// The kept reference matters when bytes is this value's own buffer (from GetBuffer), which Clear
// would otherwise drop. A null buffer leaves the value T_NONE.
std::uint32_t VariantEx::SetData(const RCPtr<LIBuffer>& bytes)
{
    const RCPtr<LIBuffer> keep(bytes);
    Clear();
    if (!keep)
        return T_NONE;
    mBuffer = RCPtr<LIBuffer>(keep->CreateCopy());
    SetValuePointer(mBuffer->GetData());
    SetSizeAndType(mBuffer->GetSize(), T_DATA);
    return T_DATA;
}

// Afterwards both values point into the same buffer. Types up to T_CONST_POINTER own no memory and
// are copied plainly; a pointer type keeps referring to memory neither value owns.
void VariantEx::ShareFrom(const VariantEx& other)
{
    if (&other == this)
        return;
    Clear();
    if (other.GetType() <= T_CONST_POINTER) {
        Variant::operator=(other); // nothing on the heap: a plain copy
        return;
    }
    mBuffer = other.mBuffer;
    SetValuePointer(other.GetValuePointer());
    SetSizeAndType(other.GetSize(), other.GetType());
}

// The reference is to this value's member: it follows every later change to the value.
const RCPtr<LIBuffer>& VariantEx::GetBuffer() const
{
    if (GetType() != T_DATA && GetType() != T_STRING)
        ThrowRuntimeError(ExceptionText(kRuntimeErrorKind, kVariantExSourcePath, kLineNoBuffer).c_str());
    return mBuffer;
}

// Types other than T_DATA are left untouched, and their type code is returned. The stored size is
// read back from the buffer, not taken from n.
std::uint32_t VariantEx::SetDataSize(unsigned n)
{
    if (GetType() != T_DATA)
        return GetType();
    if (!mBuffer) {
        AllocateMemory(n);
    } else if (mBuffer->IsShared()) {
        // Other values hold this buffer with its pointer and size: they keep it unchanged.
        RCPtr<LIBuffer> copy = mBuffer->CreateRangeCopy(n, 0);
        mBuffer = copy;
    } else {
        mBuffer->Resize(n);
    }
    SetValuePointer(mBuffer->GetData());
    SetSizeAndType(mBuffer->GetSize(), T_DATA);
    return T_DATA;
}

// The sum is formed in 64 bits so that a large offset cannot wrap. Example: offset 0xFFFFFFF0 plus
// a 32-byte item needs 0x1_0000_0010, above any 32-bit size. A shared buffer is copied first so
// its other holders keep their bytes. Bytes before offset are kept, and a buffer that is already
// big enough is not shrunk.
std::int32_t VariantEx::WritePackedAt(RCPtr<LIBuffer>& buffer, unsigned offset) const
{
    const std::uint64_t need = std::uint64_t(offset) + GetPackedSize();
    if (need > kMaxBufferSize)
        return kResultFailed;
    if (!buffer) {
        LByteBuffer::Create(buffer, static_cast<std::uint32_t>(need), 0, true);
    } else {
        if (buffer->IsShared()) {
            RCPtr<LIBuffer> copy = buffer->CreateRangeCopy(buffer->GetSize(), 0);
            buffer = copy;
        }
        if (buffer->GetSize() < need && buffer->Resize(static_cast<std::uint32_t>(need)) < 0)
            return kResultFailed;
    }
    // The item is written at offset, with the room left from there to the buffer's end.
    void* at = static_cast<IBuffer&>(*buffer).GetPointer<unsigned char>(offset);
    return WritePacked(at, buffer->GetSize() - offset);
}

// ---------------------------------------------------------------------------------------------
// Text forms

const char* VariantEx::Text() const
{
    // Non-text values give an empty text rather than null, so callers can pass the result straight
    // to C string functions.
    const char* text = GetString();
    return text ? text : "";
}

String VariantEx::ToString() const { return ToString(-1); }

// A negative depth counts as 0 for arrays. Pointer and data types show their address, not their
// bytes; T_UINT64 shows hexadecimal only.
String VariantEx::ToString(int depth) const
{
    switch (GetType()) {
    case T_NONE:
        return String(kNoneText);
    case T_BOOL:
        return String(Variant::GetInt16() != 0 ? "true" : "false");
    case T_INT8: {
        const int value = Variant::GetInt8();
        return String::Format("%d (0x%02X)", value, static_cast<unsigned>(value));
    }
    case T_UINT8: {
        const unsigned value = Variant::GetUInt16();
        return String::Format("%u (0x%02X)", value, value);
    }
    case T_INT16: {
        const int value = Variant::GetInt16();
        return String::Format("%d (0x%04X)", value, static_cast<unsigned>(value));
    }
    case T_UINT16: {
        const unsigned value = Variant::GetUInt16();
        return String::Format("%u (0x%04X)", value, value);
    }
    case T_INT32: {
        const int value = Variant::GetInt32();
        return String::Format("%d (0x%08X)", value, static_cast<unsigned>(value));
    }
    case T_UINT32: {
        const unsigned value = Variant::GetUInt32();
        return String::Format("%u (0x%08X)", value, value);
    }
    case T_FLOAT:
        return String::Format("%f", static_cast<double>(Variant::GetFloat()));
    case T_DOUBLE:
        return String::Format("%lf", Variant::GetDouble());
    case T_INT64: {
        const long long value = Variant::GetInt64();
        return String::Format("%lld (0x%llX)", value, static_cast<unsigned long long>(value));
    }
    case T_UINT64:
        return String::Format("%llX", static_cast<unsigned long long>(Variant::GetUInt64()));
    case T_POINTER:
    case T_CONST_POINTER:
    case T_DATA:
        return String::Format("%llX", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(GetValuePointer())));
    case T_STRING:
        // Shares the buffer when it holds exactly the text.
        return mBuffer ? String(mBuffer) : String(Text());
    case T_ARRAY:
        return ToStringIndented(depth < 0 ? 0 : depth);
    default:
        LogAssertion(kVariantExSourcePath, kLineUnknownTypeText);
        return String();
    }
}

// Values that are not arrays fall back to the plain form.
String VariantEx::ToStringIndented(int depth) const
{
    if (GetType() != T_ARRAY)
        return ToString(-1);
    String text;
    AppendArrayText(text, depth);
    return text;
}

// Each item is on its own line, indented one step deeper than its array. Example at depth 0:
// "array(2):\n  [0] 1 (0x00000001)\n  [1] <empty>". A nested array writes into the same text, so
// the length limit covers the whole tree.
void VariantEx::AppendArrayText(String& text, int depth) const
{
    const unsigned count = GetListEntryCount();
    if (count == 0) {
        text.Append(String(kEmptyArrayText));
        return;
    }
    text.Append(String::Format("array(%u):", count));
    // Below the depth limit only the count header is written.
    if (depth >= kMaxTextDepth) {
        text.Append(String(kCutText));
        return;
    }
    String indent;
    for (int i = 0; i <= depth; ++i)
        indent.Append(String(kIndentStep));
    std::uint64_t offset = 0;
    VariantEx item;
    for (unsigned j = 0; j < count; ++j) {
        text.Append(String("\n"));
        text.Append(indent);
        if (text.GetLength() >= kMaxTextLength) {
            text.Append(String(kCutText));
            return;
        }
        // One running offset reads each item once. An item that cannot be read stays T_NONE and
        // prints as "<empty>".
        ReadArrayItemAt(offset, item);
        text.Append(String::Format("[%u] ", j));
        if (item.GetType() == T_ARRAY)
            item.AppendArrayText(text, depth + 1);
        else
            text.Append(item.ToString(-1));
    }
}

// Example: a<b becomes a&lt;b. The vector is NUL-terminated so that String can take its data as a
// C string.
String VariantEx::ToXmlString() const
{
    const String text = ToString(-1);
    std::vector<char> out;
    out.reserve(text.GetLength() + 1);
    for (std::uint32_t i = 0; i < text.GetLength(); ++i) {
        const char c = text[i];
        const char* escaped = nullptr;
        for (const XmlEscape& e : kXmlEscapes)
            if (e.character == c)
                escaped = e.text;
        if (escaped)
            out.insert(out.end(), escaped, escaped + std::strlen(escaped));
        else
            out.push_back(c);
    }
    out.push_back(0);
    return String(out.data());
}

// ---------------------------------------------------------------------------------------------
// Text parsing

bool VariantEx::GetBool() const
{
    // Only text matching "True" under CompareText gives true; "1" gives false.
    if (!IsText())
        return Variant::GetBool();
    return CompareText(Text(), "True", false) == 0;
}

std::int8_t VariantEx::GetInt8() const
{
    // The narrow getters cut the saturated 32-bit value to their width: "300" parses to 300 and
    // gives 44 as int8.
    return IsText() ? static_cast<std::int8_t>(ParseInt32(Text())) : Variant::GetInt8();
}

std::uint8_t VariantEx::GetUInt8() const
{
    return IsText() ? static_cast<std::uint8_t>(ParseInt32(Text())) : Variant::GetUInt8();
}

std::int16_t VariantEx::GetInt16() const
{
    return IsText() ? static_cast<std::int16_t>(ParseInt32(Text())) : Variant::GetInt16();
}

std::uint16_t VariantEx::GetUInt16() const
{
    return IsText() ? static_cast<std::uint16_t>(ParseInt32(Text())) : Variant::GetUInt16();
}

std::int32_t VariantEx::GetInt32() const { return IsText() ? ParseInt32(Text()) : Variant::GetInt32(); }

std::int64_t VariantEx::GetInt64() const
{
    // strtoull negates a leading minus, so "-5" becomes 2^64 - 5, which casts back to -5.
    return IsText() ? static_cast<std::int64_t>(std::strtoull(Text(), nullptr, 10)) : Variant::GetInt64();
}

std::uint64_t VariantEx::GetUInt64() const
{
    return IsText() ? static_cast<std::uint64_t>(std::strtoull(Text(), nullptr, 10)) : Variant::GetUInt64();
}

std::uint32_t VariantEx::GetUInt32() const
{
    // Takes the low 32 bits of the 64-bit parse: "4294967297" gives 1.
    return IsText() ? static_cast<std::uint32_t>(GetInt64()) : Variant::GetUInt32();
}

float VariantEx::GetFloat() const
{
    // atof reports no errors: text that is not a number gives 0.
    return IsText() ? static_cast<float>(std::atof(Text())) : Variant::GetFloat();
}

double VariantEx::GetDouble() const { return IsText() ? std::atof(Text()) : Variant::GetDouble(); }

// ---------------------------------------------------------------------------------------------
// Ordering

bool VariantEx::operator<(const VariantEx& other) const
{
    // Groups order first: T_NONE before every number, numbers before pointers, then data, text and
    // arrays. Inside the numeric group, a double 1.5 is less than a uint64 2.
    const std::uint32_t a = OrderGroup(GetType());
    const std::uint32_t b = OrderGroup(other.GetType());
    if (a != b)
        return a < b;
    switch (a) {
    case T_BOOL: // every number
        return CompareNumbers(NumberOf(*this), NumberOf(other)) < 0;
    case T_POINTER:
    case T_CONST_POINTER:
        // Pointers order by size first, then by address.
        if (GetSize() != other.GetSize())
            return GetSize() < other.GetSize();
        return reinterpret_cast<std::uintptr_t>(GetValuePointer()) <
               reinterpret_cast<std::uintptr_t>(other.GetValuePointer());
    case T_DATA:
    case T_ARRAY: {
        // Equal sizes then compare bytewise. Two empty blocks are not less than each other.
        if (GetSize() != other.GetSize())
            return GetSize() < other.GetSize();
        unsigned n = 0;
        unsigned m = 0;
        const unsigned char* x = BytesOf(*this, n);
        const unsigned char* y = BytesOf(other, m);
        return n != 0 && x && y && std::memcmp(x, y, n) < 0;
    }
    case T_STRING:
        // Values sharing one buffer through ShareFrom are equal without reading the text.
        if (GetValuePointer() == other.GetValuePointer())
            return false;
        return std::strcmp(Text(), other.Text()) < 0;
    // Values of equal unknown codes, and two T_NONE values, are never less than each other.
    default: // T_NONE, and unknown codes among themselves
        return false;
    }
}

// Values that neither sorts before the other count as equal, which includes two NaNs of any
// numeric types.
int VariantEx::Compare(const VariantEx& other) const
{
    if (*this < other)
        return -1;
    if (other < *this)
        return 1;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Arrays

namespace {

// items is emptied first, so an empty or wrong value leaves it empty. A non-array that is not
// T_NONE also logs an assertion. After SetCount, each item is filled in place.
template <class T>
QZRESULT UnpackItems(const Variant& array, IArray<T>& items, int lineNotArray)
{
    items.Clear();
    if (array.GetType() == Variant::T_NONE)
        return kResultOk;
    if (array.GetType() != Variant::T_ARRAY) {
        LogAssertion(kVariantExSourcePath, lineNotArray);
        return kResultInvalidArgument;
    }
    const unsigned count = array.GetListEntryCount();
    items.SetCount(count);
    std::uint64_t offset = 0; // one walk over the block, not one per item
    for (unsigned i = 0; i < count; ++i)
        array.ReadArrayItemAt(offset, items.GetAt(i));
    return kResultOk;
}

// Passes pointers to the items, so SetArray packs them without copying each item into a new
// Variant first.
void PackArrayItems(const IArray<VariantEx>& items, Variant& target)
{
    Array<const Variant*> pointers;
    for (std::uint32_t i = 0; i < items.GetCount(); ++i)
        pointers.Add(&items.GetAt(i));
    target.SetArray(pointers.GetData(), pointers.GetCount());
}

} // namespace

QZRESULT VariantEx::GetArrayItems(IArray<Variant>& items) const { return UnpackItems(*this, items, kLineItemsNotArray); }

QZRESULT VariantEx::GetArrayItems(IArray<VariantEx>& items) const
{
    return UnpackItems(*this, items, kLineItemsExNotArray);
}

// Returns the type now held after SetArray.
std::uint32_t VariantEx::SetArray(const IArray<VariantEx>& items)
{
    PackArrayItems(items, *this);
    return GetType();
}

// Packs into any Variant, not only a VariantEx.
void VariantEx::ArrayToVariant(const IArray<VariantEx>& items, Variant& target) { PackArrayItems(items, target); }

} // namespace QZ
