// The follow-finger test: one marker per finger, the sequence all down then all up, the verdict.
#include "Panel/UI/VK20Common/FollowFingerTestView.h"

#include "Panel/UI/TestAppCommon/ManualVerificationTestPanel.h"
#include "QZFramework/ControlBase/PointParam.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/Exception.h"

#include <algorithm>
#include <vector>

namespace QZ {

using namespace FollowFingerTestViewTexts;

// Explicit instantiation paired with the extern declaration in the header, so this control's
// factory function is instantiated here.
template void CreateControlT<LFollowFingerTestView>(RCPtr<IControl>&, IControl*, const RCPtr<LControlDescriptor>&);

LFollowFingerTestView::LFollowFingerTestView(LControl* parent, const String& name)
    : LTestModuleView(parent, name)
{
}

LFollowFingerTestView::~LFollowFingerTestView() = default;

QZRESULT LFollowFingerTestView::Initialize()
{
    // The base Initialize runs first and its negative result is returned unchanged. A missing
    // handler table or instruction label throws instead of returning.
    const QZRESULT base = LTestModuleView::Initialize();
    if (base < 0)
        return base;
    mNotificationHandlerRCPtr =
        RCPtr<LNotificationHandler<LFollowFingerTestView>>(new LNotificationHandler<LFollowFingerTestView>(this));
    if (!mNotificationHandlerRCPtr)
        ThrowRuntimeError(ExceptionText(kRuntimeErrorKind, "Null Pointer : Failed to create notification handler",
                                        kSourcePath, kLineNoHandlerTable).c_str());
    mInstructionsLabelRCPtr = RCPtr<LLabel>(dynamic_cast<LLabel*>(FindChildByName(String(kInstructionsLabel)).Get()));
    if (!mInstructionsLabelRCPtr)
        ThrowRuntimeError(ExceptionText(kRuntimeErrorKind, "Null Pointer : Failed to find instructionsLabel",
                                        kSourcePath, kLineNoInstructionsLabel).c_str());
    ShowInstruction(kPressFingers);
    // Markers are taken in the order CollectDescendants yields them. That order fixes which
    // pointer index owns which marker: index 0 drives the first multi-look label found.
    std::vector<RCPtr<LControl>> descendants;
    CollectDescendants(descendants);
    for (const RCPtr<LControl>& control : descendants)
    {
        RCPtr<LMultiLookLabel> marker(dynamic_cast<LMultiLookLabel*>(control.Get()));
        if (!marker)
            continue;
        // Each marker starts hidden with an inactive entry and is shown only once its source index
        // goes down.
        marker->SetVisible(false);
        MouseSourceTrackEntry entry;
        entry.mMultiLookLabelRCPtr = marker;
        mMarkers.Append(entry);
    }
    // With another count the sequence still works: it then needs that many fingers at once.
    QZ_ASSERT(mMarkers.GetCount() == kExpectedMarkers, kSourcePath, kLineMarkerCount);
    return 0;
}

// The key names a creation parameter of the label itself, so the skin words each step of the
// sequence. Without a label nothing happens.
void LFollowFingerTestView::ShowInstruction(const char* key)
{
    if (mInstructionsLabelRCPtr)
        mInstructionsLabelRCPtr->SetText(mInstructionsLabelRCPtr->GetCreateParam(String(key)));
}

// Button 0 at the origin. The check keeps a second capture from starting, since every down and
// every unfinished up calls this.
void LFollowFingerTestView::HoldCapture()
{
    if (!HoldsCapture())
        BeginMouseCapture(0, PointT<double>(0, 0));
}

// Each axis is read, then written back with only mAbs replaced, so the skin's anchoring and size
// stay. An axis whose placement cannot be read is left as it was. Example: a finger at (120, 45)
// sets mAbs to 120 on axis 0 and 45 on axis 1.
void LFollowFingerTestView::MoveMarker(MouseSourceTrackEntry& entry, const PointT<int>& point)
{
    LMultiLookLabel* marker = entry.mMultiLookLabelRCPtr.Get();
    if (marker == nullptr)
        return;
    const int coordinates[2] = {point.x, point.y};
    for (std::int32_t axis = 0; axis < 2; ++axis)
    {
        LLayoutDescriptor::PositionSpec position;
        LLayoutDescriptor::SizeSpec size;
        if (marker->GetAxisPlacement(axis, position, size) < 0)
            continue;
        position.mAbs = static_cast<double>(coordinates[axis]);
        marker->SetAxisPlacement(axis, position, size);
    }
}

// Counted afresh from mIsActive on each call, so no separate counter has to be kept in step with
// the entries.
std::uint32_t LFollowFingerTestView::GetActiveTouchCount() const
{
    std::uint32_t count = 0;
    for (std::uint32_t i = 0; i < mMarkers.GetCount(); ++i)
        if (mMarkers[i].mIsActive)
            ++count;
    return count;
}

QZRESULT LFollowFingerTestView::OnMouseDown(const RCPtr<LMouseButtonParam>& param)
{
    // keep holds a reference to the view for the whole call.
    RCPtr<LControl> keep(this);
    const QZRESULT base = LTestModuleView::OnMouseDown(param);
    if (base < 0)
        return base;
    // A pointer index at or beyond the marker count passes through untouched. A sixth finger gets
    // no marker and never counts toward the peak.
    if (param->mPointerIndex >= mMarkers.GetCount())
        return base;
    MouseSourceTrackEntry& entry = mMarkers[param->mPointerIndex];
    MoveMarker(entry, PointT<int>(param->mX, param->mY));
    entry.mMultiLookLabelRCPtr->SelectLook(1);
    entry.mMultiLookLabelRCPtr->SetVisible(true);
    entry.mIsActive = true;
    const std::uint32_t active = GetActiveTouchCount();
    // The peak is the most sources seen down at once since the last reset. OnMouseUp uses it to
    // tell a finished sequence from fingers lifted before all were down. Example with five
    // markers: three down, then five down, gives a peak of 5.
    mPeakActiveTouchCount = std::max(mPeakActiveTouchCount, active);
    // The release instruction appears at the moment the last missing finger lands.
    if (active == mMarkers.GetCount())
        ShowInstruction(kReleaseFingers);
    // Taken on every down, so fingers that land anywhere on the screen keep arriving here.
    HoldCapture();
    return base;
}

QZRESULT LFollowFingerTestView::OnMouseMove(const RCPtr<LPointWithModifiersParam>& param)
{
    // A move of a source that is not down still repositions its marker, which stays hidden because
    // only OnMouseDown shows it.
    if (param && param->mPointerIndex < mMarkers.GetCount())
        MoveMarker(mMarkers[param->mPointerIndex], PointT<int>(param->mX, param->mY));
    return LTestModuleView::OnMouseMove(param);
}

QZRESULT LFollowFingerTestView::OnMouseUp(const RCPtr<LMouseButtonParam>& param)
{
    RCPtr<LControl> keep(this);
    const QZRESULT base = LTestModuleView::OnMouseUp(param);
    if (base < 0)
        return base;
    if (param->mPointerIndex >= mMarkers.GetCount())
        return base;
    MouseSourceTrackEntry& entry = mMarkers[param->mPointerIndex];
    entry.mMultiLookLabelRCPtr->SetVisible(false);
    entry.mIsActive = false;
    // The sequence goes on while any finger is still down or the peak never reached the marker
    // count. Example with five markers: a peak of 4 with all fingers lifted keeps the capture and
    // the peak. The operator then only needs all five down at once at some later point.
    if (GetActiveTouchCount() != 0 || mPeakActiveTouchCount != mMarkers.GetCount())
    {
        HoldCapture();
        return base;
    }
    // Every finger was down at once and all are up again: the operator judges now.
    ShowInstruction(kAskIfPassed);
    if (const RCPtr<LManualVerificationTestPanel> panel = FindManualVerificationPanel())
        panel->SetVisible(true);
    // Once the verdict is asked for, the capture is given up so the panel's buttons take touches
    // normally.
    if (HoldsCapture())
        EndMouseCapture();
    return base;
}

void LFollowFingerTestView::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    if (!conditions)
        return;
    const bool wasVisible = (conditions->mOldConditions & kVisible) != 0;
    const bool isVisible = (conditions->mNewConditions & kVisible) != 0;
    // Only the edges of the visible bit act. Each time the view is shown, the sequence starts over
    // from a clean state.
    if (isVisible && !wasVisible)
        ResetTest();
    // A hidden view must not keep the buttonless capture: every touch on the screen would still
    // come here, and the page or the other sub-test shown now could not be touched.
    if (wasVisible && !isVisible && HoldsCapture())
        EndMouseCapture();
}

// Every entry goes back to hidden, look 0 and inactive, and the peak to 0, so a new attempt needs
// all fingers down at once again. The verdict panel is hidden before the base reset, which runs
// last.
void LFollowFingerTestView::ResetTest()
{
    RCPtr<LControl> keep(this);
    for (std::uint32_t i = 0; i < mMarkers.GetCount(); ++i)
    {
        MouseSourceTrackEntry& entry = mMarkers[i];
        entry.mMultiLookLabelRCPtr->SetVisible(false);
        entry.mMultiLookLabelRCPtr->SelectLook(0);
        entry.mIsActive = false;
    }
    mPeakActiveTouchCount = 0;
    ShowInstruction(kPressFingers);
    if (const RCPtr<LManualVerificationTestPanel> panel = FindManualVerificationPanel())
        panel->SetVisible(false);
    LTestModuleView::ResetTest();
}

// Both this and FindManualVerificationPanel look up the child by the same name, kVerdictPanel.
RCPtr<IManualVerificationTest> LFollowFingerTestView::GetManualVerificationTest()
{
    return FindManualVerificationTest(this, String(kVerdictPanel));
}

RCPtr<LManualVerificationTestPanel> LFollowFingerTestView::FindManualVerificationPanel()
{
    return FindManualVerificationTestPanel(this, String(kVerdictPanel));
}

} // namespace QZ
