// QZ::LCheckedListBoxItem: the check box part of a checked list row.
#include "QZFramework/Controls/CheckedListBoxItem.h"

#include "QZFramework/ControlBase/ConditionsParam.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"

namespace QZ {

using namespace CheckedListBoxItemTexts;

// Initialize hooks the check box's hover changes to the row's pointer-over state. It also makes
// the check box unfocusable and has it use the row's tooltip. A missing handler table or check box
// is only logged, and the base result is returned whatever happens after the base call.
LCheckedListBoxItem::LCheckedListBoxItem(LControl* parent, const String& name)
    : LListBoxItem(parent, name)
{
}

LCheckedListBoxItem::~LCheckedListBoxItem() = default;

QZRESULT LCheckedListBoxItem::Initialize()
{
    const QZRESULT base = LListBoxItem::Initialize();
    if (base < 0)
        return base;
    mNotificationHandlerRCPtr =
        RCPtr<LNotificationHandler<LCheckedListBoxItem>>(new LNotificationHandler<LCheckedListBoxItem>(this));
    const RCPtr<LButton> checkBox = GetCheckBox();
    // Without the handler table the hover hookup and the check box settings are skipped, yet the
    // base's success result is still returned.
    if (!mNotificationHandlerRCPtr)
    {
        LogAssertion(CheckedListBoxItemTexts::kSourcePath, CheckedListBoxItemTexts::kLineNoHandlerTable);
        return base;
    }
    // A missing check box and a failed registration end in the same assertion; the check box
    // settings below still run whenever the check box exists.
    if (!checkBox || mNotificationHandlerRCPtr->AddHandler(&LCheckedListBoxItem::OnCheckBoxHoverConditionChange,
                                                           RCPtr<LNotificationDistributor>(checkBox.Get()),
                                                           NID_HOVER_CONDITION_CHANGE) < 0)
        LogAssertion(CheckedListBoxItemTexts::kSourcePath, kLineCheckBoxHover);
    if (checkBox)
    {
        checkBox->SetNotFocusable(true);
        checkBox->SetUseParentToolTip(true);
    }
    return base;
}

RCPtr<LButton> LCheckedListBoxItem::GetCheckBox()
{
    RCPtr<LButton> checkBox(
        dynamic_cast<LButton*>(FindChildByName(String(CheckedListBoxItemTexts::kCheckBoxName)).Get()));
    QZ_ASSERT(checkBox, CheckedListBoxItemTexts::kSourcePath, CheckedListBoxItemTexts::kLineNoCheckBox);
    return checkBox;
}

void LCheckedListBoxItem::SetCheckBoxAutoToggle(bool autoToggle)
{
    if (RCPtr<LButton> checkBox = GetCheckBox())
        checkBox->SetAutoValueSet(autoToggle);
}

void LCheckedListBoxItem::SetCheckBoxValue(bool checked)
{
    if (RCPtr<LButton> checkBox = GetCheckBox())
        checkBox->SetValue(checked ? 1.0 : 0.0);
}

void LCheckedListBoxItem::SetCheckBoxBitmap(const RCPtr<LBitmap>& bitmap)
{
    // Looks the child up itself instead of calling GetCheckBox, so a missing check box logs this
    // method's own assertion line and not the generic one.
    RCPtr<LButton> checkBox(
        dynamic_cast<LButton*>(FindChildByName(String(CheckedListBoxItemTexts::kCheckBoxName)).Get()));
    if (!checkBox)
    {
        LogAssertion(CheckedListBoxItemTexts::kSourcePath, kLineBitmapNoCheckBox);
        return;
    }
    checkBox->SetAllLooksBitmap(bitmap, 0, true);
}

void LCheckedListBoxItem::ShowCheckBox(bool show)
{
    if (RCPtr<LButton> checkBox = GetCheckBox())
        checkBox->SetVisible(show);
}

QZRESULT LCheckedListBoxItem::SelectCheckBoxLook(std::int32_t look)
{
    // Before creation it reports 1 and leaves the check box alone, so a look chosen early is not
    // passed on to the check box.
    if (!IsCreated())
        return 1;
    RCPtr<LButton> checkBox(
        dynamic_cast<LButton*>(FindChildByName(String(CheckedListBoxItemTexts::kCheckBoxName)).Get()));
    if (!checkBox)
    {
        LogAssertion(CheckedListBoxItemTexts::kSourcePath, kLineSelectCheckBoxLook);
        return 1;
    }
    return checkBox->SelectLook(look);
}

// The check box's look is tried only after the row's own look succeeded. Negative results from
// either become 0 after an assertion, and success becomes 1. For example, SelectLook returning -1
// skips the check box and yields 0.
QZRESULT LCheckedListBoxItem::SelectLookWithCheckBox(std::int32_t look)
{
    QZRESULT result = SelectLook(look);
    if (result >= 0 && IsCreated() && mCheckBoxFollowsLook)
        result = SelectCheckBoxLook(look);
    if (result < 0)
    {
        LogAssertion(CheckedListBoxItemTexts::kSourcePath, kLineSelectLook);
        return 0;
    }
    return 1;
}

NotificationHandlerResultCode LCheckedListBoxItem::OnCheckBoxHoverConditionChange(
    const RCPtr<LNotificationDistributor>&, const ConstRCPtr<LNotification>& notification)
{
    const LConditionsParam* conditions =
        notification ? dynamic_cast<const LConditionsParam*>(notification->GetPayload().Get()) : nullptr;
    if (conditions == nullptr)
    {
        LogAssertion(CheckedListBoxItemTexts::kSourcePath, CheckedListBoxItemTexts::kLineHoverParam);
        return 0;
    }
    // Only the pointer-over bit is compared: old set and new clear means the pointer left the
    // check box, so the row drops its pointer-over state.
    const bool wasOver = (conditions->mOldConditions & kPointerOver) != 0;
    const bool isOver = (conditions->mNewConditions & kPointerOver) != 0;
    // A notification that leaves the bit unchanged is logged, and the row's pointer-over state is
    // cleared rather than kept.
    if (wasOver == isOver)
    {
        LogAssertion(CheckedListBoxItemTexts::kSourcePath, kLineHoverUnchanged);
        SetPointerOverDescendant(false);
        return 0;
    }
    SetPointerOverDescendant(isOver);
    return 0;
}

} // namespace QZ
