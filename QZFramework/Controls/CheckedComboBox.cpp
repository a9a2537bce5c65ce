// The checked combo box: a combo box over a checked list box, with a check box for the selection.
#include "QZFramework/Controls/CheckedComboBox.h"

#include "QZFramework/Controls/Button.h"
#include "QZFramework/Controls/CheckedListBox.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/Renderer/Renderer.h"

namespace QZ {

using namespace CheckedComboBoxTexts;

LCheckedComboBox::LCheckedComboBox(LControl* parent, const String& name)
    : LComboBox(parent, name)
{
}

LCheckedComboBox::~LCheckedComboBox() = default;

RCPtr<LButton> LCheckedComboBox::FindCheckBox() const
{
    // The check box is looked up by name on each call rather than kept.
    return RCPtr<LButton>(FindChildByName(String(CheckedComboBoxTexts::kCheckBoxName)));
}

QZRESULT LCheckedComboBox::SetItemCount(std::int32_t count)
{
    const QZRESULT result = LComboBox::SetItemCount(count);
    // A new item count can change the checked count and so the look.
    UpdateLook();
    return result;
}

std::int32_t LCheckedComboBox::SetSelectedIndex(std::int32_t index)
{
    const RCPtr<LButton> checkBox = FindCheckBox();
    if (checkBox && mCheckedListBoxRCPtr)
    {
        // An index outside the items keeps the check box's last value and shows no icon.
        RCPtr<LBitmap> icon;
        // Whatever happens here, the base selection runs afterwards with the same index.
        if (index >= 0 && index < mCheckedListBoxRCPtr->GetItemCount())
        {
            checkBox->SetValue(mCheckedListBoxRCPtr->IsItemChecked(static_cast<std::uint32_t>(index)) ? 1.0 : 0.0);
            icon = mCheckedListBoxRCPtr->GetItemIcon(static_cast<std::uint32_t>(index));
        }
        ShowIcon(*checkBox, icon);
    }
    return LComboBox::SetSelectedIndex(index);
}

void LCheckedComboBox::ShowIcon(LButton& checkBox, const RCPtr<LBitmap>& icon)
{
    // Look indices the check box lacks are skipped.
    for (std::int32_t look = checkBox.GetLookCount() - 1; look >= 0; --look)
        if (checkBox.HasLook(look))
            checkBox.SetLookBitmap(icon, kResizeStretch, look, false);
}

QZRESULT LCheckedComboBox::UpdateLook()
{
    if (!mCheckedListBoxRCPtr)
    {
        LogAssertion(CheckedComboBoxTexts::kHeaderPath, kLineLookWithoutList);
        return kResultOk;
    }
    // Example: drop-down look 2 with one item checked gives 9. If look 9 does not exist, the
    // current look stays.
    std::int32_t look = ChooseDropDownLook();
    if (mCheckedListBoxRCPtr->GetCheckedCount() > 0)
        look += kCheckedLookOffset;
    if (HasLook(look))
        SelectLook(look);
    const RCPtr<LButton> checkBox = FindCheckBox();
    // The check box takes the same look index only when following is on and it has that look.
    if (mCheckBoxFollowsLook && checkBox && checkBox->HasLook(look))
        checkBox->SelectLook(look);
    return kResultOk;
}

NotificationHandlerResultCode LCheckedComboBox::OnItemCheckChange(const RCPtr<LNotificationDistributor>&,
                                                                  const ConstRCPtr<LNotification>& notification)
{
    // Only counts of 0 and 1 can follow a crossing of the "any checked" threshold, so at 2 or more
    // the look needs no update.
    if (mCheckedListBoxRCPtr && mCheckedListBoxRCPtr->GetCheckedCount() < 2)
        UpdateLook();
    // Passes the list's payload on to the combo box's own clients under the same id.
    DeliverNow(NID_ITEM_CHECK_CHANGE,
               RCPtr<LRefCountedObject>(const_cast<LRefCountedObject*>(notification->GetPayload().Get())));
    return 1;
}

QZRESULT LCheckedComboBox::Initialize()
{
    mCheckedListBoxRCPtr = RCPtr<LCheckedListBox>(FindChildByName(String(ComboBoxTexts::kListBoxName)));
    if (LComboBox::Initialize() < 0)
        return kResultFailed;
    if (!mCheckedListBoxRCPtr)
    {
        LogAssertion(CheckedComboBoxTexts::kSourcePath, kLineNoCheckedList);
        return kResultFailed;
    }
    if (const RCPtr<LButton> checkBox = FindCheckBox())
    {
        // The check box is part of the combo box: it shows the combo box's tool tip, and over a
        // list of pictures it only shows the selected item's picture.
        checkBox->SetUseParentToolTip(true);
        // Example: 4 icons is more than 3, so the check box lets the pointer through to the combo
        // box.
        mCheckBoxInert = mCheckedListBoxRCPtr->GetIconCount() > kMaxIconsWithLiveCheckBox;
        checkBox->SetPointerTransparent(mCheckBoxInert);
    }
    mCheckedListBoxRCPtr->SetDropDownMode(true);
    mNotificationHandlerRCPtr =
        RCPtr<LNotificationHandler<LCheckedComboBox>>(new LNotificationHandler<LCheckedComboBox>(this));
    if (!mNotificationHandlerRCPtr)
    {
        LogAssertion(CheckedComboBoxTexts::kSourcePath, CheckedComboBoxTexts::kLineNoHandler);
        // A missing handler is logged, but Initialize still reports success without listening to
        // check changes.
        return kResultOk;
    }
    QZ_ASSERT(mNotificationHandlerRCPtr->AddHandler(&LCheckedComboBox::OnItemCheckChange,
                                                    RCPtr<LNotificationDistributor>(mCheckedListBoxRCPtr.Get()),
                                                    NID_ITEM_CHECK_CHANGE) >= 0,
              CheckedComboBoxTexts::kSourcePath, kLineRegisterCheck);
    return kResultOk;
}

QZRESULT LCheckedComboBox::PostInitialize()
{
    const RCPtr<LButton> checkBox = FindCheckBox();
    if (checkBox && mCheckedListBoxRCPtr)
    {
        // Shows the icon of the selection left by initialization; the check box value is not
        // touched here.
        const std::int32_t selected = GetSelectedIndex();
        ShowIcon(*checkBox, selected >= 0 && selected < mCheckedListBoxRCPtr->GetItemCount()
                                ? mCheckedListBoxRCPtr->GetItemIcon(static_cast<std::uint32_t>(selected))
                                : RCPtr<LBitmap>());
    }
    return LComboBox::PostInitialize();
}

} // namespace QZ
