#pragma once
// The value types in which parameter addresses, values and ranges travel between the module tree,
// the parameter cache, the root module, the device communication interface and the device-control
// client library. The single forms (ParamDescriptor, ParamValue) are plain records; the list forms
// (ParamDescriptors, ParamValues, ParamRanges) are Variants holding a packed array whose entries
// are themselves small packed arrays, so that a whole list crosses the client library's entry
// points as one Variant:
//   ParamDescriptors entry: [id (int32), sub-key]
//   ParamValues entry:      [value, id (int32), sub-key]
//   ParamRanges entry:      [first id (int32), count (int32)]
// Malformed lists are reported, never repaired: -4 when an index or a count does not match the
// data, -7 when an entry has the wrong number of items; the list keeps its content.
//
// No lock: one thread changes one list at a time.

#include "QZFramework/Utilities/Storage/QZArray.h"
#include "QZFramework/Utilities/Storage/Variant.h"

#include <cstdint>

// The 16-byte identifier of a device class, as the client library takes it in its filters.
struct GUID
{
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];

    bool operator==(const GUID& other) const;
    bool operator!=(const GUID& other) const { return !(*this == other); }
};
static_assert(sizeof(GUID) == 16, "a GUID is a 16-byte record");

namespace QZ {

namespace ParamContainersTexts {
constexpr const char* kSourcePath = "DeviceControlClient/Inc/ParamContainers";
constexpr int kLineSecondMatch = 578;       // set: a second entry with the descriptor's id and sub-key
constexpr int kLineReplaceCount = 599;      // set: replacing, but the working records are not n
constexpr int kLineAppendCount = 604;       // set: appending, but the working records are not n
constexpr int kLineInsertCount = 610;       // set: inserted, but the working records are not n + 1
constexpr const char* kVariantSourcePath = "QZFramework/Utilities/Storage/Variant";
constexpr int kLineOrderUnknownType = 1015; // ordering of a type code above 16
} // namespace ParamContainersTexts

// Results of the list operations.
constexpr std::int32_t kParamListCountMismatch = -4;
constexpr std::int32_t kParamListEntryShape = -7;

// The ordering of Variants that sorted parameter lists rely on: whether a comes before b. Values
// of one type compare by value (texts and byte blocks shorter first, then bytewise); an empty
// value comes before every other; numbers of different types compare by value; byte-carrying
// types against others compare bytewise. A NaN is never before another number and no number is
// before a NaN. Any thread.
bool IsVariantBefore(const Variant& a, const Variant& b);

// The address of one parameter value: a global id (-1: none) and a sub-key that selects one of
// several values of the same parameter (empty when the parameter has one value).
struct ParamDescriptor
{
    ParamDescriptor();
    explicit ParamDescriptor(std::int32_t id, const Variant& subKey = Variant());

    bool operator==(const ParamDescriptor& other) const;
    bool operator!=(const ParamDescriptor& other) const { return !(*this == other); }

    // The two-item packed form [id, sub-key] in which a single descriptor crosses the library.
    Variant ToPacked() const;
    // Reads the two-item packed form: 0, -7 when value is not a two-item list, -4 when its items
    // cannot be read.
    std::int32_t FromPacked(const Variant& packed);

    std::int32_t mID;
    Variant mSubKey;
};

// One parameter value at its address. Destroying it destroys the value, then the sub-key.
struct ParamValue : ParamDescriptor
{
    ParamValue();
    ParamValue(const ParamDescriptor& descriptor, const Variant& value);

    bool operator==(const ParamValue& other) const;

    Variant mValue;
};

// A list of descriptors (what a value request names).
class ParamDescriptors : public Variant
{
public:
    ParamDescriptors() = default;
    // One entry per descriptor, in array order.
    ParamDescriptors(const ParamDescriptor* descriptors, unsigned count);

    // Entry index: 0, -4 (no such entry), -7 (not a two-item list).
    std::int32_t GetDescriptor(unsigned index, ParamDescriptor& out) const;
};

// A list of parameter values: what the library reports and what the cache keeps per slot, there
// in ascending order of (id, sub-key) with no two equal addresses.
class ParamValues : public Variant
{
public:
    ParamValues() = default;
    // Takes a Variant as a list (no check: the operations report a malformed one).
    explicit ParamValues(const Variant& list);

    // Replaces the list by one entry per element, in array order: 0, or -4 for a null array or a
    // count of 0 (the list is then unchanged).
    std::int32_t Assign(const ParamValue* values, unsigned count);
    // Inserts or replaces the value at the descriptor, keeping the order: 0 stored, 1 an equal
    // value was already stored (nothing changes), -4 or -7 for a malformed list (nothing changes).
    std::int32_t Set(const ParamDescriptor& descriptor, const Variant& value);
    // The value whose id and sub-key equal the descriptor's: 0 found, 1 none, -4 or -7 for a
    // malformed list; out is empty unless found.
    std::int32_t Find(const ParamDescriptor& descriptor, Variant& out) const;
    // Entry index: 0, -4 (no such entry), -7 (not a three-item list).
    std::int32_t GetEntry(unsigned index, ParamValue& out) const;
};

// A list of runs of ids {first id, count}.
class ParamRanges : public Variant
{
public:
    ParamRanges() = default;
    // A list of one range.
    ParamRanges(std::int32_t firstID, std::int32_t count);

    // Range index: 0 and its numbers; -4 with {-1, 0} when index is not below the entry count; -7
    // when the entry is not a two-item list (outs unchanged).
    std::int32_t GetRange(unsigned index, std::int32_t& firstID, std::int32_t& count) const;
};

// The arrays of the single forms and of GUIDs, compiled once in ParamContainers.cpp.
extern template class Array<ParamDescriptor>;
extern template class Array<ParamValue>;
extern template class Array<GUID>;

} // namespace QZ
