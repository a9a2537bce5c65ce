// QZ::LCheckedListBox: check states and icons of the items, the rows' check boxes and their
// notifications.
#include "QZFramework/Controls/CheckedListBox.h"

#include "QZFramework/ControlBase/VisualPart.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"

#include <typeinfo>
#include <utility>

namespace QZ {

template class ConstRCPtrArray<LBitmap, 1u, 0u>;

using namespace CheckedListBoxTexts;

LCheckedListBox::LCheckedListBox(LControl* parent, const String& name)
    : LListBox(parent, name)
{
}

LCheckedListBox::~LCheckedListBox() = default;

QZRESULT LCheckedListBox::Initialize()
{
    // The base result is returned at the end whatever happens below; the handler is created even
    // if the base failed.
    const QZRESULT base = LListBox::Initialize();
    mNotificationHandlerRCPtr =
        RCPtr<LNotificationHandler<LCheckedListBox>>(new LNotificationHandler<LCheckedListBox>(this));
    if (!mNotificationHandlerRCPtr)
        LogAssertion(CheckedListBoxTexts::kSourcePath, CheckedListBoxTexts::kLineNoHandlerTable);
    // Icon mode belongs to the checked list box itself: classes built on it (menus, trees) use
    // their fourth look for other things.
    if (typeid(*this) == typeid(LCheckedListBox) && HasLook(kIconLook))
    {
        // Each part of the icon look, the client part first and then the non-client parts in
        // order, yields one icon. A part without a bitmap is logged and skipped.
        const RCPtr<LLook> look = GetLook(kIconLook);
        const LLookDescriptor* descriptor = look ? look->GetLookDescriptor().Get() : nullptr;
        if (descriptor != nullptr)
        {
            std::vector<const LDockedPart*> parts;
            if (descriptor->mClientPart)
                parts.push_back(descriptor->mClientPart.Get());
            for (std::uint32_t i = 0; i < descriptor->mNonClientParts.GetCount(); ++i)
                parts.push_back(descriptor->mNonClientParts[i].Get());
            for (const LDockedPart* part : parts)
            {
                RCPtr<LVisualPart> visual =
                    part != nullptr && part->mPart ? part->mPart->CreateVisualPart() : RCPtr<LVisualPart>();
                if (!visual || !visual->GetBitmap())
                {
                    LogAssertion(CheckedListBoxTexts::kSourcePath, kLineIconPartWithoutBitmap);
                    continue;
                }
                mIcons.Append(ConstRCPtr<LBitmap>(visual->GetBitmap().Get()));
            }
        }
        // In icon mode the check boxes let the pointer through, and the visible rows are rebound
        // from the top item so they take the icons.
        SetCheckBoxesInert(true);
        RefreshItemControls(static_cast<std::uint32_t>(mTopIndex));
    }
    return base;
}

QZRESULT LCheckedListBox::Destroy()
{
    // Each row's check box is unregistered for both ids, since only one of them was registered,
    // depending on the mode.
    for (std::int32_t row = GetItemControlCount() - 1; row >= 0; --row)
    {
        RCPtr<LCheckedListBoxItem> control = GetCheckedItemControl(row);
        RCPtr<LButton> checkBox = control ? control->GetCheckBox() : RCPtr<LButton>();
        if (!checkBox)
            continue;
        const RCPtr<LNotificationDistributor> sender(checkBox.Get());
        UnregisterForNotification(sender, NID_VALUE_CHANGE);
        UnregisterForNotification(sender, NID_LEFT_CLICK);
    }
    return LListBox::Destroy();
}

// ---------------------------------------------------------------- item storage

std::int32_t LCheckedListBox::GetItemCount() const
{
    return static_cast<std::int32_t>(mCheckedItems.size());
}

LCheckedListBox::ListItemState& LCheckedListBox::GetItemState(std::uint32_t index)
{
    return GetCheckedItemState(index);
}

LCheckedListBox::CheckedListItemState& LCheckedListBox::GetCheckedItemState(std::uint32_t index)
{
    // An out-of-range index returns a shared static that is reset on each such call, so writes
    // through it reach no item.
    if (index >= mCheckedItems.size())
    {
        LogAssertion(ListboxTexts::kSourcePath, ListboxTexts::kLineGetItem);
        static CheckedListItemState empty;
        empty = CheckedListItemState();
        return empty;
    }
    return mCheckedItems[index];
}

void LCheckedListBox::InsertItemState(std::uint32_t index)
{
    // An index past the end appends. Example: with 3 items, index 7 inserts at 3.
    mCheckedItems.insert(mCheckedItems.begin() + std::min<std::size_t>(index, mCheckedItems.size()),
                         CheckedListItemState());
}

QZRESULT LCheckedListBox::EraseItemState(std::uint32_t index)
{
    if (index >= mCheckedItems.size())
        return kResultInvalidArgument;
    // The checked count drops with the state it counted.
    if (mCheckedItems[index].mChecked)
        --mCheckedCount;
    mCheckedItems.erase(mCheckedItems.begin() + index);
    return 0;
}

void LCheckedListBox::SwapItems(std::uint32_t a, std::uint32_t b)
{
    // Nothing happens unless both indices are in range.
    if (a < mCheckedItems.size() && b < mCheckedItems.size())
        std::swap(mCheckedItems[a], mCheckedItems[b]);
}

std::int32_t LCheckedListBox::SetItemCount(std::int32_t count)
{
    const std::int32_t result = LListBox::SetItemCount(count);
    // The base resize adds or drops states, so the count is rebuilt from scratch.
    RecountCheckedItems();
    return result;
}

void LCheckedListBox::RecountCheckedItems()
{
    mCheckedCount = 0;
    for (std::int32_t i = 0; i < GetItemCount(); ++i)
        mCheckedCount += GetCheckedItemState(static_cast<std::uint32_t>(i)).mChecked ? 1 : 0;
}

// ---------------------------------------------------------------- check states and icons

bool LCheckedListBox::IsItemChecked(std::uint32_t index)
{
    if (!IsInRange(index))
    {
        LogAssertion(CheckedListBoxTexts::kSourcePath, kLineIsItemChecked);
        return false;
    }
    return GetCheckedItemState(index).mChecked;
}

void LCheckedListBox::SetItemChecked(std::uint32_t index, bool checked)
{
    if (!IsInRange(index))
    {
        LogAssertion(CheckedListBoxTexts::kSourcePath, kLineSetItemChecked);
        return;
    }
    // Setting the same state is a no-op, which keeps the count from being adjusted twice.
    if (GetCheckedItemState(index).mChecked == checked)
        return;
    GetCheckedItemState(index).mChecked = checked;
    mCheckedCount += checked ? 1 : -1;
    std::int32_t row = -1;
    // Rebinds the row showing the item, if any, so its check box shows the new state.
    BindItemControl(index, row);
}

RCPtr<LBitmap> LCheckedListBox::GetItemIcon(std::uint32_t index)
{
    if (!IsInRange(index))
        return RCPtr<LBitmap>();
    // In icon mode icons repeat by position and per-item icons are ignored. Example: 3 icons and
    // index 7 give icon 7 % 3 = 1.
    if (mIcons.GetCount() != 0)
        return RCPtr<LBitmap>(const_cast<LBitmap*>(mIcons[index % mIcons.GetCount()].Get()));
    return GetCheckedItemState(index).mIcon;
}

QZRESULT LCheckedListBox::SetItemIcon(std::uint32_t index, const RCPtr<LBitmap>& bitmap)
{
    if (!IsInRange(index))
    {
        LogAssertion(CheckedListBoxTexts::kSourcePath, kLineSetItemIcon);
        return kResultFailed;
    }
    // The icon is part of the item, so it is kept even before the first row exists; the row that
    // comes to show the item takes it when it binds.
    GetCheckedItemState(index).mIcon = bitmap;
    std::int32_t row = -1;
    BindItemControl(index, row);
    return 0;
}

void LCheckedListBox::SetCheckBoxesFollowItemLook(bool follow)
{
    mCheckBoxesFollowItemLook = follow;
    // Only existing rows are changed here; AddItemControl applies the flag to rows made later.
    for (std::int32_t row = 0; row < GetItemControlCount(); ++row)
        if (RCPtr<LCheckedListBoxItem> control = GetCheckedItemControl(row))
            control->SetCheckBoxFollowsLook(follow);
}

void LCheckedListBox::SetCheckBoxesInert(bool inert)
{
    mCheckBoxesInert = inert;
    for (std::int32_t row = 0; row < GetItemControlCount(); ++row)
    {
        RCPtr<LCheckedListBoxItem> control = GetCheckedItemControl(row);
        // New rows take the flag in AddItemControl.
        if (RCPtr<LButton> checkBox = control ? control->GetCheckBox() : RCPtr<LButton>())
            checkBox->SetPointerTransparent(inert);
    }
}

RCPtr<LCheckedListBoxItem> LCheckedListBox::GetCheckedItemControl(std::int32_t row)
{
    if (row < 0 || row >= GetItemControlCount())
    {
        LogAssertion(CheckedListBoxTexts::kSourcePath, kLineCheckedRow);
        return RCPtr<LCheckedListBoxItem>();
    }
    return RCPtr<LCheckedListBoxItem>(dynamic_cast<LCheckedListBoxItem*>(GetItemControl(row).Get()));
}

// ---------------------------------------------------------------- rows and their check boxes

QZRESULT LCheckedListBox::BindCheckBoxHandler(const RCPtr<LButton>& checkBox, bool autoCheck)
{
    if (!mNotificationHandlerRCPtr)
        return kResultFailed;
    const RCPtr<LNotificationDistributor> sender(checkBox.Get());
    // In auto-check mode the check box toggles itself, so its value change is heard. Otherwise its
    // left click is heard and the list decides.
    if (autoCheck)
        return mNotificationHandlerRCPtr->AddHandler(&LCheckedListBox::OnCheckBoxValueChange, sender, NID_VALUE_CHANGE);
    return mNotificationHandlerRCPtr->AddHandler(&LCheckedListBox::OnCheckBoxClicked, sender, NID_LEFT_CLICK);
}

QZRESULT LCheckedListBox::UnbindCheckBoxHandler(const RCPtr<LButton>& checkBox, bool autoCheck)
{
    if (!mNotificationHandlerRCPtr)
        return kResultFailed;
    // Removes the handler for the id of the mode given.
    return mNotificationHandlerRCPtr->UnregisterHandler(RCPtr<LNotificationDistributor>(checkBox.Get()),
                                                        autoCheck ? NID_VALUE_CHANGE : NID_LEFT_CLICK);
}

QZRESULT LCheckedListBox::AddItemControl()
{
    const QZRESULT result = LListBox::AddItemControl();
    if (result < 0)
        return result;
    // The row just added is taken to be the last one.
    RCPtr<LCheckedListBoxItem> row =
        GetItemControlCount() > 0 ? GetCheckedItemControl(GetItemControlCount() - 1) : RCPtr<LCheckedListBoxItem>();
    if (!row)
    {
        LogAssertion(CheckedListBoxTexts::kSourcePath, kLineNewRowMissing);
        return result;
    }
    row->SetCheckBoxFollowsLook(mCheckBoxesFollowItemLook);
    RCPtr<LButton> checkBox = row->GetCheckBox();
    if (!checkBox)
    {
        LogAssertion(CheckedListBoxTexts::kSourcePath, kLineNewRowNoCheckBox);
        return result;
    }
    checkBox->SetPointerTransparent(mCheckBoxesInert);
    row->SetCheckBoxAutoToggle(mAutoCheck);
    if (BindCheckBoxHandler(checkBox, mAutoCheck) < 0)
        LogAssertion(
            CheckedListBoxTexts::kSourcePath, mAutoCheck ? kLineNewRowValueHandler : kLineNewRowClickHandler);
    // The row was bound before its check box was wired: bind the check box now.
    std::int32_t bound = -1;
    BindItemControl(static_cast<std::uint32_t>(ItemAtRow(GetItemControlCount() - 1)), bound);
    return result;
}

void LCheckedListBox::SetAutoCheck(bool autoCheck)
{
    // Returning on an unchanged mode avoids unbinding a handler that was never bound.
    if (mAutoCheck == autoCheck)
        return;
    mAutoCheck = autoCheck;
    for (std::int32_t row = GetItemControlCount() - 1; row >= 0; --row)
    {
        RCPtr<LCheckedListBoxItem> control = GetCheckedItemControl(row);
        if (!control)
            continue;
        control->SetCheckBoxAutoToggle(autoCheck);
        RCPtr<LButton> checkBox = control->GetCheckBox();
        if (!checkBox)
        {
            LogAssertion(CheckedListBoxTexts::kSourcePath, kLineAutoCheckNoCheckBox);
            continue;
        }
        // Removes the old mode's handler, then adds the new mode's one.
        if (UnbindCheckBoxHandler(checkBox, !autoCheck) < 0)
            LogAssertion(CheckedListBoxTexts::kSourcePath,
                autoCheck ? kLineAutoCheckRemoveClick : kLineAutoCheckRemoveValue);
        if (BindCheckBoxHandler(checkBox, autoCheck) < 0)
            LogAssertion(CheckedListBoxTexts::kSourcePath,
                autoCheck ? kLineAutoCheckAddValue : kLineAutoCheckAddClick);
    }
}

QZRESULT LCheckedListBox::BindItemControl(std::uint32_t index, std::int32_t& row)
{
    const QZRESULT result = LListBox::BindItemControl(index, row);
    // A negative row means no row shows the item, so there is no check box to bind.
    if (result < 0 || row < 0)
        return result;
    BindCheckBox(index, row);
    return result;
}

void LCheckedListBox::BindCheckBox(std::uint32_t index, std::int32_t row)
{
    RCPtr<LCheckedListBoxItem> control = GetCheckedItemControl(row);
    if (!control)
    {
        LogAssertion(CheckedListBoxTexts::kSourcePath, CheckedListBoxTexts::kLineBindNoRow);
        return;
    }
    // A row past the last item shows an unchecked, hidden check box with no icon.
    const bool past = !IsInRange(index);
    RCPtr<LButton> checkBox(
        dynamic_cast<LButton*>(control->FindChildByName(String(CheckedListBoxItemTexts::kCheckBoxName)).Get()));
    if (!checkBox)
    {
        LogAssertion(
            CheckedListBoxTexts::kSourcePath, past ? kLineBindPastEndNoCheckBox : kLineBindNoCheckBox);
        return;
    }
    const RCPtr<LNotificationDistributor> sender(checkBox.Get());
    const bool checked = !past && GetCheckedItemState(index).mChecked;
    // Binding shows the state; it is no change of the user's to report.
    if (mAutoCheck && mNotificationHandlerRCPtr && mNotificationHandlerRCPtr->HasHandler(sender, NID_VALUE_CHANGE))
    {
        // The suspension lasts until quiet leaves scope, covering only this one set.
        LNotificationHandler<LCheckedListBox>::ScopedSuspension quiet(mNotificationHandlerRCPtr, sender,
                                                                      NID_VALUE_CHANGE);
        control->SetCheckBoxValue(checked);
    }
    else
    {
        control->SetCheckBoxValue(checked);
    }
    control->SetCheckBoxBitmap(past ? RCPtr<LBitmap>() : GetItemIcon(index));
    control->ShowCheckBox(!past);
}

// ---------------------------------------------------------------- check box notifications

bool LCheckedListBox::ReadCheckBoxNotification(const RCPtr<LNotificationDistributor>& from, int noSenderLine,
                                               int noItemLine, std::int32_t& item, double& value)
{
    LButton* checkBox = dynamic_cast<LButton*>(from.Get());
    if (checkBox == nullptr)
    {
        LogAssertion(CheckedListBoxTexts::kSourcePath, noSenderLine);
        return false;
    }
    // The item is the one bound to the row that holds the check box.
    item = checkBox->GetParent() != nullptr ? GetItemIndexOfControl(checkBox->GetParent()) : -1;
    if (item < 0 || item >= GetItemCount())
    {
        LogAssertion(CheckedListBoxTexts::kSourcePath, noItemLine);
        return false;
    }
    value = checkBox->GetValue();
    return true;
}

void LCheckedListBox::ReportCheckBox(std::int32_t item, double value, const char* id)
{
    // Keeps the list alive through selection and delivery, which run client handlers.
    RCPtr<LCheckedListBox> keep(this);
    // The item is selected before the report, so clients see it selected.
    SelectItem(item, item, !mMultipleSelection);
    // The payload carries the item index and the check box value.
    DeliverNow(id, RCPtr<LRefCountedObject>(new LIndexedDataWithValueParam(RCPtr<LRefCountedObject>(), item, value)));
}

NotificationHandlerResultCode LCheckedListBox::OnCheckBoxValueChange(const RCPtr<LNotificationDistributor>& from,
                                                                     const ConstRCPtr<LNotification>&)
{
    if (!mAutoCheck)
        LogAssertion(CheckedListBoxTexts::kSourcePath, CheckedListBoxTexts::kLineValueChangeWrongMode);
    std::int32_t item = -1;
    double value = 0.0;
    if (!ReadCheckBoxNotification(
            from, kLineValueChangeNoSender, CheckedListBoxTexts::kLineValueChangeNoItem, item, value))
        return 1;
    CheckedListItemState& state = GetCheckedItemState(static_cast<std::uint32_t>(item));
    const bool checked = value >= 0.5;
    // The count changes only when the state really flips.
    if (state.mChecked != checked)
    {
        state.mChecked = checked;
        mCheckedCount += checked ? 1 : -1;
    }
    ReportCheckBox(item, value, NID_ITEM_CHECK_CHANGE);
    return 1;
}

NotificationHandlerResultCode LCheckedListBox::OnCheckBoxClicked(const RCPtr<LNotificationDistributor>& from,
                                                                 const ConstRCPtr<LNotification>&)
{
    if (mAutoCheck)
        LogAssertion(CheckedListBoxTexts::kSourcePath, CheckedListBoxTexts::kLineClickWrongMode);
    std::int32_t item = -1;
    double value = 0.0;
    if (!ReadCheckBoxNotification(
            from, kLineClickNoSender, CheckedListBoxTexts::kLineClickNoItem, item, value))
        return 1;
    // The check box did not toggle itself, so the state normally stays; the client decides.
    GetCheckedItemState(static_cast<std::uint32_t>(item)).mChecked = value >= 0.5;
    // Reported under its own id, separate from auto-check changes.
    ReportCheckBox(item, value, NID_ITEM_CHECKBOX_CLICKED);
    return 1;
}

} // namespace QZ
