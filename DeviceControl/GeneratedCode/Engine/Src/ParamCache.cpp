/*
 * The cache keeps a fixed array of Variant slots indexed by relative id. SetValue stores plain
 * values or merges sub-keyed ones into ParamValues lists, and calls OnValueChanged only when
 * something changed and notify is set. GetValue reads a whole slot or one list entry.
 */
#include "DeviceControl/GeneratedCode/Engine/Inc/ParamCache.h"

using QZ::ParamDescriptor;
using QZ::ParamValues;
using QZ::Variant;

// Every slot starts as an empty Variant.
LParamCache::LParamCache(std::uint32_t count)
    : mCount(count)
    , mEntries(new Variant[count])
{
}

LParamCache::~LParamCache() = default;

std::int32_t LParamCache::SetValue(const ParamDescriptor& descriptor, const Variant& value, bool notify)
{
    // A negative id casts to a large index and takes the -1 path.
    const auto index = static_cast<std::uint32_t>(descriptor.mID);
    if (index >= mCount)
        return -1;
    Variant& slot = mEntries[index];
    if (descriptor.mSubKey.GetType() == Variant::T_NONE) {
        // An equal value answers 1 and skips the change hook.
        if (slot == value)
            return 1;
        slot = value;
        if (notify)
            OnValueChanged(index, slot);
        return 0;
    }
    // A slot holding a single value counts as an empty list: the first sub-keyed write replaces it.
    ParamValues list;
    if (slot.GetType() == Variant::T_ARRAY)
        static_cast<Variant&>(list) = slot;
    // A list result of 1 means the value was unchanged, 0 means it was stored, and anything else
    // rejects the write with -1.
    const std::int32_t result = list.Set(descriptor, value);
    if (result == 1)
        return 1;
    if (result != 0)
        return -1;
    slot = list;
    if (notify)
        OnValueChanged(index, slot);
    return 0;
}

std::int32_t LParamCache::GetValue(const ParamDescriptor& descriptor, Variant& out) const
{
    out.Clear();
    const auto index = static_cast<std::uint32_t>(descriptor.mID);
    if (index >= mCount)
        return -1;
    const Variant& slot = mEntries[index];
    if (descriptor.mSubKey.GetType() == Variant::T_NONE) {
        out = slot;
        return 0;
    }
    if (slot.GetType() != Variant::T_ARRAY)
        return 1;
    // For a list slot, the answer is Find's own code.
    return ParamValues(slot).Find(descriptor, out);
}

void LParamCache::Reserved() {}

QZ::QZRESULT LParamCache::OnValueChanged(std::uint32_t, const Variant&)
{
    // SetValue ignores this result.
    return QZ::kResultNotImplemented;
}
