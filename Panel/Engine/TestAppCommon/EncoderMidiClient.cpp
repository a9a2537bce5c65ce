/*
 * Turns an encoder's step messages into receiver calls. Create makes this object the receiver of a
 * new MIDI client and counts that back-reference as contained; RemoveContainedReferences undoes
 * both. SetValueMessageArrays stores the step messages and installs a prefix filter on the MIDI
 * client. OnMidiMessageReceived then matches each delivered message exactly against the stored
 * sets under mMutex and calls the receiver after releasing the lock. The usual order is Create,
 * set the messages, then StartListening.
 */
#include "Panel/Engine/TestAppCommon/EncoderMidiClient.h"

#include "Panel/Engine/TestAppCommon/MidiManager.h"
#include "QZFramework/ObjectBase/Exception.h"
#include "QZFramework/ObjectBase/MessageThreadRelease.h"

#include <cstring>

namespace QZ {

using namespace EncoderMidiClientSource;

bool IsSameMidiMessage(const IArray<signed char>& a, const IArray<signed char>& b)
{
    const std::uint32_t count = a.GetCount();
    return count == b.GetCount() && (count == 0 || std::memcmp(a.GetData(), b.GetData(), count) == 0);
}

namespace {
// A linear scan in which the first equal entry ends the search; an empty set never matches.
bool EncoderMidiClientMatches(const Array<MidiMessage>& messages, const MidiMessage& message)
{
    for (std::uint32_t i = 0; i < messages.GetCount(); ++i)
        if (IsSameMidiMessage(messages[i], message))
            return true;
    return false;
}
} // namespace

RCPtr<LEncoderMidiClient> LEncoderMidiClient::CreateForFunction(
    std::int32_t functionID, std::int32_t functionIndex, const RCPtr<LEncoderMidiClientCallbackReceiver>& receiver)
{
    // The port name comes from GetMidiInputPortName, and the rest, including the throw on failure,
    // is Create's.
    return Create(GetMidiInputPortName(functionID, functionIndex), receiver);
}

RCPtr<LEncoderMidiClient> LEncoderMidiClient::Create(
    const String& inputPortName, const RCPtr<LEncoderMidiClientCallbackReceiver>& receiver)
{
    RCPtr<LEncoderMidiClient> client(new LEncoderMidiClient());
    client->mCallbackReceiverRCPtr = receiver;
    // The object must exist before the MIDI client because it is passed in as that client's
    // receiver; the empty second name gives a client that only listens.
    client->mMidiClientRCPtr = LMidiClient::Create(inputPortName, String(), RCPtr<LMidiClientCallbackReceiver>(client));
    if (client->mMidiClientRCPtr.Get() == nullptr)
        ThrowRuntimeError(ExceptionText(kRuntimeErrorKind, kNoMidiClientDetail,
            EncoderMidiClientSource::kPath, EncoderMidiClientSource::kLineNoMidiClient)
                              .c_str());
    // The MIDI client's reference back to this object is this object's own.
    client->AdjustContainedRefCount(1);
    return client;
}

LEncoderMidiClient::~LEncoderMidiClient()
{
    // When Create threw, the MIDI client is null, and this guard keeps the destructor from calling
    // through it.
    if (mMidiClientRCPtr.Get() != nullptr)
        StopListening();
}

QZRESULT LEncoderMidiClient::RemoveContainedReferences()
{
    // Only a client made by Create had its contained count raised, so only then is the receiver
    // cleared and the count lowered, pairing with AdjustContainedRefCount(1).
    if (mMidiClientRCPtr.Get() != nullptr) {
        mMidiClientRCPtr->SetCallbackReceiver(RCPtr<LMidiClientCallbackReceiver>());
        AdjustContainedRefCount(-1);
    }
    return LRefCountedObject::RemoveContainedReferences();
}

void LEncoderMidiClient::SetValueMessages(const MidiMessage& increase, const MidiMessage& decrease)
{
    // Each single message becomes a one-element set, so both setters share one path.
    Array<MidiMessage> increaseMessages;
    increaseMessages.Append(increase);
    Array<MidiMessage> decreaseMessages;
    decreaseMessages.Append(decrease);
    SetValueMessageArrays(increaseMessages, decreaseMessages);
}

void LEncoderMidiClient::SetValueMessageArrays(
    const Array<MidiMessage>& increaseMessages, const Array<MidiMessage>& decreaseMessages)
{
    // The filter's allow list is the increase messages followed by the decrease messages,
    // duplicates kept; it only admits candidates by prefix, and the exact match is decided on
    // delivery.
    Array<MidiMessage> prefixes;
    for (std::uint32_t i = 0; i < increaseMessages.GetCount(); ++i)
        prefixes.Append(increaseMessages[i]);
    for (std::uint32_t i = 0; i < decreaseMessages.GetCount(); ++i)
        prefixes.Append(decreaseMessages[i]);
    // The filter is built before locking, so the lock covers only the assignments the delivery
    // thread reads.
    RCPtr<LMidiFilterByDenyAllowPrefixLists> filter = LMidiFilterByDenyAllowPrefixLists::Create();
    filter->SetAllowPrefixes(prefixes);
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mIncreaseMessages = increaseMessages;
        mDecreaseMessages = decreaseMessages;
        mMidiFilterRCPtr = filter;
    }
    // The filter is handed to the MIDI client outside the lock; mMidiFilterRCPtr keeps its own
    // reference to it.
    mMidiClientRCPtr->SetMidiFilter(RCPtr<LIMidiFilter>(filter));
}

void LEncoderMidiClient::SetCallbackReceiver(const RCPtr<LEncoderMidiClientCallbackReceiver>& receiver)
{
    RCPtr<LEncoderMidiClientCallbackReceiver> previous;
    std::lock_guard<std::mutex> lock(mMutex);
    // The previous receiver is let go after the lock, in case this was its last reference.
    previous = std::move(mCallbackReceiverRCPtr);
    mCallbackReceiverRCPtr = receiver;
}

QZRESULT LEncoderMidiClient::StartListening()
{
    // Input is enabled before Open, so the port is ready to deliver as soon as it opens.
    mMidiClientRCPtr->SetEnableMidiInput(true);
    return mMidiClientRCPtr->Open();
}

QZRESULT LEncoderMidiClient::StopListening()
{
    // Input is disabled before Close, which stops further deliveries first.
    mMidiClientRCPtr->SetEnableMidiInput(false);
    return mMidiClientRCPtr->Close();
}

void LEncoderMidiClient::OnMidiMessageReceived(const MidiMessage& message, std::uint32_t)
{
    DeliveryReference<LEncoderMidiClientCallbackReceiver> receiver;
    bool increase = false;
    bool decrease = false;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // As the MIDI client does with this object: a receiver being let go of is not called,
        // and no reference to it is taken.
        if (!receiver.Take(mCallbackReceiverRCPtr))
            return;
        // The increase set is tested first: a message listed in both sets counts only as an
        // increase.
        increase = EncoderMidiClientMatches(mIncreaseMessages, message);
        decrease = !increase && EncoderMidiClientMatches(mDecreaseMessages, message);
    }
    // The receiver is called with mMutex released, so it can call SetCallbackReceiver or
    // SetValueMessages without deadlocking on the non-recursive mutex.
    if (increase)
        receiver->OnEncoderValueIncreased();
    else if (decrease)
        receiver->OnEncoderValueDecreased();
    // With no lock held, and a last release (the page was taken down meanwhile) on the message
    // thread: the page's removal sets this client's receiver again.
    receiver.GiveBack();
}

} // namespace QZ
