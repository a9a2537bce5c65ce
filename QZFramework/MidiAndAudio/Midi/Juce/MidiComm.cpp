#include "QZFramework/MidiAndAudio/Midi/Juce/MidiComm.h"

#include "QZFramework/Notification/Notification.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/Utilities/Storage/ReuseAllocator.h"

#include <atomic>

namespace QZ {

namespace {

constexpr int kPoolThreadCount = 1;
constexpr int kPoolQueuePriority = 7;
constexpr int kCaptureJobPriority = 5;
// 512 KB: thousands of short messages, a system-exclusive message of up to about 512 KB.
constexpr std::uint32_t kCaptureRingSlots = 8192;

using CapturePayloadPool = ReuseAllocator<LMidiCaptureNotificationData, 4>;

CapturePayloadPool& PayloadPool()
{
    return GetReusePool<LMidiCaptureNotificationData, 4, true>();
}

// Never 0, which stands for "no port".
std::uint32_t NextCapturePortID()
{
    static std::atomic<std::uint32_t> counter{0};
    std::uint32_t id = 0;
    while (id == 0)
        id = counter.fetch_add(1, std::memory_order_relaxed) + 1;
    return id;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Payload

void* LMidiCaptureNotificationData::operator new(std::size_t size)
{
    return PayloadPool().Allocate(size);
}

void LMidiCaptureNotificationData::operator delete(void* block)
{
    PayloadPool().Free(block);
}

std::uint32_t LMidiCaptureNotificationData::GetPoolBlockCount()
{
    return PayloadPool().GetBlockCount();
}

std::uint32_t LMidiCaptureNotificationData::GetPoolFreeCount()
{
    return PayloadPool().GetFreeCount();
}

// ---------------------------------------------------------------------------------------------
// Interface: filters and distribution

LMidiCommInterface::~LMidiCommInterface() = default;

std::uint32_t LMidiCommInterface::GetCapturePortID(const RCPtr<LRefCountedObject>& port)
{
    const auto* capturePort = port.Get() != nullptr ? dynamic_cast<const LMidiCapturePort*>(port.Get()) : nullptr;
    return capturePort != nullptr ? capturePort->GetPortID() : 0;
}

std::int32_t LMidiCommInterface::FindFilterEntry(const LNotificationClient* client) const
{
    for (std::uint32_t i = 0; i < mFilters.GetCount(); ++i)
        if (mFilters.GetAt(i).client == client)
            return static_cast<std::int32_t>(i);
    return -1;
}

RCPtr<LIMidiFilter> LMidiCommInterface::GetMidiFilter(const RCPtr<LNotificationClient>& client)
{
    ScopedMutexLock lock(&mFilterMutex);
    const std::int32_t index = FindFilterEntry(client.Get());
    if (index < 0)
        return RCPtr<LIMidiFilter>();
    return RCPtr<LIMidiFilter>(mFilters.GetAt(static_cast<std::uint32_t>(index)).filter->CreateCopy());
}

QZRESULT LMidiCommInterface::SetMidiFilter(const RCPtr<LNotificationClient>& client, const RCPtr<LIMidiFilter>& filter)
{
    RCPtr<LIMidiFilter> copy;
    if (filter.Get() != nullptr)
        copy = RCPtr<LIMidiFilter>(filter->CreateCopy());
    RCPtr<LIMidiFilter> replaced; // released after the lock
    ScopedMutexLock lock(&mFilterMutex);
    const std::int32_t index = FindFilterEntry(client.Get());
    if (index >= 0) {
        MidiFilterEntry& entry = mFilters.GetAt(static_cast<std::uint32_t>(index));
        replaced = entry.filter;
        if (copy.Get() != nullptr)
            entry.filter = copy;
        else
            mFilters.RemoveItems(static_cast<std::uint32_t>(index), 1);
    } else if (copy.Get() != nullptr) {
        MidiFilterEntry entry;
        entry.client = client.Get();
        entry.filter = copy;
        mFilters.Append(entry);
    }
    return kResultOk;
}

std::uint32_t LMidiCommInterface::GetFilterEntryCount()
{
    ScopedMutexLock lock(&mFilterMutex);
    return mFilters.GetCount();
}

void LMidiCommInterface::RemoveMidiFilterOf(const LNotificationClient* client)
{
    RCPtr<LIMidiFilter> removed; // released after the lock
    ScopedMutexLock lock(&mFilterMutex);
    const std::int32_t index = FindFilterEntry(client);
    if (index < 0)
        return;
    removed = mFilters.GetAt(static_cast<std::uint32_t>(index)).filter;
    mFilters.RemoveItems(static_cast<std::uint32_t>(index), 1);
}

bool LMidiCommInterface::IsAcceptedBy(const LNotificationClient* client, const MidiMessage& message)
{
    ScopedMutexLock lock(&mFilterMutex);
    const std::int32_t index = FindFilterEntry(client);
    if (index < 0)
        return true;
    return mFilters.GetAt(static_cast<std::uint32_t>(index)).filter->IsAccepted(message.GetData(), message.GetCount());
}

QZRESULT LMidiCommInterface::DistributeCapturedData(const RCPtr<LMidiCaptureNotificationData>& data)
{
    static const char* const capturedId = InternNotificationId(NID_MIDI_DATA_CAPTURED);
    RCPtr<LNotificationClientPool> pool = FindClientPool(capturedId);
    if (pool.Get() == nullptr || data.Get() == nullptr)
        return 1;

    RCPtr<LNotification> notification;
    const RCPtr<LNotificationDistributor> from(this);
    std::int32_t index = pool->GetRegistrationCount();
    while (index - 1 >= 0) {
        const std::int32_t at = index - 1;
        // The client's address serves only as the key of its filter: the delivery below takes its
        // own reference, and skips a client that left meanwhile.
        const LNotificationClient* client = nullptr;
        {
            ScopedMutexLock lock(&pool->GetMutex());
            const std::int32_t count = pool->GetRegistrationCount();
            if (at >= count) {
                index = count; // clients left meanwhile: go on from the new last one
                continue;
            }
            client = pool->GetRegistrationAt(at)->GetClient().Get();
        }
        if (!IsAcceptedBy(client, data->mMessage)) {
            index = at;
            continue;
        }
        if (notification.Get() == nullptr)
            notification = LNotification::Create(capturedId, RCPtr<LRefCountedObject>(data));
        index = pool->DeliverToClientAt(from, at, notification);
    }
    return kResultOk;
}

// ---------------------------------------------------------------------------------------------
// Ports

LMidiCapturePort::LMidiCapturePort(const StringT<char, unsigned short>& name, LMidiComm* service)
    : mName(name)
    , mServiceRCPtr(service)
    , mPortID(NextCapturePortID())
{
    if (service != nullptr)
        service->AddCapturePortName(mPortID, mName);
}

LMidiCapturePort::~LMidiCapturePort()
{
    CloseDevice();
    if (mServiceRCPtr.Get() != nullptr)
        mServiceRCPtr->RetireCapturePortName(mPortID);
}

QZRESULT LMidiCapturePort::RemoveContainedReferences()
{
    if (mServiceRCPtr.Get() != nullptr && mServiceRCPtr->RemoveCapturePort(this) >= 0)
        AdjustContainedRefCount(-1);
    return LRefCountedObject::RemoveContainedReferences();
}

bool LMidiCapturePort::IsConnected() const
{
    return mInput != nullptr && mInput->IsConnected();
}

bool LMidiCapturePort::OpenDevice()
{
    CloseDevice();
    mInput = GetMidiPortProvider()->OpenInput(mName, this);
    if (mInput == nullptr)
        return false;
    mInput->Start();
    return true;
}

void LMidiCapturePort::CloseDevice()
{
    if (mInput == nullptr)
        return;
    mInput->Stop();
    mInput.reset();
}

void LMidiCapturePort::OnMidiInput(const unsigned char* bytes, std::uint32_t count, double timeStampSeconds)
{
    mServiceRCPtr->CaptureMessage(mPortID, static_cast<std::uint32_t>(timeStampSeconds * 1000.0), bytes, count);
}

LMidiRenderPort::LMidiRenderPort(const StringT<char, unsigned short>& name, LMidiComm* service)
    : mName(name)
    , mServiceRCPtr(service)
{
}

LMidiRenderPort::~LMidiRenderPort()
{
    CloseDevice();
}

QZRESULT LMidiRenderPort::RemoveContainedReferences()
{
    if (mServiceRCPtr.Get() != nullptr && mServiceRCPtr->RemoveRenderPort(this) >= 0)
        AdjustContainedRefCount(-1);
    return LRefCountedObject::RemoveContainedReferences();
}

bool LMidiRenderPort::IsConnected() const
{
    std::lock_guard<std::mutex> lock(mOutputMutex);
    return mOutput != nullptr && mOutput->IsConnected();
}

bool LMidiRenderPort::OpenDevice()
{
    // Swapped with the device in use, which then closes after the lock: senders on other threads
    // do not wait for a device close.
    std::unique_ptr<IMidiOutputDevice> output = GetMidiPortProvider()->OpenOutput(mName);
    std::lock_guard<std::mutex> lock(mOutputMutex);
    mOutput.swap(output);
    return mOutput != nullptr;
}

void LMidiRenderPort::CloseDevice()
{
    // The device closes after the lock (see OpenDevice).
    std::unique_ptr<IMidiOutputDevice> closing;
    std::lock_guard<std::mutex> lock(mOutputMutex);
    mOutput.swap(closing);
}

QZRESULT LMidiRenderPort::Send(const void* bytes, std::uint32_t count)
{
    std::lock_guard<std::mutex> lock(mOutputMutex);
    if (mOutput == nullptr)
        return kResultFailed;
    mOutput->SendNow(static_cast<const unsigned char*>(bytes), count);
    return kResultOk;
}

// ---------------------------------------------------------------------------------------------
// Service

RCPtr<LMidiComm> LMidiComm::Create()
{
    return RCPtr<LMidiComm>(new LMidiComm());
}

RCPtr<LMidiCommInterface> CreateMidiCommInterface()
{
    return RCPtr<LMidiCommInterface>(LMidiComm::Create());
}

LMidiComm::LMidiComm()
    : mThreadPoolRCPtr(new LThreadPool(kPoolThreadCount, kPoolQueuePriority))
    , mCaptured(kCaptureRingSlots)
{
}

LMidiComm::~LMidiComm()
{
    mThreadPoolRCPtr->Shutdown();
    mThreadPoolRCPtr = RCPtr<LThreadPool>();
}

StringT<char, unsigned short> LMidiComm::ToString() const
{
    static const StringT<char, unsigned short>* const name = new StringT<char, unsigned short>("LMidiComm");
    return *name;
}

void LMidiComm::CaptureMessage(std::uint32_t portID, std::uint32_t timeStamp, const unsigned char* bytes,
    std::uint32_t count)
{
    if (!mCaptured.Push(portID, timeStamp, bytes, count)) {
        mLostCaptures.fetch_add(1, std::memory_order_relaxed);
        return; // a job is pending: the ring fills only while it waits
    }
    // The exchange orders the message before the flag: the pool thread clears the flag before it
    // looks at the ring a last time, so either it sees the message or this thread sees the flag
    // cleared and queues a job.
    if (!mDrainQueued.exchange(true, std::memory_order_acq_rel))
        mThreadPoolRCPtr->QueueWork(RCPtr<LThreadWorker>(this), RCPtr<LRefCountedObject>(), kCaptureJobPriority);
}

int LMidiComm::Run(const RCPtr<LRefCountedObject>& param)
{
    if (param.Get() != nullptr)
        return DistributeCapturedData(RCPtr<LMidiCaptureNotificationData>(param));
    DistributeCaptured();
    return kResultOk;
}

void LMidiComm::DistributeCaptured()
{
    // The notifications of a burst go back to their pool together.
    LNotification::RecycleBatch recycleBatch;
    for (;;) {
        RCPtr<LMidiCaptureNotificationData> data;
        const auto take = [this, &data](const CapturedMidiRing::Message& message) {
            // A payload that no receiver kept is filled anew for the next message: nobody else
            // can reach it any more, and its port name is usually the one it holds already.
            if (data.Get() == nullptr || data->IsShared())
                data = RCPtr<LMidiCaptureNotificationData>(new LMidiCaptureNotificationData());
            data->mCapturePortID = message.portID;
            data->mPortName = CapturePortName(message.portID);
            data->mTimeStamp = message.timeStamp;
            data->mMessage.SetBytes(message.bytes, message.count);
        };
        while (mCaptured.Pop(take))
            DistributeCapturedData(data);
        data = RCPtr<LMidiCaptureNotificationData>();
        if (mRetiredPortNames.load(std::memory_order_acquire) != 0)
            ForgetRetiredPortNames();
        mDrainQueued.exchange(false, std::memory_order_acq_rel);
        // A message published before the flag was cleared is seen here; one published after it
        // queues a job of its own.
        if (!mCaptured.HasPublished() || mDrainQueued.exchange(true, std::memory_order_acq_rel))
            return;
    }
}

void LMidiComm::AddCapturePortName(std::uint32_t portID, const StringT<char, unsigned short>& name)
{
    ScopedMutexLock lock(&mPortNameMutex);
    mPortNames.push_back({portID, name, false, 0});
}

void LMidiComm::RetireCapturePortName(std::uint32_t portID)
{
    ScopedMutexLock lock(&mPortNameMutex);
    for (CapturePortNameEntry& entry : mPortNames) {
        if (entry.portID != portID || entry.retired)
            continue;
        // The device is stopped: every message of the port has claimed its slots by now.
        const std::uint64_t claimed = mCaptured.GetClaimedPosition();
        if (mCaptured.GetReadPosition() >= claimed) {
            // all distributed (the pool thread's last lookup may keep its own copy of the name)
            mPortNames.erase(mPortNames.begin() + (&entry - mPortNames.data()));
            return;
        }
        entry.retired = true;
        entry.retiredAt = claimed;
        mRetiredPortNames.fetch_add(1, std::memory_order_release);
        return;
    }
}

std::uint32_t LMidiComm::GetCapturePortNameCount()
{
    ScopedMutexLock lock(&mPortNameMutex);
    return static_cast<std::uint32_t>(mPortNames.size());
}

const StringT<char, unsigned short>& LMidiComm::CapturePortName(std::uint32_t portID)
{
    if (portID == mLastPortID)
        return mLastPortName;
    ScopedMutexLock lock(&mPortNameMutex);
    for (const CapturePortNameEntry& entry : mPortNames) {
        if (entry.portID == portID) {
            mLastPortID = portID;
            mLastPortName = entry.name;
            return mLastPortName;
        }
    }
    return StringT<char, unsigned short>::GetEmptyString();
}

void LMidiComm::ForgetRetiredPortNames()
{
    const std::uint64_t read = mCaptured.GetReadPosition();
    std::vector<CapturePortNameEntry> forgotten; // released after the lock
    ScopedMutexLock lock(&mPortNameMutex);
    for (std::size_t i = mPortNames.size(); i-- > 0;) {
        CapturePortNameEntry& entry = mPortNames[i];
        if (!entry.retired || entry.retiredAt > read)
            continue;
        if (entry.portID == mLastPortID) {
            mLastPortID = 0;
            mLastPortName = StringT<char, unsigned short>();
        }
        forgotten.push_back(std::move(entry));
        mPortNames.erase(mPortNames.begin() + static_cast<std::ptrdiff_t>(i));
        mRetiredPortNames.fetch_sub(1, std::memory_order_relaxed);
    }
}

template <class Port>
QZRESULT LMidiComm::OpenPort(RCPtrArray<Port, 1u, 0u>& ports, const StringT<char, unsigned short>& name,
    RCPtr<LRefCountedObject>& out, int emptyNameLine)
{
    // An empty name is contained in every name: refused before the search so that it never
    // hands out whichever port was opened last.
    if (name.IsEmpty()) {
        LogAssertion(MidiCommSource::kPath, emptyNameLine);
        return kResultFailed;
    }
    // Let go of after the lock: the handle the caller held before, and a new port that did not
    // open (its delete closes it).
    RCPtr<LRefCountedObject> previous;
    RCPtr<Port> port;
    ScopedMutexLock lock(&mPortListMutex);
    for (std::uint32_t i = ports.GetCount(); i-- > 0;) {
        if (ports.GetAt(i)->GetName().Find(name) < 0)
            continue;
        // A port whose last user is letting go of it (and is about to take it out of this list)
        // is not handed out again: the caller gets a port of its own, opened below.
        port = CopyUnlessReleasing(ports.GetAt(i));
        if (port.Get() == nullptr)
            continue;
        const bool connected = port->IsConnected() || port->OpenDevice();
        previous = std::move(out);
        out = RCPtr<LRefCountedObject>(port);
        return connected ? kResultOk : kResultFailed;
    }
    port = RCPtr<Port>(new Port(name, this));
    if (!port->OpenDevice())
        return kResultFailed;
    ports.Append(port);
    port->AdjustContainedRefCount(1);
    previous = std::move(out);
    out = RCPtr<LRefCountedObject>(port);
    return kResultOk;
}

QZRESULT LMidiComm::OpenCapturePort(const StringT<char, unsigned short>& name, RCPtr<LRefCountedObject>& port)
{
    return OpenPort(mCapturePorts, name, port, MidiCommSource::kLineCaptureEmptyName);
}

QZRESULT LMidiComm::OpenRenderPort(const StringT<char, unsigned short>& name, RCPtr<LRefCountedObject>& port)
{
    return OpenPort(mRenderPorts, name, port, MidiCommSource::kLineRenderEmptyName);
}

template <class Port>
QZRESULT LMidiComm::RemovePort(RCPtrArray<Port, 1u, 0u>& ports, Port* port, int notInListLine)
{
    ScopedMutexLock lock(&mPortListMutex);
    for (std::uint32_t i = ports.GetCount(); i-- > 0;) {
        if (ports.GetAt(i).Get() == port) {
            ports.RemoveItems(i, 1);
            return kResultOk;
        }
    }
    LogAssertion(MidiCommSource::kPath, notInListLine);
    return kResultFailed;
}

QZRESULT LMidiComm::RemoveCapturePort(LMidiCapturePort* port)
{
    return RemovePort(mCapturePorts, port, MidiCommSource::kLineCapturePortNotInList);
}

QZRESULT LMidiComm::RemoveRenderPort(LMidiRenderPort* port)
{
    return RemovePort(mRenderPorts, port, MidiCommSource::kLineRenderPortNotInList);
}

std::uint32_t LMidiComm::GetOpenCapturePortCount()
{
    ScopedMutexLock lock(&mPortListMutex);
    return mCapturePorts.GetCount();
}

std::uint32_t LMidiComm::GetOpenRenderPortCount()
{
    ScopedMutexLock lock(&mPortListMutex);
    return mRenderPorts.GetCount();
}

QZRESULT LMidiComm::SendBytes(const RCPtr<LRefCountedObject>& port, const void* bytes, std::uint32_t count)
{
    auto* renderPort = port.Get() != nullptr ? dynamic_cast<LMidiRenderPort*>(port.Get()) : nullptr;
    if (renderPort == nullptr || count == 0 || bytes == nullptr)
        return kResultInvalidArgument;
    return renderPort->Send(bytes, count);
}

QZRESULT LMidiComm::SendMidiMessage(const RCPtr<LRefCountedObject>& port, const IArray<signed char>& bytes)
{
    return SendBytes(port, bytes.GetData(), bytes.GetCount());
}

QZRESULT LMidiComm::SendMidiBuffer(const RCPtr<LRefCountedObject>& port, const RCPtr<LIBuffer>& buffer)
{
    if (buffer.Get() == nullptr)
        return kResultInvalidArgument;
    return SendBytes(port, buffer->GetData(), buffer->GetSize());
}

// The service's tables and the payload pool.
template class Array<LMidiCommInterface::MidiFilterEntry>;
template class ReuseAllocator<LMidiCaptureNotificationData, 4>;
template class RCPtrArray<LMidiCapturePort, 1u, 0u>;
template class RCPtrArray<LMidiRenderPort, 1u, 0u>;

} // namespace QZ
