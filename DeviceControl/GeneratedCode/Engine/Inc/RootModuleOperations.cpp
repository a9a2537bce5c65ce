#include "DeviceControl/GeneratedCode/Engine/Inc/RootModuleOperations.h"

#include "Panel/Engine/TestAppCommon/DeviceCommunicationInterface.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/Result.h"

using namespace RootModuleOperationsTexts;
using QZ::ParamDescriptor;
using QZ::RCPtr;
using QZ::Variant;

LRootModuleOperations::LRootModuleOperations(std::uint32_t paramCount)
    : LParameterizedModule(paramCount)
    , mOffline(false)
{
}

RCPtr<LParameterizedModule> LRootModuleOperations::FindSpecialParamModule(std::int32_t)
{
    return RCPtr<LParameterizedModule>();
}

QZ::ConstRCPtr<LParameterizedModule> LRootModuleOperations::FindSpecialParamModule(std::int32_t id) const
{
    // A new reference taken by copy, as the child accessors do.
    const RCPtr<LParameterizedModule> module = const_cast<LRootModuleOperations*>(this)->FindSpecialParamModule(id);
    return QZ::ConstRCPtr<LParameterizedModule>(module);
}

std::int32_t LRootModuleOperations::SetDeviceParamValue(const ParamDescriptor& descriptor, const Variant& value)
{
    if (mOffline)
        return SetParamValueCached(descriptor, value);
    const RCPtr<LDeviceCommunicationInterface> device = GetDeviceCommunicationInterface();
    const std::int32_t id = descriptor.mID;
    if (id >= 0 || IsSpecialParamID(id)) {
        RCPtr<LParameterizedModule> module;
        if (id < 0) {
            module = FindSpecialParamModule(id);
        } else {
            module = FindModule(id);
            QZ_ASSERT(module, RootModuleInterfaceTexts::kSourcePath, kLineSetNoModule);
        }
        // The cache and the owner learn the value before the device is written; the module's
        // result is not what the caller asked about.
        if (module)
            module->SetParamValue(descriptor, value, false);
    }
    return device ? device->SetParamValue(descriptor, value) : QZ::kResultFailed;
}

std::int32_t LRootModuleOperations::GetDeviceParamValue(const ParamDescriptor& descriptor, Variant& value)
{
    if (mOffline) {
        value = GetCachedParamValue(descriptor);
        return QZ::kResultOk;
    }
    const RCPtr<LParameterizedModule> module = FindModule(descriptor.mID);
    if (!module) {
        QZ::LogAssertion(RootModuleInterfaceTexts::kSourcePath, kLineGetNoModule);
        value.Clear();
        return QZ::kResultFailed;
    }
    value = module->GetParamValue(descriptor);
    return QZ::kResultOk;
}
