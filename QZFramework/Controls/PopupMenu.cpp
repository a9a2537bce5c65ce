// The popup menu: rows from a menu descriptor, sub-menus after the hover delay, key navigation,
// commands to the target, and the closing of the whole menu chain.
#include "QZFramework/Controls/PopupMenu.h"

#include "QZFramework/Application/FrameworkApp.h"
#include "QZFramework/Application/HotKeyManager.h"
#include "QZFramework/ControlBase/ControlFactory.h"
#include "QZFramework/ControlBase/MenuActivationParam.h"
#include "QZFramework/ControlBase/RootWindow.h"
#include "QZFramework/Controls/ComboMenu.h"
#include "QZFramework/Controls/Label.h"
#include "QZFramework/Controls/MainMenu.h"
#include "QZFramework/Utilities/Graphics/Font.h"
#include "QZFramework/Notification/Notification.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/Notification/NotificationReceiver.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/Renderer/Renderer.h"
#include "QZFramework/Utilities/Graphics/GraphicsEnvironment.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace QZ {

using namespace PopupMenuTexts;

namespace {

constexpr std::int32_t kPopupMenuKeyLeft = 0x20250000;
constexpr std::int32_t kPopupMenuKeyRight = 0x20270000;
constexpr std::int32_t kPopupMenuKeyEscape = 0x201B0000;

LFrameworkApp* PopupMenuApp()
{
    return LFrameworkApp::sFrameworkApp;
}

std::uint32_t MenuClockMilliseconds()
{
    // The hover delay is measured with the application's millisecond counter, or with the graphics
    // clock when there is no application.
    return PopupMenuApp() != nullptr ? PopupMenuApp()->GetMillisecondCounter() : GetGraphicsMilliseconds();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Row

LMenuListBoxItem::LMenuListBoxItem(LControl* parent, const String& name)
    : LCheckedListBoxItem(parent, name)
{
}

QZRESULT LMenuListBoxItem::SelectLookWithCheckBox(std::int32_t look)
{
    // The look is applied, but 1 is returned whatever the base returns.
    LCheckedListBoxItem::SelectLookWithCheckBox(look);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Menu

LPopupMenu::LPopupMenu(LControl* parent, const String& name)
    : LCheckedListBox(parent, name)
{
}

LPopupMenu::~LPopupMenu() = default;

LPopupMenu* LPopupMenu::GetParentPopup() const
{
    // A popup is a sub-menu exactly when its parent is a popup menu; the top of a chain gets null.
    return dynamic_cast<LPopupMenu*>(GetParent());
}

QZRESULT LPopupMenu::SetMenu(const RCPtr<LMenuDescriptor>& menu)
{
    if (!menu)
        return kResultInvalidArgument;
    QZ_ASSERT(menu->HasItems(), PopupMenuTexts::kSourcePath, kLineEmptyMenu);
    // Open sub-menus are closed first, because their descriptors are items of the menu being
    // replaced.
    CloseSubMenus();
    // The popup keeps the descriptor that Clone returns; hot-key texts are filled into it and the
    // rows are rebuilt from it.
    mMenuDescriptorRCPtr = menu->Clone();
    FillHotKeyTexts(*mMenuDescriptorRCPtr);
    return RebuildItems();
}

QZRESULT LPopupMenu::SetCommandTarget(const RCPtr<LNotificationReceiver>& target)
{
    if (!target)
    {
        LogAssertion(PopupMenuTexts::kSourcePath, kLineNullTarget);
        return kResultInvalidArgument;
    }
    // The target can be set only once; a second call is asserted and refused.
    if (mCommandReceiverRCPtr)
    {
        LogAssertion(PopupMenuTexts::kSourcePath, kLineTargetSet);
        return kResultFailed;
    }
    mCommandReceiverRCPtr = target;
    // Items still without a hot-key text are looked up again, now that the target's own key table
    // can be used.
    if (mMenuDescriptorRCPtr)
    {
        FillHotKeyTexts(*mMenuDescriptorRCPtr);
        RebuildItems();
    }
    return kResultOk;
}

const RCPtr<LMenuItemUpdater>& LPopupMenu::GetMenuItemUpdater()
{
    // The updater is fetched from the owner on first use and kept; while there is no owner it
    // stays empty and is tried again on the next call.
    if (!mMenuItemUpdaterRCPtr)
        if (LControl* owner = GetOwnerControl())
            mMenuItemUpdaterRCPtr = owner->EnsureMenuItemUpdater();
    return mMenuItemUpdaterRCPtr;
}

LControl* LPopupMenu::GetStateControl()
{
    // Until the updater has been fetched, the owner control stands in as the control whose state
    // and keys are used.
    return mMenuItemUpdaterRCPtr ? mMenuItemUpdaterRCPtr->GetControl() : GetOwnerControl();
}

LControl* LPopupMenu::GetOwnerControl()
{
    // A target that is a control owns the menu; a receiver that is not a control falls through to
    // the ancestor search.
    if (LControl* control = dynamic_cast<LControl*>(mCommandReceiverRCPtr.Get()))
        return control;
    // Without a set target the nearest ancestor that is not a popup menu owns the menu.
    for (LControl* ancestor = GetParent(); ancestor != nullptr; ancestor = ancestor->GetParent())
        if (dynamic_cast<LPopupMenu*>(ancestor) == nullptr)
            return ancestor;
    return nullptr;
}

QZRESULT LPopupMenu::FillHotKeyTexts(LMenuDescriptor& menu)
{
    LControl* owner = GetStateControl();
    LRootWindow* root = GetRootWindow();
    // This fails only when there is no source of keys at all: no state control, no root window and
    // no application key manager.
    if (owner == nullptr && root == nullptr
        && (PopupMenuApp() == nullptr || !PopupMenuApp()->GetGlobalHotKeyManager())) {
        LogAssertion(PopupMenuTexts::kSourcePath, kLineNoHotKeySource);
        return kResultFailed;
    }
    for (std::uint32_t i = 0; i < menu.GetItemCount(); ++i)
    {
        const RCPtr<LMenuItemDescriptor> item = menu.GetItem(i);
        if (!item)
            continue;
        // Items that hold sub-items are filled through the recursion and get no text of their own.
        if (item->HasItems())
        {
            FillHotKeyTexts(*item);
            continue;
        }
        // An existing hot-key text is kept, and items without a command id get none.
        if (!item->mHotKeyText.IsEmpty() || item->mCommandId.IsEmpty())
            continue;
        // The first key bound to the command: the target's own keys, then the window's, then
        // the application's.
        const HotKeyManager* tables[] = {
            owner != nullptr ? &owner->GetLocalHotKeyTable() : nullptr,
            root != nullptr && root->GetGlobalHotKeyManager() ? &root->GetGlobalHotKeyManager()->GetTable()
                                                              : nullptr,
            PopupMenuApp() != nullptr && PopupMenuApp()->GetGlobalHotKeyManager()
                ? &PopupMenuApp()->GetGlobalHotKeyManager()->GetTable()
                : nullptr,
        };
        String text;
        for (const HotKeyManager* table : tables)
        {
            const std::vector<KeyCode> keys =
                table != nullptr ? table->GetHotKeys(item->mCommandId.GetCString()) : std::vector<KeyCode>();
            if (!keys.empty())
            {
                // Only the first key of the first table that has any is shown. With no key in any
                // table the text stays empty, so the item is looked up again on the next fill.
                text = KeyCodeToDisplayText(keys.front());
                break;
            }
        }
        item->mHotKeyText = text;
    }
    return kResultOk;
}

QZRESULT LPopupMenu::ShowAtPointer()
{
    LControl* parent = GetParent();
    if (parent == nullptr)
    {
        LogAssertion(PopupMenuTexts::kSourcePath, PopupMenuTexts::kLineNoParent);
        return kResultFailed;
    }
    LRootWindow* root = GetRootWindow();
    const PointT<int> pointer = root != nullptr ? root->GetMousePosition() : PointT<int>();
    IControlHost* host = GetHost();
    const PointT<double> window = host != nullptr ? host->GetClientSize() : PointT<double>();
    const PointT<double> origin = parent->LocalToRoot(PointT<double>(0.0, 0.0));
    // at is the pointer in the parent's coordinates. On each axis it is pulled back so the popup
    // ends at the window's edge, then floored at -start so it never begins before the window's
    // origin. For example, with a window 800 wide, the parent at x 100, the pointer at x 750 and a
    // popup 200 wide: at is 650, and 100 + 650 + 200 > 800, so at becomes 800 - 200 - 100 = 500
    // and the popup spans 600 to 800.
    double at[2] = {pointer.x - origin.x, pointer.y - origin.y};
    const double size[2] = {mRect.width, mRect.height};
    const double limit[2] = {window.x, window.y};
    const double start[2] = {origin.x, origin.y};
    for (int axis = 0; axis < 2; ++axis)
    {
        if (start[axis] + at[axis] + size[axis] > limit[axis])
            at[axis] = limit[axis] - size[axis] - start[axis];
        at[axis] = std::max(at[axis], -start[axis]);
        LLayoutDescriptor::PositionSpec position;
        LLayoutDescriptor::SizeSpec sizeSpec;
        GetAxisPlacement(axis, position, sizeSpec);
        // Positions are absolute offsets from the parent's origin, anchored at 0 with no relative
        // part, so the computed at is used as it is.
        position.mReference = LLayoutDescriptor::kPositionParent;
        position.mAnchor = 0.0f;
        position.mRel = 0.0f;
        position.mAbs = at[axis];
        SetAxisPlacement(axis, position, sizeSpec);
    }
    SetVisible(true);
    if (IsNotFocusable())
    {
        LogAssertion(PopupMenuTexts::kSourcePath, PopupMenuTexts::kLineNotFocusable);
        return kResultFailed;
    }
    if (!HasFocus())
        LCheckedListBox::SetFocus(true);
    return kResultOk;
}

QZRESULT LPopupMenu::GetItemState(std::uint32_t index, MenuItemState& state) const
{
    if (!mMenuDescriptorRCPtr)
        return kResultInvalidArgument;
    return mMenuDescriptorRCPtr->GetItemState(index, state);
}

QZRESULT LPopupMenu::SetItemState(std::uint32_t index, const MenuItemState& state)
{
    if (!mMenuDescriptorRCPtr)
        return kResultInvalidArgument;
    const RCPtr<LMenuItemDescriptor> item = mMenuDescriptorRCPtr->GetItem(index);
    // The label is compared before the new state is stored. A new label changes the row width and
    // needs a full rebuild, while other changes only rebind that one row.
    const bool labelChanged = item && item->mLabel != state.mLabel;
    const QZRESULT result = mMenuDescriptorRCPtr->SetItemState(index, state);
    if (result != kResultOk)
        return result;
    if (labelChanged)
        RebuildItems();
    std::int32_t row = -1;
    // row is an output; BindItemControl refreshes the row control showing this item, if there is
    // one.
    BindItemControl(index, row);
    return result;
}

QZRESULT LPopupMenu::UpdateItemStates()
{
    const RCPtr<LMenuItemUpdater> updater = GetMenuItemUpdater();
    const RCPtr<LControl> control(updater ? updater->GetControl() : nullptr);
    // Without a control to ask, or without a menu, states are left as they are and the call still
    // succeeds.
    if (!control || !mMenuDescriptorRCPtr)
        return kResultOk;
    ClearSelection();
    const LMenuDescriptor& menu = *mMenuDescriptorRCPtr;
    // Items are walked from last to first; sub-menu and separator items are skipped.
    for (std::uint32_t i = menu.GetItemCount(); i-- > 0;)
    {
        const RCPtr<LMenuItemDescriptor> item = menu.GetItem(i);
        if (!item)
        {
            LogAssertion(PopupMenuTexts::kSourcePath, kLineNullUpdateItem);
            continue;
        }
        if (item->HasItems() || item->mSeparator)
            continue;
        MenuItemState state;
        GetItemState(i, state);
        // Only mEnabled is taken from the control's command state for the item's command id; the
        // other fields keep what GetItemState read.
        control->GetCommandState(item->mCommandId, state.mEnabled);
        SetItemState(i, state);
    }
    return kResultOk;
}

std::int32_t LPopupMenu::GetItemWidth(std::int32_t index)
{
    if (!mMenuDescriptorRCPtr || index < 0 || index >= static_cast<std::int32_t>(mMenuDescriptorRCPtr->GetItemCount()))
        return 0;
    const RCPtr<LMenuItemDescriptor> item = mMenuDescriptorRCPtr->GetItem(static_cast<std::uint32_t>(index));
    const RCPtr<LMeasurementRenderer> renderer = GetMeasurementRenderer();
    const RCPtr<LFont> font = GetRowFont();
    double width = 0.0;
    if (renderer && font && item)
    {
        if (!item->mLabel.IsEmpty())
            width += renderer->MeasureText(item->mLabel, *font).width;
        if (!item->mHotKeyText.IsEmpty())
            width += renderer->MeasureText(item->mHotKeyText, *font).width;
    }
    // The width is the label plus the hot-key text measured in the row font, rounded half away,
    // plus the fixed extra of the row. A negative mExtraRowWidth (-1 before the first rebuild)
    // adds 0. For example, 62.5 + 30.2 = 92.7 rounds to 93, and with an extra of 40 the result is
    // 133.
    return static_cast<std::int32_t>(RoundHalfAway(width)) + std::max(mExtraRowWidth, 0);
}

RCPtr<LFont> LPopupMenu::GetRowFont()
{
    if (PopupMenuApp() != nullptr && PopupMenuApp()->GetDefaultFontObject())
        return PopupMenuApp()->GetDefaultFontObject();
    // Without an application default font, a 12-point "Sans" font is used.
    return LFont::Get(String("Sans"), 0, 12.0f);
}

RCPtr<LMenuItemDescriptor> LPopupMenu::GetMenuItem(std::int32_t index) const
{
    if (!mMenuDescriptorRCPtr || index < 0)
        return RCPtr<LMenuItemDescriptor>();
    return mMenuDescriptorRCPtr->GetItem(static_cast<std::uint32_t>(index));
}

std::int32_t LPopupMenu::GetContentHeight()
{
    // Separator rows count at mSeparatorHeight and all other rows at the item height: 10 items
    // with 2 separators of 6 and rows of 20 give 2 * 6 + 8 * 20 = 172.
    const std::int32_t rows = GetItemCount() - mSeparatorCount;
    return mSeparatorCount * mSeparatorHeight + rows * GetItemHeight();
}

std::int32_t LPopupMenu::IsItemSelectable(std::uint32_t index)
{
    const RCPtr<LMenuItemDescriptor> item = GetMenuItem(static_cast<std::int32_t>(index));
    // Disabled items, separators and indexes with no item cannot be selected.
    return item && item->mEnabled && !item->mSeparator ? 1 : 0;
}

// Rows keep the menu's order, so a swap does nothing.
void LPopupMenu::SwapItems(std::uint32_t, std::uint32_t)
{
}

QZRESULT LPopupMenu::RequestFocus(LControl*)
{
    // A request for focus is answered with success and changes nothing.
    return kResultOk;
}

// ---------------------------------------------------------------------------------------------
// Rows

QZRESULT LPopupMenu::RebuildItems()
{
    if (!mMenuDescriptorRCPtr)
    {
        LogAssertion(PopupMenuTexts::kSourcePath, kLineNoMenu);
        return kResultFailed;
    }
    const LMenuDescriptor& menu = *mMenuDescriptorRCPtr;
    // Each menu item, separators included, becomes one list item.
    SetItemCount(static_cast<std::int32_t>(menu.GetItemCount()));
    const std::int32_t rows = GetItemControlCount();
    if (rows == 0)
    {
        LogAssertion(PopupMenuTexts::kSourcePath, kLineNoRow);
        return 1;
    }
    const RCPtr<LListBoxItem> last = GetItemControl(rows - 1);
    if (!last)
    {
        LogAssertion(PopupMenuTexts::kSourcePath, kLineNoLastRow);
        return 1;
    }
    // mExtraRowWidth is measured once after each sizing (ApplySizing resets it to -1). It is the
    // row width minus the hot-key label's right edge plus the check box's right edge, plus
    // kExtraRowWidth. For example, a row 200 wide with the label ending at 180 and the check box
    // ending at 20 gives 200 - 180 + 20 = 40 before the constant.
    if (mExtraRowWidth < 0)
    {
        const RCPtr<LControl> hotKey = last->FindChildByName(String(kHotKeyLabelName));
        const RCPtr<LControl> check = last->FindChildByName(String(PopupMenuTexts::kCheckBoxName));
        QZ_ASSERT(hotKey, PopupMenuTexts::kSourcePath, kLineNoHotKeyLabel);
        QZ_ASSERT(check, PopupMenuTexts::kSourcePath, PopupMenuTexts::kLineNoCheckBox);
        const double hotKeyRight = hotKey ? hotKey->GetRect().x + hotKey->GetRect().width : 0.0;
        const double checkRight = check ? check->GetRect().x + check->GetRect().width : 0.0;
        mExtraRowWidth = static_cast<std::int32_t>(last->GetRect().width - hotKeyRight + checkRight) + kExtraRowWidth;
    }
    // A separator row's height: the row made blank and laid out.
    last->SetBlank(true);
    last->SetText(String());
    last->RecalculateLayout();
    mSeparatorHeight = static_cast<std::int32_t>(last->GetRect().height);
    // The row was made blank only to measure it and is restored at once; the last row is used
    // because it exists whenever any row does.
    last->SetBlank(false);

    std::int32_t widest = 0;
    // Separators are counted again on each rebuild because GetContentHeight depends on the count.
    mSeparatorCount = 0;
    for (std::uint32_t i = 0; i < menu.GetItemCount(); ++i)
    {
        const RCPtr<LMenuItemDescriptor> item = menu.GetItem(i);
        if (!item)
        {
            LogAssertion(PopupMenuTexts::kSourcePath, kLineNullRebuildItem);
            continue;
        }
        const std::int32_t index = static_cast<std::int32_t>(i);
        // Each list item carries its item descriptor as its data, which OnSelectionChanged later
        // matches through FindItemByData to find the row of an open sub-menu.
        SetItem(i, RCPtr<LTaggableObject>(item.Get()), 0.0, item->HasItems(), item->mSeparator);
        SetItemChecked(i, item->mChecked);
        if (item->mSeparator)
            ++mSeparatorCount;
        widest = std::max(widest, GetItemWidth(index));
    }
    // The popup width is the widest row plus the vertical scroll bar when it is shown; only the
    // width axis is set here.
    const double barWidth = IsVerticalBarVisible() ? GetScrollBarThickness().first : 0.0;
    LLayoutDescriptor::PositionSpec position;
    LLayoutDescriptor::SizeSpec size;
    GetAxisPlacement(0, position, size);
    size.mReference = LLayoutDescriptor::kSizeSelf;
    size.mAbs = widest + barWidth;
    SetAxisPlacement(0, position, size);
    RefreshItemControls(0);
    return kResultOk;
}

QZRESULT LPopupMenu::AddItemControl()
{
    const QZRESULT result = LCheckedListBox::AddItemControl();
    // Each new row control needs the hover handler that drives the status text.
    RegisterRows();
    return result;
}

void LPopupMenu::RegisterRows()
{
    // Nothing is registered before Initialize makes the handler table; Initialize calls this again
    // afterwards.
    if (!mNotificationHandlerRCPtr)
        return;
    for (std::int32_t r = 0; r < GetItemControlCount(); ++r)
    {
        const RCPtr<LListBoxItem> rowControl = GetItemControl(r);
        const RCPtr<LNotificationDistributor> from(rowControl.Get());
        // HasHandler returning 0 means the row is not yet registered, so repeated calls never bind
        // a row twice.
        if (rowControl && mNotificationHandlerRCPtr->HasHandler(from, NID_HOVER_CONDITION_CHANGE) == 0)
            mNotificationHandlerRCPtr->AddHandler(&LPopupMenu::OnRowHover, from, NID_HOVER_CONDITION_CHANGE);
    }
}

QZRESULT LPopupMenu::BindItemControl(std::uint32_t itemIndex, std::int32_t& rowIndex)
{
    const QZRESULT result = LCheckedListBox::BindItemControl(itemIndex, rowIndex);
    const RCPtr<LListBoxItem> row = rowIndex >= 0 ? GetItemControl(rowIndex) : RCPtr<LListBoxItem>();
    if (!row)
        return result;
    const std::int32_t index = static_cast<std::int32_t>(itemIndex);
    const RCPtr<LLabel> hotKey(row->FindChildByName(String(kHotKeyLabelName)));
    const std::int32_t count = mMenuDescriptorRCPtr ? static_cast<std::int32_t>(mMenuDescriptorRCPtr->GetItemCount()) : 0;
    const RCPtr<LMenuItemDescriptor> item =
        index >= 0 && index < count ? mMenuDescriptorRCPtr->GetItem(static_cast<std::uint32_t>(index))
                                    : RCPtr<LMenuItemDescriptor>();
    // An index inside the menu with a null item is asserted. An index outside it leaves a row
    // without an item, which is shown empty, disabled and with look 0.
    if (index >= 0 && index < count && !item)
        LogAssertion(PopupMenuTexts::kSourcePath, kLineBindNullItem);
    if (item)
    {
        if (hotKey)
            hotKey->SetText(item->mHotKeyText);
        // Separator items show as blank rows.
        row->SetBlank(item->mSeparator);
        QZ_ASSERT(row->SetEnabled(item->mEnabled) >= 0, PopupMenuTexts::kSourcePath, kLineBindEnable);
    }
    else
    {
        if (hotKey)
            hotKey->SetText(String());
        row->SetEnabled(false);
        row->SelectLook(0);
    }
    const RCPtr<LControl> check = row->FindChildByName(String(PopupMenuTexts::kCheckBoxName));
    if (check)
    {
        std::int32_t look = 0;
        // The check box shows look 0 when unchecked, 7 when checked, and 8 when checked with the
        // pointer over the row; a look the check box lacks is not selected.
        if (item && item->mChecked)
            look = row->IsPointerOver() ? 8 : 7;
        if (check->HasLook(look))
            check->SelectLook(look);
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Sub-menus and the hover delay

void LPopupMenu::StartHoverTimer()
{
    // Each call restarts the delay from now. Idle time is requested only once and released only by
    // StopHoverTimer, so requests and releases stay paired.
    mIdleStartMilliseconds = MenuClockMilliseconds();
    if (!mIdleRequested)
    {
        mIdleRequested = true;
        RequestIdle();
    }
}

void LPopupMenu::StopHoverTimer()
{
    if (mIdleRequested)
    {
        mIdleRequested = false;
        ReleaseIdle();
    }
}

void LPopupMenu::ProcessIdle()
{
    LCheckedListBox::ProcessIdle();
    if (!mIdleRequested)
        return;
    // Differences of the 32-bit counter are taken modulo 2^32.
    if (static_cast<std::uint32_t>(MenuClockMilliseconds() - mIdleStartMilliseconds) < kHoverDelayMilliseconds)
        return;
    // Once the delay has passed, any open sub-menu closes and the current row's sub-menu opens, if
    // it has one. For example, a start of 4294967100 and a clock reading of 200 give 396 ms
    // elapsed, not a negative time.
    CloseSubMenus();
    const std::int32_t current = GetCaretIndex();
    if (mMenuDescriptorRCPtr && current >= 0)
    {
        const RCPtr<LMenuItemDescriptor> item = mMenuDescriptorRCPtr->GetItem(static_cast<std::uint32_t>(current));
        if (item && item->HasItems())
            OpenSubMenu(current);
    }
}

void LPopupMenu::OnSelectionChanged()
{
    LCheckedListBox::OnSelectionChanged();
    // In a sub-menu, a change of its own selection means the pointer is in it. The parent's
    // current row is set back to the row that opened this sub-menu if it had moved, and the
    // parent's timer stops so that it does not close this sub-menu.
    if (LPopupMenu* parent = GetParentPopup())
    {
        const std::int32_t parentCurrent = parent->GetCaretIndex();
        const RCPtr<LMenuItemDescriptor> parentItem =
            parent->mMenuDescriptorRCPtr && parentCurrent >= 0
                ? parent->mMenuDescriptorRCPtr->GetItem(static_cast<std::uint32_t>(parentCurrent))
                : RCPtr<LMenuItemDescriptor>();
        if (parentItem.Get() != parent->mSubMenuDescriptorRCPtr.Get() && parent->mSubMenuDescriptorRCPtr)
        {
            const std::int32_t open = parent->FindItemByData(parent->mSubMenuDescriptorRCPtr.Get());
            if (open >= 0)
                parent->SelectItem(open, -1, true);
        }
        parent->StopHoverTimer();
    }
    const std::int32_t current = GetCaretIndex();
    const RCPtr<LMenuItemDescriptor> item = mMenuDescriptorRCPtr && current >= 0
                                                ? mMenuDescriptorRCPtr->GetItem(static_cast<std::uint32_t>(current))
                                                : RCPtr<LMenuItemDescriptor>();
    if (item && item->HasItems())
    {
        // The row whose sub-menu is already open stops the delay. Another row with a sub-menu
        // starts it only when the last pointer position lies inside that row, so a selection moved
        // away from the pointer starts no delay.
        if (item.Get() == mSubMenuDescriptorRCPtr.Get())
            StopHoverTimer();
        else
        {
            const RectT<double> row = GetItemRect(static_cast<std::uint32_t>(current));
            const PointT<double> pointer = mLastPointer;
            if (pointer.x >= row.x && pointer.x < row.x + row.width && pointer.y >= row.y && pointer.y < row.y + row.height)
                StartHoverTimer();
        }
    }
    else if (mSubMenuRCPtr)
    {
        // A row without a sub-menu starts the delay while a sub-menu is open, so that sub-menu
        // closes once the delay has passed.
        StartHoverTimer();
    }
}

QZRESULT LPopupMenu::OpenSubMenu(std::int32_t index)
{
    const RCPtr<LMenuItemDescriptor> item = mMenuDescriptorRCPtr && index >= 0
                                                ? mMenuDescriptorRCPtr->GetItem(static_cast<std::uint32_t>(index))
                                                : RCPtr<LMenuItemDescriptor>();
    if (!item || !item->HasItems())
    {
        LogAssertion(PopupMenuTexts::kSourcePath, kLineOpenWithoutSubItems);
        return kResultInvalidArgument;
    }
    CloseSubMenus();
    LControlFactory* factory = LControl::Factory();
    if (factory == nullptr)
    {
        LogAssertion(PopupMenuTexts::kSourcePath, PopupMenuTexts::kLineNoFactory);
        return kResultFailed;
    }
    // The sub-menu is made from a copy of this popup's descriptor and layout under kSubMenuName,
    // as a child of this popup; that parentage is what GetParentPopup relies on.
    const RCPtr<LControlDescriptor> descriptor =
        LControlDescriptor::CreateCopy(GetDescriptor(), GetDescriptor()->mLayoutDescriptor, String(kSubMenuName));
    RCPtr<IControl> made;
    factory->CreateControl(made, descriptor, this);
    const RCPtr<LPopupMenu> child(RCPtr<LControl>(dynamic_cast<LControl*>(made.Get())));
    if (!child)
    {
        LogAssertion(PopupMenuTexts::kSourcePath, kLineSubMenuCreate);
        return kResultFailed;
    }
    // This popup is marked to stay open on its next focus change, so showing the sub-menu does not
    // close it.
    mKeepOpenOnFocusChange = true;
    mSubMenuRCPtr = child;
    mSubMenuDescriptorRCPtr = RCPtr<LMenuDescriptor>(item.Get());
    // The child shares the target, the updater and the closing mode; ShowSubMenu then takes its
    // items from this popup's row at index.
    child->mCommandReceiverRCPtr = mCommandReceiverRCPtr;
    child->mMenuItemUpdaterRCPtr = mMenuItemUpdaterRCPtr;
    child->mClosesOnFocusChange = mClosesOnFocusChange;
    child->ShowSubMenu(index);

    // Beside the row: to the right, else to the left of this popup, else at the right after all;
    // down from the row's top, moved up to end at the window's bottom but not above its top.
    IControlHost* host = GetHost();
    const PointT<double> window = host != nullptr ? host->GetClientSize() : PointT<double>();
    const RectT<double> row = GetItemRect(static_cast<std::uint32_t>(index));
    const PointT<double> origin = LocalToRoot(PointT<double>(0.0, 0.0));
    double x = row.x + row.width;
    // For example, with a window 800 wide, this popup at root x 500, a row 150 wide and a child
    // 200 wide: 500 + 150 + 200 > 800, so x becomes -200 (root 300). Had the popup been at root x
    // 100, -200 would start at -100, so x goes back to 150.
    if (origin.x + x + child->mRect.width > window.x)
    {
        x = -child->mRect.width;
        if (origin.x + x < 0.0)
            x = row.x + row.width;
    }
    double y = row.y;
    // The sub-menu is moved up to end at the window's bottom, but never higher than -origin.y, so
    // its top stays inside the window.
    if (origin.y + y + child->mRect.height > window.y)
        y = std::max(window.y - child->mRect.height - origin.y, -origin.y);
    const double at[2] = {x, y};
    for (int axis = 0; axis < 2; ++axis)
    {
        LLayoutDescriptor::PositionSpec position;
        LLayoutDescriptor::SizeSpec size;
        child->GetAxisPlacement(axis, position, size);
        position.mReference = LLayoutDescriptor::kPositionParent;
        position.mAnchor = 0.0f;
        position.mRel = 0.0f;
        position.mAbs = at[axis];
        child->SetAxisPlacement(axis, position, size);
    }
    child->SetVisible(true);
    return kResultOk;
}

QZRESULT LPopupMenu::ShowSubMenu(std::int32_t index)
{
    LPopupMenu* parent = GetParentPopup();
    if (parent == nullptr || !parent->mMenuDescriptorRCPtr)
        return kResultInvalidArgument;
    const RCPtr<LMenuItemDescriptor> item = parent->mMenuDescriptorRCPtr->GetItem(static_cast<std::uint32_t>(index));
    if (!item || !item->HasItems())
    {
        LogAssertion(PopupMenuTexts::kSourcePath, PopupMenuTexts::kLineSubMenuItem);
        return kResultInvalidArgument;
    }
    CloseSubMenus();
    // The item is used as this sub-menu's menu descriptor, so hot-key texts filled here are
    // written into that item.
    mMenuDescriptorRCPtr = RCPtr<LMenuDescriptor>(item.Get());
    FillHotKeyTexts(*mMenuDescriptorRCPtr);
    return RebuildItems();
}

void LPopupMenu::CloseSubMenus()
{
    StopHoverTimer();
    if (!mSubMenuRCPtr)
        return;
    // The keep-open flag is raised so that a focus change caused by removing the sub-menu does not
    // close this popup.
    mKeepOpenOnFocusChange = true;
    const RCPtr<LPopupMenu> sub = mSubMenuRCPtr;
    // Deeper sub-menus close first, before this one is hidden and removed.
    sub->CloseSubMenus();
    sub->SetVisible(false);
    QZ_ASSERT(RemoveChild(RCPtr<LControl>(sub.Get())) >= 0, PopupMenuTexts::kSourcePath, kLineRemoveSubMenu);
    mSubMenuRCPtr = RCPtr<LPopupMenu>();
    mSubMenuDescriptorRCPtr = RCPtr<LMenuDescriptor>();
}

// ---------------------------------------------------------------------------------------------
// Keys, activation, closing

QZRESULT LPopupMenu::ProcessKey(const RCPtr<LKeyParam>& key)
{
    if (!key)
        return 1;
    const std::int32_t code = key->mKey.mCode;
    if (code == kPopupMenuKeyLeft)
    {
        // The left key closes the sub-menu this popup is, through its parent; in a top popup it is
        // swallowed and does nothing.
        if (LPopupMenu* parent = GetParentPopup())
            parent->CloseSubMenus();
        return 0;
    }
    if (code == kPopupMenuKeyRight)
    {
        const std::int32_t current = GetCaretIndex();
        const RCPtr<LMenuItemDescriptor> item = mMenuDescriptorRCPtr && current >= 0
                                                    ? mMenuDescriptorRCPtr->GetItem(static_cast<std::uint32_t>(current))
                                                    : RCPtr<LMenuItemDescriptor>();
        // The right key opens the current row's sub-menu, selects its first row and moves the
        // focus into it through the list box's SetFocus; on other rows it is swallowed.
        if (item && item->HasItems())
        {
            OpenSubMenu(current);
            if (!mSubMenuRCPtr)
                LogAssertion(PopupMenuTexts::kSourcePath, kLineNoSubMenuOnRight);
            else
            {
                mSubMenuRCPtr->SelectItem(0, -1, true);
                mSubMenuRCPtr->LCheckedListBox::SetFocus(true);
            }
        }
        return 0;
    }
    if (code == kPopupMenuKeyEscape)
    {
        // Escape closes the whole chain, because Close climbs to the top popup.
        if (IsActive())
            Close();
        return 0;
    }
    return LCheckedListBox::ProcessKey(key);
}

void LPopupMenu::OnItemActivated()
{
    const std::int32_t current = GetCaretIndex();
    const RCPtr<LMenuItemDescriptor> item = mMenuDescriptorRCPtr && current >= 0
                                                ? mMenuDescriptorRCPtr->GetItem(static_cast<std::uint32_t>(current))
                                                : RCPtr<LMenuItemDescriptor>();
    if (!item)
    {
        LogAssertion(PopupMenuTexts::kSourcePath, kLineNoCurrentItem);
        return;
    }
    if (item->HasItems())
    {
        // Activating a row with a sub-menu opens it, unless it is already open, with its first row
        // selected; no command is sent.
        if (item.Get() != mSubMenuDescriptorRCPtr.Get())
        {
            OpenSubMenu(current);
            if (!mSubMenuRCPtr)
                LogAssertion(PopupMenuTexts::kSourcePath, kLineNoSubMenuOnActivate);
            else
                mSubMenuRCPtr->SelectItem(0, -1, true);
        }
        return;
    }
    if (LPopupMenu* parent = GetParentPopup())
        parent->mKeepOpenOnFocusChange = true;
    ExecuteItem(current);
}

void LPopupMenu::ExecuteItem(std::int32_t index)
{
    // self holds this popup for the whole call, because hiding and closing can let go of the
    // chain's references to it.
    const RCPtr<LPopupMenu> self(this);
    for (LControl* ancestor = GetParent(); ancestor != nullptr; ancestor = ancestor->GetParent())
    {
        if (auto* bar = dynamic_cast<LMainMenu*>(ancestor))
        {
            // The focus goes back to where it was before the menu bar took it, and that happens
            // before the command runs.
            bar->RestoreRememberedFocus();
            break;
        }
    }
    if (IsActive())
        SetVisible(false);
    RCPtr<LNotificationReceiver> target = mCommandReceiverRCPtr;
    if (!target)
    {
        // Without a set target, the nearest ancestor that is not a popup gets the command, as in
        // GetOwnerControl.
        for (LControl* ancestor = GetParent(); ancestor != nullptr && !target; ancestor = ancestor->GetParent())
            if (dynamic_cast<LPopupMenu*>(ancestor) == nullptr)
                target = RCPtr<LNotificationReceiver>(ancestor);
    }
    // "NID_ITEM_ACTIVATED" goes out from the list box's activation, once, right after this step.
    if (target)
    {
        const RCPtr<LMenuItemDescriptor> item = mMenuDescriptorRCPtr->GetItem(static_cast<std::uint32_t>(index));
        // The notification id is the item's command id, and the payload names the menu and the row
        // index so that the target can tell which item sent it.
        const RCPtr<LNotification> command = LNotification::Create(
            item->mCommandId.GetCString(),
            RCPtr<LRefCountedObject>(new LMenuActivationParam(mMenuDescriptorRCPtr, index)));
        if (command)
            target->ReceiveNotification(RCPtr<LNotificationDistributor>(), command);
    }
    else
    {
        LogAssertion(PopupMenuTexts::kSourcePath, kLineNoCommandTarget);
    }
    // Close runs only if the popup is still active after the command.
    if (IsActive())
        Close();
}

QZRESULT LPopupMenu::Close()
{
    if (!mClosesOnFocusChange)
        LogAssertion(PopupMenuTexts::kSourcePath, kLineNotClosable);
    // mClosing guards against re-entry: a second Close on the same popup is asserted and refused.
    if (mClosing)
    {
        LogAssertion(PopupMenuTexts::kSourcePath, kLineAlreadyClosing);
        return kResultFailed;
    }
    mClosing = true;
    // A sub-menu only marks itself and hands Close to its parent, so the top popup does the work;
    // a parent that is already closing is left alone.
    if (LPopupMenu* parent = GetParentPopup())
        return parent->mClosing ? kResultOk : parent->Close();
    // self keeps the popup alive while it removes itself from its parent.
    const RCPtr<LPopupMenu> self(this);
    StopHoverTimer();
    CloseSubMenus();
    LControl* parent = GetParent();
    if (parent == nullptr)
    {
        LogAssertion(PopupMenuTexts::kSourcePath, kLineTopWithoutParent);
        return kResultFailed;
    }
    return parent->RemoveChild(RCPtr<LControl>(this));
}

// ---------------------------------------------------------------------------------------------
// Pointer, focus, creation

void LPopupMenu::OnMouseMoved(const RCPtr<LPointWithModifiersParam>& param)
{
    LCheckedListBox::OnMouseMoved(param);
    if (!param)
        return;
    const PointT<double> point(param->mX, param->mY);
    // Only a drag with button 1 held that has left this popup goes on to the chain lookup.
    if (ContainsPoint(point) || !IsButtonDragging(1))
        return;
    // A drag that left this popup moves the current row of the popup under the pointer, when that
    // popup belongs to this menu chain (a combo menu title takes the move as well).
    const PointT<double> rootPoint = LocalToRoot(point);
    LControl* target = FindChainTargetAt(rootPoint);
    if (target == nullptr)
        return;
    if (auto* popup = dynamic_cast<LPopupMenu*>(target))
    {
        popup->HandleDropDownPointerMove(popup->RootToLocal(rootPoint));
        return;
    }
    // Dragged onto another title of the menu bar: its menu opens instead of this chain and takes
    // the drag over, so that its rows follow the pointer and the release chooses among them.
    auto* title = dynamic_cast<LComboMenu*>(target);
    const RCPtr<LPopupMenu> keep(this);
    // A title that does not switch menus leaves the drag with this chain.
    if (title == nullptr || !title->OpenInsteadOfOpenSibling())
        return;
    // The new popup captures the mouse at the pointer's position, so its rows follow the drag.
    if (const RCPtr<LPopupMenu> opened = title->GetPopup())
        opened->BeginMouseCapture(1, opened->RootToLocal(rootPoint));
}

void LPopupMenu::OnLeftButtonUp(const RCPtr<LMouseButtonParam>& param)
{
    // A press dragged into another popup of the chain (a sub-menu or a parent) and released on
    // one of its rows chooses that row. That comes first: the list's own handling of a release
    // outside it hides this popup, and with it its sub-menus.
    // Choosing closes the chain, which may let go of this popup: it is held to the end.
    const RCPtr<LPopupMenu> keep(this);
    if (param && !ContainsPoint(PointT<double>(param->mX, param->mY)))
    {
        const PointT<double> rootPoint = LocalToRoot(PointT<double>(param->mX, param->mY));
        if (auto* popup = dynamic_cast<LPopupMenu*>(FindChainTargetAt(rootPoint)))
            popup->HandleDropDownButtonUp(popup->RootToLocal(rootPoint));
    }
    LCheckedListBox::OnLeftButtonUp(param);
}

LControl* LPopupMenu::FindChainTargetAt(const PointT<double>& rootPoint)
{
    LControl* top = GetTopLevelControl();
    PointT<double> hitPoint;
    // bestZ starts at the lowest value, so any hit control beats it.
    std::int32_t bestZ = std::numeric_limits<std::int32_t>::min();
    // As the window's own hit test does: a point inside a control hits it even when it clips to
    // its parent (the titles of a menu bar do).
    LControl* hit = top->HitTest(top->RootToLocal(rootPoint), true, hitPoint, bestZ);
    // The walk goes up from the hit control. A combo-menu title is returned at once. The first
    // popup other than this one is returned only when it lies in this popup's sub-menu chain or
    // parent chain, and otherwise the result is nothing. This popup itself is skipped on the way
    // up.
    for (LControl* c = hit; c != nullptr; c = c->GetParent())
    {
        if (dynamic_cast<LComboMenu*>(c) != nullptr)
            return c;
        auto* popup = dynamic_cast<LPopupMenu*>(c);
        if (popup == nullptr || popup == this)
            continue;
        for (LPopupMenu* p = mSubMenuRCPtr.Get(); p != nullptr; p = p->mSubMenuRCPtr.Get())
            if (p == popup)
                return popup;
        for (LPopupMenu* p = GetParentPopup(); p != nullptr; p = p->GetParentPopup())
            if (p == popup)
                return popup;
        return nullptr;
    }
    return nullptr;
}

QZRESULT LPopupMenu::SetFocus(bool forward)
{
    // When focus is set while this active popup already has or contains it, the popup closes
    // unless mKeepOpenOnFocusChange was raised; the flag covers one such call and is then cleared.
    if ((HasFocus() || ContainsFocus()) && !mKeepOpenOnFocusChange && IsActive())
        Close();
    mKeepOpenOnFocusChange = false;
    return LCheckedListBox::SetFocus(forward);
}

void LPopupMenu::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    LCheckedListBox::OnConditionsChanged(conditions);
    if (!conditions)
        return;
    // changed holds the condition bits that flipped, and now holds their new values.
    const std::int32_t changed = conditions->mOldConditions ^ conditions->mNewConditions;
    const std::int32_t now = conditions->mNewConditions;
    const bool topLevel = GetParentPopup() == nullptr;
    // A visible, active top popup closes when neither it nor its descendants keep the focus;
    // sub-menus leave this to the top popup.
    if ((changed & (kHasFocus | kContainsFocus)) != 0 && topLevel && (now & (kHasFocus | kContainsFocus)) == 0
        && IsVisible(false) && IsActive())
    {
        Close();
        return;
    }
    // Becoming visible refreshes the enabled states from the command target, while a top popup
    // becoming hidden closes its sub-menus.
    if ((changed & kVisible) != 0 && (now & kVisible) != 0)
        UpdateItemStates();
    else if ((changed & kVisible) != 0 && topLevel)
        CloseSubMenus();
}

QZRESULT LPopupMenu::ApplyDescriptor(const RCPtr<LControlDescriptor>& descriptor)
{
    const QZRESULT result = LCheckedListBox::ApplyDescriptor(descriptor);
    // A descriptor applied after creation rebuilds the rows to fit the new skin.
    if (mMenuDescriptorRCPtr && mCreated)
    {
        ClearSelection();
        RebuildItems();
    }
    return result;
}

void LPopupMenu::ApplySizing()
{
    const RCPtr<LControlDescriptor> skin = GetDescriptor();
    const LLayoutDescriptor* skinLayout = skin ? skin->mLayoutDescriptor.Get() : nullptr;
    if (skinLayout != nullptr && GetLayout())
    {
        // A zero minimum in the skin is replaced: the minimum width becomes the current width, and
        // the minimum height becomes one row's height.
        if (skinLayout->mMinSize[0].mAbs == 0.0)
        {
            LLayoutDescriptor::LimitSpec minimum = GetLayout()->mMinSize[0];
            minimum.mAbs = mRect.width;
            SetAxisSizeLimits(0, minimum, GetLayout()->mMaxSize[0]);
        }
        if (skinLayout->mMinSize[1].mAbs == 0.0)
        {
            LLayoutDescriptor::LimitSpec minimum = GetLayout()->mMinSize[1];
            minimum.mAbs = GetItemHeight();
            SetAxisSizeLimits(1, minimum, GetLayout()->mMaxSize[1]);
        }
    }
    // This makes RebuildItems measure the extra row width again under the new sizing.
    mExtraRowWidth = -1;
}

QZRESULT LPopupMenu::Initialize()
{
    if (LCheckedListBox::Initialize() < 0)
        return kResultFailed;
    mNotificationHandlerRCPtr = RCPtr<LNotificationHandler<LPopupMenu>>(new LNotificationHandler<LPopupMenu>(this));
    QZ_ASSERT(mNotificationHandlerRCPtr, PopupMenuTexts::kSourcePath, PopupMenuTexts::kLineNoHandler);
    ApplySizing();
    SetFocusInheritanceStop(true);
    // The list's drop-down behaviour is the menu's tracking: the row under the pointer is the
    // current one, a press can be dragged across rows, and activation hides the list.
    SetDropDownMode(true);
    RegisterRows();
    // Create params, when present, are the menu's pairs; an empty or missing table leaves the
    // popup without a menu and returns 1.
    const RCPtr<LStringTable>& params = mDescriptor ? mDescriptor->mCreateParams : RCPtr<LStringTable>::Null;
    if (!params || params->GetStrings().empty())
        return 1;
    std::vector<LMenuDescriptor::Pair> pairs;
    for (const auto& entry : params->GetStrings())
        pairs.emplace_back(entry.first, entry.second);
    const RCPtr<LMenuDescriptor> menu = LMenuDescriptor::BuildFromPairs(pairs);
    return menu ? SetMenu(menu) : kResultFailed;
}

QZRESULT LPopupMenu::PostInitialize()
{
    LCheckedListBox::PostInitialize();
    // The popup may extend beyond its parent and starts hidden until ShowAtPointer or OpenSubMenu
    // shows it.
    SetClipToParent(false);
    SetVisible(false);
    // Sizing runs again once the base has post-initialized, so the limits use the width at that
    // point.
    ApplySizing();
    return kResultOk;
}

NotificationHandlerResultCode LPopupMenu::OnRowHover(const RCPtr<LNotificationDistributor>& from,
                                                     const ConstRCPtr<LNotification>& notification)
{
    auto* row = dynamic_cast<LMenuListBoxItem*>(from.Get());
    if (row == nullptr)
    {
        LogAssertion(PopupMenuTexts::kSourcePath, kLineNotMenuRow);
        return 0;
    }
    const auto* conditions = dynamic_cast<const LConditionsParam*>(notification->GetPayload().Get());
    if (conditions == nullptr)
    {
        LogAssertion(PopupMenuTexts::kSourcePath, kLineNoHoverParam);
        return 0;
    }
    if (PopupMenuApp() == nullptr)
        return 0;
    // Leaving a row clears the status text.
    if ((conditions->mNewConditions & kHover) == 0)
    {
        PopupMenuApp()->SetStatusText(String(), 0);
        return 0;
    }
    // The row control is mapped back to the index of the item it shows.
    const std::int32_t index = GetItemIndexOfControl(row);
    if (index < 0)
    {
        LogAssertion(PopupMenuTexts::kSourcePath, kLineRowLookup);
        return 0;
    }
    const RCPtr<LMenuItemDescriptor> item =
        mMenuDescriptorRCPtr ? mMenuDescriptorRCPtr->GetItem(static_cast<std::uint32_t>(index)) : RCPtr<LMenuItemDescriptor>();
    if (!item)
    {
        LogAssertion(PopupMenuTexts::kSourcePath, kLineNullHoverItem);
        return 0;
    }
    // An item without a status text leaves the current status text as it was.
    if (!item->mStatusText.IsEmpty())
        PopupMenuApp()->SetStatusText(item->mStatusText, 0);
    return 0;
}

} // namespace QZ
