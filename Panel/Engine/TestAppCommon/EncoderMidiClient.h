#pragma once
// Turns the steps of one of the control surface's encoders into calls: the client listens on one
// MIDI input port for the messages an encoder sends when turned one step up or down and tells its
// receiver OnEncoderValueIncreased or OnEncoderValueDecreased. The jog-wheel display test engine
// and the touch-panel, display and LED test views each make one for the control surface's port,
// give it the two messages and listen while they need steps.
//
// Threads: the messages are set and listening is switched on the user's thread; the receiver is
// called on the thread that delivers captured MIDI, without a lock of this client held. The
// receiver may be replaced at any time, also while a step is being delivered; one whose last
// outside holder is letting go of it is not called any more.

#include "Panel/Engine/TestAppCommon/MidiClient.h"
#include "QZFramework/MidiAndAudio/Midi/MidiFilter.h"
#include "QZFramework/MidiAndAudio/Midi/MidiMessage.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/Utilities/Storage/QZArray.h"
#include "QZFramework/Utilities/Storage/StringT.h"

#include <cstdint>
#include <mutex>

namespace QZ {

namespace EncoderMidiClientSource {
constexpr const char* kPath = "Panel/Engine/TestAppCommon/EncoderMidiClient";
constexpr int kLineNoMidiClient = 22;
constexpr const char* kNoMidiClientDetail = "Null Pointer : Failed to create LMidiClient instance";
} // namespace EncoderMidiClientSource

class LEncoderMidiClientCallbackReceiver : public virtual LRefCountedObject
{
public:
    virtual void OnEncoderValueIncreased() = 0;
    virtual void OnEncoderValueDecreased() = 0;
};

class LEncoderMidiClient : public LMidiClientCallbackReceiver
{
public:
    using String = StringT<char, unsigned short>;

    // A client on the input port of that required port.
    static RCPtr<LEncoderMidiClient> CreateForFunction(
        std::int32_t functionID, std::int32_t functionIndex, const RCPtr<LEncoderMidiClientCallbackReceiver>& receiver);
    // A closed client on the input port (it never sends). Throws a "Runtime Error" when no MIDI
    // client can be made.
    static RCPtr<LEncoderMidiClient> Create(
        const String& inputPortName, const RCPtr<LEncoderMidiClientCallbackReceiver>& receiver);
    // Stops listening.
    ~LEncoderMidiClient() override;
    // Lets go of the MIDI client's reference to this object.
    QZRESULT RemoveContainedReferences() override;

    void SetValueMessages(const MidiMessage& increase, const MidiMessage& decrease);
    // Replaces both sets and installs a filter that lets through what begins with any of them.
    void SetValueMessageArrays(const Array<MidiMessage>& increaseMessages, const Array<MidiMessage>& decreaseMessages);
    void SetCallbackReceiver(const RCPtr<LEncoderMidiClientCallbackReceiver>& receiver);

    // Enables the input and opens the client: Open's result.
    QZRESULT StartListening();
    // Disables the input and closes the client: Close's result.
    QZRESULT StopListening();

    // A whole-message match with an increase message (first) or a decrease message tells the
    // receiver; anything else is dropped.
    void OnMidiMessageReceived(const MidiMessage& message, std::uint32_t timeStamp) override;

private:
    LEncoderMidiClient() = default;

    RCPtr<LMidiClient> mMidiClientRCPtr;
    // Guards the two sets and the receiver: the delivery thread reads them while the user's thread
    // may replace them.
    mutable std::mutex mMutex;
    Array<MidiMessage> mIncreaseMessages;
    Array<MidiMessage> mDecreaseMessages;
    RCPtr<LMidiFilterByDenyAllowPrefixLists> mMidiFilterRCPtr;
    RCPtr<LEncoderMidiClientCallbackReceiver> mCallbackReceiverRCPtr;
};

// Equal length and equal bytes.
bool IsSameMidiMessage(const IArray<signed char>& a, const IArray<signed char>& b);

} // namespace QZ
