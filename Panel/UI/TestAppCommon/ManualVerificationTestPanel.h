#pragma once
// QZ::LManualVerificationTestPanel: the pass and fail buttons through which the operator gives the
// verdict on what only a person can judge (versions read, pictures shown, lights lit). It is a test
// module of its own: the verdict is the one parameter of its module (result code, int8: 0
// untested, 1 failed, 2 passed), written through the main control and read back from the model, so
// it is the same in every view that reads it. Views that need a verdict hold one as the child
// "manualVerificationTest" and bind it into their module (FindManualVerificationTest).
//
// A click writes the verdict and tells the parent at once (with the result the model holds then);
// the parent hears again when the stored value comes back (SetParamValue).
//
// Looks "TestApp.ManualVerificationTest" and "TestApp.TorqueManualVerificationTest" create it
// (CreateControlT<QZ::LManualVerificationTestPanel>). Message thread only.

#include "DeviceControl/GeneratedCode/Engine/Inc/ModuleInterfaces.h"
#include "Panel/UI/TestAppCommon/TestModuleView.h"
#include "QZFramework/Controls/Button.h"

#include <cstdint>

namespace QZ {

namespace ManualVerificationTestPanelTexts {
constexpr const char* kSourcePath = "Panel/UI/TestAppCommon/ManualVerificationTestPanel";
constexpr int kLineNoHandlerTable = 27;
constexpr int kLineNoPassButton = 30;
constexpr int kLineNoFailButton = 33;
constexpr int kLineBindPass = 35;
constexpr int kLineBindFail = 36;
constexpr int kLineNoEngine = 49;        // GetTestResult without a root-module engine
constexpr int kLineNoMainControl = 89;   // the top-level control is not the main control
constexpr int kLineNoSuchChild = 114;    // lookup: no child of that name
constexpr int kLineNoPanel = 116;        // lookup: no panel found
constexpr std::int32_t kResultWithoutEngine = 5;
} // namespace ManualVerificationTestPanelTexts

QZ_TEST_MODULE_CONTROLS_BEGIN
class LManualVerificationTestPanel : public LPanel, public IManualVerificationTest, public ITestModule
{
public:
    LManualVerificationTestPanel(LControl* parent, const String& name);
    ~LManualVerificationTestPanel() override;

    // The panel's Initialize (scroll parts, the parent's sibling keys), then the handler table, the
    // two buttons and their click handlers; failures throw.
    QZRESULT Initialize() override;
    // Its own table first, then the panel's handling (sibling keys, scrolling, the control's).
    QZ_NOTIFICATION_CHAIN_LEVEL(QZ::LManualVerificationTestPanel, QZ::LPanel, mCreated)

    // The verdict as the model holds it; 5 (and an assertion) without a root-module engine.
    TestResult GetTestResult() override;
    // Writes 0; the parent hears when the value comes back.
    void ResetTest() override;
    // Any value of the module: the parent is told of the (re-read) result. 0.
    std::int32_t SetParamValue(const ParamDescriptor& descriptor, const Variant& value, bool fromDevice) override;

    // Writes the code through the main control. Without one (asserted) nothing is written.
    void WriteVerdict(std::int8_t code);
    // Pass writes 2, fail writes 1; both tell the parent at once. 1.
    NotificationHandlerResultCode OnVerdictButtonClick(const RCPtr<LNotificationDistributor>& from,
                                                       const ConstRCPtr<LNotification>& notification);

private:
    RCPtr<LNotificationHandler<LManualVerificationTestPanel>> mNotificationHandlerRCPtr;
    RCPtr<LButton> mPassButtonRCPtr;
    RCPtr<LButton> mFailButtonRCPtr;
};
QZ_TEST_MODULE_CONTROLS_END

// The direct child of that name as a panel (as its module); empty, with the assertions of lines
// 114 (no such child) and 116 (no panel), otherwise.
RCPtr<LManualVerificationTestPanel> FindManualVerificationTestPanel(LControl* parent, const String& childName);
RCPtr<IManualVerificationTest> FindManualVerificationTest(LControl* parent, const String& childName);
// Resets the verdict of a view's panel; false (nothing done) when the panel is empty or no test
// module, for the view to assert at its own line.
bool ResetManualVerificationTest(const RCPtr<IManualVerificationTest>& panel);

extern template void CreateControlT<LManualVerificationTestPanel>(RCPtr<IControl>&, IControl*,
                                                                  const RCPtr<LControlDescriptor>&);

} // namespace QZ
