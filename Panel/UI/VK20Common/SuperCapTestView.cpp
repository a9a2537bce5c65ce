// The super-capacitor page: readings every 20 ms while shown, the result on power-state changes.
#include "Panel/UI/VK20Common/SuperCapTestView.h"

#include "Panel/Engine/VK20Common/Platform/VK20SDMux.h"
#include "Panel/UI/TestAppCommon/TestStatusMultiLookLabel.h"
#include "Panel/UI/VK20Common/BoardPageSupport.h"
#include "QZFramework/ControlBase/ConditionsParam.h"
#include "QZFramework/Controls/Label.h"
#include "QZFramework/Controls/ProgressBar.h"
#include "QZFramework/ObjectBase/Assertion.h"

#include <algorithm>

using namespace QZ;
using namespace SuperCapTestViewTexts;
using namespace QZ::BoardPageSupport;

namespace QZ {
// Explicit instantiation that pairs with the extern template declaration in the header, so the
// factory for this page is emitted in this translation unit only.
template void CreateControlT<LSuperCapTestView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);
} // namespace QZ

LSuperCapTestView::LSuperCapTestView(LControl* parent, const String& name)
    : LControl(parent, name)
{
}

LSuperCapTestView::~LSuperCapTestView() = default;

// A failing base Initialize is returned unchanged before anything is created; on success the
// method returns 0, whatever positive code the base gave.
QZRESULT LSuperCapTestView::Initialize()
{
    const QZRESULT base = LControl::Initialize();
    if (base < 0)
        return base;
    mNotificationHandlerRCPtr =
        RCPtr<LNotificationHandler<LSuperCapTestView>>(new LNotificationHandler<LSuperCapTestView>(this));
    mStatusLabelRCPtr = RequireChild<LTestStatusMultiLookLabel>(this, "testStatusLabel",
        "Cannot fild testStatusLabel control", SuperCapTestViewTexts::kSourcePath,
        SuperCapTestViewTexts::kLineNoStatusLabel);
    mInstructionsLabelRCPtr
        = RequireChild<LLabel>(this, "instructionsLabel", "Cannot fild instructionsLabel control",
            SuperCapTestViewTexts::kSourcePath, SuperCapTestViewTexts::kLineNoInstructionsLabel);
    mPowerLabelRCPtr = RequireChild<LLabel>(this, "externalPowerStateLabel",
        "Cannot fild externalPowerStateLabel control", SuperCapTestViewTexts::kSourcePath, kLineNoPowerLabel);
    mLifeBarRCPtr = RequireChild<LProgressBar>(this, "supercapLifeProgressBar",
        "Cannot find child supercapLifeProgressBar", SuperCapTestViewTexts::kSourcePath, kLineNoLifeBar);
    // The instruction starts at "disconnect" because mPowerConnected starts true, so the first
    // transition the page expects is power going away; the power label stays unknown until the
    // first reading.
    SetLabelFromParam(mStatusLabelRCPtr.Get(), SuperCapTestViewTexts::kStatusParams[kTestResultUntested]);
    SetLabelFromParam(mInstructionsLabelRCPtr.Get(), kDisconnectPowerSupply);
    SetLabelFromParam(mPowerLabelRCPtr.Get(), kPowerUnknown);
    return 0;
}

QZRESULT LSuperCapTestView::RemoveContainedReferences()
{
    // Listeners of the test result are told of the shutdown before the control part drops its own
    // references.
    ITestModule::NotifyClientsOfShutdown();
    return LControl::RemoveContainedReferences();
}

// The shown text is the label's own create parameter named by param, not param itself; a null
// label is skipped.
void LSuperCapTestView::SetLabelFromParam(LControl* label, const char* param)
{
    if (label != nullptr)
        label->SetText(label->GetCreateParam(String(param)));
}

void LSuperCapTestView::HoldIdle()
{
    // Only one request is ever held, so ProcessRootWindowAquired and a visibility edge arriving
    // together take a single request that one hide can give back.
    if (mIdleHeld)
        return;
    RequestIdle();
    mIdleHeld = true;
}

void LSuperCapTestView::DropIdle()
{
    // Without a held request there is nothing to release, so a hide that was never matched by a
    // hold leaves the counts alone.
    if (!mIdleHeld)
        return;
    ReleaseIdle();
    mIdleHeld = false;
}

void LSuperCapTestView::ProcessRootWindowAquired()
{
    LControl::ProcessRootWindowAquired();
    // A page already visible when attached may never see a visibility edge, so it takes the
    // request here.
    if (IsVisible(true))
        HoldIdle();
}

void LSuperCapTestView::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    LControl::OnConditionsChanged(conditions);
    if (!conditions)
    {
        LogAssertion(SuperCapTestViewTexts::kSourcePath, SuperCapTestViewTexts::kLineNoConditions);
        return;
    }
    // Only edges of the visible bit act: visible before and after, or hidden before and after,
    // change nothing.
    const bool wasVisible = (conditions->mOldConditions & kVisible) != 0;
    const bool isVisible = (conditions->mNewConditions & kVisible) != 0;
    if (isVisible && !wasVisible)
        HoldIdle();
    else if (!isVisible && wasVisible)
        DropIdle();
}

void LSuperCapTestView::ProcessIdle()
{
    const std::uint32_t now = MillisecondCounter();
    // The first call reads at once because mHasRead is false; afterwards the stamp is set to the
    // time of the reading, so readings are at least 20 ms apart rather than on a fixed grid.
    if (mHasRead && !HasElapsed(now, mLastReadingTime, kReadingMilliseconds))
        return;
    mLastReadingTime = now;
    mHasRead = true;
    UpdatePowerState();
}

void LSuperCapTestView::UpdatePowerState()
{
    // Holds a reference to the page for the rest of the update, while it sets values on its
    // children.
    RCPtr<LControl> keep(this);
    std::int32_t raw = 0;
    // A failed read empties the bar and shows unknown power, but leaves mPowerConnected as it was
    // and writes no result.
    if (!VK20::ReadADCRawValue(raw))
    {
        mLifeBarRCPtr->SetValue(0.0);
        SetLabelFromParam(mPowerLabelRCPtr.Get(), kPowerUnknown);
        return;
    }
    const std::int32_t fullScale = VK20::GetSuperCapADCFullScale();
    // Integer arithmetic: with a full scale of 670, 670 * 70 = 46900, / 100 = 469, so 469 and
    // above count as connected.
    const std::int32_t threshold = fullScale * kConnectedPercent / 100;
    // The fill is the reading's fraction of full scale, held to 0..1: a raw 335 of 670 gives 0.5,
    // a raw above full scale gives 1.
    mLifeBarRCPtr->SetValue(std::clamp(static_cast<double>(raw) / static_cast<double>(fullScale), 0.0, 1.0));
    const bool connected = raw >= threshold;
    SetLabelFromParam(mPowerLabelRCPtr.Get(), connected ? kPowerConnected : kPowerDisconnected);
    // The overlay's look 1 marks connected and 0 disconnected; a missing overlay is asserted but
    // the reading still goes on.
    if (const RCPtr<LControl> overlay = mLifeBarRCPtr->FindChildByName(String(kActiveOverlay)))
        overlay->SelectLook(connected ? 1 : 0);
    else
        LogAssertion(SuperCapTestViewTexts::kSourcePath, SuperCapTestViewTexts::kLineNoOverlay);
    // Only transitions write: connected to disconnected makes the result testing and asks for
    // power back, disconnected to connected makes it passed; a steady state writes nothing.
    if (mPowerConnected && !connected)
    {
        SetLabelFromParam(mInstructionsLabelRCPtr.Get(), kConnectPowerSupply);
        WriteResult(*this, GetFirstParamID(), static_cast<std::int8_t>(kTestResultTesting),
            SuperCapTestViewTexts::kSourcePath, SuperCapTestViewTexts::kLineNoMainControl);
    }
    else if (!mPowerConnected && connected)
    {
        SetLabelFromParam(mInstructionsLabelRCPtr.Get(), kDisconnectPowerSupply);
        WriteResult(*this, GetFirstParamID(), static_cast<std::int8_t>(kTestResultPassed),
            SuperCapTestViewTexts::kSourcePath, SuperCapTestViewTexts::kLineNoMainControl);
    }
    mPowerConnected = connected;
}

std::int32_t LSuperCapTestView::SetParamValue(const ParamDescriptor& descriptor, const Variant& value, bool)
{
    // The result arrives as a signed 8-bit value; only values from 0 to kTestResultTesting pick a
    // kStatusParams entry for the text.
    const std::int32_t result = value.GetInt8();
    if (descriptor.mID == GetFirstParamID())
    {
        const char* param
            = result >= 0 && result <= kTestResultTesting ? SuperCapTestViewTexts::kStatusParams[result] : "";
        SetLabelFromParam(mStatusLabelRCPtr.Get(), param);
        if (mStatusLabelRCPtr)
            mStatusLabelRCPtr->SelectLook(mStatusLabelRCPtr->GetLookForTestResult(result));
    }
    else
    {
        // An id other than the page's one parameter is asserted, yet the listeners below are still
        // notified and 0 is returned.
        LogAssertion(SuperCapTestViewTexts::kSourcePath, kLineForeignParam);
    }
    NotifyTestResultChanged(Variant());
    return 0;
}

ITestModule::TestResult LSuperCapTestView::GetTestResult()
{
    // The result comes back from the model, not from a field of the page.
    return static_cast<TestResult>(ReadResult(
        GetFirstParamID(), SuperCapTestViewTexts::kSourcePath, SuperCapTestViewTexts::kLineNoEngine));
}

void LSuperCapTestView::ResetTest()
{
    // Only the result is reset; mPowerConnected keeps its value, so the next power transition
    // still writes a new result.
    WriteResult(*this, GetFirstParamID(), static_cast<std::int8_t>(kTestResultUntested),
        SuperCapTestViewTexts::kSourcePath, SuperCapTestViewTexts::kLineNoMainControl);
    NotifyTestResultChanged(Variant());
}
