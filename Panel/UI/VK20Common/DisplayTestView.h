#pragma once
// QZ::LDisplayTestView: the page of the unit's display panel ("TestApp.UI.DisplayView", the page
// "displayTest" of the user-interface tests view). The operator steps with an encoder of the
// control surface through six display steps:
//
//   step  backlight                          overlay ("displayTest" of the top level)   panel
//   0     the starting value, at once        hidden                                     hidden
//   1-3   100 %                              shown, look 0, 1, 2                        hidden
//   4     25 %                               shown, look 3                              hidden
//   5     the starting value, 50 ms later    hidden                                     shown
//
// Increase steps forward, decrease back, without wrap. The verdict on the panel
// ("manualVerificationTest") is the result. The starting value is read once in Initialize (100 %
// when unreadable). The overlay is a direct child of the top-level control named like the page.
//
// The encoder messages are the creation parameters "ENCODER_VALUE_INCREASED_MESSAGE" and
// "ENCODER_VALUE_DECREASED_MESSAGE" (both or neither); the encoder is heard while the page has or
// contains the focus. Steps arrive on the MIDI delivery thread and are applied on the message
// thread in arrival order (EncoderStepRelay.h); a step cancels a delayed change still waiting.

#include "DeviceControl/GeneratedCode/Engine/Inc/ModuleInterfaces.h"
#include "Panel/Engine/TestAppCommon/EncoderMidiClient.h"
#include "Panel/UI/TestAppCommon/TestModuleView.h"
#include "QZFramework/MidiAndAudio/Midi/MidiMessage.h"

#include <atomic>
#include <cstdint>
#include <utility>

namespace QZ {

class LManualVerificationTestPanel;

namespace DisplayTestViewTexts {
constexpr const char* kSourcePath = "Panel/UI/VK20Common/DisplayTestView";
constexpr int kLineNoHandlerTable = 45;
constexpr int kLineNoEncoderClient = 48;
constexpr int kLineBindEncoderSteps = 51;
constexpr int kLineNoOverlay = 154;
constexpr int kLineNoPanel = 210;
constexpr const char* kOverlay = "displayTest";
constexpr const char* kVerdictPanel = "manualVerificationTest";
constexpr const char* kStartsListening = "LDisplayTestView starts listening to encoder";
constexpr const char* kStopsListening = "LDisplayTestView stops listening to encoder";
constexpr std::int32_t kLastStep = 5;
constexpr std::int32_t kFullBrightness = 100;
constexpr std::int32_t kQuarterBrightness = 25;
constexpr std::uint32_t kRestoreDelayMs = 50;
} // namespace DisplayTestViewTexts

QZ_TEST_MODULE_CONTROLS_BEGIN
class LDisplayTestView : public LTestModuleView, public IDisplayTest, public LEncoderMidiClientCallbackReceiver
{
public:
    LDisplayTestView(LControl* parent, const String& name);
    ~LDisplayTestView() override;

    // Starts or stops listening as the focus comes to or leaves the page, then the scroll view's.
    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;
    // Applies the delayed backlight change once its time has come.
    void ProcessIdle() override;
    // The encoder client lets go of the page, then the test view's Destroy.
    QZRESULT Destroy() override;
    // The test view's Initialize, then the handler table, the encoder client and its messages, the
    // starting backlight, the panel hidden; throws without table or client.
    QZRESULT Initialize() override;
    QZ_NOTIFICATION_CHAIN_LEVEL(QZ::LDisplayTestView, QZ::LTestModuleView, mCreated)
    QZRESULT RemoveContainedReferences() override;

    // Step 0, then the test view's reset (the panel reset, the result announced).
    void ResetTest() override;
    // The child "manualVerificationTest" as the module (empty, asserted, without one).
    RCPtr<IManualVerificationTest> GetManualVerificationTest() override;
    // MIDI delivery thread: the step is posted to the message thread.
    void OnEncoderValueDecreased() override;
    void OnEncoderValueIncreased() override;

    // Applies one display step of the table; without the overlay (asserted) nothing changes.
    virtual void ShowStep(std::int32_t step);

    void SetVerificationPanelVisible(bool visible);
    // The backlight is set to `percent` once `milliseconds` have passed (idle time requested).
    void SetBrightnessDelayed(std::int32_t percent, std::uint32_t milliseconds);
    // A posted encoder step of this page, applied by the step table. 1 for this page's, else 0.
    NotificationHandlerResultCode OnEncoderStep(const RCPtr<LNotificationDistributor>& from,
                                                const ConstRCPtr<LNotification>& notification);
    // Applies one step of the encoder table (message thread).
    void ApplyEncoderStep(bool increase);

    std::int32_t GetCurrentStep() const { return mCurrentStep; }
    std::int32_t GetInitialBrightness() const { return mInitialBrightness; }
    bool IsBrightnessRestorePending() const { return mIsBrightnessRestorePending; }

private:
    // Drops a delayed change still waiting, with its idle request.
    void CancelBrightnessDelayed();

    RCPtr<LNotificationHandler<LDisplayTestView>> mNotificationHandlerRCPtr;
    std::pair<MidiMessage, MidiMessage> mEncoderMessages;
    std::int32_t mCurrentStep = 0;
    RCPtr<LEncoderMidiClient> mEncoderMidiClientRCPtr;
    std::int32_t mInitialBrightness = 100;
    bool mIsBrightnessRestorePending = false;
    std::uint64_t mBrightnessRestoreDelay = 0;  // microseconds
    std::int32_t mBrightnessToRestore = 100;
    // When the delayed change was scheduled, on the control's millisecond clock (the clock idle
    // time runs on).
    std::uint32_t mBrightnessRestoreStart = 0;
    std::atomic<bool> mEncoderHoldsThis{false};
};
QZ_TEST_MODULE_CONTROLS_END

extern template void CreateControlT<LDisplayTestView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

} // namespace QZ
