/*
 * Implements the device-control interface over a client-library bridge created by Initialize, with
 * a delivery thread that hands received value lists to one receiver. The library's callback
 * OnParamValuesReceived checks its context against a process-wide set of live interfaces, queues a
 * copy and sets a gate event. The gated threader then runs the worker, which calls DeliverQueued
 * to drain the queue under the delivery mutex. Most calls forward to the bridge with the current
 * device, read under the state mutex, and return -1 when no bridge exists.
 * RemoveContainedReferences and the destructor each leave the live set: the first stops and joins
 * the thread, the second disables delivery, disconnects and deletes the bridge, then frees the
 * state.
 */
#include "Panel/Engine/TestAppCommon/DeviceCommunicationInterface.h"

#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/Wrapper.h"
#include "QZFramework/Utilities/Storage/RCPtrQueue.h"
#include "QZFramework/Utilities/Threading/Event.h"
#include "QZFramework/Utilities/Threading/Mutex.h"
#include "QZFramework/Utilities/Threading/Thread.h"
#include "QZFramework/Utilities/Threading/Threader.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

using QZ::ParamDescriptor;
using QZ::RCPtr;
using QZ::Variant;

using ReceivedValues = QZ::LWrapper<QZ::ParamValues, QZ::LRefCountedObject>;

namespace QZ {
// The queue of received value lists waiting for the delivery thread, with its ring.
template class ConstRCPtrArray<ReceivedValues, 256u, 256u>;
template class RCPtrArray<ReceivedValues, 256u, 256u>;
template class RCPtrQueue<ReceivedValues>;
} // namespace QZ

namespace {

constexpr const char* kSourcePath = "Panel/Engine/TestAppCommon/DeviceCommunicationInterface";
// Passed to LogAssertion by RequestParamRanges when no bridge exists.
constexpr int kLineRangesWithoutClient = 523;
constexpr std::int32_t kDeviceCommunicationInterfaceMissing = -1;
constexpr std::int32_t kNotConnected = -3;
constexpr int kDeliveryPriority = 5;

// The interfaces that may still take callbacks. The library can call back on its own thread while
// or after an interface is destroyed; a callback finds its context here (under the lock, which
// the destructor takes to leave) or is dropped.
struct LiveInterfaces
{
    std::mutex lock;
    std::set<const LDeviceCommunicationInterface*> live;
};

LiveInterfaces& GetLiveInterfaces()
{
    static LiveInterfaces* interfaces = new LiveInterfaces(); // never destroyed: callbacks may come during exit
    return *interfaces;
}

void SleepMilliseconds(std::uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Compares entry by entry in order, so the same devices in another order count as a change.
bool SameDeviceLists(const QZ::Array<Variant>& a, const QZ::Array<Variant>& b)
{
    if (a.GetCount() != b.GetCount())
        return false;
    for (std::uint32_t i = 0; i < a.GetCount(); ++i)
        if (!(a.GetAt(i) == b.GetAt(i)))
            return false;
    return true;
}

// The delivery thread's work body: drains the interface's queue each time the gate fires.
class LDeviceCommunicationThreadWorker : public QZ::LThreadWorker
{
public:
    // dynamic_cast yields null when the parameter is not an interface, and then nothing is
    // delivered.
    int Run(const RCPtr<QZ::LRefCountedObject>& param) override
    {
        // The interface outlives this run: its removal of contained references joins the thread.
        auto* owner = dynamic_cast<LDeviceCommunicationInterface*>(param.Get());
        if (owner != nullptr)
            owner->DeliverQueued();
        return 0;
    }
};

} // namespace

struct LDeviceCommunicationInterface::State
{
    QZ::Mutex mStateMutex;
    RCPtr<QZ::LEventGatedThreader> mThreaderRCPtr;
    RCPtr<QZ::LEvent> mGateEventRCPtr;
    QZ::Mutex mQueueMutex;
    // Declared after mQueueMutex so the mutex it is given is already constructed.
    QZ::RCPtrQueue<ReceivedValues> mReceivedValues{&mQueueMutex};
    QZ::Mutex mDeliveryMutex;
    RCPtr<LDeviceCommunicationThreadWorker> mWorkerRCPtr;
    QZ::DeviceControlClientInterface* mClient = nullptr;
    Variant mCurrentDevice;
    // These three are read without any lock by the callback, the delivery thread and the polling
    // loop, hence atomic.
    std::atomic<bool> mReceivingEnabled{false};
    std::atomic<DeviceCommunicationReceiver*> mReceiver{nullptr};
    std::atomic<SleepFunction> mSleep{&SleepMilliseconds};
};

LDeviceCommunicationInterface::LDeviceCommunicationInterface()
    : mState(new State())
{
    mState->mWorkerRCPtr = RCPtr<LDeviceCommunicationThreadWorker>(new LDeviceCommunicationThreadWorker());
    mState->mGateEventRCPtr = RCPtr<QZ::LEvent>(new QZ::LEvent(true));
    mState->mThreaderRCPtr = RCPtr<QZ::LEventGatedThreader>(new QZ::LEventGatedThreader(mState->mGateEventRCPtr,
        mState->mWorkerRCPtr, RCPtr<QZ::LRefCountedObject>(this), QZ::kInfinite, kDeliveryPriority));
    // The threader's reference to this interface must not keep it alive.
    AdjustContainedRefCount(1);
    LiveInterfaces& interfaces = GetLiveInterfaces();
    std::lock_guard<std::mutex> guard(interfaces.lock);
    interfaces.live.insert(this);
}

LDeviceCommunicationInterface::~LDeviceCommunicationInterface()
{
    {
        LiveInterfaces& interfaces = GetLiveInterfaces();
        std::lock_guard<std::mutex> guard(interfaces.lock);
        interfaces.live.erase(this);
    }
    // Waits for a running delivery before the bridge and state go away. CurrentDevice below still
    // needs mState, so mState is deleted last.
    SetReceivingEnabled(false);
    if (mState->mClient != nullptr) {
        mState->mClient->DisconnectDevice(CurrentDevice());
        delete mState->mClient;
        mState->mClient = nullptr;
    }
    mState->mReceiver = nullptr;
    delete mState;
}

QZ::QZRESULT LDeviceCommunicationInterface::RemoveContainedReferences()
{
    {
        LiveInterfaces& interfaces = GetLiveInterfaces();
        std::lock_guard<std::mutex> guard(interfaces.lock);
        interfaces.live.erase(this);
    }
    // Only the first call finds a threader. The move empties the member before the release, so a
    // second call skips the join and the count adjustment.
    if (mState->mThreaderRCPtr) {
        RCPtr<QZ::LEventGatedThreader> threader = std::move(mState->mThreaderRCPtr);
        threader = RCPtr<QZ::LEventGatedThreader>(); // stops and joins the delivery thread
        // Balances the AdjustContainedRefCount(1) of the constructor.
        AdjustContainedRefCount(-1);
    }
    return LRefCountedObject::RemoveContainedReferences();
}

Variant LDeviceCommunicationInterface::CurrentDevice() const
{
    QZ::ScopedMutexLock lock(&mState->mStateMutex);
    return mState->mCurrentDevice;
}

std::int32_t LDeviceCommunicationInterface::Initialize()
{
    // A second call keeps the existing bridge and reports 1.
    if (mState->mClient != nullptr)
        return 1;
    mState->mClient = new QZ::DeviceControlClientInterface(nullptr);
    return 0;
}

std::int32_t LDeviceCommunicationInterface::IsConnected()
{
    return 1;
}

std::int32_t LDeviceCommunicationInterface::EchoConnectionState(std::int64_t echo)
{
    DeviceCommunicationReceiver* receiver = mState->mReceiver;
    if (receiver == nullptr)
        return 0;
    // The receiver is called with no lock of this interface held: the echo reads nothing that
    // mStateMutex guards, and the receiver (the root module) takes its own mutex, which it also
    // holds while it asks for the current device.
    const std::int32_t connected = IsConnected();
    const Variant items[] = {Variant(static_cast<long long>(echo)), Variant(connected != 0)};
    Variant pair;
    pair.SetArray(items, 2);
    const QZ::ParamValue entry(ParamDescriptor(kEchoID), pair);
    QZ::ParamValues list;
    list.Assign(&entry, 1);
    receiver->ReceiveParamValues(list);
    return connected;
}

std::int32_t LDeviceCommunicationInterface::Synchronize()
{
    // Returns only after any holder of the state mutex has let it go; the result is that of the
    // unlock.
    pthread_mutex_lock(&mState->mStateMutex.mMutex);
    return pthread_mutex_unlock(&mState->mStateMutex.mMutex);
}

void LDeviceCommunicationInterface::Start() {}

std::int32_t LDeviceCommunicationInterface::FindDevices(const QZ::Array<GUID>&, QZ::Array<Variant>& devices)
{
    // Fills one default-constructed Variant, replacing whatever the list held.
    devices.SetCount(1);
    return 0;
}

void LDeviceCommunicationInterface::UnpackDevices(const Variant& result, QZ::Array<Variant>& devices)
{
    const std::uint32_t count = result.GetType() == Variant::T_ARRAY ? result.GetListEntryCount() : 0;
    devices.SetCount(count);
    for (std::uint32_t i = 0; i < count; ++i)
        result.GetArrayItem(i, devices.GetAt(i));
}

std::int32_t LDeviceCommunicationInterface::FindRemoteDevices(const QZ::Array<GUID>& filter, QZ::Array<Variant>& devices)
{
    if (mState->mClient == nullptr)
        return kDeviceCommunicationInterfaceMissing;
    Variant result;
    const std::int32_t found = mState->mClient->FindRemoteDevices(filter.GetData(), filter.GetCount(), &result, 1);
    if (found < 0)
        return found;
    UnpackDevices(result, devices);
    return found;
}

std::int32_t LDeviceCommunicationInterface::WaitForRemoteDeviceListChange(const QZ::Array<GUID>& filter,
    QZ::Array<Variant>& devices, std::uint32_t timeoutMs)
{
    if (mState->mClient == nullptr)
        return kDeviceCommunicationInterfaceMissing;
    // A copy is needed because UnpackDevices overwrites devices on every round. With a time-out of
    // 600 ms, queries run at waited = 0, 250, 500 and 750; the fourth returns 1 after three
    // sleeps.
    const QZ::Array<Variant> reference(devices);
    for (std::uint32_t waited = 0;; waited += kRemoteListPollMs) {
        Variant result;
        if (mState->mClient->FindRemoteDevices(filter.GetData(), filter.GetCount(), &result, 0) < 0)
            return QZ::kResultFailed;
        UnpackDevices(result, devices);
        if (!SameDeviceLists(devices, reference))
            return 0;
        if (waited >= timeoutMs)
            return 1;
        // Loaded on each round, so a replacement made during the wait takes effect at the next
        // pause.
        mState->mSleep.load()(kRemoteListPollMs);
    }
}

std::int32_t LDeviceCommunicationInterface::ConnectDevice(const Variant& device)
{
    {
        QZ::ScopedMutexLock lock(&mState->mStateMutex);
        // Stored before the bridge check, so later calls target this device even when -1 is
        // returned here.
        mState->mCurrentDevice = device;
    }
    if (mState->mClient == nullptr)
        return kDeviceCommunicationInterfaceMissing;
    // this is the context the callback later looks up in the live set.
    return mState->mClient->ConnectDevice(device, &LDeviceCommunicationInterface::OnParamValuesReceived, this);
}

std::int32_t LDeviceCommunicationInterface::RequestParamRanges(const QZ::ParamRanges& ranges)
{
    if (mState->mClient == nullptr) {
        QZ::LogAssertion(kSourcePath, kLineRangesWithoutClient);
        return kDeviceCommunicationInterfaceMissing;
    }
    return mState->mClient->RequestParamRanges(CurrentDevice(), ranges);
}

std::int32_t LDeviceCommunicationInterface::RequestParamValues(const QZ::ParamDescriptors& descriptors)
{
    return mState->mClient != nullptr ? mState->mClient->RequestParamValues(CurrentDevice(), descriptors)
                                      : kDeviceCommunicationInterfaceMissing;
}

std::int32_t LDeviceCommunicationInterface::RequestParamValue(const ParamDescriptor& descriptor)
{
    return mState->mClient != nullptr ? mState->mClient->RequestParamValue(CurrentDevice(), &descriptor)
                                      : kDeviceCommunicationInterfaceMissing;
}

std::int32_t LDeviceCommunicationInterface::GetParamRanges(void* a, void* b)
{
    return mState->mClient != nullptr ? mState->mClient->GetParamRanges(CurrentDevice(), a, b)
                                      : kDeviceCommunicationInterfaceMissing;
}

std::int32_t LDeviceCommunicationInterface::GetParamValues(void* a, void* b)
{
    return mState->mClient != nullptr ? mState->mClient->GetParamValues(CurrentDevice(), a, b)
                                      : kDeviceCommunicationInterfaceMissing;
}

std::int32_t LDeviceCommunicationInterface::GetParamValue(const ParamDescriptor& descriptor, Variant& value)
{
    if (mState->mClient != nullptr)
        return mState->mClient->GetParamValue(CurrentDevice(), descriptor, value);
    // Only reached before Initialize. The reserved value is fetched and not used.
    std::uint32_t reserved = 0;
    switch (descriptor.mID) {
    case kConnectedID:
        value = IsConnected() != 0;
        return 0;
    case kDeviceTextID:
        return GetDeviceText(value);
    case kBrandID:
        GetReservedValue(reserved);
        value.SetString(kBrandText);
        return 0;
    case kApplicationNameID:
        GetReservedValue(reserved);
        value.SetString(kApplicationName);
        return 0;
    default:
        return QZ::kResultFailed;
    }
}

std::int32_t LDeviceCommunicationInterface::SetParamValue(const ParamDescriptor& descriptor, const Variant& value)
{
    // A receiver is required first, even for writes that go to the library.
    if (mState->mReceiver.load() == nullptr)
        return QZ::kResultFailed;
    if (descriptor.mID == kEchoID)
        return EchoConnectionState(value.GetInt64()) == 0 ? 1 : 0;
    if (descriptor.mID >= -242 && descriptor.mID <= -240)
        return QZ::kResultFailed;
    if (mState->mClient == nullptr)
        return descriptor.mID == kDeviceTextID ? SetDeviceText(value) : QZ::kResultFailed;
    return mState->mClient->SetParamValue(CurrentDevice(), descriptor, value);
}

std::int32_t LDeviceCommunicationInterface::SetParamValues(void* a)
{
    return mState->mClient != nullptr ? mState->mClient->SetParamValues(CurrentDevice(), a)
                                      : kDeviceCommunicationInterfaceMissing;
}

std::int32_t LDeviceCommunicationInterface::IsDeviceConnected()
{
    return 1;
}

std::int32_t LDeviceCommunicationInterface::GetConnectedDevice(Variant& device)
{
    if (mState->mClient == nullptr)
        return kDeviceCommunicationInterfaceMissing;
    // This class's IsDeviceConnected returns 1, so -3 comes only from an override.
    if (IsDeviceConnected() == 0)
        return kNotConnected;
    device = CurrentDevice();
    return 0;
}

std::int32_t LDeviceCommunicationInterface::DisconnectDevice()
{
    return mState->mClient != nullptr ? mState->mClient->DisconnectDevice(CurrentDevice())
                                      : kDeviceCommunicationInterfaceMissing;
}

std::int32_t LDeviceCommunicationInterface::GetDeviceInfo(const Variant& device, unsigned char* info)
{
    return mState->mClient != nullptr ? mState->mClient->GetDeviceInfo(device, info)
                                      : kDeviceCommunicationInterfaceMissing;
}

std::int32_t LDeviceCommunicationInterface::GetDeviceText(Variant& value)
{
    if (mState->mClient == nullptr)
        return kDeviceCommunicationInterfaceMissing;
    return mState->mClient->GetParamValue(CurrentDevice(), ParamDescriptor(kDeviceTextID), value);
}

std::int32_t LDeviceCommunicationInterface::SetDeviceText(const Variant& value)
{
    if (mState->mClient == nullptr)
        return kDeviceCommunicationInterfaceMissing;
    return mState->mClient->SetParamValue(CurrentDevice(), ParamDescriptor(kDeviceTextID), value);
}

std::int32_t LDeviceCommunicationInterface::GetReservedValue(std::uint32_t& value)
{
    value = 0;
    return 0;
}

void LDeviceCommunicationInterface::SetReceiver(DeviceCommunicationReceiver* receiver)
{
    mState->mReceiver = receiver;
}

DeviceCommunicationReceiver* LDeviceCommunicationInterface::GetReceiver() const
{
    return mState->mReceiver;
}

void LDeviceCommunicationInterface::SetReceivingEnabled(bool enabled)
{
    // The flag is set before the wait, so a delivery run that starts after it drops its lists.
    mState->mReceivingEnabled = enabled;
    if (!enabled) {
        // Returns only once no delivery runs.
        QZ::ScopedMutexLock lock(&mState->mDeliveryMutex);
    }
}

bool LDeviceCommunicationInterface::IsReceivingEnabled() const
{
    return mState->mReceivingEnabled;
}

void LDeviceCommunicationInterface::SetSleepFunction(SleepFunction sleep)
{
    mState->mSleep = sleep != nullptr ? sleep : &SleepMilliseconds;
}

// Holding the live lock through the push and the Set means an interface cannot leave the set
// midway, since its erase takes the same lock.
void LDeviceCommunicationInterface::OnParamValuesReceived(void* context, void*, const Variant* values)
{
    if (context == nullptr || values == nullptr)
        return;
    LiveInterfaces& interfaces = GetLiveInterfaces();
    std::lock_guard<std::mutex> guard(interfaces.lock);
    auto* self = static_cast<const LDeviceCommunicationInterface*>(context);
    if (interfaces.live.count(self) == 0)
        return; // the interface is going away
    // The queue owns a reference-counted copy, independent of the caller's Variant.
    RCPtr<ReceivedValues> copy(new ReceivedValues(QZ::ParamValues(*values)));
    self->mState->mReceivedValues.Push(copy);
    self->mState->mGateEventRCPtr->Set();
}

void LDeviceCommunicationInterface::DeliverQueued()
{
    QZ::ScopedMutexLock lock(&mState->mDeliveryMutex);
    // Every entry is popped, including those that arrive while receiving is disabled or no
    // receiver is set; such entries are discarded, not kept. The receiver is re-read per entry, so
    // a new SetReceiver applies mid-drain.
    while (mState->mReceivedValues.GetCount() != 0) {
        RCPtr<ReceivedValues> values = mState->mReceivedValues.Pop();
        DeviceCommunicationReceiver* receiver = mState->mReceiver;
        if (mState->mReceivingEnabled && receiver != nullptr && values)
            receiver->ReceiveParamValues(*values);
    }
}
