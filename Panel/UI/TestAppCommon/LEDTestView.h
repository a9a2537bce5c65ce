#pragma once
// QZ::LLEDTestView: the page on which the operator checks every LED of the control surface
// ("ledTest" of the UI tests view, look "TestApp.UI.LEDTest"). It walks five steps: all LEDs off,
// all on, all off again, every LED through each of its cycled looks one after the other, and last
// the verdict on the manual verification panel (the child "manualVerificationTest"). The operator
// steps forward ("BF0501") and back ("BF057F") with the control surface's encoder; for every LED
// the screen shows its control (button, pad, meter) in the same look as the LED.
//
// The LED messages go out on an output-only client of the control surface's port (function 0,
// index 0); the encoder is heard through an encoder client on the same port, whose callbacks run
// on the MIDI thread and only post "NID_LED_TEST_GOTO_NEXT_SUBTEST" or
// "NID_LED_TEST_GOTO_PREV_SUBTEST" to the "application" center: every step, LED message and look
// change happens on the message thread when the center is drained.
//
// The page is the ILEDTest module: its own parameter at its first id, the verdict panel's at the
// next one; its result is the panel's verdict. It opens its clients when it gains the focus or
// starts to contain it and closes them when it loses it; each time it returns to the first step.
// A step that shows or hides the verdict panel moves the focus inside the page, which counts as
// activation, so every step sets the step number after its actions: the walk ends where it was
// meant to go, whatever the activation in between did.
//
// Look "TestApp.UI.LEDTest" creates it (CreateControlT<QZ::LLEDTestView>). Message thread only,
// except the two encoder callbacks.

#include "DeviceControl/GeneratedCode/Engine/Inc/ModuleInterfaces.h"
#include "Panel/Engine/TestAppCommon/EncoderMidiClient.h"
#include "Panel/Engine/TestAppCommon/LEDBinding.h"
#include "Panel/Engine/TestAppCommon/MidiClient.h"
#include "Panel/UI/TestAppCommon/TestModuleView.h"
#include "QZFramework/Controls/Label.h"
#include "QZFramework/Utilities/Storage/QZArray.h"

#include <cstdint>

namespace QZ {

namespace LEDTestViewTexts {
constexpr const char* kSourcePath = "Panel/UI/TestAppCommon/LEDTestView";
constexpr int kLineInitialize = 38;
constexpr int kLineNoHandlerTable = 41;
constexpr int kLineNoBindingControl = 55;
constexpr int kLineNoEncoderClient = 60;
constexpr int kLineNoLEDClient = 66;
constexpr int kLineStatusPayload = 523;
constexpr const char* kChildStatusLabel = "midiStatusLabel";
constexpr const char* kChildVerdictPanel = "manualVerificationTest";
constexpr const char* kLabelConnected = "DEVICE_CONNECTED_LABEL";
constexpr const char* kLabelDisconnected = "DEVICE_DISCONNECTED_LABEL";
constexpr const char* kTraceActivates = "LED Test activates";
constexpr const char* kTraceDeactivates = "LED Test deactivates";
constexpr const char* kTraceRenderFailed = "Failed to open MIDI render device \"%s\" to control LEDs";
constexpr const char* kTraceCaptureFailed = "Failed to open MIDI capture device \"%s\" to read encoder input";
constexpr const char* kTraceInitFailed = "Failed to send MIDI mesages for test initialization";
constexpr const char* kTraceTermFailed = "Failed to send MIDI messages for test termination";
} // namespace LEDTestViewTexts

QZ_TEST_MODULE_CONTROLS_BEGIN
class LLEDTestView : public LTestModuleView, public ILEDTest, public LEncoderMidiClientCallbackReceiver
{
public:
    // The steps of the walk.
    enum Subtest : std::int32_t
    {
        kAllOff = 0,
        kAllOn = 1,
        kAllOffAgain = 2,
        kCycling = 3,
        kVerdict = 4
    };

    LLEDTestView(LControl* parent, const String& name);
    ~LLEDTestView() override;

    // The test view's Initialize, the handler table, the bindings' controls and both clients; the
    // LEDs are put into a known state (all off) and the verdict panel is hidden. Failures throw.
    QZRESULT Initialize() override;
    // Lets go of the encoder client's reference, then the test view's Destroy.
    QZRESULT Destroy() override;
    // The client's reference to the page is let go as well, so the pair does not keep itself.
    QZRESULT RemoveContainedReferences() override;
    // Activation (focus gained or newly contained) and deactivation, then the inherited handling.
    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;
    QZ_NOTIFICATION_CHAIN_LEVEL(QZ::LLEDTestView, QZ::LTestModuleView, mCreated)

    // --- the test module ---
    // Back to the first step, panel hidden, verdict untested; the encoder listens again.
    void ResetTest() override;
    // The verdict panel is the one child module.
    void GetChildTestModules(RCPtrArray<ITestModule>& list) override;

    // The model's report of the page's own parameter, which the page neither writes nor shows, is
    // taken as it is (0); anything else goes the inherited way. Handing the report upstream would
    // write it back through a tree whose top, the main control, has no upstream: two assertions
    // at every connection of a unit that holds a value for it.
    std::int32_t SetParamValue(const ParamDescriptor& descriptor, const Variant& value, bool fromDevice) override;

    // --- own operations, in slot order ---
    RCPtr<IManualVerificationTest> GetManualVerificationTest() override;
    // MIDI thread: an encoder step back posts the previous step, a step forward the next one.
    void OnEncoderValueIncreased() override;
    void OnEncoderValueDecreased() override;

    // Handlers (1).
    NotificationHandlerResultCode OnMidiInputConnectionChanged(const RCPtr<LNotificationDistributor>& from,
                                                               const ConstRCPtr<LNotification>& notification);
    NotificationHandlerResultCode OnGotoNextSubtest(const RCPtr<LNotificationDistributor>& from,
                                                    const ConstRCPtr<LNotification>& notification);
    NotificationHandlerResultCode OnGotoPreviousSubtest(const RCPtr<LNotificationDistributor>& from,
                                                        const ConstRCPtr<LNotification>& notification);

    void GotoNextSubtest();
    void GotoPreviousSubtest();
    void LeaveSubtest();
    void ReapplySubtest();

    std::int32_t GetSubtest() const { return mSubtest; }
    std::int32_t GetCurrentBinding() const { return mCurrentBinding; }
    std::int32_t GetCurrentLook() const { return mCurrentLook; }
    const Array<LEDBinding>& GetLEDBindings() const { return mLEDBindings; }

private:
    // The client stops calling the page and its reference stops counting as contained (once).
    void LetGoOfClient();
    void ConnectMidi();
    void DisconnectMidi();
    void SetAllLEDsOff();
    void SetAllLEDsOn();
    // Sends the configuration's messages when there are any, else each binding's look messages;
    // then every binding's control shows its off or on look.
    void SetAllLEDs(bool on);
    void ApplyLook(const LEDBinding& binding, const LEDBinding::Look& look);
    void ShowCycledLook(std::int32_t binding, std::int32_t look);
    void SetCurrentLEDOff();
    void ShowManualVerification(bool show);
    void SetStatusLabel(const char* key);

    RCPtr<LNotificationHandler<LLEDTestView>> mNotificationHandlerRCPtr;
    bool mClientHoldsPage = false;
    RCPtr<LEncoderMidiClient> mEncoderMidiClientRCPtr;
    RCPtr<LMidiClient> mMidiClientRCPtr;
    RCPtr<LLabel> mMidiStatusLabelRCPtr;
    Array<LEDBinding> mLEDBindings;
    std::int32_t mSubtest = kAllOff;
    std::int32_t mCurrentBinding = 0;
    std::int32_t mCurrentLook = 0;
};
QZ_TEST_MODULE_CONTROLS_END

extern template void CreateControlT<LLEDTestView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

} // namespace QZ
