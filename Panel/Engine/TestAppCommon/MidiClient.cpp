/*
 * Connects one client, by port name, to an input and an output MIDI port through the application's
 * MIDI manager. It sends messages to the output and passes messages captured on the input to a
 * callback receiver. Open connects and then follows the input device's connection status,
 * reconnecting or disconnecting as the device comes and goes; Close undoes both. All connection
 * state changes under ConnectionLock, and references to ports, the interface, the manager and the
 * notification center that drop out while the lock is held are released only after the outermost
 * lock is gone. The filter and the receiver sit under a separate settings mutex, which is taken
 * inside the connection lock and never the other way round.
 */
#include "Panel/Engine/TestAppCommon/MidiClient.h"

#include "Panel/Engine/TestAppCommon/ApplicationAccess.h"
#include "Panel/Engine/TestAppCommon/MidiManager.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/Exception.h"
#include "QZFramework/ObjectBase/MessageThreadRelease.h"
#include "QZFramework/Utilities/Storage/ArrayBuffer.h"

namespace QZ {

using namespace MidiClientSource;

// Locks the connection mutex and counts the nesting depth. Calls nest on the same thread: Open
// takes the lock, then Connect, Disconnect and ReleaseConnection each take it again.
class LMidiClient::ConnectionLock
{
public:
    explicit ConnectionLock(const LMidiClient& client)
        : mClient(client)
    {
        pthread_mutex_lock(&mClient.mConnectionMutex.mMutex);
        ++mClient.mConnectionDepth;
    }
    ~ConnectionLock()
    {
        std::vector<RCPtr<LRefCountedObject>> letGo;
        // Only the outermost unlock collects the deferred references, so inner calls release
        // nothing while an outer caller is still working.
        if (--mClient.mConnectionDepth == 0)
            letGo.swap(mClient.mLetGoRCPtrs);
        pthread_mutex_unlock(&mClient.mConnectionMutex.mMutex);
        // These references are released after unlocking, in the order they were deferred, so
        // whatever their release tears down runs without the connection mutex held.
        for (RCPtr<LRefCountedObject>& reference : letGo)
            reference = RCPtr<LRefCountedObject>();
    }
    ConnectionLock(const ConnectionLock&) = delete;
    ConnectionLock& operator=(const ConnectionLock&) = delete;

private:
    const LMidiClient& mClient;
};

// Call this only while a ConnectionLock is held. Null references are dropped at once, and the
// others wait for the outermost unlock.
void LMidiClient::LetGoAfterUnlock(RCPtr<LRefCountedObject> reference) const
{
    if (reference.Get() != nullptr)
        mLetGoRCPtrs.push_back(std::move(reference));
}

RCPtr<LMidiClient> LMidiClient::Create(const String& inputPortName, const String& outputPortName,
    const RCPtr<LMidiClientCallbackReceiver>& receiver)
{
    return RCPtr<LMidiClient>(new LMidiClient(inputPortName, outputPortName, receiver));
}

// When the lookup fails, this logs and carries on with whatever the properties hold. Without a
// receiver the input name is left empty, so Connect opens no capture port and the client only
// sends.
RCPtr<LMidiClient> LMidiClient::CreateForFunction(
    std::int32_t functionID, std::int32_t functionIndex, const RCPtr<LMidiClientCallbackReceiver>& receiver)
{
    MidiPortProperties properties;
    if (GetMidiPortProperties(functionID, functionIndex, properties) < 0)
        LogAssertion(MidiClientSource::kPath, kLineNoPortForFunction);
    const String inputName = receiver.Get() != nullptr ? properties.inputPortName : String();
    return Create(inputName, properties.outputPortName, receiver);
}

LMidiClient::LMidiClient(const String& inputPortName, const String& outputPortName,
    const RCPtr<LMidiClientCallbackReceiver>& receiver)
    : mNotificationHandlerRCPtr(new LNotificationHandler<LMidiClient>(this))
    , mInputPortName(inputPortName)
    , mOutputPortName(outputPortName)
    , mReceiverRCPtr(receiver)
{
    // Without the handler no notification could be registered, so construction fails with an
    // exception instead.
    if (mNotificationHandlerRCPtr.Get() == nullptr)
        ThrowRuntimeError(ExceptionText(
            kRuntimeErrorKind, kHandlerNotCreatedDetail, MidiClientSource::kPath, kLineHandlerNotCreated)
                              .c_str());
}

LMidiClient::~LMidiClient()
{
    // No counted pointer to this object may be made any more: only what needs no registration.
    mOpen.store(false);
    // Passing false skips unregistering the capture handler. The filter is still removed by raw
    // pointer, and the ports are handed off for release.
    ReleaseConnection(false);
}

QZRESULT LMidiClient::RemoveContainedReferences()
{
    // Closes first, dropping the handlers and ports before the base class removes its references.
    Close();
    return LNotificationClient::RemoveContainedReferences();
}

QZRESULT LMidiClient::Open()
{
    ConnectionLock lock(*this);
    const QZRESULT result = Connect();
    // mOpen records success only. After a failure no status handler is registered, so a later
    // device reconnection does not reopen the client.
    mOpen.store(result >= 0);
    if (result >= 0)
        RegisterStatusHandler();
    return result;
}

QZRESULT LMidiClient::Connect()
{
    ConnectionLock lock(*this);
    // Drops any earlier connection first, so a reconnect from the status handler starts from
    // nothing. When both names are empty, the old connection is still gone.
    Disconnect();
    if (mInputPortName.IsEmpty() && mOutputPortName.IsEmpty())
        return kResultInvalidArgument;

    RCPtr<LMidiManager> manager = ApplicationAccess::GetMidiManager();
    LetGoAfterUnlock(RCPtr<LRefCountedObject>(manager));
    if (manager.Get() == nullptr) {
        LogAssertion(MidiClientSource::kPath, MidiClientSource::kLineNoMidiManager);
        return kResultFailed;
    }
    manager->GetMidiCommInterface(mMidiCommInterfaceRCPtr);
    if (mMidiCommInterfaceRCPtr.Get() == nullptr) {
        LogAssertion(MidiClientSource::kPath, MidiClientSource::kLineNoMidiCommInterface);
        return kResultFailed;
    }

    QZRESULT result = kResultOk;
    // The output port opens first, and a failure there skips the input. With an empty output name,
    // result starts as kResultOk.
    if (!mOutputPortName.IsEmpty())
        result = manager->OpenRenderPort(mOutputPortName, mRenderPortRCPtr);
    if (result >= 0 && !mInputPortName.IsEmpty()) {
        result = manager->OpenCapturePort(mInputPortName, mCapturePortRCPtr);
        mCapturePortID.store(mMidiCommInterfaceRCPtr->GetCapturePortID(mCapturePortRCPtr));
        // The capture handler is registered only while input is enabled; SetEnableMidiInput adds
        // or removes it later.
        if (result >= 0 && mMidiInputEnabled.load())
            result = RegisterCaptureHandler();
    }
    // On success, the stored filter is installed on the interface; any failure rolls back the
    // ports already opened.
    if (result >= 0)
        mMidiCommInterfaceRCPtr->SetMidiFilter(RCPtr<LNotificationClient>(this), GetMidiFilter());
    else
        Disconnect();
    return result;
}

QZRESULT LMidiClient::Disconnect()
{
    ReleaseConnection(true);
    return kResultOk;
}

void LMidiClient::ReleaseConnection(bool removeRegistrations)
{
    ConnectionLock lock(*this);
    if (removeRegistrations)
        UnregisterCaptureHandler();
    if (mMidiCommInterfaceRCPtr.Get() != nullptr)
        mMidiCommInterfaceRCPtr->RemoveMidiFilterOf(this);
    // The ID is reset together with the ports, since OnMidiDataCaptured compares each capture
    // against it.
    mCapturePortID.store(0);
    // The ports close (and the service may go) once the outermost caller has unlocked, render
    // port first.
    LetGoAfterUnlock(std::move(mRenderPortRCPtr));
    LetGoAfterUnlock(std::move(mCapturePortRCPtr));
    LetGoAfterUnlock(RCPtr<LRefCountedObject>(mMidiCommInterfaceRCPtr));
    mMidiCommInterfaceRCPtr = RCPtr<LMidiCommInterface>();
}

QZRESULT LMidiClient::Close()
{
    ConnectionLock lock(*this);
    UnregisterStatusHandler();
    const QZRESULT result = Disconnect();
    mOpen.store(false);
    return result;
}

QZRESULT LMidiClient::RegisterCaptureHandler()
{
    // Returns 1, not an error, when there is no interface to register with.
    if (mMidiCommInterfaceRCPtr.Get() == nullptr)
        return 1;
    const QZRESULT result = mNotificationHandlerRCPtr->AddHandler(&LMidiClient::OnMidiDataCaptured,
        RCPtr<LNotificationDistributor>(mMidiCommInterfaceRCPtr), NID_MIDI_DATA_CAPTURED, 0);
    if (result < 0)
        LogAssertion(MidiClientSource::kPath, kLineCaptureHandlerRegistration);
    return result;
}

QZRESULT LMidiClient::UnregisterCaptureHandler()
{
    const RCPtr<LNotificationDistributor> from(mMidiCommInterfaceRCPtr);
    // Returns 1 when there is no interface or no capture handler on it, so Disconnect can call
    // this unconditionally.
    if (from.Get() == nullptr || mNotificationHandlerRCPtr->HasHandler(from, NID_MIDI_DATA_CAPTURED) == 0)
        return 1;
    return mNotificationHandlerRCPtr->UnregisterHandler(from, NID_MIDI_DATA_CAPTURED);
}

QZRESULT LMidiClient::RegisterStatusHandler()
{
    // This needs a connected interface, which is why Open calls it only after Connect succeeds.
    if (mMidiCommInterfaceRCPtr.Get() == nullptr)
        return kResultFailed;
    RCPtr<LNotificationCenter> center = ApplicationAccess::GetApplicationNotificationCenter();
    LetGoAfterUnlock(RCPtr<LRefCountedObject>(center));
    const QZRESULT result = mNotificationHandlerRCPtr->AddHandler(&LMidiClient::OnDeviceConnectionStatusChanged,
        RCPtr<LNotificationDistributor>(center), NID_MIDI_INPUT_DEVICE_CONNECTION_STATUS_CHANGED, 0);
    if (result < 0)
        LogAssertion(MidiClientSource::kPath, kLineStatusHandlerRegistration);
    else
        mStatusCenterRCPtr = center;
    return result;
}

void LMidiClient::UnregisterStatusHandler()
{
    // Also while disconnected: an open client keeps following its device after losing it, and a
    // closed one must not.
    if (mStatusCenterRCPtr.Get() == nullptr)
        return;
    mNotificationHandlerRCPtr->UnregisterHandler(
        RCPtr<LNotificationDistributor>(mStatusCenterRCPtr), NID_MIDI_INPUT_DEVICE_CONNECTION_STATUS_CHANGED);
    LetGoAfterUnlock(RCPtr<LRefCountedObject>(mStatusCenterRCPtr));
    mStatusCenterRCPtr = RCPtr<LNotificationCenter>();
}

QZRESULT LMidiClient::SendMessage(const MidiMessage& message)
{
    // Takes its own references under the lock and sends without holding it, so a send does not
    // hold up connection changes.
    RCPtr<LMidiCommInterface> midiComm;
    RCPtr<LRefCountedObject> renderPort;
    {
        ConnectionLock lock(*this);
        midiComm = mMidiCommInterfaceRCPtr;
        renderPort = mRenderPortRCPtr;
    }
    if (midiComm.Get() == nullptr || renderPort.Get() == nullptr)
        return kResultNotAvailable;
    return midiComm->SendMidiMessage(renderPort, message);
}

QZRESULT LMidiClient::SendMessages(const Array<MidiMessage>& messages)
{
    // An empty list gives 1. Otherwise the result is that of the last send, or of the first
    // failure, after which the remaining messages are not sent.
    QZRESULT result = 1;
    for (std::uint32_t i = 0; i < messages.GetCount(); ++i) {
        result = SendMessage(messages.GetAt(i));
        if (result < 0)
            break;
    }
    return result;
}

QZRESULT LMidiClient::SendHexMessage(const String& hexText)
{
    return SendMessage(MidiMessage::FromHexString(hexText));
}

QZRESULT LMidiClient::SendHexMessages(const StringArrayT<char, unsigned short>& hexTexts)
{
    // Follows the same result rules as SendMessages, but for hex texts.
    QZRESULT result = 1;
    for (std::uint32_t i = 0; i < hexTexts.GetCount(); ++i) {
        result = SendHexMessage(hexTexts.GetAt(i));
        if (result < 0)
            break;
    }
    return result;
}

void LMidiClient::SetMidiFilter(const RCPtr<LIMidiFilter>& filter)
{
    ConnectionLock lock(*this);
    // The filter is applied to the live connection at once and is also stored, so a later Connect
    // installs it again.
    if (mMidiCommInterfaceRCPtr.Get() != nullptr)
        mMidiCommInterfaceRCPtr->SetMidiFilter(RCPtr<LNotificationClient>(this), filter);
    // Takes the settings mutex inside the connection lock, the same order Connect uses through
    // GetMidiFilter.
    std::lock_guard<std::mutex> settings(mSettingsMutex);
    mFilterRCPtr = filter;
}

RCPtr<LIMidiFilter> LMidiClient::GetMidiFilter() const
{
    std::lock_guard<std::mutex> settings(mSettingsMutex);
    return mFilterRCPtr;
}

void LMidiClient::SetCallbackReceiver(const RCPtr<LMidiClientCallbackReceiver>& receiver)
{
    RCPtr<LMidiClientCallbackReceiver> previous; // released after the lock
    // Locals are destroyed in reverse order, so the guard unlocks before previous drops the old
    // receiver.
    std::lock_guard<std::mutex> settings(mSettingsMutex);
    previous = mReceiverRCPtr;
    mReceiverRCPtr = receiver;
}

void LMidiClient::SetEnableMidiInput(bool enable)
{
    ConnectionLock lock(*this);
    // The flag is stored even while closed, and Connect reads it when it opens the capture port.
    mMidiInputEnabled.store(enable);
    if (!mOpen.load())
        return;
    if (enable)
        RegisterCaptureHandler();
    else
        UnregisterCaptureHandler();
}

bool LMidiClient::HasRenderPort() const
{
    ConnectionLock lock(*this);
    // True only with both a connected interface and an open port.
    return mMidiCommInterfaceRCPtr.Get() != nullptr && mRenderPortRCPtr.Get() != nullptr;
}

bool LMidiClient::HasCapturePort() const
{
    ConnectionLock lock(*this);
    return mMidiCommInterfaceRCPtr.Get() != nullptr && mCapturePortRCPtr.Get() != nullptr;
}

NotificationHandlerResultCode LMidiClient::OnMidiDataCaptured(
    const RCPtr<LNotificationDistributor>&, const ConstRCPtr<LNotification>& notification)
{
    const auto* data = dynamic_cast<const LMidiCaptureNotificationData*>(notification->GetPayload().Get());
    // Ignores captures from any other port on the interface; every path of this handler returns 1.
    if (data == nullptr || data->mCapturePortID != mCapturePortID.load())
        return 1;
    DeliveryReference<LMidiClientCallbackReceiver> receiver;
    {
        // A receiver whose last outside holder is letting go of it (and of this client's
        // reference to it) is not called any more, and no reference to it is taken.
        std::lock_guard<std::mutex> settings(mSettingsMutex);
        if (!receiver.Take(mReceiverRCPtr))
            return 1;
    }
    receiver->OnMidiMessageReceived(MidiMessage(data->mMessage), data->mTimeStamp);
    // With no lock held: when the owner let go of the receiver meanwhile (a page taken down),
    // this is its last outside reference, whose removal sets this client's receiver again; that
    // release goes to the message thread.
    receiver.GiveBack();
    return 1;
}

NotificationHandlerResultCode LMidiClient::OnDeviceConnectionStatusChanged(
    const RCPtr<LNotificationDistributor>&, const ConstRCPtr<LNotification>& notification)
{
    // Status changes after Close, or during destruction, are ignored.
    if (!mOpen.load())
        return 1;
    const auto* status =
        dynamic_cast<const LMidiDeviceConnectionStatusChangedNotification*>(notification->GetPayload().Get());
    if (status == nullptr) {
        LogAssertion(MidiClientSource::kPath, kLineStatusPayloadCast);
        return 1;
    }
    // Only changes of the device whose name matches the input port name are followed.
    if (!(status->mDeviceName == mInputPortName))
        return 1;
    // Connect reopens both ports, and any other status value is ignored.
    if (status->mStatus == LMidiDeviceConnectionStatusChangedNotification::kConnected)
        Connect();
    else if (status->mStatus == LMidiDeviceConnectionStatusChangedNotification::kDisconnected)
        Disconnect();
    return 1;
}

// Lists of clients (the LED tables and the MIDI views keep their clients in one).
template class ArrayBuffer<LMidiClient*, 1u, 0u>;

} // namespace QZ
