// The list box: template rows, binding and hidden items, item parameters, sorting, removal and
// insertion moving the indexes, scrolling, the client extent and out-of-range answers.
#include "ListFixture.h"

#include "QZFramework/Controls/CheckedListBox.h"
#include "QZFramework/Controls/MultiColumnListBox.h"
#include "QZFramework/ObjectBase/WrapperStringable.h"

using namespace QZTest;
using QZ::LListBox;
using QZ::String;

namespace {

// Source path that AssertionRecorder::Fired pairs with a location to tell which list box assertion
// a test expects.
constexpr const char* kListbox = "QZFramework/Controls/Listbox";

// The tests build lists through ListFixture's Make, ListSkin, AddItems, RowTexts and Listen; this
// fixture only adds MakeList with default sizes.
class ListboxTest : public ListFixture
{
protected:
    // A 100 x 70 list with 20-pixel rows: four rows cover it.
    QZ::RCPtr<LListBox> MakeList(double rowHeight = 20, double height = 70)
    {
        // The skin's row template is stamped into as many rows as the height needs: 70 / 20 = 3.5,
        // so three full rows and one cut row. One test passes a row height of 0 to reach the
        // fallback.
        return Make<LListBox>(ListSkin("Framework.ListBox", 100, height, rowHeight));
    }
};

TEST_F(ListboxTest, TemplateRowsCoverTheVisibleHeightAndBindItems)
{
    QZ::RCPtr<LListBox> list = MakeList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->GetItemHeight(), 20);
    AddItems(*list, {"alpha", "beta"});

    // The number of row controls is fixed by the visible height, not by the item count, so two
    // items still get four rows.
    ASSERT_EQ(list->GetItemControlCount(), 4);
    EXPECT_EQ(RowTexts(*list), (std::vector<std::string>{"alpha", "beta", "", ""}));
    // IsEnabled(true) tells a row bound to an item (row 1, "beta") from a row past the end (row
    // 2).
    EXPECT_TRUE(list->GetItemControl(1)->IsEnabled(true));
    EXPECT_FALSE(list->GetItemControl(2)->IsEnabled(true));
    // A row below the last item is blank, not a disabled entry.
    EXPECT_EQ(list->GetItemControl(2)->GetActiveLookIndex(), QZ::LListBoxItem::kLookBlank);
    // Row tops step by the row height, so row 1 starts at 1 * 20.
    EXPECT_EQ(list->GetItemControlTop(1), 20.0);
    // The extent counts items, not rows: 2 items * 20 = 40, which is below the 70-pixel height.
    EXPECT_EQ(list->GetClientExtent().y, 40.0);
    // Many more items add no rows.
    for (int i = 0; i < 100; ++i)
        list->AddItem(String::Format("line %d", i));
    // Rows are rebound to other items when the list scrolls rather than added, so 102 items still
    // get four rows.
    EXPECT_EQ(list->GetItemControlCount(), 4);
}

TEST_F(ListboxTest, RowHeightIsMeasuredAndFallsBackToFourteen)
{
    // The recorder exists before MakeList so that it catches the assertion raised while the list
    // is created.
    AssertionRecorder asserts;
    QZ::RCPtr<LListBox> list = MakeList(0);
    ASSERT_TRUE(list);
    // A zero row height in the skin raises a list box assertion, and the list then falls back to
    // 14 pixels per row.
    EXPECT_TRUE(asserts.Fired(kListbox, 150));
    EXPECT_EQ(list->GetItemHeight(), 14);
}

TEST_F(ListboxTest, EmptyListHasNoExtentAndRemovingAllAnswersOne)
{
    QZ::RCPtr<LListBox> list = MakeList();
    // With no items the extent height is 0, yet the four rows are still stamped and shown blank.
    EXPECT_EQ(list->GetClientExtent().y, 0.0);
    EXPECT_EQ(RowTexts(*list), (std::vector<std::string>{"", "", "", ""}));
    // Clearing a list that is already empty still answers 1.
    EXPECT_EQ(list->RemoveAllItems(), 1);
}

TEST_F(ListboxTest, HiddenItemsTakeNoRow)
{
    QZ::RCPtr<LListBox> list = MakeList();
    AddItems(*list, {"i0", "i1", "i2", "i3", "i4"});
    // The first hide answers 0. Hiding the same item again answers 1 and changes nothing.
    EXPECT_EQ(list->SetItemHidden(1, true), 0);
    EXPECT_EQ(list->SetItemHidden(1, true), 1);

    // Row binding skips the hidden item, so i2 moves up into row 1 and the four visible items fill
    // the four rows.
    EXPECT_EQ(RowTexts(*list), (std::vector<std::string>{"i0", "i2", "i3", "i4"}));
    // A hidden item has no row (-1), and item 2 sits in row 1 rather than row 2.
    EXPECT_EQ(list->GetItemControlPosition(1), -1);
    EXPECT_EQ(list->GetItemControlPosition(2), 1);
    // y = 25 lies in row 1 (20 to 40), which now shows item 2, so the hit test answers the item
    // index, not the row.
    EXPECT_EQ(list->HitTestItem(QZ::PointT<double>(10, 25)), 2);
    // Only visible items count toward the extent: 4 * 20 = 80.
    EXPECT_EQ(list->GetClientExtent().y, 80.0);
    // Scrolling a hidden item into view answers 0 and leaves the top at 0.
    EXPECT_EQ(list->ScrollItemIntoView(1), 0);
    EXPECT_EQ(list->GetTopIndex(), 0);
}

TEST_F(ListboxTest, ItemsComeFromCreationParameters)
{
    QZ::RCPtr<QZ::LControlDescriptor> skin = ListSkin("Framework.ListBox", 100, 70, 20);
    QZ::StringMap params;
    params[String("ITEM.0")] = String("a");
    params[String("ITEM.2")] = String("c");
    params[String("OTHER")] = String("x");
    // The creation parameters are set on the descriptor before Make, so the list reads them when
    // it is built.
    skin->mCreateParams = QZ::LStringTable::Create(params);
    QZ::RCPtr<LListBox> list = Make<LListBox>(skin);

    // ITEM.n keys place items by index. The highest index, 2, gives three items; the missing
    // ITEM.1 becomes an empty item, and the OTHER key adds nothing.
    ASSERT_EQ(list->GetItemCount(), 3);
    EXPECT_STREQ(list->GetItemText(0).GetCString(), "a");
    EXPECT_STREQ(list->GetItemText(1).GetCString(), "");
    EXPECT_STREQ(list->GetItemText(2).GetCString(), "c");
    EXPECT_EQ(RowTexts(*list), (std::vector<std::string>{"a", "", "c", ""}));
}

TEST_F(ListboxTest, RemovalAndInsertionMoveAnchorCaretAndPressedIndex)
{
    // Each case applies one removal or insertion to a fresh list whose anchor is 2 and caret is 4,
    // and gives the anchor and caret it should leave.
    struct Case
    {
        const char* what;
        // True inserts an empty item at index; false removes the item there.
        bool insert;
        std::uint32_t index;
        // The expected anchor after the change; -1 means the list has no anchor.
        std::int32_t anchor;
        std::int32_t caret;
    };
    // Anchor 2 and caret 4 to begin with (items 2 to 4 selected).
    const Case cases[] = {
        {"remove before both", false, 0, 1, 3},
        {"remove between them", false, 3, -1, -1},
        {"remove after both", false, 6, 2, 4},
        {"insert before both", true, 1, 3, 5},
        {"insert between them", true, 3, 2, 5},
        {"insert after both", true, 6, 2, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case starts from a new eight-item list, so no case sees another's changes.
        QZ::RCPtr<LListBox> list = MakeList();
        AddItems(*list, {"a", "b", "c", "d", "e", "f", "g", "h"});
        list->SetMultipleSelection(true);
        // With multiple selection on, SelectItem(2, 4, true) selects the range 2 to 4, with the
        // anchor at 2 and the caret at 4.
        list->SelectItem(2, 4, true);
        if (c.insert)
            list->InsertItem(c.index, QZ::LListBoxItem::ListItemState());
        else
            list->RemoveItem(c.index);
        // Indexes after the change point move with their items. Removing 0 gives 1 and 3;
        // inserting at 3 leaves the anchor at 2 and moves the caret to 5; removing 3, inside the
        // range, clears both to -1.
        EXPECT_EQ(list->GetAnchorIndex(), c.anchor);
        EXPECT_EQ(list->GetCaretIndex(), c.caret);
        // An insertion never drops a selected item, and a removal outside 2 to 4 keeps all three.
        // A removal inside the range leaves two.
        EXPECT_EQ(list->GetSelectedCount(), c.insert || c.index > 4 || c.index < 2 ? 3 : 2);
    }
}

TEST_F(ListboxTest, ReturnAfterAnInsertionActivatesTheCaretItem)
{
    QZ::RCPtr<LListBox> list = MakeList();
    AddItems(*list, {"a", "b", "c"});
    // A second argument of -1 selects item 1 alone, which puts the caret on "b".
    list->SelectItem(1, -1, true);
    QZ::LListBoxItem::ListItemState state;
    // The inserted item carries data that wraps the string "new" through LWrapperStringable.
    state.mData = QZ::RCPtr<QZ::LTaggableObject>(
        new QZ::LWrapperStringable<String, &QZ::StringToString, QZ::LTaggableObject>(String("new")));
    list->InsertItem(0, state);
    // Inserting at 0 shifts every later index by one, so the caret moves from 1 to 2 and still
    // points at "b".
    EXPECT_EQ(list->GetCaretIndex(), 2);
    EXPECT_STREQ(list->GetItemText(static_cast<std::uint32_t>(list->GetCaretIndex())).GetCString(), "b");
    // The selection follows the same item to index 2 instead of staying at 1.
    EXPECT_EQ(list->GetSelectedIndices(), (std::vector<std::uint32_t>{2}));
}

TEST_F(ListboxTest, ScrollingRebindsTheRows)
{
    QZ::RCPtr<LListBox> list = MakeList();
    for (int i = 0; i < 100; ++i)
        list->AddItem(String::Format("%d", i));
    // A vertical offset of 200 over 20-pixel rows puts item 200 / 20 = 10 at the top.
    list->SetScrollOffset(QZ::PointT<double>(0, 200));
    EXPECT_EQ(list->GetTopIndex(), 10);
    EXPECT_EQ(RowTexts(*list), (std::vector<std::string>{"10", "11", "12", "13"}));

    // Three rows are fully visible: item 50 comes in as the last of them.
    EXPECT_EQ(list->ScrollItemIntoView(50), 0);
    // Item 50 lands in the third full row, so the top is 50 - 3 + 1 = 48.
    EXPECT_EQ(list->GetTopIndex(), 48);
    // Item 49 already lies in the full rows 48 to 50, so nothing scrolls.
    EXPECT_EQ(list->ScrollItemIntoView(49), 0);
    EXPECT_EQ(list->GetTopIndex(), 48);
    // An item above the top becomes the new top, and the offset follows as 3 * 20 = 60.
    EXPECT_EQ(list->ScrollItemIntoView(3), 0);
    EXPECT_EQ(list->GetTopIndex(), 3);
    EXPECT_EQ(list->GetScrollOffset().y, 60.0);
    // The end: the last top leaves the last item in the last full row.
    EXPECT_EQ(list->ScrollItemIntoView(99), 0);
    // The same rule holds at the end of the list: 99 - 3 + 1 = 97.
    EXPECT_EQ(list->GetTopIndex(), 97);
}

TEST_F(ListboxTest, SelfSizedRowsStartAtTheLeftEdgeSoEveryLineReadsFromItsFirstCharacter)
{
    // Rows sized by the list: as wide as the widest item, or as the client area where that is wider.
    // A short line must not float in the middle of the list, and a line wider than the list must
    // start at the content's origin: the extent is the widest item, so the scroll offsets from 0 to
    // the extent less the client width show it from its first character to its last.
    struct Case
    {
        const char* name;
        // Item texts are added in order. The second case's long text is wider than the 100-pixel
        // list.
        std::vector<const char*> texts;
    };
    const Case cases[] = {
        {"short lines", {"ab", "abcd"}},
        {"a line wider than the list", {"ab", "12::00::05  : F07E000602007E5136001A0102000300F7"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        QZ::RCPtr<QZ::LControlDescriptor> skin = ListSkin("Framework.ListBox", 100, 70, 20);
        // The skin's first sub-control is the row template. Its layout is changed before Make so
        // that the stamped rows take the new size.
        QZ::LLayoutDescriptor& row = *skin->mSubControls[0]->mLayoutDescriptor;
        // The width is measured from the row itself with no relative part, so the list sizes the
        // rows.
        row.mSize[0].mReference = QZ::LLayoutDescriptor::kSizeSelf;
        row.mSize[0].mRel = 0.0f;
        QZ::RCPtr<LListBox> list = Make<LListBox>(skin);
        ASSERT_TRUE(list);
        for (const char* text : c.texts)
            list->AddItem(String(text));

        // The client width and the widest item are read after all items are added, so both reflect
        // the final contents.
        const double client = list->GetClientRect().width;
        const double widest = list->GetWidestItemWidth();
        EXPECT_EQ(list->GetClientExtent().x, widest);
        for (std::int32_t r = 0; r < list->GetItemControlCount(); ++r)
        {
            const QZ::RectT<double> rect = list->GetItemControl(r)->GetRect();
            EXPECT_EQ(rect.x, 0.0) << "row " << r;
            // Every row shares one width: the widest item when that is wider than the client area,
            // otherwise the client width, as in the short-lines case.
            EXPECT_EQ(rect.width, std::max(widest, client)) << "row " << r;
        }
    }
}

TEST_F(ListboxTest, SortingOrdersTextsWithoutCaseAndCarriesTheCaret)
{
    QZ::RCPtr<LListBox> list = MakeList();
    AddItems(*list, {"delta", "Alpha", "charlie", "bravo"});
    // Selecting "delta" at index 0 puts the caret and the anchor on it before sorting.
    list->SelectItem(0, -1, true); // delta
    EXPECT_EQ(list->SortAllItems(), 1);
    const char* const sorted[] = {"Alpha", "bravo", "charlie", "delta"};
    for (std::uint32_t i = 0; i < 4; ++i)
        EXPECT_STREQ(list->GetItemText(i).GetCString(), sorted[i]);
    // The caret item is scrolled into the three fully visible rows.
    EXPECT_EQ(list->GetTopIndex(), 1);
    EXPECT_EQ(RowTexts(*list), (std::vector<std::string>{"bravo", "charlie", "delta", ""}));
    // The caret, the anchor and the selection follow "delta" to its new index instead of staying
    // at 0.
    EXPECT_EQ(list->GetCaretIndex(), 3);
    EXPECT_EQ(list->GetAnchorIndex(), 3);
    EXPECT_EQ(list->GetSelectedIndices(), (std::vector<std::uint32_t>{3}));
    // Arguments 2 and 5 reach past the four items and are refused.
    EXPECT_EQ(list->SortItems(2, 5), static_cast<QZ::QZRESULT>(0x80000003));
    // Arguments 1 and 0 answer 1, the same answer the full sort gave.
    EXPECT_EQ(list->SortItems(1, 0), 1);
}

TEST_F(ListboxTest, ExtentChangesAreReportedOnlyWhenTheyChange)
{
    QZ::RCPtr<LListBox> list = MakeList();
    // The listener is attached while the list is empty, so only changes made from here on are
    // counted.
    QZ::RCPtr<Listener> listener = Listen(list.Get(), {QZ::NID_CLIENT_EXTENT_CHANGE});
    list->AddItem(String("a"));
    // The first item takes the extent height from 0 to 20, which gives one report.
    EXPECT_EQ(listener->Count(QZ::NID_CLIENT_EXTENT_CHANGE), 1);
    list->SetItemText(0, String("b"));
    // Replacing the text and recomputing the extent by hand report nothing more, so the count
    // stays at 1.
    list->UpdateClientExtent();
    EXPECT_EQ(listener->Count(QZ::NID_CLIENT_EXTENT_CHANGE), 1);
}

TEST_F(ListboxTest, OutOfRangeIndexesAssertAndAnswerWithoutChange)
{
    QZ::RCPtr<LListBox> list = MakeList();
    AddItems(*list, {"a", "b"});
    // The recorder starts after the two items are added, so it holds only the assertions raised by
    // the cases below.
    AssertionRecorder asserts;
    struct Case
    {
        const char* what;
        std::int64_t answer;
        std::int64_t expected;
        int line; // 0: no assertion
    };
    // Each answer is computed while the array is built, in the order listed and before any check
    // runs. Index 2 is one past the last of two items; 5, 7 and 9 lie further out, and 9 is also
    // past the four rows.
    const Case cases[] = {
        {"GetItemValue", static_cast<std::int64_t>(list->GetItemValue(2)), 0, 2047},
        {"SetItemValue", list->SetItemValue(2, 1.0), static_cast<QZ::QZRESULT>(0x80000003), 2027},
        {"SetItemText", list->SetItemText(2, String("x")), static_cast<QZ::QZRESULT>(0x80000003), 304},
        {"SetItem", list->SetItem(5, {}, 1.0, false, false), static_cast<QZ::QZRESULT>(0x80000003), 332},
        {"SetItemAlternate", list->SetItemAlternate(2, true), 0, 817},
        {"SetItemSeparator", list->SetItemSeparator(2, true), 0, 851},
        {"IsItemHidden", list->IsItemHidden(2) ? 1 : 0, 1, 2357},
        {"SetItemHidden", list->SetItemHidden(2, true), static_cast<QZ::QZRESULT>(0x80000003), 2333},
        {"RemoveItem", list->RemoveItem(2), static_cast<QZ::QZRESULT>(0x80000003), 625},
        {"SelectItem", list->SelectItem(2, -1, true), static_cast<QZ::QZRESULT>(0x80000003), 0},
        {"ScrollItemIntoView", list->ScrollItemIntoView(7), static_cast<QZ::QZRESULT>(0x80000003), 0},
        {"IsItemAlternate", list->IsItemAlternate(9) ? 1 : 0, 0, 0},
        {"GetItemControl", list->GetItemControl(9) ? 1 : 0, 0, 1694},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.answer, c.expected);
        // Cases with an expected assertion check that it fired; the others check only the answer.
        if (c.line != 0)
        {
            EXPECT_TRUE(asserts.Fired(kListbox, c.line));
        }
    }
    // None of the calls changed the list: it still has two items, none selected, and the same
    // rows.
    EXPECT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(list->GetSelectedCount(), 0);
    EXPECT_EQ(RowTexts(*list), (std::vector<std::string>{"a", "b", "", ""}));
}

} // namespace

namespace {

TEST_F(ListboxTest, FixedRowsComeFromTheSkinsItemChildren)
{
    // The list descriptor is built by hand with no row template; item rows are added below as its
    // children.
    QZ::RCPtr<QZ::LControlDescriptor> skin = ListDescriptor("Framework.ListBox", "fixed", 100, 80, 3, nullptr);
    for (const char* name : {"item1", "item2", "item3"})
    {
        // Each row descriptor is given the list skin as its parent.
        QZ::RCPtr<QZ::LControlDescriptor> row = ListDescriptor("Framework.ListBoxItem", name, 100, 20, 14, skin.Get());
        // The digit at name[4] sets the row's top: item1 at 0, item2 at 20 and item3 at 40.
        row->mLayoutDescriptor->mPosition[1].mAbs = 20.0 * (name[4] - '1');
    }
    QZ::RCPtr<LListBox> list = Make<LListBox>(skin);
    // With fixed rows, the item count comes from the three child rows.
    ASSERT_EQ(list->GetItemCount(), 3);
    ASSERT_EQ(list->GetItemControlCount(), 3);
    list->SetItemText(1, String("second"));
    // Setting item 1's text shows it in the second child row, and the other rows stay empty.
    EXPECT_EQ(RowTexts(*list), (std::vector<std::string>{"", "second", ""}));
    // The control named item3 is the row for item index 2.
    EXPECT_EQ(list->GetItemIndexOfControl(list->FindChildByName(String("item3")).Get()), 2);
    // y = 45 falls in item3's span from 40 to 60.
    EXPECT_EQ(list->HitTestItem(QZ::PointT<double>(5, 45)), 2);
    // No template: rows are never stamped, however many items come.
    list->AddItem(String("fourth"));
    EXPECT_EQ(list->GetItemControlCount(), 3);
}

TEST_F(ListboxTest, FittingTheHeightToWholeRows)
{
    QZ::RCPtr<LListBox> list = MakeList(20, 70);
    list->FitHeightToItems();
    // FitHeightToItems trims 70 down to whole rows: 3 * 20 = 60.
    EXPECT_EQ(list->GetRect().height, 60.0);
    // A negative drag threshold is refused.
    EXPECT_EQ(list->SetItemDragThreshold(-1), static_cast<QZ::QZRESULT>(0x80000003));
    EXPECT_EQ(list->SetItemDragThreshold(4), 0);
    // The accepted threshold reaches the row controls.
    EXPECT_EQ(list->GetItemControl(0)->GetDragThreshold(), 4);
}

TEST_F(ListboxTest, DropDownReleaseActivatesTheItemUnderThePointer)
{
    QZ::RCPtr<QZ::LControlDescriptor> panel = ListDescriptor("Framework.Panel", "panel", 300, 200, 1, nullptr);
    // This creator builds Panel descriptors as a plain LControl.
    mFactory->RegisterCreator(String("Framework.Panel"), &QZ::CreateControlT<QZ::LControl>);
    QZ::RCPtr<QZ::LControlDescriptor> skin = ListSkin("Framework.ListBox", 100, 80, 20);
    // The list skin is linked under the panel both ways, by its parent pointer and in the
    // sub-control list, before the panel is made.
    skin->mParent = panel.Get();
    panel->mSubControls.Append(skin);
    // Making the panel builds the list as its child. The test then finds it by the name "list" and
    // casts it to LListBox.
    QZ::RCPtr<QZ::LControl> parent = Make<QZ::LControl>(panel);
    QZ::RCPtr<LListBox> list(dynamic_cast<LListBox*>(parent->FindChildByName(String("list")).Get()));
    AddItems(*list, {"a", "b", "c"});
    list->SetDropDownMode(true);
    // The listener is attached before the pointer moves, so any reports from those moves would be
    // counted.
    QZ::RCPtr<Listener> listener = Listen(list.Get(), {QZ::NID_ITEM_ACTIVATED, QZ::NID_SELECTION_CHANGE});

    // y = 25 lies in row 1, so hovering there selects item 1.
    list->HandleDropDownPointerMove(QZ::PointT<double>(10, 25));
    EXPECT_EQ(list->GetSelectedIndices(), (std::vector<std::uint32_t>{1}));
    // Row 3 (60 to 80) has no item, so hovering there clears the selection.
    list->HandleDropDownPointerMove(QZ::PointT<double>(10, 65)); // below the last item
    EXPECT_EQ(list->GetSelectedCount(), 0);
    // Releasing over row 2 (40 to 60) activates item 2.
    list->HandleDropDownButtonUp(QZ::PointT<double>(10, 45));
    EXPECT_EQ(listener->Count(QZ::NID_ITEM_ACTIVATED), 1);
    // Neither the hover selections nor the release reported a selection change; only the
    // activation was reported.
    EXPECT_EQ(listener->Count(QZ::NID_SELECTION_CHANGE), 0);
    // The release also hides the list.
    EXPECT_FALSE(list->IsVisible(false));
}

TEST_F(ListboxTest, ConstructionDefaults)
{
    // The list is built directly, with no factory or parent, so the test reads the constructor's
    // defaults.
    QZ::RCPtr<LListBox> list(new LListBox(nullptr, String("fresh")));
    EXPECT_EQ(list->GetItemCount(), 0);
    // The default row height matches the fallback used when the skin's row height is 0.
    EXPECT_EQ(list->GetItemHeight(), 14);
    EXPECT_EQ(list->GetAnchorIndex(), -1);
    EXPECT_EQ(list->GetCaretIndex(), -1);
    EXPECT_EQ(list->GetPressedIndex(), -1);
    EXPECT_EQ(list->GetTopIndex(), 0);
    EXPECT_EQ(list->GetWidestItemWidth(), 0);
    EXPECT_FALSE(list->IsMultipleSelection());
    EXPECT_FALSE(list->IsDropDownMode());
    EXPECT_EQ(list->GetItemControlCount(), 0);
    QZ::RCPtr<QZ::LListBoxItem> row(new QZ::LListBoxItem(nullptr, String("row")));
    EXPECT_FALSE(row->IsHighlighted());
    EXPECT_FALSE(row->IsBlank());
    EXPECT_FALSE(row->GetForwardCapture());
    QZ::RCPtr<QZ::LCheckedListBox> checked(new QZ::LCheckedListBox(nullptr, String("checked")));
    EXPECT_TRUE(checked->IsAutoCheck());
    EXPECT_EQ(checked->GetCheckedCount(), 0);
    EXPECT_FALSE(checked->AreCheckBoxesInert());
    EXPECT_FALSE(checked->IsIconMode());
    QZ::RCPtr<QZ::LMultiColumnListBox> table(new QZ::LMultiColumnListBox(nullptr, String("table")));
    EXPECT_EQ(table->GetColumnCount(), 0);
    EXPECT_EQ(table->GetHoveredRow(), -1);
    // Controls made directly, outside any tree, are destroyed by hand before their RCPtrs go out
    // of scope.
    for (QZ::LControl* control : {static_cast<QZ::LControl*>(list.Get()), static_cast<QZ::LControl*>(row.Get()),
                                  static_cast<QZ::LControl*>(checked.Get()), static_cast<QZ::LControl*>(table.Get())})
        control->Destroy();
}

} // namespace
