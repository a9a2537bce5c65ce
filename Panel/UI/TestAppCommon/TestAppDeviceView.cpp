// The device views' shared tab view: the reset button's gestures and the main control's hooks.
#include "Panel/UI/TestAppCommon/TestAppDeviceView.h"

#include "QZFramework/Application/FrameworkApp.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/DebugTracer.h"
#include "QZFramework/ObjectBase/Exception.h"

namespace QZ {

using namespace TestAppDeviceViewTexts;

template void CreateControlT<LTestAppDeviceView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

LTestAppDeviceView::LTestAppDeviceView(LControl* parent, const String& name)
    : LTabControlTestModuleView(parent, name)
{
}

LTestAppDeviceView::~LTestAppDeviceView() = default;

QZRESULT LTestAppDeviceView::Initialize()
{
    // The base builds its own handler table and finds "tabControl" first; a negative result
    // returns before any of this view's setup, so the reset button is then never bound.
    const QZRESULT result = LTabControlTestModuleView::Initialize();
    if (result < 0)
        return result;
    // A second handler table, owned by this class, that dispatches to this view's own handlers for
    // the reset button.
    mNotificationHandlerRCPtr =
        RCPtr<LNotificationHandler<LTestAppDeviceView>>(new LNotificationHandler<LTestAppDeviceView>(this));
    if (!mNotificationHandlerRCPtr)
        ThrowRuntimeError(ExceptionText(kRuntimeErrorKind, TestAppDeviceViewTexts::kNoHandlerTable,
            TestAppDeviceViewTexts::kSourcePath, TestAppDeviceViewTexts::kLineNoHandlerTable)
                              .c_str());
    mStatusViewRCPtr = RCPtr<LStatusView>(new LStatusView());
    if (!mStatusViewRCPtr)
        ThrowRuntimeError(ExceptionText(
            kRuntimeErrorKind, kNoStatusView, TestAppDeviceViewTexts::kSourcePath, kLineNoStatusView)
                              .c_str());
    // A child named "resetButton" that is not an LButton yields an empty pointer and is thrown as
    // not found.
    mResetButtonRCPtr = RCPtr<LButton>(dynamic_cast<LButton*>(FindChildByName(String(kResetButtonName)).Get()));
    if (!mResetButtonRCPtr)
        ThrowRuntimeError(ExceptionText(
            kRuntimeErrorKind, kNoResetButton, TestAppDeviceViewTexts::kSourcePath, kLineNoResetButton)
                              .c_str());
    const RCPtr<LNotificationDistributor> button(mResetButtonRCPtr.Get());
    ThrowIfFailed(mNotificationHandlerRCPtr->AddHandler(&LTestAppDeviceView::OnResetButtonPressed, button, NID_MOUSE_DOWN, 0),
                  TestAppDeviceViewTexts::kSourcePath, kLineBindPressed);
    ThrowIfFailed(mNotificationHandlerRCPtr->AddHandler(&LTestAppDeviceView::OnResetButtonReleased, button, NID_MOUSE_UP, 0),
                  TestAppDeviceViewTexts::kSourcePath, kLineBindReleased);
    // The "diagnostic" tab button is shown only when both the tab control and that button exist;
    // otherwise this step is skipped without an assertion.
    if (const RCPtr<LTabControl> tabs = GetTabControl())
        if (const RCPtr<LControl> diagnostic = tabs->GetTabButtonByName(String(kDiagnosticTabName)))
            diagnostic->SetVisible(true);
    // Requests the idle calls that ProcessIdle uses to time the reset holds.
    RequestIdle();
    // Returns the base's result, which may be any non-negative success code.
    return result;
}

void LTestAppDeviceView::ProcessRootWindowAquired()
{
    LTabControlTestModuleView::ProcessRootWindowAquired();
}

std::uint32_t LTestAppDeviceView::Now()
{
    return LFrameworkApp::sFrameworkApp != nullptr ? LFrameworkApp::sFrameworkApp->GetMillisecondCounter() : 0u;
}

void LTestAppDeviceView::ProcessIdle()
{
    if (!mResetPressed)
        return;
    // Unsigned subtraction stays correct across a counter wrap: a press at 0xFFFFFF00 and a tick
    // at 0x00000300 give 0x400, i.e. 1024 ms, which is already a short hold.
    const std::uint32_t elapsed = Now() - mResetPressTime;
    // Both limits are strict, so exactly 1000 ms is not yet a short hold. When one late tick
    // passes 3000 ms, the short hold still runs first, and then the long hold runs in the same
    // tick.
    if (!mResetHoldShortDone && elapsed > kShortHoldMs)
    {
        ProcessResetHoldShort();
        mResetHoldShortDone = true;
    }
    if (!mResetHoldLongDone && elapsed > kLongHoldMs)
    {
        ProcessResetHoldLong();
        mResetHoldLongDone = true;
    }
}

RCPtr<LStatusView> LTestAppDeviceView::GetStatusView()
{
    return mStatusViewRCPtr;
}

bool LTestAppDeviceView::SelectedInnerPage(const char* sourcePath, int lineNoPage, int lineNoTabControl,
                                           RCPtr<LControl>& inner)
{
    // Cleared first, so a caller that gets false never sees a stale page.
    inner = RCPtr<LControl>();
    const RCPtr<LTabControl> tabs = GetTabControl();
    const RCPtr<LControl> page = tabs ? tabs->GetSelectedPage() : RCPtr<LControl>();
    if (!page)
    {
        LogAssertion(sourcePath, lineNoPage);
        return false;
    }
    auto* innerTabs =
        dynamic_cast<LTabControl*>(page->FindChildByName(String(TabControlTestModuleViewTexts::kTabControlName)).Get());
    if (innerTabs == nullptr)
    {
        LogAssertion(sourcePath, lineNoTabControl);
        return false;
    }
    // Can be empty when the inner tab control selects nothing, yet the result is still true;
    // ProcessResetPressed then finds no module and resets nothing.
    inner = innerTabs->GetSelectedPage();
    return true;
}

void LTestAppDeviceView::ProcessResetPressed()
{
    RCPtr<LControl> page;
    if (!SelectedInnerPage(TestAppDeviceViewTexts::kSourcePath,
            TestAppDeviceViewTexts::kLineResetNoSelectedPage,
            TestAppDeviceViewTexts::kLineResetNoInnerTabControl, page))
        return;
    // A selected inner page that is not a test module is left alone.
    if (auto* module = dynamic_cast<ITestModule*>(page.Get()))
        module->ResetTest();
}

void LTestAppDeviceView::ProcessResetHoldShort()
{
}

void LTestAppDeviceView::ProcessResetHoldLong()
{
    // Calls the view's own inherited ResetTest.
    ResetTest();
}

void LTestAppDeviceView::ProcessConnectionState(bool)
{
}

void LTestAppDeviceView::ProcessDeviceText(const String&)
{
}

std::int32_t LTestAppDeviceView::ShouldResizeMainWindow(const RectT<double>&)
{
    return 0;
}

NotificationHandlerResultCode LTestAppDeviceView::OnResetButtonPressed(const RCPtr<LNotificationDistributor>&,
                                                                       const ConstRCPtr<LNotification>&)
{
    // Holds a reference to the view until the handler returns, so the view stays alive through
    // anything ProcessResetPressed triggers.
    RCPtr<LControl> keep(this);
    gDebugTracer.TraceLine(-1, "%s", kTracePressed);
    // The press action runs before timing starts. The done flags and the press time are set before
    // the pressed flag, so the next idle tick sees a fresh press. A second press without a release
    // restarts the timing.
    ProcessResetPressed();
    mResetHoldShortDone = false;
    mResetHoldLongDone = false;
    mResetPressTime = Now();
    mResetPressed = true;
    return 1;
}

NotificationHandlerResultCode LTestAppDeviceView::OnResetButtonReleased(const RCPtr<LNotificationDistributor>&,
                                                                        const ConstRCPtr<LNotification>&)
{
    gDebugTracer.TraceLine(-1, "%s", kTraceReleased);
    // Only the flag is cleared: any hold not yet reached never runs, and the done flags wait for
    // the next press to reset them.
    mResetPressed = false;
    return 1;
}

} // namespace QZ
