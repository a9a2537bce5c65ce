// Lists in a real root window: tool tips of rows whose text is cut off, the press carried over to
// the row that shows the pressed item once the list has scrolled, rows re-bound while the list
// runs on, row drags, a drop-down list let go outside its combo box, and the scroll keys of every
// list control.
#include "ListWindowFixture.h"
#include "WidgetFixture.h"

#include "QZFramework/Controls/CheckedListBox.h"
#include "QZFramework/Controls/ComboBox.h"
#include "QZFramework/Controls/MultiColumnListBox.h"
#include "QZFramework/Controls/ScrollBar.h"

#include <gtest/gtest.h>

#include <string>

using namespace QZTest;
using QZ::LListBox;
using QZ::RCPtr;
using QZ::String;

namespace {

// What the control base asked the tool tip to do last: its owner and the text it shows.
struct ShownTip
{
    const QZ::LControl* owner = nullptr;
    std::string text;
    static ShownTip& Last()
    {
        static ShownTip tip;
        return tip;
    }
    static QZ::QZRESULT Record(QZ::LControl& owner, bool show, const QZ::PointT<double>&)
    {
        Last() = show ? ShownTip{&owner, owner.GetToolTipText().GetCString()} : ShownTip{};
        return 0;
    }
};

class ListWindowTest : public ListWindowFixture
{
protected:
    ListWindowTest()
    {
        ShownTip::Last() = ShownTip{};
        QZ::LControl::GetPopupHooks().showToolTip = &ShownTip::Record;
    }
    ~ListWindowTest() override { QZ::LControl::GetPopupHooks().showToolTip = nullptr; }

    // The list's tool tip, as the string table of its parent's class gives it.
    void GiveListToolTip(const char* text)
    {
        mFactory->ParseStrings(String((std::string("<StringTables><StringTable ID=\"Framework.Panel|list\"><String "
                                                   "ID=\"TOOLTIP\"><Locale LCID=\"1033\">") +
                                       text + "</Locale></String></StringTable></StringTables>")
                                          .c_str()),
                               1033);
    }
    bool mListHasTip = false;
};

// A list 100 x 80 at (20, 30) with rows 20 high: their text boxes are 90 wide, nine characters.
constexpr int kLeft = 20;
constexpr int kTop = 30;

TEST_F(ListWindowTest, RowsOfferTheirWholeTextWhileItIsCutOff)
{
    enum Owner
    {
        kNobody,
        kList,
        kRow,
    };
    const struct
    {
        bool listTip; // the list has the tool tip "List help"
        const char* item;
        Owner owner;
        const char* text;
    } cases[] = {
        {false, "fits", kNobody, ""},
        {false, "much too long a line", kRow, "much too long a line"},
        {true, "fits", kList, "List help"},
        {true, "ninechars", kList, "List help"},
        {true, "ten chars!", kRow, "ten chars!"},
    };
    for (const auto& c : cases)
    {
        if (c.listTip && !mListHasTip)
        {
            GiveListToolTip("List help");
            mListHasTip = true;
        }
        RCPtr<LListBox> list = Show<LListBox>(ListSkin("Framework.ListBox", 100, 80, 20), kLeft, kTop);
        ASSERT_TRUE(list);
        list->AddItem(String("first"));
        list->AddItem(String(c.item));
        const QZ::LControl* owners[] = {nullptr, list.Get(), list->GetItemControl(1).Get()};
        Move(kLeft + 50, kTop + 10); // over the first row, which fits
        Move(kLeft + 50, kTop + 30);
        EXPECT_EQ(list->GetItemControl(1).Get(), mRoot->GetHoverControl().Get()) << c.item;
        EXPECT_EQ(owners[c.owner], ShownTip::Last().owner) << c.item;
        EXPECT_EQ(c.text, ShownTip::Last().text) << c.item;
        Move(kLeft + 200, kTop + 200); // off the list: the tip goes
        EXPECT_EQ(nullptr, ShownTip::Last().owner);
    }
}

TEST_F(ListWindowTest, ACheckBoxShowsTheTipOfItsRow)
{
    RCPtr<QZ::LCheckedListBox> list =
        Show<QZ::LCheckedListBox>(CheckedListSkin("Framework.CheckedListBox", 100, 80, 20), kLeft, kTop);
    ASSERT_TRUE(list);
    list->AddItem(String("much too long a line"));
    Move(kLeft + 5, kTop + 5); // the 12 x 12 check box at the row's top left
    ASSERT_EQ(list->GetCheckedItemControl(0)->GetCheckBox().Get(), mRoot->GetHoverControl().Get());
    EXPECT_EQ(list->GetCheckedItemControl(0).Get(), ShownTip::Last().owner);
    EXPECT_EQ("much too long a line", ShownTip::Last().text);
}

TEST_F(ListWindowTest, APressThatScrollsTheListMovesToTheRowShowingTheItem)
{
    // 90 pixels: four whole rows and half of a fifth.
    mWindow.mScreenOrigin = QZ::PointT<int>(1000, 500);
    RCPtr<LListBox> list = Show<LListBox>(ListSkin("Framework.ListBox", 100, 90, 20), kLeft, kTop);
    ASSERT_TRUE(list);
    for (int i = 0; i < 20; ++i)
        list->AddItem(String(std::string(1, static_cast<char>('a' + i)).c_str()));
    ASSERT_EQ(5, list->GetItemControlCount());
    const RCPtr<QZ::LListBoxItem> pressed = list->GetItemControl(4);
    const RCPtr<QZ::LListBoxItem> showing = list->GetItemControl(3);

    // A press on the half-shown item "e", 7 pixels into its row and 33 from its left.
    Move(kLeft + 33, kTop + 87);
    Press(kLeft + 33, kTop + 87);
    EXPECT_EQ(4, list->GetCaretIndex());
    EXPECT_EQ(1, list->GetTopIndex()); // scrolled by one row: "e" is now in the fourth row
    EXPECT_STREQ("e", showing->GetText().GetCString());
    // The fourth row holds the press, is under the pointer, and the pointer went with it.
    EXPECT_EQ(showing.Get(), mRoot->GetCaptureControl().Get());
    EXPECT_EQ(showing.Get(), mRoot->GetHoverControl().Get());
    EXPECT_FALSE(pressed->HoldsCapture());
    ASSERT_EQ(1u, mFrameworkApp->mCursorPositions.size());
    EXPECT_EQ(QZ::PointT<int>(1000 + kLeft + 33, 500 + kTop + 3 * 20 + 7), mFrameworkApp->mCursorPositions[0]);

    // Letting go there ends the press on that row; the selection stays.
    Release(kLeft + 33, kTop + 67);
    EXPECT_FALSE(mRoot->GetCaptureControl());
    EXPECT_EQ(std::vector<std::uint32_t>{4}, list->GetSelectedIndices());
}

TEST_F(ListWindowTest, ARightPressCarriesOverWithoutSelecting)
{
    RCPtr<LListBox> list = Show<LListBox>(ListSkin("Framework.ListBox", 100, 90, 20), kLeft, kTop);
    ASSERT_TRUE(list);
    AddItems(*list, {"a", "b", "c", "d", "e", "f", "g"});
    RCPtr<Listener> listener = ListFixture::Listen(list.Get(), {QZ::NID_ITEM_RIGHT_CLICK});
    // Nothing scrolls for a right press: the row keeps it and the pointer stays.
    Move(kLeft + 33, kTop + 87);
    Press(kLeft + 33, kTop + 87, 4);
    EXPECT_EQ(1, listener->Count(QZ::NID_ITEM_RIGHT_CLICK));
    EXPECT_EQ(list->GetItemControl(4).Get(), mRoot->GetCaptureControl().Get());
    EXPECT_TRUE(list->GetSelectedIndices().empty());
    EXPECT_TRUE(mFrameworkApp->mCursorPositions.empty());
    Release(kLeft + 33, kTop + 87, 4);
}


TEST_F(ListWindowTest, ACoastingListRebindsItsRowsOnTheWindowsIdleTicks)
{
    RCPtr<LListBox> list = Show<LListBox>(ListSkin("Framework.ListBox", 100, 80, 20), kLeft, kTop);
    ASSERT_TRUE(list);
    for (int i = 0; i < 200; ++i)
        list->AddItem(String::Format("item%d", i));
    Move(kLeft + 50, kTop + 50); // over the third row
    const RCPtr<QZ::LListBoxItem> third = list->GetItemControl(2);
    ASSERT_EQ(third.Get(), mRoot->GetHoverControl().Get());

    // Running on at 2,000 pixels a second, as after a flick: one row per 10 ms idle tick.
    list->StartKineticScroll(1, 2000.0, 200 * 20 - 80, 0.0, RCPtr<QZ::LControl>());
    for (int tick = 1; tick <= 5; ++tick)
    {
        mApp.Advance(10);
        mRoot->ProcessNotifications(true);
        EXPECT_EQ(20.0 * tick, list->GetScrollOffset().y) << tick;
        EXPECT_EQ(tick, list->GetTopIndex()) << tick;
        EXPECT_EQ(String::Format("item%d", tick + 2), third->GetText()) << tick;
        // The row under the pointer now shows another item: its hover is dropped, not carried over.
        EXPECT_NE(third.Get(), mRoot->GetHoverControl().Get()) << tick;
        EXPECT_EQ(0, third->ComputeConditions() & QZ::LControl::kHover) << tick;
    }
    // The next move over the row hovers it again; a press selects the item it shows then.
    list->StopKineticScroll(1);
    Move(kLeft + 51, kTop + 50);
    EXPECT_EQ(third.Get(), mRoot->GetHoverControl().Get());
    Press(kLeft + 50, kTop + 50);
    Release(kLeft + 50, kTop + 50);
    EXPECT_EQ(std::vector<std::uint32_t>{7}, list->GetSelectedIndices());
}

TEST_F(ListWindowTest, RowDragsStartPastTheListsThresholdAndNameTheirItem)
{
    RCPtr<LListBox> list = Show<LListBox>(ListSkin("Framework.ListBox", 100, 80, 20), kLeft, kTop);
    ASSERT_TRUE(list);
    AddItems(*list, {"a", "b", "c"});
    ASSERT_EQ(0, list->SetItemDragThreshold(8));
    RCPtr<Listener> listener = ListFixture::Listen(list.Get(), {QZ::NID_ITEM_LEFT_DRAG_CONDITION_CHANGE});
    const RCPtr<QZ::LListBoxItem> row = list->GetItemControl(1);
    const auto lastDrag = [&] {
        return dynamic_cast<const QZ::LItemConditionsParam*>(listener->mPayloads.back().Get());
    };
    Move(kLeft + 50, kTop + 30);
    Press(kLeft + 50, kTop + 30);
    // The press itself is reported (the left button went down), without a drag.
    ASSERT_FALSE(listener->mPayloads.empty());
    EXPECT_EQ(0, lastDrag()->mNewConditions & QZ::LControl::kLeftDrag);
    listener->Clear();
    Move(kLeft + 50, kTop + 37); // 7 pixels: still a press
    EXPECT_EQ(0, listener->Count(QZ::NID_ITEM_LEFT_DRAG_CONDITION_CHANGE));
    Move(kLeft + 50, kTop + 38); // 8 pixels: a drag of item 1
    ASSERT_EQ(1, listener->Count(QZ::NID_ITEM_LEFT_DRAG_CONDITION_CHANGE));
    EXPECT_EQ(1, lastDrag()->mItemIndex);
    EXPECT_NE(0, lastDrag()->mNewConditions & QZ::LControl::kLeftDrag);
    // Dragged out of the row while pressed it shows the selected hover look (8).
    Move(kLeft + 50, kTop + 65);
    EXPECT_EQ(row.Get(), mRoot->GetCaptureControl().Get());
    EXPECT_EQ(8, row->GetActiveLookIndex());
    Release(kLeft + 50, kTop + 65);
    EXPECT_EQ(0, lastDrag()->mNewConditions & QZ::LControl::kLeftDrag);
    EXPECT_EQ(1, lastDrag()->mItemIndex);
}

class DropDownListWindowTest : public ListWindowTest
{
protected:
    DropDownListWindowTest()
    {
        mFactory->RegisterCreator(String("Framework.ComboBox"), &QZ::CreateControlT<QZ::LComboBox>);
    }

    // A combo box 100 x 20 at (kLeft, kTop) whose list of 14-pixel rows opens below it.
    RCPtr<QZ::LComboBox> ShowCombo()
    {
        RCPtr<QZ::LControlDescriptor> combo = ListDescriptor("Framework.ComboBox", "combo", 100, 20, 7, nullptr);
        RCPtr<QZ::LControlDescriptor> list = ListSkin("Framework.ListBox", 100, 50, 14);
        list->mName = String(QZ::ComboBoxTexts::kListBoxName);
        list->mLayoutDescriptor->mClipToParent = false;
        list->mParent = combo.Get();
        combo->mSubControls.Append(list);
        RCPtr<QZ::LComboBox> shown = Show<QZ::LComboBox>(combo, kLeft, kTop);
        if (shown)
        {
            shown->SetNotFocusable(false);
            shown->GetListBox()->SetNotFocusable(false);
            for (const char* text : {"one", "two", "three"})
                shown->AddItem(String(text));
        }
        return shown;
    }
};

TEST_F(DropDownListWindowTest, LettingGoOutsideTheComboBoxClosesTheList)
{
    const struct
    {
        int x, y; // where the button is let go, relative to the combo box
        bool open;
        const char* text; // the combo box's text afterwards
    } cases[] = {
        {50, 200, false, ""}, // below the list
        {150, 10, false, ""}, // beside the combo box
        {-5, 30, false, ""},  // left of the list
        {50, 10, true, ""},   // on the combo box itself: the list stays for a choice
        {50, 20 + 14 + 7, false, "two"}, // on an item: chosen
    };
    for (const auto& c : cases)
    {
        RCPtr<QZ::LComboBox> combo = ShowCombo();
        ASSERT_TRUE(combo);
        const RCPtr<LListBox> list = combo->GetListBox();
        Move(kLeft + 50, kTop + 10);
        Press(kLeft + 50, kTop + 10);
        ASSERT_TRUE(list->IsVisible(false));
        ASSERT_EQ(list.Get(), mRoot->GetCaptureControl().Get());
        Move(kLeft + c.x, kTop + c.y);
        Release(kLeft + c.x, kTop + c.y);
        EXPECT_EQ(c.open, list->IsVisible(false)) << c.x << "," << c.y;
        EXPECT_STREQ(c.text, combo->GetText().GetCString()) << c.x << "," << c.y;
    }
}

} // namespace

// ---------------------------------------------------------------- scroll keys

// The scroll keys reach the bars of each list control from the focused list: 20 items of which 5
// rows show in a client area of 100 x 100, rows (or columns) wider than it, both bars beside it.
class ListScrollKeysTest : public ListWindowFixture
{
protected:
    ListScrollKeysTest()
    {
        mFactory->RegisterCreator(String("Framework.ScrollBar"), &QZ::CreateControlT<QZ::LScrollbar>);
        mFactory->RegisterCreator(String("Framework.ScrollChannel"), &QZ::CreateControlT<QZ::LPanel>);
    }

    static void AddBars(QZ::LControlDescriptor& skin)
    {
        for (const Node& bar : {VerticalBar("vBar", 100, 0, 100).Dock(true, true),
                                HorizontalBar("hBar", 0, 100, 100).Dock(true, true)})
        {
            QZ::RCPtr<QZ::LControlDescriptor> made = BuildDescriptor(bar, &skin);
            skin.mSubControls.Append(made);
        }
    }
    // A list of the class whose rows are 200 wide.
    QZ::RCPtr<QZ::LControlDescriptor> WideList(const char* classKey, const char* rowClass, bool checked)
    {
        QZ::RCPtr<QZ::LControlDescriptor> skin = checked ? CheckedListSkin(classKey, 116, 116, 20, rowClass)
                                                         : ListSkin(classKey, 116, 116, 20, rowClass);
        QZ::LLayoutDescriptor& row = *skin->mSubControls[0]->mLayoutDescriptor;
        row.mSize[0].mReference = QZ::LLayoutDescriptor().mSize[0].mReference;
        row.mSize[0].mRel = 0.0f;
        row.mSize[0].mAbs = 200;
        AddBars(*skin);
        return skin;
    }
    // A table of two columns 100 wide.
    QZ::RCPtr<QZ::LControlDescriptor> WideTable()
    {
        QZ::RCPtr<QZ::LControlDescriptor> table =
            ListDescriptor("Framework.listbox2ColumnSortable", "list", 116, 116, 1, nullptr);
        for (int n = 1; n <= 2; ++n)
        {
            QZ::RCPtr<QZ::LControlDescriptor> column = ListSkin("Framework.listboxNoScroll", 100, 100, 20);
            column->mName = String::Format("listboxNoScroll%d", n);
            column->mLayoutDescriptor->mPosition[0].mAbs = 100.0 * (n - 1);
            column->mParent = table.Get();
            table->mSubControls.Append(column);
        }
        AddBars(*table);
        return table;
    }
};

TEST_F(ListScrollKeysTest, ScrollKeysMoveTheBarsOfEveryListControl)
{
    enum Kind { kList, kChecked, kTable, kTree };
    const char* const names[] = {"list box", "checked list box", "multi-column list box", "tree view"};
    // Where the horizontal offset goes: a line is 10 pixels in each list.
    enum Horizontal { kStays, kLineLeft, kLineRight, kToStart, kToEnd };
    struct Case
    {
        std::uint32_t virtualKey;
        const char* name;
        int topRow;      // the first row shown afterwards (from 6)
        int tableTopRow; // the same in the table, whose columns have no bars: the key goes on to the
                         // table's own bars, of which the first that takes Home or End (here the
                         // horizontal one) ends the offer
        Horizontal left; // from the middle of the horizontal range
        int caret;       // the current item afterwards (from 7)
    };
    const Case cases[] = {
        {38, "Up", 6, 6, kStays, 6},           {40, "Down", 6, 6, kStays, 8},
        {37, "Left", 6, 6, kLineLeft, 7},      {39, "Right", 6, 6, kLineRight, 7},
        {33, "Page Up", 1, 1, kStays, 7},      {34, "Page Down", 11, 11, kStays, 7},
        {36, "Home", 0, 6, kToStart, 7},       {35, "End", 15, 6, kToEnd, 7},
    };
    for (Kind kind : {kList, kChecked, kTable, kTree})
    {
        for (const Case& c : cases)
        {
            const std::string what = std::string(names[kind]) + ", " + c.name;
            RCPtr<LListBox> list;
            QZ::RCPtr<QZ::LMultiColumnListBox> table;
            switch (kind)
            {
            case kList: list = Show<LListBox>(WideList("Framework.ListBox", "Framework.ListBoxItem", false), 0, 0); break;
            case kChecked:
                list = Show<LListBox>(WideList("Framework.CheckedListBox", "Framework.CheckedListBoxItem", true), 0, 0);
                break;
            case kTree: list = Show<LListBox>(WideList("Framework.TreeView", "Framework.TreeViewItem", true), 0, 0); break;
            case kTable:
                table = Show<QZ::LMultiColumnListBox>(WideTable(), 0, 0);
                ASSERT_TRUE(table) << what;
                list = table->GetColumn(0);
                break;
            }
            ASSERT_TRUE(list) << what;
            const QZ::RCPtr<QZ::LScrollView> view =
                table ? QZ::RCPtr<QZ::LScrollView>(table.Get()) : QZ::RCPtr<QZ::LScrollView>(list.Get());
            for (int i = 0; i < 20; ++i)
                if (table)
                    table->InsertRowTexts(i, {String::Format("%d", i), String::Format("%d", i)});
                else
                    list->AddItem(String::Format("%d", i));
            ASSERT_TRUE(view->GetVerticalBar() && view->GetHorizontalBar()) << what;
            list->SelectItem(7, -1, true);
            list->SetFocus(true);
            ASSERT_TRUE(list->HasFocus()) << what;
            view->GetVerticalBar()->SetValue(0.4);
            view->GetHorizontalBar()->SetValue(0.5);
            ASSERT_EQ(6, list->GetTopIndex()) << what;
            const double start = view->GetScrollOffset().x;
            const double end = view->GetMaxScrollOffset().first;
            ASSERT_GT(start, 10.0) << what;
            const double left[] = {start, start - 10, start + 10, 0, end};

            mRoot->DeliverKey(RCPtr<QZ::LKeyParam>(new QZ::LKeyParam(QZ::KeyCode(QZ::VirtualKey(c.virtualKey), 0), 1)));
            EXPECT_EQ(table ? c.tableTopRow : c.topRow, list->GetTopIndex()) << what;
            EXPECT_EQ(left[c.left], view->GetScrollOffset().x) << what;
            EXPECT_EQ(c.caret, list->GetCaretIndex()) << what;
        }
    }
}
