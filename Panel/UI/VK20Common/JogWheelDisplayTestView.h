#pragma once
// QZ::LJogWheelDisplayTestView: the page of the two jog-wheel displays
// ("TestApp.UI.WheelDisplayTestView", the page "wheelDisplayTest" of the user-interface tests view).
// The test runs in the jog-wheel display test engine, which the page owns: the page configures it
// (the display-identification subtest included, BF 05 7F steps back and BF 05 01 forward), keeps it
// active while the page is shown and resets and deactivates it while hidden. It shows
// "waitingForDisplaysLabel" while the displays are not ready and the verdict panel
// ("manualVerificationTest") when the engine asks for the operator's verdict, which is the result.
//
// The engine reports only by posting "NID_JOG_WHEEL_DISPLAY_TEST_ENGINE_CHANGED" to the
// "application" center; the page handles it on the message thread. Message thread only.

#include "DeviceControl/GeneratedCode/Engine/Inc/ModuleInterfaces.h"
#include "Panel/Engine/TestAppCommon/JogWheelDisplayTestEngine.h"
#include "Panel/UI/TestAppCommon/TestModuleView.h"
#include "QZFramework/Controls/Label.h"

#include <cstdint>

namespace QZ {

namespace JogWheelDisplayTestViewTexts {
constexpr const char* kSourcePath = "Panel/UI/VK20Common/JogWheelDisplayTestView";
constexpr int kLineNoHandlerTable = 26;
constexpr int kLineNoWaitingLabel = 29;
constexpr int kLineBindEngine = 31;
constexpr int kLineNoEngine = 36;
constexpr const char* kWaitingLabel = "waitingForDisplaysLabel";
constexpr const char* kVerdictPanel = "manualVerificationTest";
constexpr const char* kTraceFormat = "LJogWheelDislplayTestView: %s";
constexpr const char* kActivating = "activating test engine";
constexpr const char* kDeactivating = "deactivating test engine";
constexpr const char* kWaitingFormat = "isWaitingForDisplays=%d";
constexpr const char* kPanelFormat = "isVerificationPanelVisible=%d";
// The step encoder of the control surface: control change 5 on channel 16, 7F back, 01 forward.
constexpr signed char kStepStatus = static_cast<signed char>(0xBF);
constexpr signed char kStepController = 0x05;
constexpr signed char kStepBack = 0x7F;
constexpr signed char kStepForward = 0x01;
} // namespace JogWheelDisplayTestViewTexts

QZ_TEST_MODULE_CONTROLS_BEGIN
class LJogWheelDisplayTestView : public LTestModuleView, public IWheelDisplayTest
{
public:
    // What makes the page's engine: LJogWheelDisplayTestEngine::Create unless set (tests give one
    // whose engine runs on a faster clock). Set before the page is created.
    using EngineCreator = RCPtr<LJogWheelDisplayTestEngine> (*)();
    static EngineCreator& Creator();

    LJogWheelDisplayTestView(LControl* parent, const String& name);
    ~LJogWheelDisplayTestView() override;

    // Shown: the engine activated; hidden: reset and deactivated. Then the scroll view's.
    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;
    // The test view's Initialize, then the handler table, the waiting label, the engine's
    // notification, the panel hidden and the engine made and configured; failures throw.
    QZRESULT Initialize() override;
    QZ_NOTIFICATION_CHAIN_LEVEL(QZ::LJogWheelDisplayTestView, QZ::LTestModuleView, mCreated)

    // The verdict reset (and announced), then the engine back to its first subtest.
    void ResetTest() override;
    // The child "manualVerificationTest" as the module (empty, asserted, without one).
    RCPtr<IManualVerificationTest> GetManualVerificationTest() override;

    // The engine's change: its state shows or hides the waiting label, its verification flag the
    // panel. 1.
    NotificationHandlerResultCode OnEngineChanged(const RCPtr<LNotificationDistributor>& from,
                                                  const ConstRCPtr<LNotification>& notification);
    void SetWaitingForDisplays(bool waiting);
    void SetVerificationPanelVisible(bool visible);
    // One trace line "LJogWheelDislplayTestView: <text>" at level -1.
    void Trace(const String& text) const;

    const RCPtr<LJogWheelDisplayTestEngine>& GetEngine() const { return mTestEngineRCPtr; }

private:
    RCPtr<LNotificationHandler<LJogWheelDisplayTestView>> mNotificationHandlerRCPtr;
    RCPtr<LLabel> mWaitingForDisplaysLabelRCPtr;
    RCPtr<LJogWheelDisplayTestEngine> mTestEngineRCPtr;
};
QZ_TEST_MODULE_CONTROLS_END

extern template void CreateControlT<LJogWheelDisplayTestView>(RCPtr<IControl>&, IControl*,
                                                              const RCPtr<LControlDescriptor>&);

} // namespace QZ
