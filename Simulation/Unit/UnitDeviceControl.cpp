#include "Simulation/Unit/UnitDeviceControl.h"

#include "DeviceControl/GeneratedCode/Engine/Src/RootModule.h"
#include "DeviceControlClient/Inc/DeviceControlClientInterface.h"
#include "Simulation/DeviceControl/DeviceControlStandIn.h"

#include <vector>

namespace QZSim {

namespace {

// The model's initial value of every parameter, from a model of its own that is never connected.
std::vector<QZ::ParamValue> InitialValues()
{
    const QZ::RCPtr<LRootModule> root = LRootModule::Create(true);
    const QZ::RCPtr<LParamCache> cache(new LParamCache(LRootModule::kParamCount));
    // Attaching only a cache, with no communication, lets the model fill the cache with its
    // starting values and nothing else.
    root->AttachDeviceCommunication(nullptr, nullptr, cache, QZ::RCPtr<LDeviceCommunicationInterface>(), 0);
    std::vector<QZ::ParamValue> values;
    for (std::uint32_t id = 0; id < LRootModule::kParamCount; ++id) {
        QZ::ParamValue value;
        value.mID = static_cast<std::int32_t>(id);
        cache->GetValue(QZ::ParamDescriptor(static_cast<std::int32_t>(id)), value.mValue);
        // A parameter with no initial value is stored as 0, so every id from 0 to kParamCount - 1
        // gets an entry.
        if (value.mValue.GetType() == QZ::Variant::T_NONE)
            value.mValue = QZ::Variant(0);
        values.push_back(value);
    }
    root->RemoveContainedReferences();
    return values;
}

QZ::Variant List(const std::vector<QZ::Variant>& items)
{
    QZ::Variant list;
    list.SetArray(items.data(), static_cast<unsigned>(items.size()));
    return list;
}

} // namespace

UnitDeviceControl::UnitDeviceControl(const UnitDeviceControlSettings& settings, const std::string& folder)
{
    // An empty folder means the program's own folder, which is the one the bridge loads the
    // library from.
    const std::string from = folder.empty() ? QZ::DeviceControlClientInterface::GetProgramFolder() : folder;
    mStandIn = std::make_unique<DeviceControlStandIn>(from + "/" + kStandInFile);
    // Resetting first clears whatever an earlier run left in the library before the new state is
    // written.
    mStandIn->Reset();
    for (const QZ::ParamValue& value : InitialValues()) {
        const QZ::Variant descriptor = QZ::ParamDescriptor(value.mID).ToPacked();
        mStandIn->SetParam(&descriptor, &value.mValue);
        ++mValueCount;
    }
    QZ::Variant name;
    name.SetString(settings.remoteDevice.c_str());
    const QZ::Variant devices = List({name});
    mStandIn->SetRemoteDevices(&devices, 0);
    mStandIn->SetDeviceAvailable(settings.available ? 1 : 0);
    mStandIn->SetEchoWrites(settings.echoWrites ? 1 : 0);
}

UnitDeviceControl::~UnitDeviceControl()
{
    // Stops the stand-in's delivery thread before the library may go.
    mStandIn->Reset();
}

} // namespace QZSim
