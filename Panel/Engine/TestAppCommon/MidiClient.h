#pragma once
// The test code's MIDI endpoint: one named input port and one named output port of the unit, an
// optional filter and a receiver. Test engines, protocol objects and views create a client for
// the ports of one of the unit's processors, open it, send plain messages, hex texts or
// system-exclusive messages, and get every captured message of their input port that passes their
// filter through the receiver. The client reaches the communication service through the
// application's MIDI manager, follows its input device's connection notifications while open (it
// disconnects when the device goes and reconnects when it is back), and closes itself when
// released.
//
// Threads: receivers run on the communication service's pool thread, one message at a time in
// capture order; they must hand work to their own threads or lock their own data. A receiver
// whose last outside holder is letting go of it is not called any more. The connection
// notifications arrive on the message thread. Opening, closing and sending may happen on any
// thread; the receiver, the filter and the flags may be changed while messages arrive.

#include "Panel/Engine/TestAppCommon/MidiDeviceStatusChecker.h"
#include "QZFramework/MidiAndAudio/Midi/Juce/MidiComm.h"
#include "QZFramework/MidiAndAudio/Midi/MidiFilter.h"
#include "QZFramework/MidiAndAudio/Midi/MidiMessage.h"
#include "QZFramework/Notification/NotificationClient.h"
#include "QZFramework/Notification/NotificationHandler.h"
#include "QZFramework/Notification/NotificationReceiveChain.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/Utilities/Storage/QZArray.h"
#include "QZFramework/Utilities/Storage/StringArrayT.h"
#include "QZFramework/Utilities/Storage/StringT.h"
#include "QZFramework/Utilities/Threading/Mutex.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace QZ {

namespace MidiClientSource {
constexpr const char* kPath = "Panel/Engine/TestAppCommon/MidiClient";
constexpr int kLineNoPortForFunction = 31;
constexpr int kLineHandlerNotCreated = 47;
constexpr int kLineStatusPayloadCast = 255;
constexpr int kLineNoMidiManager = 295;
constexpr int kLineNoMidiCommInterface = 301;
constexpr int kLineStatusHandlerRegistration = 359;
constexpr int kLineCaptureHandlerRegistration = 382;
constexpr const char* kHandlerNotCreatedDetail = "Null Pointer : Failed to create LNotificationHandler";
} // namespace MidiClientSource

class LMidiClientCallbackReceiver : public virtual LRefCountedObject
{
public:
    // On the communication service's pool thread; timeStamp in milliseconds.
    virtual void OnMidiMessageReceived(const MidiMessage& message, std::uint32_t timeStamp) = 0;
};

class LMidiClient : public LNotificationClient
{
public:
    using String = StringT<char, unsigned short>;

    // An empty input name: no input; an empty output name: no output.
    static RCPtr<LMidiClient> Create(const String& inputPortName, const String& outputPortName,
        const RCPtr<LMidiClientCallbackReceiver>& receiver);
    // The ports of the unit's processor with that role; a client without a receiver gets no input.
    // An unknown role asserts and gives a client without names.
    static RCPtr<LMidiClient> CreateForFunction(
        std::int32_t functionID, std::int32_t functionIndex, const RCPtr<LMidiClientCallbackReceiver>& receiver);

    QZ_NOTIFICATION_CHAIN_ROOT(QZ::LMidiClient, true)

    // Closes the client.
    ~LMidiClient() override;
    // Closes, then gives back every registration.
    QZRESULT RemoveContainedReferences() override;

    // Connects and, when that succeeds, follows the input device's connection notifications.
    // Returns the connect result; the client is open exactly when it is not negative.
    QZRESULT Open();
    // (Re)connects both ports, output first: 0x80000003 when both names are empty; 0x80000008
    // without a manager or service; the service's result when a named port does not open. A
    // failure leaves the client fully disconnected.
    QZRESULT Connect();
    // Releases the ports, the filter entry and the capture registration. Returns 0.
    QZRESULT Disconnect();
    QZRESULT Close();

    // 0x80000004 while disconnected or without output; else the service's result.
    QZRESULT SendMessage(const MidiMessage& message);
    // In order, stopping at the first failure (its result); else the last result; 1 when empty.
    QZRESULT SendMessages(const Array<MidiMessage>& messages);
    // Text that is not hex gives an empty message, which the service refuses (0x80000003).
    QZRESULT SendHexMessage(const String& hexText);
    QZRESULT SendHexMessages(const StringArrayT<char, unsigned short>& hexTexts);

    // Installs the filter at once while connected and keeps it for every later connect.
    void SetMidiFilter(const RCPtr<LIMidiFilter>& filter);
    RCPtr<LIMidiFilter> GetMidiFilter() const;
    void SetCallbackReceiver(const RCPtr<LMidiClientCallbackReceiver>& receiver);
    // While open, true registers and false unregisters the capture handler at once.
    void SetEnableMidiInput(bool enable);
    bool IsMidiInputEnabled() const { return mMidiInputEnabled.load(); }
    bool IsOpen() const { return mOpen.load(); }

    String GetInputPortName() const { return mInputPortName; }
    String GetOutputPortName() const { return mOutputPortName; }
    bool HasRenderPort() const;
    bool HasCapturePort() const;

    // Handlers (both return 1).
    NotificationHandlerResultCode OnMidiDataCaptured(
        const RCPtr<LNotificationDistributor>& from, const ConstRCPtr<LNotification>& notification);
    NotificationHandlerResultCode OnDeviceConnectionStatusChanged(
        const RCPtr<LNotificationDistributor>& from, const ConstRCPtr<LNotification>& notification);

private:
    LMidiClient(const String& inputPortName, const String& outputPortName,
        const RCPtr<LMidiClientCallbackReceiver>& receiver);

    // Holds mConnectionMutex for one call (calls nest: Open connects, a connect disconnects
    // first). What the connection lets go of while it is held, the ports and the service, is given
    // back after the outermost holder has unlocked: a port's last release closes its device, and
    // the senders and setters on other threads do not wait for that.
    class ConnectionLock;

    // Called with mConnectionMutex held.
    QZRESULT RegisterCaptureHandler();
    QZRESULT UnregisterCaptureHandler();
    QZRESULT RegisterStatusHandler();
    void UnregisterStatusHandler();
    void ReleaseConnection(bool removeRegistrations);
    // Keeps the reference until the outermost ConnectionLock has unlocked.
    void LetGoAfterUnlock(RCPtr<LRefCountedObject> reference) const;

    RCPtr<LNotificationHandler<LMidiClient>> mNotificationHandlerRCPtr;
    const String mInputPortName;
    const String mOutputPortName;
    // Guards the receiver and the filter, which owners change while the pool thread delivers.
    mutable std::mutex mSettingsMutex;
    RCPtr<LMidiClientCallbackReceiver> mReceiverRCPtr;
    std::atomic<bool> mMidiInputEnabled{true};
    std::atomic<bool> mOpen{false};
    // Guards the connection: the interface and both handles (opening, closing, the status
    // handler on the message thread and senders on any thread).
    mutable Mutex mConnectionMutex;
    // Under mConnectionMutex: how many ConnectionLocks hold it, and what waits for the outermost
    // one to unlock, in the order it was let go of.
    mutable int mConnectionDepth = 0;
    mutable std::vector<RCPtr<LRefCountedObject>> mLetGoRCPtrs;
    RCPtr<LMidiCommInterface> mMidiCommInterfaceRCPtr;
    RCPtr<LRefCountedObject> mCapturePortRCPtr;
    RCPtr<LRefCountedObject> mRenderPortRCPtr;
    std::atomic<std::uint32_t> mCapturePortID{0};
    RCPtr<LIMidiFilter> mFilterRCPtr;
    // The center the status handler is registered with.
    RCPtr<LNotificationCenter> mStatusCenterRCPtr;
};

} // namespace QZ
