#pragma once
// QZ::LPopupMenu: a menu descriptor shown as a floating list: one row per item with its check mark
// and hot-key text, separators and disabled rows, and for items with sub-items a sub-menu that
// opens beside the row after the pointer rests on it. Choosing an item sends the item's command id
// (a notification id) with a QZ::LMenuActivationParam straight to the menu's command target. It
// serves as the context menu of controls, as the combo menu's drop-down and as the menus of the
// main menu bar. QZ::LMenuListBoxItem is its row. Message thread only.

#include "QZFramework/Controls/CheckedListBox.h"
#include "QZFramework/Controls/CheckedListBoxItem.h"
#include "QZFramework/Controls/MenuDescriptor.h"

#include <cstdint>

namespace QZ {

class LFont;
class LNotificationReceiver;

namespace PopupMenuTexts {
constexpr const char* kSourcePath = "QZFramework/Controls/PopupMenu";
constexpr int kLineNoHandler = 30;
constexpr int kLineSizing = 32;
constexpr int kLineEmptyMenu = 151;
constexpr int kLineSubMenuItem = 173;      // ShowSubMenu: the parent's item has no sub-items
constexpr int kLineNullItemState = 208;
constexpr int kLineNullTarget = 226;
constexpr int kLineTargetSet = 230;
constexpr int kLineNoMenu = 248;
constexpr int kLineNoRow = 252;
constexpr int kLineNoLastRow = 254;
constexpr int kLineNoHotKeyLabel = 265;
constexpr int kLineNoCheckBox = 269;
constexpr int kLineNullRebuildItem = 288;
constexpr int kLineNoParent = 320;
constexpr int kLineNotFocusable = 349;
constexpr int kLineNoCurrentItem = 408;
constexpr int kLineNoSubMenuOnActivate = 424;
constexpr int kLineNoSubMenuOnRight = 499;
constexpr int kLineNotMenuRow = 535;
constexpr int kLineNoHoverParam = 538;
constexpr int kLineRowLookup = 542;
constexpr int kLineNullHoverItem = 546;
constexpr int kLineNoCommandTarget = 588;
constexpr int kLineOpenWithoutSubItems = 658;
constexpr int kLineNoFactory = 669;
constexpr int kLineSubMenuCreate = 676;
constexpr int kLineRemoveSubMenu = 738;
constexpr int kLineBindNoRow = 813;
constexpr int kLineBindNullItem = 817;
constexpr int kLineBindEnable = 833;
constexpr int kLineBindNoFont = 846;
constexpr int kLineNotClosable = 879;
constexpr int kLineAlreadyClosing = 880;
constexpr int kLineTopWithoutParent = 892;
constexpr int kLineNoHotKeySource = 909;
constexpr int kLineNullUpdateItem = 982;
constexpr const char* kSubMenuName = "submenu";
constexpr const char* kHotKeyLabelName = "hotKeyLabel";
constexpr const char* kCheckBoxName = "checkBox";
// A sub-menu opens (or an open one closes) once the pointer rested this long on a row.
constexpr std::uint32_t kHoverDelayMilliseconds = 251;
// Room beside a row's label, check column and hot-key column.
constexpr std::int32_t kExtraRowWidth = 20;
} // namespace PopupMenuTexts

} // namespace QZ

namespace QZ {

// A row of a popup menu: a checked-list-box row with a "hotKeyLabel" for the hot-key text.
class LMenuListBoxItem : public LCheckedListBoxItem
{
public:
    LMenuListBoxItem(LControl* parent, const String& name);
    // The base's operation; its failures are its own assertions, the menu takes every look.
    QZRESULT SelectLookWithCheckBox(std::int32_t look) override;
};

class LPopupMenu : public LCheckedListBox
{
public:
    LPopupMenu(LControl* parent, const String& name);
    ~LPopupMenu() override;

    QZ_NOTIFICATION_CHAIN_LEVEL(QZ::LPopupMenu, QZ::LCheckedListBox, mCreated)

    // Shows a deep copy of the menu (hot-key texts filled in). 0x80000003 for null.
    QZRESULT SetMenu(const RCPtr<LMenuDescriptor>& menu);
    const RCPtr<LMenuDescriptor>& GetMenu() const { return mMenuDescriptorRCPtr; }
    // The receiver of chosen commands: 0x80000003 (asserted) for null, 0x80000008 (asserted) when
    // one is set already.
    QZRESULT SetCommandTarget(const RCPtr<LNotificationReceiver>& target);
    // The receiver itself, for targets that are not controls (the root window's queue).
    const RCPtr<LNotificationReceiver>& GetCommandTarget() const { return mCommandReceiverRCPtr; }
    // The updater whose control is asked about the items' enabled and checked states, handed on
    // to sub-menus. Without one set, the menu takes its owner's (the command target when it is a
    // control, else the nearest ancestor that is not a popup menu) on first use.
    void SetMenuItemUpdater(const RCPtr<LMenuItemUpdater>& updater) { mMenuItemUpdaterRCPtr = updater; }
    const RCPtr<LMenuItemUpdater>& GetMenuItemUpdater();
    // Places the popup at the root window's pointer inside the window and gives it the focus.
    QZRESULT ShowAtPointer();
    QZRESULT GetItemState(std::uint32_t index, MenuItemState& state) const;
    QZRESULT SetItemState(std::uint32_t index, const MenuItemState& state);
    // Asks the state control about every plain item; 0 without a menu or a control.
    QZRESULT UpdateItemStates();
    // Closes the whole menu chain: the top popup leaves its parent.
    QZRESULT Close();
    // Label width plus hot-key width plus the extra row width; 0 beyond the menu.
    virtual std::int32_t GetItemWidth(std::int32_t index);

    bool IsActive() const { return mClosesOnFocusChange && !mClosing; }
    bool IsClosing() const { return mClosing; }
    void SetClosesOnFocusChange(bool closes) { mClosesOnFocusChange = closes; }
    const RCPtr<LPopupMenu>& GetSubMenu() const { return mSubMenuRCPtr; }
    // Opens the sub-menu of the item; 0x80000003 when it has none.
    QZRESULT OpenSubMenu(std::int32_t index);
    // On a sub-menu popup: shows its parent's item's sub-items.
    QZRESULT ShowSubMenu(std::int32_t index);
    void CloseSubMenus();

    // --- control and list overrides ---
    QZRESULT SetFocus(bool forward = true) override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;
    QZRESULT ApplyDescriptor(const RCPtr<LControlDescriptor>& descriptor) override;
    QZRESULT RequestFocus(LControl* requester) override;
    void OnMouseMoved(const RCPtr<LPointWithModifiersParam>& param) override;
    // A release outside the popup over a row of another popup of its chain chooses that row.
    void OnLeftButtonUp(const RCPtr<LMouseButtonParam>& param) override;
    QZRESULT ProcessKey(const RCPtr<LKeyParam>& key) override;
    void ProcessIdle() override;
    QZRESULT Initialize() override;
    QZRESULT PostInitialize() override;
    void OnSelectionChanged() override;
    void OnItemActivated() override;
    QZRESULT AddItemControl() override;
    QZRESULT BindItemControl(std::uint32_t index, std::int32_t& row) override;
    // Separators count the separator height, the other rows the item height.
    std::int32_t GetContentHeight() override;
    // Only enabled items that are not separators can be chosen.
    std::int32_t IsItemSelectable(std::uint32_t index) override;
    // A popup menu's rows keep the menu's order: nothing is swapped.
    void SwapItems(std::uint32_t first, std::uint32_t second) override;

private:
    QZRESULT RebuildItems();
    QZRESULT FillHotKeyTexts(LMenuDescriptor& menu);
    void StartHoverTimer();
    void StopHoverTimer();
    void ExecuteItem(std::int32_t index);
    LPopupMenu* GetParentPopup() const;
    // The control the menu belongs to (see SetMenuItemUpdater), or null.
    LControl* GetOwnerControl();
    // The control that answers for the items: the updater's once the menu has one, else the owner.
    LControl* GetStateControl();
    // Under the root point: a menu title, or a popup of this menu chain (an open sub-menu of this
    // popup or one of its parents); null for anything else.
    LControl* FindChainTargetAt(const PointT<double>& rootPoint);
    void ApplySizing();
    // Hears the hover of every row (status texts).
    void RegisterRows();
    RCPtr<LFont> GetRowFont();
    RCPtr<LMenuItemDescriptor> GetMenuItem(std::int32_t index) const;
    NotificationHandlerResultCode OnRowHover(const RCPtr<LNotificationDistributor>& from,
                                             const ConstRCPtr<LNotification>& notification);

    RCPtr<LNotificationHandler<LPopupMenu>> mNotificationHandlerRCPtr;
    RCPtr<LMenuDescriptor> mMenuDescriptorRCPtr;
    RCPtr<LPopupMenu> mSubMenuRCPtr;
    RCPtr<LMenuDescriptor> mSubMenuDescriptorRCPtr;
    RCPtr<LNotificationReceiver> mCommandReceiverRCPtr;
    RCPtr<LMenuItemUpdater> mMenuItemUpdaterRCPtr;
    bool mIdleRequested = false;
    std::uint32_t mIdleStartMilliseconds = 0;
    bool mKeepOpenOnFocusChange = false;
    bool mClosesOnFocusChange = true;
    bool mClosing = false;
    std::int32_t mSeparatorHeight = 0;
    std::int32_t mSeparatorCount = 0;
    std::int32_t mExtraRowWidth = -1;
};

} // namespace QZ
