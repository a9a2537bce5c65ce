// The checked list box: check boxes with and without automatic checking, no reports while rows
// bind, rows past the end, icons on every look of the check boxes (kept before rows exist), and
// icon mode for the class itself only.
#include "ListFixture.h"

#include "../ControlBase/SkinFixture.h"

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
    EXPECT_EQ(CheckBox(1)->GetLookBitmap(0).Get(), icon.Get());
}

TEST_F(CheckedListBoxTest, IconsAreTheCheckBoxLooksOverlayAndFollowTheirItems)
{
    // 80 pixels of 20-pixel rows; six items so that the list scrolls by two.
    AddItems(*mList, {"d", "e", "f"});
    auto bitmap = [] { return QZ::RCPtr<QZ::LBitmap>(new QZ::LBitmap(juce::Image(juce::Image::ARGB, 8, 8, true))); };
    const QZ::RCPtr<QZ::LBitmap> icons[] = {bitmap(), QZ::RCPtr<QZ::LBitmap>(), bitmap(), bitmap(), QZ::RCPtr<QZ::LBitmap>(),
                                            bitmap()};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(mList->SetItemIcon(static_cast<std::uint32_t>(i), icons[i]), 0);
    // Every look of a row's check box shows the icon of the item the row shows, so the icon
    // stays whatever state the check box is in; an item without icon leaves no overlay.
    auto expectRowsShow = [&](int top) {
        for (int row = 0; row < 4; ++row)
        {
            const QZ::RCPtr<QZ::LButton> box = CheckBox(row);
            ASSERT_EQ(box->GetLookCount(), 14);
            for (std::int32_t look = 0; look < 14; ++look)
                EXPECT_EQ(box->GetLookBitmap(look).Get(), icons[top + row].Get()) << "row " << row << " look " << look;
        }
    };
    expectRowsShow(0);
    mList->SetScrollOffset(QZ::PointT<double>(0, 40));
    expectRowsShow(2);

    // Removing the last items leaves the rows past the end without icon.
    mList->SetScrollOffset(QZ::PointT<double>(0, 0));
    mList->RemoveItem(5);
    mList->RemoveItem(4);
    mList->RemoveItem(3);
    for (int row = 3; row < mList->GetItemControlCount(); ++row)
        for (std::int32_t look = 0; look < 14; ++look)
            EXPECT_FALSE(CheckBox(row)->GetLookBitmap(look)) << "row " << row << " look " << look;
}

TEST_F(CheckedListBoxTest, IconListsOfTheFourthLookGoToTheItemsInTurn)
{
    // Look 3 holds three parts whose pictures are one red, one green and one blue pixel square.
    FixtureDir dir;
    const juce::Colour colours[] = {juce::Colours::red, juce::Colours::lime, juce::Colours::blue};
    QZ::RCPtr<QZ::LLookDescriptor> iconLook(new QZ::LLookDescriptor(String("icons")));
    for (int i = 0; i < 3; ++i)
    {
        const std::string name = "icon" + std::to_string(i) + ".png";
        WritePng(dir, name, 6, 6, colours[i]);
        QZ::RCPtr<QZ::LVisualPartDescriptor> part(new QZ::LVisualPartDescriptor(
            String(name.c_str()), String((dir / name).c_str()), QZ::RectT<int>(0, 0, 6, 6),
            QZ::PointT<int>(6, 6), 0, QZ::RCPtr<QZ::LColorizer>(), 1.0f, String(), QZ::RectT<int>()));
        QZ::RCPtr<QZ::LDockedPart> docked(new QZ::LDockedPart(part, 0, 0, 0, 0, 0, false, 0, false, 0));
        if (i == 0)
            iconLook->mClientPart = docked;
        else
            iconLook->mNonClientParts.Append(docked);
    }
    QZ::RCPtr<QZ::LControlDescriptor> skin = CheckedListSkin("Framework.ListBoxWithIcons", 100, 80, 20);
    skin->mSkinDescriptor->mLookList->Append(iconLook);
    QZ::RCPtr<LCheckedListBox> icons = Make<LCheckedListBox>(skin);
    ASSERT_TRUE(icons);
    AddItems(*icons, {"a", "b", "c", "d"});
    EXPECT_TRUE(icons->AreCheckBoxesInert());

    // Items 0 to 3 show red, green, blue, red on every look of their check boxes.
    for (int row = 0; row < 4; ++row)
    {
        const juce::Colour expected = colours[row % 3];
        const QZ::RCPtr<QZ::LButton> box = icons->GetCheckedItemControl(row)->GetCheckBox();
        EXPECT_EQ(icons->GetItemIcon(static_cast<std::uint32_t>(row)).Get(), box->GetLookBitmap(0).Get());
        for (std::int32_t look = 0; look < box->GetLookCount(); ++look)
        {
            const QZ::RCPtr<QZ::LBitmap> shown = box->GetLookBitmap(look);
            ASSERT_TRUE(shown) << "row " << row << " look " << look;
            const QZ::Color pixel = shown->GetPixel(3, 3);
            EXPECT_EQ(expected.getRed(), static_cast<int>(pixel.r * 255.0f + 0.5f)) << "row " << row;
            EXPECT_EQ(expected.getGreen(), static_cast<int>(pixel.g * 255.0f + 0.5f)) << "row " << row;
            EXPECT_EQ(expected.getBlue(), static_cast<int>(pixel.b * 255.0f + 0.5f)) << "row " << row;
        }
    }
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
