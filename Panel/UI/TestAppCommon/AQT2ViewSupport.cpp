// What the audio quality test's views share.
#include "Panel/UI/TestAppCommon/AQT2ViewSupport.h"

#include "Panel/Engine/TestAppCommon/ApplicationAccess.h"
#include "Panel/Engine/TestAppCommon/RootModuleEngine.h"
#include "Panel/UI/DriverCommon/MainControl.h"

namespace QZ {
namespace AQT2 {

namespace {

// Counts as a number any type from T_BOOL through T_UINT64 in the Variant type order, so a bool
// entry is accepted as well.
bool IsNumber(const Variant& value)
{
    const std::uint32_t type = value.GetType();
    return type >= Variant::T_BOOL && type <= Variant::T_UINT64;
}

} // namespace

LMainControl* MainControlOf(LControl& view)
{
    return dynamic_cast<LMainControl*>(view.GetTopLevelControl());
}

bool ReadStoredValue(const ParamDescriptor& descriptor, Variant& value)
{
    const RCPtr<LRootModuleEngine> engine = ApplicationAccess::GetRootModuleEngine();
    if (!engine)
        return false;
    // The read's own result is not checked, so true only says that an engine was there to ask.
    engine->GetParamValue(descriptor, value);
    return true;
}

bool ReadSubtestState(const Variant& value, double& measured, std::uint32_t& result)
{
    // Anything other than an array of exactly two entries is rejected before either entry is read.
    if (value.GetType() != Variant::T_ARRAY || value.GetListEntryCount() != 2)
        return false;
    Variant first;
    Variant second;
    if (value.GetArrayItem(0, first) < 0 || value.GetArrayItem(1, second) < 0 || !IsNumber(first) || !IsNumber(second))
        return false;
    measured = first.GetDouble();
    result = second.GetUInt32();
    return true;
}

Variant SubtestState(double measured, std::int8_t result)
{
    // Packs in the order [measured, result] that ReadSubtestState reads back: entry 0 as a double,
    // entry 1 as the result.
    const Variant items[2] = {Variant(measured), Variant(result)};
    Variant state;
    state.SetArray(items, 2);
    return state;
}

} // namespace AQT2
} // namespace QZ
