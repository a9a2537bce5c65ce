// The board's device view: the shutdown road from the power key to "poweroff".
#include "Panel/UI/VK20Common/VK20TestAppDeviceView.h"

#include "Panel/Engine/VK20Common/ExternalCommand.h"
#include "Panel/Engine/VK20Common/Platform/CommandLauncher.h"
#include "Panel/Engine/VK20Common/Platform/VK20FrameBuffer.h"
#include "QZFramework/Application/FrameworkApp.h"
#include "QZFramework/ControlBase/Look.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/DebugTracer.h"
#include "QZFramework/System/IniFileManager.h"

namespace QZ {

using namespace VK20TestAppDeviceViewTexts;

// Carries out the board's shutdown from the device view. PerformSystemShutdown finds the panel
// named kShutdownPanelName under the top-level control, draws its look's picture into the
// framebuffer, swaps the view for the panel, records the time and asks for idle ticks. ProcessIdle
// waits until more than kShutdownDelayMs have passed, then releases idle and calls PowerOff, which
// saves the ini settings and runs the poweroff command when the board allows it.
// mShutdownRequested and mShutdownInitiated stop a second request or a second poweroff.
template void CreateControlT<LShutdownPanel>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

LShutdownPanel::~LShutdownPanel() = default;

namespace {

// The picture of the panel's look 0 (its client part's image), drawn into the framebuffer.
void DrawShutdownPicture(LShutdownPanel& panel)
{
    const RCPtr<LLook> look = panel.GetLook(0);
    const RCPtr<LLookDescriptor> descriptor = look ? look->GetLookDescriptor() : RCPtr<LLookDescriptor>();
    // Any missing link from the look to the client part's part leaves the framebuffer untouched.
    if (!descriptor || !descriptor->mClientPart || !descriptor->mClientPart->mPart)
        return;
    const RCPtr<LVisualPart> part = descriptor->mClientPart->mPart->CreateVisualPart();
    if (part && part->GetBitmap())
        VK20::DrawBitmapToFrameBuffer(part->GetBitmap()->GetRootImage());
}

} // namespace

LVK20TestAppDeviceView::LVK20TestAppDeviceView(LControl* parent, const String& name)
    : LTestAppDeviceView(parent, name)
{
}

LVK20TestAppDeviceView::~LVK20TestAppDeviceView() = default;

void LVK20TestAppDeviceView::PerformSystemShutdown()
{
    gDebugTracer.TraceLine(-1, "%s", kTraceShutdown);
    // A repeated request is traced and ignored, keeping the first request's time.
    if (mShutdownRequested)
    {
        gDebugTracer.TraceLine(-1, "%s", kTraceAlreadyRequested);
        return;
    }
    LControl* top = GetTopLevelControl();
    if (top == nullptr)
    {
        LogAssertion(VK20TestAppDeviceViewTexts::kSourcePath, kLineNoTopLevelControl);
        return;
    }
    const RCPtr<LShutdownPanel> panel(dynamic_cast<LShutdownPanel*>(top->FindChildByName(String(kShutdownPanelName)).Get()));
    // Without the panel nothing changes: no idle is requested, so no poweroff follows.
    if (!panel)
        return;
    DrawShutdownPicture(*panel);
    SetVisible(false);
    panel->SetVisible(true);
    mShutdownRequestTime = Now();
    mShutdownInitiated = false;
    mShutdownRequested = true;
    RequestIdle();
}

void LVK20TestAppDeviceView::ProcessIdle()
{
    LTestAppDeviceView::ProcessIdle();
    // The base's idle work runs on every tick, shutdown or not.
    if (!mShutdownRequested || mShutdownInitiated)
        return;
    const auto elapsed = static_cast<std::int32_t>(Now() - mShutdownRequestTime);
    // Strictly more than the delay must pass.
    if (elapsed <= kShutdownDelayMs)
        return;
    gDebugTracer.TraceLine(-1, "%s", kTraceInitiating);
    ReleaseIdle();
    // Set before PowerOff so that a later tick cannot run it again.
    mShutdownInitiated = true;
    RCPtr<LControl> keep(this);
    PowerOff();
}

void LVK20TestAppDeviceView::PowerOff()
{
    // What the operator set must be on disk before the board goes down.
    if (LFrameworkApp::sFrameworkApp != nullptr)
        if (IIniFileManager* settings = LFrameworkApp::sFrameworkApp->GetIniFileManager())
            settings->SaveAll();
    // Settings are saved even when the command is not allowed to run.
    if (!VK20::MayRunBoardCommand(kPoweroffCommand))
        return;
    ExternalCommand command(std::vector<std::string>{kPoweroffCommand}, false);
    const bool ran = command.Execute();
    if (!ran || command.GetExitStatus() != 0)
        gDebugTracer.TraceLine(1, kTracePoweroffFailed, ran ? static_cast<int>(command.GetExitStatus()) : -1);
}

} // namespace QZ
