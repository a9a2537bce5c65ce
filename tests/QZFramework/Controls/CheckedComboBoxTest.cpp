#include "QZFramework/Controls/CheckedComboBox.h"

#include "QZFramework/Controls/Button.h"
#include "QZFramework/Controls/CheckedListBox.h"
#include "QZFramework/Controls/Panel.h"
#include "QZFramework/Notification/Notification.h"

#include "ListFixture.h"

#include <gtest/gtest.h>

namespace {

using QZ::LCheckedComboBox;
using QZ::RCPtr;
using QZ::String;
namespace Texts = QZ::CheckedComboBoxTexts;

// A checked combo box (14 looks) at the top of a 400 x 300 window, with a "checkBox" button and a
// checked list of rows 14 high.
class CheckedComboBoxTest : public QZTest::ListFixture
{
protected:
    CheckedComboBoxTest()
    {
        mFactory->RegisterCreator(String("Framework.Panel"), &QZ::CreateControlT<QZ::LPanel>);
        mFactory->RegisterCreator(String("Framework.CheckedComboBox"), &QZ::CreateControlT<LCheckedComboBox>);
    }

    RCPtr<LCheckedComboBox> MakeCombo(const char* listClass = "Framework.CheckedListBox")
    {
        RCPtr<QZ::LControlDescriptor> root = QZTest::ListDescriptor("Framework.Panel", "root", 400, 300, 0, nullptr);
        RCPtr<QZ::LControlDescriptor> combo =
            QZTest::ListDescriptor("Framework.CheckedComboBox", "combo", 100, 20, 14, root.Get());
        RCPtr<QZ::LControlDescriptor> list = std::string(listClass) == "Framework.CheckedListBox"
                                                 ? QZTest::CheckedListSkin(listClass, 100, 50, 14)
                                                 : QZTest::ListSkin(listClass, 100, 50, 14);
        list->mName = String(QZ::ComboBoxTexts::kListBoxName);
        list->mLayoutDescriptor->mClipToParent = false;
        list->mParent = combo.Get();
        combo->mSubControls.Append(list);
        QZTest::ListDescriptor("Framework.Button", Texts::kCheckBoxName, 14, 14, 14, combo.Get());
        mRoot = Make<QZ::LControl>(root);
        mCombo = RCPtr<LCheckedComboBox>(mRoot->FindChildByName(String("combo")));
        return mCombo;
    }

    // The checked list's report of a check box the user toggled.
    void Check(std::uint32_t index, bool checked)
    {
        QZ::LCheckedListBox& list = *mCombo->GetCheckedListBox();
        list.SetItemChecked(index, checked);
        list.DistributeNotification(QZ::LNotification::Create(QZ::NID_ITEM_CHECK_CHANGE));
    }

    RCPtr<QZ::LControl> mRoot;
    RCPtr<LCheckedComboBox> mCombo;
};

TEST_F(CheckedComboBoxTest, LooksTellWhetherAnyItemIsChecked)
{
    MakeCombo();
    for (const char* text : {"a", "b", "c"})
        mCombo->AddItem(String(text));
    const RCPtr<QZTest::Listener> listener = Listen(mCombo.Get(), {QZ::NID_ITEM_CHECK_CHANGE});
    mCombo->UpdateLook();
    EXPECT_EQ(0, mCombo->GetActiveLookIndex());
    Check(0, true);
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
    const RCPtr<QZ::LButton> checkBox(mCombo->FindChildByName(String(Texts::kCheckBoxName)));
    ASSERT_TRUE(checkBox);
    mCombo->GetCheckedListBox()->SetItemChecked(1, true);
    mCombo->SetSelectedIndex(1);
    EXPECT_DOUBLE_EQ(1.0, checkBox->GetValue());
    mCombo->SetSelectedIndex(0);
    EXPECT_DOUBLE_EQ(0.0, checkBox->GetValue());
    // No selection keeps the last value.
    mCombo->SetSelectedIndex(1);
    mCombo->SetSelectedIndex(-1);
    EXPECT_DOUBLE_EQ(1.0, checkBox->GetValue());
}

TEST_F(CheckedComboBoxTest, APlainListIsReportedAsMissing)
{
    QZTest::AssertionRecorder asserts;
    MakeCombo("Framework.ListBox");
    ASSERT_TRUE(mCombo);
    EXPECT_TRUE(asserts.Fired(Texts::kSourcePath, Texts::kLineNoCheckedList));
    mCombo->UpdateLook();
    EXPECT_TRUE(asserts.Fired(Texts::kHeaderPath, Texts::kLineLookWithoutList));
}

} // namespace
