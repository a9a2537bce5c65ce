#pragma once
// QZ::LCTPTestView: the touch-panel page ("TestApp.UI.CTPTestView", the page "ctpTest" of the
// user-interface tests view). It tests nothing itself: it runs the follow-finger and the
// match-finger sub-tests, which are direct children of the top-level control ("followFingerTest",
// "matchFingerTest") and take the screen while they run, lets the operator step between them with an
// encoder of the control surface, and reports the combination of their results as its own.
//
// The steps (state: 0 the page, 1 follow-finger shown, 2 match-finger shown):
//   increase: 0 -> 1 -> 2 -> 0 (wraps back to the page); decrease: 2 -> 1 -> 0, and 0 stays.
// A final sub-test result (1 failed or 2 passed) moves on as well while the page is shown: from
// follow-finger to match-finger, from match-finger back to the page.
//
// The encoder messages are the creation parameters "ENCODER_VALUE_INCREASED_MESSAGE" and
// "ENCODER_VALUE_DECREASED_MESSAGE" (hex text; both or neither); the encoder is heard only while
// the page has or contains the focus. Steps arrive on the MIDI delivery thread and are applied on
// the message thread, in arrival order (EncoderStepRelay.h). Everything else: message thread.

#include "DeviceControl/GeneratedCode/Engine/Inc/ModuleInterfaces.h"
#include "Panel/Engine/TestAppCommon/EncoderMidiClient.h"
#include "Panel/UI/TestAppCommon/TestModuleView.h"
#include "Panel/UI/VK20Common/FollowFingerTestView.h"
#include "Panel/UI/VK20Common/MatchFingerTestView.h"
#include "QZFramework/MidiAndAudio/Midi/MidiMessage.h"

#include <atomic>
#include <cstdint>
#include <utility>

namespace QZ {

namespace CTPTestViewTexts {
constexpr const char* kSourcePath = "Panel/UI/VK20Common/CTPTestView";
constexpr int kLineNoHandlerTable = 41;
constexpr int kLineNoEncoderClient = 44;
constexpr int kLineBindEncoderSteps = 47;
constexpr int kLineBindFollowFinger = 85;
constexpr int kLineBindMatchFinger = 86;
constexpr const char* kFollowFingerTest = "followFingerTest";
constexpr const char* kMatchFingerTest = "matchFingerTest";
constexpr const char* kStartsListening = "LCTPTestView starts listening to encoder";
constexpr const char* kStopsListening = "LCTPTestView stops listening to encoder";
} // namespace CTPTestViewTexts

QZ_TEST_MODULE_CONTROLS_BEGIN
class LCTPTestView : public LTestModuleView, public ICTPTest, public LEncoderMidiClientCallbackReceiver
{
public:
    LCTPTestView(LControl* parent, const String& name);
    ~LCTPTestView() override;

    // Starts or stops listening as the focus comes to or leaves the page, then the scroll view's.
    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;
    // The control's, then binds the sub-test views.
    void ProcessRootWindowAquired() override;
    // The encoder client lets go of the page, then the test view's Destroy.
    QZRESULT Destroy() override;
    // The test view's Initialize, then the handler table, the encoder client and its messages;
    // throws without table or client.
    QZRESULT Initialize() override;
    QZ_NOTIFICATION_CHAIN_LEVEL(QZ::LCTPTestView, QZ::LTestModuleView, mCreated)
    // The encoder client's reference back to the page is let go with the page.
    QZRESULT RemoveContainedReferences() override;

    // 1 either failed, 2 both passed, else 0; 0 while the sub-test views cannot be bound.
    TestResult GetTestResult() override;
    // Resets the follow-finger, then the match-finger test; the step and what is shown stay.
    void ResetTest() override;
    // The sub-test views as modules (bound first); empty while not bound.
    RCPtr<IFollowFingerTest> GetFollowFingerTest() override;
    RCPtr<IMatchFingerTest> GetMatchFingerTest() override;
    // MIDI delivery thread: the step is posted to the message thread.
    void OnEncoderValueDecreased() override;
    void OnEncoderValueIncreased() override;

    // Keeps the pair (increase, decrease) and hands it to the encoder client.
    void SetEncoderMessages(const std::pair<MidiMessage, MidiMessage>& messages);
    // Shows exactly the sub-test n (1 follow-finger, 2 match-finger, 0 none) and keeps n.
    void SelectSubTest(std::int32_t n);
    // 1 bound already; 0x80000008 while a sub-test view is missing (tried again next time); 0.
    QZRESULT BindSubTestViews();
    // A sub-test view's result: moves the sequence on a final result while the page is shown, then
    // announces the page's own result. 0.
    NotificationHandlerResultCode OnSubTestResult(const RCPtr<LNotificationDistributor>& from,
                                                  const ConstRCPtr<LNotification>& notification);
    // A posted encoder step of this page, applied by the step table. 1 for this page's, else 0.
    NotificationHandlerResultCode OnEncoderStep(const RCPtr<LNotificationDistributor>& from,
                                                const ConstRCPtr<LNotification>& notification);
    // Applies one step of the table (message thread).
    void ApplyEncoderStep(bool increase);

    std::int32_t GetCurrentSubTest() const { return mCurrentSubTest; }

private:
    RCPtr<LNotificationHandler<LCTPTestView>> mNotificationHandlerRCPtr;
    std::pair<MidiMessage, MidiMessage> mEncoderMessages;
    bool mAreSubTestViewsBound = false;
    RCPtr<LEncoderMidiClient> mEncoderMidiClientRCPtr;
    std::int32_t mCurrentSubTest = 0;
    RCPtr<LFollowFingerTestView> mFollowFingerTestViewRCPtr;
    RCPtr<LMatchFingerTestView> mMatchFingerTestViewRCPtr;
    // Set while the encoder client holds the page as its receiver.
    std::atomic<bool> mEncoderHoldsThis{false};
};
QZ_TEST_MODULE_CONTROLS_END

extern template void CreateControlT<LCTPTestView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

} // namespace QZ
