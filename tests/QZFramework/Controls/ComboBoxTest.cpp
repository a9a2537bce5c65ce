/*
 * Tests the combo box built from descriptors: a root panel of 400 by 300 holds the combo box,
 * which may carry a list box part and a text box part found by their fixed names. MakeCombo builds
 * that tree afresh and replaces mRoot and mCombo, so each call, including each loop case, starts
 * from a new window. Press and Key then drive the combo box as input would. The tests cover
 * opening and placing the list, keys, keeping the selection in step with text and items,
 * typed-text matching, creation parameters, tooltips for text that does not fit, and a missing
 * list part.
 */
#include "QZFramework/Controls/ComboBox.h"

#include "QZFramework/Controls/Listbox.h"
#include "QZFramework/Controls/Panel.h"
#include "QZFramework/Controls/TextBox.h"
#include "QZFramework/Notification/Notification.h"
#include "QZFramework/ObjectBase/WrapperStringable.h"
#include "QZFramework/Utilities/Graphics/Font.h"

#include "ListFixture.h"
#include "TextLookFixture.h"

#include <gtest/gtest.h>

namespace {

using QZ::LComboBox;
using QZ::LListBox;
using QZ::RCPtr;
using QZ::String;

// A window of 400 x 300 with a combo box 100 x 20 at (10, top); its list rows are 14 high.
class ComboBoxTest : public QZTest::ListFixture
{
protected:
    // Make finds creators in mFactory by class name, so the classes these descriptors name must be
    // registered before any MakeCombo.
    ComboBoxTest()
    {
        mFactory->RegisterCreator(String("Framework.Panel"), &QZ::CreateControlT<QZ::LPanel>);
        mFactory->RegisterCreator(String("Framework.ComboBox"), &QZ::CreateControlT<LComboBox>);
        mFactory->RegisterCreator(String("Framework.TextBox"), &QZ::CreateControlT<QZ::LTextBox>);
    }

    // params become creation parameters, looks replace the look list, withList adds a list box of
    // 100 by 50 with 14-pixel rows, and withTextBox adds a text box.
    RCPtr<LComboBox> MakeCombo(double top, bool withList = true, bool withTextBox = false,
                               std::initializer_list<std::pair<const char*, const char*>> params = {},
                               const RCPtr<QZ::LookList>& looks = RCPtr<QZ::LookList>())
    {
        RCPtr<QZ::LControlDescriptor> root = QZTest::ListDescriptor("Framework.Panel", "root", 400, 300, 0, nullptr);
        RCPtr<QZ::LControlDescriptor> combo =
            QZTest::ListDescriptor("Framework.ComboBox", "combo", 100, 20, 7, root.Get());
        combo->mLayoutDescriptor->mPosition[0].mAbs = 10;
        // top sets the combo's absolute y in the root, which decides how much room the list has
        // above and below.
        combo->mLayoutDescriptor->mPosition[1].mAbs = top;
        if (looks)
            combo->mSkinDescriptor->mLookList = looks;
        if (params.size() != 0)
        {
            QZ::StringMap map;
            for (const auto& p : params)
                map[String(p.first)] = String(p.second);
            combo->mCreateParams = QZ::LStringTable::Create(map);
        }
        if (withList)
        {
            RCPtr<QZ::LControlDescriptor> list = QZTest::ListSkin("Framework.ListBox", 100, 50, 14);
            list->mName = String(QZ::ComboBoxTexts::kListBoxName);
            // The list must show outside the combo's 20-pixel height, so it is not clipped; both
            // the parent link and the subcontrol entry are set.
            list->mLayoutDescriptor->mClipToParent = false;
            list->mParent = combo.Get();
            combo->mSubControls.Append(list);
        }
        if (withTextBox)
            QZTest::ListDescriptor("Framework.TextBox", QZ::ComboBoxTexts::kTextBoxName, 80, 20, 12, combo.Get());
        mRoot = Make<QZ::LControl>(root);
        mCombo = RCPtr<LComboBox>(mRoot->FindChildByName(String("combo")));
        // Both are made focusable so Press can focus the combo box and the open list can take
        // focus.
        mCombo->SetNotFocusable(false);
        if (mCombo->GetListBox())
            mCombo->GetListBox()->SetNotFocusable(false);
        return mCombo;
    }

    // The control base's steps of a left press on the combo box.
    void Press()
    {
        // Focus comes before the mouse-down, and the second conditions change reverses the first,
        // so each press leaves the conditions as they were.
        mCombo->SetFocus();
        mCombo->DistributeNotification(QZ::LNotification::Create(QZ::NID_MOUSE_DOWN));
        mCombo->OnConditionsChanged(RCPtr<QZ::LConditionsParam>(new QZ::LConditionsParam(0x400, 0x410, 15, 25)));
        mCombo->OnConditionsChanged(RCPtr<QZ::LConditionsParam>(new QZ::LConditionsParam(0x410, 0x400, 15, 25)));
    }

    void Add(int count)
    {
        for (int i = 0; i < count; ++i)
            mCombo->AddItem(String::Format("item %d", i));
    }

    RCPtr<QZ::LKeyParam> Key(std::int32_t code)
    {
        QZ::KeyCode key(QZ::VirtualKey(0), 0);
        key.mCode = code;
        return RCPtr<QZ::LKeyParam>(new QZ::LKeyParam(key, 1));
    }

    RCPtr<QZ::LControl> mRoot;
    RCPtr<LComboBox> mCombo;
};

TEST_F(ComboBoxTest, APressOpensWithTheCurrentItemAndTheNextPressCloses)
{
    MakeCombo(20);
    Add(4);
    mCombo->SetText(String("item 2"));
    const RCPtr<QZTest::Listener> listener = Listen(mCombo.Get(), {QZ::NID_DROPDOWN_OPENING});
    LListBox& list = *mCombo->GetListBox();
    EXPECT_FALSE(mCombo->IsDropDownOpen());

    Press();
    EXPECT_TRUE(mCombo->IsDropDownOpen());
    EXPECT_EQ(1, listener->Count(QZ::NID_DROPDOWN_OPENING));
    EXPECT_EQ((std::vector<std::uint32_t>{2}), list.GetSelectedIndices());
    EXPECT_TRUE(list.HasFocus());

    Press();
    EXPECT_FALSE(mCombo->IsDropDownOpen());
    EXPECT_EQ(1, listener->Count(QZ::NID_DROPDOWN_OPENING));

    // No item shows the text: item 0 is selected in the list.
    mCombo->SetText(String("other"));
    // The text is kept and GetSelectedIndex stays -1; only the list's own selection falls back to
    // row 0.
    Press();
    EXPECT_TRUE(mCombo->IsDropDownOpen());
    EXPECT_EQ((std::vector<std::uint32_t>{0}), list.GetSelectedIndices());
    EXPECT_STREQ("other", mCombo->GetText().GetCString());
    EXPECT_EQ(-1, mCombo->GetSelectedIndex());
}

TEST_F(ComboBoxTest, TheListOpensWhereItFits)
{
    struct Case
    {
        const char* name;
        double top;
        int items;
        bool below;
        double height;
    };
    // The window is 300 high, the combo 20: below = 300 - (top + 20) - 5, above = top - 5.
    const std::vector<Case> cases = {
        {"fits below although more room above", 200, 5, true, 70},
        {"fits above only", 200, 10, false, 140},
        {"fits nowhere: the larger side, whole rows", 100, 20, true, 168},
        {"fits nowhere, more room above", 170, 20, false, 154},
    };
    // With 14-pixel rows: at top 200, five rows need 70 and 75 lie below; ten need 140, more than
    // 75, but 195 lie above. Twenty rows need 280: at top 100 below is larger with 175, and whole
    // rows give 12 × 14 = 168; at top 170 above has 165, giving 11 × 14 = 154.
    for (const Case& c : cases)
    {
        MakeCombo(c.top);
        Add(c.items);
        Press();
        ASSERT_TRUE(mCombo->IsDropDownOpen()) << c.name;
        const QZ::RectT<double> combo = mCombo->GetAbsoluteRect();
        const QZ::RectT<double> list = mCombo->GetListBox()->GetAbsoluteRect();
        if (c.below)
            EXPECT_DOUBLE_EQ(combo.y + combo.height, list.y) << c.name;
        else
            EXPECT_DOUBLE_EQ(combo.y, list.y + list.height) << c.name;
        EXPECT_DOUBLE_EQ(c.height, list.height) << c.name;
        EXPECT_LE(list.y + list.height, 295.0) << c.name;
        EXPECT_GE(list.y, 5.0) << c.name;
    }
}

TEST_F(ComboBoxTest, KeysOpenAndClose)
{
    MakeCombo(20);
    Add(3);
    // ProcessKey returns 0 for a key the combo box used and 1 for one it passed on: closed, the
    // first code passes and the second opens; open, the second passes and the first closes; the
    // third code also opens.
    EXPECT_EQ(1, mCombo->ProcessKey(Key(0x201B0000)));
    EXPECT_EQ(0, mCombo->ProcessKey(Key(0x20280000)));
    EXPECT_TRUE(mCombo->IsDropDownOpen());
    EXPECT_EQ(1, mCombo->ProcessKey(Key(0x20280000)));
    EXPECT_EQ(0, mCombo->ProcessKey(Key(0x201B0000)));
    EXPECT_FALSE(mCombo->IsDropDownOpen());
    EXPECT_EQ(0, mCombo->ProcessKey(Key(0x200D0000)));
    EXPECT_TRUE(mCombo->IsDropDownOpen());
    // Escape in the list closes it; no key of the parts goes further up.
    EXPECT_EQ(0, mCombo->OnUnhandledChildKey(Key(0x201B0000)));
    EXPECT_FALSE(mCombo->IsDropDownOpen());
    EXPECT_EQ(0, mCombo->OnUnhandledChildKey(Key(0x20250000)));
    // A key with an extra modifier is another key.
    EXPECT_EQ(1, mCombo->ProcessKey(Key(0x22280000)));
}

TEST_F(ComboBoxTest, ActivatingAnItemSelectsItOnce)
{
    MakeCombo(20);
    Add(4);
    const RCPtr<QZTest::Listener> listener = Listen(mCombo.Get(), {QZ::NID_SELECTION_CHANGE});
    Press();
    LListBox& list = *mCombo->GetListBox();
    // Activating row 3 closes the list and sets index and text; the later SetSelectedIndex(3)
    // changes nothing, so only one selection report is counted.
    list.SelectItem(3, -1, true);
    list.ActivateItem(3);
    EXPECT_EQ(3, mCombo->GetSelectedIndex());
    EXPECT_STREQ("item 3", mCombo->GetText().GetCString());
    EXPECT_FALSE(mCombo->IsDropDownOpen());
    EXPECT_EQ(1, listener->Count(QZ::NID_SELECTION_CHANGE));
    mCombo->SetSelectedIndex(3);
    EXPECT_EQ(1, listener->Count(QZ::NID_SELECTION_CHANGE));
}

TEST_F(ComboBoxTest, SelectionFollowsTextInsertionsAndCounts)
{
    MakeCombo(20);
    Add(4);
    // A text no item shows clears the selection and keeps the text.
    mCombo->SetSelectedIndex(1);
    mCombo->SetText(String("nothing"));
    EXPECT_EQ(-1, mCombo->GetSelectedIndex());
    EXPECT_STREQ("nothing", mCombo->GetText().GetCString());
    // Inserting before the selected item keeps that item selected.
    mCombo->SetSelectedIndex(2);
    // After "first" goes in at 0, the items are first and item 0 to item 3, so "item 2" and the
    // selection move to 3 and "late" is added at 5; SetItemCount(5) keeps indexes 0 to 4 and so
    // clears selection 5.
    EXPECT_EQ(0, mCombo->InsertItem(0, RCPtr<QZ::LTaggableObject>(new QZ::LWrapperStringable<String, &QZ::StringToString>(String("first")))));
    EXPECT_EQ(3, mCombo->GetSelectedIndex());
    EXPECT_STREQ("item 2", mCombo->GetItemText(3).GetCString());
    // An item added with the text of an unselected combo box becomes the selection.
    mCombo->SetText(String("late"));
    EXPECT_EQ(5, mCombo->AddItem(String("late")));
    EXPECT_EQ(5, mCombo->GetSelectedIndex());
    // A count not above the selection clears it.
    mCombo->SetItemCount(5);
    EXPECT_EQ(-1, mCombo->GetSelectedIndex());
    EXPECT_EQ(5, mCombo->GetItemCount());
    QZTest::AssertionRecorder asserts;
    EXPECT_EQ(QZ::kResultInvalidArgument, mCombo->InsertItem(0, RCPtr<QZ::LTaggableObject>()));
    EXPECT_TRUE(asserts.Fired(QZ::ComboBoxTexts::kSourcePath, QZ::ComboBoxTexts::kLineNullItem));
    EXPECT_EQ(0, mCombo->RemoveAllItems());
    EXPECT_EQ(0, mCombo->GetItemCount());
}

TEST_F(ComboBoxTest, TypedTextSelectsTheFirstMatchingItem)
{
    MakeCombo(20, true, true);
    Add(3);
    mCombo->AddItem(String("Item 1"));
    const RCPtr<QZTest::Listener> listener =
        Listen(mCombo.Get(), {QZ::NID_TEXTBOX_VALIDATED, QZ::NID_TEXTBOX_TEXT_CHANGE, QZ::NID_SELECTION_CHANGE});
    const RCPtr<QZ::LTextBox> textBox(mCombo->FindChildByName(String(QZ::ComboBoxTexts::kTextBoxName)));
    ASSERT_TRUE(textBox);

    struct Case
    {
        const char* typed;
        bool exact;
        bool addValidated;
        int selected;
    };
    const std::vector<Case> cases = {
        {"item 1", false, false, 1},
        {"ITEM 1", false, false, 1}, // normalised texts: the first of the two matches
        {"Item 1", true, false, 3},
        {"ITEM 1", true, false, -1},
        {"new one", false, true, 4},
    };
    // The items are item 0, item 1, item 2 and Item 1. Without exact matching, "item 1" and "ITEM
    // 1" both take the first match, 1; exact matching picks Item 1 at 3 and finds nothing for
    // "ITEM 1"; "new one" matches nothing and, with validated text added, becomes item 4.
    for (const Case& c : cases)
    {
        mCombo->SetExactTextMatch(c.exact);
        mCombo->SetAddValidatedText(c.addValidated);
        listener->Clear();
        textBox->SetText(String(c.typed));
        // Each validation is reported once, but the text change may be reported more than once, so
        // only at least one is required.
        EXPECT_EQ(1, textBox->ValidateInput()) << c.typed;
        EXPECT_EQ(c.selected, mCombo->GetSelectedIndex()) << c.typed;
        EXPECT_EQ(1, listener->Count(QZ::NID_TEXTBOX_VALIDATED)) << c.typed;
        EXPECT_GE(listener->Count(QZ::NID_TEXTBOX_TEXT_CHANGE), 1) << c.typed;
    }
    EXPECT_STREQ("new one", mCombo->GetItemText(4).GetCString());
}

TEST_F(ComboBoxTest, InitialSelectedIndexFromTheCreationParameters)
{
    MakeCombo(20, true, false, {{"INITIAL_SELECTED_INDEX", "1"}, {"ITEM.0", "zero"}, {"ITEM.1", "one"}});
    EXPECT_EQ(1, mCombo->GetSelectedIndex());
    EXPECT_STREQ("one", mCombo->GetText().GetCString());
    EXPECT_EQ(2, mCombo->GetItemCount());

    // An initial index of 2 lies past the two items and leaves no selection.
    MakeCombo(20, true, false, {{"INITIAL_SELECTED_INDEX", "2"}, {"ITEM.0", "zero"}, {"ITEM.1", "one"}});
    EXPECT_EQ(-1, mCombo->GetSelectedIndex());
}

// Seven looks whose text box leaves 5 pixels each side of the combo box's 100: nine characters fit.
TEST_F(ComboBoxTest, TextTooLongForTheBoxIsItsToolTip)
{
    RCPtr<QZ::LookList> looks = QZTest::PlainLooks(7);
    for (std::uint32_t i = 0; i < looks->GetCount(); ++i)
        QZTest::GiveTextBox(*(*looks)[i]);
    const std::string table = std::string("<StringTables><StringTable ID=\"Framework.Panel|combo\">") +
                              "<String ID=\"TOOLTIP\"><Locale LCID=\"9\">Output level</Locale></String>" +
                              "</StringTable></StringTables>";
    ASSERT_EQ(1, mFactory->ParseStrings(String(table.c_str()), 9));
    // The looks lay their text out in the default font (10 pixels a character here).
    QZ::LControl::DefaultFont() = QZ::LFont::Get(String("Sans"), 0, 12.0f);
    MakeCombo(10, true, false, {}, looks);
    // 90 pixels at 10 per character fit nine: "-10 dB" has six and keeps the table's tooltip,
    // while the 17 characters of "-10 dB attenuated" make the text itself the tooltip.
    const std::pair<const char*, const char*> cases[] = {
        {"-10 dB", "Output level"},
        {"-10 dB attenuated", "-10 dB attenuated"},
    };
    for (const auto& c : cases)
    {
        mCombo->SetText(String(c.first));
        EXPECT_STREQ(c.second, mCombo->GetToolTipText().GetCString()) << c.first;
    }
    // DefaultFont is shared by all controls, so it is reset here.
    QZ::LControl::DefaultFont() = RCPtr<QZ::LFont>();
}

TEST_F(ComboBoxTest, AMissingListIsReportedAndNeverUsed)
{
    QZTest::AssertionRecorder asserts;
    // Without a list, creation asserts, item operations fail or give -1 or 0, SetText still
    // succeeds, and a press asserts instead of opening.
    MakeCombo(20, false);
    EXPECT_TRUE(asserts.Fired(QZ::ComboBoxTexts::kSourcePath, QZ::ComboBoxTexts::kLineNoListBox));
    EXPECT_FALSE(mCombo->IsDropDownOpen());
    EXPECT_EQ(QZ::kResultFailed, mCombo->ShowDropDown(true));
    EXPECT_EQ(QZ::kResultFailed, mCombo->SetItemCount(3));
    EXPECT_EQ(QZ::kResultFailed, mCombo->AddItem(String("x")));
    EXPECT_EQ(0, mCombo->GetItemCount());
    EXPECT_EQ(-1, mCombo->SetSelectedIndex(0));
    EXPECT_EQ(0, mCombo->SetText(String("x")));
    Press();
    EXPECT_TRUE(asserts.Fired(QZ::ComboBoxTexts::kSourcePath, QZ::ComboBoxTexts::kLineShowWithoutList));
}

} // namespace
