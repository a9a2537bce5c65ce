// The encoder-driven pages' shared parts: their messages, their client and the step hand-over.
#include "Panel/UI/VK20Common/EncoderStepRelay.h"

#include "Panel/Engine/TestAppCommon/ApplicationAccess.h"
#include "QZFramework/ControlBase/StringTable.h"
#include "QZFramework/Notification/NotificationClient.h"
#include "QZFramework/ObjectBase/DebugTracer.h"
#include "QZFramework/ObjectBase/Wrapper.h"

namespace QZ {

using namespace EncoderStepRelayTexts;
using EncoderStepPayload = LWrapper<EncoderStep, LRefCountedObject>;

// Gives back the same center PostEncoderStep posts to, as a distributor, so the handler binding in
// SetUpPageEncoder and the posted steps meet at one queue.
RCPtr<LNotificationDistributor> EncoderStepCenter()
{
    return RCPtr<LNotificationDistributor>(ApplicationAccess::GetApplicationNotificationCenter().Get());
}

// Called from the encoder client's callback on the MIDI delivery thread. The step is packed into a
// ref-counted payload and queued rather than applied, so the controls are touched only when the
// message thread drains the queue.
void PostEncoderStep(const void* view, bool increase)
{
    RCPtr<EncoderStepPayload> payload(new EncoderStepPayload());
    payload->mView = view;
    payload->mIncrease = increase;
    LNotificationClient::PostNotification(kNidEncoderStep, RCPtr<LRefCountedObject>(payload),
                                          ApplicationAccess::GetApplicationNotificationCenter());
}

// The view pointer is only compared, never followed. Every page bound at the center sees every
// step and keeps only its own. A missing notification or a payload of another type also answers
// false, and in every false case increase is left as it was.
bool ReadEncoderStep(const void* view, const ConstRCPtr<LNotification>& notification, bool& increase)
{
    const auto* step =
        notification ? dynamic_cast<const EncoderStepPayload*>(notification->GetPayload().Get()) : nullptr;
    if (step == nullptr || step->mView != view)
        return false;
    increase = step->mIncrease;
    return true;
}

// Both keys are looked up before either is checked, so one missing or empty text is enough to
// answer false. In that case increase and decrease keep whatever the caller passed in.
bool ReadEncoderMessages(const LControl& control, MidiMessage& increase, MidiMessage& decrease)
{
    const RCPtr<LStringTable> params = control.GetCreateParams();
    if (!params)
        return false;
    String decreaseText;
    String increaseText;
    params->Lookup(String(kDecreasedMessageParam), decreaseText);
    params->Lookup(String(kIncreasedMessageParam), increaseText);
    if (decreaseText.IsEmpty() || increaseText.IsEmpty())
        return false;
    increase = MidiMessage::FromHexString(increaseText);
    decrease = MidiMessage::FromHexString(decreaseText);
    return true;
}

// Example: the old conditions hold kHasFocus and the new hold only kContainsFocus. Then gained is
// the contains bit and the answer is 1, although a focus bit was lost at the same moment, so a
// move between the two focus bits asks to start again rather than stop. Bits outside the two focus
// bits never count.
std::int32_t EncoderListeningChange(const RCPtr<LConditionsParam>& conditions)
{
    if (!conditions)
        return 0;
    constexpr std::int32_t kFocusBits = LControl::kHasFocus | LControl::kContainsFocus;
    const std::int32_t gained = conditions->mNewConditions & ~conditions->mOldConditions & kFocusBits;
    const std::int32_t lost = conditions->mOldConditions & ~conditions->mNewConditions & kFocusBits;
    if (gained != 0)
        return 1;
    return lost != 0 ? -1 : 0;
}

// The trace text is picked by the same sign that picks the call, so the traced line names the
// action taken. Nothing is traced when there is no client or no change.
void SwitchEncoderListening(const RCPtr<LConditionsParam>& conditions, LEncoderMidiClient* client,
                            const char* startTrace, const char* stopTrace)
{
    const std::int32_t change = EncoderListeningChange(conditions);
    if (client == nullptr || change == 0)
        return;
    gDebugTracer.TraceLine(-1, "%s", change > 0 ? startTrace : stopTrace);
    if (change > 0)
        client->StartListening();
    else
        client->StopListening();
}

// The receiver is the page itself. The contained count taken here on success is what
// ReleaseEncoderReceiver gives back, so the two pair up once per client made.
RCPtr<LEncoderMidiClient> CreateEncoderClient(LEncoderMidiClientCallbackReceiver& receiver)
{
    RCPtr<LEncoderMidiClient> client = LEncoderMidiClient::CreateForFunction(
        kEncoderFunctionID, kEncoderFunctionIndex, RCPtr<LEncoderMidiClientCallbackReceiver>(&receiver));
    // The client's reference back to the page is the page's own: it goes when the page is let go.
    if (client)
        receiver.AdjustContainedRefCount(1);
    return client;
}

void ReleaseEncoderReceiver(LEncoderMidiClientCallbackReceiver& receiver, const RCPtr<LEncoderMidiClient>& client,
                            std::atomic<bool>& holds)
{
    // exchange(false) lets only the first call through, even when calls come from different
    // threads, so the contained count is dropped once. The client's receiver is cleared after
    // that.
    if (!holds.exchange(false))
        return;
    receiver.AdjustContainedRefCount(-1);
    if (client)
        client->SetCallbackReceiver(RCPtr<LEncoderMidiClientCallbackReceiver>());
}

} // namespace QZ
