/*
 * Implements the Variant ordering and the packed encodings that the parameter containers use.
 * EntryCursor reads a packed list block front to back and checks each entry's header and item
 * sizes; ReadEntry, GetDescriptor, GetEntry, GetRange and Find all go through it. The single forms
 * and ParamRanges build entries with Variant::SetArray, but ParamValues::Assign writes its whole
 * block by hand in the same layout. ParamValues::Set never edits in place: it reads every entry
 * into a working array, inserts or replaces one record there, and rewrites the list through
 * Assign. IsAddressBefore decides where Set places a new entry.
 */
#include "DeviceControlClient/Inc/ParamContainers.h"

#include "QZFramework/ObjectBase/Assertion.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

// Compares all 16 bytes at once; the static_assert in the header rules out padding, so no stray
// bytes take part.
bool GUID::operator==(const GUID& other) const { return std::memcmp(this, &other, sizeof(GUID)) == 0; }

namespace QZ {

// Explicit instantiations that match the extern template declarations in the header, so other
// files do not compile these arrays themselves.
template class Array<ParamDescriptor>;
template class Array<ParamValue>;
template class Array<GUID>;

namespace {

using namespace ParamContainersTexts;

// 2^64 and -2^63 are exact as doubles. A double at or above the first, or below the second, cannot
// be converted to a 64-bit integer without undefined behaviour.
constexpr double kTwoPow64 = 18446744073709551616.0;
constexpr double kMinusTwoPow63 = -9223372036854775808.0;

bool IsFloating(std::uint32_t type) { return type == Variant::T_FLOAT || type == Variant::T_DOUBLE; }

bool IsNaN(const Variant& v) { return IsFloating(v.GetType()) && std::isnan(v.GetDouble()); }

// Bytewise order of two blocks: the shorter first, then the first differing byte (unsigned).
bool IsBlockBefore(const void* a, unsigned aLength, const void* b, unsigned bLength)
{
    // Example: a 3-byte block comes before a 5-byte block whatever the contents; "abc" comes
    // before "abd" through memcmp.
    if (aLength != bLength)
        return aLength < bLength;
    if (aLength == 0 || a == nullptr || b == nullptr)
        return false;
    return std::memcmp(a, b, aLength) < 0;
}

// The bytes a value contributes to a bytewise comparison: the data of the heap and pointer
// types, the whole 8-byte value field of the scalar types.
const void* OrderingBytes(const Variant& v, unsigned& length)
{
    const void* data = v.GetData(length);
    // A scalar's bytes are compared as its whole 8-byte field, so an 8-bit value and a 64-bit
    // value are compared over the same length.
    if (v.GetType() <= Variant::T_UINT64)
        length = 8; // the value field is 8 bytes wide whatever the scalar's width
    return data;
}

bool IsSameTypeBefore(const Variant& a, const Variant& b)
{
    switch (a.GetType()) {
    case Variant::T_NONE:
        return false;
    case Variant::T_BOOL:
    case Variant::T_UINT8:
        return a.GetUInt8() < b.GetUInt8();
    case Variant::T_UINT16:
        return a.GetUInt16() < b.GetUInt16();
    case Variant::T_UINT32:
        return a.GetUInt32() < b.GetUInt32();
    case Variant::T_UINT64:
        return a.GetUInt64() < b.GetUInt64();
    case Variant::T_INT8:
        return a.GetInt8() < b.GetInt8();
    case Variant::T_INT16:
        return a.GetInt16() < b.GetInt16();
    case Variant::T_INT32:
        return a.GetInt32() < b.GetInt32();
    case Variant::T_INT64:
        return a.GetInt64() < b.GetInt64();
    case Variant::T_FLOAT:
        return a.GetFloat() < b.GetFloat();
    case Variant::T_DOUBLE:
        return a.GetDouble() < b.GetDouble();
    case Variant::T_POINTER:
    // Pointers compare by block length first, then by address; std::less gives a total order even
    // between unrelated pointers.
    case Variant::T_CONST_POINTER: {
        unsigned aLength = 0, bLength = 0;
        const void* aData = a.GetData(aLength);
        const void* bData = b.GetData(bLength);
        if (aLength != bLength)
            return aLength < bLength;
        return std::less<const void*>()(aData, bData);
    }
    case Variant::T_DATA:
    case Variant::T_STRING: {
        unsigned aLength = 0, bLength = 0;
        const void* aData = a.GetData(aLength);
        const void* bData = b.GetData(bLength);
        return IsBlockBefore(aData, aLength, bData, bLength);
    }
    // Items are compared pairwise and the first unequal pair decides, recursively. Example: [1,2]
    // is before [1,3], and [1] is before [1,0] because a shorter list with an equal prefix comes
    // first.
    case Variant::T_ARRAY: {
        const unsigned aCount = a.GetListEntryCount();
        const unsigned bCount = b.GetListEntryCount();
        const unsigned common = aCount < bCount ? aCount : bCount;
        for (unsigned i = 0; i < common; ++i) {
            Variant aItem, bItem;
            a.GetArrayItem(i, aItem);
            b.GetArrayItem(i, bItem);
            if (!(aItem == bItem))
                return IsVariantBefore(aItem, bItem);
        }
        return aCount < bCount;
    }
    default:
        // Any type code not listed here is reported through LogAssertion.
        LogAssertion(kVariantSourcePath, kLineOrderUnknownType);
        return true;
    }
}

// Integers where at least one side is 64-bit (and possibly a float or double on the other).
bool IsWideNumberBefore(const Variant& a, const Variant& b)
{
    // IsNegative asserts for bool and unsigned types and counts them as non-negative.
    // A NaN has no place among the integers (converting it would be undefined): never before,
    // and nothing before it.
    if (IsNaN(a) || IsNaN(b))
        return false;
    // Any negative value comes before any non-negative one. This is settled before any conversion.
    // Example: int64 -5 is before uint64 3.
    const bool aNegative = a.IsNegative();
    const bool bNegative = b.IsNegative();
    if (aNegative != bNegative)
        return aNegative;
    // A double at or beyond 2^64 (or below -2^63) does not fit the other side's 64 bits:
    // converting it would be undefined, so it is decided by its range alone.
    if (IsFloating(a.GetType())) {
        const double d = a.GetDouble();
        if (!aNegative)
            return d >= kTwoPow64 ? false : static_cast<std::uint64_t>(d) < b.GetUInt64();
        return d < kMinusTwoPow63 ? true : static_cast<std::int64_t>(d) < b.GetInt64();
    }
    if (IsFloating(b.GetType())) {
        const double d = b.GetDouble();
        if (!bNegative)
            return d >= kTwoPow64 ? true : a.GetUInt64() < static_cast<std::uint64_t>(d);
        return d < kMinusTwoPow63 ? false : a.GetInt64() < static_cast<std::int64_t>(d);
    }
    // When neither side is floating point, both are compared through GetDouble.
    return a.GetDouble() < b.GetDouble();
}

std::uint32_t Read32(const unsigned char* p)
{
    std::uint32_t value;
    std::memcpy(&value, p, sizeof(value));
    return value;
}

void Write32(unsigned char* p, std::uint32_t value) { std::memcpy(p, &value, sizeof(value)); }

// Each packed item starts with a header. Its first three 32-bit words are the total size in bytes
// (header included), the format and the type code; the item's bytes follow the header.
constexpr std::uint32_t kHeader = Variant::kPackedHeaderSize;
constexpr std::uint32_t kFormatCurrent = 1;
constexpr std::uint32_t kFormatOld = 0;
constexpr std::uint32_t kOldArrayCode = 10; // the packed-array code of the older numbering

// Walks the entries of a packed list once, front to back, reading each entry's items in place
// (a list is read in one pass, not item by item from its start).
class EntryCursor
{
public:
    explicit EntryCursor(const Variant& list)
        : mCount(list.GetListEntryCount())
    {
        unsigned size = 0;
        // Anything that is not an array gets a null block, so the first Next returns -4 while
        // GetCount may still report entries.
        const void* data = list.GetType() == Variant::T_ARRAY ? list.GetData(size) : nullptr;
        mBlock = static_cast<const unsigned char*>(data);
        mSize = data != nullptr ? size : 0;
    }

    unsigned GetCount() const { return mCount; }

    // Reads the next entry as a list of exactly `items` items into out: 0, -4 when the list ends
    // before its count, -7 when the entry is not such a list.
    std::int32_t Next(unsigned items, Variant* out)
    {
        // The bounds are checked before any header word is read, so a truncated block ends the
        // walk with -4.
        if (mBlock == nullptr || mOffset + kHeader > mSize)
            return kParamListCountMismatch;
        const unsigned char* entry = mBlock + mOffset;
        const std::uint32_t entrySize = Read32(entry);
        // The comparison is against the remaining size rather than mOffset + entrySize, so it
        // cannot wrap around. The lower bound guarantees that every entry moves the offset
        // forward.
        if (entrySize < kHeader || entrySize > mSize - mOffset)
            return kParamListCountMismatch;
        // The offset moves past the entry before its shape is checked, so a wrong-shaped entry can
        // still be skipped.
        mOffset += entrySize;
        const std::uint32_t format = Read32(entry + 4);
        const std::uint32_t type = Read32(entry + 8);
        // Both the current format with T_ARRAY and the older format with array code 10 are
        // accepted.
        if (!((format == kFormatCurrent && type == Variant::T_ARRAY) || (format == kFormatOld && type == kOldArrayCode)))
            return kParamListEntryShape;
        const unsigned char* item = entry + kHeader;
        std::uint32_t left = entrySize - kHeader;
        for (unsigned i = 0; i < items; ++i) {
            // When fewer than 4 bytes are left, the size counts as 0 and fails the check below.
            const std::uint32_t itemSize = left >= 4 ? Read32(item) : 0;
            if (itemSize < kHeader || itemSize > left)
                return kParamListEntryShape;
            if (out[i].ReadPacked(item, itemSize) < 0)
                out[i].Clear(); // an item that cannot be read counts as empty
            item += itemSize;
            left -= itemSize;
        }
        // Bytes left over after the expected items mean the entry holds more items than asked for.
        return left == 0 ? 0 : kParamListEntryShape;
    }

private:
    const unsigned char* mBlock = nullptr;
    std::uint32_t mSize = 0;
    std::uint32_t mOffset = 0;
    unsigned mCount;
};

// Reads entry index of a list as a packed array of exactly `items` items.
std::int32_t ReadEntry(const Variant& list, unsigned index, unsigned items, Variant* out)
{
    EntryCursor cursor(list);
    if (index >= cursor.GetCount())
        return kParamListCountMismatch;
    // Reaching an index costs a walk over every earlier entry. Only running out of data stops the
    // skip; a skipped entry of the wrong shape does not.
    for (unsigned i = 0; i < index; ++i) {
        Variant skipped[3];
        const std::int32_t result = cursor.Next(items, skipped);
        if (result == kParamListCountMismatch)
            return result;
    }
    return cursor.Next(items, out);
}

// One packed item as the Variant's own packing writes it (a header, then the value's bytes).
unsigned char* PackItem(const Variant& item, unsigned char* p)
{
    unsigned length = 0;
    const void* data = item.GetData(length);
    // The item size is written as header plus data, so the next item starts right after it.
    Write32(p, length + kHeader);
    Write32(p + 4, kFormatCurrent);
    Write32(p + 8, item.GetType());
    if (length != 0 && data != nullptr)
        std::memcpy(p + kHeader, data, length);
    return p + kHeader + length;
}

Variant MakeEntry(const Variant* const* items, unsigned count)
{
    Variant entry;
    entry.SetArray(items, count);
    return entry;
}

// Whether the entry's address comes before the descriptor's: ids as unsigned 32-bit numbers,
// then the sub-keys by Variant ordering.
bool IsAddressBefore(const ParamDescriptor& entry, const ParamDescriptor& descriptor)
{
    // Ids are compared as unsigned numbers, so -1 becomes 0xFFFFFFFF and sorts after every
    // non-negative id.
    const auto entryID = static_cast<std::uint32_t>(entry.mID);
    const auto id = static_cast<std::uint32_t>(descriptor.mID);
    if (entryID != id)
        return entryID < id;
    return IsVariantBefore(entry.mSubKey, descriptor.mSubKey);
}

} // namespace

bool IsVariantBefore(const Variant& a, const Variant& b)
{
    const std::uint32_t aType = a.GetType();
    const std::uint32_t bType = b.GetType();
    if (aType == bType)
        return IsSameTypeBefore(a, b);
    // When exactly one side is empty, the order is decided by the type codes alone.
    if (aType == Variant::T_NONE || bType == Variant::T_NONE)
        return aType < bType;
    // Types with codes up to T_DOUBLE compare as doubles. Types with codes above T_UINT64 carry
    // bytes. Everything left, where a code lies between T_DOUBLE and T_UINT64, goes to
    // IsWideNumberBefore.
    if (aType <= Variant::T_DOUBLE && bType <= Variant::T_DOUBLE)
        return a.GetDouble() < b.GetDouble();
    if (aType > Variant::T_UINT64 || bType > Variant::T_UINT64) {
        unsigned aLength = 0, bLength = 0;
        const void* aData = OrderingBytes(a, aLength);
        const void* bData = OrderingBytes(b, bLength);
        return IsBlockBefore(aData, aLength, bData, bLength);
    }
    return IsWideNumberBefore(a, b);
}

// ---------------------------------------------------------------------------------------------
// Single forms

ParamDescriptor::ParamDescriptor()
    : mID(-1)
{
}

ParamDescriptor::ParamDescriptor(std::int32_t id, const Variant& subKey)
    : mID(id)
    , mSubKey(subKey)
{
}

bool ParamDescriptor::operator==(const ParamDescriptor& other) const
{
    return mID == other.mID && mSubKey == other.mSubKey;
}

Variant ParamDescriptor::ToPacked() const
{
    // The id is packed as an int32 Variant, so FromPacked and the list readers get it back with
    // GetInt32.
    const Variant id(mID);
    const Variant* items[] = {&id, &mSubKey};
    return MakeEntry(items, 2);
}

std::int32_t ParamDescriptor::FromPacked(const Variant& packed)
{
    // The shape is checked first, so on -7 nothing in this descriptor is changed. A failed item
    // read returns before mID or mSubKey is touched.
    if (packed.GetType() != Variant::T_ARRAY || packed.GetListEntryCount() != 2)
        return kParamListEntryShape;
    Variant items[2];
    for (unsigned i = 0; i < 2; ++i)
        if (packed.GetArrayItem(i, items[i]) < 0)
            return kParamListCountMismatch;
    mID = items[0].GetInt32();
    mSubKey = items[1];
    return 0;
}

ParamValue::ParamValue() = default;

ParamValue::ParamValue(const ParamDescriptor& descriptor, const Variant& value)
    : ParamDescriptor(descriptor)
    , mValue(value)
{
}

bool ParamValue::operator==(const ParamValue& other) const
{
    return ParamDescriptor::operator==(other) && mValue == other.mValue;
}

// ---------------------------------------------------------------------------------------------
// ParamDescriptors

ParamDescriptors::ParamDescriptors(const ParamDescriptor* descriptors, unsigned count)
{
    Array<Variant> entries;
    for (unsigned i = 0; i < count; ++i)
        entries.Add(descriptors[i].ToPacked());
    // The count is the caller's, and it equals the number of entries added above.
    SetArray(entries.GetData(), count);
}

std::int32_t ParamDescriptors::GetDescriptor(unsigned index, ParamDescriptor& out) const
{
    Variant items[2];
    const std::int32_t result = ReadEntry(*this, index, 2, items);
    if (result < 0)
        return result;
    out.mID = items[0].GetInt32();
    out.mSubKey = items[1];
    return 0;
}

// ---------------------------------------------------------------------------------------------
// ParamValues

ParamValues::ParamValues(const Variant& list)
    : Variant(list)
{
}

std::int32_t ParamValues::Assign(const ParamValue* values, unsigned count)
{
    // Returns before anything is written, so an empty input leaves the list as it was; an empty
    // list cannot be produced this way.
    if (values == nullptr || count == 0)
        return kParamListCountMismatch;
    // Packed in one block: per entry a header, then [value, id, sub-key].
    std::uint64_t total = 0;
    for (unsigned i = 0; i < count; ++i)
        total += kHeader + values[i].mValue.GetPackedSize() + kHeader + 4 + values[i].mSubKey.GetPackedSize();
    std::vector<unsigned char> block(static_cast<size_t>(total));
    unsigned char* p = block.data();
    for (unsigned i = 0; i < count; ++i) {
        // The entry's own header can only be filled in after its three items are packed, because
        // its size word is the distance from here to the end of the sub-key.
        unsigned char* entry = p;
        p = PackItem(values[i].mValue, p + kHeader);
        p = PackItem(Variant(values[i].mID), p);
        p = PackItem(values[i].mSubKey, p);
        Write32(entry, static_cast<std::uint32_t>(p - entry));
        Write32(entry + 4, kFormatCurrent);
        Write32(entry + 8, T_ARRAY);
    }
    // The whole list is replaced in one call, so if an earlier step fails the old content stays.
    SetTypedData(T_ARRAY, block.data(), static_cast<unsigned>(total));
    return 0;
}

namespace {

// The next {value, id, sub-key} entry of a value list.
std::int32_t ReadValueEntry(EntryCursor& cursor, ParamValue& out)
{
    Variant items[3];
    const std::int32_t result = cursor.Next(3, items);
    if (result < 0)
        return result;
    out.mValue = items[0];
    out.mID = items[1].GetInt32();
    out.mSubKey = items[2];
    return 0;
}

} // namespace

std::int32_t ParamValues::GetEntry(unsigned index, ParamValue& out) const
{
    Variant items[3];
    const std::int32_t result = ReadEntry(*this, index, 3, items);
    if (result < 0)
        return result;
    out.mValue = items[0];
    out.mID = items[1].GetInt32();
    out.mSubKey = items[2];
    return 0;
}

std::int32_t ParamValues::Set(const ParamDescriptor& descriptor, const Variant& value)
{
    EntryCursor cursor(*this);
    const unsigned n = cursor.GetCount();
    Array<ParamValue> work;
    bool matched = false;
    bool inserted = false;
    std::uint32_t matchIndex = 0;
    // Every entry is copied into work. A new record goes in front of the first entry whose address
    // is not before the descriptor's. Example: with ids 3 and 7 stored, setting 5 stops at 7 and
    // gives [3,5,7].
    for (unsigned i = 0; i < n; ++i) {
        ParamValue entry;
        const std::int32_t result = ReadValueEntry(cursor, entry);
        if (result < 0)
            return result;
        if (entry.mID == descriptor.mID && entry.mSubKey == descriptor.mSubKey) {
            // An equal value returns 1 before anything is rebuilt, so nothing is written.
            if (entry.mValue == value)
                return 1;
            if (matched)
                LogAssertion(ParamContainersTexts::kSourcePath, kLineSecondMatch);
            else
                matchIndex = work.GetCount();
            matched = true;
        } else if (!matched && !inserted && !IsAddressBefore(entry, descriptor)) {
            work.Add(ParamValue(descriptor, value));
            inserted = true;
        }
        work.Add(entry);
    }
    if (matched) {
        QZ_ASSERT(work.GetCount() == n, ParamContainersTexts::kSourcePath, kLineReplaceCount);
        // The matched entry was copied unchanged above; only its value is replaced here.
        work.GetAt(matchIndex).mValue = value;
    } else if (!inserted) {
        QZ_ASSERT(work.GetCount() == n, ParamContainersTexts::kSourcePath, kLineAppendCount);
        // Reached when every stored address comes before the descriptor, including an empty list
        // (n = 0); the record goes at the end.
        work.Add(ParamValue(descriptor, value));
    } else {
        QZ_ASSERT(work.GetCount() == n + 1, ParamContainersTexts::kSourcePath, kLineInsertCount);
    }
    // The working array is rewritten as the whole list, with its new order.
    return Assign(work.GetData(), work.GetCount());
}

std::int32_t ParamValues::Find(const ParamDescriptor& descriptor, Variant& out) const
{
    // out is cleared first, so on 1 or on an error it stays empty.
    out.Clear();
    EntryCursor cursor(*this);
    // A linear scan that stops at the first matching id and sub-key; it does not rely on the
    // sorted order.
    for (unsigned i = 0; i < cursor.GetCount(); ++i) {
        Variant items[3];
        const std::int32_t result = cursor.Next(3, items);
        if (result < 0)
            return result;
        if (items[1].GetInt32() == descriptor.mID && items[2] == descriptor.mSubKey) {
            out = items[0];
            return 0;
        }
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------
// ParamRanges

ParamRanges::ParamRanges(std::int32_t firstID, std::int32_t count)
{
    const Variant first(firstID);
    const Variant length(count);
    const Variant* items[] = {&first, &length};
    const Variant range = MakeEntry(items, 2);
    SetArray(&range, 1);
}

std::int32_t ParamRanges::GetRange(unsigned index, std::int32_t& firstID, std::int32_t& count) const
{
    // The index is checked here so that the outs can be set to {-1, 0}; ReadEntry's own -4 would
    // leave them as they were.
    if (index >= GetListEntryCount()) {
        firstID = -1;
        count = 0;
        return kParamListCountMismatch;
    }
    Variant items[2];
    const std::int32_t result = ReadEntry(*this, index, 2, items);
    if (result < 0)
        return result;
    firstID = items[0].GetInt32();
    count = items[1].GetInt32();
    return 0;
}

} // namespace QZ
