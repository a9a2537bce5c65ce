// Pointer gestures through a real root window on a fake OS window: selecting text by dragging and
// by double click, and choosing menu items by pressing on a menu title, dragging onto a row (or
// into a sub-menu) and releasing there.
#include "QZFramework/ControlBase/ControlFactory.h"
#include "QZFramework/Controls/ComboMenu.h"
#include "QZFramework/Controls/Label.h"
#include "QZFramework/Controls/MenuDescriptor.h"
#include "QZFramework/Controls/Panel.h"
#include "QZFramework/Controls/PopupMenu.h"
#include "QZFramework/Controls/TextBox.h"

#include "../ControlBase/RootWindowFixture.h"
#include "ListFixture.h"
#include "MenuPairs.h"
#include "MenuTitleFixture.h"
#include "TextLookFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using QZ::LComboMenu;
using QZ::LControl;
using QZ::LPopupMenu;
using QZ::LTextBox;
using QZ::RCPtr;
using QZ::String;

// Gives every look of the skin tree a solid client part, so that the root window's hit test finds
// each control wherever it lies.
void MakeOpaque(QZ::LControlDescriptor& descriptor)
{
    if (descriptor.mSkinDescriptor && descriptor.mSkinDescriptor->mLookList)
        for (std::uint32_t i = 0; i < descriptor.mSkinDescriptor->mLookList->GetCount(); ++i)
            (*descriptor.mSkinDescriptor->mLookList)[i]->mClientPart = QZTest::OpaqueLook()->mClientPart;
    for (std::uint32_t i = 0; i < descriptor.mSubControls.GetCount(); ++i)
        MakeOpaque(*descriptor.mSubControls[i]);
}

// A window of 200 x 100 whose top-level panel is made from a skin by the list controls' factory,
// with the menu and text classes, measuring text at 10 pixels per character.
class PointerDrag : public QZTest::RootWindowTest
{
protected:
    PointerDrag()
        : mFactory(new QZ::LControlFactory(String("PointerTests")))
        , mEnvironment(RCPtr<QZ::LMeasurementRenderer>(new QZTest::FixedMetricsRenderer()))
    {
        QZ::RegisterListControls(*mFactory);
        mFactory->RegisterCreator(String("Framework.Button"), &QZ::CreateControlT<QZ::LButton>);
        mFactory->RegisterCreator(String("Framework.Panel"), &QZ::CreateControlT<QZ::LPanel>);
        mFactory->RegisterCreator(String("Framework.Label"), &QZ::CreateControlT<QZ::LLabel>);
        mFactory->RegisterCreator(String("Framework.PopupMenu"), &QZ::CreateControlT<LPopupMenu>);
        mFactory->RegisterCreator(String("Framework.MenuItem"), &QZ::CreateControlT<QZ::LMenuListBoxItem>);
        mFactory->RegisterCreator(String("Framework.ComboMenu"), &QZ::CreateControlT<LComboMenu>);
        mFactory->RegisterCreator(String("Framework.TextBox"), &QZ::CreateControlT<LTextBox>);
        mSavedFactory = LControl::Factory();
        LControl::Factory() = mFactory.Get();
    }

    ~PointerDrag() override
    {
        mRoot->SetRootControl(RCPtr<LControl>());
        if (mTop)
            mTop->Destroy();
        LControl::Factory() = mSavedFactory;
    }

    RCPtr<QZ::LControlDescriptor> Panel()
    {
        return QZTest::ListDescriptor("Framework.Panel", "top", kWidth, kHeight, 1, nullptr);
    }

    void Show(const RCPtr<QZ::LControlDescriptor>& skin)
    {
        MakeOpaque(*skin);
        RCPtr<QZ::IControl> made;
        mFactory->CreateControl(made, skin, nullptr);
        mTop = RCPtr<LControl>(dynamic_cast<LControl*>(made.Get()));
        ASSERT_TRUE(mTop);
        mRoot->SetRootControl(mTop);
    }

    // A press at (x, y) and a drag over the points, without releasing.
    void PressAndDrag(int x, int y, std::initializer_list<std::pair<int, int>> path)
    {
        Move(x, y);
        Press(x, y);
        for (const auto& point : path)
            Move(point.first, point.second);
    }

    RCPtr<QZ::LControlFactory> mFactory;
    QZTest::ScopedGraphicsEnvironment mEnvironment;
    QZ::LControlFactory* mSavedFactory = nullptr;
    RCPtr<LControl> mTop;
};

// ---------------------------------------------------------------------------------------------
// Text box

// A text box 100 x 20 at (20, 40) whose text area starts 5 pixels in: character i spans window x
// 25 + 10 i to 34 + 10 i.
class TextBoxDrag : public PointerDrag
{
protected:
    RCPtr<LTextBox> MakeBox(const char* text)
    {
        RCPtr<QZ::LControlDescriptor> top = Panel();
        RCPtr<QZ::LControlDescriptor> box = QZTest::ListDescriptor("Framework.TextBox", "box", 100, 20, 12, top.Get());
        box->mLayoutDescriptor->mPosition[0].mAbs = 20;
        box->mLayoutDescriptor->mPosition[1].mAbs = 40;
        for (std::uint32_t i = 0; i < box->mSkinDescriptor->mLookList->GetCount(); ++i)
            QZTest::GiveTextBox(*(*box->mSkinDescriptor->mLookList)[i]);
        Show(top);
        RCPtr<LTextBox> made(mTop->FindChildByName(String("box")));
        if (made)
        {
            made->SetNotFocusable(false);
            made->SetText(String(text));
        }
        return made;
    }

    static std::vector<std::int32_t> Selection(LTextBox& box)
    {
        std::int32_t first = 0;
        std::int32_t last = 0;
        box.GetSelection(first, last);
        return {first, last, box.GetCaretPosition()};
    }
};

TEST_F(TextBoxDrag, DraggingSelectsFromThePressToThePointer)
{
    const RCPtr<LTextBox> box = MakeBox("abcdef");
    ASSERT_TRUE(box);
    struct Step
    {
        int x;
        std::vector<std::int32_t> selection; // first, last, caret
    };
    // Pressed on the left half of "c": the caret goes before it.
    PressAndDrag(46, 50, {});
    EXPECT_TRUE(box->HasFocus());
    EXPECT_EQ((std::vector<std::int32_t>{0, -1, 2}), Selection(*box));
    const Step steps[] = {
        {47, {2, 1, 2}},   // still before "c": an empty selection at the caret
        {76, {2, 4, 5}},   // onto the left half of "f": "cde"
        {90, {2, 5, 6}},   // past the text's end: to the end
        {36, {1, 1, 1}},   // back over the press point: "b" only, the anchor kept
        {5, {0, 1, 0}},    // left of the box: from the start
    };
    for (const Step& s : steps)
    {
        Move(s.x, 50);
        EXPECT_EQ(s.selection, Selection(*box)) << "x " << s.x;
    }
    Release(5, 50);
    EXPECT_EQ((std::vector<std::int32_t>{0, 1, 0}), Selection(*box));
    // Moving without the button selects nothing more.
    Move(76, 50);
    EXPECT_EQ((std::vector<std::int32_t>{0, 1, 0}), Selection(*box));
}

// Held in the zone at the right end of the text area, the drag scrolls the text on the window's
// clock and the selection follows the text that comes into view.
TEST_F(TextBoxDrag, HoldingTheDragAtTheRightEdgeScrollsAndSelectsOn)
{
    const RCPtr<LTextBox> box = MakeBox("abcdefghijklmnopqrst");
    ASSERT_TRUE(box);
    box->SetAutoScroll(0, true);
    // Box x 95 is the text area's right edge: the zone starts at 75, so the speed is
    // (95 - 75 + 1) * 5 = 105 pixels a second; the text is 200 wide, the area 90.
    PressAndDrag(26, 50, {{27, 50}, {115, 50}});
    EXPECT_DOUBLE_EQ(0, box->GetScrollOffset().x);
    EXPECT_EQ((std::vector<std::int32_t>{0, 8, 9}), Selection(*box));
    mApp.Advance(500);
    mRoot->ProcessNotifications(true);
    EXPECT_DOUBLE_EQ(53, box->GetScrollOffset().x);
    EXPECT_EQ((std::vector<std::int32_t>{0, 13, 14}), Selection(*box));
    // At the end of the text the scrolling stops there.
    mApp.Advance(2000);
    mRoot->ProcessNotifications(true);
    EXPECT_DOUBLE_EQ(box->GetMaximumHorizontalScroll(), box->GetScrollOffset().x);
    EXPECT_EQ((std::vector<std::int32_t>{0, 19, 20}), Selection(*box));
    Release(115, 50);
    EXPECT_EQ((std::vector<std::int32_t>{0, 19, 20}), Selection(*box));
}

TEST_F(TextBoxDrag, ADoubleClickSelectsTheWordUnderThePointer)
{
    const RCPtr<LTextBox> box = MakeBox("one two six");
    ASSERT_TRUE(box);
    // On "two" (characters 4 to 6: window x 65 to 94).
    Move(77, 50);
    Press(77, 50);
    Release(77, 50);
    EXPECT_EQ((std::vector<std::int32_t>{0, -1, 5}), Selection(*box));
    Press(77, 50, 1, QZ::LRootWindow::kDoubleClickPress);
    Release(77, 50);
    EXPECT_EQ((std::vector<std::int32_t>{4, 6, 7}), Selection(*box));
}

// ---------------------------------------------------------------------------------------------
// Menus

// A menu title 60 x 20 at (10, 0) whose popup opens under it with rows 14 high.
class MenuDrag : public PointerDrag
{
protected:
    RCPtr<LComboMenu> MakeTitle(const std::vector<QZ::LMenuDescriptor::Pair>& pairs)
    {
        RCPtr<QZ::LControlDescriptor> top = Panel();
        QZTest::MenuTitleSkin(top.Get(), "file", 10, 80);
        Show(top);
        mTitle = RCPtr<LComboMenu>(mTop->FindChildByName(String("file")));
        if (!mTitle)
            return mTitle;
        mTitle->SetNotFocusable(false);
        mTitle->GetPopup()->SetMenu(QZ::LMenuDescriptor::BuildFromPairs(pairs));
        mTarget = RCPtr<QZTest::Listener>(new QZTest::Listener());
        mTitle->GetPopup()->SetCommandTarget(RCPtr<QZ::LNotificationReceiver>(mTarget.Get()));
        return mTitle;
    }

    // The window point in the middle of a popup's row.
    static std::pair<int, int> RowPoint(LPopupMenu& popup, int row)
    {
        const QZ::RectT<double> r = popup.GetItemControl(row)->GetAbsoluteRect();
        return {static_cast<int>(r.x + r.width / 2), static_cast<int>(r.y + r.height / 2)};
    }

    RCPtr<LComboMenu> mTitle;
    RCPtr<QZTest::Listener> mTarget;
};

TEST_F(MenuDrag, PressOnTheTitleDragOntoARowAndReleaseChoosesIt)
{
    MakeTitle(QZTest::Pairs({{"0.CMD_OPEN", "Open"}, {"1.CMD_SAVE", "Save"}, {"2.CMD_QUIT", "Quit"}}));
    ASSERT_TRUE(mTitle);
    const RCPtr<LPopupMenu> popup = mTitle->GetPopup();
    PressAndDrag(30, 10, {});
    ASSERT_TRUE(mTitle->IsDropDownOpen());
    const std::pair<int, int> open = RowPoint(*popup, 0);
    const std::pair<int, int> save = RowPoint(*popup, 1);
    Move(31, 10);
    Move(open.first, open.second);
    EXPECT_EQ(0, popup->GetCaretIndex());
    Move(save.first, save.second);
    EXPECT_EQ(1, popup->GetCaretIndex());
    EXPECT_TRUE(mTarget->mIds.empty()) << "nothing is chosen before the release";
    Release(save.first, save.second);
    EXPECT_EQ((std::vector<std::string>{"CMD_SAVE"}), mTarget->mIds);
    EXPECT_FALSE(mTitle->IsDropDownOpen());
}

// Without keys of the menu's owner, the window's hot keys name the rows' keys.
TEST_F(MenuDrag, RowsShowTheWindowsHotKeys)
{
    const std::vector<QZ::LMenuDescriptor::Pair> pairs = QZTest::Pairs({{"0.CMD_OPEN", "Open"}, {"1.CMD_SAVE", "Save"}});
    MakeTitle(pairs);
    ASSERT_TRUE(mTitle);
    // The window's table is filled once its top-level control is set; the menu is set again.
    const QZ::KeyCode f5 = QZ::KeyCodeFromText(String("VKEY_F5"));
    ASSERT_EQ(0, mRoot->GetGlobalHotKeyManager()->GetTable().AddHotKey(f5, "CMD_SAVE"));
    mTitle->GetPopup()->SetMenu(QZ::LMenuDescriptor::BuildFromPairs(pairs));
    const RCPtr<QZ::LMenuDescriptor> menu = mTitle->GetPopup()->GetMenu();
    EXPECT_STREQ("", menu->GetItem(0)->mHotKeyText.GetCString());
    EXPECT_STREQ(QZ::KeyCodeToDisplayText(f5).GetCString(), menu->GetItem(1)->mHotKeyText.GetCString());
}

// Two titles side by side form a menu bar: a press on one dragged onto the other opens the other's
// menu instead, and a release on its row chooses that.
TEST_F(MenuDrag, DraggingOntoTheNextTitleOpensItsMenu)
{
    RCPtr<QZ::LControlDescriptor> top = Panel();
    QZTest::MenuTitleSkin(top.Get(), "file", 10, 80);
    QZTest::MenuTitleSkin(top.Get(), "edit", 70, 80);
    Show(top);
    RCPtr<QZTest::Listener> target(new QZTest::Listener());
    std::vector<RCPtr<LComboMenu>> titles;
    for (const char* name : {"file", "edit"})
    {
        RCPtr<LComboMenu> title(mTop->FindChildByName(String(name)));
        ASSERT_TRUE(title);
        title->SetNotFocusable(false);
        title->GetPopup()->SetMenu(QZ::LMenuDescriptor::BuildFromPairs(
            QZTest::Pairs({{"0.CMD_A", "A"}, {(std::string("1.CMD_") + name).c_str(), name}})));
        title->GetPopup()->SetCommandTarget(RCPtr<QZ::LNotificationReceiver>(target.Get()));
        titles.push_back(title);
    }
    PressAndDrag(30, 10, {{31, 10}, {40, 30}});
    ASSERT_TRUE(titles[0]->IsDropDownOpen());
    Move(100, 10);
    EXPECT_FALSE(titles[0]->IsDropDownOpen());
    ASSERT_TRUE(titles[1]->IsDropDownOpen());
    const std::pair<int, int> edit = RowPoint(*titles[1]->GetPopup(), 1);
    Move(edit.first, edit.second);
    Release(edit.first, edit.second);
    EXPECT_EQ((std::vector<std::string>{"CMD_edit"}), target->mIds);
}

TEST_F(MenuDrag, ReleasingOutsideTheMenuChoosesNothing)
{
    MakeTitle(QZTest::Pairs({{"0.CMD_OPEN", "Open"}, {"1.CMD_SAVE", "Save"}}));
    ASSERT_TRUE(mTitle);
    const std::pair<int, int> open = RowPoint(*mTitle->GetPopup(), 0);
    PressAndDrag(30, 10, {{31, 10}, {open.first, open.second}, {180, 90}});
    Release(180, 90);
    EXPECT_TRUE(mTarget->mIds.empty());
}

TEST_F(MenuDrag, DraggingIntoASubMenuChoosesItsItem)
{
    MakeTitle(QZTest::Pairs({{"0.S.", "More"}, {"1.CMD_SAVE", "Save"}, {"S.0.CMD_X", "X"}, {"S.1.CMD_Y", "Y"}}));
    ASSERT_TRUE(mTitle);
    const RCPtr<LPopupMenu> popup = mTitle->GetPopup();
    const std::pair<int, int> more = RowPoint(*popup, 0);
    PressAndDrag(30, 10, {{31, 10}, {more.first, more.second}});
    EXPECT_EQ(0, popup->GetCaretIndex());
    // The sub-menu opens after the pointer rests on its row.
    mEnvironment.mMilliseconds += 300;
    mRoot->ProcessNotifications(true);
    const RCPtr<LPopupMenu> sub = popup->GetSubMenu();
    ASSERT_TRUE(sub);
    const std::pair<int, int> y = RowPoint(*sub, 1);
    Move(y.first, y.second);
    EXPECT_EQ(1, sub->GetCaretIndex());
    Release(y.first, y.second);
    EXPECT_EQ((std::vector<std::string>{"CMD_Y"}), mTarget->mIds);
}

} // namespace
