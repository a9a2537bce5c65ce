/*
 * By default a root hands special ids to no module. The const overload reuses the non-const
 * lookup, so an override of that lookup serves both.
 */
#include "DeviceControl/GeneratedCode/Engine/Inc/RootModuleOperations.h"

LRootModuleOperations::LRootModuleOperations(std::uint32_t paramCount)
    : LParameterizedModule(paramCount)
{
}

QZ::RCPtr<LParameterizedModule> LRootModuleOperations::FindSpecialParamModule(std::int32_t)
{
    // An empty pointer tells the caller that no module takes the id.
    return QZ::RCPtr<LParameterizedModule>();
}

QZ::ConstRCPtr<LParameterizedModule> LRootModuleOperations::FindSpecialParamModule(std::int32_t id) const
{
    // A new reference taken by copy, as the child accessors do.
    const QZ::RCPtr<LParameterizedModule> module = const_cast<LRootModuleOperations*>(this)->FindSpecialParamModule(id);
    return QZ::ConstRCPtr<LParameterizedModule>(module);
}
