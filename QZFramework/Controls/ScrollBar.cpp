// The scroll bar: thumb geometry, arrow and channel stepping with its repeat, thumb dragging with
// the pending value, animated scrolling and the sibling keys.
#include "QZFramework/Controls/ScrollBar.h"

#include "QZFramework/ControlBase/KeyParam.h"
#include "QZFramework/ControlBase/PointParam.h"
#include "QZFramework/ControlBase/RootWindow.h"
#include "QZFramework/Controls/Button.h"
#include "QZFramework/Controls/WidgetServices.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/Utilities/Graphics/RgnLight.h"

#include <algorithm>
#include <cmath>

namespace QZ {

using namespace ScrollBarTexts;

namespace {

// Names of the parts looked up in Initialize; the arrow names also tell OnArrowAutoRepeat which
// way to step.
constexpr const char* kDec = "dec";
constexpr const char* kInc = "inc";
constexpr const char* kChannel = "channel";
constexpr const char* kThumb = "thumb";

// Modifier bits of a key code word.
constexpr std::int32_t kAnyModifier =
    KeyCode::kCtrl | KeyCode::kShift | KeyCode::kAlt | KeyCode::kCmd | KeyCode::kFifth;

// One row of the sibling-key table: the virtual key, its mask bit, the orientation it works on
// (-1 either) and what it does (line or page step, or an end).
enum class KeyAction
{
    kLineBack,
    kLineForward,
    kPageBack,
    kPageForward,
    kStart,
    kEnd,
};
struct SiblingKeyRow
{
    std::uint32_t virtualKey;
    std::int32_t maskBit;
    std::int32_t orientation;
    KeyAction action;
};
// Rows are scanned in order, and the first row whose key matches and whose bit is in the mask
// decides. Rows with orientation -1 act on both orientations.
constexpr SiblingKeyRow kSiblingKeys[] = {
    {38, LScrollbar::kKeyUp, LScrollbar::kVertical, KeyAction::kLineBack},
    {40, LScrollbar::kKeyDown, LScrollbar::kVertical, KeyAction::kLineForward},
    {37, LScrollbar::kKeyLeft, LScrollbar::kHorizontal, KeyAction::kLineBack},
    {39, LScrollbar::kKeyRight, LScrollbar::kHorizontal, KeyAction::kLineForward},
    {33, LScrollbar::kKeyPageUp, LScrollbar::kVertical, KeyAction::kPageBack},
    {34, LScrollbar::kKeyPageDown, LScrollbar::kVertical, KeyAction::kPageForward},
    {36, LScrollbar::kKeyHome, -1, KeyAction::kStart},
    {35, LScrollbar::kKeyEnd, -1, KeyAction::kEnd},
};

// The step multiplier of the animation after the elapsed milliseconds (upper bounds inclusive).
double AnimationSpeedFactor(std::int32_t elapsed)
{
    // 1200 ms elapsed gives a factor of 10, so each millisecond of a tick moves 10 mapped units.
    if (elapsed > 3000)
        return 1000.0;
    if (elapsed > 2000)
        return 100.0;
    if (elapsed > 1000)
        return 10.0;
    if (elapsed > 500)
        return 2.0;
    if (elapsed > 250)
        return 1.5;
    return 1.0;
}

bool TurnedOn(const LConditionsParam& c, std::int32_t bit)
{
    // True only on a change from clear to set, so a notification that repeats an already-set bit
    // is ignored.
    return (c.mOldConditions & bit) == 0 && (c.mNewConditions & bit) != 0;
}
bool TurnedOff(const LConditionsParam& c, std::int32_t bit)
{
    return (c.mOldConditions & bit) != 0 && (c.mNewConditions & bit) == 0;
}

} // namespace

LScrollbar::LScrollbar(LControl* parent, const String& name)
    : LControl(parent, name)
{
    // Calls the base directly, which bypasses the override's re-mapping of the current value and
    // its thumb update.
    LControl::SetValueRange(0, 0.0, 100.0);
}

LScrollbar::~LScrollbar() = default;

// ---------------------------------------------------------------- value

double LScrollbar::ApplyValue(double value)
{
    StopAnimation();
    // NaN becomes 0 and any other value is clamped to 0..1. A running animation is stopped first
    // so that it cannot overwrite the new value.
    const double result = LControl::SetValue(std::clamp(std::isnan(value) ? 0.0 : value, 0.0, 1.0));
    UpdateThumbPosition();
    return result;
}

double LScrollbar::SetValue(double value)
{
    // While the thumb is dragged, the value is only remembered and the unchanged current value is
    // returned; OnThumbLeftDrag may apply it at release.
    if (mThumbDragging)
    {
        mPendingValue = value;
        return GetValue();
    }
    return ApplyValue(value);
}

QZRESULT LScrollbar::SetValueRange(std::int32_t mapping, double minimum, double maximum)
{
    // The mapped value is read under the old range and mapped back under the new one. With a
    // linear mapping, 50 in 0..100 stays 50 in 0..200, so normalised 0.5 becomes 0.25; values
    // outside the new range are clamped.
    const double mapped = GetMappedValue();
    const QZRESULT result = LControl::SetValueRange(mapping, minimum, maximum);
    SetValue(MapValueToNormalized(mapped));
    UpdateThumbPosition();
    return result;
}

QZRESULT LScrollbar::StepLine(bool forward)
{
    // Steps are normalised fractions, and the clamp in SetValue stops a step at either end.
    SetValue(GetValue() + (forward ? mLineStep : -mLineStep));
    return 0;
}

QZRESULT LScrollbar::StepPage(bool forward)
{
    SetValue(GetValue() + (forward ? mPageStep : -mPageStep));
    return 0;
}

void LScrollbar::SetLineStep(double step)
{
    // An out-of-range step is reported but still stored.
    QZ_ASSERT(step >= 0.0 && step <= 1.0, ScrollBarTexts::kSourcePath, kLineStepRange);
    mLineStep = step;
}

void LScrollbar::SetPageStep(double step)
{
    QZ_ASSERT(step >= 0.0 && step <= 1.0, ScrollBarTexts::kSourcePath, kLineStepRange);
    mPageStep = step;
}

double LScrollbar::SetThumbSizeRatio(double ratio)
{
    QZ_ASSERT(ratio >= 0.0 && ratio <= 1.0, ScrollBarTexts::kSourcePath, kLineRatioRange);
    // Stored even when out of range; the thumb length and position follow at once.
    mThumbSizeRatio = ratio;
    UpdateThumbLength();
    return ratio;
}

std::int32_t LScrollbar::SetSiblingKeys(std::int32_t mask)
{
    std::int32_t result = 0;
    // Unknown bits are reported and dropped, while the known bits are still stored with an error
    // result.
    if ((mask & ~kAllKeys) != 0)
    {
        LogAssertion(ScrollBarTexts::kSourcePath, kLineKeyMask);
        result = kResultInvalidArgument;
    }
    const std::int32_t stored = mask & kAllKeys;
    // Handlers are added only when the mask goes from empty to non-empty and both a handler table
    // and a parent exist. OnSiblingKey checks the stored bits on every key.
    if (stored != 0 && mSiblingKeyMask == 0 && mNotificationHandlerRCPtr && GetParent() != nullptr)
    {
        const QZRESULT bound = mNotificationHandlerRCPtr->AddHandler(
            &LScrollbar::OnSiblingKey, RCPtr<LNotificationDistributor>(GetParent()), NID_SIBLING_KEY);
        QZ_ASSERT(bound >= 0, ScrollBarTexts::kSourcePath, ScrollBarTexts::kLineSubscription);
        // Keys handed to the bar itself, without a sender, are taken the same way.
        mNotificationHandlerRCPtr->AddDirectHandler(&LScrollbar::OnSiblingKey, NID_SIBLING_KEY);
    }
    mSiblingKeyMask = stored;
    return result;
}

// ---------------------------------------------------------------- geometry

void LScrollbar::EndBoundsChange()
{
    // Once the base has finished the bounds change, the channel size is final, so the track and
    // thumb are recomputed.
    LControl::EndBoundsChange();
    UpdateGeometry();
}

void LScrollbar::UpdateGeometry()
{
    if (!mThumbRCPtr || !mChannelRCPtr)
        return;
    // Axis 1 (y) for vertical bars and 0 (x) for horizontal ones, in every placement call.
    const std::int32_t axis = mOrientation == kVertical ? 1 : 0;
    // The track runs from 0 in channel coordinates, and its length comes from the channel's look
    // size if there is a look, otherwise from the channel rect.
    RCPtr<LLook> look = mChannelRCPtr->GetLook(-1);
    const RectT<double>& channel = mChannelRCPtr->GetRect();
    mTrackStart = 0.0;
    if (look)
        mTrackEnd = axis == 0 ? look->GetSize().x : look->GetSize().y;
    else
        mTrackEnd = axis == 0 ? channel.width : channel.height;
    mChannelOffset = axis == 0 ? channel.x : channel.y;
    UpdateThumbLength();
}

void LScrollbar::UpdateThumbLength()
{
    if (!mThumbRCPtr)
        return;
    const std::int32_t axis = mOrientation == kVertical ? 1 : 0;
    // Track length times the ratio, no shorter than mMinThumbLength, rounded half up. A 300 track
    // at ratio 0.25 gives 75; ratio 0.01 with a minimum of 16 gives 16.
    const double wanted = std::max(mMinThumbLength, (mTrackEnd - mTrackStart) * mThumbSizeRatio);
    mThumbLength = std::trunc(wanted + 0.5);
    LLayoutDescriptor::PositionSpec position;
    LLayoutDescriptor::SizeSpec size;
    // The placement is rewritten only when the thumb is not already an absolute size of this
    // length.
    if (mThumbRCPtr->GetAxisPlacement(axis, position, size) >= 0 &&
        (size.mReference != LLayoutDescriptor::kSizeSelf || size.mAbs != mThumbLength))
    {
        size.mReference = LLayoutDescriptor::kSizeSelf;
        size.mRel = 0.0f;
        size.mAbs = mThumbLength;
        mThumbRCPtr->SetAxisPlacement(axis, position, size);
    }
    // A new length changes the travel, so the position is recomputed.
    UpdateThumbPosition();
}

double LScrollbar::ThumbPosition() const
{
    // Precondition: a thumb exists.
    const RectT<double>& r = mThumbRCPtr->GetRect();
    return mOrientation == kVertical ? r.y : r.x;
}

void LScrollbar::UpdateThumbPosition()
{
    // Skipped while dragging, because the drag places the thumb itself.
    if (!mThumbRCPtr || mThumbDragging)
        return;
    const std::int32_t axis = mOrientation == kVertical ? 1 : 0;
    // Travel is the track length minus the thumb length. A 300 track, a 75 thumb and value 0.4
    // give 90.
    const double pos = RoundHalfAway(mTrackStart + (mTrackEnd - mTrackStart - mThumbLength) * GetValue());
    if (pos == ThumbPosition())
        return;
    LLayoutDescriptor::PositionSpec position;
    LLayoutDescriptor::SizeSpec size;
    if (mThumbRCPtr->GetAxisPlacement(axis, position, size) < 0)
        return;
    position.mAbs = pos;
    // Zeroing the relative part and the anchor lets mAbs alone fix the thumb's near edge in the
    // channel.
    position.mRel = 0.0f;
    position.mAnchor = 0.0f;
    mThumbRCPtr->SetAxisPlacement(axis, position, size);
}

void LScrollbar::SetValueFromThumb()
{
    // Inverse of UpdateThumbPosition: a thumb at 90 with travel 225 gives 0.4. No travel gives 0.
    const double travel = mTrackEnd - mTrackStart - mThumbLength;
    const double value = travel > 0.0 ? (ThumbPosition() - mTrackStart) / travel : 0.0;
    ApplyValue(value);
}

// ---------------------------------------------------------------- channel

std::int32_t LScrollbar::RegionAt(double along) const
{
    // Region 1 lies before the thumb and region 2 after it up to the track end; 0 means on the
    // thumb, outside the track, or no thumb.
    if (!mThumbRCPtr)
        return 0;
    const double nearEdge = ThumbPosition();
    const double farEdge = nearEdge + mThumbLength;
    if (along >= mTrackStart && along < nearEdge)
        return 1;
    if (along >= farEdge && along < mTrackEnd)
        return 2;
    return 0;
}

bool LScrollbar::WindowPointerInChannel(PointT<double>& pointer)
{
    // Converts the live window pointer into channel coordinates. Returns false and leaves pointer
    // untouched when there is no channel or no root window.
    LRootWindow* root = mChannelRCPtr ? GetTopLevelControl()->GetRootWindow() : nullptr;
    if (root == nullptr)
        return false;
    const PointT<int> window = root->GetMousePosition();
    pointer = mChannelRCPtr->RootToLocal(PointT<double>(window.x, window.y));
    return true;
}

bool LScrollbar::PointerInPressedRegion()
{
    if (mPressedRegion == 0 || !mChannelRCPtr)
        return false;
    PointT<double> pointer;
    if (!WindowPointerInChannel(pointer))
    {
        // A tree without a window: the pointer where the channel last saw it.
        const RCPtr<LConditionsParam>& c = mChannelRCPtr->GetConditionsParam();
        if (!c)
            return false;
        pointer = PointT<double>(c->mX, c->mY);
    }
    // A held press repeats only while the pointer is in the region first pressed. Once the thumb
    // moves past the pointer, the region changes and repeating stops.
    return RegionAt(mOrientation == kVertical ? pointer.y : pointer.x) == mPressedRegion;
}

void LScrollbar::UpdateChannelHighlight()
{
    if (!mChannelRCPtr)
        return;
    const RCPtr<LConditionsParam>& c = mChannelRCPtr->GetConditionsParam();
    const bool down = c && (c->mNewConditions & kLeftDown) != 0;
    // The pressed part of the channel, across its whole thickness: from the channel's start to
    // the thumb, or from the thumb to the channel's end.
    RectT<double> part;
    if (down && mThumbRCPtr && PointerInPressedRegion())
    {
        const RectT<double>& channel = mChannelRCPtr->GetRect();
        const bool vertical = mOrientation == kVertical;
        const double nearEdge = ThumbPosition();
        // Channel 300 long with a thumb at 90 that is 75 long: region 1 is 0..90 and region 2 is
        // 165..300.
        const double from = mPressedRegion == 1 ? 0.0 : nearEdge + mThumbLength;
        const double to = mPressedRegion == 1 ? nearEdge : (vertical ? channel.height : channel.width);
        if (to > from)
            part = vertical ? RectT<double>(0.0, from, channel.width, to - from)
                            : RectT<double>(from, 0.0, to - from, channel.height);
    }
    // An empty part (no press, the pointer elsewhere, or the thumb already at the pressed end)
    // clears the highlight instead.
    if (part.width > 0.0 && part.height > 0.0)
    {
        // Look 1 over the pressed part, look 0 over the rest.
        RgnLight pressed;
        pressed.AddArea(part);
        mChannelRCPtr->SetLookDrawingRegion(1, pressed);
        mChannelRCPtr->SetLookDrawingRegionExcluding(0, 1);
        mChannelRCPtr->SetLookAlpha(1, false, 1.0f);
    }
    else
    {
        // Both looks lose their regions, and look 0 alone is shown.
        mChannelRCPtr->ClearLookDrawingRegion(-1);
        mChannelRCPtr->SelectLook(0);
    }
}

NotificationHandlerResultCode LScrollbar::OnChannelLeftDrag(const RCPtr<LNotificationDistributor>&,
                                                            const ConstRCPtr<LNotification>& notification)
{
    const LConditionsParam* c = dynamic_cast<const LConditionsParam*>(notification->GetPayload().Get());
    if (c == nullptr)
        return 1;
    // Press: pick the region, step a page at once, then arm the repeat with mFirstRepeatDelay;
    // ProcessIdle runs the repeat.
    if (TurnedOn(*c, kLeftDown))
    {
        // Where the window shows the pointer now: a press with no move before it (a touch)
        // leaves the channel's last pointer where an earlier gesture left it.
        PointT<double> pointer(c->mX, c->mY);
        // Without a window, the notification's own point is kept.
        WindowPointerInChannel(pointer);
        const double along = mOrientation == kVertical ? pointer.y : pointer.x;
        mPressedRegion = RegionAt(along);
        if (mPressedRegion == 1)
            SetValue(GetValue() - mPageStep);
        else if (mPressedRegion == 2)
            SetValue(GetValue() + mPageStep);
        UpdateChannelHighlight();
        mLastRepeatTime = WidgetTimeSeconds(*this);
        mRepeatCountdown = mFirstRepeatDelay;
        // Expects no idle request to be outstanding; the release on capture loss balances this
        // one.
        QZ_ASSERT(GetIdleRequests() == 0, ScrollBarTexts::kSourcePath, kLineIdleImbalance);
        RequestIdle();
    }
    else if (TurnedOff(*c, kCapture) && mPressedRegion != 0)
    {
        mPressedRegion = 0;
        UpdateChannelHighlight();
        ReleaseIdle();
    }
    // While pressed, every change redraws the highlight, since the pointer may have left or
    // re-entered the region.
    if (mPressedRegion != 0)
        UpdateChannelHighlight();
    return 1;
}

NotificationHandlerResultCode LScrollbar::OnChannelHover(const RCPtr<LNotificationDistributor>&,
                                                         const ConstRCPtr<LNotification>& notification)
{
    const LConditionsParam* c = dynamic_cast<const LConditionsParam*>(notification->GetPayload().Get());
    if (c != nullptr && TurnedOn(*c, kHover))
    {
        // Resets the repeat clock on re-entry, so time spent outside is not taken off the
        // countdown.
        mLastRepeatTime = WidgetTimeSeconds(*this);
        if (mPressedRegion != 0)
            UpdateChannelHighlight();
    }
    return 1;
}

// ---------------------------------------------------------------- idle

QZRESULT LScrollbar::ReleaseIdle()
{
    // Each release must follow a matching request.
    QZ_ASSERT(GetIdleRequests() > 0, ScrollBarTexts::kSourcePath, kLineIdleImbalance);
    return LControl::ReleaseIdle();
}

void LScrollbar::StopAnimation()
{
    // Calls made during ProcessIdle's final step return here, leaving the release to ProcessIdle.
    if (!mAnimating || mFinalStep)
        return;
    mAnimating = false;
    ReleaseIdle();
}

void LScrollbar::ProcessIdle()
{
    QZ_ASSERT(GetIdleRequests() > 0, ScrollBarTexts::kSourcePath, kLineIdleImbalance);
    mInIdle = true;
    if (mAnimating)
    {
        // A 32-bit millisecond clock; the unsigned subtraction keeps the delta right across a
        // counter wrap.
        const std::int32_t now = static_cast<std::int32_t>(WidgetMilliseconds(*this));
        if (now != mLastTick)
        {
            const std::int32_t delta = static_cast<std::int32_t>(static_cast<std::uint32_t>(now) -
                                                                 static_cast<std::uint32_t>(mLastTick));
            mLastTick = now;
            mElapsed += delta;
            // Step in mapped units: 16 ms at factor 1.5 gives 24.
            const double step = delta * AnimationSpeedFactor(mElapsed);
            const double current = GetMappedValue();
            const bool up = mAnimationTarget >= current;
            // Stepping goes on only while a step leaves more than one unit before the target. With
            // target 100 and step 24, 40 goes to 64, but 80 finishes exactly at 100.
            const bool more = up ? mAnimationTarget - 1.0 > current + step : mAnimationTarget + 1.0 < current - step;
            if (more)
            {
                // Uses the base setter, so ApplyValue does not stop the animation that is making
                // the step.
                LControl::SetValue(std::clamp(MapValueToNormalized(up ? current + step : current - step), 0.0, 1.0));
            }
            else
            {
                // mFinalStep is held across the last set so that a StopAnimation reached from it
                // returns early.
                mFinalStep = true;
                LControl::SetValue(MapValueToNormalized(mAnimationTarget));
                mFinalStep = false;
                mAnimating = false;
                LControl::ReleaseIdle();
            }
            UpdateThumbPosition();
        }
    }
    // Channel repeat: the countdown drains only while the pointer is in the pressed region. Each
    // expiry steps a page and restarts the countdown at mRepeatInterval.
    if (mPressedRegion != 0 && PointerInPressedRegion())
    {
        const double now = WidgetTimeSeconds(*this);
        mRepeatCountdown -= now - mLastRepeatTime;
        mLastRepeatTime = now;
        if (mRepeatCountdown <= 0.0)
        {
            mRepeatCountdown = mRepeatInterval;
            SetValue(GetValue() + (mPressedRegion == 1 ? -mPageStep : mPageStep));
            UpdateChannelHighlight();
        }
    }
    mInIdle = false;
}

std::int32_t LScrollbar::ScrollToValue(double target)
{
    // An empty range cannot hold a target, so the call fails.
    if (mRangeMinimum == mRangeMaximum)
    {
        LogAssertion(ScrollBarTexts::kSourcePath, kLineEmptyRange);
        return kResultFailed;
    }
    // A held channel press takes precedence: returns 1 and starts nothing.
    if (mPressedRegion != 0)
        return 1;
    // The target is clamped to the range in either order; while an animation runs, only its target
    // changes.
    mAnimationTarget = std::clamp(target, std::min(mRangeMinimum, mRangeMaximum), std::max(mRangeMinimum, mRangeMaximum));
    if (mAnimating)
        return 0;
    mAnimating = true;
    // Setting the last tick 50 ms back makes the immediate ProcessIdle below move a first step of
    // 50 units at factor 1.
    mLastTick = static_cast<std::int32_t>(WidgetMilliseconds(*this) - 50u);
    mElapsed = 0;
    QZ_ASSERT(GetIdleRequests() == 0, ScrollBarTexts::kSourcePath, kLineIdleImbalance);
    RequestIdle();
    ProcessIdle();
    return 0;
}

// ---------------------------------------------------------------- thumb and arrows

NotificationHandlerResultCode LScrollbar::OnThumbLeftDrag(const RCPtr<LNotificationDistributor>&,
                                                          const ConstRCPtr<LNotification>& notification)
{
    const LConditionsParam* c = dynamic_cast<const LConditionsParam*>(notification->GetPayload().Get());
    if (c == nullptr || !mThumbRCPtr)
        return 1;
    // Drag start: the point is in thumb coordinates, so it marks where the thumb was grabbed; -1
    // means no pending value.
    if (TurnedOn(*c, kLeftDrag))
    {
        // The pointer comes in the thumb's own coordinates: that is where it was grabbed.
        mThumbDragging = true;
        mGrabOffsetX = static_cast<std::int32_t>(RoundHalfAway(c->mX));
        mGrabOffsetY = static_cast<std::int32_t>(RoundHalfAway(c->mY));
        mPendingValue = -1.0;
    }
    else if (TurnedOff(*c, kLeftDrag))
    {
        // Dragging is cleared first so that SetValue applies the value rather than storing it
        // again. A pending value in 0..1 is applied only if mApplyPendingAtRelease is set;
        // otherwise the dragged position stands.
        mThumbDragging = false;
        if (mApplyPendingAtRelease && mPendingValue >= 0.0 && mPendingValue <= 1.0)
            SetValue(mPendingValue);
        mPendingValue = -1.0;
    }
    return 1;
}

NotificationHandlerResultCode LScrollbar::OnThumbMouseMove(const RCPtr<LNotificationDistributor>& from,
                                                           const ConstRCPtr<LNotification>& notification)
{
    // Only moves sent by the thumb itself are taken; others are logged.
    if (from.Get() != static_cast<LNotificationDistributor*>(mThumbRCPtr.Get()))
    {
        LogAssertion(ScrollBarTexts::kSourcePath, ScrollBarTexts::kLineNotAControl);
        return 1;
    }
    const LPointParam* point = dynamic_cast<const LPointParam*>(notification->GetPayload().Get());
    if (!mThumbDragging || point == nullptr)
        return 1;
    const bool vertical = mOrientation == kVertical;
    // Into channel coordinates: the pointer relative to the thumb plus the thumb's position.
    const double local = vertical ? point->mY : point->mX;
    const double grab = vertical ? mGrabOffsetY : mGrabOffsetX;
    // Thumb at 90 grabbed at 10, pointer now at 25 in thumb coordinates: 25+90-10 gives 105,
    // keeping the grabbed point under the pointer.
    double pos = local + ThumbPosition() - grab;
    // The max keeps the upper bound at or above the start when the thumb is longer than the track.
    pos = std::clamp(pos, mTrackStart, std::max(mTrackStart, mTrackEnd - mThumbLength));
    if (pos == ThumbPosition())
        return 1;
    const std::int32_t axis = vertical ? 1 : 0;
    LLayoutDescriptor::PositionSpec position;
    LLayoutDescriptor::SizeSpec size;
    if (mThumbRCPtr->GetAxisPlacement(axis, position, size) < 0)
        return 1;
    position.mAbs = pos;
    position.mRel = 0.0f;
    position.mAnchor = 0.0f;
    mThumbRCPtr->SetAxisPlacement(axis, position, size);
    // The drag owns the thumb now: take the value from it without the pending path.
    const double travel = mTrackEnd - mTrackStart - mThumbLength;
    const double value = travel > 0.0 ? (pos - mTrackStart) / travel : 0.0;
    // The base setter is used because SetValue would only store a pending value while dragging.
    StopAnimation();
    LControl::SetValue(std::clamp(value, 0.0, 1.0));
    return 1;
}

NotificationHandlerResultCode LScrollbar::OnArrowAutoRepeat(const RCPtr<LNotificationDistributor>& from,
                                                            const ConstRCPtr<LNotification>&)
{
    LControl* sender = dynamic_cast<LControl*>(from.Get());
    if (sender == nullptr)
    {
        LogAssertion(ScrollBarTexts::kSourcePath, ScrollBarTexts::kLineNotAControl);
        return 1;
    }
    // The sender's name picks the direction; any other sender changes nothing.
    if (sender->GetName() == String(kDec))
        SetValue(GetValue() - mLineStep);
    else if (sender->GetName() == String(kInc))
        SetValue(GetValue() + mLineStep);
    return 1;
}

// ---------------------------------------------------------------- keys

NotificationHandlerResultCode LScrollbar::OnSiblingKey(const RCPtr<LNotificationDistributor>&,
                                                       const ConstRCPtr<LNotification>& notification)
{
    LSiblingKeyParam* param = dynamic_cast<LSiblingKeyParam*>(const_cast<LRefCountedObject*>(notification->GetPayload().Get()));
    // Every path returns 0; a handled key is marked in param->mResult instead. Invisible bars
    // ignore keys.
    if (param == nullptr || !IsVisible(true))
        return 0;
    const std::int32_t code = param->mKey.mCode;
    // A negative code or any modifier leaves the key unhandled.
    if (code < 0 || (code & kAnyModifier) != 0)
        return 0;
    const std::uint32_t virtualKey = param->mKey.GetVirtualKey();
    for (const SiblingKeyRow& row : kSiblingKeys)
    {
        if (row.virtualKey != virtualKey || (mSiblingKeyMask & row.maskBit) == 0)
            continue;
        // A matching key meant for the other orientation ends the search unhandled, such as
        // kKeyLeft on a vertical bar.
        if (row.orientation >= 0 && row.orientation != mOrientation)
            return 0;
        switch (row.action)
        {
        case KeyAction::kLineBack: SetValue(GetValue() - mLineStep); break;
        case KeyAction::kLineForward: SetValue(GetValue() + mLineStep); break;
        case KeyAction::kPageBack: SetValue(GetValue() - mPageStep); break;
        case KeyAction::kPageForward: SetValue(GetValue() + mPageStep); break;
        case KeyAction::kStart: SetValue(0.0); break;
        case KeyAction::kEnd: SetValue(1.0); break;
        }
        param->mResult = LSiblingKeyParam::kHandled;
        return 0;
    }
    return 0;
}

// ---------------------------------------------------------------- creation

QZRESULT LScrollbar::Initialize()
{
    if (LControl::Initialize() < 0)
    {
        LogAssertion(ScrollBarTexts::kSourcePath, ScrollBarTexts::kLineInitialize);
        return kResultFailed;
    }
    mNotificationHandlerRCPtr = RCPtr<LNotificationHandler<LScrollbar>>(new LNotificationHandler<LScrollbar>(this));
    if (!mNotificationHandlerRCPtr)
    {
        LogAssertion(ScrollBarTexts::kSourcePath, ScrollBarTexts::kLineNoHandlerTable);
        return kResultFailed;
    }
    // Binds a method to one sender's notification; a failure is only asserted.
    auto bind = [this](auto method, const RCPtr<LControl>& sender, const char* id) {
        const QZRESULT bound = mNotificationHandlerRCPtr->AddHandler(method, RCPtr<LNotificationDistributor>(sender.Get()), id);
        QZ_ASSERT(bound >= 0, ScrollBarTexts::kSourcePath, ScrollBarTexts::kLineSubscription);
    };

    mChannelRCPtr = FindChildByName(String(kChannel));
    QZ_ASSERT(mChannelRCPtr, ScrollBarTexts::kSourcePath, ScrollBarTexts::kLineMissingPart);
    if (mChannelRCPtr)
    {
        bind(&LScrollbar::OnChannelLeftDrag, mChannelRCPtr, NID_LEFT_DRAG_CONDITION_CHANGE);
        bind(&LScrollbar::OnChannelHover, mChannelRCPtr, NID_HOVER_CONDITION_CHANGE);
        // The thumb is a child of the channel, not of the bar, and it must be a button.
        RCPtr<LControl> thumb = mChannelRCPtr->FindChildByName(String(kThumb));
        mThumbRCPtr = RCPtr<LButton>(dynamic_cast<LButton*>(thumb.Get()));
    }
    QZ_ASSERT(mThumbRCPtr, ScrollBarTexts::kSourcePath, ScrollBarTexts::kLineMissingPart);
    if (mThumbRCPtr)
    {
        bind(&LScrollbar::OnThumbMouseMove, RCPtr<LControl>(mThumbRCPtr.Get()), NID_MOUSE_MOVE);
        bind(&LScrollbar::OnThumbLeftDrag, RCPtr<LControl>(mThumbRCPtr.Get()), NID_LEFT_DRAG_CONDITION_CHANGE);
        // In its look the thumb counts as pressed while dragged anywhere.
        mThumbRCPtr->SetShowPressedOutside(true);
    }
    // Each arrow must be a button; auto-repeat makes a held arrow keep sending
    // NID_BUTTON_AUTOREPEAT.
    for (const char* name : {kDec, kInc})
    {
        RCPtr<LControl> arrow = FindChildByName(String(name));
        LButton* button = dynamic_cast<LButton*>(arrow.Get());
        QZ_ASSERT(button != nullptr, ScrollBarTexts::kSourcePath, ScrollBarTexts::kLineMissingPart);
        if (button == nullptr)
            continue;
        bind(&LScrollbar::OnArrowAutoRepeat, arrow, NID_BUTTON_AUTOREPEAT);
        button->SetAutoRepeat(true);
        (name == kDec ? mDecRCPtr : mIncRCPtr) = arrow;
    }
    // Vertical unless inc lies farther right of dec than below it; dec at (0,0) and inc at (0,280)
    // stays vertical. Without both arrows, the bar is vertical.
    mOrientation = kVertical;
    if (mDecRCPtr && mIncRCPtr)
    {
        const RectT<double>& dec = mDecRCPtr->GetRect();
        const RectT<double>& inc = mIncRCPtr->GetRect();
        if (inc.x - dec.x > inc.y - dec.y)
            mOrientation = kHorizontal;
    }
    UpdateGeometry();
    // All sibling keys are enabled by default.
    SetSiblingKeys(kAllKeys);
    return 0;
}

QZRESULT LScrollbar::PostInitialize()
{
    SetNotFocusable(true);
    for (const RCPtr<LControl>& part : {mDecRCPtr, mIncRCPtr, mChannelRCPtr, RCPtr<LControl>(mThumbRCPtr.Get())})
        if (part)
            part->SetNotFocusable(true);
    if (mThumbRCPtr)
    {
        const RectT<double>& thumb = mThumbRCPtr->GetRect();
        // The minimum length is the thumb's laid-out cross-axis size, such as its width on a
        // vertical bar.
        mMinThumbLength = mOrientation == kVertical ? thumb.width : thumb.height;
    }
    // Recomputed now that the minimum length is known.
    UpdateGeometry();
    return 0;
}

} // namespace QZ
