// The system information page: "ip addr" and its output.
#include "Panel/UI/VK20Common/SystemInfoView.h"

#include "Panel/Engine/VK20Common/ExternalCommand.h"
#include "Panel/UI/TestAppCommon/ViewActivation.h"
#include "Panel/UI/VK20Common/BoardPageSupport.h"
#include "QZFramework/Controls/Button.h"
#include "QZFramework/Controls/Label.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/DebugTracer.h"

#include <string>
#include <vector>

namespace QZ {

// Explicit instantiation matching the extern template in the header, so the page's factory is
// emitted here once.
template void CreateControlT<VK20::LSystemInfoView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

namespace VK20 {

using namespace SystemInfoViewTexts;

LSystemInfoView::LSystemInfoView(LControl* parent, const String& name)
    : LTestModuleView(parent, name)
{
}

LSystemInfoView::~LSystemInfoView() = default;

QZRESULT LSystemInfoView::Initialize()
{
    // A failing base Initialize is returned before anything is created; unlike a null handler
    // table or a missing label, which throw, a missing refresh button is allowed.
    const QZRESULT base = LTestModuleView::Initialize();
    if (base < 0)
        return base;
    mNotificationHandlerRCPtr =
        RCPtr<LNotificationHandler<LSystemInfoView>>(new LNotificationHandler<LSystemInfoView>(this));
    if (!mNotificationHandlerRCPtr)
        ThrowRuntimeError(ExceptionText(kRuntimeErrorKind, std::string("Null Pointer : ") + kNoHandlerTable, kSourcePath,
                                        kLineNoHandlerTable).c_str());
    mSystemInfoLabelRCPtr =
        BoardPageSupport::RequireChild<LLabel>(this, kInfoLabel, kNoInfoLabel, kSourcePath, kLineNoInfoLabel);
    // The cast yields null both when no child has that name and when the child is not a button;
    // either way no click is bound.
    const RCPtr<LButton> refresh(dynamic_cast<LButton*>(FindChildByName(String(kRefreshButton)).Get()));
    if (refresh)
        ThrowIfFailed(mNotificationHandlerRCPtr->AddHandler(&LSystemInfoView::OnRefreshButtonClicked,
                                                            RCPtr<LNotificationDistributor>(refresh.Get()),
                                                            NID_LEFT_CLICK, 0),
                      kSourcePath, kLineBindRefresh);
    return base;
}

ITestModule::TestResult LSystemInfoView::GetTestResult()
{
    return kTestResultUntested;
}

void LSystemInfoView::RefreshSystemInfo()
{
    // Holds a reference to the page while the command runs and the label is set.
    RCPtr<LControl> keep(this);
    ExternalCommand command(std::vector<std::string>{"ip", "addr"}, true);
    const bool ran = command.Execute();
    // The label always starts with the command line and ":\n\n"; the output is added only when
    // Execute reported that the command ran.
    String text = command.GetCommand() + kSeparator;
    // A command that did not start has no output to show.
    if (ran)
        text.Append(command.GetOutput());
    if (mSystemInfoLabelRCPtr)
        mSystemInfoLabelRCPtr->SetText(text);
}

NotificationHandlerResultCode LSystemInfoView::OnRefreshButtonClicked(const RCPtr<LNotificationDistributor>&,
                                                                      const ConstRCPtr<LNotification>&)
{
    RefreshSystemInfo();
    // Returns 1 once the refresh is done.
    return 1;
}

void LSystemInfoView::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    RCPtr<LControl> keep(this);
    // Focus gained refreshes before the inherited handling runs; focus lost only traces; any other
    // change goes straight to the base.
    const FocusMove move = GetFocusMove(conditions);
    if (move == FocusMove::Gained)
    {
        gDebugTracer.TraceLine(-1, "%s", kTraceActivates);
        RefreshSystemInfo();
    }
    else if (move == FocusMove::Lost)
    {
        gDebugTracer.TraceLine(-1, "%s", kTraceDeactivates);
    }
    LTestModuleView::OnConditionsChanged(conditions);
}

} // namespace VK20
} // namespace QZ
