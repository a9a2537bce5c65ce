// The multi-column list box: columns found by number, rows across the columns, sorting by a
// header (without case, flipping), highlight and selection moving with their rows, hover shown
// across the columns, scrolling together with columns and headers kept in place, and bad indexes.
#include "ListFixture.h"

#include "QZFramework/Controls/MultiColumnListBox.h"

using namespace QZTest;
using QZ::LMultiColumnListBox;
using QZ::String;

namespace {

// Builds table controls from descriptors made in code, and reads a column's texts back, for the
// tests below.
class MultiColumnListBoxTest : public ListFixture
{
protected:
    // A table of the given column numbers, each 60 wide with 20-pixel rows, and `headers` headers.
    QZ::RCPtr<LMultiColumnListBox> MakeTable(std::vector<int> columns, int headers)
    {
        // The table is 300 x 80. Each number n adds a column skin named listboxNoScroll<n> at x 60
        // (n - 1), so n = 3 sits at x 120. The header buttons are named buttonColumnHeader1 up to
        // buttonColumnHeader<headers>.
        QZ::RCPtr<QZ::LControlDescriptor> table =
            ListDescriptor("Framework.listbox2ColumnSortable", "table", 300, 80, 1, nullptr);
        for (int n : columns)
        {
            QZ::RCPtr<QZ::LControlDescriptor> column = ListSkin("Framework.listboxNoScroll", 60, 80, 20);
            column->mName = String::Format("listboxNoScroll%d", n);
            column->mLayoutDescriptor->mPosition[0].mAbs = 60.0 * (n - 1);
            column->mParent = table.Get();
            table->mSubControls.Append(column);
        }
        for (int n = 1; n <= headers; ++n)
            ListDescriptor("Framework.Button", String::Format("buttonColumnHeader%d", n).GetCString(), 60, 10, 14,
                           table.Get());
        // May give a null pointer, so tests that need the table check it before use.
        return Make<LMultiColumnListBox>(table);
    }

    // Calls GetCellText with the column first and the row second, once for every row the table
    // reports.
    static std::vector<std::string> Column(LMultiColumnListBox& table, int column)
    {
        std::vector<std::string> texts;
        for (int r = 0; r < table.GetRowCount(); ++r)
            texts.push_back(table.GetCellText(column, r).GetCString());
        return texts;
    }
};

TEST_F(MultiColumnListBoxTest, ColumnsAreNumberedWithoutGaps)
{
    // Columns 1 and 3 without 2: only column 1 is counted, so a gap ends the numbering.
    QZ::RCPtr<LMultiColumnListBox> table = MakeTable({1, 3}, 0);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->GetColumnCount(), 1);
}

TEST_F(MultiColumnListBoxTest, HeadersMustMatchTheColumns)
{
    // Three columns but two headers: the recorder catches the assertion the table raises for the
    // mismatch.
    AssertionRecorder asserts;
    QZ::RCPtr<LMultiColumnListBox> table = MakeTable({1, 2, 3}, 2);
    EXPECT_TRUE(asserts.Fired("QZFramework/Controls/MultiColumnListBox", 91));
}

TEST_F(MultiColumnListBoxTest, HeaderClicksSortAscendingThenDescendingWithoutCase)
{
    QZ::RCPtr<LMultiColumnListBox> table = MakeTable({1, 2}, 2);
    ASSERT_EQ(table->GetColumnCount(), 2);
    // Rows start as (1, b), (2, A), (3, c), with c highlighted at row 2 and b selected at row 0.
    table->InsertRowTexts(0, {String("1"), String("b")});
    table->InsertRowTexts(1, {String("2"), String("A")});
    table->InsertRowTexts(2, {String("3"), String("c")});
    table->SetRowHighlighted(2, true); // c
    table->SetMultipleSelection(true);
    table->SelectRow(0, -1, true); // b

    QZ::RCPtr<QZ::LButton> header(dynamic_cast<QZ::LButton*>(table->FindChildByName(String("buttonColumnHeader2")).Get()));
    // The first click sorts on column 2 ascending, ignoring case, so A comes before b. Whole rows
    // move, so column 1 becomes 2, 1, 3. b moves to row 1 and takes the selection with it, also in
    // the column's own list; c stays at row 2 and keeps the highlight.
    header->DistributeNotification(QZ::LNotification::Create(QZ::NID_LEFT_CLICK));
    EXPECT_EQ(Column(*table, 1), (std::vector<std::string>{"A", "b", "c"}));
    EXPECT_EQ(Column(*table, 0), (std::vector<std::string>{"2", "1", "3"}));
    EXPECT_TRUE(table->IsRowHighlighted(2));
    EXPECT_FALSE(table->IsRowHighlighted(0));
    EXPECT_EQ(table->GetSelectedRows(), (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(table->GetColumn(1)->GetSelectedIndices(), (std::vector<std::uint32_t>{1}));

    // A second click on the same header flips the order to c, b, A: the highlight follows c to row
    // 0 while b stays selected at row 1.
    header->DistributeNotification(QZ::LNotification::Create(QZ::NID_LEFT_CLICK));
    EXPECT_EQ(Column(*table, 1), (std::vector<std::string>{"c", "b", "A"}));
    EXPECT_TRUE(table->IsRowHighlighted(0));
    EXPECT_EQ(table->GetSelectedRows(), (std::vector<std::uint32_t>{1}));
}

TEST_F(MultiColumnListBoxTest, SelectionAndHoverGoAcrossTheColumns)
{
    QZ::RCPtr<LMultiColumnListBox> table = MakeTable({1, 2}, 0);
    table->InsertRowTexts(0, {String("x"), String("y")});
    table->InsertRowTexts(1, {String("z"), String("w")});
    QZ::RCPtr<Listener> listener = Listen(table.Get(), {QZ::NID_SELECTION_CHANGE, QZ::NID_ITEM_ACTIVATED});

    // Selecting in column 2 becomes a table selection of row 1 and one selection change on the
    // table; an activation in column 1 reaches the table's listeners too.
    table->GetColumn(1)->SelectItem(1, -1, true);
    EXPECT_EQ(table->GetSelectedRows(), (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(listener->Count(QZ::NID_SELECTION_CHANGE), 1);
    table->GetColumn(0)->ActivateItem(1);
    EXPECT_EQ(listener->Count(QZ::NID_ITEM_ACTIVATED), 1);

    // The pointer over a cell of column 2 shows the hover look in the same row of column 1.
    auto report = [&](std::int32_t oldBits, std::int32_t newBits, std::int32_t look, bool over) {
        // Builds a hover-condition report from old and new condition bits, a look index and the
        // pointer-over flag, and sends it as if column 2's item reported it.
        QZ::RCPtr<QZ::LRefCountedObject> param(new QZ::LItemConditionsParam(oldBits, newBits, 0, 0, 0, look, over));
        table->GetColumn(1)->DistributeNotification(QZ::LNotification::Create(QZ::NID_ITEM_HOVER_CONDITION_CHANGE, param));
    };
    constexpr std::int32_t enabled = QZ::LControl::kEnabled;
    constexpr std::int32_t over = enabled | QZ::LControl::kHover | QZ::LControl::kPointerOver;
    // Row 0 of column 1: the cell whose look must mirror the hovered one.
    QZ::RCPtr<QZ::LListBoxItem> neighbour = table->GetColumn(0)->GetItemControl(0);
    // The pointer enters with look 1: the table records row 0 as hovered and the neighbour shows
    // the hover look.
    report(enabled, over, 1, true);
    EXPECT_EQ(table->GetHoveredRow(), 0);
    EXPECT_EQ(neighbour->GetActiveLookIndex(), QZ::LListBoxItem::kLookHover);
    // Another condition of the hovered cell: the same look in the neighbour.
    report(over, over | QZ::LControl::kCapture, 2, true);
    EXPECT_EQ(neighbour->GetActiveLookIndex(), QZ::LListBoxItem::kLookPressed);
    // The pointer leaves: there is no hovered row, shown as -1, and the neighbour returns to its
    // normal look.
    report(over, enabled, 0, false);
    EXPECT_EQ(table->GetHoveredRow(), -1);
    EXPECT_EQ(neighbour->GetActiveLookIndex(), QZ::LListBoxItem::kLookNormal);
}

TEST_F(MultiColumnListBoxTest, ColumnsAndHeadersKeepTheirPlaceWhileTheRowsScroll)
{
    QZ::RCPtr<LMultiColumnListBox> table = MakeTable({1, 2}, 2);
    ASSERT_TRUE(table);
    // Ten rows of 20 pixels in columns 80 high: only four fit, so the rows can scroll.
    for (int r = 0; r < 10; ++r)
        table->InsertRowTexts(r, {String::Format("a%d", r), String::Format("b%d", r)});
    std::vector<QZ::LControl*> parts = {table->GetColumn(0).Get(), table->GetColumn(1).Get()};
    for (const char* header : {"buttonColumnHeader1", "buttonColumnHeader2"})
        parts.push_back(table->FindChildByName(String(header)).Get());
    std::vector<double> tops;
    for (QZ::LControl* part : parts)
    {
        // Each part is docked vertically but not horizontally; its window y is recorded to compare
        // after scrolling.
        EXPECT_TRUE(part->GetLayout()->mPosition[1].mIsDocked) << part->GetName().GetCString();
        EXPECT_FALSE(part->GetLayout()->mPosition[0].mIsDocked) << part->GetName().GetCString();
        tops.push_back(part->GetRootOrigin().y);
    }

    // Scrolling the first column to the last row scrolls the table and the other column with it;
    // the columns and headers themselves stay where they stand, their rows show rows 6 to 9.
    EXPECT_EQ(table->GetColumn(0)->ScrollItemIntoView(9), 0);
    // Row 9 ends at 200 and the view is 80 high, so the offset is 200 - 80 = 120, six rows, which
    // puts row 6 at the top.
    EXPECT_EQ(table->GetScrollOffset().y, 120.0);
    EXPECT_EQ(table->GetColumn(1)->GetScrollOffset().y, 120.0);
    for (std::size_t i = 0; i < parts.size(); ++i)
        EXPECT_EQ(parts[i]->GetRootOrigin().y, tops[i]) << parts[i]->GetName().GetCString();
    EXPECT_EQ(RowTexts(*table->GetColumn(1))[0], "b6");

    // And back through the table's own offset.
    table->SetScrollOffset(QZ::PointT<double>(0, 40));
    EXPECT_EQ(table->GetColumn(0)->GetScrollOffset().y, 40.0);
    for (std::size_t i = 0; i < parts.size(); ++i)
        EXPECT_EQ(parts[i]->GetRootOrigin().y, tops[i]) << parts[i]->GetName().GetCString();
    EXPECT_EQ(RowTexts(*table->GetColumn(0))[0], "a2");
}

TEST_F(MultiColumnListBoxTest, BadIndexesAndListLengths)
{
    QZ::RCPtr<LMultiColumnListBox> table = MakeTable({1, 2, 3}, 0);
    // One row of three cells; every failing call below must leave it at one row.
    table->InsertRowTexts(0, {String("a"), String("b"), String("c")});
    const QZ::QZRESULT bad = static_cast<QZ::QZRESULT>(0x80000003);
    // A list of two texts for three columns is refused, as is inserting at row 2 while the table
    // holds one row.
    EXPECT_EQ(table->InsertRowTexts(0, {String("a"), String("b")}), bad);
    EXPECT_EQ(table->InsertRowTexts(2, {String("a"), String("b"), String("c")}), bad);
    // Column 3 is out of range for columns 0 to 2, and row 1 does not exist.
    EXPECT_EQ(table->SetCellText(3, 0, String("x")), bad);
    EXPECT_EQ(table->SetCellText(0, 1, String("x")), bad);
    EXPECT_EQ(table->RemoveRow(1), bad);
    // Reading a missing row gives an empty text, not a failure.
    EXPECT_STREQ(table->GetCellText(0, 5).GetCString(), "");
    EXPECT_EQ(table->GetRowCount(), 1);
    // Assigning and reading by cell string works on the last column, 2.
    EXPECT_EQ(table->AssignCellString(2, 0, String("changed")), 0);
    EXPECT_STREQ(table->GetCellString(2, 0).GetCString(), "changed");
    EXPECT_EQ(table->RemoveRow(0), 0);
    // On the now empty table this returns 1, unlike the 0 of the removal before.
    EXPECT_EQ(table->RemoveAllRows(), 1);
}

} // namespace
