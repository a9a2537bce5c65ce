/*
 * A knob control holds a value in 0..1 that a linear drag, a radial drag around a centre, step
 * keys or the wheel change, and shows it by picking one of its value looks as a frame. Initialize
 * reads the gesture settings from the creation parameters and sets the 0..127 range.
 * PostInitialize counts the value looks, finds the focus and disabled overlay looks after them,
 * and fixes the drag range and the centre. During a left drag, SetValue from outside is only held
 * as a pending value, which the drag's end may apply. Capture notifications mark the start and end
 * of each drag.
 */
#include "QZFramework/Controls/Knob.h"

#include "QZFramework/Application/FrameworkApp.h"
#include "QZFramework/ControlBase/KeyParam.h"
#include "QZFramework/ControlBase/LookDescriptor.h"
#include "QZFramework/ControlBase/PointParam.h"
#include "QZFramework/ControlBase/ValueParam.h"
#include "QZFramework/ControlBase/VisualPart.h"
#include "QZFramework/ControlBase/VisualPartDescriptor.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/Holder.h"

#include <cmath>
#include <cstdlib>

namespace QZ {

using namespace KnobTexts;

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr std::int32_t kKnobKeyLeft = 0x20250000;
constexpr std::int32_t kKnobKeyUp = 0x20260000;
constexpr std::int32_t kKnobKeyRight = 0x20270000;
constexpr std::int32_t kKnobKeyDown = 0x20280000;
constexpr std::int32_t kVirtualControl = 17;
// The steps of the fixed range: 0..127.
constexpr double kRangeMaximum = 127.0;
// With no value look at all, the default drag covers one pixel per step.
constexpr std::int32_t kRangeWithoutLooks = 128;

// Shifts by whole turns into [0, 360): -90 gives 270, 720 gives 0.
double NormaliseAngle(double degrees)
{
    while (degrees < 0.0)
        degrees += 360.0;
    while (degrees >= 360.0)
        degrees -= 360.0;
    return degrees;
}

// The payload of NID_VALUE_CHANGE_CAPTURE: true when a drag starts, false when it ends.
RCPtr<LRefCountedObject> KnobCaptureFlag(bool on)
{
    RCPtr<LHolder<bool>> holder(new LHolder<bool>());
    *holder->mValue = on;
    return RCPtr<LRefCountedObject>(holder.Get());
}
} // namespace

LKnob::LKnob(LControl* parent, const String& name)
    : LControl(parent, name)
{
}

LKnob::~LKnob() = default;

// While the left drag holds, a value from outside is not applied. It is kept in mPendingValue and
// the current value is returned; the drag's end may apply it.
double LKnob::SetValue(double value)
{
    if ((mConditions->mNewConditions & kLeftDrag) != 0)
    {
        mPendingValue = value;
        return mValue;
    }
    return LControl::SetValue(value);
}

void LKnob::OnValueChanged()
{
    // A knob without value looks has no frame to show; its value still works.
    if (mValueLookCount <= 0)
        return;
    // Example: 5 value looks and value 0.6 give 4 × 0.6 = 2.4, so frame 2. Value 0.625 gives 2.5,
    // rounded away to 3. Value 1 gives 4, the last look.
    const double frame = RoundHalfAway((mValueLookCount - 1) * mValue);
    QZ_ASSERT(frame >= 0.0 && frame < mValueLookCount, KnobTexts::kSourcePath, kLineFrame);
    SelectLook(static_cast<std::int32_t>(frame));
}

void LKnob::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    const std::int32_t before = conditions->mOldConditions;
    const std::int32_t now = conditions->mNewConditions;
    if ((now & kLeftDrag) != 0 && (before & kLeftDrag) == 0)
    {
        // The conditions carry the pointer in the knob's own coordinates.
        const PointT<std::int32_t> press(static_cast<std::int32_t>(RoundHalfAway(conditions->mX)),
                                         static_cast<std::int32_t>(RoundHalfAway(conditions->mY)));
        // Both points start at the press, so the first linear step measures from it. A radial knob
        // jumps to the pressed angle at once.
        mPreviousPoint = press;
        mLastPoint = press;
        if (mRadialGesture != 0)
            SetValueFromAngle(press);
        // A negative pending value means none: only a SetValue during this drag can set one.
        mPendingValue = -1.0;
        DeliverNow(NID_VALUE_CHANGE_CAPTURE, KnobCaptureFlag(true));
    }
    else if ((now & kLeftDrag) == 0 && (before & kLeftDrag) != 0)
    {
        // A pending value is applied only with mApplyPendingValue and only inside 0..1, directly
        // through the base so the drag guard is bypassed.
        if (mApplyPendingValue && mPendingValue >= 0.0 && mPendingValue <= 1.0)
            LControl::SetValue(mPendingValue);
        mPendingValue = -1.0;
        DeliverNow(NID_VALUE_CHANGE_CAPTURE, KnobCaptureFlag(false));
        if (mReportFinalValue)
            DeliverNow(NID_VALUE_CHANGE, RCPtr<LRefCountedObject>(new LValueParam(mValue, GetMappedValue())));
    }
    else if ((now & kHasFocus) == 0 && (before & kHasFocus) != 0 && mKeyHeld)
    {
        mKeyHeld = false;
        DeliverNow(NID_VALUE_CHANGE_KEY_UP);
    }
    // The focus and disabled overlays are not shown as looks of their own: their bitmap is laid
    // over whichever value frame shows.
    const std::int32_t changed = before ^ now;
    // Index 0 or less means no overlay look. When focus and enabling change together, the enabling
    // branch runs last and its overlay, or its -1 clear, wins.
    if ((changed & kHasFocus) != 0 && mFocusLookIndex > 0)
        SetValueLooksOverlay((now & kHasFocus) != 0 ? mFocusLookIndex : -1);
    if ((changed & kEnabled) != 0 && mDisabledLookIndex > 0)
        SetValueLooksOverlay((now & kEnabled) == 0 ? mDisabledLookIndex : -1);
}

RCPtr<LBitmap> LKnob::GetFirstPartBitmap(std::int32_t lookIndex)
{
    const RCPtr<LLook> look = GetLook(lookIndex);
    const LLookDescriptor* descriptor = look ? look->GetLookDescriptor().Get() : nullptr;
    if (descriptor == nullptr)
        return RCPtr<LBitmap>();
    // Prefers the look's client part and falls back to its first non-client part. An empty bitmap
    // comes back when the look, descriptor or part is missing.
    const LDockedPart* first = descriptor->mClientPart ? descriptor->mClientPart.Get()
                                                        : (descriptor->mNonClientParts.GetCount() > 0
                                                               ? descriptor->mNonClientParts[0].Get()
                                                               : nullptr);
    if (first == nullptr || !first->mPart)
        return RCPtr<LBitmap>();
    const RCPtr<LVisualPart> part = first->mPart->CreateVisualPart();
    return part ? part->GetBitmap() : RCPtr<LBitmap>();
}

void LKnob::SetValueLooksOverlay(std::int32_t overlayLookIndex)
{
    RCPtr<LBitmap> bitmap;
    const std::int32_t resizeType = LVisualPartDescriptor::kStretch;
    // With -1 the bitmap stays empty, and that empty bitmap is what each value frame receives.
    if (overlayLookIndex >= 0)
        bitmap = GetFirstPartBitmap(overlayLookIndex);
    for (std::int32_t frame = mValueLookCount - 1; frame >= 0; --frame)
        SetLookBitmap(bitmap, resizeType, frame, false);
}

bool LKnob::IsFineAdjust() const
{
    bool down = false;
    // Without an application object, fine adjustment is off.
    if (LFrameworkApp::sFrameworkApp != nullptr)
        LFrameworkApp::sFrameworkApp->IsKeyDown(kVirtualControl, down);
    return down;
}

// Example: range 128, coarse, dx 3, dy -1 gives delta (3+1)/127. From value 0.5 that is 0.5315,
// and 0.5315 × 127 = 67.5 rounds to 68/127. A rising x or a falling y raises the value. With fine
// adjust at 0.25, the delta is quartered and the grid has 128/0.25 - 1 = 511 steps.
void LKnob::StepLinear(const PointT<std::int32_t>& point)
{
    const bool fine = IsFineAdjust();
    std::int32_t dx = point.x - mLastPoint.x;
    std::int32_t dy = point.y - mLastPoint.y;
    // The trend of the two latest moves, x minus y, measured from the point before the last one.
    const std::int32_t e = (point.x - mPreviousPoint.x) - (point.y - mPreviousPoint.y);
    // Right-and-down and left-and-up pull the value both ways: when this step's stronger axis
    // disagrees with the two-step trend, that axis is ignored, so the value does not jitter.
    if (dx > 0 && dy > 0)
    {
        if (e > 0 && dx < dy)
            dy = 0;
        else if (e < 0 && dx > dy)
            dx = 0;
    }
    else if (dx < 0 && dy < 0)
    {
        if (e > 0 && dx < dy)
            dx = 0;
        else if (e < 0 && dx > dy)
            dy = 0;
    }
    const double range = mLinearGestureFullRange;
    double delta = (dx - dy) / (range - 1.0);
    if (fine)
        delta *= mFineAdjustMultiplier;
    double v = std::min(1.0, std::max(0.0, mValue + delta));
    const double steps = fine ? range / mFineAdjustMultiplier - 1.0 : range - 1.0;
    // Snaps the clamped value to the grid, so a drag only lands on whole steps.
    v = RoundHalfAway(v * steps) / steps;
    LControl::SetValue(v);
    // Shifts the history, so the next trend again spans the two latest moves.
    mPreviousPoint = mLastPoint;
    mLastPoint = point;
}

void LKnob::OnMouseMoved(const RCPtr<LPointWithModifiersParam>& param)
{
    if ((mConditions->mNewConditions & kLeftDrag) == 0 || !param)
        return;
    const PointT<std::int32_t> point(param->mX, param->mY);
    if (mRadialGesture != 0)
        SetValueFromAngle(point);
    else
        StepLinear(point);
}

// Angles run from 0 for a point straight above the centre (x same, y smaller) to 90 for one to its
// right. Example: start 225, end 135 makes the end 495. A point at 0 becomes 360 and gives
// (360-225)/270 = 0.5. A point at 200 becomes 560, past the dead-zone middle of 540, so it gives
// 0. The pointer exactly on the centre returns 1 and changes nothing.
QZRESULT LKnob::SetValueFromAngle(const PointT<std::int32_t>& point)
{
    const double px = point.x - mCentre.x;
    const double py = point.y - mCentre.y;
    if (px == 0.0 && py == 0.0)
        return 1;
    double angle = NormaliseAngle((std::atan2(py, px) + kPi / 2.0) * 180.0 / kPi);
    const double s = mRadialStartAngle;
    double t = mRadialEndAngle;
    if (t <= s)
        t += 360.0;
    if (angle <= s)
        angle += 360.0;
    if (angle >= s && angle <= t)
    {
        const double v = (angle - s) / (t - s);
        if (!(v >= 0.0 && v <= 1.0))
            LogAssertion(KnobTexts::kSourcePath, kLineRadialValue);
        else
            LControl::SetValue(v);
    }
    else
    {
        // The dead zone splits at its middle: each half snaps to the end next to it.
        const double middle = t + (s + 360.0 - t) / 2.0;
        LControl::SetValue(angle > middle ? 0.0 : 1.0);
    }
    return 0;
}

ValueKey ClassifyValueKey(const KeyCode& key)
{
    const std::int32_t code = key.mCode;
    const std::uint32_t virtualKey = key.GetVirtualKey();
    // Virtual keys 37 through 40 with a non-negative code not marked kFromVirtualKey are releases.
    // The four knob codes step the value.
    if (code >= 0 && virtualKey >= 37 && virtualKey <= 40 && (code & KeyCode::kFromVirtualKey) == 0)
        return ValueKey::kRelease;
    if (code == kKnobKeyRight || code == kKnobKeyUp)
        return ValueKey::kIncrease;
    if (code == kKnobKeyLeft || code == kKnobKeyDown)
        return ValueKey::kDecrease;
    return ValueKey::kOther;
}

// Any key not classified returns 1 and leaves the value alone. The first step while no key is held
// sends NID_VALUE_CHANGE_KEY_DOWN once; repeated steps only move the mapped value by one.
QZRESULT HandleValueKey(LControl& control, const RCPtr<LKeyParam>& key, bool& keyHeld,
                        void (*deliver)(LControl&, const char*, const RCPtr<LRefCountedObject>&))
{
    const ValueKey kind = key ? ClassifyValueKey(key->mKey) : ValueKey::kOther;
    if (kind == ValueKey::kOther)
        return 1;
    const RCPtr<LRefCountedObject> payload(key.Get());
    if (kind == ValueKey::kRelease)
    {
        keyHeld = false;
        deliver(control, NID_VALUE_CHANGE_KEY_UP, payload);
        return 0;
    }
    if (!keyHeld)
    {
        keyHeld = true;
        deliver(control, NID_VALUE_CHANGE_KEY_DOWN, payload);
    }
    control.SetMappedValue(control.GetMappedValue() + (kind == ValueKey::kIncrease ? 1.0 : -1.0));
    return 0;
}

QZRESULT StepValueByWheel(LControl& control, const RCPtr<LMouseWheelParam>& param, std::int32_t upDirection)
{
    // The wheel direction equal to upDirection steps +1. Any other direction, and an empty
    // parameter, steps -1.
    control.SetMappedValue(control.GetMappedValue() + (param && param->mDirection == upDirection ? 1.0 : -1.0));
    return 0;
}

// Gives the free HandleValueKey a plain function to send notifications. The cast matches because
// ProcessKey passes the knob itself.
void LKnob::Deliver(LControl& control, const char* id, const RCPtr<LRefCountedObject>& payload)
{
    static_cast<LKnob&>(control).DeliverNow(id, payload);
}

QZRESULT LKnob::OnMouseWheelVertical(const RCPtr<LMouseWheelParam>& param)
{
    return StepValueByWheel(*this, param, 1);
}

QZRESULT LKnob::OnMouseWheelHorizontalHook(const RCPtr<LMouseWheelParam>& param)
{
    return StepValueByWheel(*this, param, 3);
}

QZRESULT LKnob::ProcessKey(const RCPtr<LKeyParam>& key)
{
    return HandleValueKey(*this, key, mKeyHeld, &LKnob::Deliver);
}

QZRESULT LKnob::Initialize()
{
    const QZRESULT result = LControl::Initialize();
    if (result < 0)
    {
        LogAssertion(KnobTexts::kSourcePath, KnobTexts::kLineInitialize);
        return result;
    }
    const RCPtr<LStringTable> params = mDescriptor ? mDescriptor->mCreateParams : RCPtr<LStringTable>();
    String text;
    if (params && params->Lookup(String(kLinearRange), text))
        mLinearGestureFullRange = std::atoi(text.GetCString());
    if (params && params->Lookup(String(kStartAngle), text))
        mRadialStartAngle = std::atof(text.GetCString());
    if (params && params->Lookup(String(kEndAngle), text))
        mRadialEndAngle = std::atof(text.GetCString());
    if (params && params->Lookup(String(kFineMultiplier), text))
        mFineAdjustMultiplier = std::atof(text.GetCString());
    // Tested before normalising, so a start of 360 still makes the knob radial even though it
    // becomes 0.
    mRadialGesture = (mRadialStartAngle != 0.0 || mRadialEndAngle != 0.0) ? 1 : 0;
    mRadialStartAngle = NormaliseAngle(mRadialStartAngle);
    mRadialEndAngle = NormaliseAngle(mRadialEndAngle);
    // A multiplier that is missing or reads as 0 becomes 0.25.
    if (mFineAdjustMultiplier == 0.0)
        mFineAdjustMultiplier = 0.25;
    SetValueRange(0, 0.0, kRangeMaximum);
    return result;
}

QZRESULT LKnob::PostInitialize()
{
    const std::int32_t lookCount = GetLookCount();
    std::int32_t n = 0;
    // The value looks are the run of present looks from 0, ending at the first gap. Example: looks
    // 0 to 9 present, 10 missing, 11 and 12 present give 10 frames, focus look 11 and disabled
    // look 12.
    while (n < lookCount && HasLook(n))
        ++n;
    mValueLookCount = n;
    mFocusLookIndex = HasLook(n + 1) ? n + 1 : -1;
    mDisabledLookIndex = HasLook(n + 2) ? n + 2 : -1;
    if (mFocusLookIndex > 0 && HasFocus())
        SetValueLooksOverlay(mFocusLookIndex);
    if (mDisabledLookIndex > 0 && !IsEnabled(true))
        SetValueLooksOverlay(mDisabledLookIndex);
    if (mRadialGesture == 0 && mLinearGestureFullRange == 0)
        mLinearGestureFullRange = n > 0 ? static_cast<std::int32_t>(RoundHalfAway(128.0 / n)) * n : kRangeWithoutLooks;
    // The radial centre is the active look's centre, else the knob's own, truncated to whole
    // pixels.
    const std::int32_t active = GetActiveLookIndex();
    if (active >= 0)
    {
        const RectT<double> area = GetLookRect(active);
        mCentre = PointT<std::int32_t>(static_cast<std::int32_t>(area.x + area.width * 0.5),
                                       static_cast<std::int32_t>(area.y + area.height * 0.5));
    }
    else
    {
        mCentre = PointT<std::int32_t>(static_cast<std::int32_t>(mRect.width * 0.5),
                                       static_cast<std::int32_t>(mRect.height * 0.5));
    }
    return 0;
}

} // namespace QZ
