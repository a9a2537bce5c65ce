// The display page: test pictures and backlight steps, stepped by the encoder, then the verdict.
#include "Panel/UI/VK20Common/DisplayTestView.h"

#include "Panel/Engine/VK20Common/Platform/VK20Device.h"
#include "Panel/UI/TestAppCommon/ManualVerificationTestPanel.h"
#include "Panel/UI/VK20Common/EncoderStepRelay.h"
#include "QZFramework/Controls/ScrollView.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/Exception.h"

namespace QZ {

using namespace DisplayTestViewTexts;

// Explicit instantiation of the factory template that the header declares extern.
template void CreateControlT<LDisplayTestView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

namespace {
void SetBacklight(std::int32_t percent)
{
    // The percent is passed on unchanged as unsigned; the values used are 25, 100 and the starting
    // value read from the device.
    VK20::SetBacklightBrightness(static_cast<std::uint32_t>(percent));
}
} // namespace

LDisplayTestView::LDisplayTestView(LControl* parent, const String& name)
    : LTestModuleView(parent, name)
{
}

LDisplayTestView::~LDisplayTestView() = default;

// Same start as the touch-panel page, then the starting backlight is read once (100 when the read
// fails) and the verdict panel is hidden, so the page begins in the state of step 0.
QZRESULT LDisplayTestView::Initialize()
{
    const QZRESULT base = LTestModuleView::Initialize();
    if (base < 0)
        return base;
    mNotificationHandlerRCPtr =
        RCPtr<LNotificationHandler<LDisplayTestView>>(new LNotificationHandler<LDisplayTestView>(this));
    if (!mNotificationHandlerRCPtr)
        ThrowRuntimeError(ExceptionText(kRuntimeErrorKind, "Null Pointer : failed to create notification handler",
                                        kSourcePath, kLineNoHandlerTable).c_str());
    mEncoderMidiClientRCPtr = SetUpPageEncoder(*this, *mNotificationHandlerRCPtr, mEncoderHoldsThis, kSourcePath,
                                               kLineNoEncoderClient, kLineBindEncoderSteps);
    // The pair is read straight into mEncoderMessages and handed to the client only when both
    // messages are present.
    if (ReadEncoderMessages(*this, mEncoderMessages.first, mEncoderMessages.second))
        mEncoderMidiClientRCPtr->SetValueMessages(mEncoderMessages.first, mEncoderMessages.second);
    std::uint32_t percent = 0;
    mInitialBrightness = VK20::GetBacklightBrightness(percent) ? static_cast<std::int32_t>(percent) : kFullBrightness;
    SetVerificationPanelVisible(false);
    return base;
}

void LDisplayTestView::ShowStep(std::int32_t step)
{
    LControl* top = GetTopLevelControl();
    const RCPtr<LControl> overlay = top != nullptr ? top->FindChildByName(String(kOverlay)) : RCPtr<LControl>();
    // Without the overlay the call asserts and returns before cancelling anything, leaving the
    // backlight, the panel and mCurrentStep as they were.
    if (!overlay)
    {
        LogAssertion(kSourcePath, kLineNoOverlay);
        return;
    }
    RCPtr<LControl> keep(this);
    // A change still waiting from step 5 would otherwise land over the step shown now.
    CancelBrightnessDelayed();
    // Example: step 4 sets 25 % and shows the overlay with look 3 (step - 1); step 5 hides the
    // overlay, shows the panel and restores the starting value after kRestoreDelayMs.
    if (step == 0)
    {
        SetBacklight(mInitialBrightness);
        overlay->SetVisible(false);
        SetVerificationPanelVisible(false);
    }
    else if (step >= 1 && step <= 4)
    {
        SetBacklight(step == 4 ? kQuarterBrightness : kFullBrightness);
        overlay->SetVisible(true);
        overlay->SelectLook(step - 1);
        SetVerificationPanelVisible(false);
    }
    else if (step == kLastStep)
    {
        overlay->SetVisible(false);
        SetVerificationPanelVisible(true);
        SetBrightnessDelayed(mInitialBrightness, kRestoreDelayMs);
    }
    mCurrentStep = step;
}

void LDisplayTestView::ApplyEncoderStep(bool increase)
{
    // Keeps the step within 0 to kLastStep: an increase at 5 or a decrease at 0 calls nothing, so
    // no waiting change is cancelled or restarted.
    if (increase && mCurrentStep < kLastStep)
        ShowStep(mCurrentStep + 1);
    else if (!increase && mCurrentStep > 0)
        ShowStep(mCurrentStep - 1);
}

void LDisplayTestView::OnEncoderValueIncreased()
{
    PostEncoderStep(this, true);
}

void LDisplayTestView::OnEncoderValueDecreased()
{
    PostEncoderStep(this, false);
}

NotificationHandlerResultCode LDisplayTestView::OnEncoderStep(const RCPtr<LNotificationDistributor>&,
                                                              const ConstRCPtr<LNotification>& notification)
{
    return ApplyPostedEncoderStep(*this, notification);
}

void LDisplayTestView::SetBrightnessDelayed(std::int32_t percent, std::uint32_t milliseconds)
{
    // The delay is kept in microseconds, so 50 ms becomes 50000. A call while a change is waiting
    // replaces the value and restarts the clock without a second RequestIdle, so one idle request
    // stays matched by one release.
    mBrightnessToRestore = percent;
    mBrightnessRestoreDelay = static_cast<std::uint64_t>(milliseconds) * 1000u;
    mBrightnessRestoreStart = NowMilliseconds();
    if (!mIsBrightnessRestorePending)
    {
        mIsBrightnessRestorePending = true;
        RequestIdle();
    }
}

void LDisplayTestView::CancelBrightnessDelayed()
{
    // Idle is released only while a change is waiting, which keeps RequestIdle and ReleaseIdle
    // paired.
    if (!mIsBrightnessRestorePending)
        return;
    mIsBrightnessRestorePending = false;
    ReleaseIdle();
}

void LDisplayTestView::ProcessIdle()
{
    if (!mIsBrightnessRestorePending)
        return;
    // The millisecond difference is taken on uint32 before widening, so it holds across the
    // clock's wrap: a start of 4294967290 and a now of 44 give 50 ms, or 50000 microseconds, which
    // meets a 50000 microsecond delay.
    const std::uint64_t elapsed = static_cast<std::uint64_t>(NowMilliseconds() - mBrightnessRestoreStart) * 1000u;
    if (elapsed < mBrightnessRestoreDelay)
        return;
    // The flag is cleared before the backlight is set and idle is released, so a later cancel does
    // not release idle a second time.
    mIsBrightnessRestorePending = false;
    SetBacklight(mBrightnessToRestore);
    ReleaseIdle();
}

void LDisplayTestView::SetVerificationPanelVisible(bool visible)
{
    // The panel is found from this page by its name; a missing panel asserts and leaves the
    // visibility unchanged.
    const RCPtr<LManualVerificationTestPanel> panel = FindManualVerificationTestPanel(this, String(kVerdictPanel));
    if (!panel)
    {
        LogAssertion(kSourcePath, kLineNoPanel);
        return;
    }
    panel->SetVisible(visible);
}

void LDisplayTestView::ResetTest()
{
    // Because ShowStep(0) runs first, a waiting restore is dropped, the starting backlight is set
    // at once and the panel is hidden before the base resets it.
    RCPtr<LControl> keep(this);
    ShowStep(0);
    LTestModuleView::ResetTest();
}

RCPtr<IManualVerificationTest> LDisplayTestView::GetManualVerificationTest()
{
    return FindManualVerificationTest(this, String(kVerdictPanel));
}

void LDisplayTestView::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    // Encoder listening is switched before the scroll view handles the same condition change.
    SwitchEncoderListening(conditions, mEncoderMidiClientRCPtr.Get(), kStartsListening, kStopsListening);
    LScrollView::OnConditionsChanged(conditions);
}

QZRESULT LDisplayTestView::Destroy()
{
    // The encoder client's hold on the page is released here and is asked for again in
    // RemoveContainedReferences; mEncoderHoldsThis, set only while the hold exists, is passed to
    // both.
    ReleaseEncoderReceiver(*this, mEncoderMidiClientRCPtr, mEncoderHoldsThis);
    return LTestModuleView::Destroy();
}

QZRESULT LDisplayTestView::RemoveContainedReferences()
{
    ReleaseEncoderReceiver(*this, mEncoderMidiClientRCPtr, mEncoderHoldsThis);
    return LTestModuleView::RemoveContainedReferences();
}

} // namespace QZ
