#pragma once
// LSuperCapTestView: the system-tests page that checks that the super-capacitor carries the unit
// through a loss of external power ("TestApp.System.SupercapTestView",
// CreateControlT<LSuperCapTestView>). While the page is shown it reads the capacitor's converter
// channel every 20 ms, shows the reading as the fill of a progress bar (670 is full) and judges
// external power from it (469, 70 % of full, and above: connected). Power going away makes the
// test "testing", power coming back makes it "passed": the unit stayed alive in between.
//
// The page is the super-capacitor test module of the parameter model: its one parameter is the
// result, written through the main control on each change of the power state and shown when the
// model hands it back. It holds at most one idle request, so that attaching to the window and
// becoming visible never pile up requests that hiding could not give back. Message thread only.

#include "DeviceControl/GeneratedCode/Engine/Inc/ModuleInterfaces.h"
#include "Panel/Engine/TestAppCommon/TestModule.h"
#include "Panel/UI/TestAppCommon/TestModuleView.h"
#include "QZFramework/ControlBase/Control.h"

#include <cstdint>

namespace QZ {
class LLabel;
class LProgressBar;
class LTestStatusMultiLookLabel;
} // namespace QZ

namespace SuperCapTestViewTexts {
constexpr const char* kSourcePath = "Panel/UI/VK20Common/SuperCapTestView";
constexpr int kLineNoStatusLabel = 35;
constexpr int kLineNoInstructionsLabel = 38;
constexpr int kLineNoPowerLabel = 41;
constexpr int kLineNoLifeBar = 44;
constexpr int kLineNoEngine = 67;         // GetTestResult without a root-module engine
constexpr int kLineNoMainControl = 80;    // a result with no main control to write it through
constexpr int kLineForeignParam = 97;     // SetParamValue for another id
constexpr int kLineNoConditions = 129;    // a condition change without its parameter
constexpr int kLineNoOverlay = 186;       // the life bar has no "activeOverlay"
constexpr const char* kStatusParams[] = {"LABEL_UNTESTED", "LABEL_FAILED", "LABEL_PASSED", "LABEL_TESTING"};
constexpr const char* kDisconnectPowerSupply = "LABEL_DISCONNECT_POWER_SUPPLY";
constexpr const char* kConnectPowerSupply = "LABEL_CONNECT_POWER_SUPPLY";
constexpr const char* kPowerUnknown = "LABEL_EXTERNAL_POWER_UNKNOWN";
constexpr const char* kPowerConnected = "LABEL_EXTERNAL_POWER_CONNECTED";
constexpr const char* kPowerDisconnected = "LABEL_EXTERNAL_POWER_DISCONNECTED";
constexpr const char* kActiveOverlay = "activeOverlay";
constexpr std::uint32_t kReadingMilliseconds = 20;
constexpr std::int32_t kConnectedPercent = 70;
} // namespace SuperCapTestViewTexts

QZ_TEST_MODULE_CONTROLS_BEGIN
class LSuperCapTestView : public QZ::LControl, public ISuperCapTest, public QZ::ITestModule
{
public:
    LSuperCapTestView(QZ::LControl* parent, const QZ::String& name);
    ~LSuperCapTestView() override;

    // Holds the idle request while the page is visible, lets it go when it is hidden.
    void OnConditionsChanged(const QZ::RCPtr<QZ::LConditionsParam>& conditions) override;
    // Attached to a window while visible: holds the idle request.
    void ProcessRootWindowAquired() override;
    // One reading when 20 ms have passed since the last one (at once the first time).
    void ProcessIdle() override;
    // The control's Initialize, the handler table, the four children (a missing one throws) and
    // the first texts.
    QZ::QZRESULT Initialize() override;
    QZ_NOTIFICATION_CHAIN_LEVEL(LSuperCapTestView, QZ::LControl, mCreated)
    // The listeners of the page's results (its ITestModule part) let go as well as those of its
    // control part, so that a page held only by registrations is freed.
    QZ::QZRESULT RemoveContainedReferences() override;

    // The result as the model holds it; 5 (asserted) without a root-module engine.
    TestResult GetTestResult() override;
    // Writes untested; the power state and the instruction stay as they are.
    void ResetTest() override;
    // The result handed back by the model: status text and look. 0.
    std::int32_t SetParamValue(const QZ::ParamDescriptor& descriptor, const QZ::Variant& value, bool fromDevice) override;

    // Reads the converter once and follows the power state (see the header comment).
    void UpdatePowerState();
    // Whether the page holds its idle request now.
    bool HoldsIdle() const { return mIdleHeld; }

private:
    void HoldIdle();
    void DropIdle();
    void SetLabelFromParam(QZ::LControl* label, const char* param);

    QZ::RCPtr<QZ::LNotificationHandler<LSuperCapTestView>> mNotificationHandlerRCPtr;
    QZ::RCPtr<QZ::LTestStatusMultiLookLabel> mStatusLabelRCPtr;
    QZ::RCPtr<QZ::LLabel> mInstructionsLabelRCPtr;
    QZ::RCPtr<QZ::LLabel> mPowerLabelRCPtr;
    QZ::RCPtr<QZ::LProgressBar> mLifeBarRCPtr;
    bool mPowerConnected = true;
    std::uint32_t mLastReadingTime = 0;
    bool mHasRead = false;
    bool mIdleHeld = false;
};
QZ_TEST_MODULE_CONTROLS_END

namespace QZ {
extern template void CreateControlT<LSuperCapTestView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);
} // namespace QZ
