#pragma once
// QZ::LCheckedListBox: a list box whose rows (QZ::LCheckedListBoxItem) carry a check box. Every
// item has a check state and an icon besides the list item state. A click on a row's check box
// either toggles the item's check state and reports "NID_ITEM_CHECK_CHANGE" (automatic checking,
// the default) or only reports "NID_ITEM_CHECKBOX_CLICKED" and leaves the decision to the client.
// A checked list box whose skin gives it a fourth look shows icons: the bitmaps of that look's
// parts go to the items in turn, and the check boxes only display them. The popup menu and the
// tree view derive from it. Message thread only.

#include "QZFramework/Controls/CheckedListBoxItem.h"
#include "QZFramework/Controls/IndexedDataParam.h"
#include "QZFramework/Controls/Listbox.h"
#include "QZFramework/Utilities/Graphics/Bitmap.h"
#include "QZFramework/Utilities/Storage/ConstRCPtrArray.h"

#include <vector>

namespace QZ {

namespace CheckedListBoxTexts {
constexpr const char* kSourcePath = "QZFramework/Controls/CheckedListBox";
constexpr const char* kClassKey = "Framework.CheckedListBox";
constexpr const char* kIconsClassKey = "Framework.ListBoxWithIcons";
constexpr std::int32_t kIconLook = 3;
constexpr int kLineNoHandlerTable = 28;
constexpr int kLineIconPartWithoutBitmap = 42;
constexpr int kLineIsItemChecked = 59;
constexpr int kLineSetItemChecked = 67;
constexpr int kLineAutoCheckNoCheckBox = 116;
constexpr int kLineAutoCheckRemoveClick = 120;
constexpr int kLineAutoCheckAddValue = 121;
constexpr int kLineAutoCheckRemoveValue = 125;
constexpr int kLineAutoCheckAddClick = 126;
constexpr int kLineSetItemIcon = 153;
constexpr int kLineValueChangeWrongMode = 173;
constexpr int kLineValueChangeNoSender = 176;
constexpr int kLineValueChangeNoItem = 179;
constexpr int kLineValueChangeNoParam = 182;
constexpr int kLineClickWrongMode = 199;
constexpr int kLineClickNoSender = 202;
constexpr int kLineClickNoItem = 205;
constexpr int kLineClickNoParam = 208;
constexpr int kLineBindNoRow = 233;
constexpr int kLineBindNoCheckBox = 241;
constexpr int kLineBindPastEndNoCheckBox = 268;
constexpr int kLineNewRowMissing = 292;
constexpr int kLineNewRowNoCheckBox = 298;
constexpr int kLineNewRowValueHandler = 302;
constexpr int kLineNewRowClickHandler = 306;
constexpr int kLineCheckedRow = 317;
} // namespace CheckedListBoxTexts

class LCheckedListBox : public LListBox
{
public:
    // A list item with its check state and its own icon.
    struct CheckedListItemState : ListItemState
    {
        bool mChecked = false;
        RCPtr<LBitmap> mIcon; // used when the list box has no icon list
    };

    LCheckedListBox(LControl* parent, const String& name);
    ~LCheckedListBox() override;

    QZRESULT Initialize() override;
    QZRESULT Destroy() override;
    QZ_NOTIFICATION_CHAIN_LEVEL(QZ::LCheckedListBox, QZ::LListBox, mCreated)

    // --- the item storage ---
    std::int32_t GetItemCount() const override;
    ListItemState& GetItemState(std::uint32_t index) override;
    void InsertItemState(std::uint32_t index) override;
    QZRESULT EraseItemState(std::uint32_t index) override;
    void SwapItems(std::uint32_t a, std::uint32_t b) override;
    std::int32_t SetItemCount(std::int32_t count) override;
    QZRESULT AddItemControl() override;
    QZRESULT BindItemControl(std::uint32_t index, std::int32_t& row) override;

    // --- own virtual operations ---
    virtual void SetAutoCheck(bool autoCheck);
    virtual void RecountCheckedItems();
    // Out of range: an assertion and a shared empty state.
    virtual CheckedListItemState& GetCheckedItemState(std::uint32_t index);

    // --- operations ---
    bool IsItemChecked(std::uint32_t index);
    void SetItemChecked(std::uint32_t index, bool checked);
    std::int32_t GetCheckedCount() const { return mCheckedCount; }
    // The icon list's entry (index modulo its length) when there is one, else the item's own.
    RCPtr<LBitmap> GetItemIcon(std::uint32_t index);
    // 0, or 0x80000008 out of range. Kept in the item state whether or not rows exist yet.
    QZRESULT SetItemIcon(std::uint32_t index, const RCPtr<LBitmap>& bitmap);
    void SetCheckBoxesFollowItemLook(bool follow);
    // The check boxes neither take the pointer nor change their look (icon display).
    void SetCheckBoxesInert(bool inert);
    bool AreCheckBoxesInert() const { return mCheckBoxesInert; }
    bool IsAutoCheck() const { return mAutoCheck; }
    bool IsIconMode() const { return mIcons.GetCount() != 0; }
    // How many pictures the skin's icon look holds (0 without icon mode).
    std::int32_t GetIconCount() const { return static_cast<std::int32_t>(mIcons.GetCount()); }
    RCPtr<LCheckedListBoxItem> GetCheckedItemControl(std::int32_t row);

    NotificationHandlerResultCode OnCheckBoxValueChange(const RCPtr<LNotificationDistributor>& from,
                                                        const ConstRCPtr<LNotification>& notification);
    NotificationHandlerResultCode OnCheckBoxClicked(const RCPtr<LNotificationDistributor>& from,
                                                    const ConstRCPtr<LNotification>& notification);

protected:
    // The list box's binding of the row's text and value, then its check box: the state (no
    // change reported while binding), the icon and its visibility.
    void BindCheckBox(std::uint32_t index, std::int32_t row);
    // The item a check box's row shows and a parameter with its value; false (asserted at the
    // lines given) when the sender or the item is missing.
    bool ReadCheckBoxNotification(const RCPtr<LNotificationDistributor>& from, int noSenderLine, int noItemLine,
                                  std::int32_t& item, double& value);
    void ReportCheckBox(std::int32_t item, double value, const char* id);
    // Binds (or unbinds) the check box's handler for the check mode: value changes with automatic
    // checking, clicks without. The tree view binds its own handlers instead.
    virtual QZRESULT BindCheckBoxHandler(const RCPtr<LButton>& checkBox, bool autoCheck);
    virtual QZRESULT UnbindCheckBoxHandler(const RCPtr<LButton>& checkBox, bool autoCheck);

    RCPtr<LNotificationHandler<LCheckedListBox>> mNotificationHandlerRCPtr;
    std::vector<CheckedListItemState> mCheckedItems;
    bool mCheckBoxesFollowItemLook = false;
    bool mCheckBoxesInert = false;
    bool mAutoCheck = true;
    std::int32_t mCheckedCount = 0;
    ConstRCPtrArray<LBitmap, 1u, 0u> mIcons;
};

} // namespace QZ
