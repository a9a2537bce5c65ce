#pragma once
// QZ::LMultiColumnListBox: a table shown as a row of list boxes, one per column ("listboxNoScroll1",
// "listboxNoScroll2", ...), that scroll, hover, select and sort together, with an optional header
// button per column ("buttonColumnHeader1", ...) that sorts the table by that column, ascending and
// descending in turn. It is a panel and scrolls as a whole; its client extent is the width of the
// columns and the height of the first column's content. A row is the items with one index across
// all columns. Row operations check their indexes and answer 0x80000003 for bad ones. Message
// thread only.

#include "QZFramework/Controls/Button.h"
#include "QZFramework/Controls/Listbox.h"
#include "QZFramework/Controls/Panel.h"
#include "QZFramework/Utilities/Storage/RCPtrArray.h"

#include <cstdint>
#include <vector>

namespace QZ {

namespace MultiColumnListBoxTexts {
constexpr const char* kSourcePath = "QZFramework/Controls/MultiColumnListBox";
constexpr const char* kClassKey = "Framework.listbox2ColumnSortable";
constexpr const char* kColumnFormat = "listboxNoScroll%d";
constexpr const char* kHeaderFormat = "buttonColumnHeader%d";
constexpr int kLineNoHandlerTable = 28;
constexpr int kLineColumnRegistration = 39; // 39 to 43: hover, selection, activated, double click, right click
constexpr int kLineScrollRegistration = 48;
constexpr int kLineExtentRegistration = 49;
constexpr int kLineHeaderRegistration = 74;
constexpr int kLineHeaderCount = 91;
constexpr int kLineNoColumns = 94;
constexpr int kLineRowCount = 172;
constexpr int kLineSetRowCount = 180;
constexpr int kLineInsertRow = 194;      // 194, 199, 204: row, texts, a column failed
constexpr int kLineInsertRowTexts = 218; // 218, 223, 228
constexpr int kLineCellEntry = 240;
constexpr int kLineCellText = 250;
constexpr int kLineSetRow = 262;      // 262, 267
constexpr int kLineSetRowTexts = 284; // 284, 289
constexpr int kLineSetCell = 304;
constexpr int kLineSetCellText = 314;
constexpr int kLineCellString = 324;
constexpr int kLineAssignCell = 335;
constexpr int kLineAssignCellNoText = 341;
constexpr int kLineRemoveRow = 349;
constexpr int kLineRemoveRowFailed = 356;
constexpr int kLineRemoveAll = 377;
constexpr int kLineIsRowHighlighted = 451;
constexpr int kLineHoverSender = 625;
constexpr int kLineHoverParam = 628;
constexpr int kLineSortUnregister = 725;
constexpr int kLineSortRegister = 768;
} // namespace MultiColumnListBoxTexts

class LMultiColumnListBox : public LPanel
{
public:
    LMultiColumnListBox(LControl* parent, const String& name);
    ~LMultiColumnListBox() override;

    QZRESULT Initialize() override;
    QZRESULT PostInitialize() override;
    QZRESULT Destroy() override;
    void OnScrollOffsetChanged(const PointT<double>& oldOffset, const PointT<double>& newOffset) override;
    void OnChildRectChanged(LControl* child) override;
    RectT<double> GetClientRect() override;
    QZ_NOTIFICATION_CHAIN_LEVEL(QZ::LMultiColumnListBox, QZ::LPanel, mCreated)

    // --- rows ---
    std::int32_t GetColumnCount() const { return static_cast<std::int32_t>(mColumns.GetCount()); }
    const RCPtr<LListBox>& GetColumn(std::int32_t column) { return mColumns[static_cast<std::uint32_t>(column)]; }
    std::int32_t GetRowCount();
    QZRESULT SetRowCount(std::int32_t count);
    QZRESULT InsertRow(std::int32_t row, const std::vector<RCPtr<LTaggableObject>>& texts);
    QZRESULT InsertRowTexts(std::int32_t row, const std::vector<String>& texts);
    QZRESULT SetRow(std::int32_t row, const std::vector<RCPtr<LTaggableObject>>& texts);
    QZRESULT SetRowTexts(std::int32_t row, const std::vector<String>& texts);
    QZRESULT SetCell(std::int32_t column, std::int32_t row, const RCPtr<LTaggableObject>& text);
    QZRESULT SetCellText(std::int32_t column, std::int32_t row, const String& text);
    LListBoxItem::ListItemState GetCellEntry(std::int32_t column, std::int32_t row);
    String GetCellText(std::int32_t column, std::int32_t row);
    // The string inside the cell's text object; AssignCellString replaces it in place without
    // re-binding the row.
    String GetCellString(std::int32_t column, std::int32_t row);
    QZRESULT AssignCellString(std::int32_t column, std::int32_t row, const String& text);
    // The new row count, or a failure.
    std::int32_t RemoveRow(std::int32_t row);
    // 1, or 0 after an assertion when a column failed.
    QZRESULT RemoveAllRows();

    // --- selection and highlight across the columns ---
    QZRESULT SelectRow(std::int32_t row, std::int32_t anchor, bool exclusive);
    QZRESULT DeselectRow(std::int32_t row);
    void ClearSelection();
    std::int32_t GetCurrentRow();
    std::vector<std::uint32_t> GetSelectedRows();
    void SetMultipleSelection(bool multiple);
    QZRESULT SetRowHighlighted(std::int32_t row, bool highlighted);
    void SetAllRowsHighlighted(bool highlighted);
    bool IsRowHighlighted(std::int32_t row);
    std::int32_t GetHoveredRow() const { return mHoveredRow; }

    // Sorts the rows by the column's texts, without case, ascending and descending in turn.
    QZRESULT SortByColumn(std::int32_t column);

    // Handlers of the columns' and headers' notifications.
    NotificationHandlerResultCode OnColumnItemHover(const RCPtr<LNotificationDistributor>& from,
                                                    const ConstRCPtr<LNotification>& notification);
    NotificationHandlerResultCode OnColumnSelectionChange(const RCPtr<LNotificationDistributor>& from,
                                                          const ConstRCPtr<LNotification>& notification);
    NotificationHandlerResultCode OnColumnPassOn(const RCPtr<LNotificationDistributor>& from,
                                                 const ConstRCPtr<LNotification>& notification);
    NotificationHandlerResultCode OnFirstColumnScroll(const RCPtr<LNotificationDistributor>& from,
                                                      const ConstRCPtr<LNotification>& notification);
    NotificationHandlerResultCode OnFirstColumnExtent(const RCPtr<LNotificationDistributor>& from,
                                                      const ConstRCPtr<LNotification>& notification);
    NotificationHandlerResultCode OnHeaderClick(const RCPtr<LNotificationDistributor>& from,
                                                const ConstRCPtr<LNotification>& notification);

protected:
    // Whether the row (insertion: up to the count) and the column exist; asserts at the line.
    bool CheckRow(std::int32_t row, bool insertion, int line);
    bool CheckCell(std::int32_t column, std::int32_t row, int line);
    bool CheckTexts(std::size_t count, int line);
    // Runs the step on every column from the last; the first failure ends it (asserted at line).
    template <class Step>
    QZRESULT ForEachColumn(int line, Step step);
    void UpdateClientExtent();
    void RegisterSelectionChanges(bool on, int line);
    // Docks a column or header on the vertical axis: the panel's vertical scrolling does not move
    // it, since the columns scroll their own rows in step with the panel and the headers stay on top.
    static void KeepVerticalPlace(LControl& part);

    RCPtr<LNotificationHandler<LMultiColumnListBox>> mNotificationHandlerRCPtr;
    RCPtrArray<LListBox, 1u, 0u> mColumns;
    RCPtrArray<LButton, 1u, 0u> mHeaders;
    std::vector<bool> mSortAscending;
    std::int32_t mHoverTracking = 1;
    std::int32_t mHoveredRow = -1;
    bool mSyncingSelection = false;
};

} // namespace QZ
