// The combo menu: a menu title with its popup menu.
#include "QZFramework/Controls/ComboMenu.h"

#include "QZFramework/Controls/PopupMenu.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"

namespace QZ {

using namespace ComboMenuTexts;

// The menu title shows, hides and places its "popupMenu" child, looked up by name on each call
// through GetPopup, and keeps its own look in step with that popup. Initialize registers for the
// popup's visibility and item-activation notifications, so the look follows the popup and an
// activated item closes the menu. PostInitialize keeps the popup's offset on axis 0, which
// ShowDropDown passes to KeepPartInsideWindow. OnConditionsChanged records where a left press
// landed, relative to the popup, so that a show during that press can hand mouse capture to the
// popup. When the pointer enters a title, an open sibling menu gives way to it.
LComboMenu::LComboMenu(LControl* parent, const String& name)
    : LDropDownControl(parent, name)
{
}

LComboMenu::~LComboMenu() = default;

RCPtr<LPopupMenu> LComboMenu::GetPopup() const
{
    const RCPtr<LPopupMenu> popup(FindChildByName(String(kPopupName)));
    QZ_ASSERT(popup, ComboMenuTexts::kHeaderPath, kLineNoPopupHeader);
    return popup;
}

bool LComboMenu::IsDropDownOpen()
{
    const RCPtr<LPopupMenu> popup = GetPopup();
    return popup && popup->IsVisible(false);
}

void LComboMenu::SelectTitleLook()
{
    // Disabled wins over every other look; when enabled, open ranks above hover and hover above
    // normal. A look the skin lacks leaves the current look in place.
    std::int32_t look = kLookDisabled;
    if (IsEnabled())
        look = IsDropDownOpen() ? kLookOpen : (IsPointerOver() ? kLookHover : kLookNormal);
    if (HasLook(look))
        SelectLook(look);
}

QZRESULT LComboMenu::ShowDropDown(bool show)
{
    const RCPtr<LPopupMenu> popup = GetPopup();
    if (!popup)
    {
        LogAssertion(ComboMenuTexts::kSourcePath, kLineNoPopupShow);
        return kResultFailed;
    }
    // mPopupX comes from PostInitialize and stays 0.0 if the popup's placement could not be read.
    if (show)
        KeepPartInsideWindow(*popup, mPopupX);
    popup->SetVisible(show);
    if (show)
        popup->SetFocus(true);
    SelectTitleLook();
    // A show that comes while the left button is still down hands capture to the popup at the
    // recorded press point, so a drag into the menu and a release on an item reach the popup.
    if (show && mConditions && (mConditions->mNewConditions & kLeftDown) != 0)
        popup->BeginMouseCapture(1, PointT<double>(RoundHalfAway(mPressPoint.x), RoundHalfAway(mPressPoint.y)));
    return kResultOk;
}

bool LComboMenu::OpenInsteadOfOpenSibling()
{
    LControl* parent = GetParent();
    if (parent == nullptr)
    {
        LogAssertion(ComboMenuTexts::kSourcePath, ComboMenuTexts::kLineNoParent);
        return false;
    }
    // The open menu of the bar, if another one is open, gives way to this one.
    LComboMenu* open = nullptr;
    LControl::ChildControlList& children = parent->GetChildren();
    // The scan runs from the last child to the first and stops at the first open title; this title
    // counts too, so an already open title returns false.
    for (std::uint32_t i = children.GetCount(); i-- > 0 && open == nullptr;)
    {
        auto* title = dynamic_cast<LComboMenu*>(children.GetAt(i));
        if (title != nullptr && title->IsDropDownOpen())
            open = title;
    }
    if (open == nullptr || open == this)
        return false;
    // The other menu closes before this one opens.
    open->ShowDropDown(false);
    ShowDropDown(true);
    return true;
}

void LComboMenu::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    if (conditions)
    {
        // The XOR keeps only the bits that flipped; entering means the pointer-over bit flipped
        // and is now set.
        const std::int32_t changed = conditions->mOldConditions ^ conditions->mNewConditions;
        const std::int32_t now = conditions->mNewConditions;
        if (IsEnabled() && (changed & kPointerOver) != 0 && (now & kPointerOver) != 0)
        {
            OpenInsteadOfOpenSibling();
        }
        SelectTitleLook();
        // Only the rising edge of the left button counts. The point is taken relative to the
        // popup's rect, e.g. a press at (50, 20) with the popup at (40, 30) is stored as (10,
        // -10).
        if ((now & kLeftDown) != 0 && (conditions->mOldConditions & kLeftDown) == 0)
        {
            const RCPtr<LPopupMenu> popup = GetPopup();
            const RectT<double> at = popup ? popup->GetRect() : RectT<double>();
            mPressPoint = PointT<double>(conditions->mX - at.x, conditions->mY - at.y);
        }
    }
    LDropDownControl::OnConditionsChanged(conditions);
}

NotificationHandlerResultCode LComboMenu::OnPopupVisibility(const RCPtr<LNotificationDistributor>&,
                                                            const ConstRCPtr<LNotification>&)
{
    SelectTitleLook();
    return 0;
}

NotificationHandlerResultCode LComboMenu::OnPopupItemActivated(const RCPtr<LNotificationDistributor>&,
                                                               const ConstRCPtr<LNotification>&)
{
    ShowDropDown(false);
    return 1;
}

QZRESULT LComboMenu::Initialize()
{
    if (LDropDownControl::Initialize() < 0)
        return kResultFailed;
    mNotificationHandlerRCPtr = RCPtr<LNotificationHandler<LComboMenu>>(new LNotificationHandler<LComboMenu>(this));
    if (!mNotificationHandlerRCPtr)
    {
        LogAssertion(ComboMenuTexts::kSourcePath, ComboMenuTexts::kLineNoHandler);
        // A missing handler table is logged but does not fail Initialize; the title then never
        // hears from its popup.
        return kResultOk;
    }
    const RCPtr<LPopupMenu> popup = GetPopup();
    const RCPtr<LNotificationDistributor> from(popup.Get());
    // Without a popup the result is kResultFailed, so the assertion below fires.
    const QZRESULT visibility = popup ? mNotificationHandlerRCPtr->AddHandler(&LComboMenu::OnPopupVisibility, from,
                                                                               NID_VISIBLITY_CONDITION_CHANGE)
                                      : kResultFailed;
    QZ_ASSERT(visibility >= 0, ComboMenuTexts::kSourcePath, ComboMenuTexts::kLineRegisterVisibility);
    const QZRESULT activated = popup ? mNotificationHandlerRCPtr->AddHandler(&LComboMenu::OnPopupItemActivated, from,
                                                                              NID_ITEM_ACTIVATED)
                                     : kResultFailed;
    QZ_ASSERT(activated >= 0, ComboMenuTexts::kSourcePath, ComboMenuTexts::kLineRegisterActivated);
    // The title shows and hides its popup itself; a focus change must never take it out.
    if (popup)
        popup->SetClosesOnFocusChange(false);
    return kResultOk;
}

QZRESULT LComboMenu::PostInitialize()
{
    const RCPtr<LPopupMenu> popup = GetPopup();
    if (!popup)
        return kResultOk;
    LLayoutDescriptor::PositionSpec position;
    LLayoutDescriptor::SizeSpec size;
    // When the placement cannot be read, mPopupX keeps its current value.
    if (popup->GetAxisPlacement(0, position, size) >= 0)
        mPopupX = position.mAbs;
    // ShowDropDown gives the popup focus, so the popup must be focusable.
    QZ_ASSERT(!popup->IsNotFocusable(), ComboMenuTexts::kSourcePath, kLinePopupNotFocusable);
    return kResultOk;
}

} // namespace QZ
