/*
 * Implements Variant, a value tagged by mType that holds either a scalar inline in mValue or a
 * pointer to a byte block whose length is in mSize. Each setter first gives back the current
 * content through ReleaseContent, which zeroes mValue, so a stored scalar's bytes past its width
 * are zero and the getters can read a wider width than was stored. Data, text and arrays live in
 * blocks from AllocateMemory, and a setter whose source lies inside the block it is about to free
 * copies that source aside first. An array is a run of packed items, each starting with three
 * 32-bit header words (size, format, type) followed by its payload. PackItems and WritePacked
 * write them; GetListEntryCount, GetArrayItem, ReadArrayItemAt and ReadPacked read them back
 * through ItemCode and SetTypedPayload.
 */
#include "QZFramework/Utilities/Storage/Variant.h"

#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/Result.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace QZ {

namespace {

// Passed with a check's line constant to every LogAssertion call in this file.
constexpr const char* kVariantSourcePath = "QZFramework/Utilities/Storage/Variant";

// Assertion lines, one per check.
constexpr int kLineIsNegative = 419;
constexpr int kLineUnknownSetType = 518;
constexpr int kLineNothingSet = 521;
constexpr int kLineEqualUnknownType = 764;
constexpr int kLineGetBool = 1074;
constexpr int kLineGetInt8 = 1115;
constexpr int kLineGetInt16 = 1164;
constexpr int kLineGetUInt16 = 1205;
constexpr int kLineGetInt32 = 1254;
constexpr int kLineGetUInt32 = 1303;
constexpr int kLineGetInt64 = 1350;
constexpr int kLineGetUInt64 = 1397;
constexpr int kLineGetFloat = 1444;
constexpr int kLineGetDouble = 1491;
constexpr int kLineGetDataConst = 1548;
constexpr int kLineGetDataWritable = 1604;
constexpr int kLineOldFormatCode = 1777;
constexpr int kLineBlockSizeMismatch = 1913;

// Format word written into every packed header; ItemCode also accepts kFormatOld and maps its type
// numbering through the table below.
constexpr std::uint32_t kFormatCurrent = 1;
constexpr std::uint32_t kFormatOld = 0;

// Byte width of the scalar types 0 to 11 (what GetData reports and what a packed item carries).
constexpr unsigned kScalarWidth[12] = {0, 1, 1, 1, 2, 2, 4, 4, 4, 8, 8, 8};

// Older numbering (format 0) to current codes; 11 is not readable.
constexpr std::uint32_t kOldFormatCodes[11] = {
    Variant::T_NONE,    Variant::T_BOOL,          Variant::T_INT32, Variant::T_INT64,
    Variant::T_FLOAT,   Variant::T_DOUBLE,        Variant::T_POINTER, Variant::T_CONST_POINTER,
    Variant::T_DATA,    Variant::T_STRING,        Variant::T_ARRAY};
// ItemCode refuses this old code without an assertion, while any larger old code is refused and
// also logged.
constexpr std::uint32_t kOldFormatUnreadable = 11;

// Reads and writes go through memcpy in the host's byte order because a payload can be any length
// (an int8 carries one byte), so the next header can start at any offset.
std::uint32_t Read32(const unsigned char* p)
{
    std::uint32_t value;
    std::memcpy(&value, p, sizeof(value));
    return value;
}

void Write32(unsigned char* p, std::uint32_t value) { std::memcpy(p, &value, sizeof(value)); }

// The size word counts the header as well as the payload, and the type code is written unchanged.
void WriteItemHeader(unsigned char* p, std::uint32_t itemSize, std::uint32_t type)
{
    Write32(p, itemSize);
    Write32(p + 4, kFormatCurrent);
    Write32(p + 8, type);
}

// The current type code of a packed item, or false when the item cannot be read.
bool ItemCode(std::uint32_t format, std::uint32_t type, std::uint32_t& code)
{
    // Current-format codes are taken as they are, up to T_ARRAY, with no remapping.
    if (format == kFormatCurrent) {
        if (type > Variant::T_ARRAY)
            return false;
        code = type;
        return true;
    }
    if (format == kFormatOld) {
        if (type == kOldFormatUnreadable)
            return false;
        if (type > kOldFormatUnreadable) {
            LogAssertion(kVariantSourcePath, kLineOldFormatCode);
            return false;
        }
        // Example: an old item with type 2 comes back as T_INT32.
        code = kOldFormatCodes[type];
        return true;
    }
    // Any other format word makes the item unreadable.
    return false;
}

// Rounding half away from zero into 32 bits, saturated; NaN gives 0.
std::int32_t Round32(double value)
{
    if (std::isnan(value))
        return 0;
    // Shifting by half before the truncating cast rounds away from zero: 2.5 becomes 3.0 and then
    // 3, -2.5 becomes -3.0 and then -3, and 2.4 becomes 2.9 and then 2.
    value = value < 0.0 ? value - 0.5 : value + 0.5;
    // Tested after the shift, so 2147483647.6, shifted to 2147483648.1, saturates instead of
    // overflowing the cast.
    if (value >= 2147483648.0)
        return std::numeric_limits<std::int32_t>::max();
    // -2147483648.5 shifts to -2147483649.0 and saturates here; -2147483648.4 shifts to
    // -2147483648.9 and the cast truncates it to the minimum anyway.
    if (value <= -2147483649.0)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

std::uint32_t Round32Unsigned(double value)
{
    if (std::isnan(value))
        return 0;
    value = value < 0.0 ? value - 0.5 : value + 0.5;
    // Every negative input gives 0, because subtracting half keeps it negative: -0.4 becomes -0.9.
    if (value < 0.0)
        return 0;
    if (value >= 4294967296.0)
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(value);
}

// The same step into 64 bits, in the source's own precision. Values outside the range saturate
// (negative values give 0 for the unsigned form).
template <typename F>
std::int64_t Round64(F value)
{
    if (std::isnan(value))
        return 0;
    const F half = static_cast<F>(0.5);
    value = value < 0 ? value - half : value + half;
    // The bound is 2^63 held in F; a shifted value at or above it cannot fit and saturates.
    if (value >= static_cast<F>(9223372036854775808.0))
        return std::numeric_limits<std::int64_t>::max();
    // The test is strict because -2^63 itself is representable and casts exactly.
    if (value < static_cast<F>(-9223372036854775808.0))
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

template <typename F>
std::uint64_t Round64Unsigned(F value)
{
    if (std::isnan(value))
        return 0;
    const F half = static_cast<F>(0.5);
    value = value < 0 ? value - half : value + half;
    // A negative input stays negative after subtracting half, so it gives 0.
    if (value < 0)
        return 0;
    // The bound is 2^64 held in F.
    if (value >= static_cast<F>(18446744073709551616.0))
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(value);
}

// Length of a text value: its size without the NUL.
std::uint32_t VariantTextLength(std::uint32_t size) { return size == 0 ? 0u : size - 1u; }

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction and storage

Variant::Variant()
    : mValue{}
    , mSize(0)
    , mType(T_NONE)
{
}

// Delegates to the default constructor first, so operator= finds an empty value and has nothing to
// release.
Variant::Variant(const Variant& source)
    : Variant()
{
    *this = source;
}

// A bool is stored as one byte holding exactly 0 or 1.
Variant::Variant(bool value) : Variant() { StoreScalar(static_cast<unsigned char>(value ? 1 : 0), T_BOOL); }
Variant::Variant(std::int8_t value) : Variant() { StoreScalar(value, T_INT8); }
Variant::Variant(std::uint8_t value) : Variant() { StoreScalar(value, T_UINT8); }
Variant::Variant(std::int16_t value) : Variant() { StoreScalar(value, T_INT16); }
Variant::Variant(std::uint16_t value) : Variant() { StoreScalar(value, T_UINT16); }
// The built-in integer types go through operator=, which picks the stored width from the type's
// size rather than from its name.
Variant::Variant(int value) : Variant() { *this = value; }
Variant::Variant(unsigned int value) : Variant() { *this = value; }
Variant::Variant(long value) : Variant() { *this = value; }
Variant::Variant(unsigned long value) : Variant() { *this = value; }
Variant::Variant(long long value) : Variant() { *this = value; }
Variant::Variant(unsigned long long value) : Variant() { *this = value; }
Variant::Variant(float value) : Variant() { StoreScalar(value, T_FLOAT); }
Variant::Variant(double value) : Variant() { StoreScalar(value, T_DOUBLE); }

Variant::~Variant()
{
    // Not through FreeMemory: a subclass has already given its storage back in its own destructor.
    if (OwnsMemory()) {
        void* p = GetValuePointer();
        if (p)
            delete[] static_cast<unsigned char*>(p);
    }
}

// The block is value-initialised, so it comes back zero-filled; SetData with null data relies on
// this to reserve n zero bytes.
void* Variant::AllocateMemory(unsigned n) { return new unsigned char[n](); }

// Pairs with AllocateMemory: blocks are arrays of unsigned char and must go back through delete[].
void Variant::FreeMemory(void* p) { delete[] static_cast<unsigned char*>(p); }

// The pointer lives in the leading bytes of mValue and is copied out with memcpy, so mValue needs
// no pointer alignment.
void* Variant::GetValuePointer() const
{
    void* p;
    std::memcpy(&p, mValue, sizeof(p));
    return p;
}

// Zeroes the whole of mValue before writing, so bytes past the pointer keep nothing of an earlier
// scalar.
void Variant::SetValuePointer(void* pointer)
{
    std::memset(mValue, 0, sizeof(mValue));
    std::memcpy(mValue, &pointer, sizeof(pointer));
}

// Common reset for every setter: it frees an owned block, then zeroes mValue, mSize and mType.
// Zeroing mValue is what keeps a later scalar's unused bytes at zero, and the widening getters
// depend on that.
void Variant::ReleaseContent()
{
    if (OwnsMemory())
        FreeMemory(GetValuePointer());
    std::memset(mValue, 0, sizeof(mValue));
    mSize = 0;
    mType = T_NONE;
}

void Variant::Clear() { ReleaseContent(); }

// Reads the first sizeof(T) bytes of mValue; each getter picks T to match, widen or narrow the
// stored scalar.
template <typename T>
T Variant::ReadValue() const
{
    T value;
    std::memcpy(&value, mValue, sizeof(T));
    return value;
}

// Leaves mSize at 0: a scalar reports its width from kScalarWidth, not from mSize.
template <typename T>
void Variant::StoreScalar(T value, std::uint32_t type)
{
    ReleaseContent();
    std::memcpy(mValue, &value, sizeof(T));
    mType = type;
}

// Reads the getter's width at the value pointer; a null pointer or data shorter than the width
// gives 0 instead of reading past the data.
template <typename T>
T Variant::ReadAtPointer() const
{
    const void* p = GetValuePointer();
    if (!p || mSize < sizeof(T))
        return 0;
    T value;
    std::memcpy(&value, p, sizeof(T));
    return value;
}

std::uint32_t Variant::operator=(const Variant& source)
{
    // Step one below gives our memory back before the copy reads it: a self-assignment would
    // otherwise read freed memory.
    if (&source == this)
        return mType;
    ReleaseContent();
    // Copied for every kind of value, so a value that does not own its memory keeps its length
    // next to the copied pointer bytes.
    mSize = source.mSize;
    // An owned block is duplicated into a new block of the same size. An owned block of size 0
    // leaves this value with no block and mValue zeroed.
    if (source.OwnsMemory() && source.mSize != 0) {
        void* p = AllocateMemory(mSize);
        // When allocation fails, the value is left empty as T_NONE.
        if (!p) {
            mSize = 0;
            return T_NONE;
        }
        const void* from = source.GetValuePointer();
        if (from)
            std::memcpy(p, from, mSize);
        SetValuePointer(p);
    } else if (!source.OwnsMemory()) {
        // Scalars and values that do not own their memory copy the raw mValue bytes, so for a
        // pointer the address is copied, not the bytes it points to.
        std::memcpy(mValue, source.mValue, sizeof(mValue));
    }
    mType = source.mType;
    return mType;
}

Variant& Variant::operator=(bool value)
{
    StoreScalar(static_cast<unsigned char>(value ? 1 : 0), T_BOOL);
    return *this;
}
Variant& Variant::operator=(std::int8_t value)
{
    StoreScalar(value, T_INT8);
    return *this;
}
Variant& Variant::operator=(std::uint8_t value)
{
    StoreScalar(value, T_UINT8);
    return *this;
}
Variant& Variant::operator=(std::int16_t value)
{
    StoreScalar(value, T_INT16);
    return *this;
}
Variant& Variant::operator=(std::uint16_t value)
{
    StoreScalar(value, T_UINT16);
    return *this;
}
Variant& Variant::operator=(int value)
{
    StoreScalar(static_cast<std::int32_t>(value), T_INT32);
    return *this;
}
Variant& Variant::operator=(unsigned int value)
{
    StoreScalar(static_cast<std::uint32_t>(value), T_UINT32);
    return *this;
}
// The width follows sizeof(long): an 8-byte long stores T_INT64 and a 4-byte one stores T_INT32,
// so Variant(7L) carries a different type code on each kind of platform.
Variant& Variant::operator=(long value)
{
    if (sizeof(long) == 8)
        StoreScalar(static_cast<std::int64_t>(value), T_INT64);
    else
        StoreScalar(static_cast<std::int32_t>(value), T_INT32);
    return *this;
}
// Same rule as for long: an 8-byte unsigned long gives T_UINT64, otherwise T_UINT32.
Variant& Variant::operator=(unsigned long value)
{
    if (sizeof(unsigned long) == 8)
        StoreScalar(static_cast<std::uint64_t>(value), T_UINT64);
    else
        StoreScalar(static_cast<std::uint32_t>(value), T_UINT32);
    return *this;
}
Variant& Variant::operator=(long long value)
{
    StoreScalar(static_cast<std::int64_t>(value), T_INT64);
    return *this;
}
Variant& Variant::operator=(unsigned long long value)
{
    StoreScalar(static_cast<std::uint64_t>(value), T_UINT64);
    return *this;
}
Variant& Variant::operator=(float value)
{
    StoreScalar(value, T_FLOAT);
    return *this;
}
Variant& Variant::operator=(double value)
{
    StoreScalar(value, T_DOUBLE);
    return *this;
}

// True when p points into the block this value owns, which the setters give back before they read
// their source.
static bool PointsInto(const void* p, const void* block, std::uint32_t size)
{
    // A null pointer, a missing block or an empty block never counts as inside.
    if (!p || !block || size == 0)
        return false;
    const unsigned char* b = static_cast<const unsigned char*>(block);
    const unsigned char* q = static_cast<const unsigned char*>(p);
    return q >= b && q < b + size;
}

// A source inside our own block is copied to a temporary vector and the call repeats with that
// copy; the copy lies outside the block, so the second call takes the normal path.
std::uint32_t Variant::SetData(const void* data, unsigned n)
{
    if (OwnsMemory() && PointsInto(data, GetValuePointer(), mSize)) {
        const unsigned char* from = static_cast<const unsigned char*>(data);
        const std::vector<unsigned char> copy(from, from + n);
        return SetData(copy.data(), n);
    }
    // From here on the old content is gone, and any failure leaves the value T_NONE.
    ReleaseContent();
    void* p = AllocateMemory(n);
    // With n of 0 the result is T_DATA of size 0, whether or not the allocator returned a block.
    if (!p && n != 0)
        return T_NONE;
    // With null data the new block stays as allocated (zero-filled); SetTypedPayload uses this to
    // reserve room for text.
    if (data && p && n != 0)
        std::memcpy(p, data, n);
    SetValuePointer(p);
    mSize = n;
    mType = T_DATA;
    return mType;
}

// Stores the text with its NUL, so mSize is strlen plus 1: "abc" gives a 4-byte block and the
// integer getters report 3. A null text is stored as the empty string, one NUL byte.
std::uint32_t Variant::SetString(const char* text)
{
    if (!text)
        text = "";
    const std::size_t length = std::strlen(text);
    // The value is retyped only when SetData succeeded; on failure it stays T_NONE.
    if (SetData(text, static_cast<unsigned>(length + 1)) == T_DATA)
        mType = T_STRING;
    return mType;
}

std::uint32_t Variant::SetTypedData(unsigned type, const void* data, unsigned n)
{
    if (type == T_STRING) {
        // n is not used: the text ends at its first NUL.
        if (OwnsMemory() && PointsInto(data, GetValuePointer(), mSize)) {
            // A source inside our own block is copied together with its NUL before Clear can free
            // it, and the call repeats with the copy.
            const std::vector<char> copy(static_cast<const char*>(data),
                                         static_cast<const char*>(data) + std::strlen(static_cast<const char*>(data)) + 1);
            return SetTypedData(type, copy.data(), n);
        }
        Clear();
        SetString(static_cast<const char*>(data));
        return mType;
    }
    return SetTypedPayload(type, data, n);
}

// Rebuilds a value from a type code and raw payload bytes, as found in a packed item; a payload
// that does not fit the type's shape leaves the value empty.
std::uint32_t Variant::SetTypedPayload(unsigned type, const void* data, unsigned n)
{
    if (OwnsMemory() && PointsInto(data, GetValuePointer(), mSize)) {
        const unsigned char* from = static_cast<const unsigned char*>(data);
        const std::vector<unsigned char> copy(from, from + n);
        return SetTypedPayload(type, copy.data(), n);
    }
    Clear();
    switch (type) {
    case T_NONE:
        break;
    case T_BOOL:
    case T_INT8:
    case T_UINT8:
    case T_INT16:
    case T_UINT16:
    case T_INT32:
    case T_UINT32:
    case T_FLOAT:
    case T_DOUBLE:
    case T_INT64:
    case T_UINT64:
        // A scalar payload must be exactly the type's width: a 4-byte payload for T_INT64 is
        // refused and the value stays T_NONE.
        if (data && n == kScalarWidth[type]) {
            std::memcpy(mValue, data, n);
            mType = type;
        }
        break;
    case T_POINTER:
    case T_CONST_POINTER:
    case T_DATA:
        // These codes are copied into an owned block through SetData and keep the type SetData
        // gives, T_DATA.
        SetData(data, n);
        break;
    case T_STRING: {
        // Packed text: read up to its first NUL but never past the payload.
        const void* nul = data ? std::memchr(data, 0, n) : nullptr;
        // Example: the 5-byte payload "ab\0cd" gives length 2 and a block "ab\0"; "abc" with no
        // NUL gives length 3 and a 4-byte block with a NUL added.
        const unsigned length = nul ? static_cast<unsigned>(static_cast<const char*>(nul) - static_cast<const char*>(data))
                                    : (data ? n : 0);
        // SetData with null data reserves length plus 1 zero bytes, which the copy below fills.
        if (SetData(nullptr, length + 1) == T_DATA) {
            unsigned char* p = static_cast<unsigned char*>(GetValuePointer());
            if (length != 0)
                std::memcpy(p, data, length);
            p[length] = 0;
            mType = T_STRING;
        }
        break;
    }
    case T_ARRAY:
        // The packed bytes are kept as they are; items are parsed only when read.
        if (SetData(data, n) == T_DATA)
            mType = T_ARRAY;
        break;
    default:
        LogAssertion(kVariantSourcePath, kLineUnknownSetType);
        break;
    }
    // Every call that ends empty logs an assertion, including type T_NONE, an unknown type and a
    // refused scalar.
    if (mType == T_NONE)
        LogAssertion(kVariantSourcePath, kLineNothingSet);
    return mType;
}

// ---------------------------------------------------------------------------------------------
// Packed arrays

std::uint32_t Variant::SetArray(const Variant* items, unsigned count)
{
    // Turns the contiguous items into a list of pointers, so both overloads share PackItems.
    std::vector<const Variant*> pointers(count);
    for (unsigned i = 0; i < count; ++i)
        pointers[i] = &items[i];
    return PackItems(pointers.data(), count);
}

// Entries may be null, and each null entry packs as a header-only T_NONE item.
std::uint32_t Variant::SetArray(const Variant* const* items, unsigned count) { return PackItems(items, count); }

// Packs each listed value as one item, in list order, into a single new block whose size is
// exactly the sum of the items' GetPackedSize.
std::uint32_t Variant::PackItems(const Variant* const* items, unsigned count)
{
    // An item that is this value itself is read from a copy: our memory is given back first.
    Variant self;
    std::vector<const Variant*> list(items, items + count);
    for (const Variant*& item : list) {
        if (item == this) {
            // One copy serves every entry that names this value, and it is taken before
            // ReleaseContent below; if this value is itself empty, the copy is empty too.
            if (self.mType == T_NONE)
                self = *this;
            item = &self;
        }
    }

    // The sum is kept in 64 bits so that many large items cannot wrap around before the check
    // against the 32-bit size.
    std::uint64_t total = 0;
    for (const Variant* item : list)
        total += item ? item->GetPackedSize() : kPackedHeaderSize;
    // The old content is released before the new block is allocated, so each failure below leaves
    // an empty T_NONE value.
    ReleaseContent();
    // Only an empty list gives a total of 0, since every item adds at least a header; the result
    // is an array with no block and mSize 0.
    if (total == 0) {
        mType = T_ARRAY;
        return mType;
    }
    if (total > std::numeric_limits<std::uint32_t>::max())
        return T_NONE;
    unsigned char* block = static_cast<unsigned char*>(AllocateMemory(static_cast<unsigned>(total)));
    if (!block)
        return T_NONE;

    std::uint64_t offset = 0;
    // Example: an int32 of 5 and the text "hi" write a header whose size is 4 plus the header size
    // followed by the int32's bytes, then one whose size is 3 plus the header size followed by
    // "hi\0".
    for (const Variant* item : list) {
        unsigned length = 0;
        const void* data = item ? item->GetData(length) : nullptr;
        const std::uint32_t type = item ? item->GetType() : static_cast<std::uint32_t>(T_NONE);
        // A borrowed pointer without bytes gets a bare header, so that the block holds no bytes that
        // were not written and item indexes still match the list.
        WriteItemHeader(block + offset, length + kPackedHeaderSize, type);
        if (length != 0 && data)
            std::memcpy(block + offset + kPackedHeaderSize, data, length);
        offset += length + kPackedHeaderSize;
    }
    SetValuePointer(block);
    mSize = static_cast<std::uint32_t>(total);
    mType = T_ARRAY;
    return mType;
}

// Packs value as a double first and r as an int8 second; GetNumberPair reads them back in that
// order.
std::uint32_t Variant::SetNumberPair(std::int8_t r, double value)
{
    const Variant items[2] = {Variant(value), Variant(r)};
    return SetArray(items, 2);
}

bool Variant::GetNumberPair(double& value, unsigned& r) const
{
    // Needs an array of exactly two items, both with scalar codes from T_BOOL to T_UINT64.
    if (mType != T_ARRAY || GetListEntryCount() != 2)
        return false;
    Variant first;
    Variant second;
    GetArrayItem(0, first);
    GetArrayItem(1, second);
    auto isNumber = [](const Variant& v) { return v.GetType() >= T_BOOL && v.GetType() <= T_UINT64; };
    if (!isNumber(first) || !isNumber(second))
        return false;
    value = first.GetDouble();
    // r goes through GetUInt32, which sign-extends an int8, so a stored r of -1 comes back as
    // 4294967295.
    r = second.GetUInt32();
    return true;
}

unsigned Variant::GetListEntryCount() const
{
    if (mType != T_ARRAY)
        return 0;
    const unsigned char* block = static_cast<const unsigned char*>(GetValuePointer());
    if (!block)
        return 0;
    std::uint64_t offset = 0;
    unsigned count = 0;
    // The walk stops once 4 or fewer bytes remain, since each step reads a 4-byte size word.
    while (offset + 4 < mSize) {
        const std::uint32_t itemSize = Read32(block + offset);
        // An item smaller than its header makes no progress: the walk ends at the damage.
        if (itemSize < kPackedHeaderSize)
            break;
        // An item is counted as soon as its size is read, even if it runs past the block;
        // ReadArrayItemAt later returns such an item empty.
        ++count;
        offset += itemSize;
    }
    // Example: a 40-byte block whose first item claims 100 bytes counts 1 item and ends at offset
    // 100, which logs the mismatch.
    if (offset != mSize)
        LogAssertion(kVariantSourcePath, kLineBlockSizeMismatch);
    return count;
}

int Variant::GetArrayItem(unsigned index, Variant& out) const
{
    // When out is this value, the item is read into a temporary and assigned afterwards, because
    // out.Clear() would free the block being read.
    if (&out == this) {
        Variant item;
        const int result = GetArrayItem(index, item);
        out = item;
        return result;
    }
    out.Clear();
    // Counting first validates the index: an index at or past the count returns -1 with out empty.
    const unsigned count = GetListEntryCount();
    if (index >= count)
        return -1;
    const unsigned char* block = static_cast<const unsigned char*>(GetValuePointer());
    std::uint64_t offset = 0;
    unsigned i = 0;
    // Skips index items by their size words, with the same damage checks as GetListEntryCount.
    while (i < index && offset + 4 < mSize) {
        const std::uint32_t itemSize = Read32(block + offset);
        if (itemSize < kPackedHeaderSize)
            return -1;
        offset += itemSize;
        ++i;
    }
    if (i < index)
        return -1;
    if (offset + kPackedHeaderSize > mSize)
        return -1;
    // Returns 0 once the item's header lies within the block, even when ReadArrayItemAt leaves out
    // empty because the payload is unreadable.
    ReadArrayItemAt(offset, out);
    return 0;
}

// Reads the item at offset and moves offset past it, so a caller can start at 0 and call
// repeatedly to walk the whole array.
bool Variant::ReadArrayItemAt(std::uint64_t& offset, Variant& out) const
{
    if (&out == this) {
        Variant item;
        const bool read = ReadArrayItemAt(offset, item);
        out = item;
        return read;
    }
    out.Clear();
    const unsigned char* block = static_cast<const unsigned char*>(GetValuePointer());
    // false means no item could be stepped over (wrong type, no block, or no full header left),
    // and offset is unchanged.
    if (mType != T_ARRAY || !block || offset + kPackedHeaderSize > mSize)
        return false;
    const unsigned char* item = block + offset;
    const std::uint32_t itemSize = Read32(item);
    // A size smaller than a header also returns false with offset unchanged, so a walking loop
    // ends instead of repeating the same item.
    if (itemSize < kPackedHeaderSize)
        return false;
    offset += itemSize;
    // mSize minus the item's start is the room left. A payload that runs past the block is
    // skipped: the call returns true with out empty and offset already past the item.
    if (mSize - (offset - itemSize) < itemSize)
        return true;
    std::uint32_t code = 0;
    // An unknown format or code is skipped the same way.
    if (!ItemCode(Read32(item + 4), Read32(item + 8), code))
        return true;
    const std::uint32_t length = itemSize - kPackedHeaderSize;
    // A header-only item becomes an empty array when coded T_ARRAY, and an empty value otherwise.
    if (length == 0) {
        if (code == T_ARRAY)
            out.mType = T_ARRAY;
        return true;
    }
    if (code == T_NONE)
        return true;
    // The payload is rebuilt through SetTypedPayload, so a scalar of the wrong width comes back
    // empty.
    out.SetTypedPayload(code, item + kPackedHeaderSize, length);
    return true;
}

// Header plus GetData's byte count: the width for a scalar, mSize for the block types, and 0 for
// T_NONE.
unsigned Variant::GetPackedSize() const
{
    unsigned count = 0;
    GetData(count);
    return count + kPackedHeaderSize;
}

std::int32_t Variant::WritePacked(void* buffer, unsigned room) const
{
    unsigned length = 0;
    const void* data = GetData(length);
    const std::uint64_t itemSize = std::uint64_t(length) + kPackedHeaderSize;
    // Fails without writing for a pointer type with no bytes, for room smaller than the item, for
    // a null buffer, or for an item too large for the int32 result. Otherwise it returns the bytes
    // written: an int32 with ample room returns 4 plus the header size.
    if ((length == 0 && (mType == T_POINTER || mType == T_CONST_POINTER)) || room < itemSize || !buffer ||
        itemSize > std::uint64_t(std::numeric_limits<std::int32_t>::max()))
        return kResultFailed;
    unsigned char* p = static_cast<unsigned char*>(buffer);
    WriteItemHeader(p, static_cast<std::uint32_t>(itemSize), mType);
    if (length != 0 && data)
        std::memcpy(p + kPackedHeaderSize, data, length);
    return static_cast<std::int32_t>(itemSize);
}

// Rebuilds this value from one packed item of at most room bytes. A check that fails before
// SetTypedPayload leaves the value untouched; once SetTypedPayload has run, a failure can leave
// the value cleared.
std::int32_t Variant::ReadPacked(const void* item, unsigned room)
{
    if (!item || room < kPackedHeaderSize)
        return kResultFailed;
    const unsigned char* p = static_cast<const unsigned char*>(item);
    const std::uint32_t itemSize = Read32(p);
    // The claimed size must fit in room and must cover at least a header.
    if (room < itemSize || itemSize < kPackedHeaderSize)
        return kResultFailed;
    std::uint32_t code = 0;
    if (!ItemCode(Read32(p + 4), Read32(p + 8), code))
        return kResultFailed;
    const std::uint32_t length = itemSize - kPackedHeaderSize;
    // A header-only item is valid only for T_NONE or T_ARRAY.
    if (length == 0) {
        if (code == T_NONE) {
            Clear();
            return kResultOk;
        }
        if (code == T_ARRAY) {
            Clear();
            mType = T_ARRAY;
            return kResultOk;
        }
        return kResultFailed;
    }
    // A T_NONE header that carries payload bytes is refused.
    if (code == T_NONE)
        return kResultFailed;
    // Success needs the stored type to equal the packed code: a T_INT32 item with 2 payload bytes
    // is refused by SetTypedPayload, so this call fails.
    return SetTypedPayload(code, p + kPackedHeaderSize, length) == code ? kResultOk : kResultFailed;
}

// ---------------------------------------------------------------------------------------------
// Reading

const void* Variant::GetData(unsigned& count) const
{
    count = 0;
    if (mType == T_NONE)
        return nullptr;
    // A scalar returns mValue itself with its fixed width from kScalarWidth, since mSize is 0 for
    // scalars.
    if (mType <= T_UINT64) {
        count = kScalarWidth[mType];
        return mValue;
    }
    // Types after T_UINT64 up to T_ARRAY report mSize and the stored pointer, which may be null.
    if (mType <= T_ARRAY) {
        count = mSize;
        return GetValuePointer();
    }
    LogAssertion(kVariantSourcePath, kLineGetDataConst);
    return nullptr;
}

void* Variant::GetData(unsigned& count)
{
    // The writable form refuses T_CONST_POINTER, T_ARRAY and unknown codes, logging and returning
    // null; T_NONE returns null through the const form without a log.
    if (mType == T_CONST_POINTER || mType == T_ARRAY || mType > T_ARRAY) {
        count = 0;
        LogAssertion(kVariantSourcePath, kLineGetDataWritable);
        return nullptr;
    }
    const Variant& self = *this;
    return const_cast<void*>(self.GetData(count));
}

// Only T_STRING returns text; the pointer points into the owned block, which the next setter gives
// back.
const char* Variant::GetString() const
{
    return mType == T_STRING ? static_cast<const char*>(GetValuePointer()) : nullptr;
}

bool Variant::GetBool() const
{
    switch (mType) {
    case T_NONE:
        return false;
    case T_BOOL:
    case T_INT8:
    case T_UINT8:
        // Each integer width is tested as unsigned bits, so any nonzero pattern is true.
        return ReadValue<std::uint8_t>() != 0;
    case T_INT16:
    case T_UINT16:
        return ReadValue<std::uint16_t>() != 0;
    case T_INT32:
    case T_UINT32:
        return ReadValue<std::uint32_t>() != 0;
    case T_FLOAT:
        // -0.0 compares equal to zero and gives false, while NaN gives true.
        return ReadValue<float>() != 0.0f;
    case T_DOUBLE:
        return ReadValue<double>() != 0.0;
    case T_INT64:
    case T_UINT64:
        return ReadValue<std::uint64_t>() != 0;
    case T_POINTER:
    case T_CONST_POINTER:
        return GetValuePointer() != nullptr;
    case T_DATA:
    case T_ARRAY:
        return mSize != 0;
    case T_STRING:
        // Text counts its NUL, so only a non-empty string is true: "" has mSize 1.
        return mSize > 1;
    default:
        LogAssertion(kVariantSourcePath, kLineGetBool);
        return false;
    }
}


std::int8_t Variant::GetInt8() const
{
    switch (mType) {
    case T_NONE:
        return 0;
    case T_BOOL:
        return ReadValue<std::uint8_t>() != 0 ? 1 : 0;
    case T_INT8:
    case T_UINT8:
    case T_INT16:
    case T_UINT16:
    case T_INT32:
    case T_UINT32:
    case T_INT64:
    case T_UINT64:
        // Integer types give their first stored byte with no range check, so an int32 of 300 reads
        // as 44 on a little-endian host.
        return ReadValue<std::int8_t>();
    case T_FLOAT:
        // Floats round to 32 bits and keep the low 8 bits: 200.0 rounds to 200 and wraps to -56.
        return static_cast<std::int8_t>(static_cast<std::uint8_t>(Round32(ReadValue<float>())));
    case T_DOUBLE:
        return static_cast<std::int8_t>(static_cast<std::uint8_t>(Round32(ReadValue<double>())));
    case T_POINTER:
    case T_CONST_POINTER:
    case T_DATA:
        return ReadAtPointer<std::int8_t>();
    case T_STRING:
        // Text gives its length modulo 256.
        return static_cast<std::int8_t>(static_cast<std::uint8_t>(VariantTextLength(mSize)));
    default:
        LogAssertion(kVariantSourcePath, kLineGetInt8);
        return 0;
    }
}

// The same byte read as unsigned: an int8 of -1 gives 255.
std::uint8_t Variant::GetUInt8() const { return static_cast<std::uint8_t>(GetInt8()); }

std::int16_t Variant::GetInt16() const
{
    switch (mType) {
    case T_NONE:
        return 0;
    case T_BOOL:
        return ReadValue<std::uint8_t>();
    // T_INT8 is read at its own width, so -5 stays -5. T_UINT8 and the wider types below are read
    // as 16 bits, where the zeroed bytes past a narrower value keep it unchanged.
    case T_INT8:
        return ReadValue<std::int8_t>();
    case T_UINT8:
    case T_INT16:
    case T_UINT16:
    case T_INT32:
    case T_UINT32:
    case T_INT64:
    case T_UINT64:
        return ReadValue<std::int16_t>();
    case T_FLOAT:
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(Round32(ReadValue<float>())));
    case T_DOUBLE:
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(Round32(ReadValue<double>())));
    case T_POINTER:
    case T_CONST_POINTER:
    case T_DATA:
        return ReadAtPointer<std::int16_t>();
    case T_STRING:
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(VariantTextLength(mSize)));
    default:
        LogAssertion(kVariantSourcePath, kLineGetInt16);
        return 0;
    }
}

std::uint16_t Variant::GetUInt16() const
{
    switch (mType) {
    case T_NONE:
        return 0;
    case T_BOOL:
        return ReadValue<std::uint8_t>();
    case T_INT8:
    case T_UINT8:
    case T_INT16:
    case T_UINT16:
    case T_INT32:
    case T_UINT32:
    case T_INT64:
    case T_UINT64:
        // T_INT8 is read as 16 bits with no sign extension, so on a little-endian host an int8 of
        // -1 gives 255 here, not 65535.
        return ReadValue<std::uint16_t>();
    case T_FLOAT:
        // Floats saturate to 32 unsigned bits and then keep the low 16: 70000.0 gives 4464.
        return static_cast<std::uint16_t>(Round32Unsigned(ReadValue<float>()));
    case T_DOUBLE:
        return static_cast<std::uint16_t>(Round32Unsigned(ReadValue<double>()));
    case T_POINTER:
    case T_CONST_POINTER:
    case T_DATA:
        return ReadAtPointer<std::uint16_t>();
    case T_STRING:
        return static_cast<std::uint16_t>(VariantTextLength(mSize));
    default:
        LogAssertion(kVariantSourcePath, kLineGetUInt16);
        return 0;
    }
}

std::int32_t Variant::GetInt32() const
{
    switch (mType) {
    case T_NONE:
        return 0;
    case T_BOOL:
        return ReadValue<std::uint8_t>();
    case T_INT8:
        return ReadValue<std::int8_t>();
    case T_INT16:
        return ReadValue<std::int16_t>();
    case T_UINT8:
    case T_UINT16:
    case T_INT32:
    case T_UINT32:
    case T_INT64:
    case T_UINT64:
        // A T_UINT32 above 2^31 reads back negative (4294967295 gives -1), and 64-bit values give
        // their first four bytes.
        return ReadValue<std::int32_t>();
    case T_FLOAT:
        return Round32(ReadValue<float>());
    case T_DOUBLE:
        // Doubles round and saturate: 3e9 gives 2147483647.
        return Round32(ReadValue<double>());
    case T_POINTER:
    case T_CONST_POINTER:
    case T_DATA:
        return ReadAtPointer<std::int32_t>();
    case T_STRING:
        return static_cast<std::int32_t>(VariantTextLength(mSize));
    default:
        LogAssertion(kVariantSourcePath, kLineGetInt32);
        return 0;
    }
}

std::uint32_t Variant::GetUInt32() const
{
    switch (mType) {
    case T_NONE:
        return 0;
    case T_BOOL:
        return ReadValue<std::uint8_t>();
    case T_INT8:
        // Signed narrow types sign-extend first: an int8 of -1 gives 4294967295.
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(ReadValue<std::int8_t>()));
    case T_INT16:
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(ReadValue<std::int16_t>()));
    case T_UINT8:
    case T_UINT16:
    case T_INT32:
    case T_UINT32:
    case T_INT64:
    case T_UINT64:
        return ReadValue<std::uint32_t>();
    case T_FLOAT:
        // Negative floats give 0, and large ones saturate at 4294967295.
        return Round32Unsigned(ReadValue<float>());
    case T_DOUBLE:
        return Round32Unsigned(ReadValue<double>());
    case T_POINTER:
    case T_CONST_POINTER:
    case T_DATA:
        return ReadAtPointer<std::uint32_t>();
    case T_STRING:
        return VariantTextLength(mSize);
    default:
        LogAssertion(kVariantSourcePath, kLineGetUInt32);
        return 0;
    }
}

std::int64_t Variant::GetInt64() const
{
    switch (mType) {
    case T_NONE:
        return 0;
    case T_BOOL:
        return ReadValue<std::uint8_t>();
    case T_INT8:
        return ReadValue<std::int8_t>();
    case T_INT16:
        return ReadValue<std::int16_t>();
    case T_INT32:
        return ReadValue<std::int32_t>();
    case T_UINT8:
    case T_UINT16:
    case T_UINT32:
    case T_INT64:
    case T_UINT64:
        // Unsigned narrower types rely on zeroed upper bytes, and a T_UINT64 above 2^63 reads back
        // negative.
        return ReadValue<std::int64_t>();
    case T_FLOAT:
        return Round64(ReadValue<float>());
    case T_DOUBLE:
        return Round64(ReadValue<double>());
    case T_POINTER:
    case T_CONST_POINTER:
    case T_DATA:
        return ReadAtPointer<std::int64_t>();
    case T_STRING:
        // Text gives its length as a non-negative count.
        return VariantTextLength(mSize);
    default:
        LogAssertion(kVariantSourcePath, kLineGetInt64);
        return 0;
    }
}

std::uint64_t Variant::GetUInt64() const
{
    switch (mType) {
    case T_NONE:
        return 0;
    case T_BOOL:
        return ReadValue<std::uint8_t>();
    case T_INT8:
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(ReadValue<std::int8_t>()));
    case T_INT16:
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(ReadValue<std::int16_t>()));
    case T_INT32:
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(ReadValue<std::int32_t>()));
    case T_UINT8:
    case T_UINT16:
    case T_UINT32:
    case T_INT64:
    case T_UINT64:
        return ReadValue<std::uint64_t>();
    case T_FLOAT:
        // Float and double go through Round64Unsigned in their own precision, so -3.0 gives 0.
        return Round64Unsigned(ReadValue<float>());
    case T_DOUBLE:
        return Round64Unsigned(ReadValue<double>());
    case T_POINTER:
    case T_CONST_POINTER:
    case T_DATA:
        return ReadAtPointer<std::uint64_t>();
    case T_STRING:
        return VariantTextLength(mSize);
    default:
        LogAssertion(kVariantSourcePath, kLineGetUInt64);
        return 0;
    }
}

float Variant::GetFloat() const
{
    switch (mType) {
    case T_NONE:
        return 0.0f;
    case T_BOOL:
        return ReadValue<std::uint8_t>();
    case T_INT8:
        return ReadValue<std::int8_t>();
    case T_INT16:
        return ReadValue<std::int16_t>();
    case T_INT32:
        return static_cast<float>(ReadValue<std::int32_t>());
    case T_UINT8:
    case T_UINT16:
    case T_UINT32:
    case T_UINT64:
        // Every unsigned type is read as 64 bits, relying on zeroed bytes past its width, and then
        // converted; large values lose precision, so 16777217 gives 16777216.0f.
        return static_cast<float>(ReadValue<std::uint64_t>());
    case T_INT64:
        return static_cast<float>(ReadValue<std::int64_t>());
    case T_FLOAT:
        return ReadValue<float>();
    case T_DOUBLE:
        return static_cast<float>(ReadValue<double>());
    case T_POINTER:
    case T_CONST_POINTER:
    case T_DATA:
    case T_STRING:
        // Block types go through GetInt32: their first four bytes when there are that many,
        // otherwise 0. Text gives its length, so "abc" gives 3.0f.
        return static_cast<float>(GetInt32());
    default:
        LogAssertion(kVariantSourcePath, kLineGetFloat);
        return 0.0f;
    }
}

double Variant::GetDouble() const
{
    switch (mType) {
    case T_NONE:
        return 0.0;
    case T_BOOL:
        return ReadValue<std::uint8_t>();
    case T_INT8:
        return ReadValue<std::int8_t>();
    case T_INT16:
        return ReadValue<std::int16_t>();
    case T_INT32:
        return ReadValue<std::int32_t>();
    case T_UINT8:
    case T_UINT16:
    case T_UINT32:
    case T_UINT64:
        return static_cast<double>(ReadValue<std::uint64_t>());
    case T_INT64:
        return static_cast<double>(ReadValue<std::int64_t>());
    case T_FLOAT:
        return ReadValue<float>();
    case T_DOUBLE:
        return ReadValue<double>();
    case T_POINTER:
    case T_CONST_POINTER:
    case T_DATA:
    case T_STRING:
        // Block types go through GetInt64, so data shorter than 8 bytes gives 0.0 even when
        // GetFloat reads a number from it.
        return static_cast<double>(GetInt64());
    default:
        LogAssertion(kVariantSourcePath, kLineGetDouble);
        return 0.0;
    }
}

// Defined only for the signed integers and the two float types; every other type, T_NONE and
// T_BOOL included, logs an assertion and gives false.
bool Variant::IsNegative() const
{
    switch (mType) {
    case T_INT8:
        return ReadValue<std::int8_t>() < 0;
    case T_INT16:
        return ReadValue<std::int16_t>() < 0;
    case T_INT32:
        return ReadValue<std::int32_t>() < 0;
    case T_INT64:
        return ReadValue<std::int64_t>() < 0;
    case T_FLOAT:
        // -0.0f is not below zero, so it gives false.
        return ReadValue<float>() < 0.0f;
    case T_DOUBLE:
        return ReadValue<double>() < 0.0;
    default:
        LogAssertion(kVariantSourcePath, kLineIsNegative);
        return false;
    }
}

bool Variant::operator==(const Variant& other) const
{
    // Types must match exactly: an int32 of 5 and an int64 of 5 are unequal.
    if (mType != other.mType)
        return false;
    switch (mType) {
    case T_NONE:
        return true;
    case T_BOOL:
    case T_INT8:
    case T_UINT8:
        // Signed and unsigned types of one width share a plain bit comparison.
        return ReadValue<std::uint8_t>() == other.ReadValue<std::uint8_t>();
    case T_INT16:
    case T_UINT16:
        return ReadValue<std::uint16_t>() == other.ReadValue<std::uint16_t>();
    case T_INT32:
    case T_UINT32:
        return ReadValue<std::uint32_t>() == other.ReadValue<std::uint32_t>();
    case T_FLOAT:
        // Floating values compare by value, so NaN never equals itself and 0.0 equals -0.0.
        return ReadValue<float>() == other.ReadValue<float>();
    case T_DOUBLE:
        return ReadValue<double>() == other.ReadValue<double>();
    case T_INT64:
    case T_UINT64:
        return ReadValue<std::uint64_t>() == other.ReadValue<std::uint64_t>();
    case T_POINTER:
    case T_CONST_POINTER:
        // Pointers compare by address and length, not by the bytes they point to.
        return GetValuePointer() == other.GetValuePointer() && mSize == other.mSize;
    case T_DATA:
    case T_STRING:
    case T_ARRAY: {
        if (mSize != other.mSize)
            return false;
        if (mSize == 0)
            return true;
        const void* a = GetValuePointer();
        const void* b = other.GetValuePointer();
        if (!a || !b)
            return a == b;
        // Blocks compare byte for byte over mSize, so two texts are equal only with the same
        // length and the same bytes.
        return std::memcmp(a, b, mSize) == 0;
    }
    default:
        LogAssertion(kVariantSourcePath, kLineEqualUnknownType);
        return false;
    }
}

} // namespace QZ
