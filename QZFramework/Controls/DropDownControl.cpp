// The drop-down base: opening and closing on presses and focus changes; placement rules.
#include "QZFramework/Controls/DropDownControl.h"

#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"

#include <algorithm>

namespace QZ {

using namespace DropDownControlTexts;

// Example: top 100, height 20, window 400, all items 300, no maximums. Below is 400-120-5 = 275
// and above is 95. The items do not fit below, but above is not larger, so the list opens below.
// Available and maximum height are 275, and the height is min(300, 275) = 275.
DropDownPlacement DropDownPlacement::Choose(double top, double height, double windowHeight, double fullHeight,
                                            double skinMaximum, bool liveMaximumSet)
{
    const double below = windowHeight - (top + height) - kEdgeMargin;
    const double above = top - kEdgeMargin;
    DropDownPlacement placement;
    bool chosen = false;
    // The skin maximum picks the side only when a live maximum is also set: below when it fits
    // there, else above. When it fits on neither side, the general rule below decides.
    if (liveMaximumSet && skinMaximum > 0.0)
    {
        if (skinMaximum <= below)
        {
            placement.mBelow = true;
            chosen = true;
        }
        else if (skinMaximum <= above)
        {
            placement.mBelow = false;
            chosen = true;
        }
    }
    if (!chosen)
        placement.mBelow = fullHeight <= below || !(above > below);
    placement.mAvailable = placement.mBelow ? below : above;
    // With a skin maximum, that maximum is clipped to the room. Without one, the room becomes the
    // limit only when the items overflow it; otherwise the limit is 0, meaning none.
    if (skinMaximum > 0.0)
        placement.mMaximumHeight = std::min(skinMaximum, placement.mAvailable);
    else
        placement.mMaximumHeight = fullHeight > placement.mAvailable ? placement.mAvailable : 0.0;
    placement.mHeight = std::min(fullHeight, placement.mAvailable);
    return placement;
}

// Example: x 350, width 100, limit 400 gives 300. Width 500 would give max(0, -100) = 0. A part
// that ends inside the limit keeps its x unchanged, even a negative one.
double KeepInsideWidth(double x, double width, double limit)
{
    if (x + width > limit)
        x = std::max(0.0, limit - width);
    return x;
}

LDropDownControl::LDropDownControl(LControl* parent, const String& name)
    : LControl(parent, name)
{
}

LDropDownControl::~LDropDownControl() = default;

QZRESULT LDropDownControl::Initialize()
{
    const QZRESULT result = LControl::Initialize();
    mNotificationHandlerRCPtr = RCPtr<LNotificationHandler<LDropDownControl>>(new LNotificationHandler<LDropDownControl>(this));
    if (!mNotificationHandlerRCPtr)
    {
        LogAssertion(DropDownControlTexts::kSourcePath, DropDownControlTexts::kLineNoHandler);
        return result;
    }
    const QZRESULT bound = mNotificationHandlerRCPtr->AddHandler(&LDropDownControl::OnMouseDown,
                                                                 RCPtr<LNotificationDistributor>(this), NID_MOUSE_DOWN);
    QZ_ASSERT(bound >= 0, DropDownControlTexts::kSourcePath, DropDownControlTexts::kLineRegistration);
    return result;
}

QZRESULT LDropDownControl::SetFocus(bool forward)
{
    const QZRESULT result = LControl::SetFocus(forward);
    // Hiding a part that holds the focus hands the focus back to this control, which runs this
    // operation again: the flag is set once the part is closed, so that inner run cannot clear it.
    const bool open = IsDropDownOpen();
    if (open)
        ShowDropDown(false);
    // A call made while the part is closed clears the flag, so a later press opens the part
    // normally.
    mClosedByFocus = open;
    return result;
}

// Only turns a "focus closed it" state into suppression of the next press. OnConditionsChanged
// consumes that suppression; this handler always returns 0.
NotificationHandlerResultCode LDropDownControl::OnMouseDown(const RCPtr<LNotificationDistributor>&,
                                                            const ConstRCPtr<LNotification>&)
{
    QZ_ASSERT(!IsNotFocusable(), DropDownControlTexts::kSourcePath, DropDownControlTexts::kLineNotFocusable);
    if (mClosedByFocus)
        mSuppressOpen = true;
    return 0;
}

void LDropDownControl::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    LControl::OnConditionsChanged(conditions);
    if (!conditions)
        return;
    // Only the change from not pressed to pressed counts. A condition change while the button
    // stays down opens nothing.
    const bool pressed = (conditions->mNewConditions & kLeftDown) != 0 && (conditions->mOldConditions & kLeftDown) == 0;
    if (!pressed)
        return;
    // A suppression swallows exactly one press; the press after it opens the part again.
    if (mSuppressOpen)
        mSuppressOpen = false;
    else
        ShowDropDown(true);
}

void LDropDownControl::KeepPartInsideWindow(LControl& part, double x)
{
    LControl* top = GetTopLevelControl();
    const PointT<double> inTop = ConvertPoint(this, top, PointT<double>(x, 0.0));
    const double shifted = KeepInsideWidth(inTop.x, part.GetRect().width, top->GetRect().width);
    const double local = ConvertPoint(top, this, PointT<double>(shifted, 0.0)).x;
    LLayoutDescriptor::PositionSpec position;
    LLayoutDescriptor::SizeSpec size;
    // Nothing is set when the part has no placement on axis 0 or already sits at the wanted x, so
    // an unchanged x causes no placement update.
    if (part.GetAxisPlacement(0, position, size) < 0 || position.mAbs == local)
        return;
    position.mAbs = local;
    part.SetAxisPlacement(0, position, size);
}

// Disabled wins over open, and open wins over focus. Example: enabled, closed, pointer over, focus
// in a child gives 2 + 1 = 3.
std::int32_t LDropDownControl::ChooseDropDownLook()
{
    if (!IsEnabled())
        return 6;
    const bool hover = IsPointerOver();
    if (IsDropDownOpen())
        return hover ? 5 : 4;
    const bool focused = HasFocus() || ContainsFocus();
    return (hover ? 2 : 0) + (focused ? 1 : 0);
}

// Closes the part whether or not it is open, then returns the base's result.
QZRESULT LDropDownControl::OnFocusLost()
{
    ShowDropDown(false);
    return LControl::OnFocusLost();
}

} // namespace QZ
