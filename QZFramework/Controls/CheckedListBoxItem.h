#pragma once
// QZ::LCheckedListBoxItem: the row of a checked list box: a list row with a check box child
// "checkBox" (a QZ::LButton) that shows the item's check state, or its icon in a list with icons.
// The row shows its hover look while the pointer is over its check box. Message thread only.

#include "QZFramework/Controls/Button.h"
#include "QZFramework/Controls/ListBoxItem.h"
#include "QZFramework/Notification/NotificationHandler.h"
#include "QZFramework/Notification/NotificationReceiveChain.h"
#include "QZFramework/Utilities/Graphics/Bitmap.h"

namespace QZ {

namespace CheckedListBoxItemTexts {
constexpr const char* kSourcePath = "QZFramework/Controls/CheckedListBoxItem";
constexpr const char* kCheckBoxName = "checkBox";
constexpr int kLineNoHandlerTable = 32;
constexpr int kLineCheckBoxHover = 34;
constexpr int kLineHoverParam = 45;
constexpr int kLineHoverUnchanged = 53;
constexpr int kLineSelectLook = 72;
constexpr int kLineSelectCheckBoxLook = 82;
// In the header.
constexpr int kLineBitmapNoCheckBox = 50;
constexpr int kLineNoCheckBox = 106;
} // namespace CheckedListBoxItemTexts

class LCheckedListBoxItem : public LListBoxItem
{
public:
    LCheckedListBoxItem(LControl* parent, const String& name);
    ~LCheckedListBoxItem() override;

    QZRESULT Initialize() override;
    QZ_NOTIFICATION_CHAIN_LEVEL(QZ::LCheckedListBoxItem, QZ::LControl, mCreated)

    // The child "checkBox" as a button; empty (asserted) when it is missing or of another class.
    RCPtr<LButton> GetCheckBox();
    void SetCheckBoxAutoToggle(bool autoToggle);
    // Sets the check box's value to 1 or 0.
    void SetCheckBoxValue(bool checked);
    // The bitmap the check box shows over every one of its looks, in place of their client parts
    // (an empty one removes it).
    void SetCheckBoxBitmap(const RCPtr<LBitmap>& bitmap);
    void ShowCheckBox(bool show);
    // The check box's SelectLook once the row is created; 1 before.
    QZRESULT SelectCheckBoxLook(std::int32_t look);
    // The row's own look, followed by the check box when it follows the row's look: 1, or 0
    // after an assertion when either failed.
    virtual QZRESULT SelectLookWithCheckBox(std::int32_t look);
    void SetCheckBoxFollowsLook(bool follows) { mCheckBoxFollowsLook = follows; }
    bool GetCheckBoxFollowsLook() const { return mCheckBoxFollowsLook; }

    NotificationHandlerResultCode OnCheckBoxHoverConditionChange(const RCPtr<LNotificationDistributor>& from,
                                                                 const ConstRCPtr<LNotification>& notification);

protected:
    RCPtr<LNotificationHandler<LCheckedListBoxItem>> mNotificationHandlerRCPtr;
    bool mCheckBoxFollowsLook = false;
};

} // namespace QZ
