#pragma once
// QZ::LListBox: the framework's list control. It keeps a vector of item states (data object,
// value, display flags) and shows them through a few row controls (QZ::LListBoxItem) stamped from
// the "templateItem" of its skin and stacked from the top of its client area. Only as many rows
// exist as cover the visible height; scrolling re-binds the rows to other items, so a list of any
// length costs a fixed number of controls. It selects items by pointer and keyboard (single,
// multiple with modifier keys, or toggle), activates items, tells its clients at once, and works
// as the drop-down list of combo boxes and menus, where the selection follows the pointer.
//
// The checked list box, the popup menu and the tree view derive from it and keep richer item
// states through GetItemCount, GetItemState, InsertItemState, EraseItemState and SwapItems; all
// other operations reach the items only through those five.
//
// Out-of-range item indices assert and answer 0x80000003, 1, 0 or an empty value; nothing throws.
// Message thread only.
//
// Sources: Listbox.cpp (items, rows, widths and scrolling), ListboxSelection.cpp (selection,
// activation, pointer and keyboard input).

#include "QZFramework/ControlBase/Control.h"
#include "QZFramework/ControlBase/ControlDescriptor.h"
#include "QZFramework/ControlBase/KeyParam.h"
#include "QZFramework/ControlBase/PointParam.h"
#include "QZFramework/Controls/ListBoxItem.h"
#include "QZFramework/Controls/ScrollView.h"
#include "QZFramework/Notification/NotificationHandler.h"
#include "QZFramework/Notification/NotificationReceiveChain.h"
#include "QZFramework/System/KeyUtils.h"

#include <cstdint>
#include <vector>

namespace QZ {

namespace ListboxTexts {
constexpr const char* kSourcePath = "QZFramework/Controls/Listbox";
constexpr const char* kClassKey = "Framework.ListBox";
constexpr const char* kNoScrollClassKey = "Framework.listboxNoScroll";
constexpr const char* kTemplateName = "templateItem";
constexpr const char* kFixedRowFormat = "item%d";
constexpr const char* kRowNameFormat = "ItemControl%d";
constexpr const char* kItemParamPrefix = "ITEM.";
// The text a template row is measured with: it reaches above and below the font's box.
constexpr const char* kMeasureText = "{WXyg|}";
constexpr std::int32_t kDefaultItemHeight = 14;
// Assertion lines.
constexpr int kLineNoHandlerTable = 42;
constexpr int kLineFixedRowRegistration = 86; // 86 to 89, one per notification
constexpr int kLineItemHeight = 150;
constexpr int kLineSetItemCount = 226;
constexpr int kLineSortAll = 284; // in the header
constexpr int kLineGetItem = 293;
constexpr int kLineSetItemData = 304;
constexpr int kLineSetItem = 332;
constexpr int kLineUpdateItemRow = 355;
constexpr int kLineClearSelection = 543;
constexpr int kLineRemoveItem = 625;
constexpr int kLineRemoveCaretLeft = 632;
constexpr int kLineRemoveAnchorLeft = 633;
constexpr int kLineSelectLookRow = 687;
constexpr int kLineRemoveAllCount = 729; // 729 to 732: selected count, item count, caret, anchor
constexpr int kLineDuplicateItemParam = 761;
constexpr int kLineSetAlternate = 817;
constexpr int kLineSetSeparator = 851;
constexpr int kLineSetHoverRow = 863;
constexpr int kLineScrollTopHidden = 923;
constexpr int kLineScrollVisibleRows = 932;
constexpr int kLineItemRectNoRow = 1046;
constexpr int kLineDeferredNotTemplate = 1097;
constexpr int kLineDeferredTemplateFailed = 1105;
constexpr int kLineRowName = 1126;
constexpr int kLineRowPosition = 1130;
constexpr int kLineTopHidden = 1286;
constexpr int kLineMouseDownSender = 1315;
constexpr int kLineDropDownPressUnselected = 1343;
constexpr int kLineMouseDownParam = 1348;
constexpr int kLineMouseUp = 1368;
constexpr int kLineHoverNoItem = 1413;
constexpr int kLineButtonUpParam = 1454;
constexpr int kLineButtonUpNoParent = 1462;
constexpr int kLinePressInDropDown = 1489;
constexpr int kLinePressNoControl = 1490;
constexpr int kLinePressNoItem = 1496;
constexpr int kLinePressNoState = 1498;
constexpr int kLineRightPressInDropDown = 1576;
constexpr int kLineRightPressNoItem = 1583;
constexpr int kLineRightPressNoParam = 1585;
constexpr int kLineActivate = 1635;
constexpr int kLineRowIndex = 1694;
constexpr int kLineNotARow = 1742;
constexpr int kLineRowCopy = 1915;
constexpr int kLineRowCreate = 1918;
constexpr int kLineRowRegistration = 1920; // 1920 to 1923, one per notification
constexpr int kLineRowBind = 1934;
constexpr int kLineBindTopHidden = 1951;
constexpr int kLineRefresh = 2014;
constexpr int kLineSetItemValue = 2027;
constexpr int kLineGetItemValue = 2047;
constexpr int kLineRowTop = 2115;
constexpr int kLineRowBottom = 2127;
constexpr int kLineMeasure = 2135;
constexpr int kLineMeasureNoRow = 2146;
constexpr int kLineSetHidden = 2333;
constexpr int kLineIsHidden = 2357;
} // namespace ListboxTexts

class LListBox : public LScrollView
{
public:
    using ScrollBase = LScrollView;
    using ListItemState = LListBoxItem::ListItemState;

    LListBox(LControl* parent, const String& name);
    ~LListBox() override;

    QZ_NOTIFICATION_CHAIN_LEVEL(QZ::LListBox, QZ::LScrollView, mCreated)

    // --- creation and the control base ---
    QZRESULT Initialize() override;
    QZRESULT Destroy() override;
    QZRESULT ApplyDescriptor(const RCPtr<LControlDescriptor>& descriptor) override;
    QZRESULT AddChildControl(const RCPtr<LControl>& child, const RCPtr<LControlDescriptor>& descriptor) override;
    void EndBoundsChange() override;
    void OnScrollOffsetChanged(const PointT<double>& oldOffset, const PointT<double>& newOffset) override;
    void OnChildRectChanged(LControl* child) override;
    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;
    void OnChildRemoved(LControl* child, std::int32_t formerIndex) override;
    void OnScrollBarVisibilityChanged(std::int32_t axis) override;
    void OnLeftButtonUp(const RCPtr<LMouseButtonParam>& param) override;
    void OnMouseMoved(const RCPtr<LPointWithModifiersParam>& param) override;
    QZRESULT ProcessKey(const RCPtr<LKeyParam>& key) override;

    // --- the item storage, replaced together by derived classes ---
    virtual std::int32_t GetItemCount() const;
    // Ends out of range with an assertion and a shared empty state (never past the vector).
    virtual ListItemState& GetItemState(std::uint32_t index);
    virtual void InsertItemState(std::uint32_t index);
    // 0, or 0x80000003 out of range.
    virtual QZRESULT EraseItemState(std::uint32_t index);
    // Exchanges two item states whole; rows are not re-bound.
    virtual void SwapItems(std::uint32_t a, std::uint32_t b);

    // --- items ---
    virtual std::int32_t SetItemCount(std::int32_t count);
    virtual std::int32_t RemoveItem(std::uint32_t index);
    virtual QZRESULT RemoveAllItems();
    virtual QZRESULT SortAllItems();
    virtual QZRESULT SortItems(std::uint32_t start, std::uint32_t count);
    // Items are hidden only through this operation (it keeps the count of shown items).
    virtual QZRESULT SetItemHidden(std::uint32_t index, bool hidden);
    virtual std::int32_t IsItemSelectable(std::uint32_t) { return 1; }
    // Appends an item showing the text; its index.
    std::int32_t AddItem(const String& text);
    // Inserts an item with the state's data at the index (value and flags start cleared); the
    // index, or 0x80000003 past the end.
    std::int32_t InsertItem(std::uint32_t index, const ListItemState& state);
    QZRESULT SetItemText(std::uint32_t index, const String& text);
    QZRESULT SetItemData(std::uint32_t index, const RCPtr<LTaggableObject>& data);
    QZRESULT SetItem(std::uint32_t index, const RCPtr<LTaggableObject>& data, double value, bool alternate,
                     bool separator);
    // A copy of the item's state; out of range an empty state.
    ListItemState GetItem(std::uint32_t index);
    String GetItemText(std::uint32_t index);
    double GetItemValue(std::uint32_t index);
    QZRESULT SetItemValue(std::uint32_t index, double value);
    std::int32_t SetItemAlternate(std::uint32_t index, bool alternate);
    QZRESULT SetAllItemsAlternate(bool alternate);
    bool IsItemAlternate(std::uint32_t index);
    std::int32_t SetItemSeparator(std::uint32_t index, bool separator);
    bool IsItemSeparator(std::uint32_t index);
    bool IsItemHidden(std::uint32_t index);
    // The last item holding the object (or whose text equals the text); -1 when none.
    std::int32_t FindItemByData(const LTaggableObject* data);
    std::int32_t FindItemByText(const String& text, bool exact);
    // Items from the "ITEM.<n>" parameters. 0, or 0x80000003 without a parameter list.
    QZRESULT LoadItemsFromCreateParams(const RCPtr<LStringTable>& params);
    // Whether every public operation left the list where it was asked to be sorted.
    void SetAutoSort(bool autoSort) { mAutoSort = autoSort; }

    // --- rows and geometry ---
    QZRESULT ScrollItemIntoView(std::uint32_t index);
    QZRESULT SetDropDownMode(bool dropDown);
    bool IsDropDownMode() const { return mDropDownMode; }
    QZRESULT SetItemDragThreshold(std::int32_t pixels);
    RectT<double> GetItemRect(std::uint32_t index);
    RCPtr<LListBoxItem> GetItemControl(std::int32_t row);
    std::int32_t GetItemControlCount() const { return static_cast<std::int32_t>(mItemControls.size()); }
    QZRESULT SelectItemControlLook(std::uint32_t index, std::int32_t look);
    QZRESULT SetItemControlHover(std::uint32_t index, bool hover);
    void FitHeightToItems();
    QZRESULT UpdateClientExtent();
    QZRESULT RefreshItemControls(std::uint32_t first);
    QZRESULT EnsureItemControls();
    QZRESULT SetClientWidth(std::int32_t width);
    QZRESULT SetClientHeight(std::int32_t height);
    QZRESULT RecomputeWidestItem();
    QZRESULT SetWidestItemWidth(std::int32_t width);
    double GetItemControlTop(std::int32_t row);
    double GetItemControlBottom(std::int32_t row);
    virtual QZRESULT ApplyItemTemplate(const RCPtr<LControl>& templateControl);
    virtual QZRESULT AddItemControl();
    // 0 with the row that shows the item, 1 when no row shows it.
    virtual QZRESULT BindItemControl(std::uint32_t index, std::int32_t& row);
    // The row showing the item, or -1.
    virtual std::int32_t GetItemControlPosition(std::uint32_t index);
    // The item a row control shows, or -1.
    virtual std::int32_t GetItemIndexOfControl(const LControl* control);
    virtual std::int32_t MeasureItemWidth(std::uint32_t index);
    virtual std::int32_t GetContentHeight();
    // The item under a point of the list box, or -1.
    std::int32_t HitTestItem(const PointT<double>& point);
    std::int32_t CountFullyVisibleRows();
    bool IsNextRowPartlyVisible();
    std::int32_t GetItemHeight() const { return mItemHeight; }
    std::int32_t GetTopIndex() const { return mTopIndex; }
    std::int32_t GetWidestItemWidth() const { return mWidestItemWidth; }

    // --- shown (not hidden) items ---
    std::int32_t GetShownItemCount();
    std::int32_t GetRowOfItem(std::int32_t index);
    std::int32_t GetFirstShownItem();
    std::int32_t GetPreviousShownItem(std::int32_t index);
    std::int32_t GetNextShownItem(std::int32_t index);
    std::int32_t GetItemAtRowFromEnd(std::int32_t n);

    // --- selection ---
    // Selects first..last (last -1: first alone); first, or 0x80000003 out of range.
    std::int32_t SelectItem(std::int32_t first, std::int32_t last, bool exclusive);
    std::int32_t SelectItemByText(const String& text, std::int32_t after, bool exact);
    QZRESULT DeselectItem(std::uint32_t index);
    void ClearSelection();
    const std::vector<std::uint32_t>& GetSelectedIndices();
    void GetSelectedItems(std::vector<ListItemState>& out);
    std::int32_t GetSelectedCount() const { return mSelectedCount; }
    void ActivateItem(std::int32_t index);
    void SetMultipleSelection(bool multiple);
    bool IsMultipleSelection() const { return mMultipleSelection; }
    void SetSelectionMode(std::int32_t mode) { mSelectionMode = mode; }
    std::int32_t GetAnchorIndex() const { return mAnchorIndex; }
    std::int32_t GetCaretIndex() const { return mCaretIndex; }
    std::int32_t GetPressedIndex() const { return mPressedIndex; }
    virtual void OnSelectionChanged() {}
    virtual void OnItemActivated() {}

    // --- input ---
    // The list box's key table: 0 handled, 1 not.
    QZRESULT HandleKey(const KeyCode& key);
    // Drop-down mode: the pointer moved while the list box holds the capture with the left button
    // dragging, or the left button came up over it.
    void HandleDropDownPointerMove(const PointT<double>& point);
    void HandleDropDownButtonUp(const PointT<double>& point);

protected:
    // Handlers of every row's notifications.
    NotificationHandlerResultCode OnItemMouseDown(const RCPtr<LNotificationDistributor>& from,
                                                  const ConstRCPtr<LNotification>& notification);
    NotificationHandlerResultCode OnItemMouseUp(const RCPtr<LNotificationDistributor>& from,
                                                const ConstRCPtr<LNotification>& notification);
    NotificationHandlerResultCode OnItemLeftDragConditionChange(const RCPtr<LNotificationDistributor>& from,
                                                                const ConstRCPtr<LNotification>& notification);
    NotificationHandlerResultCode OnItemHoverConditionChange(const RCPtr<LNotificationDistributor>& from,
                                                             const ConstRCPtr<LNotification>& notification);
    // A press on a row as the selection rules need it: the point in list box coordinates.
    struct Press
    {
        PointT<double> point;
        std::uint32_t modifiers = 0;
        bool doubleClick = false;
    };
    Press ToPress(const LListBoxItem* row, const LMouseButtonParam& param) const;
    void HandleItemPress(LListBoxItem* row, const Press& press);
    void HandleItemRightPress(LListBoxItem* row, const LMouseButtonParam& param);
    // After the list scrolled under a press, the row now showing the pressed item takes the
    // capture, the pointer and the hover, so the pointer keeps its place within the row.
    // Moves the pointer to a screen point through the application object, when there is one.
    static void MovePointerTo(const PointT<int>& screenPoint);
    void HandOverPress(LListBoxItem* pressedRow, std::int32_t item, std::int32_t button, const PointT<double>& point);
    void DeliverItemConditions(LListBoxItem* row, const LConditionsParam* conditions, const char* id);
    // Registers the four row notifications; false when one failed (asserted at firstLine + n).
    void RegisterRow(const RCPtr<LListBoxItem>& row, int firstLine);
    void NotifySelectionChange();
    void UpdateItem(std::uint32_t index);
    // Stores one display flag and re-binds the item's row: 1, or 0 out of range (asserted at line).
    std::int32_t SetItemFlag(std::uint32_t index, bool ListItemState::*flag, bool value, int line);
    void UpdateDropDownHeight();
    bool IsInRange(std::uint32_t index) const { return static_cast<std::int64_t>(index) < GetItemCount(); }
    bool IsHiddenAt(std::int32_t index);
    // The item shown in row `row` counted from the top item (positions past the end count).
    std::int32_t ItemAtRow(std::int32_t row);
    // Steps from the top item to the next index past the end or not hidden.
    std::int32_t StepShown(std::int32_t index);
    // Shifts anchor, caret and pressed index for an item inserted at the index.
    void ShiftIndexesForInsert(std::int32_t index);
    bool TemplateExpandsHorizontally() const;
    // Rows sized by the list (the template's X size is "Self"): as wide as the widest item.
    bool IsSelfSizedRows() const;
    // Lays the self-sized rows from the content's left edge (see UpdateClientExtent).
    void PlaceSelfSizedRows();
    // The content coordinate below which no row is visible: the look's bottom, or the top of a
    // shown horizontal bar.
    double RowsVisibleBottom();
    // Sizes the list box so that its client area on the axis is `client` pixels.
    QZRESULT SetClientSize(std::int32_t axis, std::int32_t client);
    // The row control's rectangle; false for a row that does not exist (a missing control asserts).
    bool GetRowRect(std::int32_t row, int missingLine, RectT<double>& rect);
    // The sending row and its condition parameter when the row is enabled; false otherwise.
    static bool GetEnabledRowConditions(const RCPtr<LNotificationDistributor>& from,
                                        const ConstRCPtr<LNotification>& notification, LListBoxItem*& row,
                                        const LConditionsParam*& conditions);
    RectT<double> GetActiveLookRect() { return GetLookRect(-1); }
    // What the list box asks of its scroll view.
    void SwitchOffAutoClientExtent();
    void ScrollInWholeRows();
    double GetVerticalScrollBarWidth();
    // Hands a key to the horizontal (0) or vertical (1) scroll bar; false without that bar.
    bool PassKeyToScrollBar(std::int32_t axis, const KeyCode& key);

    RCPtr<LNotificationHandler<LListBox>> mNotificationHandlerRCPtr;
    std::int32_t mItemBaseWidth = 0;
    std::int32_t mWidestItemWidth = 0;
    std::vector<ListItemState> mItems;
    std::vector<std::uint32_t> mItemControls;
    RCPtr<LControlDescriptor> mTemplateDescriptor;
    std::int32_t mAnchorIndex = -1;
    std::int32_t mCaretIndex = -1;
    bool mMultipleSelection = false;
    std::int32_t mSelectionMode = 1;
    std::int32_t mPressedIndex = -1;
    bool mDropDownMode = false;
    bool mAutoSort = false;
    std::int32_t mItemHeight = ListboxTexts::kDefaultItemHeight;
    std::vector<std::uint32_t> mSelectedIndices;
    std::int32_t mSelectedCount = 0;
    std::int32_t mItemDragThreshold = 1;
    std::int32_t mTopIndex = 0;
    bool mFillingRows = false;
    bool mApplyingListDescriptor = false;
    bool mTemplateApplied = false;
    bool mBulkUpdate = false;
    // Items hidden through SetItemHidden (the only way to hide one), so that the content height
    // costs nothing per appended line.
    std::int32_t mHiddenCount = 0;
};

} // namespace QZ
