#pragma once
// LRootModule: the root of the engine's module tree. It owns the device module (and through it
// every module of the 188 parameter ids), keeps the current values in the parameter cache, tells
// its owner (the root-module engine) of every value that changes through one callback, writes
// values to the unit and reads device-level values through the device communication interface,
// and receives the value lists the unit sends. Offline (no client library, or the connection
// failed) writes change only the cache and reads come from it.
//
// Writes and reports: the unit may report a value written to it back a moment later, on its own
// thread. The root remembers, per parameter (id and sub-key), the values written to the unit and
// not yet reported back, so that the report of an older write that arrives after a newer write
// does not put the older value back; a report equal to none of them is the unit's own change. A
// write the unit refuses gives the cache and the owner back the value held before it. Connecting
// and disconnecting forget them all: a write the unit did not take before the link went is never
// reported.
//
// Locking: SetDeviceParamValue, GetDeviceParamValue and ReceiveParamValues hold the root's
// recursive mutex for their whole run, so a value from the unit and a write from the application
// are applied one at a time and the owner's callback runs under the mutex on those paths. The
// cache operations take no lock of their own. Attach, connect and detach are serialised by the
// owner.

#include "DeviceControl/GeneratedCode/Engine/Inc/ModuleInterfaces.h"
#include "DeviceControl/GeneratedCode/Engine/Inc/ParamCache.h"
#include "DeviceControl/GeneratedCode/Engine/Src/Device.h"
#include "Panel/Engine/TestAppCommon/DeviceCommunicationInterface.h"

#include <cstddef>
#include <cstdint>

namespace RootModuleTexts {
constexpr const char* kHeaderPath = "DeviceControl/GeneratedCode/Engine/Inc/RootModule";
constexpr const char* kSourcePath = "DeviceControl/GeneratedCode/Engine/Src/RootModule";
constexpr int kLineReceivedOutsideTree = 115; // source: a received id >= 0 that no module owns
constexpr int kLineCachedOutsideTree = 129;   // header: SetParamValueCached for an id outside the tree
constexpr int kLineReadOutsideTree = 160;     // source: GetDeviceParamValue for an id above the tree
constexpr int kLineCacheRefused = 190;        // header: GetCachedParamValue refused by the cache
constexpr const char* kTraceNoneValue = "SetParamValueCached received value T_NONE for ParamID = %d";
constexpr const char* kTraceWriteRefused =
    "SetDeviceParamValue refused by the unit for ParamID = %d, SubKey = %s, result = 0x%08X";
} // namespace RootModuleTexts

class LRootModule : public IRootModule, public DeviceCommunicationReceiver, public IModuleTreeTop
{
public:
    // The owner's change callback: (user data, array of the changed values) (valid during the call).
    using ChangeCallback = void (*)(void* userData, const QZ::Array<QZ::ParamValue>* changes);
    // The ids of the tree: first id .. first id + 187.
    static constexpr std::uint32_t kParamCount = LParamCache::kParamCount;
    static constexpr std::int32_t kDeviceTextID = LDeviceCommunicationInterface::kDeviceTextID;
    // How many writes of one parameter wait for their report at most (a further write forgets the
    // oldest), and for how long: a unit that does not report a write leaves nothing behind for long.
    static constexpr std::size_t kPendingWritesPerParam = 8;
    static constexpr std::uint64_t kPendingWriteLifetimeMs = 2000;
    // Milliseconds of a monotonic clock, which ages the remembered writes.
    using MillisecondClock = std::uint64_t (*)();

    // The root with its whole tree, not yet attached; offline writes go to the cache only.
    static QZ::RCPtr<LRootModule> Create(bool offline);
    // Stops deliveries and disconnects the device when attached.
    ~LRootModule() override;

    // Wires the root to the cache and the device side, initialises the tree, fills the cache with
    // the initial values and starts receiving. 0.
    std::int32_t AttachDeviceCommunication(ChangeCallback callback, void* userData, const QZ::RCPtr<LParamCache>& cache,
        const QZ::RCPtr<LDeviceCommunicationInterface>& device, std::int32_t firstParamID);
    // Connects the device (after disconnecting the previous one): offline on failure; on success
    // the values of the whole tree and the device text are requested. The connection's result.
    // The writes that waited for the unit's report are forgotten: the first answers on the new
    // link are the unit's values.
    std::int32_t ConnectDevice(const QZ::Variant& device);
    // Disconnects the current device through the interface and forgets the writes that waited
    // for the unit's report. The interface's result (kResultFailed without one).
    std::int32_t DisconnectDevice();
    // Stops deliveries from the device (waiting for one in progress). 0.
    std::int32_t DetachDeviceCommunication();
    // Replaces the clock that ages the remembered writes (tests); null restores the steady clock.
    void SetClock(MillisecondClock clock);

    // Root operations.
    void OnParamValueChanged(const QZ::ParamDescriptor& descriptor, const QZ::Variant& value) override;
    QZ::RCPtr<LDeviceCommunicationInterface> GetDeviceCommunicationInterface() override;
    // -4 is the connection echo (0 when echoed, 1 when not); the rest as every root does it. Online,
    // a value of the tree is remembered until the unit reports it back, and a write the unit
    // refuses (negative result, returned) puts the value before it back into the cache, tells
    // the owner and traces.
    std::int32_t SetDeviceParamValue(const QZ::ParamDescriptor& descriptor, const QZ::Variant& value) override;
    std::int32_t GetDeviceParamValue(const QZ::ParamDescriptor& descriptor, QZ::Variant& value) override;
    QZ::RCPtr<IDevice> GetDevice() override;
    using IRootModule::GetDevice;

    // The end of every write and read that climbs the tree.
    std::int32_t ForwardParamValue(const QZ::ParamDescriptor& descriptor, const QZ::Variant& value) override;
    QZ::Variant QueryParamValue(const QZ::ParamDescriptor& descriptor) override;
    // Stores a changed value and tells the owner: 0; -1 (asserted) outside the tree. An equal value,
    // or an empty one, changes nothing.
    std::int32_t SetParamValueCached(const QZ::ParamDescriptor& descriptor, const QZ::Variant& value) override;
    QZ::Variant GetCachedParamValue(const QZ::ParamDescriptor& descriptor) override;

    virtual QZ::RCPtr<LParamCache> GetParamCache();
    // Values sent by the unit, applied through their modules (from-device); items without a module
    // go to the owner directly. The late report of an older write, while a newer one waits for
    // its own, is dropped. Runs on the interface's delivery thread.
    std::int32_t ReceiveParamValues(const QZ::ParamValues& values) override;
    // 0x80000008.
    std::int32_t ReceiveReserved(void* argument) override;
    // Hands a whole array to the owner's callback unchanged.
    virtual void ReportParamValues(const QZ::Array<QZ::ParamValue>& values);

    // A module's special id, written to the device under the root's mutex.
    std::int32_t WriteSpecialParamValue(const QZ::ParamDescriptor& descriptor, const QZ::Variant& value) override;

protected:
    explicit LRootModule(bool offline);
    virtual void CreateChildModules();

private:
    struct Private;

    // Forgets every write waiting for its report (under the mutex).
    void ForgetPendingWrites();
    // Whether a report from the unit is applied; false for the late report of an older write.
    // Called with the mutex held.
    bool TakeReport(const QZ::ParamDescriptor& descriptor, const QZ::Variant& value);
    // Puts the value held before a refused write back into the cache and tells the owner.
    void RestoreCachedValue(const QZ::ParamDescriptor& descriptor, const QZ::Variant& before);

    QZ::RCPtr<LDevice> mDeviceRCPtr;
    ChangeCallback mChangeCallback;
    void* mChangeCallbackData;
    QZ::RCPtr<LDeviceCommunicationInterface> mDeviceCommunicationRCPtr;
    QZ::RCPtr<LParamCache> mParamCacheRCPtr;
    Private* mPrivate;
};
