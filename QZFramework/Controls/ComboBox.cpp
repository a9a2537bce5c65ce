// The combo box: a drop-down list with an optional text box.
#include "QZFramework/Controls/ComboBox.h"

#include "QZFramework/ControlBase/KeyParam.h"
#include "QZFramework/Controls/Label.h"
#include "QZFramework/Controls/Listbox.h"
#include "QZFramework/Controls/TextBox.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/WrapperStringable.h"

#include <cmath>
#include <cstdlib>

namespace QZ {

using namespace ComboBoxTexts;

namespace {

using ItemText = LWrapperStringable<String, &StringToString, LTaggableObject>;

// Key words the combo box compares whole.
constexpr std::int32_t kComboBoxKeyDown = 0x20280000;
constexpr std::int32_t kComboBoxKeyReturn = 0x200D0000;
constexpr std::int32_t kComboBoxKeyEscape = 0x201B0000;

} // namespace

LComboBox::LComboBox(LControl* parent, const String& name)
    : LDropDownControl(parent, name)
{
}

LComboBox::~LComboBox() = default;

// The text box is an optional child; the result is empty when the skin has none.
RCPtr<LTextBox> LComboBox::FindTextBox() const
{
    return RCPtr<LTextBox>(FindChildByName(String(kTextBoxName)));
}

// "Open" means only that the list child is visible; without a list it is logged and reported
// closed.
bool LComboBox::IsDropDownOpen()
{
    if (!mListBoxRCPtr)
    {
        LogAssertion(ComboBoxTexts::kHeaderPath, kLineOpenWithoutList);
        return false;
    }
    return mListBoxRCPtr->IsVisible(false);
}

// Opening redoes the list's placement every time; hiding skips all of it and only makes the list
// invisible. NID_DROPDOWN_OPENING is delivered before the item count is read, so items changed by
// its handlers are measured.
QZRESULT LComboBox::ShowDropDown(bool show)
{
    if (!mListBoxRCPtr)
    {
        LogAssertion(ComboBoxTexts::kSourcePath, kLineShowWithoutList);
        return kResultFailed;
    }
    LListBox& list = *mListBoxRCPtr;
    if (show && GetParent() != nullptr)
    {
        DeliverNow(NID_DROPDOWN_OPENING);
        const RectT<double> absolute = GetAbsoluteRect();
        IControlHost* host = GetHost();
        // Without a host the window height counts as 0 for the placement choice.
        const double windowHeight = host != nullptr ? host->GetClientSize().y : 0.0;
        const std::int32_t count = list.GetItemCount();
        // The height all items need, e.g. 12 items of height 20 give 240.
        const double full = static_cast<double>(count) * list.GetItemHeight();
        const RCPtr<LControlDescriptor> skin = list.GetDescriptor();
        // The skin's own maximum height is 0 when the skin has no layout; liveMaximum tells
        // whether the list's current layout sets a positive maximum height.
        const double skinMaximum =
            skin && skin->mLayoutDescriptor ? skin->mLayoutDescriptor->mMaxSize[1].mAbs : 0.0;
        const bool liveMaximum = list.GetLayout() && list.GetLayout()->mMaxSize[1].mAbs > 0.0;
        const DropDownPlacement placement =
            DropDownPlacement::Choose(absolute.y, mRect.height, windowHeight, full, skinMaximum, liveMaximum);

        // The minimum height is kept and only the maximum is replaced by the placement's.
        LLayoutDescriptor::LimitSpec minimum = list.GetLayout()->mMinSize[1];
        LLayoutDescriptor::LimitSpec maximum = list.GetLayout()->mMaxSize[1];
        maximum.mAbs = placement.mMaximumHeight;
        list.SetAxisSizeLimits(1, minimum, maximum);

        LLayoutDescriptor::PositionSpec position;
        LLayoutDescriptor::SizeSpec size;
        list.GetAxisPlacement(1, position, size);
        // Below: the list's anchor 0 is set at the parent's relative position 1; above: anchor 1
        // at relative position 0. The offset is reset to 0 and the height set to the chosen one.
        position.mAnchor = placement.mBelow ? 0.0f : 1.0f;
        position.mRel = placement.mBelow ? 1.0f : 0.0f;
        position.mAbs = 0.0;
        position.mReference = LLayoutDescriptor::kPositionParent;
        size.mReference = LLayoutDescriptor::kSizeSelf;
        size.mAbs = placement.mHeight;
        QZ_ASSERT(list.SetAxisPlacement(1, position, size) >= 0, ComboBoxTexts::kSourcePath, kLinePlacement);
        list.FitHeightToItems();

        // The item showing the current text, the first of several; item 0 when none does.
        std::int32_t match = -1;
        // Walks from the last item down, selecting and scrolling to each match, so the lowest
        // matching index is the one left selected. With matches at 5 and 2, item 5 is selected
        // first, then 2, and match ends as 2.
        for (std::int32_t i = count - 1; i >= 0; --i)
        {
            if (GetItemText(i) == GetText())
            {
                list.SelectItem(i, -1, true);
                list.ScrollItemIntoView(static_cast<std::uint32_t>(i));
                match = i;
            }
        }
        if (match < 0 && count > 0)
        {
            list.SelectItem(0, -1, true);
            list.ScrollItemIntoView(0);
        }
    }
    list.SetVisible(show);
    if (show)
    {
        // When the open was caused by a left press and the list is in drop-down mode, the list
        // captures the mouse from the press point recorded in OnConditionsChanged, rounded to
        // whole units.
        if (list.IsDropDownMode() && mConditions && (mConditions->mNewConditions & kLeftDown) != 0)
            list.BeginMouseCapture(1, PointT<double>(RoundToInt(mPressPoint.x), RoundToInt(mPressPoint.y)));
        list.SetFocus();
    }
    return kResultOk;
}

// A selection past the new end is cleared (count 3 with index 3 selected gives -1). An open
// drop-down is laid out again for the new count.
QZRESULT LComboBox::SetItemCount(std::int32_t count)
{
    if (!mListBoxRCPtr)
    {
        LogAssertion(ComboBoxTexts::kHeaderPath, kLineCountWithoutList);
        return kResultFailed;
    }
    const QZRESULT result = mListBoxRCPtr->SetItemCount(count);
    if (count <= mSelectedIndex)
        SetSelectedIndex(-1);
    if (IsDropDownOpen())
        ShowDropDown(true);
    return result;
}

// Returns the resulting index. A failed SelectItem below -1 is clamped to -1, and then the text is
// left as it was and nothing is reported.
std::int32_t LComboBox::SetSelectedIndex(std::int32_t index)
{
    if (!mListBoxRCPtr)
    {
        LogAssertion(ComboBoxTexts::kSourcePath, kLineSelectWithoutList);
        mSelectedIndex = -1;
        return mSelectedIndex;
    }
    if (index < 0)
    {
        mSelectedIndex = -1;
        mListBoxRCPtr->ClearSelection();
        return mSelectedIndex;
    }
    const std::int32_t previous = mSelectedIndex;
    const std::int32_t selected = mListBoxRCPtr->SelectItem(index, index, true);
    mSelectedIndex = selected < -1 ? -1 : selected;
    // A successful selection copies the item's text into the control and the text box.
    // NID_SELECTION_CHANGE is sent only when the index differs from the previous one.
    if (mSelectedIndex >= 0)
    {
        const String text = GetItemText(mSelectedIndex);
        LControl::SetText(text);
        if (const RCPtr<LTextBox> textBox = FindTextBox())
            textBox->SetText(text);
        if (mSelectedIndex != previous)
            DeliverNow(NID_SELECTION_CHANGE);
    }
    return mSelectedIndex;
}

QZRESULT LComboBox::UpdateLook()
{
    const std::int32_t look = ChooseDropDownLook();
    // The look chosen by the drop-down base is applied only when the skin defines it.
    if (HasLook(look))
        SelectLook(look);
    return kResultOk;
}

QZRESULT LComboBox::AddItem(const String& text)
{
    // The text is wrapped in a string tag and appended after the last item.
    return InsertItem(GetItemCount(), RCPtr<LTaggableObject>(new ItemText(text)));
}

QZRESULT LComboBox::InsertItem(std::int32_t index, const RCPtr<LTaggableObject>& tag)
{
    if (!tag)
    {
        LogAssertion(ComboBoxTexts::kSourcePath, ComboBoxTexts::kLineNullItem);
        return kResultInvalidArgument;
    }
    if (!mListBoxRCPtr)
    {
        LogAssertion(ComboBoxTexts::kSourcePath, kLineSelectWithoutList);
        return kResultFailed;
    }
    LListBoxItem::ListItemState state;
    state.mData = tag;
    // A negative index is rejected before the list is touched.
    const QZRESULT inserted = index < 0 ? kResultInvalidArgument
                                        : mListBoxRCPtr->InsertItem(static_cast<std::uint32_t>(index), state);
    if (inserted < 0)
        return inserted;
    // The list is expected to insert exactly at the requested index.
    QZ_ASSERT(inserted == index, ComboBoxTexts::kSourcePath, kLineInsertedElsewhere);
    // An insert at or before the selection shifts it: selected 2, insert at 1 gives 3. With
    // nothing selected, a new item whose text equals the current text becomes the selection.
    if (mSelectedIndex >= inserted)
        ++mSelectedIndex;
    else if (mSelectedIndex < 0 && tag->ToString() == GetText())
        SetSelectedIndex(inserted);
    return inserted;
}

std::int32_t LComboBox::GetItemCount()
{
    if (!mListBoxRCPtr)
    {
        LogAssertion(ComboBoxTexts::kHeaderPath, kLineCountWithoutList);
        return 0;
    }
    return mListBoxRCPtr->GetItemCount();
}

String LComboBox::GetItemText(std::int32_t index)
{
    if (!mListBoxRCPtr)
    {
        LogAssertion(ComboBoxTexts::kHeaderPath, kLineCountWithoutList);
        return String();
    }
    // An index outside the items gives an empty string without an assertion.
    if (index < 0 || index >= mListBoxRCPtr->GetItemCount())
        return String();
    return mListBoxRCPtr->GetItem(static_cast<std::uint32_t>(index)).GetText();
}

QZRESULT LComboBox::RemoveAllItems()
{
    // The selection is cleared first; SetSelectedIndex copes with a missing list on its own.
    SetSelectedIndex(-1);
    if (!mListBoxRCPtr)
    {
        LogAssertion(ComboBoxTexts::kHeaderPath, kLineCountWithoutList);
        return kResultFailed;
    }
    return mListBoxRCPtr->RemoveAllItems();
}

String LComboBox::GetToolTipText() const
{
    return WholeTextWhileClipped(*this);
}

QZRESULT LComboBox::SetText(const String& text)
{
    // The base text is set first. A matching item is then selected, and that copies the item's own
    // text back, so with inexact matching the text can end up as the item's rather than the one
    // passed. No match clears the selection.
    const QZRESULT result = LControl::SetText(text);
    if (result < 0)
        return result;
    std::int32_t index = -1;
    if (mListBoxRCPtr)
        index = mListBoxRCPtr->FindItemByText(text, mExactTextMatch);
    else
        LogAssertion(ComboBoxTexts::kSourcePath, kLineSelectWithoutList);
    SetSelectedIndex(index);
    return kResultOk;
}

void LComboBox::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    // The press point is recorded only when the left button goes down, relative to the list's
    // origin. A press at (50,30) with the list at (10,20) gives (40,10).
    if (conditions && (conditions->mNewConditions & kLeftDown) != 0 && (conditions->mOldConditions & kLeftDown) == 0)
    {
        const RectT<double> list = mListBoxRCPtr ? mListBoxRCPtr->GetRect() : RectT<double>();
        mPressPoint = PointT<double>(conditions->mX - list.x, conditions->mY - list.y);
    }
    LDropDownControl::OnConditionsChanged(conditions);
    UpdateLook();
}

// Returns 0 for a handled key and 1 to pass it on. While closed, the down and return keys open the
// list; while open, only escape is handled and closes it.
QZRESULT LComboBox::ProcessKey(const RCPtr<LKeyParam>& key)
{
    if (!key)
        return 1;
    const std::int32_t code = key->mKey.mCode;
    if (!IsDropDownOpen())
    {
        if (code == kComboBoxKeyDown || code == kComboBoxKeyReturn)
        {
            ShowDropDown(true);
            return 0;
        }
    }
    else if (code == kComboBoxKeyEscape)
    {
        ShowDropDown(false);
        return 0;
    }
    return 1;
}

QZRESULT LComboBox::OnUnhandledChildKey(const RCPtr<LKeyParam>& key)
{
    // Escape from a child closes the list, and every unhandled child key is answered 0.
    if (key && key->mKey.mCode == kComboBoxKeyEscape)
        ShowDropDown(false);
    return 0;
}

NotificationHandlerResultCode LComboBox::OnListVisibility(const RCPtr<LNotificationDistributor>&,
                                                          const ConstRCPtr<LNotification>&)
{
    UpdateLook();
    return 0;
}

NotificationHandlerResultCode LComboBox::OnItemActivated(const RCPtr<LNotificationDistributor>&,
                                                         const ConstRCPtr<LNotification>&)
{
    // The list's caret becomes the selection; an index past the items is logged and clears the
    // selection instead.
    std::int32_t index = mListBoxRCPtr ? mListBoxRCPtr->GetCaretIndex() : -1;
    if (!mListBoxRCPtr || index >= mListBoxRCPtr->GetItemCount())
    {
        LogAssertion(ComboBoxTexts::kSourcePath, kLineActivatedIndex);
        index = -1;
    }
    SetSelectedIndex(index);
    return 1;
}

NotificationHandlerResultCode LComboBox::OnTextBoxPassOn(const RCPtr<LNotificationDistributor>&,
                                                         const ConstRCPtr<LNotification>& notification)
{
    // Forwards the text box's notification under the same id and payload, as if the combo box had
    // sent it.
    DeliverNow(notification->GetId(), RCPtr<LRefCountedObject>(const_cast<LRefCountedObject*>(notification->GetPayload().Get())));
    return 0;
}

NotificationHandlerResultCode LComboBox::OnTextBoxValidated(const RCPtr<LNotificationDistributor>& from,
                                                            const ConstRCPtr<LNotification>& notification)
{
    const auto* params = dynamic_cast<const LTextValidationParams*>(notification->GetPayload().Get());
    if (params == nullptr)
    {
        LogAssertion(ComboBoxTexts::kSourcePath, kLineNotValidationParams);
    }
    else
    {
        // A validated text selects the matching item. If none matches, adding is enabled and the
        // text is not empty, the text is appended as a new item and selected. The notification is
        // passed on in every case.
        const std::int32_t index =
            mListBoxRCPtr ? mListBoxRCPtr->SelectItemByText(params->mNewText, -1, mExactTextMatch) : -1;
        SetSelectedIndex(index);
        if (mSelectedIndex < 0 && mAddValidatedText && !params->mNewText.IsEmpty())
        {
            const QZRESULT added = AddItem(params->mNewText);
            if (added >= 0)
                SetSelectedIndex(added);
        }
    }
    return OnTextBoxPassOn(from, notification);
}

NotificationHandlerResultCode LComboBox::OnTextBoxFocus(const RCPtr<LNotificationDistributor>&,
                                                        const ConstRCPtr<LNotification>& notification)
{
    const auto* conditions = dynamic_cast<const LConditionsParam*>(notification->GetPayload().Get());
    if (conditions == nullptr)
    {
        LogAssertion(ComboBoxTexts::kSourcePath, kLineFocusPayload);
        return 0;
    }
    // Only the text box gaining focus closes the list; losing focus changes nothing.
    if ((conditions->mNewConditions & kHasFocus) != 0 && (conditions->mOldConditions & kHasFocus) == 0)
        ShowDropDown(false);
    return 0;
}

QZRESULT LComboBox::ApplyCreateParams()
{
    const QZRESULT result = LDropDownControl::ApplyCreateParams();
    String text;
    const RCPtr<LStringTable>& params = mDescriptor ? mDescriptor->mCreateParams : RCPtr<LStringTable>::Null;
    // The initial index is 0 when the create params lack it, and std::atoi yields 0 for text that
    // is not a number.
    mInitialSelectedIndex = params && params->Lookup(String(kInitialSelectedIndex), text) ? std::atoi(text.GetCString()) : 0;
    return result;
}

QZRESULT LComboBox::Initialize()
{
    if (LDropDownControl::Initialize() < 0)
        return kResultFailed;
    // Without the list child Initialize fails before any handler is registered.
    mListBoxRCPtr = RCPtr<LListBox>(FindChildByName(String(kListBoxName)));
    if (!mListBoxRCPtr)
    {
        LogAssertion(ComboBoxTexts::kSourcePath, ComboBoxTexts::kLineNoListBox);
        return kResultFailed;
    }
    mNotificationHandlerRCPtr = RCPtr<LNotificationHandler<LComboBox>>(new LNotificationHandler<LComboBox>(this));
    if (!mNotificationHandlerRCPtr)
    {
        LogAssertion(ComboBoxTexts::kSourcePath, ComboBoxTexts::kLineNoHandler);
        return kResultFailed;
    }
    LNotificationHandler<LComboBox>& table = *mNotificationHandlerRCPtr;
    const RCPtr<LNotificationDistributor> list(mListBoxRCPtr.Get());
    QZ_ASSERT(table.AddHandler(&LComboBox::OnListVisibility, list, NID_VISIBLITY_CONDITION_CHANGE) >= 0,
        ComboBoxTexts::kSourcePath, ComboBoxTexts::kLineRegisterVisibility);
    QZ_ASSERT(table.AddHandler(&LComboBox::OnItemActivated, list, NID_ITEM_ACTIVATED) >= 0,
        ComboBoxTexts::kSourcePath, ComboBoxTexts::kLineRegisterActivated);
    // The text box is optional. A child of that name that is not a text box is logged, and its
    // notifications are not hooked.
    const RCPtr<LControl> textChild = FindChildByName(String(kTextBoxName));
    if (textChild)
    {
        const RCPtr<LTextBox> textBox(textChild);
        if (!textBox)
        {
            LogAssertion(ComboBoxTexts::kSourcePath, kLineTextBoxUnbound);
        }
        else
        {
            const RCPtr<LNotificationDistributor> box(textBox.Get());
            QZ_ASSERT(table.AddHandler(&LComboBox::OnTextBoxPassOn, box, NID_TEXTBOX_VALIDATING) >= 0,
                ComboBoxTexts::kSourcePath, kLineRegisterValidating);
            QZ_ASSERT(table.AddHandler(&LComboBox::OnTextBoxValidated, box, NID_TEXTBOX_VALIDATED) >= 0,
                ComboBoxTexts::kSourcePath, kLineRegisterValidated);
            QZ_ASSERT(table.AddHandler(&LComboBox::OnTextBoxPassOn, box, NID_TEXTBOX_TEXT_CHANGE) >= 0,
                ComboBoxTexts::kSourcePath, kLineRegisterTextChange);
            QZ_ASSERT(table.AddHandler(&LComboBox::OnTextBoxFocus, box, NID_HAS_FOCUS_CONDITION_CHANGE) >= 0,
                      ComboBoxTexts::kSourcePath, kLineRegisterFocus);
        }
    }
    // The list is put in drop-down mode and hidden before the items from the create params are
    // loaded.
    mListBoxRCPtr->SetDropDownMode(true);
    ShowDropDown(false);
    if (mDescriptor && mDescriptor->mCreateParams)
    {
        mListBoxRCPtr->LoadItemsFromCreateParams(mDescriptor->mCreateParams);
        // The initial index is applied only when it is in range and selectable. It is set through
        // LControl::SetText, bypassing this class's text lookup and sending no
        // NID_SELECTION_CHANGE.
        if (mInitialSelectedIndex >= 0 && mInitialSelectedIndex < mListBoxRCPtr->GetItemCount()
            && mListBoxRCPtr->SelectItem(mInitialSelectedIndex, -1, true) >= 0)
        {
            LControl::SetText(GetItemText(mInitialSelectedIndex));
            mSelectedIndex = mInitialSelectedIndex;
        }
    }
    return kResultOk;
}

QZRESULT LComboBox::PostInitialize()
{
    // Hides the list again even when it then fails for lack of a list.
    ShowDropDown(false);
    if (!mListBoxRCPtr)
        return kResultFailed;
    LListBox& list = *mListBoxRCPtr;
    const RCPtr<LControlDescriptor> skin = list.GetDescriptor();
    const LLayoutDescriptor* skinLayout = skin ? skin->mLayoutDescriptor.Get() : nullptr;
    if (skinLayout == nullptr || !list.GetLayout())
        return kResultOk;
    // For each axis where the skin leaves the minimum or maximum at 0, the limits are rewritten
    // from the current layout. The missing minimum width becomes the combo box's truncated width
    // (120.7 gives 120), and the missing minimum height becomes one item's height.
    if (skinLayout->mMinSize[0].mAbs == 0.0 || skinLayout->mMaxSize[0].mAbs == 0.0)
    {
        LLayoutDescriptor::LimitSpec minimum = list.GetLayout()->mMinSize[0];
        const LLayoutDescriptor::LimitSpec maximum = list.GetLayout()->mMaxSize[0];
        if (skinLayout->mMinSize[0].mAbs == 0.0)
            minimum.mAbs = std::trunc(mRect.width);
        list.SetAxisSizeLimits(0, minimum, maximum);
    }
    if (skinLayout->mMinSize[1].mAbs == 0.0 || skinLayout->mMaxSize[1].mAbs == 0.0)
    {
        LLayoutDescriptor::LimitSpec minimum = list.GetLayout()->mMinSize[1];
        const LLayoutDescriptor::LimitSpec maximum = list.GetLayout()->mMaxSize[1];
        if (skinLayout->mMinSize[1].mAbs == 0.0)
            minimum.mAbs = list.GetItemHeight();
        list.SetAxisSizeLimits(1, minimum, maximum);
        // The height is fitted to the items only when a positive maximum height bounds it.
        if (list.GetLayout()->mMaxSize[1].mAbs > 0.0)
            list.FitHeightToItems();
    }
    return kResultOk;
}

} // namespace QZ
