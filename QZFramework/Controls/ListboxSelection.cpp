// QZ::LListBox: the selection model (anchor, caret, selected count), activation, the rows' pointer
// notifications, drop-down tracking and the key table.
#include "QZFramework/Controls/Listbox.h"

#include "QZFramework/ControlBase/ConditionsParam.h"
#include "QZFramework/Controls/ComboBox.h"
#include "QZFramework/Controls/ComboMenu.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ControlBase/RootWindow.h"
#include "QZFramework/ObjectBase/Holder.h"
#include "QZFramework/Utilities/Computation/MathUtils.h"

#include <algorithm>

namespace QZ {

using namespace ListboxTexts;

namespace {

// Button values as they arrive in mButton of a mouse-button parameter: OnItemMouseDown and
// OnItemMouseUp compare against them, and HandOverPress passes them on to BeginMouseCapture.
constexpr std::uint32_t kButtonLeft = 1;
constexpr std::uint32_t kButtonRight = 4;
// Bits tested in Press::modifiers by HandleItemPress when the selection mode is 1: Ctrl alone
// toggles, Shift alone selects from the anchor, and both together add the item and make it the
// anchor.
constexpr std::uint32_t kListboxSelectionPointerCtrl = 0x01;
constexpr std::uint32_t kListboxSelectionPointerShift = 0x08;

// Virtual keys of the key table.
constexpr std::uint32_t kListboxSelectionKeyReturn = 13;
// HandleKey passes page keys to the bar with index 1 only.
constexpr std::uint32_t kKeyPageUp = 33;
constexpr std::uint32_t kKeyPageDown = 34;
// HandleKey passes Home and End to both bars.
constexpr std::uint32_t kKeyEnd = 35;
constexpr std::uint32_t kKeyHome = 36;
// HandleKey passes Left and Right to the bar with index 0; Up and Down move the caret.
constexpr std::uint32_t kListboxSelectionKeyLeft = 37;
constexpr std::uint32_t kListboxSelectionKeyUp = 38;
constexpr std::uint32_t kListboxSelectionKeyRight = 39;
constexpr std::uint32_t kListboxSelectionKeyDown = 40;

// Builds a KeyCode from the table value and the given modifiers (none by default) and asks the
// pressed key whether it matches, so HandleKey tests plain Up and Shift+Up as separate entries.
bool IsKey(const KeyCode& key, std::uint32_t virtualKey, std::int32_t modifiers = 0)
{
    return key.Matches(KeyCode(static_cast<VirtualKey>(virtualKey), modifiers));
}

} // namespace

// ---------------------------------------------------------------- selection

void LListBox::NotifySelectionChange()
{
    // The list box's own hook always runs; only listeners outside drop-down mode get the
    // notification, so hover tracking in an open drop-down stays internal until ActivateItem.
    OnSelectionChanged();
    if (!mDropDownMode)
        DeliverNow(NID_SELECTION_CHANGE);
}

// Returns first on success and kResultInvalidArgument when either end is out of range; last == -1
// means the single item first. The anchor becomes first and the caret ends on last. When
// exclusive, the selection becomes exactly the range; otherwise the range is added to it.
std::int32_t LListBox::SelectItem(std::int32_t first, std::int32_t last, bool exclusive)
{
    const std::int32_t count = GetItemCount();
    if (first < 0 || first >= count)
        return kResultInvalidArgument;
    if (last == -1)
        last = first;
    if (last < 0 || last >= count)
        return kResultInvalidArgument;
    // A single item that is already selected, and is either kept alongside others or already the
    // only selection, is only scrolled to: anchor and caret stay as they are and no notification
    // goes out.
    if (first == last && GetItemState(static_cast<std::uint32_t>(first)).IsSelected() &&
        (!exclusive || mSelectedCount == 1))
    {
        ScrollItemIntoView(static_cast<std::uint32_t>(first));
        return first;
    }
    mAnchorIndex = first;
    mCaretIndex = last;
    bool changed = false;
    if (exclusive)
    {
        // The ends may come in either order: first = 5, last = 2 selects 2 through 5.
        const std::int32_t low = std::min(first, last);
        const std::int32_t high = std::max(first, last);
        // Only items whose state differs from the wanted one are written, so changed is true only
        // when something really changed.
        for (std::int32_t i = count - 1; i >= 0; --i)
        {
            const bool selected = GetItemState(static_cast<std::uint32_t>(i)).IsSelected();
            const bool inside = i >= low && i <= high;
            if (inside != selected)
            {
                SetItemValue(static_cast<std::uint32_t>(i), inside ? 1.0 : 0.0);
                changed = true;
            }
        }
    }
    else
    {
        // Walks from first toward last in either direction: first = 4, last = 1 gives step -1 and
        // visits 4, 3, 2, 1, leaving the caret on 1.
        const std::int32_t step = last >= first ? 1 : -1;
        for (std::int32_t i = first;; i += step)
        {
            mCaretIndex = i;
            if (!GetItemState(static_cast<std::uint32_t>(i)).IsSelected())
            {
                SetItemValue(static_cast<std::uint32_t>(i), 1.0);
                changed = true;
            }
            if (i == last)
                break;
        }
    }
    // The caret is scrolled into view even when no item changed.
    ScrollItemIntoView(static_cast<std::uint32_t>(mCaretIndex));
    if (changed)
        NotifySelectionChange();
    return first;
}

// Searches with wraparound, starting just after `after`; an `after` below -1 or past the end
// starts at 0. For count = 5 and after = 3 the order is 4, 0, 1, 2, 3. Items without data are
// skipped. A hit is selected exclusively and its index returned; otherwise -1.
std::int32_t LListBox::SelectItemByText(const String& text, std::int32_t after, bool exact)
{
    const std::int32_t count = GetItemCount();
    if (count == 0)
        return -1;
    const std::int32_t start = (after < -1 || after >= count) ? 0 : after + 1;
    for (std::int32_t k = 0; k < count; ++k)
    {
        const std::int32_t i = (start + k) % count;
        const ListItemState& state = GetItemState(static_cast<std::uint32_t>(i));
        if (state.mData && String::Compare(state.mData->ToString(), text, exact) == 0)
            return SelectItem(i, -1, true);
    }
    return -1;
}

QZRESULT LListBox::DeselectItem(std::uint32_t index)
{
    // Returns 1, changing nothing, when the index is out of range or the item is not selected;
    // otherwise 0.
    if (!IsInRange(index) || !GetItemState(index).IsSelected())
        return 1;
    SetItemValue(index, 0.0);
    const std::int32_t item = static_cast<std::int32_t>(index);
    const std::int32_t count = GetItemCount();
    auto selectedAt = [&](std::int32_t i) {
        return i >= 0 && i < count && GetItemState(static_cast<std::uint32_t>(i)).IsSelected();
    };
    // mSelectedCount is read after SetItemValue has cleared the item; at zero there is nothing
    // left for the anchor or caret.
    if (mSelectedCount == 0)
    {
        mAnchorIndex = -1;
        mCaretIndex = -1;
    }
    else if (item == mCaretIndex)
    {
        // The caret moves to a selected neighbour, preferring the next item: deselecting caret 3
        // with 4 selected puts the caret on 4, and the anchor follows when it was on the same
        // item.
        const bool anchorWasCaret = mAnchorIndex == mCaretIndex;
        if (selectedAt(item + 1) || (item != 0 && selectedAt(item - 1)))
        {
            mCaretIndex = selectedAt(item + 1) ? item + 1 : item - 1;
            if (anchorWasCaret)
                mAnchorIndex = mCaretIndex;
        }
        else if (mAnchorIndex < count && mAnchorIndex != item)
        {
            mCaretIndex = mAnchorIndex;
        }
        else
        {
            // Otherwise the highest selected item becomes both anchor and caret.
            std::int32_t highest = -1;
            for (std::int32_t i = count - 1; i >= 0 && highest < 0; --i)
                if (selectedAt(i))
                    highest = i;
            mAnchorIndex = highest;
            mCaretIndex = highest;
        }
    }
    else if (item == mAnchorIndex)
    {
        // A removed anchor moves to the next selected item, else to the previous one, else to -1.
        if (selectedAt(item + 1))
            mAnchorIndex = item + 1;
        else if (item == 0)
            mAnchorIndex = -1;
        else
            mAnchorIndex = selectedAt(item - 1) ? item - 1 : -1;
    }
    // Every successful deselection notifies, since the item was selected on entry.
    NotifySelectionChange();
    return 0;
}

// Anchor and caret are reset even when nothing was selected; the notification goes out only if
// some item was cleared.
void LListBox::ClearSelection()
{
    bool changed = false;
    for (std::int32_t i = GetItemCount() - 1; i >= 0; --i)
    {
        if (GetItemState(static_cast<std::uint32_t>(i)).IsSelected())
        {
            SetItemValue(static_cast<std::uint32_t>(i), 0.0);
            changed = true;
        }
    }
    mAnchorIndex = -1;
    mCaretIndex = -1;
    if (changed)
        NotifySelectionChange();
    QZ_ASSERT(mSelectedCount == 0, ListboxTexts::kSourcePath, kLineClearSelection);
}

// Rebuilds the member vector on every call in ascending index order; the returned reference holds
// only until the next call.
const std::vector<std::uint32_t>& LListBox::GetSelectedIndices()
{
    mSelectedIndices.clear();
    for (std::int32_t i = 0; i < GetItemCount(); ++i)
        if (GetItemState(static_cast<std::uint32_t>(i)).IsSelected())
            mSelectedIndices.push_back(static_cast<std::uint32_t>(i));
    return mSelectedIndices;
}

// Appends copies of the selected items' states to out without clearing it, in descending index
// order.
void LListBox::GetSelectedItems(std::vector<ListItemState>& out)
{
    for (std::int32_t i = GetItemCount() - 1; i >= 0; --i)
        if (GetItemState(static_cast<std::uint32_t>(i)).IsSelected())
            out.push_back(GetItemState(static_cast<std::uint32_t>(i)));
}

void LListBox::SetMultipleSelection(bool multiple)
{
    mMultipleSelection = multiple;
    // A press recorded under the old mode must not be matched by the next OnItemMouseUp.
    mPressedIndex = -1;
}

void LListBox::ActivateItem(std::int32_t index)
{
    // An out-of-range index is logged; an item that cannot be selected is ignored without a log.
    if (index < 0 || index >= GetItemCount())
    {
        LogAssertion(ListboxTexts::kSourcePath, kLineActivate);
        return;
    }
    if (!IsItemSelectable(static_cast<std::uint32_t>(index)))
        return;
    // Holds a reference to the list box while the hook, hiding and listeners run, so it outlives
    // anything they release.
    RCPtr<LListBox> keep(this);
    OnItemActivated();
    // In drop-down mode the list hides before listeners hear of the activation; the notification
    // needs a parent.
    if (mDropDownMode)
        SetVisible(false);
    if (GetParent() != nullptr)
        DeliverNow(NID_ITEM_ACTIVATED);
}

// ---------------------------------------------------------------- pointer on the rows

LListBox::Press LListBox::ToPress(const LListBoxItem* row, const LMouseButtonParam& param) const
{
    Press press;
    // The press point arrives in the row's coordinates and is converted into the list box's; any
    // nonzero mDoubleClick counts as a double click.
    press.point = ConvertPoint(row, this, PointT<double>(param.mX, param.mY));
    press.modifiers = param.mModifiers;
    press.doubleClick = param.mDoubleClick != 0;
    return press;
}

NotificationHandlerResultCode LListBox::OnItemMouseDown(const RCPtr<LNotificationDistributor>& from,
                                                        const ConstRCPtr<LNotification>& notification)
{
    // Every path returns 1; a sender that is not a row or a payload that is not a button parameter
    // is logged.
    LListBoxItem* row = dynamic_cast<LListBoxItem*>(from.Get());
    if (row == nullptr)
    {
        LogAssertion(ListboxTexts::kSourcePath, kLineMouseDownSender);
        return 1;
    }
    const LMouseButtonParam* param =
        notification ? dynamic_cast<const LMouseButtonParam*>(notification->GetPayload().Get()) : nullptr;
    if (param == nullptr)
    {
        LogAssertion(ListboxTexts::kSourcePath, kLineMouseDownParam);
        return 1;
    }
    RCPtr<LListBox> keep(this);
    if (static_cast<std::uint32_t>(param->mButton) == kButtonLeft)
    {
        // The press point in list box coordinates.
        const Press converted = ToPress(row, *param);
        const PointT<double>& point = converted.point;
        if (!mDropDownMode)
        {
            // With multiple selection a press acts at once only on an unselected item, recording
            // it in mPressedIndex; a press on a selected item is left to OnItemMouseUp.
            if (mMultipleSelection)
            {
                const std::int32_t item = GetItemIndexOfControl(row);
                if (item >= 0 && item < GetItemCount() && !GetItemState(static_cast<std::uint32_t>(item)).IsSelected())
                {
                    HandleItemPress(row, converted);
                    mPressedIndex = item;
                }
            }
            else
            {
                HandleItemPress(row, converted);
            }
        }
        else if (row->IsEnabled(true))
        {
            // In drop-down mode a press changes nothing: hover tracking is expected to have
            // selected the item under the pointer already, which the assertion checks.
            const std::int32_t item = HitTestItem(point);
            QZ_ASSERT(item < 0 || GetItemState(static_cast<std::uint32_t>(item)).IsSelected(),
                ListboxTexts::kSourcePath, kLineDropDownPressUnselected);
        }
    }
    else if (static_cast<std::uint32_t>(param->mButton) == kButtonRight && !mDropDownMode)
    {
        // A right press is handled only outside drop-down mode.
        HandleItemRightPress(row, *param);
    }
    return 1;
}

NotificationHandlerResultCode LListBox::OnItemMouseUp(const RCPtr<LNotificationDistributor>& from,
                                                      const ConstRCPtr<LNotification>& notification)
{
    LListBoxItem* row = dynamic_cast<LListBoxItem*>(from.Get());
    const LMouseButtonParam* param =
        notification ? dynamic_cast<const LMouseButtonParam*>(notification->GetPayload().Get()) : nullptr;
    if (row == nullptr || param == nullptr)
    {
        LogAssertion(ListboxTexts::kSourcePath, kLineMouseUp);
        return 1;
    }
    // Completes a multiple-selection press: press on selected item 5 does nothing at mouse down
    // (mPressedIndex stays -1), so here 5 != -1 and HandleItemPress deselects it. Press on
    // unselected item 2 selects it at mouse down and records 2, so here it is left alone.
    if (static_cast<std::uint32_t>(param->mButton) == kButtonLeft && !mDropDownMode && mMultipleSelection)
    {
        RCPtr<LListBox> keep(this);
        const std::int32_t item = GetItemIndexOfControl(row);
        if (item >= 0 && item < GetItemCount() && GetItemState(static_cast<std::uint32_t>(item)).IsSelected() &&
            item != mPressedIndex)
        {
            HandleItemPress(row, ToPress(row, *param));
        }
        // Cleared after every left release in this mode, matched or not.
        mPressedIndex = -1;
    }
    return 1;
}

// Callers pass a point already in list box coordinates; drop-down mode is not expected here.
void LListBox::HandleItemPress(LListBoxItem* row, const Press& param)
{
    QZ_ASSERT(!mDropDownMode, ListboxTexts::kSourcePath, kLinePressInDropDown);
    if (row == nullptr)
    {
        LogAssertion(ListboxTexts::kSourcePath, kLinePressNoControl);
        return;
    }
    const std::int32_t item = GetItemIndexOfControl(row);
    if (item < 0)
    {
        LogAssertion(ListboxTexts::kSourcePath, kLinePressNoItem);
        return;
    }
    if (item >= GetItemCount())
    {
        LogAssertion(ListboxTexts::kSourcePath, kLinePressNoState);
        return;
    }
    const bool selected = GetItemState(static_cast<std::uint32_t>(item)).IsSelected();
    // Captured before any change, so toggle acts on the state at the time of the press.
    auto toggle = [&] {
        if (selected)
            DeselectItem(static_cast<std::uint32_t>(item));
        else
            SelectItem(item, item, false);
    };
    // Multiple selection in any mode other than 1 toggles the pressed item on each press.
    if (mMultipleSelection && mSelectionMode != 1)
    {
        toggle();
    }
    else if (mMultipleSelection)
    {
        const bool ctrl = (param.modifiers & kListboxSelectionPointerCtrl) != 0;
        const bool shift = (param.modifiers & kListboxSelectionPointerShift) != 0;
        if (ctrl && !shift)
            toggle();
        else if (shift && !ctrl)
        {
            // Range from the anchor to the item, replacing the rest. The caret is set first
            // because SelectItem rejects an anchor of -1 and would otherwise leave it unmoved.
            mCaretIndex = item;
            SelectItem(mAnchorIndex, item, true);
        }
        else if (ctrl && shift)
        {
            // Set here as well because SelectItem returns early without touching them when the
            // item is already selected.
            mAnchorIndex = item;
            mCaretIndex = item;
            SelectItem(item, item, false);
        }
        else
            SelectItem(item, item, true);
    }
    else
    {
        // Single selection: the item is selected exclusively, then the press goes to the row that
        // shows the item now, if that is another row.
        SelectItem(item, item, true);
        HandOverPress(row, item, kButtonLeft, param.point);
    }
    // The double-click notification follows the selection handling in every mode.
    if (param.doubleClick)
        DeliverNow(NID_ITEM_DOUBLE_CLICKED);
}

void LListBox::HandleItemRightPress(LListBoxItem* row, const LMouseButtonParam& param)
{
    QZ_ASSERT(!mDropDownMode, ListboxTexts::kSourcePath, kLineRightPressInDropDown);
    const std::int32_t item = row != nullptr ? GetItemIndexOfControl(row) : -1;
    if (item < 0)
    {
        LogAssertion(ListboxTexts::kSourcePath, kLineRightPressNoItem);
        return;
    }
    // The index is delivered in a holder only for a single click; a double right click still hands
    // the press over.
    if (param.mDoubleClick == 0)
    {
        RCPtr<LHolder<int>> holder(new LHolder<int>());
        *holder->mValue = item;
        DeliverNow(NID_ITEM_RIGHT_CLICK, RCPtr<LRefCountedObject>(holder.Get()));
    }
    HandOverPress(row, item, kButtonRight, ConvertPoint(row, this, PointT<double>(param.mX, param.mY)));
}

// Does nothing when no row shows the item or the pressed row still does. Otherwise the press
// point's offset in the pressed row is reused on the showing row, which takes the capture, and the
// pointer is moved to that spot on screen and marked as hovering there.
void LListBox::HandOverPress(LListBoxItem* pressedRow, std::int32_t item, std::int32_t button,
                             const PointT<double>& point)
{
    const std::int32_t position = GetItemControlPosition(static_cast<std::uint32_t>(item));
    const RCPtr<LListBoxItem> showing = position >= 0 ? GetItemControl(position) : RCPtr<LListBoxItem>();
    if (!showing || showing.Get() == pressedRow)
        return;
    const PointT<double> inRow = ConvertPoint(this, pressedRow, point);
    // Each coordinate is rounded half away from zero before the capture begins.
    const PointT<double> rounded(RoundHalfAway(inRow.x), RoundHalfAway(inRow.y));
    // The pressed row begins its capture only after this notification of the press returns; it
    // must not take the press back from the row that shows the item now.
    if (pressedRow != nullptr && !pressedRow->HoldsCapture())
        pressedRow->DeclinePressCapture();
    showing->BeginMouseCapture(button, rounded);
    // Without a root window the capture still moves, but the pointer and hover stay put.
    LRootWindow* root = GetRootWindow();
    if (root == nullptr)
        return;
    const PointT<double> inTop = ConvertPoint(showing.Get(), GetTopLevelControl(), rounded);
    const PointT<int> screen = root->ClientToScreen(PointT<int>(RoundToInt(inTop.x), RoundToInt(inTop.y)));
    MovePointerTo(screen);
    root->SetHoverControl(RCPtr<LControl>(showing.Get()));
}

// conditions must not be null; both callers check it. The delivered parameter adds the item index,
// the row's active look and whether the row's current conditions include kPointerOver.
void LListBox::DeliverItemConditions(LListBoxItem* row, const LConditionsParam* conditions, const char* id)
{
    const std::int32_t item = GetItemIndexOfControl(row);
    RCPtr<LItemConditionsParam> param(new LItemConditionsParam(
        conditions->mOldConditions, conditions->mNewConditions, conditions->mX, conditions->mY, item,
        row->GetActiveLookIndex(), (row->ComputeConditions() & kPointerOver) != 0));
    DeliverNow(id, RCPtr<LRefCountedObject>(param.Get()));
}

bool LListBox::GetEnabledRowConditions(const RCPtr<LNotificationDistributor>& from,
                                       const ConstRCPtr<LNotification>& notification, LListBoxItem*& row,
                                       const LConditionsParam*& conditions)
{
    // Both out parameters are written even when the result is false; true needs a row sender, a
    // conditions payload and an enabled row.
    row = dynamic_cast<LListBoxItem*>(from.Get());
    conditions = notification ? dynamic_cast<const LConditionsParam*>(notification->GetPayload().Get()) : nullptr;
    return row != nullptr && conditions != nullptr && row->IsEnabled(true);
}

NotificationHandlerResultCode LListBox::OnItemHoverConditionChange(const RCPtr<LNotificationDistributor>& from,
                                                                   const ConstRCPtr<LNotification>& notification)
{
    LListBoxItem* row = nullptr;
    const LConditionsParam* conditions = nullptr;
    if (!GetEnabledRowConditions(from, notification, row, conditions))
        return 1;
    RCPtr<LListBox> keep(this);
    // In drop-down mode, only the change into hover, not staying in or leaving it, selects the
    // item exclusively; the notification below goes out in every mode.
    if (mDropDownMode && (conditions->mNewConditions & kHover) != 0 && (conditions->mOldConditions & kHover) == 0)
    {
        const std::int32_t item = GetItemIndexOfControl(row);
        if (item < 0)
            LogAssertion(ListboxTexts::kSourcePath, kLineHoverNoItem);
        else
            SelectItem(item, -1, true);
    }
    DeliverItemConditions(row, conditions, NID_ITEM_HOVER_CONDITION_CHANGE);
    return 1;
}

NotificationHandlerResultCode LListBox::OnItemLeftDragConditionChange(const RCPtr<LNotificationDistributor>& from,
                                                                      const ConstRCPtr<LNotification>& notification)
{
    LListBoxItem* row = nullptr;
    const LConditionsParam* conditions = nullptr;
    if (!GetEnabledRowConditions(from, notification, row, conditions))
        return 1;
    RCPtr<LListBox> keep(this);
    DeliverItemConditions(row, conditions, NID_ITEM_LEFT_DRAG_CONDITION_CHANGE);
    return 1;
}

// ---------------------------------------------------------------- drop-down tracking

void LListBox::HandleDropDownPointerMove(const PointT<double>& point)
{
    if (!mDropDownMode)
        return;
    const std::int32_t item = HitTestItem(point);
    if (item >= 0 && IsItemSelectable(static_cast<std::uint32_t>(item)))
        SelectItem(item, -1, true);
    else if (item < 0)
        ClearSelection();
}

void LListBox::HandleDropDownButtonUp(const PointT<double>& point)
{
    if (!mDropDownMode)
        return;
    const std::int32_t item = HitTestItem(point);
    LControl* parent = GetParent();
    // A release on an item activates it, which in drop-down mode also hides the list; without a
    // parent it is only asserted and skipped.
    if (item >= 0)
    {
        QZ_ASSERT(parent != nullptr, ListboxTexts::kSourcePath, kLineButtonUpNoParent);
        if (parent != nullptr)
            ActivateItem(item);
        return;
    }
    // A release on no item and outside the combo box that opened the list closes the list: the
    // press that opened it was dragged away and let go elsewhere.
    if (dynamic_cast<LComboBox*>(parent) == nullptr && dynamic_cast<LComboMenu*>(parent) == nullptr)
        return;
    const PointT<double> inParent = ConvertPoint(this, parent, point);
    // The parent's bounds in its own coordinates, from its origin to its width and height.
    const RectT<double> bounds(0.0, 0.0, parent->GetRect().width, parent->GetRect().height);
    if (!bounds.Contains(inParent))
        SetVisible(false);
}

void LListBox::OnMouseMoved(const RCPtr<LPointWithModifiersParam>& param)
{
    // The base class handles the move first; tracking then runs only while the list holds the
    // capture with the left button dragging.
    ScrollBase::OnMouseMoved(param);
    if (mDropDownMode && param && HoldsCapture() && (ComputeConditions() & kLeftDrag) != 0)
        HandleDropDownPointerMove(PointT<double>(param->mX, param->mY));
}

void LListBox::OnLeftButtonUp(const RCPtr<LMouseButtonParam>& param)
{
    // The base class always runs; only drop-down mode continues, and a null parameter is logged.
    ScrollBase::OnLeftButtonUp(param);
    if (!mDropDownMode)
        return;
    if (!param)
    {
        LogAssertion(ListboxTexts::kSourcePath, kLineButtonUpParam);
        return;
    }
    HandleDropDownButtonUp(PointT<double>(param->mX, param->mY));
}

void LListBox::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    ScrollBase::OnConditionsChanged(conditions);
    if (!conditions)
        return;
    // XOR leaves the bits that changed; the look is chosen again only when enabled or focus
    // changed.
    const std::int32_t changed = conditions->mOldConditions ^ conditions->mNewConditions;
    if ((changed & (kEnabled | kHasFocus)) == 0)
        return;
    // Disabled wins over focus: enabled and focused gives look 2, disabled and focused gives look
    // 1. A look the list lacks falls back to 0.
    std::int32_t look = 0;
    if ((conditions->mNewConditions & kEnabled) == 0)
        look = 1;
    else if ((conditions->mNewConditions & kHasFocus) != 0)
        look = 2;
    if (!HasLook(look))
        look = 0;
    SelectLook(look);
}

// ---------------------------------------------------------------- keys

QZRESULT LListBox::ProcessKey(const RCPtr<LKeyParam>& key)
{
    // A null key parameter leaves the key unused (1).
    return key ? HandleKey(key->mKey) : 1;
}

// Returns 0 when the key was used and 1 to leave it for others.
QZRESULT LListBox::HandleKey(const KeyCode& key)
{
    const std::int32_t count = GetItemCount();
    // The first selectable item from `from` in steps of `step`, or -1.
    auto findSelectable = [&](std::int32_t from, std::int32_t step) {
        for (std::int32_t i = from; i >= 0 && i < count; i += step)
            if (IsItemSelectable(static_cast<std::uint32_t>(i)))
                return i;
        return -1;
    };
    auto move = [&](std::int32_t step, bool extend) {
        // With no caret (-1), Down starts at item 0, while Up starts at -2 and finds nothing.
        const std::int32_t i = findSelectable(mCaretIndex + step, step);
        if (i < 0)
            return;
        // Shift extends only with multiple selection, adding anchor through i without clearing;
        // when the anchor is -1, SelectItem rejects the range and nothing changes.
        if (extend && mMultipleSelection)
            SelectItem(mAnchorIndex, i, false);
        else
            SelectItem(i, -1, true);
    };
    if (IsKey(key, kListboxSelectionKeyUp))
        move(-1, false);
    else if (IsKey(key, kListboxSelectionKeyUp, kModifierShift))
        move(-1, true);
    else if (IsKey(key, kListboxSelectionKeyDown))
        move(1, false);
    else if (IsKey(key, kListboxSelectionKeyDown, kModifierShift))
        move(1, true);
    // A list without the bar a scroll key is meant for (the columns of a table, which scroll with
    // their parent) leaves the key unused, so that it goes on to the parent and its bars.
    else if (IsKey(key, kListboxSelectionKeyLeft) || IsKey(key, kListboxSelectionKeyRight))
        return PassKeyToScrollBar(0, key) ? 0 : 1;
    else if (IsKey(key, kKeyPageUp) || IsKey(key, kKeyPageDown))
        return PassKeyToScrollBar(1, key) ? 0 : 1;
    else if (IsKey(key, kKeyHome) || IsKey(key, kKeyEnd))
    {
        // Both bars are asked before the results are combined, so each bar gets Home and End even
        // when the first one uses them.
        const bool horizontal = PassKeyToScrollBar(0, key);
        const bool vertical = PassKeyToScrollBar(1, key);
        return horizontal || vertical ? 0 : 1;
    }
    else if (IsKey(key, kListboxSelectionKeyReturn))
    {
        // Return activates the caret item if there is one; the key counts as used either way.
        if (mCaretIndex >= 0)
            ActivateItem(mCaretIndex);
    }
    else
        return 1;
    return 0;
}

} // namespace QZ
