#pragma once
// LDeviceCommunicationInterface: the program's one link to the unit's device-control service. It
// owns the bridge to the client library, remembers the current device, passes parameter reads,
// writes and requests to the library with that device, answers a few special ids itself, and
// hands the value lists the library reports to one receiver (the root module). The library calls
// back on a thread of its choosing; the callback only queues a copy, and the interface's own
// delivery thread hands it on while receiving is enabled.
//
// Special ids: -2 the connection flag, -4 an echo request (answered here, on the caller's thread),
// -8 a text of the device, -9 the brand text, -10 the application name; -240 .. -242 are refused
// for writing. Before Initialize (no bridge) the interface answers -2, -9 and -10 itself; after it
// every read goes to the library (and fails with -1 when the library is missing).
//
// Threads: callers may be the engine's worker and the message thread (the current device is
// guarded); the library's callback may run on any thread, also while the interface goes away: a
// callback for an interface that is being destroyed is dropped. The receiver runs on the delivery
// thread with the delivery lock held.

#include "DeviceControlClient/Inc/DeviceControlClientInterface.h"
#include "DeviceControlClient/Inc/ParamContainers.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/ObjectBase/Result.h"
#include "QZFramework/Utilities/Storage/QZArray.h"
#include "QZFramework/Utilities/Storage/Variant.h"

#include <cstdint>

// The receiver of the value lists that arrive from the device (the root module).
class DeviceCommunicationReceiver
{
public:
    // One received QZ::ParamValues list; the result is not looked at.
    virtual std::int32_t ReceiveParamValues(const QZ::ParamValues& values) = 0;
    // Never called by the interface.
    virtual std::int32_t ReceiveReserved(void* argument) = 0;

protected:
    virtual ~DeviceCommunicationReceiver() = default;
};

class LDeviceCommunicationInterface : public virtual QZ::LRefCountedObject
{
public:
    // Special ids and texts.
    static constexpr std::int32_t kConnectedID = -2;
    static constexpr std::int32_t kEchoID = -4;
    static constexpr std::int32_t kDeviceTextID = -8;
    static constexpr std::int32_t kBrandID = -9;
    static constexpr std::int32_t kApplicationNameID = -10;
    static constexpr const char* kBrandText = "Ulvo";
    static constexpr const char* kApplicationName = "PEL3TestApp";
    // The pause between two queries of WaitForRemoteDeviceListChange.
    static constexpr std::uint32_t kRemoteListPollMs = 250;

    // Starts the delivery thread.
    LDeviceCommunicationInterface();
    // Disables delivery (waiting for one in progress), disconnects the current device through the
    // bridge and deletes the bridge.
    ~LDeviceCommunicationInterface() override;

    // Creates the bridge (default library file in the program's folder): 0, or 1 when it exists.
    virtual std::int32_t Initialize();
    // 1: the interface counts itself connected.
    virtual std::int32_t IsConnected();
    // Delivers [echo, connected] as the value of id -4 to the receiver at once: the connected
    // flag, or 0 without a receiver.
    virtual std::int32_t EchoConnectionState(std::int64_t echo);
    virtual std::int32_t Synchronize();
    virtual void Start();
    // One default device (an empty Variant); the library is not asked.
    virtual std::int32_t FindDevices(const QZ::Array<GUID>& filter, QZ::Array<QZ::Variant>& devices);
    // Queries the remote devices until the list differs from the one given (0, list replaced) or
    // the time-out has passed (1); 0x80000008 when a query fails, -1 without a bridge.
    virtual std::int32_t WaitForRemoteDeviceListChange(const QZ::Array<GUID>& filter, QZ::Array<QZ::Variant>& devices,
        std::uint32_t timeoutMs);
    // The library's result; on success devices holds the unpacked list.
    virtual std::int32_t FindRemoteDevices(const QZ::Array<GUID>& filter, QZ::Array<QZ::Variant>& devices);
    // Makes the device current (also when the library refuses it) and connects it.
    virtual std::int32_t ConnectDevice(const QZ::Variant& device);
    virtual std::int32_t RequestParamRanges(const QZ::ParamRanges& ranges);
    virtual std::int32_t RequestParamValues(const QZ::ParamDescriptors& descriptors);
    virtual std::int32_t RequestParamValue(const QZ::ParamDescriptor& descriptor);
    virtual std::int32_t GetParamRanges(void* a, void* b);
    virtual std::int32_t GetParamValues(void* a, void* b);
    virtual std::int32_t GetParamValue(const QZ::ParamDescriptor& descriptor, QZ::Variant& value);
    virtual std::int32_t SetParamValue(const QZ::ParamDescriptor& descriptor, const QZ::Variant& value);
    virtual std::int32_t SetParamValues(void* a);
    // 1: the engine's connection test.
    virtual std::int32_t IsDeviceConnected();
    // 0 with the current device, -3 when not connected, -1 without a bridge.
    virtual std::int32_t GetConnectedDevice(QZ::Variant& device);
    virtual std::int32_t DisconnectDevice();
    // info: 256 bytes; byte 252 is the device's availability flag.
    virtual std::int32_t GetDeviceInfo(const QZ::Variant& device, unsigned char* info);
    virtual std::int32_t GetDeviceText(QZ::Variant& value);
    virtual std::int32_t SetDeviceText(const QZ::Variant& value);
    virtual std::int32_t GetReservedValue(std::uint32_t& value);
    // Stops the delivery thread when only the thread's reference to the interface is left.
    QZ::QZRESULT RemoveContainedReferences() override;

    void SetReceiver(DeviceCommunicationReceiver* receiver);
    DeviceCommunicationReceiver* GetReceiver() const;
    // false waits for a delivery in progress; lists that arrive while disabled are dropped.
    void SetReceivingEnabled(bool enabled);
    bool IsReceivingEnabled() const;

    // The pause of WaitForRemoteDeviceListChange (tests replace it); null restores the real one.
    using SleepFunction = void (*)(std::uint32_t milliseconds);
    void SetSleepFunction(SleepFunction sleep);

    // The value callback given to the library: queues a copy of the list for the delivery thread.
    static void OnParamValuesReceived(void* context, void* reserved, const QZ::Variant* values);

    struct State;
    // The delivery thread's drain of the queue.
    void DeliverQueued();

private:
    QZ::Variant CurrentDevice() const;
    // Replaces devices with the packed list in result (empty for any other type).
    static void UnpackDevices(const QZ::Variant& result, QZ::Array<QZ::Variant>& devices);

    State* mState;
};
