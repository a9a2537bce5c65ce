/*
 * Moves a thumb button along the straight segment between two hidden marker children and keeps it
 * in step with the control value in both directions. Initialize makes the thumb from the start
 * marker's descriptor and subscribes to its moves, clicks and drag conditions. PostInitialize
 * hides the markers and takes the thumb's anchor point. Value to position goes through ApplyValue
 * and PlaceThumb, and position to value through ConstrainThumbPosition, PositionToValue and
 * SetValueFromThumb. While mThumbDragging is set, PlaceThumb does nothing and SetValue only
 * records mPendingValue, which the drag's end may apply; holding on the track repeats through
 * ProcessIdle, and wheel and keys go through shared value helpers.
 */
#include "QZFramework/Controls/Slider.h"

#include "QZFramework/ControlBase/ControlFactory.h"
#include "QZFramework/ControlBase/KeyParam.h"
#include "QZFramework/ControlBase/PointParam.h"
#include "QZFramework/ControlBase/RootWindow.h"
#include "QZFramework/ControlBase/ValueParam.h"
#include "QZFramework/Controls/WidgetServices.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/Holder.h"

#include <algorithm>
#include <cmath>

namespace QZ {

using namespace SliderTexts;

namespace {
constexpr const char* kThumbName = "thumb";
constexpr const char* kStartMarkerName = "thumbStart";
constexpr const char* kEndMarkerName = "thumbEnd";
constexpr double kFirstRepeat = 0.3; // s before a held track repeats
constexpr double kRepeat = 0.1;      // s between repeats

// Wraps the flag in a ref-counted holder so it can travel as the payload of
// NID_VALUE_CHANGE_CAPTURE: true when a thumb drag starts, false when it ends.
RCPtr<LRefCountedObject> SliderCaptureFlag(bool on)
{
    RCPtr<LHolder<bool>> holder(new LHolder<bool>());
    *holder->mValue = on;
    return RCPtr<LRefCountedObject>(holder.Get());
}

double Distance(const PointT<double>& a, const PointT<double>& b)
{
    return std::hypot(b.x - a.x, b.y - a.y);
}

// The control's top-left corner, rounded half away from zero, so marker and thumb positions
// compare as whole pixels.
PointT<double> RoundedPosition(const LControl& control)
{
    return PointT<double>(RoundHalfAway(control.GetRect().x), RoundHalfAway(control.GetRect().y));
}
} // namespace

LSlider::LSlider(LControl* parent, const String& name)
    : LPanel(parent, name)
{
}

LSlider::~LSlider() = default;

// ---------------------------------------------------------------- creation

void LSlider::LookUpMarkers()
{
    // Both markers are looked up among the slider's own children. A missing one is logged here and
    // later makes MarkerPositions fail, which stops thumb placement.
    mEndMarkerRCPtr = FindChildByName(String(kEndMarkerName));
    mStartMarkerRCPtr = FindChildByName(String(kStartMarkerName));
    QZ_ASSERT(mStartMarkerRCPtr, SliderTexts::kSourcePath, kLineStartMarker);
    QZ_ASSERT(mEndMarkerRCPtr, SliderTexts::kSourcePath, kLineEndMarker);
}

RCPtr<LControlDescriptor> LSlider::MakeThumbDescriptor() const
{
    // Without a start marker or its descriptor there is nothing to copy, and callers get an empty
    // pointer.
    const RCPtr<LControlDescriptor> marker = mStartMarkerRCPtr ? mStartMarkerRCPtr->GetDescriptor() : RCPtr<LControlDescriptor>();
    if (!marker)
        return RCPtr<LControlDescriptor>();
    // The layout is cloned rather than edited, so the marker's own descriptor keeps its docking
    // and anchors; a marker without a layout gets a fresh default one.
    RCPtr<LLayoutDescriptor> layout =
        marker->mLayoutDescriptor ? marker->mLayoutDescriptor->Clone() : RCPtr<LLayoutDescriptor>(new LLayoutDescriptor());
    // The thumb is placed by absolute positions only and is no tab stop of its own.
    layout->mTabStop = 0;
    // Docking, anchor and relative factor are cleared on every axis, so only mAbs, set later by
    // PlaceThumb and OnThumbMouseMove, decides where the thumb sits.
    for (LLayoutDescriptor::PositionSpec& position : layout->mPosition)
    {
        position.mIsDocked = false;
        position.mAnchor = 0.0f;
        position.mRel = 0.0f;
    }
    return LControlDescriptor::CreateCopy(marker, layout, String(kThumbName));
}

QZRESULT LSlider::Initialize()
{
    // A failing panel Initialize stops here, before any thumb exists.
    if (LPanel::Initialize() < 0)
        return kResultFailed;
    mNotificationHandlerRCPtr = RCPtr<LNotificationHandler<LSlider>>(new LNotificationHandler<LSlider>(this));
    QZ_ASSERT(mNotificationHandlerRCPtr, SliderTexts::kSourcePath, SliderTexts::kLineNoHandler);
    LookUpMarkers();
    // The thumb is made only when the start marker exists and a factory is present; otherwise
    // mThumbRCPtr stays empty until EndBoundsChange finds a child named thumb.
    if (mStartMarkerRCPtr && Factory() != nullptr)
    {
        RCPtr<IControl> made;
        Factory()->CreateControl(made, MakeThumbDescriptor(), this);
        // The factory's control must be an LButton; any other type leaves mThumbRCPtr empty, which
        // is asserted and skips the subscriptions.
        mThumbRCPtr = RCPtr<LButton>(dynamic_cast<LButton*>(made.Get()));
        QZ_ASSERT(mThumbRCPtr, SliderTexts::kSourcePath, kLineThumbCreation);
        if (mThumbRCPtr)
        {
            mThumbRCPtr->SetVisible(true);
            const RCPtr<LNotificationDistributor> thumb(mThumbRCPtr.Get());
            if (mNotificationHandlerRCPtr)
            {
                // The three handlers tie the thumb to the slider: moves drive dragging, clicks may
                // reset the value, and drag-condition changes start and end a drag.
                mNotificationHandlerRCPtr->AddHandler(&LSlider::OnThumbMouseMove, thumb, NID_MOUSE_MOVE);
                mNotificationHandlerRCPtr->AddHandler(&LSlider::OnThumbLeftClick, thumb, NID_LEFT_CLICK);
                mNotificationHandlerRCPtr->AddHandler(&LSlider::OnThumbDragCondition, thumb, NID_LEFT_DRAG_CONDITION_CHANGE);
            }
            // The thumb looks held while it is dragged, also when the pointer leaves it.
            mThumbRCPtr->SetShowPressedOutside(true);
            QZ_ASSERT(mThumbRCPtr->GetParent() == this, SliderTexts::kSourcePath, kLineThumbParent);
        }
    }
    // EndBoundsChange finds the thumb if needed and places it at the current value.
    EndBoundsChange();
    SetValueRange(0, 0.0, 127.0);
    SetDragThreshold(0);
    return 0;
}

QZRESULT LSlider::AddChildControl(const RCPtr<LControl>& child, const RCPtr<LControlDescriptor>& descriptor)
{
    // A child that arrives with its own descriptor is added unchanged.
    if (descriptor)
        return LPanel::AddChildControl(child, descriptor);
    // Only a child named thumb may come without a descriptor. It gets the descriptor built from
    // the start marker, and is refused when there is no marker to copy.
    if (child && child->GetName() == String(kThumbName))
    {
        const RCPtr<LControlDescriptor> made = MakeThumbDescriptor();
        if (!made)
        {
            LogAssertion(SliderTexts::kSourcePath, kLineStartMarker);
            return kResultFailed;
        }
        const QZRESULT result = LPanel::AddChildControl(child, made);
        // Made visible even when the panel's add failed; that result is still what the caller
        // gets.
        child->SetVisible(true);
        return result;
    }
    LogAssertion(SliderTexts::kSourcePath, kLineChildWithoutDescriptor);
    return kResultFailed;
}

QZRESULT LSlider::PostInitialize()
{
    LPanel::PostInitialize();
    // The markers only mark the segment's ends and are never shown.
    for (const RCPtr<LControl>& marker : {mStartMarkerRCPtr, mEndMarkerRCPtr})
        if (marker)
            marker->SetVisible(false);
    if (mStartMarkerRCPtr)
    {
        const RectT<double>& rect = mStartMarkerRCPtr->GetRect();
        // The anchor is the point of the thumb that StepTowards aims at the pointer. By default it
        // is the marker's centre: a 21 by 10 marker gives 11 and 5.
        mThumbAnchorX = static_cast<std::int32_t>(RoundHalfAway(rect.width / 2.0));
        mThumbAnchorY = static_cast<std::int32_t>(RoundHalfAway(rect.height / 2.0));
        const RCPtr<LLayoutDescriptor>& layout = mStartMarkerRCPtr->GetLayout();
        // A non-zero anchor fraction in the marker's layout overrides the centre and is truncated:
        // anchor 0.25 on a width of 30 gives 7.
        if (layout && layout->mPosition[0].mAnchor != 0.0f)
            mThumbAnchorX = static_cast<std::int32_t>(layout->mPosition[0].mAnchor * rect.width);
        if (layout && layout->mPosition[1].mAnchor != 0.0f)
            mThumbAnchorY = static_cast<std::int32_t>(layout->mPosition[1].mAnchor * rect.height);
    }
    // Places the thumb again now that the markers have their final rectangles.
    EndBoundsChange();
    return 0;
}

void LSlider::EndBoundsChange()
{
    LPanel::EndBoundsChange();
    // When the thumb came in through AddChildControl rather than Initialize, it is found here by
    // name; a child that is not an LButton leaves the pointer empty.
    if (!mThumbRCPtr)
        mThumbRCPtr = RCPtr<LButton>(dynamic_cast<LButton*>(FindChildByName(String(kThumbName)).Get()));
    PlaceThumb();
}

// ---------------------------------------------------------------- value and thumb

double LSlider::GetNormalizedValue()
{
    return mValue;
}

double LSlider::SetValue(double value)
{
    // During a drag the thumb follows the pointer, so a value from elsewhere is only kept for the
    // drag's end, and the returned value is the unchanged current one.
    if (mThumbDragging)
        mPendingValue = value;
    else
        ApplyValue(value);
    return GetNormalizedValue();
}

double LSlider::ApplyValue(double value)
{
    // The base stores the value; PlaceThumb then moves the thumb unless a drag is running.
    LControl::SetValue(value);
    PlaceThumb();
    return GetNormalizedValue();
}

bool LSlider::MarkerPositions(PointT<double>& start, PointT<double>& end) const
{
    // Missing markers are logged with the code of the missing one, the start marker first, and
    // start and end are left untouched.
    if (!mStartMarkerRCPtr || !mEndMarkerRCPtr)
    {
        LogAssertion(SliderTexts::kSourcePath, mStartMarkerRCPtr ? kLineEndMarker : kLineStartMarker);
        return false;
    }
    start = RoundedPosition(*mStartMarkerRCPtr);
    end = RoundedPosition(*mEndMarkerRCPtr);
    return true;
}

void LSlider::PlaceThumb()
{
    // Nothing to place before the thumb exists (the layout runs during creation too).
    if (mThumbDragging || !mThumbRCPtr)
        return;
    PointT<double> s;
    PointT<double> e;
    if (!MarkerPositions(s, e))
        return;
    // The value is the fraction of the way from start to end. With start (10, 20), end (110, 20)
    // and value 0.25 the thumb goes to (35, 20); with quadratic mapping the square root 0.5 puts
    // it at (60, 20).
    double r = GetNormalizedValue();
    if (mQuadraticMapping)
        r = std::sqrt(r);
    const double x = RoundHalfAway(s.x + (e.x - s.x) * r);
    const double y = RoundHalfAway(s.y + (e.y - s.y) * r);
    // When the rounded target equals the thumb's position, the layout is not set again.
    if (x == mThumbRCPtr->GetRect().x && y == mThumbRCPtr->GetRect().y)
        return;
    const double target[2] = {x, y};
    // Each axis keeps its reference and size spec and only gets the absolute position, with the
    // relative factor cleared.
    for (std::int32_t axis = 0; axis < 2; ++axis)
    {
        LLayoutDescriptor::PositionSpec position;
        LLayoutDescriptor::SizeSpec size;
        mThumbRCPtr->GetAxisPlacement(axis, position, size);
        position.mAbs = target[axis];
        position.mRel = 0.0f;
        mThumbRCPtr->SetAxisPlacement(axis, position, size);
    }
}

PointT<double> LSlider::ConstrainThumbPosition(const PointT<double>& point)
{
    PointT<double> s;
    PointT<double> e;
    if (!mThumbRCPtr || !MarkerPositions(s, e))
        return point;
    // The grab offset is taken off, so the thumb's corner, not the point where it was gripped,
    // follows the pointer.
    const PointT<double> p(point.x - mGrabOffsetX, point.y - mGrabOffsetY);
    PointT<double> result;
    // A vertical segment keeps the thumb's x and a horizontal one its y, so only the other
    // coordinate follows the pointer.
    if (s.x == e.x)
    {
        result = PointT<double>(mThumbRCPtr->GetRect().x, p.y);
    }
    else if (s.y == e.y)
    {
        result = PointT<double>(p.x, mThumbRCPtr->GetRect().y);
    }
    else
    {
        // The foot of the perpendicular from p onto the segment's line, in single precision.
        const float m = static_cast<float>(e.y - s.y) / static_cast<float>(e.x - s.x);
        const float t = static_cast<float>(s.y) - static_cast<float>(s.x) * m;
        // With m the slope and t the intercept: start (0, 0), end (100, 100) and p (30, 50) give m
        // 1, t 0 and x = (30 + 50) / 2 = 40, so the result is (40, 40).
        const float x = ((static_cast<float>(p.x) / m + static_cast<float>(p.y)) - t) / (1.0f / m + m);
        const double rx = RoundHalfAway(x);
        result = PointT<double>(rx, RoundHalfAway(static_cast<float>(rx) * m + t));
    }
    // Clamped to the box the markers span, so a pointer beyond an end leaves the thumb at that
    // end.
    result.x = std::clamp(result.x, std::min(s.x, e.x), std::max(s.x, e.x));
    result.y = std::clamp(result.y, std::min(s.y, e.y), std::max(s.y, e.y));
    return result;
}

double LSlider::PositionToValue(const PointT<double>& point)
{
    PointT<double> s;
    PointT<double> e;
    if (!MarkerPositions(s, e))
        return 0.0;
    // The distance has no direction: a point 30 pixels behind the start gives the same value as
    // one 30 pixels ahead.
    const double d = Distance(s, point);
    const double length = Distance(s, e);
    // Markers at one point give no segment to measure along: the value is its start.
    if (length == 0.0)
        return 0.0;
    // Length 100 and distance 50 give 0.5, or 0.25 with quadratic mapping, the inverse of the
    // square root taken in PlaceThumb.
    return mQuadraticMapping ? (d * d) / (length * length) : d / length;
}

void LSlider::SetValueFromThumb()
{
    // Reads the value back from the thumb's rounded corner after it moved; ApplyValue then places
    // the thumb again unless a drag is running.
    if (mThumbRCPtr)
        ApplyValue(PositionToValue(RoundedPosition(*mThumbRCPtr)));
}

void LSlider::ApplyResetValue()
{
    ApplyValue(mResetValue);
}

// ---------------------------------------------------------------- the thumb's notifications

NotificationHandlerResultCode LSlider::OnThumbDragCondition(const RCPtr<LNotificationDistributor>&,
                                                            const ConstRCPtr<LNotification>& notification)
{
    // Payloads that are not conditions, and a slider without a thumb, are ignored.
    const auto* conditions = dynamic_cast<const LConditionsParam*>(notification->GetPayload().Get());
    if (conditions == nullptr || !mThumbRCPtr)
        return 0;
    const bool was = (conditions->mOldConditions & kLeftDrag) != 0;
    const bool now = (conditions->mNewConditions & kLeftDrag) != 0;
    // Holds a reference to the slider while the notifications below are delivered.
    RCPtr<LControl> keep(this);
    if (now && !was)
    {
        mThumbDragging = true;
        // The conditions carry the pointer in the thumb's own coordinates: that is the grip.
        mGrabOffsetX = static_cast<std::int32_t>(RoundHalfAway(conditions->mX));
        mGrabOffsetY = static_cast<std::int32_t>(RoundHalfAway(conditions->mY));
        // The pending value is reset to -1, outside 0..1, so only a SetValue made during this drag
        // can be applied at its end.
        mPendingValue = -1.0;
        DeliverNow(NID_VALUE_CHANGE_CAPTURE, SliderCaptureFlag(true));
    }
    else if (was && !now)
    {
        mThumbDragging = false;
        // A value set during the drag is applied only when it lies in 0..1; -1 means none was set.
        if (mApplyPendingAtRelease && mPendingValue >= 0.0 && mPendingValue <= 1.0)
            ApplyValue(mPendingValue);
        mPendingValue = -1.0;
        DeliverNow(NID_VALUE_CHANGE_CAPTURE, SliderCaptureFlag(false));
        // With the combo slider's switch on, the final value is announced once more after the
        // capture ends.
        if (mValueChangeAtRelease)
            DeliverNow(NID_VALUE_CHANGE,
                       RCPtr<LRefCountedObject>(new LValueParam(GetNormalizedValue(), GetMappedValue())));
    }
    return 0;
}

NotificationHandlerResultCode LSlider::OnThumbMouseMove(const RCPtr<LNotificationDistributor>& from,
                                                        const ConstRCPtr<LNotification>& notification)
{
    // Moves are accepted only from this slider's thumb; anything else is logged and ignored.
    if (from.Get() != static_cast<LNotificationDistributor*>(mThumbRCPtr.Get()))
    {
        LogAssertion(SliderTexts::kSourcePath, kLineForeignMove);
        return 0;
    }
    const auto* param = dynamic_cast<const LPointWithModifiersParam*>(notification->GetPayload().Get());
    if (!mThumbDragging || param == nullptr)
        return 0;
    // The pointer comes in the thumb's coordinates and is converted into the slider's before it is
    // constrained.
    const PointT<double> pointer = ConvertPoint(mThumbRCPtr.Get(), this, PointT<double>(param->mX, param->mY));
    const PointT<double> target = ConstrainThumbPosition(pointer);
    // Placement and value change only when the constrained point differs from the thumb's corner.
    if (target.x != mThumbRCPtr->GetRect().x || target.y != mThumbRCPtr->GetRect().y)
    {
        const double at[2] = {target.x, target.y};
        for (std::int32_t axis = 0; axis < 2; ++axis)
        {
            LLayoutDescriptor::PositionSpec position;
            LLayoutDescriptor::SizeSpec size;
            mThumbRCPtr->GetAxisPlacement(axis, position, size);
            position.mAbs = at[axis];
            position.mRel = 0.0f;
            mThumbRCPtr->SetAxisPlacement(axis, position, size);
        }
        // The value follows the new position; PlaceThumb does not move the thumb back, because
        // mThumbDragging is set.
        SetValueFromThumb();
    }
    return 0;
}

NotificationHandlerResultCode LSlider::OnThumbLeftClick(const RCPtr<LNotificationDistributor>&,
                                                        const ConstRCPtr<LNotification>& notification)
{
    const auto* param = dynamic_cast<const LMouseButtonParam*>(notification->GetPayload().Get());
    // A double click or a Ctrl click resets the value, but only when reset on double click is
    // enabled.
    if (mResetOnDoubleClick && param != nullptr && (param->mDoubleClick != 0 || (param->mModifiers & kModifierCtrl) != 0))
        ApplyResetValue();
    return 0;
}

// ---------------------------------------------------------------- track, wheel and keys

void LSlider::StepTowards(const PointT<double>& point)
{
    PointT<double> s;
    PointT<double> e;
    if (!mThumbRCPtr || !MarkerPositions(s, e))
        return;
    // The anchor is subtracted, so the thumb's anchor point, not its corner, aims at the point.
    const PointT<double> target(point.x - mThumbAnchorX, point.y - mThumbAnchorY);
    // Compares distances from the start. When the thumb is further out than the target, the value
    // drops by at most mClickStep but not below the target's value: value 0.5, target 0.2 and step
    // 0.1 give 0.4. Otherwise it rises in the same way.
    const double v = PositionToValue(target);
    const double value = GetNormalizedValue();
    // At most one click step, and never past the point.
    if (Distance(s, RoundedPosition(*mThumbRCPtr)) > Distance(s, target))
        ApplyValue(std::max(v, value - mClickStep));
    else
        ApplyValue(std::min(v, value + mClickStep));
}

void LSlider::OnLeftClick(const RCPtr<LMouseButtonParam>& param)
{
    if (!param)
        return;
    // A click on the track steps first; a double or Ctrl click may then reset, which replaces the
    // step's result.
    StepTowards(PointT<double>(param->mX, param->mY));
    if (mResetOnDoubleClick && (param->mDoubleClick != 0 || (param->mModifiers & kModifierCtrl) != 0))
        ApplyResetValue();
}

void LSlider::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    LPanel::OnConditionsChanged(conditions);
    const std::int32_t before = conditions->mOldConditions;
    const std::int32_t now = conditions->mNewConditions;
    const std::int32_t changed = before ^ now;

    // Holding the pointer on the track repeats the click step.
    if ((changed & kLeftDrag) != 0)
    {
        // Pressing on an enabled track starts the repeat: idle processing is requested and the
        // first repeat waits kFirstRepeat.
        if ((now & kLeftDrag) != 0 && IsEnabled())
        {
            mTrackRepeat = true;
            RequestIdle();
            mLastRepeatTime = WidgetTimeSeconds(*this);
            mRepeatCountdown = kFirstRepeat;
        }
        else if ((now & kLeftDrag) == 0 && mTrackRepeat)
        {
            // Releasing ends the repeat and gives idle processing back, only if a repeat was
            // running.
            mTrackRepeat = false;
            ReleaseIdle();
        }
    }

    // look stays -1 when neither focus nor the enabled state changed, and then no look is
    // selected.
    std::int32_t look = -1;
    if ((changed & kContainsFocus) != 0)
    {
        if ((now & kContainsFocus) != 0)
        {
            QZ_ASSERT((now & kEnabled) != 0, SliderTexts::kSourcePath, kLineFocusWhileDisabled);
            look = 1;
        }
        else
        {
            // Losing focus while a key is announced as down sends the matching key up, so
            // listeners are not left waiting for it.
            if (mKeyDownAnnounced)
            {
                mKeyDownAnnounced = false;
                DeliverNow(NID_VALUE_CHANGE_KEY_UP);
            }
            // Look 1 marks focus, 0 enabled without focus and 2 disabled.
            look = (now & kEnabled) != 0 ? 0 : 2;
        }
    }
    else if ((changed & kEnabled) != 0)
    {
        // Without a focus change, an enabled change picks the same looks and also counts direct
        // focus.
        look = (now & kEnabled) == 0 ? 2 : ((now & (kHasFocus | kContainsFocus)) != 0 ? 1 : 0);
    }
    // Looks are selected only when the skin has any.
    if (look >= 0 && GetLookCount() > 0)
        SelectLook(look);
}

void LSlider::ProcessIdle()
{
    LPanel::ProcessIdle();
    const std::int32_t bits = mConditions->mNewConditions;
    // Nothing happens unless a repeat is running, the pointer is over the slider and the slider is
    // enabled. The time is not advanced then, so time spent away counts once the pointer is back.
    if (!mTrackRepeat || (bits & (kPointerOver | kHover)) == 0 || !IsEnabled())
        return;
    const double now = WidgetTimeSeconds(*this);
    // The countdown falls by the time since the last idle call; after the first wait each step
    // comes every kRepeat seconds.
    mRepeatCountdown -= now - mLastRepeatTime;
    mLastRepeatTime = now;
    if (mRepeatCountdown > 0.0)
        return;
    mRepeatCountdown = kRepeat;
    LRootWindow* window = GetRootWindow();
    // The pointer is read from the root window and converted into slider coordinates; without a
    // window the last known pointer is used.
    PointT<double> pointer = mLastPointer;
    if (window != nullptr)
    {
        const PointT<int> position = window->GetMousePosition();
        pointer = RootToLocal(PointT<double>(position.x, position.y));
    }
    StepTowards(pointer);
}

QZRESULT LSlider::OnMouseWheelVertical(const RCPtr<LMouseWheelParam>& param)
{
    return StepValueByWheel(*this, param, 1);
}

QZRESULT LSlider::OnMouseWheelHorizontalHook(const RCPtr<LMouseWheelParam>& param)
{
    return StepValueByWheel(*this, param, 3);
}

void LSlider::Deliver(LControl& control, const char* id, const RCPtr<LRefCountedObject>& payload)
{
    // Gives the shared key handler a plain function through which it delivers notifications on the
    // slider.
    static_cast<LSlider&>(control).DeliverNow(id, payload);
}

QZRESULT LSlider::OnUnhandledChildKey(const RCPtr<LKeyParam>& key)
{
    // A result of 0 means the key changed the value; any other key is passed on to the panel.
    const QZRESULT result = HandleValueKey(*this, key, mKeyDownAnnounced, &LSlider::Deliver);
    return result == 0 ? 0 : LPanel::OnUnhandledChildKey(key);
}

} // namespace QZ
