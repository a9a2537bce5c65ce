// QZ::LMultiColumnListBox: columns found by name, rows across the columns, scrolling, hover and
// selection kept together, and sorting by a column.
#include "QZFramework/Controls/MultiColumnListBox.h"

#include "QZFramework/ControlBase/ConditionsParam.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/Exception.h"
#include "QZFramework/ObjectBase/WrapperStringable.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace QZ {

using namespace MultiColumnListBoxTexts;

namespace {

using MultiColumnListBoxTextItem = LWrapperStringable<String, &StringToString, LTaggableObject>;

// The rows' sort key: the row's index and its text, lowered once.
struct SortRow
{
    std::int32_t row;
    String lowered;
};

// qsort comparator over SortRow: byte-wise strcmp of the lowered texts, so case plays no part but
// letters and digits order by their character codes; rows with equal texts may come out in any
// order, since qsort is not stable.
int CompareAscending(const void* a, const void* b)
{
    return std::strcmp(static_cast<const SortRow*>(a)->lowered.GetCString(),
                       static_cast<const SortRow*>(b)->lowered.GetCString());
}

// Swaps the arguments, so the order is the exact reverse of CompareAscending's.
int CompareDescending(const void* a, const void* b)
{
    return CompareAscending(b, a);
}

} // namespace

LMultiColumnListBox::LMultiColumnListBox(LControl* parent, const String& name)
    : LPanel(parent, name)
{
}

LMultiColumnListBox::~LMultiColumnListBox() = default;

// Docks the part on axis 1, the vertical axis, so that the panel's vertical scrolling leaves it in
// place; a part whose placement can't be read (negative result) is left unchanged.
void LMultiColumnListBox::KeepVerticalPlace(LControl& part)
{
    LLayoutDescriptor::PositionSpec position;
    LLayoutDescriptor::SizeSpec size;
    if (part.GetAxisPlacement(1, position, size) < 0)
        return;
    position.mIsDocked = true;
    part.SetAxisPlacement(1, position, size);
}

// Finds the columns and headers by name, wires their notifications to this panel and checks that
// they match. Answers the base result when that failed, else 1, or 0 when there are headers but
// their count differs from the columns'.
QZRESULT LMultiColumnListBox::Initialize()
{
    const QZRESULT base = LPanel::Initialize();
    mNotificationHandlerRCPtr =
        RCPtr<LNotificationHandler<LMultiColumnListBox>>(new LNotificationHandler<LMultiColumnListBox>(this));
    // Without a handler table nothing can be registered; the arrays stay empty, and every later
    // method then treats the table as having no columns.
    if (!mNotificationHandlerRCPtr)
    {
        LogAssertion(MultiColumnListBoxTexts::kSourcePath, MultiColumnListBoxTexts::kLineNoHandlerTable);
        return base;
    }
    using Handler = LNotificationHandler<LMultiColumnListBox>::HandlerMethod;
    struct Binding
    {
        Handler method;
        const char* id;
    };
    // The five notifications every column sends here; the loop below adds them in this order, so
    // binding i asserts with kLineColumnRegistration + i.
    const Binding columnBindings[] = {
        {&LMultiColumnListBox::OnColumnItemHover, NID_ITEM_HOVER_CONDITION_CHANGE},
        {&LMultiColumnListBox::OnColumnSelectionChange, NID_SELECTION_CHANGE},
        {&LMultiColumnListBox::OnColumnPassOn, NID_ITEM_ACTIVATED},
        {&LMultiColumnListBox::OnColumnPassOn, NID_ITEM_DOUBLE_CLICKED},
        {&LMultiColumnListBox::OnColumnPassOn, NID_ITEM_RIGHT_CLICK},
    };
    // Columns are numbered from 1 and the search stops at the first missing name: with
    // "listboxNoScroll1", "2" and "4", only two columns are found.
    for (std::int32_t n = 1;; ++n)
    {
        RCPtr<LListBox> column(dynamic_cast<LListBox*>(FindChildByName(String::Format(kColumnFormat, n)).Get()));
        if (!column)
            break;
        mColumns.Append(column);
        KeepVerticalPlace(*column);
        const RCPtr<LNotificationDistributor> sender(column.Get());
        for (int i = 0; i < 5; ++i)
            if (mNotificationHandlerRCPtr->AddHandler(columnBindings[i].method, sender, columnBindings[i].id) < 0)
                LogAssertion(MultiColumnListBoxTexts::kSourcePath, kLineColumnRegistration + i);
        // Only the first column reports scrolling and extent changes; it is the one that leads the
        // others.
        if (n == 1)
        {
            if (mNotificationHandlerRCPtr->AddHandler(&LMultiColumnListBox::OnFirstColumnScroll, sender,
                                                      NID_SCROLL_OFFSET_CHANGE) < 0)
                LogAssertion(MultiColumnListBoxTexts::kSourcePath, kLineScrollRegistration);
            if (mNotificationHandlerRCPtr->AddHandler(&LMultiColumnListBox::OnFirstColumnExtent, sender,
                                                      NID_CLIENT_EXTENT_CHANGE) < 0)
                LogAssertion(MultiColumnListBoxTexts::kSourcePath, kLineExtentRegistration);
        }
    }
    // Headers are found the same way, and header n goes with column n (index n - 1).
    for (std::int32_t n = 1;; ++n)
    {
        RCPtr<LButton> header(dynamic_cast<LButton*>(FindChildByName(String::Format(kHeaderFormat, n)).Get()));
        if (!header)
            break;
        mHeaders.Append(header);
        KeepVerticalPlace(*header);
        if (mNotificationHandlerRCPtr->AddHandler(&LMultiColumnListBox::OnHeaderClick,
                                                  RCPtr<LNotificationDistributor>(header.Get()), NID_LEFT_CLICK) < 0)
            LogAssertion(MultiColumnListBoxTexts::kSourcePath, kLineHeaderRegistration);
    }
    QZRESULT result = 1;
    // Headers are optional, but when any exist there must be one per column: with three columns,
    // zero or three headers pass and two fail.
    if (!(mHeaders.GetCount() == 0) && mHeaders.GetCount() != mColumns.GetCount())
    {
        LogAssertion(MultiColumnListBoxTexts::kSourcePath, kLineHeaderCount);
        result = 0;
    }
    if ((mColumns.GetCount() == 0))
        LogAssertion(MultiColumnListBoxTexts::kSourcePath, kLineNoColumns);
    // One sort direction per column, all starting ascending, so a column's first sort is
    // ascending.
    mSortAscending.assign(mColumns.GetCount(), true);
    SetAutoClientExtent(0, 0, 0);
    SetUnitMode(1, kUnitLines);
    return base < 0 ? base : result;
}

// Runs after the children exist: fixes focus, line size, scroll ranges, row height limits and the
// client extent from the first column.
QZRESULT LMultiColumnListBox::PostInitialize()
{
    const QZRESULT base = LPanel::PostInitialize();
    if ((mColumns.GetCount() == 0))
        return base;
    // The first column takes the keyboard for the table.
    for (std::uint32_t i = 1; i < mColumns.GetCount(); ++i)
        mColumns[i]->SetNotFocusable(true);
    // One vertical scroll line of the panel is one item of the first column, so line scrolling
    // moves by whole rows.
    SetLineSize(1, mColumns[0]->GetItemHeight());
    UpdateScrollBarRanges();
    for (std::uint32_t k = 0; k < mColumns.GetCount(); ++k)
        if (const RCPtr<LListBox>& column = mColumns[k])
    {
        const RCPtr<LLayoutDescriptor>& layout = column->GetLayout();
        if (!layout)
            continue;
        LLayoutDescriptor::LimitSpec minimum = layout->mMinSize[1];
        // A column with no positive minimum height gets one item's height as its minimum, so it
        // never shrinks below a single row.
        if (minimum.mAbs <= 0.0)
            minimum.mAbs = column->GetItemHeight();
        column->SetAxisSizeLimits(1, minimum, layout->mMaxSize[1]);
    }
    UpdateClientExtent();
    return base;
}

// Drops every registration first, then the column and header references, and only then lets the
// panel destroy its children.
QZRESULT LMultiColumnListBox::Destroy()
{
    // The registrations at the columns and headers hold them: they end before the children go.
    if (mNotificationHandlerRCPtr)
    {
        // All seven ids are dropped from every column, including the scroll and extent ids that
        // only the first column registered.
        for (std::uint32_t k = 0; k < mColumns.GetCount(); ++k)
        if (const RCPtr<LListBox>& column = mColumns[k])
            for (const char* id : {NID_ITEM_HOVER_CONDITION_CHANGE, NID_SELECTION_CHANGE, NID_ITEM_ACTIVATED,
                                   NID_ITEM_DOUBLE_CLICKED, NID_ITEM_RIGHT_CLICK, NID_SCROLL_OFFSET_CHANGE,
                                   NID_CLIENT_EXTENT_CHANGE})
                UnregisterForNotification(RCPtr<LNotificationDistributor>(column.Get()), id);
        for (std::uint32_t k = 0; k < mHeaders.GetCount(); ++k)
            if (const RCPtr<LButton>& header = mHeaders[k])
            UnregisterForNotification(RCPtr<LNotificationDistributor>(header.Get()), NID_LEFT_CLICK);
    }
    mColumns.SetCount(0);
    mHeaders.SetCount(0);
    return LPanel::Destroy();
}

// ---------------------------------------------------------------- checks

bool LMultiColumnListBox::CheckRow(std::int32_t row, bool insertion, int line)
{
    // An insertion may name the slot after the last row: with 3 rows, 0 to 3 pass when inserting
    // and 0 to 2 otherwise. Any failure asserts with the caller's code.
    const std::int32_t count = GetRowCount();
    if (row < 0 || (insertion ? row > count : row >= count))
    {
        LogAssertion(MultiColumnListBoxTexts::kSourcePath, line);
        return false;
    }
    return true;
}

bool LMultiColumnListBox::CheckCell(std::int32_t column, std::int32_t row, int line)
{
    // Both indexes must name an existing cell; the row range comes from the first column.
    if (column < 0 || column >= GetColumnCount() || row < 0 || row >= GetRowCount())
    {
        LogAssertion(MultiColumnListBoxTexts::kSourcePath, line);
        return false;
    }
    return true;
}

bool LMultiColumnListBox::CheckTexts(std::size_t count, int line)
{
    // Row operations need exactly one entry per column, in column order.
    if (count != mColumns.GetCount())
    {
        LogAssertion(MultiColumnListBoxTexts::kSourcePath, line);
        return false;
    }
    return true;
}

template <class Step>
QZRESULT LMultiColumnListBox::ForEachColumn(int line, Step step)
{
    // Walks from the last column to the first. On a failure the columns after the failing one have
    // already taken the step and the ones before it have not, so the columns can then differ in
    // their rows.
    for (std::int32_t c = GetColumnCount() - 1; c >= 0; --c)
    {
        const QZRESULT result = step(*mColumns[static_cast<std::uint32_t>(c)], static_cast<std::size_t>(c));
        if (result < 0)
        {
            LogAssertion(MultiColumnListBoxTexts::kSourcePath, line);
            return result;
        }
    }
    return 0;
}

// ---------------------------------------------------------------- rows

std::int32_t LMultiColumnListBox::GetRowCount()
{
    // The first column's item count stands for the table's; the other columns are kept at the same
    // count by the row methods.
    if ((mColumns.GetCount() == 0))
    {
        LogAssertion(MultiColumnListBoxTexts::kSourcePath, kLineRowCount);
        return 0;
    }
    return mColumns[0]->GetItemCount();
}

QZRESULT LMultiColumnListBox::SetRowCount(std::int32_t count)
{
    // Every column gets the new count; the extent follows even when a column failed.
    const QZRESULT result =
        ForEachColumn(kLineSetRowCount, [&](LListBox& column, std::size_t) { return column.SetItemCount(count); });
    UpdateClientExtent();
    return result;
}

// Inserts texts[c] into column c at the same index, so each column grows by one. The result is 0
// or the first failure.
QZRESULT LMultiColumnListBox::InsertRow(std::int32_t row, const std::vector<RCPtr<LTaggableObject>>& texts)
{
    if (!CheckRow(row, true, kLineInsertRow) || !CheckTexts(texts.size(), kLineInsertRow + 5))
        return kResultInvalidArgument;
    const QZRESULT result = ForEachColumn(kLineInsertRow + 10, [&](LListBox& column, std::size_t c) {
        LListBoxItem::ListItemState state;
        state.mData = texts[c];
        return column.InsertItem(static_cast<std::uint32_t>(row), state);
    });
    UpdateClientExtent();
    return result;
}

QZRESULT LMultiColumnListBox::InsertRowTexts(std::int32_t row, const std::vector<String>& texts)
{
    if (!CheckRow(row, true, kLineInsertRowTexts) || !CheckTexts(texts.size(), kLineInsertRowTexts + 5))
        return kResultInvalidArgument;
    // Each string is wrapped in a MultiColumnListBoxTextItem; AssignCellString works only on cells
    // that hold one of these.
    std::vector<RCPtr<LTaggableObject>> wrapped;
    for (const String& text : texts)
        wrapped.emplace_back(new MultiColumnListBoxTextItem(text));
    return InsertRow(row, wrapped);
}

// Replaces the data of an existing row in every column; the row count stays the same, so the
// extent is not updated.
QZRESULT LMultiColumnListBox::SetRow(std::int32_t row, const std::vector<RCPtr<LTaggableObject>>& texts)
{
    if (!CheckRow(row, false, kLineSetRow) || !CheckTexts(texts.size(), kLineSetRow + 5))
        return kResultInvalidArgument;
    return ForEachColumn(kLineSetRow, [&](LListBox& column, std::size_t c) {
        return column.SetItemData(static_cast<std::uint32_t>(row), texts[c]);
    });
}

QZRESULT LMultiColumnListBox::SetRowTexts(std::int32_t row, const std::vector<String>& texts)
{
    if (!CheckRow(row, false, kLineSetRowTexts) || !CheckTexts(texts.size(), kLineSetRowTexts + 5))
        return kResultInvalidArgument;
    return ForEachColumn(kLineSetRowTexts, [&](LListBox& column, std::size_t c) {
        return column.SetItemText(static_cast<std::uint32_t>(row), texts[c]);
    });
}

// Touches one column only; the other columns' items in that row stay as they were.
QZRESULT LMultiColumnListBox::SetCell(std::int32_t column, std::int32_t row, const RCPtr<LTaggableObject>& text)
{
    if (!CheckCell(column, row, kLineSetCell))
        return kResultInvalidArgument;
    return mColumns[static_cast<std::uint32_t>(column)]->SetItemData(static_cast<std::uint32_t>(row), text);
}

QZRESULT LMultiColumnListBox::SetCellText(std::int32_t column, std::int32_t row, const String& text)
{
    if (!CheckCell(column, row, kLineSetCellText))
        return kResultInvalidArgument;
    return mColumns[static_cast<std::uint32_t>(column)]->SetItemText(static_cast<std::uint32_t>(row), text);
}

// A bad cell answers a default-built item state after the assertion.
LListBoxItem::ListItemState LMultiColumnListBox::GetCellEntry(std::int32_t column, std::int32_t row)
{
    if (!CheckCell(column, row, kLineCellEntry))
        return LListBoxItem::ListItemState();
    return mColumns[static_cast<std::uint32_t>(column)]->GetItem(static_cast<std::uint32_t>(row));
}

String LMultiColumnListBox::GetCellText(std::int32_t column, std::int32_t row)
{
    if (!CheckCell(column, row, kLineCellText))
        return String();
    return mColumns[static_cast<std::uint32_t>(column)]->GetItemText(static_cast<std::uint32_t>(row));
}

// Reads the same item text that GetCellText reads.
String LMultiColumnListBox::GetCellString(std::int32_t column, std::int32_t row)
{
    if (!CheckCell(column, row, kLineCellString))
        return String();
    return mColumns[static_cast<std::uint32_t>(column)]->GetItemText(static_cast<std::uint32_t>(row));
}

// Writes into the String held by the cell's wrapper object itself, rather than giving the item new
// data.
QZRESULT LMultiColumnListBox::AssignCellString(std::int32_t column, std::int32_t row, const String& text)
{
    if (!CheckCell(column, row, kLineAssignCell))
        return kResultInvalidArgument;
    LListBoxItem::ListItemState& state =
        mColumns[static_cast<std::uint32_t>(column)]->GetItemState(static_cast<std::uint32_t>(row));
    // The cast succeeds only for wrappers made by InsertRowTexts; data set through SetRow or
    // SetCell with another type ends in failure here.
    String* inside = dynamic_cast<MultiColumnListBoxTextItem*>(state.mData.Get());
    if (inside == nullptr)
    {
        LogAssertion(MultiColumnListBoxTexts::kSourcePath, kLineAssignCellNoText);
        return kResultFailed;
    }
    *inside = text;
    return 0;
}

// Answers the row count after removal (2 after removing one of 3 rows), or a negative result; a
// bad index answers kResultInvalidArgument.
std::int32_t LMultiColumnListBox::RemoveRow(std::int32_t row)
{
    if (!CheckRow(row, false, kLineRemoveRow))
        return kResultInvalidArgument;
    const QZRESULT result = ForEachColumn(kLineRemoveRowFailed, [&](LListBox& column, std::size_t) {
        return column.RemoveItem(static_cast<std::uint32_t>(row));
    });
    UpdateClientExtent();
    return result < 0 ? result : GetRowCount();
}

// Answers 1 or 0 instead of a result code.
QZRESULT LMultiColumnListBox::RemoveAllRows()
{
    const QZRESULT result =
        ForEachColumn(kLineRemoveAll, [&](LListBox& column, std::size_t) { return column.RemoveAllItems(); });
    UpdateClientExtent();
    return result < 0 ? 0 : 1;
}

// ---------------------------------------------------------------- selection and highlight

QZRESULT LMultiColumnListBox::SelectRow(std::int32_t row, std::int32_t anchor, bool exclusive)
{
    // Applies the same select, with the same anchor and exclusive flag, to every column. A
    // column's non-negative answer becomes 0, so the result is 0 or the first failure.
    if (!CheckRow(row, false, kLineRowCount))
        return kResultInvalidArgument;
    return ForEachColumn(kLineRowCount, [&](LListBox& column, std::size_t) {
        const std::int32_t result = column.SelectItem(row, anchor, exclusive);
        return result < 0 ? result : 0;
    });
}

QZRESULT LMultiColumnListBox::DeselectRow(std::int32_t row)
{
    if (!CheckRow(row, false, kLineRowCount))
        return kResultInvalidArgument;
    return ForEachColumn(kLineRowCount, [&](LListBox& column, std::size_t) {
        column.DeselectItem(static_cast<std::uint32_t>(row));
        return 0;
    });
}

void LMultiColumnListBox::ClearSelection()
{
    for (std::uint32_t k = 0; k < mColumns.GetCount(); ++k)
        if (const RCPtr<LListBox>& column = mColumns[k])
        column->ClearSelection();
}

// The caret of the first column is the current row. It answers -1 when there are no columns or the
// caret is not on an item, as with a caret of 0 in an empty table.
std::int32_t LMultiColumnListBox::GetCurrentRow()
{
    if ((mColumns.GetCount() == 0))
        return -1;
    const std::int32_t caret = mColumns[0]->GetCaretIndex();
    return caret < mColumns[0]->GetItemCount() ? caret : -1;
}

std::vector<std::uint32_t> LMultiColumnListBox::GetSelectedRows()
{
    // Only the first column is read, which relies on the selection handler having kept all columns
    // alike.
    return (mColumns.GetCount() == 0) ? std::vector<std::uint32_t>() : mColumns[0]->GetSelectedIndices();
}

void LMultiColumnListBox::SetMultipleSelection(bool multiple)
{
    for (std::uint32_t k = 0; k < mColumns.GetCount(); ++k)
        if (const RCPtr<LListBox>& column = mColumns[k])
        column->SetMultipleSelection(multiple);
}

// Highlight uses each column's alternate-item state, so the whole row shows the same look.
QZRESULT LMultiColumnListBox::SetRowHighlighted(std::int32_t row, bool highlighted)
{
    if (!CheckRow(row, false, kLineIsRowHighlighted))
        return kResultInvalidArgument;
    for (std::uint32_t k = 0; k < mColumns.GetCount(); ++k)
        if (const RCPtr<LListBox>& column = mColumns[k])
        column->SetItemAlternate(static_cast<std::uint32_t>(row), highlighted);
    return 0;
}

void LMultiColumnListBox::SetAllRowsHighlighted(bool highlighted)
{
    for (std::uint32_t k = 0; k < mColumns.GetCount(); ++k)
        if (const RCPtr<LListBox>& column = mColumns[k])
        column->SetAllItemsAlternate(highlighted);
}

// Reads the first column's state for the row.
bool LMultiColumnListBox::IsRowHighlighted(std::int32_t row)
{
    if ((mColumns.GetCount() == 0))
    {
        LogAssertion(MultiColumnListBoxTexts::kSourcePath, kLineIsRowHighlighted);
        return false;
    }
    return mColumns[0]->IsItemAlternate(static_cast<std::uint32_t>(row));
}

// ---------------------------------------------------------------- sorting

void LMultiColumnListBox::RegisterSelectionChanges(bool on, int line)
{
    // Adds or removes OnColumnSelectionChange on each column and throws through ThrowIfFailed on
    // any failure. Used in pairs around SortByColumn's own reselecting.
    for (std::uint32_t k = 0; k < mColumns.GetCount(); ++k)
        if (const RCPtr<LListBox>& column = mColumns[k])
    {
        const RCPtr<LNotificationDistributor> sender(column.Get());
        const QZRESULT result =
            on ? mNotificationHandlerRCPtr->AddHandler(&LMultiColumnListBox::OnColumnSelectionChange, sender,
                                                       NID_SELECTION_CHANGE)
               : mNotificationHandlerRCPtr->UnregisterHandler(sender, NID_SELECTION_CHANGE);
        ThrowIfFailed(result, MultiColumnListBoxTexts::kSourcePath, line);
    }
}

// Reorders all columns by one column's lowered texts, moving each row's data, highlight and
// selection together. Repeated calls on the same column flip the direction.
QZRESULT LMultiColumnListBox::SortByColumn(std::int32_t sortColumn)
{
    if (sortColumn < 0 || sortColumn >= GetColumnCount() || !mNotificationHandlerRCPtr)
        return kResultInvalidArgument;
    // Holds a reference to itself for the whole sort.
    RCPtr<LMultiColumnListBox> keep(this);
    LListBox& sorted = *mColumns[static_cast<std::uint32_t>(sortColumn)];
    const std::int32_t rows = GetRowCount();
    std::vector<SortRow> order;
    std::vector<bool> highlighted;
    order.reserve(static_cast<std::size_t>(rows));
    // Captures the keys and the highlight state from the sorted column before anything moves; the
    // highlight found there is then applied to every column.
    for (std::int32_t r = 0; r < rows; ++r)
    {
        order.push_back(SortRow{r, String::ToLower(sorted.GetItemText(static_cast<std::uint32_t>(r)))});
        highlighted.push_back(sorted.IsItemAlternate(static_cast<std::uint32_t>(r)));
    }
    const std::vector<std::uint32_t> selected = sorted.GetSelectedIndices();
    // Marks rows by their old index: a selection of {0, 2} in 4 rows gives true, false, true,
    // false.
    std::vector<bool> wasSelected(static_cast<std::size_t>(rows), false);
    for (std::uint32_t r : selected)
        wasSelected[r] = true;

    // With the selection handler off, clearing and reselecting below does not echo between the
    // columns or send one notification per item.
    RegisterSelectionChanges(false, kLineSortUnregister);
    ClearSelection();
    const bool ascending = mSortAscending[static_cast<std::size_t>(sortColumn)];
    if (!order.empty())
        std::qsort(order.data(), order.size(), sizeof(SortRow), ascending ? &CompareAscending : &CompareDescending);
    // The direction flips after each sort: ascending now, descending on the next call for this
    // column.
    mSortAscending[static_cast<std::size_t>(sortColumn)] = !ascending;

    for (std::uint32_t k = 0; k < mColumns.GetCount(); ++k)
        if (const RCPtr<LListBox>& column = mColumns[k])
    {
        // Each column's data is copied out before any row is overwritten, because the rows are
        // rewritten in place. Example: texts "b", "A", "c" sort ascending to old rows 1, 0, 2, so
        // new row 0 takes old row 1's data.
        RCPtrArray<LTaggableObject, 1u, 0u> texts;
        for (std::int32_t r = 0; r < rows; ++r)
            texts.Append(column->GetItemState(static_cast<std::uint32_t>(r)).mData);
        for (std::int32_t r = 0; r < rows; ++r)
        {
            const SortRow& source = order[static_cast<std::size_t>(r)];
            column->SetItemData(static_cast<std::uint32_t>(r), texts[static_cast<std::uint32_t>(source.row)]);
            column->SetItemAlternate(static_cast<std::uint32_t>(r), highlighted[static_cast<std::size_t>(source.row)]);
            if (wasSelected[static_cast<std::size_t>(source.row)])
                column->SelectItem(r, -1, false);
        }
    }
    RegisterSelectionChanges(true, kLineSortRegister);
    return 0;
}

// ---------------------------------------------------------------- layout and scrolling

RectT<double> LMultiColumnListBox::GetClientRect()
{
    // The visible area is the first column's position and height, as wide as the panel minus the
    // first value of GetScrollBarThickness.
    if ((mColumns.GetCount() == 0))
        return RectT<double>();
    const RectT<double>& first = mColumns[0]->GetRect();
    return RectT<double>(first.x, first.y, mRect.width - GetScrollBarThickness().first, first.height);
}

void LMultiColumnListBox::UpdateClientExtent()
{
    if ((mColumns.GetCount() == 0))
        return;
    // Width reaches the right edge of the last column and height is the first column's content: a
    // last column at x 200 and width 120 gives a width of 320.
    const RectT<double>& last = mColumns[mColumns.GetCount() - 1]->GetRect();
    SetClientExtent(last.x + last.width, mColumns[0]->GetClientExtent().y);
}

void LMultiColumnListBox::OnChildRectChanged(LControl* child)
{
    LPanel::OnChildRectChanged(child);
    // Only the last column's rect can change the extent's width, so only its moves update the
    // extent.
    if (!(mColumns.GetCount() == 0) && child == mColumns[mColumns.GetCount() - 1].Get())
        UpdateClientExtent();
}

// Moves every column to the panel's new vertical offset while each column keeps its own horizontal
// offset.
void LMultiColumnListBox::OnScrollOffsetChanged(const PointT<double>& oldOffset, const PointT<double>& newOffset)
{
    if ((mColumns.GetCount() == 0) || !mNotificationHandlerRCPtr)
    {
        LPanel::OnScrollOffsetChanged(oldOffset, newOffset);
        return;
    }
    RCPtr<LMultiColumnListBox> keep(this);
    auto scrollColumns = [&] {
        for (std::uint32_t k = 0; k < mColumns.GetCount(); ++k)
        if (const RCPtr<LListBox>& column = mColumns[k])
            column->SetScrollOffset(PointT<double>(column->GetScrollOffset().x, newOffset.y));
        LPanel::OnScrollOffsetChanged(oldOffset, newOffset);
    };
    // The first column's report of the offset it is given must not come back as a scroll request.
    const RCPtr<LNotificationDistributor> first(mColumns[0].Get());
    // The suspension is taken only while the handler is registered; otherwise the columns are
    // scrolled directly.
    if (mNotificationHandlerRCPtr->HasHandler(first, NID_SCROLL_OFFSET_CHANGE) != 0)
    {
        LNotificationHandler<LMultiColumnListBox>::ScopedSuspension quiet(mNotificationHandlerRCPtr, first,
                                                                           NID_SCROLL_OFFSET_CHANGE);
        scrollColumns();
    }
    else
    {
        scrollColumns();
    }
}

// ---------------------------------------------------------------- handlers

NotificationHandlerResultCode LMultiColumnListBox::OnColumnItemHover(const RCPtr<LNotificationDistributor>& from,
                                                                     const ConstRCPtr<LNotification>& notification)
{
    // Mirrors the hover state of one column's item onto the same row in every other column and
    // keeps mHoveredRow. Hover tracking must be 1 for any of this to run.
    if (mHoverTracking != 1 || (mColumns.GetCount() == 0))
        return 1;
    std::uint32_t sender = 0;
    // Finds which column sent the notification; one that is not in mColumns is asserted and
    // ignored.
    while (sender < mColumns.GetCount() && mColumns[sender].Get() != from.Get())
        ++sender;
    if (sender == mColumns.GetCount())
    {
        LogAssertion(MultiColumnListBoxTexts::kSourcePath, kLineHoverSender);
        return 1;
    }
    const LItemConditionsParam* param =
        notification ? dynamic_cast<const LItemConditionsParam*>(notification->GetPayload().Get()) : nullptr;
    if (param == nullptr)
    {
        LogAssertion(MultiColumnListBoxTexts::kSourcePath, MultiColumnListBoxTexts::kLineHoverParam);
        return 1;
    }
    RCPtr<LMultiColumnListBox> keep(this);
    const bool wasHover = (param->mOldConditions & kHover) != 0;
    const bool isHover = (param->mNewConditions & kHover) != 0;
    const std::uint32_t item = static_cast<std::uint32_t>(param->mItemIndex);
    for (std::uint32_t k = 0; k < mColumns.GetCount(); ++k)
    {
        LListBox& column = *mColumns[k];
        if (k == sender)
            continue;
        // A hover starts on the other columns only when the pointer is over the item and stops
        // whenever the sender's hover ends. A change that keeps the hover as it was passes on only
        // the active look.
        if (isHover && !wasHover)
        {
            if (param->mPointerOver)
                column.SetItemControlHover(item, true);
        }
        else if (!isHover && wasHover)
            column.SetItemControlHover(item, false);
        else
            column.SelectItemControlLook(item, param->mActiveLook);
    }
    if (isHover && !wasHover && param->mPointerOver)
        mHoveredRow = param->mItemIndex;
    else if (!isHover && wasHover)
        mHoveredRow = -1;
    return 1;
}

// Copies the sending column's selection to every other column, then reports one selection change
// from the table itself.
NotificationHandlerResultCode LMultiColumnListBox::OnColumnSelectionChange(
    const RCPtr<LNotificationDistributor>& from, const ConstRCPtr<LNotification>&)
{
    // The select calls below make the other columns report too; this flag turns those reports away
    // so that they don't copy the selection again.
    if (mSyncingSelection)
        return 1;
    LListBox* source = dynamic_cast<LListBox*>(from.Get());
    if (source == nullptr)
        return 1;
    // A selection made in one column is the selection of the rows: the others follow it.
    RCPtr<LMultiColumnListBox> keep(this);
    mSyncingSelection = true;
    const std::vector<std::uint32_t> selected = source->GetSelectedIndices();
    for (std::uint32_t k = 0; k < mColumns.GetCount(); ++k)
        if (const RCPtr<LListBox>& column = mColumns[k])
    {
        if (column.Get() == source)
            continue;
        column->ClearSelection();
        for (std::uint32_t row : selected)
            column->SelectItem(static_cast<std::int32_t>(row), -1, false);
    }
    mSyncingSelection = false;
    DeliverNow(NID_SELECTION_CHANGE);
    return 1;
}

// Sends the column's activation and click notifications again from the table under the same id, so
// listeners watch the table rather than its columns.
NotificationHandlerResultCode LMultiColumnListBox::OnColumnPassOn(const RCPtr<LNotificationDistributor>&,
                                                                  const ConstRCPtr<LNotification>& notification)
{
    if (notification)
        DeliverNow(notification->GetId());
    return 1;
}

// The first column scrolled on its own, for instance through the keyboard; the panel takes its
// offset, and OnScrollOffsetChanged then carries it to the other columns.
NotificationHandlerResultCode LMultiColumnListBox::OnFirstColumnScroll(const RCPtr<LNotificationDistributor>&,
                                                                       const ConstRCPtr<LNotification>&)
{
    if (!(mColumns.GetCount() == 0))
        SetScrollOffset(mColumns[0]->GetScrollOffset());
    return 1;
}

// The first column's content or line size changed: line size, scroll ranges and extent are taken
// from it again.
NotificationHandlerResultCode LMultiColumnListBox::OnFirstColumnExtent(const RCPtr<LNotificationDistributor>&,
                                                                       const ConstRCPtr<LNotification>&)
{
    if ((mColumns.GetCount() == 0))
        return 1;
    SetLineSize(1, mColumns[0]->GetLineSize(1));
    UpdateScrollBarRanges();
    UpdateClientExtent();
    return 1;
}

NotificationHandlerResultCode LMultiColumnListBox::OnHeaderClick(const RCPtr<LNotificationDistributor>& from,
                                                                 const ConstRCPtr<LNotification>&)
{
    // The header's index is the column it sorts; when headers exist, Initialize checked that there
    // is one per column.
    for (std::uint32_t c = 0; c < mHeaders.GetCount(); ++c)
        if (mHeaders[c].Get() == from.Get())
            SortByColumn(static_cast<std::int32_t>(c));
    return 1;
}

} // namespace QZ
