#pragma once
// The operations that the root of a module tree offers beyond those of every module. Both roots
// implement them: the engine's root module, which owns the parameter cache and the link to the
// device, and the main control at the top of the view tree. IRootModule (generated, with the
// routing into the device) derives from this class, so these come before its device accessor.

#include "DeviceControl/GeneratedCode/Engine/Inc/RootModuleInterface.h"

#include <atomic>
#include <cstdint>

class LDeviceCommunicationInterface; // Panel/Engine/TestAppCommon/DeviceCommunicationInterface.h

namespace RootModuleOperationsTexts {
constexpr int kLineSetNoModule = 5461; // SetDeviceParamValue: an id >= 0 that no module owns
constexpr int kLineGetNoModule = 5499; // GetDeviceParamValue: the same
} // namespace RootModuleOperationsTexts

class LRootModuleOperations : public LParameterizedModule
{
public:
    // One changed value, reported to whoever owns the root.
    virtual void OnParamValueChanged(const QZ::ParamDescriptor& descriptor, const QZ::Variant& value) = 0;
    // The link to the device; empty when the root has none.
    virtual QZ::RCPtr<LDeviceCommunicationInterface> GetDeviceCommunicationInterface() = 0;
    // The module that handles the module-level special id id; none here (empty), and a root that
    // hands special ids to modules overrides it.
    virtual QZ::RCPtr<LParameterizedModule> FindSpecialParamModule(std::int32_t id);
    QZ::ConstRCPtr<LParameterizedModule> FindSpecialParamModule(std::int32_t id) const;
    // A write from the application. Offline: the cache only. Online: a device-level id goes to the
    // device; any other id first through its module (so the cache and the owner learn it), then to
    // the device, whose result is returned.
    virtual std::int32_t SetDeviceParamValue(const QZ::ParamDescriptor& descriptor, const QZ::Variant& value);
    // A read: device-level ids from the device, every other id from the cache (through its module
    // when online); 0x80000008 with an empty value for an id no module owns.
    virtual std::int32_t GetDeviceParamValue(const QZ::ParamDescriptor& descriptor, QZ::Variant& value);

    bool IsOffline() const { return mOffline; }

protected:
    explicit LRootModuleOperations(std::uint32_t paramCount = 0);

    // While set, writes change only the cache and reads come from it (the device is not asked).
    // Only the engine's root module ever sets it; atomic because the owner connects (and so sets
    // it) without the root's lock while received values and writes read it under that lock.
    std::atomic<bool> mOffline;
};
