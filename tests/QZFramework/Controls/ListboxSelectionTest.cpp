// The list box's selection: the selection rules with their notifications, the key table, presses
// on rows (modifiers, toggling, double and right clicks), drop-down mode and activation.
#include "ListFixture.h"

#include "QZFramework/ControlBase/KeyParam.h"
#include "QZFramework/ObjectBase/Holder.h"

using namespace QZTest;
using QZ::LListBox;
using QZ::String;

namespace {

// Builds a key code from a raw virtual key number, with no modifiers unless some are given.
QZ::KeyCode Key(std::uint32_t virtualKey, std::int32_t modifiers = 0)
{
    return QZ::KeyCode(static_cast<QZ::VirtualKey>(virtualKey), modifiers);
}

// Raw virtual key numbers for the key table and the Return tests, passed through Key.
constexpr std::uint32_t kUp = 38;
constexpr std::uint32_t kDown = 40;
constexpr std::uint32_t kReturn = 13;
// Raw modifier bits that Press hands to the row inside its mouse parameter. The key table uses
// QZ::kModifierCtrl and QZ::kModifierShift instead.
constexpr std::uint32_t kCtrl = 0x01;
constexpr std::uint32_t kShift = 0x08;

class ListboxSelectionTest : public ListFixture
{
protected:
    // Each test gets a fresh panel and list, so no selection, mode or listener count carries over
    // from one test to the next.
    void SetUp() override
    {
        // A parent, so that activation is reported.
        QZ::RCPtr<QZ::LControlDescriptor> panel = ListDescriptor("Framework.Panel", "panel", 300, 200, 1, nullptr);
        // The panel class is made as a plain LControl. That is enough to give the list the parent
        // that activation needs.
        mFactory->RegisterCreator(String("Framework.Panel"), &QZ::CreateControlT<QZ::LControl>);
        QZ::RCPtr<QZ::LControlDescriptor> list = ListSkin("Framework.ListBox", 100, 80, 20); // four full rows
        list->mParent = panel.Get();
        panel->mSubControls.Append(list);
        mPanel = Make<QZ::LControl>(panel);
        // The skin names its list "list". The ASSERT stops SetUp if the child found is missing or
        // is not a list box.
        mList = QZ::RCPtr<LListBox>(dynamic_cast<LListBox*>(mPanel->FindChildByName(String("list")).Get()));
        ASSERT_TRUE(mList);
        // Eight items for four visible rows, so keys can move past the rows that show and item 7
        // is the last one.
        for (int i = 0; i < 8; ++i)
            mList->AddItem(String::Format("item %d", i));
        // The listener keeps ids and payloads in arrival order. Tests read mIds and
        // mPayloads.back() from it, and Clear resets it.
        mListener = Listen(mList.Get(), {QZ::NID_SELECTION_CHANGE, QZ::NID_ITEM_ACTIVATED, QZ::NID_ITEM_DOUBLE_CLICKED,
                                         QZ::NID_ITEM_RIGHT_CLICK, QZ::NID_ITEM_HOVER_CONDITION_CHANGE});
    }

    // A press of the button on the row, as the row reports it.
    void Press(int row, std::int32_t button, std::uint32_t modifiers = 0, bool doubleClick = false,
               const char* id = QZ::NID_MOUSE_DOWN)
    {
        // The notification goes straight to the row control, with no root window in between, so no
        // hit testing, capture or hover takes part.
        QZ::RCPtr<QZ::LListBoxItem> control = mList->GetItemControl(row);
        // Only the modifiers, the double-click flag and the button vary. The tests use button 1
        // for left presses and 4 for right presses.
        QZ::RCPtr<QZ::LRefCountedObject> param(new QZ::LMouseButtonParam(3, 4, modifiers, 0, button, doubleClick, button));
        control->DistributeNotification(QZ::LNotification::Create(id, param));
    }
    // A press followed by the matching release, so no item stays pressed afterwards.
    // PressesOnRowsFollowTheModifierRules checks this with GetPressedIndex() == -1.
    void Click(int row, std::uint32_t modifiers = 0)
    {
        Press(row, 1, modifiers);
        Press(row, 1, modifiers, false, QZ::NID_MOUSE_UP);
    }

    QZ::RCPtr<QZ::LControl> mPanel;
    QZ::RCPtr<LListBox> mList;
    QZ::RCPtr<Listener> mListener;
};

// SelectItem returns the index it selected. Reselecting the item that is already the only
// selection sends no second change notification. Selecting 3 then replaces 2.
TEST_F(ListboxSelectionTest, SelectingTheOnlySelectedItemChangesNothing)
{
    EXPECT_EQ(mList->SelectItem(2, -1, true), 2);
    EXPECT_EQ(mListener->Count(QZ::NID_SELECTION_CHANGE), 1);
    EXPECT_EQ(mList->SelectItem(2, -1, true), 2);
    EXPECT_EQ(mListener->Count(QZ::NID_SELECTION_CHANGE), 1);
    EXPECT_EQ(mList->SelectItem(3, -1, true), 3);
    EXPECT_EQ(mListener->Count(QZ::NID_SELECTION_CHANGE), 2);
    EXPECT_EQ(mList->GetSelectedIndices(), (std::vector<std::uint32_t>{3}));
    EXPECT_EQ(mList->GetSelectedCount(), 1);
    // The row shows the selection.
    EXPECT_EQ(mList->GetItemControl(3)->GetActiveLookIndex(), QZ::LListBoxItem::kLookSelectedOffset);
}

TEST_F(ListboxSelectionTest, KeyTable)
{
    // result 0 means the list handled the key; 1 means it passed the key on, as with Ctrl+Down.
    struct Case
    {
        const char* what;
        bool multiple;
        std::int32_t selectFirst, selectLast; // selection made first (-1: none)
        QZ::KeyCode key;
        std::vector<std::uint32_t> selected;
        std::int32_t anchor, caret;
        QZ::QZRESULT result;
    };
    // For example, Shift+Down after selecting 2 through 4 leaves the anchor at 2 and takes the
    // caret from 4 to 5, so the selection becomes 2, 3, 4, 5.
    const Case cases[] = {
        {"Down moves the single selection", false, 2, 2, Key(kDown), {3}, 3, 3, 0},
        {"Up moves it back", false, 2, 2, Key(kUp), {1}, 1, 1, 0},
        {"Up on the first item is handled and changes nothing", false, 0, 0, Key(kUp), {0}, 0, 0, 0},
        {"Down on the last item is handled and changes nothing", false, 7, 7, Key(kDown), {7}, 7, 7, 0},
        {"Shift+Down extends from the anchor", true, 2, 4, Key(kDown, QZ::kModifierShift), {2, 3, 4, 5}, 2, 5, 0},
        {"Shift+Down without multiple selection moves", false, 2, 2, Key(kDown, QZ::kModifierShift), {3}, 3, 3, 0},
        {"Ctrl+Down is not a key of the list", false, 2, 2, Key(kDown, QZ::kModifierCtrl), {2}, 2, 2, 1},
        {"Down with nothing selected starts at the first item", false, -1, -1, Key(kDown), {0}, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        mList->ClearSelection();
        mList->SetMultipleSelection(c.multiple);
        // A selectLast of -1 selects the single item selectFirst.
        if (c.selectFirst >= 0)
            mList->SelectItem(c.selectFirst, c.selectLast, true);
        EXPECT_EQ(mList->HandleKey(c.key), c.result);
        EXPECT_EQ(mList->GetSelectedIndices(), c.selected);
        EXPECT_EQ(mList->GetAnchorIndex(), c.anchor);
        EXPECT_EQ(mList->GetCaretIndex(), c.caret);
    }
}

// Return with no caret is still handled but activates nothing. Once item 1 is selected, the same
// key sent through ProcessKey activates it.
TEST_F(ListboxSelectionTest, ReturnActivatesTheCaretItem)
{
    EXPECT_EQ(mList->HandleKey(Key(kReturn)), 0);
    EXPECT_EQ(mListener->Count(QZ::NID_ITEM_ACTIVATED), 0);
    mList->SelectItem(1, -1, true);
    EXPECT_EQ(mList->ProcessKey(QZ::RCPtr<QZ::LKeyParam>(new QZ::LKeyParam(Key(kReturn), 1))), 0);
    EXPECT_EQ(mListener->Count(QZ::NID_ITEM_ACTIVATED), 1);
}

// In drop-down mode the rows forward their capture and keys move the caret without sending
// selection changes. Return then both activates the item and hides the list.
TEST_F(ListboxSelectionTest, DropDownModeSendsNoSelectionChangeAndHidesOnActivation)
{
    mList->SetDropDownMode(true);
    EXPECT_TRUE(mList->GetItemControl(0)->GetForwardCapture());
    mListener->Clear();
    mList->SelectItem(2, -1, true);
    mList->HandleKey(Key(kDown));
    EXPECT_EQ(mListener->Count(QZ::NID_SELECTION_CHANGE), 0);
    EXPECT_EQ(mList->GetCaretIndex(), 3);
    EXPECT_TRUE(mList->IsVisible(false));
    mList->HandleKey(Key(kReturn));
    EXPECT_EQ(mListener->Count(QZ::NID_ITEM_ACTIVATED), 1);
    EXPECT_FALSE(mList->IsVisible(false));
}

// The hover notification is the last payload, so the drop-down selection of item 1 is already made
// when the item's hover is reported.
TEST_F(ListboxSelectionTest, DropDownHoverSelectsBeforeTheItemNotification)
{
    mList->SetDropDownMode(true);
    mListener->Clear();
    mList->GetItemControl(1)->SetPointerOverDescendant(true);
    EXPECT_EQ(mList->GetSelectedIndices(), (std::vector<std::uint32_t>{1}));
    ASSERT_EQ(mListener->Count(QZ::NID_ITEM_HOVER_CONDITION_CHANGE), 1);
    const auto* param = dynamic_cast<const QZ::LItemConditionsParam*>(mListener->mPayloads.back().Get());
    ASSERT_NE(param, nullptr);
    EXPECT_EQ(param->mItemIndex, 1);
    EXPECT_NE(param->mNewConditions & QZ::LControl::kHover, 0);
}

TEST_F(ListboxSelectionTest, HoverInAPlainListSelectsNothingAndDisabledRowsSayNothing)
{
    mList->GetItemControl(1)->SetPointerOverDescendant(true);
    EXPECT_EQ(mList->GetSelectedCount(), 0);
    EXPECT_EQ(mListener->Count(QZ::NID_ITEM_HOVER_CONDITION_CHANGE), 1);
    // With only two items left, row 3 shows no item and is disabled. Its hover sends nothing, so
    // the count stays at 1.
    mList->SetItemCount(2);
    mList->GetItemControl(3)->SetPointerOverDescendant(true); // past the last item: disabled
    EXPECT_EQ(mListener->Count(QZ::NID_ITEM_HOVER_CONDITION_CHANGE), 1);
}

TEST_F(ListboxSelectionTest, PressesOnRowsFollowTheModifierRules)
{
    struct Step
    {
        int row;
        std::uint32_t modifiers;
    };
    struct Case
    {
        const char* what;
        bool multiple;
        std::int32_t mode;
        std::vector<Step> clicks;
        std::vector<std::uint32_t> selected;
        std::int32_t anchor, caret;
    };
    // Mode 1 follows the modifiers and mode 0 toggles on every click. In the Ctrl case, 1 is
    // selected, Ctrl+3 adds 3 and Ctrl+1 removes 1, which leaves {3} with anchor and caret at 3.
    // In toggle mode, clicks on 1, 2 and 1 leave only {2}.
    const Case cases[] = {
        {"single selection follows the click", false, 1, {{1, 0}, {3, 0}}, {3}, 3, 3},
        {"a plain click selects alone", true, 1, {{1, 0}, {3, 0}}, {3}, 3, 3},
        {"Ctrl toggles", true, 1, {{1, 0}, {3, kCtrl}, {1, kCtrl}}, {3}, 3, 3},
        {"Shift extends from the anchor", true, 1, {{1, 0}, {3, kShift}}, {1, 2, 3}, 1, 3},
        {"Ctrl+Shift adds one and moves the anchor", true, 1, {{1, 0}, {3, kCtrl | kShift}}, {1, 3}, 3, 3},
        {"toggle mode toggles every click", true, 0, {{1, 0}, {2, 0}, {1, 0}}, {2}, 2, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        mList->ClearSelection();
        mList->SetMultipleSelection(c.multiple);
        mList->SetSelectionMode(c.mode);
        for (const Step& step : c.clicks)
            Click(step.row, step.modifiers);
        EXPECT_EQ(mList->GetSelectedIndices(), c.selected);
        EXPECT_EQ(mList->GetAnchorIndex(), c.anchor);
        EXPECT_EQ(mList->GetCaretIndex(), c.caret);
        EXPECT_EQ(mList->GetPressedIndex(), -1);
    }
}

TEST_F(ListboxSelectionTest, RightAndDoubleClicks)
{
    mList->SelectItem(0, -1, true);
    mListener->Clear();
    // Button 4 on row 2: one right-click notification carrying an LHolder<int> with the value 2,
    // while the selection stays {0}.
    Press(2, 4);
    ASSERT_EQ(mListener->Count(QZ::NID_ITEM_RIGHT_CLICK), 1);
    const auto* holder = dynamic_cast<const QZ::LHolder<int>*>(mListener->mPayloads.back().Get());
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(*holder->mValue, 2);
    EXPECT_EQ(mList->GetSelectedIndices(), (std::vector<std::uint32_t>{0}));

    // A left double press on row 1 selects first and reports the double click after. The earlier
    // right click stays first in mIds because the listener was not cleared in between.
    Press(1, 1, 0, true);
    EXPECT_EQ(mListener->mIds, (std::vector<std::string>{QZ::NID_ITEM_RIGHT_CLICK, QZ::NID_SELECTION_CHANGE,
                                                         QZ::NID_ITEM_DOUBLE_CLICKED}));
}

// Removing 4 from {2, 3, 4} moves the caret to its neighbour 3. Removing the anchor 2 moves the
// anchor to 3. Deselecting 2 again returns 1, and removing the last item, 3, leaves anchor and
// caret at -1.
TEST_F(ListboxSelectionTest, DeselectingMovesTheCaretToANeighbour)
{
    mList->SetMultipleSelection(true);
    mList->SelectItem(2, 4, true);
    EXPECT_EQ(mList->DeselectItem(4), 0);
    EXPECT_EQ(mList->GetCaretIndex(), 3);
    EXPECT_EQ(mList->GetAnchorIndex(), 2);
    EXPECT_EQ(mList->DeselectItem(2), 0);
    EXPECT_EQ(mList->GetAnchorIndex(), 3);
    EXPECT_EQ(mList->DeselectItem(2), 1);
    EXPECT_EQ(mList->DeselectItem(3), 0);
    EXPECT_EQ(mList->GetAnchorIndex(), -1);
    EXPECT_EQ(mList->GetCaretIndex(), -1);
    EXPECT_EQ(mList->GetSelectedCount(), 0);
}

} // namespace
