// The checked list box: check boxes with and without automatic checking, no reports while rows
// bind, rows past the end, icons kept before rows exist, and icon mode for the class itself only.
#include "ListFixture.h"

#include "QZFramework/Controls/CheckedListBox.h"

#include <juce_graphics/juce_graphics.h>

using namespace QZTest;
using QZ::LCheckedListBox;
using QZ::String;

namespace {

class CheckedListBoxTest : public ListFixture
{
protected:
    void SetUp() override
    {
        mList = Make<LCheckedListBox>(CheckedListSkin("Framework.CheckedListBox", 100, 80, 20));
        ASSERT_TRUE(mList);
        AddItems(*mList, {"a", "b", "c"});
        mListener = Listen(mList.Get(), {QZ::NID_ITEM_CHECK_CHANGE, QZ::NID_ITEM_CHECKBOX_CLICKED, QZ::NID_SELECTION_CHANGE});
    }

    QZ::RCPtr<QZ::LButton> CheckBox(int row) { return mList->GetCheckedItemControl(row)->GetCheckBox(); }

    const QZ::LIndexedDataWithValueParam* LastParam() const
    {
        return dynamic_cast<const QZ::LIndexedDataWithValueParam*>(mListener->mPayloads.back().Get());
    }

    QZ::RCPtr<LCheckedListBox> mList;
    QZ::RCPtr<Listener> mListener;
};

TEST_F(CheckedListBoxTest, AutomaticCheckingChecksSelectsAndReports)
{
    mList->SetMultipleSelection(true);
    mList->SelectItem(0, -1, true);
    mListener->Clear();
    // The check box toggles itself on a click.
    CheckBox(1)->SetValue(1.0);

    EXPECT_TRUE(mList->IsItemChecked(1));
    EXPECT_EQ(mList->GetCheckedCount(), 1);
    EXPECT_EQ(mList->GetSelectedIndices(), (std::vector<std::uint32_t>{0, 1}));
    ASSERT_EQ(mListener->Count(QZ::NID_ITEM_CHECK_CHANGE), 1);
    ASSERT_NE(LastParam(), nullptr);
    EXPECT_EQ(LastParam()->mIndex, 1);
    EXPECT_EQ(LastParam()->mValue, 1.0);
    EXPECT_EQ(LastParam()->mData.Get(), nullptr);
    EXPECT_STREQ(LastParam()->ToString().GetCString(), "LIndexedDataParam: Index = 1, Data =  Value = 1.000000");
}

TEST_F(CheckedListBoxTest, WithoutAutomaticCheckingTheClientDecides)
{
    mList->SetAutoCheck(false);
    EXPECT_FALSE(CheckBox(0)->IsAutoValueSet());
    CheckBox(2)->DistributeNotification(QZ::LNotification::Create(QZ::NID_LEFT_CLICK));

    EXPECT_FALSE(mList->IsItemChecked(2));
    EXPECT_EQ(mList->GetSelectedIndices(), (std::vector<std::uint32_t>{2}));
    ASSERT_EQ(mListener->Count(QZ::NID_ITEM_CHECKBOX_CLICKED), 1);
    EXPECT_EQ(mListener->Count(QZ::NID_ITEM_CHECK_CHANGE), 0);
    EXPECT_EQ(LastParam()->mIndex, 2);
    EXPECT_EQ(LastParam()->mValue, 0.0);

    mList->SetItemChecked(2, true);
    EXPECT_EQ(CheckBox(2)->GetValue(), 1.0);
    EXPECT_EQ(mList->GetCheckedCount(), 1);
}

TEST_F(CheckedListBoxTest, BindingNeverReportsACheckChange)
{
    for (int i = 0; i < 20; ++i)
        mList->AddItem(String::Format("more %d", i));
    mList->SetItemChecked(0, true);
    mList->SetItemChecked(5, true);
    mList->SetItemChecked(5, true); // unchanged: nothing happens
    mList->SetScrollOffset(QZ::PointT<double>(0, 100));
    mList->SetScrollOffset(QZ::PointT<double>(0, 0));
    mList->RemoveItem(1);
    EXPECT_EQ(mListener->Count(QZ::NID_ITEM_CHECK_CHANGE), 0);
    EXPECT_EQ(CheckBox(0)->GetValue(), 1.0);
    EXPECT_EQ(mList->GetCheckedCount(), 2);
    // Removing a checked item takes it out of the count.
    mList->RemoveItem(0);
    EXPECT_EQ(mList->GetCheckedCount(), 1);
}

TEST_F(CheckedListBoxTest, RowsPastTheEndHideAnUncheckedCheckBox)
{
    mList->SetItemChecked(2, true);
    mList->RemoveItem(2);
    EXPECT_FALSE(CheckBox(2)->IsVisible(false));
    EXPECT_EQ(CheckBox(2)->GetValue(), 0.0);
    EXPECT_TRUE(CheckBox(1)->IsVisible(false));
}

TEST_F(CheckedListBoxTest, OutOfRangeIndexes)
{
    AssertionRecorder asserts;
    EXPECT_FALSE(mList->IsItemChecked(3));
    EXPECT_TRUE(asserts.Fired("QZFramework/Controls/CheckedListBox", 59));
    mList->SetItemChecked(3, true);
    EXPECT_TRUE(asserts.Fired("QZFramework/Controls/CheckedListBox", 67));
    EXPECT_EQ(mList->SetItemIcon(3, QZ::RCPtr<QZ::LBitmap>()), static_cast<QZ::QZRESULT>(0x80000008));
    EXPECT_TRUE(asserts.Fired("QZFramework/Controls/CheckedListBox", 153));
    EXPECT_FALSE(mList->GetItemIcon(3));
    EXPECT_EQ(mList->GetCheckedCount(), 0);
}

TEST_F(CheckedListBoxTest, AnIconSetBeforeAnyRowExistsIsKept)
{
    // A list without template: no rows at all.
    QZ::RCPtr<QZ::LControlDescriptor> skin = ListDescriptor("Framework.CheckedListBox", "bare", 100, 80, 1, nullptr);
    QZ::RCPtr<LCheckedListBox> bare = Make<LCheckedListBox>(skin);
    bare->AddItem(String("x"));
    QZ::RCPtr<QZ::LBitmap> icon(new QZ::LBitmap(juce::Image(juce::Image::ARGB, 8, 8, true)));
    ASSERT_EQ(bare->GetItemControlCount(), 0);
    EXPECT_EQ(bare->SetItemIcon(0, icon), 0);
    EXPECT_EQ(bare->GetItemIcon(0).Get(), icon.Get());

    // In a list with rows the row takes the icon when it binds.
    EXPECT_EQ(mList->SetItemIcon(1, icon), 0);
    EXPECT_EQ(mList->GetCheckedItemControl(1)->GetCheckBoxBitmap().Get(), icon.Get());
}

TEST_F(CheckedListBoxTest, IconModeIsTheCheckedListBoxsOwn)
{
    EXPECT_FALSE(mList->AreCheckBoxesInert());
    // A fourth look makes the checked list box show icons with inert check boxes.
    QZ::RCPtr<QZ::LControlDescriptor> skin = CheckedListSkin("Framework.ListBoxWithIcons", 100, 80, 20);
    skin->mSkinDescriptor->mLookList = PlainLooks(4);
    QZ::RCPtr<LCheckedListBox> icons = Make<LCheckedListBox>(skin);
    EXPECT_TRUE(icons->AreCheckBoxesInert());
    EXPECT_TRUE(icons->GetCheckedItemControl(0)->GetCheckBox()->IsPointerTransparent());
}

} // namespace
