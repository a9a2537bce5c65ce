#pragma once
// QZ::AQT2::LTestView: the page on which the operator runs the automatic audio quality test,
// configuration by configuration. A tab view whose pages are the configuration pages
// (LConfigurationView, page i = configuration i), with a start button, the set-up panel
// ("hardwareSetup") that tells the operator how to cable the selected configuration, and the
// button that shows and hides it. The page owns the audio quality engine: it prepares the selected
// configuration when the page is entered, starts a run from the start button, and turns the
// engine's notifications into subtest states in the parameter model (written through the main
// control; the configuration pages show them when they come back). A configuration that passed
// moves the operator on to the next one that has not.
//
// States: device choice pending (alternative measurement devices and no choice stored: the tabs and
// the set-up button give way to "configurationNotSetLabel" until the device dialog has stored a
// choice), inactive, settling (the provider's warm-up time after the first preparation), ready
// (start button shown with the focus), running (start button hidden until the run completes).
//
// The page is active while it has or contains the focus; every activation prepares the audio (and
// the XQ36 page sends the control surface its settings first), losing both releases it. A focus
// move between the page and one of its own controls counts as a new activation without a
// deactivation between: the page holds at most one idle request, so nothing leaks and nothing is
// released twice.
//
// The module of the audio quality test in the parameter model (IAudioQualityTest2, no parameters
// of its own): its ten configuration children are the configuration pages.
//
// Handler table (HandlerOwners.md): the tab control's "NID_TAB_SELECTED" and
// "NID_TAB_BUTTON_CLICKED" (both answered 0, so the tab view handles them too), "buttonHolder"'s
// "NID_CONTAINS_FOCUS_CONDITION_CHANGE", the two buttons' "NID_LEFT_CLICK", and the "application"
// center's four engine notifications and "NID_SELECT_EXTERNAL_DEVICE_DIALOG_CLOSED".
//
// Only the device page (XQ36AQT2TestView.h) is created by a look. Message thread only; the engine
// runs on its own thread and reaches the page through the "application" center's queue.

#include "DeviceControl/GeneratedCode/Engine/Inc/ModuleInterfaces.h"
#include "Panel/Engine/TestAppCommon/AQT2TestEngine.h"
#include "Panel/UI/TestAppCommon/AQT2ConfigurationView.h"
#include "Panel/UI/TestAppCommon/AQT2HardwareSetupView.h"
#include "Panel/UI/TestAppCommon/TabControlTestModuleView.h"
#include "QZFramework/Controls/Button.h"
#include "QZFramework/Utilities/Storage/QZArray.h"

#include <cstdint>

namespace QZ {
namespace AQT2 {

namespace TestViewTexts {
constexpr const char* kSourcePath = "Panel/UI/TestAppCommon/AQT2TestView";
// Children and creation parameters.
constexpr const char* kTabControl = "tabControl";
constexpr const char* kButtonHolder = "buttonHolder";
constexpr const char* kHardwareSetup = "hardwareSetup";
constexpr const char* kHardwareSetupButton = "hardwareSetupButton";
constexpr const char* kStartTestButton = "startTestButton";
constexpr const char* kConfigurationNotSetLabel = "configurationNotSetLabel";
constexpr const char* kMessageBoxControl = "audioQualityTestMessageBox";
constexpr const char* kShowSetupParam = "LABEL_SHOW_HW_SETUP";
constexpr const char* kHideSetupParam = "LABEL_HIDE_HW_SETUP";
// Initialize's exceptions.
constexpr int kLineNoEngine = 45;
constexpr int kLineNoTabControl = 48;
constexpr int kLineBindTabSelected = 49;
constexpr int kLineBindTabButtonClicked = 50;
constexpr int kLineBindButtonsFocus = 51;
constexpr int kLineNoConfigurationView = 62;
constexpr int kLineNoHardwareSetup = 68;
constexpr int kLineNoHardwareSetupButton = 71;
constexpr int kLineBindHardwareSetupButton = 72;
constexpr int kLineNoStartTestButton = 75;
constexpr int kLineBindStartTestButton = 76;
constexpr int kLineBindTestStarted = 79;
constexpr int kLineBindTestCompleted = 80;
constexpr int kLineBindSubtestStarted = 81;
constexpr int kLineBindSubtestCompleted = 82;
constexpr int kLineBindDeviceDialogClosed = 84;
constexpr int kLineNoNotSetLabel = 93;
constexpr int kLineNoNotSetLabelOnClose = 646;
// Assertions (the lines are our own).
constexpr int kLineBaseInitialize = 40;
constexpr int kLineNoHandlerTable = 43;
constexpr int kLineBadPayload = 300;         // an engine notification with another payload
constexpr int kLineNoConfiguration = 310;    // an index without a configuration page
constexpr int kLineNoMainControl = 320;      // no main control at the top of the tree
constexpr int kLineNoConditions = 330;       // a focus notification without its conditions
constexpr int kLineChildNotAPage = 340;      // a child result from something that is no page
// Texts.
constexpr const char* kPreparingText = "Initalizing Audio";
constexpr const char* kErrorCaption = "AUDIO TEST ERROR";
constexpr const char* kErrorMessage =
    "Failed to perform audio test.\nMake sure you have required external hardware connected.";
constexpr std::uint32_t kErrorBoxFlags = 0x10;
constexpr const char* kTraceConditions = "AQT2::LTestView::ProcessConditionChange: conditions=0x%08X";
constexpr const char* kTraceRequestIdle = "AQT2::LTestView::ProcessConditionChange: requesting idle";
constexpr const char* kTraceReleaseIdle = "AQT2::LTestView::ProcessConditionChange: releasing idle";
constexpr const char* kTraceRootWindowIdle = "LTestView::ProcessRootWindowAquired: requesting idle";
constexpr const char* kTraceDialogClosed = "AQT2::LTestView::OnAlternativeConfigurationDialogClosed";
constexpr const char* kTraceIgnored = "AQT2::LTestView: %s ignored: configuration %d, subtest %d out of range";
constexpr std::int32_t kTraceLevel = -1;
constexpr QZRESULT kStartFailed = static_cast<QZRESULT>(0x80000008u);
} // namespace TestViewTexts

QZ_TEST_MODULE_CONTROLS_BEGIN
class LTestView : public LTabControlTestModuleView, public IAudioQualityTest2
{
public:
    LTestView(LControl* parent, const String& name);
    ~LTestView() override;

    // --- control operations ---
    // The tab view's Initialize, then the engine, the children, the bindings, the set-up panel of
    // configuration 0 and, while no device choice is stored, the pending state. Throws "Runtime
    // Error" for a missing child or page and "Failed Result" for a refused binding.
    QZRESULT Initialize() override;
    QZ_NOTIFICATION_CHAIN_LEVEL(QZ::AQT2::LTestView, QZ::LTabControlTestModuleView, mCreated)
    // Activation prepares the audio (or asks once for the device choice); deactivation releases it.
    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;
    // The tab view's handling; then, when visible, the idle request and the preparation.
    void ProcessRootWindowAquired() override;
    // Ends the settle wait once the warm-up time has passed.
    void ProcessIdle() override;

    // --- the test module ---
    // Every page reset, tab 0, and the set-up panel of configuration 0 (unless a choice is pending).
    void ResetTest() override;
    // The tab view's handling; then, after a run, a passed configuration selects the next one that
    // has not passed and opens its set-up panel.
    void OnChildTestResult(const RCPtr<ITestModule>& child) override;

    // --- the parameter module ---
    RCPtr<IAudioQualityTestConfiguration2> GetAudioQualityTestConfiguration2(std::uint32_t index) override;

    // --- own virtual operations, in slot order ---
    // The configuration page of the index; empty (asserted) without one.
    virtual RCPtr<IAudioQualityTestConfiguration2> GetConfiguration(std::uint32_t index);
    // The engine the page runs (a plain one here).
    virtual RCPtr<LTestEngine> CreateTestEngine();
    // The start button: prepares and starts the selected configuration; a failure shows the error.
    virtual QZRESULT RunTest();
    virtual void OnTestStarted(const TestStartedNotificationPayload& payload);
    virtual void OnTestCompleted(const TestCompletedNotificationPayload& payload);
    virtual void OnSubtestStarted(const SubtestStartedNotificationPayload& payload);
    virtual void OnSubtestCompleted(const SubtestCompletedNotificationPayload& payload);
    // Shows the set-up panel of the configuration with the message below it.
    virtual void ShowHardwareSetup(std::int32_t configurationIndex, const String& message);
    virtual void HideHardwareSetup();
    // 0 when the engine started; 0x80000008 (the start button shown again) otherwise.
    virtual QZRESULT StartConfigurationTest(std::int32_t index);
    virtual QZRESULT StartSelectedConfigurationTest();

    // --- non-virtual operations ---
    // Under the wait cursor and "Initalizing Audio": the settle wait at the first preparation with
    // a warm-up time, else the preparation (when the device table keeps streaming) and the start
    // button with the focus.
    void PrepareAudio();
    // Stops the streaming and hides the start button; an unfinished settle wait starts over.
    void ReleaseAudio();
    // The skin's "audioQualityTestMessageBox" when it is the message dialog, else a message box.
    void ShowErrorMessage(const String& caption, const String& message);

    // --- handlers ---
    NotificationHandlerResultCode OnTabSelected(const RCPtr<LNotificationDistributor>& from,
                                                const ConstRCPtr<LNotification>& notification);
    NotificationHandlerResultCode OnTabButtonClickedHere(const RCPtr<LNotificationDistributor>& from,
                                                         const ConstRCPtr<LNotification>& notification);
    NotificationHandlerResultCode OnTabButtonsFocusChange(const RCPtr<LNotificationDistributor>& from,
                                                          const ConstRCPtr<LNotification>& notification);
    NotificationHandlerResultCode OnHardwareSetupButtonClicked(const RCPtr<LNotificationDistributor>& from,
                                                               const ConstRCPtr<LNotification>& notification);
    NotificationHandlerResultCode OnStartTestButtonClicked(const RCPtr<LNotificationDistributor>& from,
                                                           const ConstRCPtr<LNotification>& notification);
    NotificationHandlerResultCode OnTestStartedNotification(const RCPtr<LNotificationDistributor>& from,
                                                            const ConstRCPtr<LNotification>& notification);
    NotificationHandlerResultCode OnTestCompletedNotification(const RCPtr<LNotificationDistributor>& from,
                                                              const ConstRCPtr<LNotification>& notification);
    NotificationHandlerResultCode OnSubtestStartedNotification(const RCPtr<LNotificationDistributor>& from,
                                                               const ConstRCPtr<LNotification>& notification);
    NotificationHandlerResultCode OnSubtestCompletedNotification(const RCPtr<LNotificationDistributor>& from,
                                                                 const ConstRCPtr<LNotification>& notification);
    NotificationHandlerResultCode OnAlternativeConfigurationDialogClosed(
        const RCPtr<LNotificationDistributor>& from, const ConstRCPtr<LNotification>& notification);

    // --- what tests read ---
    const RCPtr<LTestEngine>& GetTestEngine() const { return mTestEngineRCPtr; }
    std::uint32_t GetConfigurationViewCount() const { return mConfigurationViews.GetCount(); }
    bool IsSettling() const { return mSettling && !mSettleDone; }
    bool IsDeviceChoicePending() const;
    bool HoldsIdleRequest() const { return mIdleHeld; }

protected:
    // Whether the provider needs no device choice (no alternatives, or a choice stored).
    static bool DeviceChoiceSettled();
    // The page gained "has focus" or "contains focus" (an activation), or lost one of them.
    static bool IsActivation(const LConditionsParam& conditions);
    static bool IsDeactivation(const LConditionsParam& conditions);

private:
    // The configuration page of the index as its class; empty when there is none.
    RCPtr<LConfigurationView> ConfigurationView(std::int32_t index) const;
    // The subtest's descriptor and the state written through the main control.
    void WriteSubtestState(std::int32_t configurationIndex, std::int32_t subtestIndex, const Variant& state);
    // Whether the notification names a configuration page and one of its subtests (traced if not).
    bool NamesSubtest(const char* what, std::int32_t configurationIndex, std::int32_t subtestIndex) const;
    // The step after a run's verdict: a passed page selects the next configuration that has not
    // passed and opens its set-up panel. Ends the wait for a verdict (mAdvancePending).
    void MoveOnFrom(LConfigurationView& page);
    void ShowStartButton();
    // Hides the start button; its focus goes to the set-up button.
    void HideStartButton();
    // Selects the configuration's tab (when another is selected) with its page entered: its tab
    // shows it selected.
    void ShowRunConfiguration(std::int32_t index);
    void HoldIdle();
    void LetGoOfIdle();
    std::uint32_t Milliseconds() const;

    RCPtr<LNotificationHandler<LTestView>> mNotificationHandlerRCPtr;
    RCPtrArray<LConfigurationView, 1u, 0u> mConfigurationViews;
    RCPtr<LHardwareSetupView> mHardwareSetupViewRCPtr;
    RCPtr<LButton> mHardwareSetupButtonRCPtr;
    RCPtr<LButton> mStartTestButtonRCPtr;
    bool mKeepStreaming = true;
    RCPtr<LTestEngine> mTestEngineRCPtr;
    bool mAdvancePending = false;
    // The configuration whose run completed (what mAdvancePending waits for).
    std::int32_t mAdvanceIndex = -1;
    bool mSettling = false;
    bool mSettleDone = false;
    std::uint32_t mSettleStartMs = 0;
    std::uint32_t mSettleTimeMs = 0;
    Array<String> mHintTexts;
    bool mDeviceChoiceRequested = false;
    // The one idle request the page holds while it is active.
    bool mIdleHeld = false;
};
QZ_TEST_MODULE_CONTROLS_END

} // namespace AQT2
} // namespace QZ
