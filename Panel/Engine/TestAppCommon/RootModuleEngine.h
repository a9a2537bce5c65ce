#pragma once
// LRootModuleEngine owns the device-control parameter model at run time: the root module, the
// parameter cache and the device communication interface. It brings them up and wires them
// together, connects the device, keeps a connection state, watches the list of remote devices,
// turns every parameter value that changes in the root module into a notification for the user
// interface, and carries value writes from the user interface to the device.
//
// Notifications, all posted to the "application" center: "NID_PARAM_MODULE_STATE_CHANGE" (one
// pair of descriptor and value per change, or one list when more than two change at once),
// "NID_DEVICE_CONNECTION_STATE_CHANGE" (the new state) and "NID_REMOTE_DEVICE_LIST_CHANGE" (the
// new number of remote devices). It receives "NID_PARAM_MODULE_CHANGE_REQ" (a pair to write).
//
// Threads: the message thread (start-up, the main control's calls, the change request); the
// engine's loop on its threader (connection retries and remote-device discovery); the interface's
// delivery thread, on which received values reach the root module and so the change callback.
// The engine's recursive mutex guards the connection state, both devices and the remote list; the
// library's discovery queries are made without it. The loop's pauses go through a sleep function
// that tests replace.

#include "DeviceControl/GeneratedCode/Engine/Src/RootModule.h"
#include "QZFramework/Notification/NotificationClient.h"
#include "QZFramework/Notification/NotificationHandler.h"
#include "QZFramework/Notification/NotificationReceiveChain.h"
#include "QZFramework/ObjectBase/TaggableObject.h"
#include "QZFramework/ObjectBase/Wrapper.h"
#include "QZFramework/Utilities/Storage/Pair.h"
#include "QZFramework/Utilities/Threading/Mutex.h"
#include "QZFramework/Utilities/Threading/Threader.h"

#include <atomic>
#include <cstdint>

// The text of a descriptor, for the pair payloads.
QZ::StringT<char, unsigned short> ParamDescriptorToString(const QZ::ParamDescriptor& descriptor);

class LRootModuleEngine : public QZ::LNotificationClient, public QZ::LThreadWorker
{
public:
    enum DeviceConnectionState : std::int32_t
    {
        Disconnected = 0,
        Connecting = 1,   // a requested connection is pending and retried
        Reconnecting = 2, // the connection was lost and the device is remembered
        Connected = 3,
    };
    // Payload of one changed value and of a change request.
    using ParamPair = QZ::LPair<QZ::ParamDescriptor, QZ::Variant, &ParamDescriptorToString, QZ::LTaggableObject>;
    // Payload of more than two changed values.
    using ParamList = QZ::LWrapper<QZ::ParamValues, QZ::LRefCountedObject>;
    using SleepFunction = void (*)(std::uint32_t milliseconds);

    static constexpr std::uint32_t kPassPauseMs = 1500;     // between two passes of the loop
    static constexpr std::uint32_t kRemoteWaitMs = 1500;    // a waiting pass's query
    static constexpr std::uint32_t kWaitingPasses = 8;      // waiting passes before a scan
    static constexpr std::uint32_t kStopChecks = 10000;     // StopWorker's checks, 1 ms apart
    static constexpr std::uint32_t kParamCount = LRootModule::kParamCount;

    LRootModuleEngine();
    ~LRootModuleEngine() override;

    QZ_NOTIFICATION_CHAIN_ROOT(LRootModuleEngine, mInitialized.load())
    // Stops the loop, then ends every registration.
    QZ::QZRESULT RemoveContainedReferences() override;
    // The loop: connection retries and remote-device discovery until a stop is requested.
    int Run(const QZ::RCPtr<QZ::LRefCountedObject>& param) override;

    // Builds the model, publishes all values once and connects the default device. 0;
    // 0x80000008 without a handler table; throws "Failed Result" when the change request cannot
    // be registered.
    std::int32_t Initialize(std::int32_t firstParamID);
    // Writes one value to the device: the root's result while connected, else 0x80000008.
    std::int32_t SetParamValue(const QZ::ParamDescriptor& descriptor, const QZ::Variant& value);
    std::int32_t GetParamValue(const QZ::ParamDescriptor& descriptor, QZ::Variant& value);
    std::int32_t GetFirstParamID();
    // Switches remote-device discovery: 0, or the (remembered) failed probe's result.
    std::int32_t EnableDeviceDiscovery(bool enable);
    // The remote devices: as last seen by the loop while discovery is on, else one fresh query.
    std::int32_t GetRemoteDevices(QZ::Array<QZ::Variant>& devices);
    // The root module's connection result; with retry, an available device that does not connect
    // is retried by the loop.
    std::int32_t ConnectDevice(const QZ::Variant& device, bool retry);
    std::int32_t DisconnectDevice();
    DeviceConnectionState GetConnectionState();
    void GetCurrentDevice(QZ::Variant& device);
    void SetReconnectEnabled(bool enable);
    // Whether the device's information record says it is there (byte 252 set).
    bool IsDeviceAvailable(const QZ::Variant& device);
    bool IsCurrentDeviceAvailable();

    // Asks the loop to stop and waits for it (up to 10000 checks 1 ms apart): true when it is idle.
    bool StopWorker();
    // The pause of the loop, of StopWorker and of the interface's remote-list polls (tests replace
    // it); null restores the real one. Set it before Initialize.
    void SetSleepFunction(SleepFunction sleep);

    // The handler of "NID_PARAM_MODULE_CHANGE_REQ": writes the pair. 1.
    QZ::NotificationHandlerResultCode OnParamModuleChangeRequest(const QZ::RCPtr<QZ::LNotificationDistributor>& from,
        const QZ::ConstRCPtr<QZ::LNotification>& notification);
    // The root module's change callback (user data: the engine).
    static void OnParamValuesChanged(void* engine, const QZ::Array<QZ::ParamValue>* changes);

    QZ::RCPtr<LRootModule> GetRootModule() const { return mRootModuleRCPtr; }
    QZ::RCPtr<LDeviceCommunicationInterface> GetDeviceCommunicationInterface() const
    {
        return mDeviceCommunicationRCPtr;
    }

private:
    void OnParamValueChanged(const QZ::ParamDescriptor& descriptor, const QZ::Variant& value);
    void PublishParamValues(const QZ::ParamDescriptors& descriptors);
    void UpdateConnectionState();
    std::int32_t StartWorker();
    void StopWorkerIfIdle();
    // Runs one pass's connection retry (the loop's step for an available current device).
    void RetryConnection();
    void SetRemoteDevices(const QZ::Array<QZ::Variant>& devices);
    void Post(const char* id, const QZ::RCPtr<QZ::LRefCountedObject>& payload);
    void PostConnectionState(DeviceConnectionState state);
    void Sleep(std::uint32_t milliseconds);

    QZ::RCPtr<QZ::LNotificationHandler<LRootModuleEngine>> mNotificationHandlerRCPtr;
    std::atomic<bool> mInitialized;
    bool mLibraryUnavailable;
    // Polled by the loop and by StopWorker from other threads.
    std::atomic<bool> mStopRequested;
    bool mConnectPending;
    std::atomic<bool> mReconnectEnabled;
    std::atomic<bool> mDiscoveryEnabled;
    bool mDiscoveryProbed;
    std::atomic<bool> mConnecting;
    std::int32_t mDiscoveryProbeResult;
    DeviceConnectionState mConnectionState;
    QZ::Array<QZ::Variant> mRemoteDevices;
    QZ::Variant mCurrentDevice;
    QZ::RCPtr<LDeviceCommunicationInterface> mDeviceCommunicationRCPtr;
    QZ::RCPtr<LParamCache> mParamCacheRCPtr;
    QZ::RCPtr<LRootModule> mRootModuleRCPtr;
    QZ::RetriggerableThreader mThreader;
    QZ::Variant mReconnectDevice;
    QZ::Mutex mEngineMutex;
    std::atomic<SleepFunction> mSleep;
};
