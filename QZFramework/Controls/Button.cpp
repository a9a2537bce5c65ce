// The button: looks from the state, clicks that set the value, radio groups, autorepeat and
// simulated presses.
#include "QZFramework/Controls/Button.h"

#include "QZFramework/ControlBase/KeyParam.h"
#include "QZFramework/ControlBase/PointParam.h"
#include "QZFramework/ControlBase/RootWindow.h"
#include "QZFramework/Controls/Label.h"
#include "QZFramework/Controls/WidgetServices.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/Exception.h"
#include "QZFramework/Utilities/Storage/RCPtrArray.h"

#include <stdexcept>

namespace QZ {

using namespace ButtonTexts;

namespace {

// A creation parameter that is present: true exactly for the text "true".
bool ReadFlagParam(const RCPtr<LStringTable>& params, const char* key, bool& value)
{
    // A missing table or key returns false and leaves value untouched, so the caller keeps its
    // default. Any text other than exactly "true", such as "TRUE" or "1", counts as present and
    // reads as false.
    String text;
    if (!params || !params->Lookup(String(key), text))
        return false;
    value = text == String("true");
    return true;
}

} // namespace

LButton::LButton(LControl* parent, const String& name)
    : LControl(parent, name)
{
}

LButton::~LButton() = default;

QZRESULT LButton::SetAutoValueSet(bool autoValueSet)
{
    mAutoValueSet = autoValueSet;
    return 0;
}

QZRESULT LButton::SetRadio(bool radio)
{
    mIsRadio = radio;
    return 0;
}

bool LButton::SetChecked(bool checked)
{
    // Reports on or off from what SetValue returns, not from the value requested.
    return SetValue(checked ? 1.0 : 0.0) >= 0.5;
}

std::int32_t LButton::ComputeLookState(bool showingPress) const
{
    // Without a conditions object every bit reads as 0, so the state is normal. Example: captured
    // with a left drag, pointer outside and mShowPressedOutside false gives hover (1); with the
    // focus bit it becomes 1 + 3 = 4.
    const std::int32_t bits = mConditions ? mConditions->mNewConditions : 0;
    const bool captured = (bits & kCapture) != 0;
    const bool leftDrag = (bits & kLeftDrag) != 0;
    const bool over = (bits & kPointerOver) != 0;
    std::int32_t state = kLookNormal;
    // A showing press forces the pressed state whatever the capture and hover bits say.
    if ((captured && leftDrag) || showingPress)
        state = (over || mShowPressedOutside || showingPress) ? kLookPressed : kLookHover;
    else if (!captured && over)
        state = kLookHover;
    if ((bits & kHasFocus) != 0)
        state += kLookFocusOffset;
    return state;
}

QZRESULT LButton::UpdateLook()
{
    // During a simulated press the pressed look set by SimulateClick must stay. EndSimulatedPress
    // clears the flag before it calls here. Pointer-transparent buttons keep whatever look their
    // owner chose.
    if (mPointerTransparent || mSimulatingPress)
        return 0;
    // Example: on, enabled, hovered and focused gives 7 + 1 + 3 = 11. On and disabled gives 7 + 6
    // = 13.
    const std::int32_t row = IsOn() ? kLooksPerRow : 0;
    const std::int32_t state = IsEnabled(true) ? ComputeLookState(false) : kLookDisabled;
    SelectLook(row + state);
    return 0;
}

void LButton::OnValueChanged()
{
    // Only a button that is now on enters this branch, so siblings switched off here do not repeat
    // the sweep. Every radio LButton under the same parent belongs to one group; non-radio
    // siblings are left alone.
    if (mIsRadio && IsOn())
    {
        LControl* parent = GetParent();
        QZ_ASSERT(parent != nullptr, ButtonTexts::kSourcePath, kLineRadioWithoutParent);
        if (parent != nullptr)
        {
            ChildControlList& siblings = parent->GetChildren();
            for (std::int32_t i = static_cast<std::int32_t>(siblings.GetCount()) - 1; i >= 0; --i)
            {
                LButton* sibling = dynamic_cast<LButton*>(siblings.GetAt(static_cast<std::uint32_t>(i)));
                if (sibling != nullptr && sibling != this && sibling->mIsRadio)
                    sibling->SetValue(0.0);
            }
        }
    }
    UpdateLook();
}

void LButton::DistributeAutoRepeat()
{
    DeliverNow(NID_BUTTON_AUTOREPEAT);
}

void LButton::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    const std::int32_t oldBits = conditions->mOldConditions;
    const std::int32_t newBits = conditions->mNewConditions;
    // Both tests compare only the old and new bits of this one change.
    auto turnedOn = [&](std::int32_t bit) { return (oldBits & bit) == 0 && (newBits & bit) != 0; };
    auto turnedOff = [&](std::int32_t bit) { return (oldBits & bit) != 0 && (newBits & bit) == 0; };

    // Because of the else-if chain, a change that turns on hover and left-down together takes only
    // this branch.
    if (mAutoRepeat && turnedOn(kHover))
    {
        // Time spent with the pointer outside does not count towards the next repeat.
        mLastAutoRepeatTime = WidgetTimeSeconds(*this);
    }
    else if (turnedOn(kLeftDown))
    {
        // A press reports once at once. The first repeat follows after mAutoRepeatDelay (0.3 s),
        // then one every mAutoRepeatInterval (0.1 s), all timed by ProcessIdle.
        if (mAutoRepeat && IsEnabled(true))
        {
            if (mAutoRepeating)
            {
                LogAssertion(ButtonTexts::kSourcePath, kLineAlreadyRepeating);
            }
            else
            {
                mAutoRepeating = true;
                // Autorepeat and the simulated press share one idle request. It is released only
                // when neither still needs it; see the matching checks in EndSimulatedPress and
                // below.
                RequestIdle();
                mLastAutoRepeatTime = WidgetTimeSeconds(*this);
                mTimeToNextAutoRepeat = mAutoRepeatDelay;
                DistributeAutoRepeat();
            }
        }
    }
    else if (turnedOff(kCapture) && mAutoRepeat && mAutoRepeating)
    {
        mAutoRepeating = false;
        if (!mSimulatingPress)
            ReleaseIdle();
    }
    UpdateLook();
}

QZRESULT LButton::SetEnabled(bool enable)
{
    // The look is refreshed after the base call because UpdateLook reads IsEnabled(true).
    const QZRESULT result = LControl::SetEnabled(enable);
    UpdateLook();
    return result;
}

void LButton::ApplyClickValue()
{
    // Example: a check box at 1 goes to 0 and one at 0 goes to 1. A radio button always gets 1, so
    // clicking one that is already on leaves it on.
    if (mAutoValueSet)
        SetValue(mIsRadio || !IsOn() ? 1.0 : 0.0);
}

void LButton::OnLeftClick(const RCPtr<LMouseButtonParam>&)
{
    ApplyClickValue();
}

bool LButton::ContainsPoint(const PointT<double>& point) const
{
    // A pointer-transparent button fails the hit test, so presses go to whatever lies beneath it.
    return !mPointerTransparent && LControl::ContainsPoint(point);
}

QZRESULT LButton::ProcessKey(const RCPtr<LKeyParam>& key)
{
    if (!key || key->mKey.mCode != kReturnKey)
        return 1;
    if (mSimulatingPress)
    {
        // The press still showing is clicked first, as if it had ended before this key came. Its
        // click may have moved the focus on (a tab button entering its page): the key then goes
        // to the control that holds the focus now.
        RCPtr<LControl> keep(this);
        EndSimulatedPress();
        LRootWindow* root = FindRootWindow();
        const RCPtr<LControl> focused = root != nullptr ? root->GetFocusedControl() : RCPtr<LControl>();
        if (focused && focused.Get() != this)
        {
            focused->OnKeyDown(key);
            return 0;
        }
    }
    // With no press pending, or with the focus still here, Return starts a new simulated press.
    // ProcessIdle performs its click 0.15 s later.
    SimulateClick();
    return 0;
}

void LButton::EndSimulatedPress()
{
    mSimulatingPress = false;
    // Idle time stays requested while autorepeat still runs.
    if (!mAutoRepeating)
        ReleaseIdle();
    mSimulatedPressStart = 0.0;
    // The look goes back to normal before the autorepeat report and the click, so their handlers
    // see the released button.
    UpdateLook();
    if (mAutoRepeat)
        DistributeAutoRepeat();
    PerformSimulatedClick();
}

void LButton::PerformSimulatedClick()
{
    LRootWindow* root = GetTopLevelControl()->GetRootWindow();
    // The synthetic click carries the mouse buttons really held, or 0 without a root window.
    const std::int32_t buttonsDown = root != nullptr ? static_cast<std::int32_t>(root->GetMouseButtonState()) : 0;
    HandleLeftClick(RCPtr<LMouseButtonParam>(new LMouseButtonParam(0, 0, 0, 0, 1, false, buttonsDown)));
}

void LButton::BeginSimulatedPress()
{
    // A second press while one shows clicks the pending press now and restarts the timer below.
    // Rapid Returns therefore give one click each.
    if (mSimulatingPress)
    {
        // A press still pending is completed at once.
        if (mAutoRepeat)
            DistributeAutoRepeat();
        PerformSimulatedClick();
    }
    else
    {
        // Focus and idle time are requested only on the first press; a repeated press keeps the
        // existing idle request.
        mSimulatingPress = true;
        SetFocus();
        RequestIdle();
    }
    mSimulatingPress = true;
    mSimulatedPressStart = WidgetTimeSeconds(*this);
}

void LButton::SimulateClick()
{
    BeginSimulatedPress();
    // The pressed look of the current row, without the focus offset. Example: off gives 2, on
    // gives 7 + 2 = 9.
    SelectLook(IsOn() ? kLooksPerRow + kLookPressed : kLookPressed);
    InvalidateAll();
}

void LButton::ProcessIdle()
{
    const double now = WidgetTimeSeconds(*this);
    // Example: a press started at 10.00 s and an idle call at 10.16 s gives 0.16 ≥ 0.15, so the
    // press ends and the click happens.
    if (mSimulatingPress && now - mSimulatedPressStart >= mSimulatedPressDuration)
        EndSimulatedPress();
    const std::int32_t bits = mConditions ? mConditions->mNewConditions : 0;
    // The countdown runs only while the pointer is over the button and it is enabled. Example:
    // with 0.3 left, an idle call 0.2 s later leaves 0.1. The next, 0.15 s after that, gives
    // -0.05, which reports and resets to 0.1; the overshoot is dropped.
    if (mAutoRepeating && (bits & kPointerOver) != 0 && IsEnabled(true))
    {
        mTimeToNextAutoRepeat -= now - mLastAutoRepeatTime;
        mLastAutoRepeatTime = now;
        if (mTimeToNextAutoRepeat <= 0.0)
        {
            mTimeToNextAutoRepeat = mAutoRepeatInterval;
            DistributeAutoRepeat();
        }
    }
}

String LButton::GetToolTipText() const
{
    return WholeTextWhileClipped(*this);
}

NotificationHandlerResultCode LButton::OnSimulateClick(const RCPtr<LNotificationDistributor>&,
                                                       const ConstRCPtr<LNotification>&)
{
    if (IsEnabled(true))
        SimulateClick();
    // Returns 1 whether or not the button is enabled; a disabled button ignores the request.
    return 1;
}

// The views keep lists of their buttons: the container instances over them, compiled whole once here.
template class ConstRCPtrArray<LButton, 1u, 0u>;
template class RCPtrArray<LButton, 1u, 0u>;

QZRESULT LButton::Initialize()
{
    const QZRESULT base = LControl::Initialize();
    // A failing base is reported with its own code, and no handler is bound.
    if (base < 0)
        return base;
    try
    {
        mNotificationHandlerRCPtr = RCPtr<LNotificationHandler<LButton>>(new LNotificationHandler<LButton>(this));
        // A failed registration throws. The catch below logs it and returns the base's
        // non-negative result, and the flags are then not read.
        ThrowIfFailed(mNotificationHandlerRCPtr->AddDirectHandler(&LButton::OnSimulateClick, NID_SIMULATE_CLICK),
                      ButtonTexts::kSourcePath, kLineSimulateClickId);
        // Without a descriptor the table is null and both flags keep their defaults. Each flag is
        // applied only when its key is present.
        const RCPtr<LStringTable> params = mDescriptor ? mDescriptor->mCreateParams : RCPtr<LStringTable>();
        bool flag = false;
        if (ReadFlagParam(params, kAutoValueSet, flag))
            SetAutoValueSet(flag);
        if (ReadFlagParam(params, kIsRadio, flag))
            SetRadio(flag);
    }
    catch (const std::runtime_error&)
    {
        LogAssertion(ButtonTexts::kSourcePath, ButtonTexts::kLineInitializeError);
        return base;
    }
    return 0;
}

} // namespace QZ
