/*
 * Runs the device-control parameter model: Initialize builds the communication interface, the
 * parameter cache and the root module, registers the change-request handler, publishes every value
 * once and connects the first device found. Values the root module reports come in through
 * OnParamValuesChanged and go out as notifications, and change requests go to SetParamValue.
 * ConnectDevice and DisconnectDevice change the current, pending and remembered devices under
 * mEngineMutex, and UpdateConnectionState then works out the state and posts it when it changes.
 * The loop in Run is started by StartWorker and ended by setting mStopRequested; it retries
 * connections and polls the remote-device list while discovery is on.
 */
#include "Panel/Engine/TestAppCommon/RootModuleEngine.h"

#include "Panel/Engine/TestAppCommon/ApplicationAccess.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/DebugTracer.h"
#include "QZFramework/ObjectBase/Exception.h"
#include "QZFramework/ObjectBase/Holder.h"

#include <chrono>
#include <thread>

using QZ::ParamDescriptor;
using QZ::RCPtr;
using QZ::Variant;

namespace {

constexpr const char* kRootModuleEngineSourcePath = "Panel/Engine/TestAppCommon/RootModuleEngine";
// These numbers go, together with the source path, to QZ_ASSERT, LogAssertion and ThrowIfFailed,
// so each logged failure names the check that fired.
constexpr int kLineBusyAtDestruction = 35;
constexpr int kLineRetryUnavailable = 164;
constexpr int kLineRegistration = 237;
constexpr int kLineNoHandlerTable = 273;
constexpr int kLineChangeRequestPayload = 408;
constexpr int kLinePendingUnavailable = 485;
constexpr int kLineRestartTimedOut = 534;

constexpr const char* kTraceNotConnected = "LRootModuleEngine::SetParamValue failed because device is not connected.";
constexpr const char* kTraceWriteFailed = "LRootModuleEngine::SetParamValue failed. - Updating Connection State.";
constexpr int kRootModuleEngineTraceError = 1;

constexpr int kLoopPriority = 5;
constexpr unsigned kInfoRecordSize = 256;
// The record is zero-filled, so a query that leaves this byte unwritten reads as unavailable.
constexpr unsigned kDeviceAvailableByte = 252;

// The default pause; Initialize compares mSleep with this address to tell whether a test has
// replaced it.
void SleepMilliseconds(std::uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Order counts, so [A, B] against [B, A] gives false and Run posts a list change.
bool SameDevices(const QZ::Array<Variant>& a, const QZ::Array<Variant>& b)
{
    if (a.GetCount() != b.GetCount())
        return false;
    for (std::uint32_t i = 0; i < a.GetCount(); ++i)
        if (a.GetAt(i) != b.GetAt(i))
            return false;
    return true;
}

} // namespace

// Only mID is formatted, so two pairs that differ only in mSubKey print the same text.
QZ::StringT<char, unsigned short> ParamDescriptorToString(const ParamDescriptor& descriptor)
{
    return QZ::StringT<char, unsigned short>::Format("ParamID = %d", static_cast<int>(descriptor.mID));
}

// mStopRequested starts true, so StopWorkerIfIdle treats the loop as already stopping until
// StartWorker clears it.
LRootModuleEngine::LRootModuleEngine()
    : mInitialized(false)
    , mLibraryUnavailable(false)
    , mStopRequested(true)
    , mConnectPending(false)
    , mReconnectEnabled(false)
    , mDiscoveryEnabled(false)
    , mDiscoveryProbed(false)
    , mConnecting(false)
    , mDiscoveryProbeResult(0)
    , mConnectionState(Disconnected)
    , mThreader(QZ::StringT<char, unsigned short>())
    , mSleep(&SleepMilliseconds)
{
}

// The loop must already be stopped (see RemoveContainedReferences). Detaching the root first means
// no more change callbacks reach this engine before the threader is killed.
LRootModuleEngine::~LRootModuleEngine()
{
    QZ_ASSERT(!mThreader.IsBusy(), kRootModuleEngineSourcePath, kLineBusyAtDestruction);
    if (mRootModuleRCPtr)
        mRootModuleRCPtr->DetachDeviceCommunication();
    mThreader.Kill();
}

QZ::QZRESULT LRootModuleEngine::RemoveContainedReferences()
{
    // StopWorker's result is ignored; a loop that outlasts every check stays running.
    StopWorker();
    return LNotificationClient::RemoveContainedReferences();
}

void LRootModuleEngine::SetSleepFunction(SleepFunction sleep)
{
    // mSleep is atomic because the loop thread reads it while other threads may set it.
    mSleep = sleep != nullptr ? sleep : &SleepMilliseconds;
    // Before Initialize there is no interface; Initialize forwards a replaced function itself.
    if (mDeviceCommunicationRCPtr)
        mDeviceCommunicationRCPtr->SetSleepFunction(sleep);
}

void LRootModuleEngine::Sleep(std::uint32_t milliseconds)
{
    // The function is loaded on every call, so a replacement applies from the loop's next pause.
    mSleep.load()(milliseconds);
}

std::int32_t LRootModuleEngine::Initialize(std::int32_t firstParamID)
{
    if (!mNotificationHandlerRCPtr)
        mNotificationHandlerRCPtr = RCPtr<QZ::LNotificationHandler<LRootModuleEngine>>(
            new QZ::LNotificationHandler<LRootModuleEngine>(this));
    // Nothing else is built when the handler is missing, and mInitialized stays false.
    if (!mNotificationHandlerRCPtr) {
        QZ::LogAssertion(kRootModuleEngineSourcePath, kLineNoHandlerTable);
        return QZ::kResultFailed;
    }
    const RCPtr<QZ::LNotificationDistributor> center(QZ::ApplicationAccess::GetApplicationNotificationCenter());
    // ThrowIfFailed throws when registration fails, before any device object exists.
    QZ::ThrowIfFailed(mNotificationHandlerRCPtr->AddHandler(&LRootModuleEngine::OnParamModuleChangeRequest, center,
                          QZ::NID_PARAM_MODULE_CHANGE_REQ, 0),
        kRootModuleEngineSourcePath, kLineRegistration);

    mDeviceCommunicationRCPtr = RCPtr<LDeviceCommunicationInterface>(new LDeviceCommunicationInterface());
    // Only a replaced function is forwarded; with the default, the interface keeps its own pause.
    if (mSleep.load() != &SleepMilliseconds)
        mDeviceCommunicationRCPtr->SetSleepFunction(mSleep.load());
    mParamCacheRCPtr = RCPtr<LParamCache>(new LParamCache(kParamCount));
    QZ::Array<Variant> devices;
    // A negative result marks the library unavailable: the root is created in that mode, no device
    // is searched for and none is connected.
    mLibraryUnavailable = mDeviceCommunicationRCPtr->Initialize() < 0;
    if (!mLibraryUnavailable)
        mDeviceCommunicationRCPtr->FindDevices(QZ::Array<GUID>(), devices);

    mRootModuleRCPtr = LRootModule::Create(mLibraryUnavailable);
    // The engine is the callback's user data, so values received on the delivery thread arrive at
    // OnParamValuesChanged with this pointer.
    mRootModuleRCPtr->AttachDeviceCommunication(&LRootModuleEngine::OnParamValuesChanged, this, mParamCacheRCPtr,
        mDeviceCommunicationRCPtr, firstParamID);
    mInitialized = true;

    // Every value once, so that the views start from the model's state.
    QZ::Array<ParamDescriptor> all;
    // The ids run from firstParamID up; with firstParamID 1000 and kParamCount 3 they are 1000,
    // 1001 and 1002.
    all.SetCount(kParamCount);
    for (std::uint32_t i = 0; i < kParamCount; ++i)
        all.GetAt(i).mID = firstParamID + static_cast<std::int32_t>(i);
    PublishParamValues(QZ::ParamDescriptors(all.GetData(), kParamCount));

    // Connecting comes after publishing, so the views hold the model's values first. Only the
    // first device found is tried, and it is not retried.
    if (!mLibraryUnavailable && devices.GetCount() != 0)
        ConnectDevice(devices.GetAt(0), false);
    return QZ::kResultOk;
}

// Each value is read from the root module and then sent down the same path as the root's change
// callback.
void LRootModuleEngine::PublishParamValues(const QZ::ParamDescriptors& descriptors)
{
    const unsigned count = descriptors.GetListEntryCount();
    QZ::Array<QZ::ParamValue> values;
    values.SetCount(count);
    for (unsigned i = 0; i < count; ++i) {
        QZ::ParamValue& entry = values.GetAt(i);
        ParamDescriptor descriptor;
        if (descriptors.GetDescriptor(i, descriptor) < 0)
            continue; // keeps id -1
        entry.mID = descriptor.mID;
        entry.mSubKey = descriptor.mSubKey;
        mRootModuleRCPtr->GetDeviceParamValue(descriptor, entry.mValue);
    }
    OnParamValuesChanged(this, &values);
}

// Static so the root module can call it; this may run on the interface's delivery thread.
void LRootModuleEngine::OnParamValuesChanged(void* engine, const QZ::Array<QZ::ParamValue>* changes)
{
    auto* self = static_cast<LRootModuleEngine*>(engine);
    if (self == nullptr || changes == nullptr)
        return;
    const std::uint32_t count = changes->GetCount();
    // The threshold batches posts: three changes give one ParamList notification, while two give
    // two ParamPair notifications.
    if (count > 2) {
        RCPtr<ParamList> list(new ParamList());
        list->Assign(changes->GetData(), count);
        self->Post(QZ::NID_PARAM_MODULE_STATE_CHANGE, RCPtr<QZ::LRefCountedObject>(list));
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const QZ::ParamValue& change = changes->GetAt(i);
        self->OnParamValueChanged(change, change.mValue);
    }
}

void LRootModuleEngine::OnParamValueChanged(const ParamDescriptor& descriptor, const Variant& value)
{
    Post(QZ::NID_PARAM_MODULE_STATE_CHANGE, RCPtr<QZ::LRefCountedObject>(new ParamPair(descriptor, value)));
}

void LRootModuleEngine::Post(const char* id, const RCPtr<QZ::LRefCountedObject>& payload)
{
    // With no center the notification is dropped without any error.
    const RCPtr<QZ::LNotificationCenter> center = QZ::ApplicationAccess::GetApplicationNotificationCenter();
    if (center)
        center->PostNewNotification(id, payload);
}

void LRootModuleEngine::PostConnectionState(DeviceConnectionState state)
{
    RCPtr<QZ::LHolder<DeviceConnectionState>> holder(new QZ::LHolder<DeviceConnectionState>());
    *holder->mValue = state;
    Post(QZ::NID_DEVICE_CONNECTION_STATE_CHANGE, RCPtr<QZ::LRefCountedObject>(holder));
}

QZ::NotificationHandlerResultCode LRootModuleEngine::OnParamModuleChangeRequest(
    const RCPtr<QZ::LNotificationDistributor>&, const QZ::ConstRCPtr<QZ::LNotification>& notification)
{
    // A null notification or a payload that is not a ParamPair logs an assertion; the handler
    // returns 1 in both cases.
    const auto* pair = notification ? dynamic_cast<const ParamPair*>(notification->GetPayload().Get()) : nullptr;
    if (pair == nullptr) {
        QZ::LogAssertion(kRootModuleEngineSourcePath, kLineChangeRequestPayload);
        return 1;
    }
    // The write's result is not returned; SetParamValue traces failures and updates the state
    // itself.
    SetParamValue(pair->mKey, pair->mValue);
    return 1;
}

std::int32_t LRootModuleEngine::SetParamValue(const ParamDescriptor& descriptor, const Variant& value)
{
    // Only Connected accepts writes; Connecting and Reconnecting refuse them, just like
    // Disconnected.
    if (GetConnectionState() != Connected || !mRootModuleRCPtr) {
        QZ::gDebugTracer.TraceLine(kRootModuleEngineTraceError, "%s", kTraceNotConnected);
        return QZ::kResultFailed;
    }
    const std::int32_t result = mRootModuleRCPtr->SetDeviceParamValue(descriptor, value);
    if (result < 0) {
        QZ::gDebugTracer.TraceLine(kRootModuleEngineTraceError, "%s", kTraceWriteFailed);
        // A failed write works the state out again, which may post Reconnecting or Disconnected.
        UpdateConnectionState();
    }
    return result;
}

std::int32_t LRootModuleEngine::GetParamValue(const ParamDescriptor& descriptor, Variant& value)
{
    if (!mRootModuleRCPtr) {
        // The value is cleared, so the caller never keeps stale contents on failure.
        value.Clear();
        return QZ::kResultFailed;
    }
    return mRootModuleRCPtr->GetDeviceParamValue(descriptor, value);
}

std::int32_t LRootModuleEngine::GetFirstParamID()
{
    // Before Initialize there is no root module, so this gives 0.
    return mRootModuleRCPtr ? mRootModuleRCPtr->GetFirstParamID() : 0;
}

bool LRootModuleEngine::IsDeviceAvailable(const Variant& device)
{
    // A cleared device (T_NONE) or a missing interface reads as unavailable without asking the
    // library.
    if (device.GetType() == Variant::T_NONE || !mDeviceCommunicationRCPtr)
        return false;
    unsigned char info[kInfoRecordSize] = {};
    if (mDeviceCommunicationRCPtr->GetDeviceInfo(device, info) < 0)
        return false;
    return info[kDeviceAvailableByte] != 0;
}

bool LRootModuleEngine::IsCurrentDeviceAvailable()
{
    QZ::ScopedMutexLock lock(&mEngineMutex);
    return IsDeviceAvailable(mCurrentDevice);
}

LRootModuleEngine::DeviceConnectionState LRootModuleEngine::GetConnectionState()
{
    QZ::ScopedMutexLock lock(&mEngineMutex);
    return mConnectionState;
}

void LRootModuleEngine::GetCurrentDevice(Variant& device)
{
    QZ::ScopedMutexLock lock(&mEngineMutex);
    device = mCurrentDevice;
}

// The flag is written without the lock. Turning it off forgets the remembered device only while
// the loop is busy, so the loop's next retry has nothing to reconnect.
void LRootModuleEngine::SetReconnectEnabled(bool enable)
{
    mReconnectEnabled = enable;
    if (!enable && mThreader.IsBusy()) {
        QZ::ScopedMutexLock lock(&mEngineMutex);
        mReconnectDevice.Clear();
    }
}

void LRootModuleEngine::UpdateConnectionState()
{
    QZ::ScopedMutexLock lock(&mEngineMutex);
    DeviceConnectionState state = Disconnected;
    // Priority order: the interface reporting a connection wins, then a pending request
    // (Connecting), then Reconnecting when reconnection is on, the device is still available and a
    // device is remembered; anything else is Disconnected.
    if (mDeviceCommunicationRCPtr && mDeviceCommunicationRCPtr->IsDeviceConnected() != 0) {
        state = Connected;
    } else if (mConnectPending) {
        QZ_ASSERT(IsDeviceAvailable(mCurrentDevice), kRootModuleEngineSourcePath, kLinePendingUnavailable);
        state = Connecting;
    } else if (mReconnectEnabled && IsDeviceAvailable(mCurrentDevice)) {
        // The drop from Connected is when the device is remembered. For example, the link breaks
        // while the device is still listed and reconnection is on: mReconnectDevice takes the
        // current device and the state becomes Reconnecting.
        if (mConnectionState == Connected)
            mReconnectDevice = mCurrentDevice;
        state = mReconnectDevice.GetType() != Variant::T_NONE ? Reconnecting : Disconnected;
    }
    // The state is posted only when it changes, so the loop's repeated calls post nothing when it
    // stays the same. The post happens under the lock.
    if (state != mConnectionState) {
        mConnectionState = state;
        PostConnectionState(state);
    }
}

std::int32_t LRootModuleEngine::DisconnectDevice()
{
    std::int32_t result = QZ::kResultFailed;
    {
        QZ::ScopedMutexLock lock(&mEngineMutex);
        // Clearing the pending flag and both devices leaves the loop's RetryConnection nothing to
        // reconnect.
        mConnectPending = false;
        mReconnectDevice.Clear();
        mCurrentDevice.Clear();
        // Through the root, which forgets the writes still waiting for the unit's report.
        if (mRootModuleRCPtr)
            result = mRootModuleRCPtr->DisconnectDevice();
        else if (mDeviceCommunicationRCPtr)
            result = mDeviceCommunicationRCPtr->DisconnectDevice();
    }
    // Inside ConnectDevice these steps are deferred to its end, so no intermediate Disconnected
    // state is posted during the switch.
    if (!mConnecting) {
        UpdateConnectionState();
        StopWorkerIfIdle();
    }
    return result;
}

std::int32_t LRootModuleEngine::ConnectDevice(const Variant& device, bool retry)
{
    if (!mRootModuleRCPtr)
        return QZ::kResultFailed;
    // While set, this also keeps StopWorkerIfIdle from ending the loop in the middle of the
    // switch.
    mConnecting = true;
    DisconnectDevice();
    std::int32_t result;
    {
        QZ::ScopedMutexLock lock(&mEngineMutex);
        result = mRootModuleRCPtr->ConnectDevice(device);
        // On success, the loop starts only for an available device. On failure without retry, the
        // device is forgotten. With retry and an available device, the connection is marked
        // pending for the loop. Otherwise an assertion is logged and the current device stays
        // cleared by DisconnectDevice.
        if (result >= 0) {
            mCurrentDevice = device;
            if (IsDeviceAvailable(device))
                StartWorker();
        } else if (!retry) {
            mCurrentDevice.Clear();
        } else if (IsDeviceAvailable(device)) {
            mConnectPending = true;
            mCurrentDevice = device;
            StartWorker();
        } else {
            QZ::LogAssertion(kRootModuleEngineSourcePath, kLineRetryUnavailable);
        }
    }
    mConnecting = false;
    UpdateConnectionState();
    StopWorkerIfIdle();
    return result;
}

std::int32_t LRootModuleEngine::StartWorker()
{
    // A running loop that is not stopping gives 1. One that was asked to stop but is still busy is
    // waited for before a new run is triggered.
    if (mThreader.IsBusy()) {
        if (!mStopRequested)
            return 1;
        if (!StopWorker()) {
            QZ::LogAssertion(kRootModuleEngineSourcePath, kLineRestartTimedOut);
            return QZ::kResultFailed;
        }
    }
    mStopRequested = false;
    // The threader holds the engine as its worker; Run offsets that reference with
    // AdjustContainedRefCount.
    mThreader.Trigger(RCPtr<QZ::LThreadWorker>(this), RCPtr<QZ::LRefCountedObject>(), kLoopPriority);
    return QZ::kResultOk;
}

bool LRootModuleEngine::StopWorker()
{
    if (!mThreader.IsBusy())
        return true;
    mStopRequested = true;
    // With the real pause this waits up to about 10 seconds; a test pause can make it instant.
    for (std::uint32_t check = 0; check < kStopChecks; ++check) {
        if (!mThreader.IsBusy())
            return true;
        Sleep(1);
    }
    // One last check after the final pause.
    return !mThreader.IsBusy();
}

void LRootModuleEngine::StopWorkerIfIdle()
{
    // This only asks the loop to stop and does not wait. Discovery being on, or a connection
    // switch under way, keeps the loop running.
    if (!mThreader.IsBusy() || mStopRequested || mDiscoveryEnabled || mConnecting)
        return;
    const DeviceConnectionState state = GetConnectionState();
    // Connecting and Reconnecting keep the loop for retries. Disconnected, or Connected with a
    // device that is no longer available, leave it nothing to do.
    if (state == Disconnected || (state == Connected && !IsCurrentDeviceAvailable()))
        mStopRequested = true;
}

std::int32_t LRootModuleEngine::EnableDeviceDiscovery(bool enable)
{
    if (mDiscoveryEnabled == enable)
        return QZ::kResultOk;
    mDiscoveryEnabled = enable;
    if (!enable) {
        StopWorkerIfIdle();
        return QZ::kResultOk;
    }
    // The probe runs once per engine with a zero wait. Its result is remembered, so a failed probe
    // turns discovery back off on every later enable.
    if (!mDiscoveryProbed) {
        QZ::Array<Variant> devices;
        mDiscoveryProbeResult = mDeviceCommunicationRCPtr
            ? mDeviceCommunicationRCPtr->WaitForRemoteDeviceListChange(QZ::Array<GUID>(), devices, 0)
            : QZ::kResultFailed;
        mDiscoveryProbed = true;
    }
    if (mDiscoveryProbeResult < 0)
        mDiscoveryEnabled = false;
    else
        StartWorker();
    return mDiscoveryProbeResult;
}

std::int32_t LRootModuleEngine::GetRemoteDevices(QZ::Array<Variant>& devices)
{
    // With discovery on, the loop's last list is returned without querying the library.
    if (mDiscoveryEnabled) {
        QZ::ScopedMutexLock lock(&mEngineMutex);
        devices = mRemoteDevices;
        return QZ::kResultOk;
    }
    if (!mDeviceCommunicationRCPtr)
        return QZ::kResultFailed;
    QZ::Array<Variant> fresh;
    const std::int32_t result = mDeviceCommunicationRCPtr->WaitForRemoteDeviceListChange(QZ::Array<GUID>(), fresh, 0);
    QZ::ScopedMutexLock lock(&mEngineMutex);
    mRemoteDevices = fresh;
    // The caller gets the list it asked for, not only the result.
    devices = fresh;
    // A negative result is passed through; every other result becomes kResultOk.
    return result < 0 ? result : QZ::kResultOk;
}

void LRootModuleEngine::SetRemoteDevices(const QZ::Array<Variant>& devices)
{
    {
        QZ::ScopedMutexLock lock(&mEngineMutex);
        // The list is copied under the lock but posted outside it. The payload carries only the
        // count, so listeners call GetRemoteDevices for the entries.
        mRemoteDevices = devices;
    }
    RCPtr<QZ::LHolder<unsigned int>> holder(new QZ::LHolder<unsigned int>());
    *holder->mValue = devices.GetCount();
    Post(QZ::NID_REMOTE_DEVICE_LIST_CHANGE, RCPtr<QZ::LRefCountedObject>(holder));
}

void LRootModuleEngine::RetryConnection()
{
    // Run first, so a dropped connection becomes Reconnecting before the retry picks a device.
    UpdateConnectionState();
    QZ::ScopedMutexLock lock(&mEngineMutex);
    if (mConnectionState != Connecting && mConnectionState != Reconnecting)
        return;
    const bool pending = mConnectionState == Connecting;
    // Connecting retries the current device; Reconnecting retries the remembered one.
    const Variant device = pending ? mCurrentDevice : mReconnectDevice;
    // A failed attempt leaves the state unchanged for the next pass.
    if (device.GetType() == Variant::T_NONE || mRootModuleRCPtr->ConnectDevice(device) < 0)
        return;
    if (pending)
        mConnectPending = false;
    else
        mReconnectDevice.Clear();
    // Set directly under the lock rather than through UpdateConnectionState; the post happens
    // while the lock is held.
    mConnectionState = Connected;
    PostConnectionState(Connected);
}

int LRootModuleEngine::Run(const RCPtr<QZ::LRefCountedObject>&)
{
    // The threader's reference to the engine must not keep it alive.
    AdjustContainedRefCount(1);
    RCPtr<QZ::LNotificationCenter> center = QZ::ApplicationAccess::GetApplicationNotificationCenter();
    std::uint32_t passes = 0;
    bool scanAgain = false;
    QZ::Array<Variant> devices;
    // Without a center the loop never runs. Each pass retries an available current device; without
    // discovery it only pauses.
    while (center && !mStopRequested) {
        if (IsCurrentDeviceAvailable())
            RetryConnection();
        if (!mDiscoveryEnabled) {
            Sleep(kPassPauseMs);
            continue;
        }
        // Eight waiting passes (passes 0 to 7), each waiting up to kRemoteWaitMs, are followed by
        // a full scan once passes reaches 8, which resets the count.
        if (passes >= kWaitingPasses || scanAgain) {
            devices.SetCount(0);
            const std::int32_t result = mDeviceCommunicationRCPtr->FindRemoteDevices(QZ::Array<GUID>(), devices);
            // A stop requested during the scan ends the loop without publishing.
            if (mStopRequested)
                break;
            if (result < 0) {
                // The library failed: the list stays as it was and the scan comes again.
                Sleep(kPassPauseMs);
                continue;
            }
            // A result of 1 makes the next pass scan again instead of waiting.
            scanAgain = result == 1;
            bool changed;
            {
                QZ::ScopedMutexLock lock(&mEngineMutex);
                changed = !SameDevices(devices, mRemoteDevices);
            }
            if (changed)
                SetRemoteDevices(devices);
            Sleep(kPassPauseMs);
            passes = 0;
        } else {
            ++passes;
            {
                QZ::ScopedMutexLock lock(&mEngineMutex);
                // The wait starts from the current list; only a result of 0 publishes the list it
                // hands back.
                devices = mRemoteDevices;
            }
            const std::int32_t result =
                mDeviceCommunicationRCPtr->WaitForRemoteDeviceListChange(QZ::Array<GUID>(), devices, kRemoteWaitMs);
            if (!mStopRequested && result == 0)
                SetRemoteDevices(devices);
        }
    }
    // The center is released before the contained count is restored.
    center = RCPtr<QZ::LNotificationCenter>();
    AdjustContainedRefCount(-1);
    return 0;
}
