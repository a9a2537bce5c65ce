/*
 * Checks the checked combo box as built from a skin tree: a root panel holding the combo, which
 * holds a list named by ComboBoxTexts::kListBoxName and a button named by
 * CheckedComboBoxTexts::kCheckBoxName. MakeCombo builds those descriptors, creates the tree
 * through the fixture's factory and keeps the root and the combo; Check imitates the list
 * reporting a user toggle by checking an item and distributing NID_ITEM_CHECK_CHANGE. The tests
 * follow the combo's look as items are checked, the check box's value and picture as the selection
 * moves, the check box turning pointer-transparent over more than three icons, and the reports
 * made when the list is not a checked list.
 */
#include "QZFramework/Controls/CheckedComboBox.h"

#include "QZFramework/Controls/Button.h"
#include "QZFramework/Controls/CheckedListBox.h"
#include "QZFramework/Controls/Panel.h"
#include "QZFramework/Notification/Notification.h"

#include "QZFramework/Utilities/Graphics/Bitmap.h"

#include "../ControlBase/SkinFixture.h"
#include "FixtureDir.h"
#include "ListFixture.h"

#include <gtest/gtest.h>

namespace {

using QZ::LCheckedComboBox;
using QZ::RCPtr;
using QZ::String;

// A checked combo box (14 looks) at the top of a 400 x 300 window, with a "checkBox" button and a
// checked list of rows 14 high.
class CheckedComboBoxTest : public QZTest::ListFixture
{
protected:
    CheckedComboBoxTest()
    {
        // The panel and combo creators let MakeCombo's root and combo descriptors be built.
        mFactory->RegisterCreator(String("Framework.Panel"), &QZ::CreateControlT<QZ::LPanel>);
        mFactory->RegisterCreator(String("Framework.CheckedComboBox"), &QZ::CreateControlT<LCheckedComboBox>);
    }

    // "Framework.ListBox" gets a plain list skin and any other class a checked one; icons above 0
    // replace the list's looks with IconLooks.
    RCPtr<LCheckedComboBox> MakeCombo(const char* listClass = "Framework.CheckedListBox", int icons = 0)
    {
        RCPtr<QZ::LControlDescriptor> root = QZTest::ListDescriptor("Framework.Panel", "root", 400, 300, 0, nullptr);
        RCPtr<QZ::LControlDescriptor> combo =
            QZTest::ListDescriptor("Framework.CheckedComboBox", "combo", 100, 20, 14, root.Get());
        RCPtr<QZ::LControlDescriptor> list = std::string(listClass) == "Framework.ListBox"
                                                 ? QZTest::ListSkin(listClass, 100, 50, 14)
                                                 : QZTest::CheckedListSkin(listClass, 100, 50, 14);
        if (icons > 0)
            list->mSkinDescriptor->mLookList = IconLooks(icons);
        // The list must carry the name the combo box looks for, and it is attached to the combo by
        // hand.
        list->mName = String(QZ::ComboBoxTexts::kListBoxName);
        list->mLayoutDescriptor->mClipToParent = false;
        list->mParent = combo.Get();
        combo->mSubControls.Append(list);
        // The result is unused: given a parent, ListDescriptor is relied on to attach the button
        // to the combo.
        QZTest::ListDescriptor("Framework.Button", QZ::CheckedComboBoxTexts::kCheckBoxName, 14, 14, 14, combo.Get());
        mRoot = Make<QZ::LControl>(root);
        // mCombo is empty if the root has no child named "combo"; the tests check it with
        // ASSERT_TRUE where it matters.
        mCombo = RCPtr<LCheckedComboBox>(mRoot->FindChildByName(String("combo")));
        return mCombo;
    }

    // Four looks; look 3 holds one 6 x 6 picture per icon, each a file of its own.
    RCPtr<QZ::LookList> IconLooks(int icons)
    {
        // Each icon docks a 6 x 6 part at (0, 0) of look 3, so the icon count is the number of
        // parts appended there.
        RCPtr<QZ::LookList> looks = QZTest::PlainLooks(4);
        for (int i = 0; i < icons; ++i)
        {
            const std::string file = "icon" + std::to_string(i) + ".png";
            // Each icon gets its own file and its own colour value.
            QZTest::WritePng(mDir, file, 6, 6, juce::Colour(0xFF000000u | static_cast<std::uint32_t>(0x20 * (i + 1))));
            RCPtr<QZ::LVisualPartDescriptor> part(new QZ::LVisualPartDescriptor(
                String("icon"), String((mDir / file).c_str()), QZ::RectT<int>(0, 0, 6, 6), QZ::PointT<int>(6, 6), 0,
                RCPtr<QZ::LColorizer>(), 1.0f, String(), QZ::RectT<int>()));
            (*looks)[3]->mNonClientParts.Append(
                RCPtr<QZ::LDockedPart>(new QZ::LDockedPart(part, 0, 0, 0, 6, 6, false, 0, false, 0)));
        }
        return looks;
    }

    // The checked list's report of a check box the user toggled.
    void Check(std::uint32_t index, bool checked)
    {
        QZ::LCheckedListBox& list = *mCombo->GetCheckedListBox();
        list.SetItemChecked(index, checked);
        // Checking alone does not notify; the distributed notification is what the combo reacts
        // to.
        list.DistributeNotification(QZ::LNotification::Create(QZ::NID_ITEM_CHECK_CHANGE));
    }

    QZTest::FixtureDir mDir;
    RCPtr<QZ::LControl> mRoot;
    RCPtr<LCheckedComboBox> mCombo;
};

TEST_F(CheckedComboBoxTest, LooksTellWhetherAnyItemIsChecked)
{
    MakeCombo();
    for (const char* text : {"a", "b", "c"})
        mCombo->AddItem(String(text));
    // The listener is on the combo, so the four counted notices are the ones the combo passes on
    // from its list, one per Check.
    const RCPtr<QZTest::Listener> listener = Listen(mCombo.Get(), {QZ::NID_ITEM_CHECK_CHANGE});
    mCombo->UpdateLook();
    EXPECT_EQ(0, mCombo->GetActiveLookIndex());
    Check(0, true);
    // The combo shows look 7 while any item is checked and look 0 when none is.
    EXPECT_EQ(7, mCombo->GetActiveLookIndex());
    Check(1, true);
    EXPECT_EQ(7, mCombo->GetActiveLookIndex());
    Check(0, false);
    Check(1, false);
    EXPECT_EQ(0, mCombo->GetActiveLookIndex());
    EXPECT_EQ(4, listener->Count(QZ::NID_ITEM_CHECK_CHANGE));
}

TEST_F(CheckedComboBoxTest, TheCheckBoxShowsTheSelectedItemsState)
{
    MakeCombo();
    for (const char* text : {"a", "b"})
        mCombo->AddItem(String(text));
    const RCPtr<QZ::LButton> checkBox(mCombo->FindChildByName(String(QZ::CheckedComboBoxTexts::kCheckBoxName)));
    ASSERT_TRUE(checkBox);
    // Item 1 is checked without a notification; the check box reads the state when the selection
    // changes.
    mCombo->GetCheckedListBox()->SetItemChecked(1, true);
    mCombo->SetSelectedIndex(1);
    EXPECT_DOUBLE_EQ(1.0, checkBox->GetValue());
    mCombo->SetSelectedIndex(0);
    EXPECT_DOUBLE_EQ(0.0, checkBox->GetValue());
    // No selection keeps the last value.
    mCombo->SetSelectedIndex(1);
    // Selecting nothing leaves the check box at the last value, 1.
    mCombo->SetSelectedIndex(-1);
    EXPECT_DOUBLE_EQ(1.0, checkBox->GetValue());
}

// The check box shows the selected item's picture in every look; no selection shows none.
TEST_F(CheckedComboBoxTest, TheCheckBoxShowsTheSelectedItemsIcon)
{
    MakeCombo();
    for (const char* text : {"a", "b", "c"})
        mCombo->AddItem(String(text));
    const RCPtr<QZ::LButton> checkBox(mCombo->FindChildByName(String(QZ::CheckedComboBoxTexts::kCheckBoxName)));
    ASSERT_TRUE(checkBox);
    const RCPtr<QZ::LBitmap> red = QZ::LBitmap::CreateFilled(QZ::PointT<int>(4, 4), QZ::Color(1, 0, 0, 1));
    mCombo->GetCheckedListBox()->SetItemIcon(1, red);
    struct Case
    {
        std::int32_t index;
        QZ::LBitmap* shown;
    };
    // Index 7 is past the three items, so it shows no picture, like -1 and item 0, which has no
    // icon.
    const Case cases[] = {{1, red.Get()}, {0, nullptr}, {1, red.Get()}, {-1, nullptr}, {1, red.Get()}, {7, nullptr}};
    for (const Case& c : cases)
    {
        mCombo->SetSelectedIndex(c.index);
        // The picture must appear in every one of the check box's looks, not only the active one.
        for (std::int32_t look = 0; look < checkBox->GetLookCount(); ++look)
            EXPECT_EQ(c.shown, checkBox->GetLookBitmap(look).Get()) << "index " << c.index << " look " << look;
    }
}

// Over a list of more than three pictures the check box lets the pointer through to the combo box;
// it always shares the combo box's tool tip.
TEST_F(CheckedComboBoxTest, ManyIconsMakeTheCheckBoxInert)
{
    // With three icons the check box stays active; with four it becomes inert and
    // pointer-transparent.
    for (int icons : {3, 4})
    {
        MakeCombo("Framework.ListBoxWithIcons", icons);
        ASSERT_TRUE(mCombo);
        ASSERT_EQ(icons, mCombo->GetCheckedListBox()->GetIconCount());
        const RCPtr<QZ::LButton> checkBox(mCombo->FindChildByName(String(QZ::CheckedComboBoxTexts::kCheckBoxName)));
        EXPECT_EQ(icons > 3, mCombo->IsCheckBoxInert()) << icons;
        EXPECT_EQ(icons > 3, checkBox->IsPointerTransparent()) << icons;
        EXPECT_TRUE(checkBox->UsesParentToolTip());
        // The list's pictures go round its items.
        mCombo->AddItem(String("a"));
        mCombo->SetSelectedIndex(0);
        // The new item 0 gets one of the list's pictures, and the check box shows that same
        // bitmap.
        EXPECT_EQ(mCombo->GetCheckedListBox()->GetItemIcon(0).Get(), checkBox->GetLookBitmap(0).Get());
        EXPECT_TRUE(checkBox->GetLookBitmap(0));
    }
}

TEST_F(CheckedComboBoxTest, APlainListIsReportedAsMissing)
{
    QZTest::AssertionRecorder asserts;
    // A plain list is reported when the combo is built, and again from the header when UpdateLook
    // finds no checked list.
    MakeCombo("Framework.ListBox");
    ASSERT_TRUE(mCombo);
    EXPECT_TRUE(asserts.Fired(QZ::CheckedComboBoxTexts::kSourcePath, QZ::CheckedComboBoxTexts::kLineNoCheckedList));
    mCombo->UpdateLook();
    EXPECT_TRUE(asserts.Fired(QZ::CheckedComboBoxTexts::kHeaderPath, QZ::CheckedComboBoxTexts::kLineLookWithoutList));
}

} // namespace
