#pragma once
// QZ::LCheckedComboBox: a combo box whose list is a checked list box. Its "checkBox" child shows
// the check state of the selected item, and its looks (14) add 7 to the combo box's look while at
// least one item is checked. Message thread only.

#include "QZFramework/Controls/ComboBox.h"

namespace QZ {

class LBitmap;
class LButton;
class LCheckedListBox;

namespace CheckedComboBoxTexts {
constexpr const char* kSourcePath = "QZFramework/Controls/CheckedComboBox";
constexpr const char* kHeaderPath = "QZFramework/Controls/CheckedComboBox";
constexpr int kLineNoCheckedList = 31;
constexpr int kLineNoHandler = 48;
constexpr int kLineRegisterCheck = 50;
constexpr int kLineLookWithoutList = 63;  // header: UpdateLook without the checked list
constexpr const char* kCheckBoxName = "checkBox";
// Looks added while any item is checked.
constexpr std::int32_t kCheckedLookOffset = 7;
// Over a list with more pictures than this the check box only shows the selected item's picture.
constexpr std::int32_t kMaxIconsWithLiveCheckBox = 3;
} // namespace CheckedComboBoxTexts

class LCheckedComboBox : public LComboBox
{
public:
    LCheckedComboBox(LControl* parent, const String& name);
    ~LCheckedComboBox() override;

    QZ_NOTIFICATION_CHAIN_LEVEL(QZ::LCheckedComboBox, QZ::LComboBox, mCreated)

    QZRESULT SetItemCount(std::int32_t count) override;
    std::int32_t SetSelectedIndex(std::int32_t index) override;
    QZRESULT UpdateLook() override;
    QZRESULT Initialize() override;
    QZRESULT PostInitialize() override;

    void SetCheckBoxFollowsLook(bool on) { mCheckBoxFollowsLook = on; }
    bool IsCheckBoxInert() const { return mCheckBoxInert; }
    const RCPtr<LCheckedListBox>& GetCheckedListBox() const { return mCheckedListBoxRCPtr; }

private:
    RCPtr<LButton> FindCheckBox() const;
    // Puts the picture (none: removes it) into every look of the check box, the highest first.
    static void ShowIcon(LButton& checkBox, const RCPtr<LBitmap>& icon);
    NotificationHandlerResultCode OnItemCheckChange(const RCPtr<LNotificationDistributor>& from,
                                                    const ConstRCPtr<LNotification>& notification);

    RCPtr<LNotificationHandler<LCheckedComboBox>> mNotificationHandlerRCPtr;
    RCPtr<LCheckedListBox> mCheckedListBoxRCPtr;
    bool mCheckBoxFollowsLook = false;
    bool mCheckBoxInert = false;
};

} // namespace QZ
