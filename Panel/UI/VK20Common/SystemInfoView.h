#pragma once
// QZ::VK20::LSystemInfoView: the diagnostic page that shows the board's network interfaces and
// addresses ("TestApp.Diagnostic.SystemInfoView", CreateControlT<QZ::VK20::LSystemInfoView>): the
// whole output of "ip addr", run when the page gets the focus (it or a control inside it) and on
// the optional "refreshButton". The label shows the command line, ":", an empty line and the
// output. It runs no test: its result is always untested.
//
// "ip addr" is started as an argument vector through the board's command launcher, with no shell
// in between. The command runs on the message thread inside the focus or click handling; it ends
// quickly and the operator has just asked for it.
//
// Handler table (HandlerOwners.md): "NID_LEFT_CLICK" of "refreshButton" when the skin has one.

#include "Panel/UI/TestAppCommon/TestModuleView.h"

namespace QZ {

class LLabel;

namespace VK20 {

namespace SystemInfoViewTexts {
constexpr const char* kSourcePath = "Panel/UI/VK20Common/SystemInfoView";
constexpr int kLineNoHandlerTable = 35;
constexpr int kLineNoInfoLabel = 38;
constexpr int kLineBindRefresh = 43;
constexpr const char* kNoHandlerTable = "Cannot create notification handler";
constexpr const char* kNoInfoLabel = "Cannot find child systemInfoLabel";
constexpr const char* kInfoLabel = "systemInfoLabel";
constexpr const char* kRefreshButton = "refreshButton";
constexpr const char* kSeparator = ":\n\n";
constexpr const char* kTraceActivates = "System Info Page activates";
constexpr const char* kTraceDeactivates = "System Info Page deactivates";
} // namespace SystemInfoViewTexts

QZ_TEST_MODULE_CONTROLS_BEGIN
class LSystemInfoView : public LTestModuleView
{
public:
    LSystemInfoView(LControl* parent, const String& name);
    ~LSystemInfoView() override;

    // The test view's Initialize, the handler table and the label (a missing one throws), the
    // refresh button's click when there is one. Runs nothing yet.
    QZRESULT Initialize() override;
    // Gaining the focus or a focused descendant traces and refreshes; losing one traces. Then the
    // inherited handling.
    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;
    QZ_NOTIFICATION_CHAIN_LEVEL(QZ::VK20::LSystemInfoView, QZ::LTestModuleView, mCreated)

    // Always untested.
    TestResult GetTestResult() override;

    // Runs "ip addr" and shows its command line and output.
    void RefreshSystemInfo();
    // The refresh button. 1.
    NotificationHandlerResultCode OnRefreshButtonClicked(const RCPtr<LNotificationDistributor>& from,
                                                         const ConstRCPtr<LNotification>& notification);

private:
    RCPtr<LNotificationHandler<LSystemInfoView>> mNotificationHandlerRCPtr;
    RCPtr<LLabel> mSystemInfoLabelRCPtr;
};
QZ_TEST_MODULE_CONTROLS_END

} // namespace VK20

extern template void CreateControlT<VK20::LSystemInfoView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

} // namespace QZ
