#pragma once
// What the encoder-driven pages (the touch-panel page, the display page) share: the two encoder
// messages from their skin, the encoder client that hears them, and the hand-over of each step from
// the MIDI delivery thread to the message thread.
//
// The encoder client calls its receiver on the thread that delivers captured MIDI, while the
// message thread lays out, draws and feeds input to the same controls. A page therefore never
// applies a step in the callback: it posts the step ("NID_ENCODER_STEP_FOR_VIEW", payload
// EncoderStep) to the "application" center, whose queue the message thread drains in arrival
// order, and applies it in its handler there.

#include "Panel/Engine/TestAppCommon/EncoderMidiClient.h"
#include "QZFramework/ControlBase/ConditionsParam.h"
#include "QZFramework/ControlBase/Control.h"
#include "QZFramework/MidiAndAudio/Midi/MidiMessage.h"
#include "QZFramework/Notification/Notification.h"
#include "QZFramework/Notification/NotificationHandler.h"
#include "QZFramework/ObjectBase/Exception.h"

#include <atomic>
#include <cstdint>

namespace QZ {

namespace EncoderStepRelayTexts {
constexpr const char* kNidEncoderStep = "NID_ENCODER_STEP_FOR_VIEW";
constexpr const char* kDecreasedMessageParam = "ENCODER_VALUE_DECREASED_MESSAGE";
constexpr const char* kIncreasedMessageParam = "ENCODER_VALUE_INCREASED_MESSAGE";
// The control surface's MIDI input: required port function 0, index 0.
constexpr std::int32_t kEncoderFunctionID = 0;
constexpr std::int32_t kEncoderFunctionIndex = 0;
} // namespace EncoderStepRelayTexts

// One step as posted: the page it belongs to (compared, never dereferenced) and its direction.
struct EncoderStep
{
    const void* mView = nullptr;
    bool mIncrease = false;
};

// The center the steps are posted to (the "application" center).
RCPtr<LNotificationDistributor> EncoderStepCenter();
// Posts a step of `view` to the "application" center. Any thread.
void PostEncoderStep(const void* view, bool increase);
// True, with the direction, when the notification carries a step of `view`.
bool ReadEncoderStep(const void* view, const ConstRCPtr<LNotification>& notification, bool& increase);

// A page's handler of the posted steps: applies a step of this page (View::ApplyEncoderStep) and
// answers 1, or answers 0 for another page's step.
template <class View>
NotificationHandlerResultCode ApplyPostedEncoderStep(View& view, const ConstRCPtr<LNotification>& notification)
{
    bool increase = false;
    if (!ReadEncoderStep(&view, notification, increase))
        return 0;
    view.ApplyEncoderStep(increase);
    return 1;
}

// The two messages of the control's creation parameters: true only when the table exists and
// both texts are non-empty (the messages are then converted from their hex text).
bool ReadEncoderMessages(const LControl& control, MidiMessage& increase, MidiMessage& decrease);

// What a change of the conditions asks of a page that listens while it has or contains the focus:
// 1 start (either bit gained), -1 stop (either bit lost, none gained), 0 nothing.
std::int32_t EncoderListeningChange(const RCPtr<LConditionsParam>& conditions);

// The encoder client on the control surface's input with `receiver`, whose reference back from
// the client counts as the receiver's own (contained) reference; see ReleaseEncoderReceiver.
// Throws what the client throws; empty when none was made.
RCPtr<LEncoderMidiClient> CreateEncoderClient(LEncoderMidiClientCallbackReceiver& receiver);
// Switches listening as EncoderListeningChange says, tracing the matching line at level -1.
void SwitchEncoderListening(const RCPtr<LConditionsParam>& conditions, LEncoderMidiClient* client,
                            const char* startTrace, const char* stopTrace);

// The set-up a page's Initialize shares: the encoder client with the page as receiver (`holds` set;
// without a client the "Runtime Error" "Null Pointer : Failed to create encoder midi client" of
// the page's source and line), and the page's step handler bound at the "application" center (a
// refused binding throws the "Failed Result" of bindLine). The skin's messages are left to the page.
template <class View>
RCPtr<LEncoderMidiClient> SetUpPageEncoder(View& view, LNotificationHandler<View>& table, std::atomic<bool>& holds,
                                           const char* sourcePath, int clientLine, int bindLine)
{
    RCPtr<LEncoderMidiClient> client = CreateEncoderClient(view);
    if (!client)
        ThrowRuntimeError(ExceptionText(kRuntimeErrorKind, "Null Pointer : Failed to create encoder midi client",
                                        sourcePath, clientLine).c_str());
    holds.store(true);
    ThrowIfFailed(table.AddHandler(&View::OnEncoderStep, EncoderStepCenter(), EncoderStepRelayTexts::kNidEncoderStep, 0),
                  sourcePath, bindLine);
    return client;
}

// Lets the client stop calling the receiver and drops the contained reference once (later calls do
// nothing). `holds` is the receiver's flag that the client holds it, set when the client was made;
// any thread (the last release of a page may happen on the MIDI thread).
void ReleaseEncoderReceiver(LEncoderMidiClientCallbackReceiver& receiver, const RCPtr<LEncoderMidiClient>& client,
                            std::atomic<bool>& holds);

} // namespace QZ
