// The tree view: levels and descendants, collapsing and expanding through the expand boxes,
// removal with descendants, moving subtrees with consistent parent indexes, paths and sorting.
#include "ListFixture.h"

#include "QZFramework/Controls/TreeView.h"

using namespace QZTest;
using QZ::LTreeView;
using QZ::String;

namespace {

class TreeViewTest : public ListFixture
{
protected:
    void SetUp() override
    {
        QZ::RCPtr<QZ::LControlDescriptor> skin =
            CheckedListSkin("Framework.TreeView", 100, 120, 20, "Framework.TreeViewItem");
        skin->mSkinDescriptor->mLookList = PlainLooks(4); // a fourth look gives a tree no icons
        mTree = Make<LTreeView>(skin);
        ASSERT_TRUE(mTree);
        mListener = Listen(mTree.Get(), {QZ::NID_ITEM_CHECK_CHANGE, QZ::NID_ITEM_CHECKBOX_CLICKED});
    }

    // a, b, c with b and c under a.
    void BuildABC()
    {
        AddItems(*mTree, {"a", "b", "c"});
        EXPECT_EQ(mTree->MoveItemUnder(1, 0), 1);
        EXPECT_EQ(mTree->MoveItemUnder(2, 0), 2);
    }

    std::vector<std::int32_t> Parents()
    {
        std::vector<std::int32_t> parents;
        for (int i = 0; i < mTree->GetItemCount(); ++i)
            parents.push_back(mTree->GetParentIndex(i));
        return parents;
    }

    QZ::RCPtr<QZ::LButton> ExpandBox(int row) { return mTree->GetCheckedItemControl(row)->GetCheckBox(); }

    QZ::RCPtr<LTreeView> mTree;
    QZ::RCPtr<Listener> mListener;
};

TEST_F(TreeViewTest, LevelsDescendantsAndExpandBoxes)
{
    BuildABC();
    EXPECT_FALSE(mTree->AreCheckBoxesInert());
    EXPECT_EQ(mTree->GetLevel(0), 0);
    EXPECT_EQ(mTree->GetLevel(1), 1);
    EXPECT_EQ(mTree->GetLevel(2), 1);
    EXPECT_EQ(mTree->GetDescendantCount(0), 2);
    EXPECT_TRUE(mTree->IsItemChecked(0)); // moving under a parent expands it
    EXPECT_TRUE(ExpandBox(0)->IsEnabled(false));
    EXPECT_FALSE(ExpandBox(1)->IsEnabled(false));
    EXPECT_FALSE(ExpandBox(2)->IsEnabled(false));
    EXPECT_EQ(mListener->Count(QZ::NID_ITEM_CHECK_CHANGE), 1);
    // The rows stand indented by the expand box's width per level.
    EXPECT_EQ(mTree->GetItemControl(1)->GetRect().x - mTree->GetItemControl(0)->GetRect().x, 12.0);
    EXPECT_STREQ(mTree->GetItemPath(2, String("/")).GetCString(), "a/c");
}

TEST_F(TreeViewTest, CollapsingHidesAndExpandingShowsAgain)
{
    BuildABC();
    AddItems(*mTree, {"d"});
    mListener->Clear();
    ExpandBox(0)->SetValue(0.0);
    EXPECT_TRUE(mTree->IsItemHidden(1));
    EXPECT_TRUE(mTree->IsItemHidden(2));
    EXPECT_EQ(RowTexts(*mTree), (std::vector<std::string>{"a", "d", "", "", "", ""}));
    ASSERT_EQ(mListener->Count(QZ::NID_ITEM_CHECK_CHANGE), 1);
    const auto* param = dynamic_cast<const QZ::LIndexedDataWithValueParam*>(mListener->mPayloads.back().Get());
    ASSERT_NE(param, nullptr);
    EXPECT_EQ(param->mIndex, 0);
    EXPECT_EQ(param->mValue, 0.0);
    EXPECT_EQ(mTree->GetSelectedIndices(), (std::vector<std::uint32_t>{0}));

    ExpandBox(0)->SetValue(1.0);
    EXPECT_FALSE(mTree->IsItemHidden(1));
    EXPECT_EQ(RowTexts(*mTree), (std::vector<std::string>{"a", "b", "c", "d", "", ""}));
}

TEST_F(TreeViewTest, ClickModeReportsClicksAndTakesTheBoxValue)
{
    BuildABC();
    mTree->SetAutoCheck(false);
    mListener->Clear();
    ExpandBox(0)->DistributeNotification(QZ::LNotification::Create(QZ::NID_LEFT_CLICK));
    ASSERT_EQ(mListener->Count(QZ::NID_ITEM_CHECKBOX_CLICKED), 1);
    EXPECT_EQ(mListener->Count(QZ::NID_ITEM_CHECK_CHANGE), 0);
    const auto* param = dynamic_cast<const QZ::LIndexedDataWithValueParam*>(mListener->mPayloads.back().Get());
    ASSERT_NE(param, nullptr);
    EXPECT_EQ(param->mIndex, 0);
    EXPECT_EQ(param->mValue, 1.0);
    EXPECT_FALSE(mTree->IsItemHidden(1));

    // The client sets the box; the next click takes its value.
    ExpandBox(0)->SetValue(0.0);
    EXPECT_FALSE(mTree->IsItemHidden(1));
    ExpandBox(0)->DistributeNotification(QZ::LNotification::Create(QZ::NID_LEFT_CLICK));
    EXPECT_TRUE(mTree->IsItemHidden(1));
    EXPECT_TRUE(mTree->IsItemHidden(2));
}

TEST_F(TreeViewTest, RemovalTakesDescendantsAndRenumbersParents)
{
    AddItems(*mTree, {"a", "b", "c", "d", "e"});
    mTree->MoveItemUnder(1, 0); // b under a
    mTree->MoveItemUnder(2, 1); // c under b
    mTree->MoveItemUnder(4, 3); // e under d
    mTree->SetItemChecked(2, true);
    mTree->SelectItem(2, -1, true);
    EXPECT_EQ(Parents(), (std::vector<std::int32_t>{-1, 0, 1, -1, 3}));

    // Removing b alone takes c along and moves d's child's parent index down.
    EXPECT_EQ(mTree->RemoveItem(1), 3);
    EXPECT_EQ(Parents(), (std::vector<std::int32_t>{-1, -1, 1}));
    EXPECT_STREQ(mTree->GetItemText(2).GetCString(), "e");
    EXPECT_EQ(mTree->GetSelectedCount(), 0);
    // a and d remain expanded, c's check went with it.
    EXPECT_EQ(mTree->GetCheckedCount(), 2);

    EXPECT_EQ(mTree->RemoveItem(1), 1);
    EXPECT_EQ(Parents(), (std::vector<std::int32_t>{-1}));
    AssertionRecorder asserts;
    EXPECT_EQ(mTree->EraseItemState(5), static_cast<QZ::QZRESULT>(0x80000003));
    EXPECT_TRUE(asserts.Fired("QZFramework/Controls/TreeView", 357));
}

TEST_F(TreeViewTest, MovingAnEntryMovesItsSubtreeAndKeepsParentsRight)
{
    // a, x, y (y under x), b: moving x under a keeps y under x and behind it.
    AddItems(*mTree, {"a", "b", "x", "y"});
    mTree->MoveItemUnder(3, 2);
    EXPECT_EQ(Parents(), (std::vector<std::int32_t>{-1, -1, -1, 2}));
    const std::int32_t moved = mTree->MoveItemUnder(2, 0);
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(Parents(), (std::vector<std::int32_t>{-1, 0, 1, -1}));
    const char* const order[] = {"a", "x", "y", "b"};
    for (std::uint32_t i = 0; i < 4; ++i)
        EXPECT_STREQ(mTree->GetItemText(i).GetCString(), order[i]);
    EXPECT_EQ(mTree->GetDescendantCount(0), 2);
    EXPECT_STREQ(mTree->GetItemPath(2, String("/")).GetCString(), "a/x/y");

    // Back to the top level: behind the subtree it came from.
    EXPECT_EQ(mTree->MoveItemUnder(1, -1), 1);
    EXPECT_EQ(Parents(), (std::vector<std::int32_t>{-1, -1, 1, -1}));
    // Swapping entries keeps children pointing at their parent.
    mTree->SwapItems(1, 3);
    EXPECT_EQ(Parents(), (std::vector<std::int32_t>{-1, -1, 3, -1}));
}

TEST_F(TreeViewTest, MovesThatChangeNothing)
{
    BuildABC();
    struct Case
    {
        const char* what;
        std::int32_t index, parent;
    };
    const Case cases[] = {
        {"index 0", 0, -1}, {"its own parent", 1, 0}, {"itself", 1, 1},
        {"out of range", 7, 0}, {"under its own descendant", 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(mTree->MoveItemUnder(c.index, c.parent), c.index);
        EXPECT_EQ(Parents(), (std::vector<std::int32_t>{-1, 0, 0}));
    }
    EXPECT_EQ(mTree->SortAllItems(), 0);
    EXPECT_EQ(mTree->SortItems(0, 3), static_cast<QZ::QZRESULT>(0x80000001));
    EXPECT_EQ(mTree->GetParentIndex(9), -1);
    EXPECT_EQ(mTree->GetLevel(9), 0);
    EXPECT_FALSE(mTree->IsAncestor(0, 9));
    EXPECT_STREQ(mTree->GetItemPath(9, String("/")).GetCString(), "");
}

} // namespace
