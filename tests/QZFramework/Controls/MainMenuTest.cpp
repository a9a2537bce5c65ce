/*
 * Checks the menu bar control: menus built from creation parameters, inserting and removing menus
 * around the fixed ones, titles opening their popups and handing over on hover, and a popup kept
 * inside the window. The fixture registers a creator for each control type in its constructor.
 * MakeBar builds a 400 x 300 panel descriptor holding a 400 x 20 bar and lays the fixed titles 60
 * pixels apart. It can also add the template title and creation parameters, then makes the tree
 * and keeps the root and the bar in members. Names and Menu give readable lists of menu names and
 * one-item menus for the checks.
 */
#include "QZFramework/Controls/MainMenu.h"

#include "QZFramework/Controls/ComboMenu.h"
#include "QZFramework/Controls/Label.h"
#include "QZFramework/Controls/Panel.h"
#include "QZFramework/Controls/PopupMenu.h"
#include "QZFramework/Notification/Notification.h"

#include "ListFixture.h"
#include "MenuTitleFixture.h"

#include <gtest/gtest.h>

namespace {

using QZ::LComboMenu;
using QZ::LMainMenu;
using QZ::LMenuDescriptor;
using QZ::RCPtr;
using QZ::String;

// A window 400 x 300 with a menu bar along its top: titles 60 x 20, each with a popup menu of
// rows 14 high.
class MainMenuTest : public QZTest::ListFixture
{
protected:
    MainMenuTest()
    {
        // Every control type the descriptors name needs a creator here, or Make could not build
        // it.
        mFactory->RegisterCreator(String("Framework.Panel"), &QZ::CreateControlT<QZ::LPanel>);
        mFactory->RegisterCreator(String("Framework.Label"), &QZ::CreateControlT<QZ::LLabel>);
        mFactory->RegisterCreator(String("Framework.PopupMenu"), &QZ::CreateControlT<QZ::LPopupMenu>);
        mFactory->RegisterCreator(String("Framework.MenuItem"), &QZ::CreateControlT<QZ::LMenuListBoxItem>);
        mFactory->RegisterCreator(String("Framework.ComboMenu"), &QZ::CreateControlT<LComboMenu>);
        mFactory->RegisterCreator(String("Framework.MainMenu"), &QZ::CreateControlT<LMainMenu>);
    }

    static void Title(QZ::LControlDescriptor* bar, const char* name, double x, double popupWidth = 100)
    {
        QZTest::MenuTitleSkin(bar, name, x, popupWidth);
    }

    RCPtr<LMainMenu> MakeBar(std::initializer_list<const char*> fixed, bool withTemplate,
                             std::initializer_list<std::pair<const char*, const char*>> params = {})
    {
        RCPtr<QZ::LControlDescriptor> root = QZTest::ListDescriptor("Framework.Panel", "root", 400, 300, 0, nullptr);
        RCPtr<QZ::LControlDescriptor> bar = QZTest::ListDescriptor("Framework.MainMenu", "bar", 400, 20, 1, root.Get());
        // Fixed titles are laid out left to right at x = 0, 60, 120.
        double x = 0;
        for (const char* name : fixed)
        {
            Title(bar.Get(), name, x);
            x += 60;
        }
        // The template title goes after the fixed ones, at the next free x.
        if (withTemplate)
            Title(bar.Get(), QZ::MainMenuTexts::kTemplateName, x);
        if (params.size() != 0)
        {
            QZ::StringMap map;
            for (const auto& p : params)
                map[String(p.first)] = String(p.second);
            // The parameters are set on the bar descriptor before Make, so the bar reads them when
            // it is created.
            bar->mCreateParams = QZ::LStringTable::Create(map);
        }
        // mRoot holds the built tree, and the bar is found by name under it.
        mRoot = Make<QZ::LControl>(root);
        mBar = RCPtr<LMainMenu>(mRoot->FindChildByName(String("bar")));
        // Every title is made focusable.
        for (int i = 0; mBar && i < mBar->GetMenuCount(); ++i)
            mBar->GetMenuButton(i)->SetNotFocusable(false);
        return mBar;
    }

    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (int i = 0; i < mBar->GetMenuCount(); ++i)
            names.push_back(mBar->GetMenuButton(i)->GetName().GetCString());
        return names;
    }

    static RCPtr<LMenuDescriptor> Menu(const char* label)
    {
        RCPtr<LMenuDescriptor> menu(new LMenuDescriptor());
        // The menu has a single text item with command "NID_X" and the given label, so tests tell
        // menus apart by that item.
        menu->AddTextItem(String(label), String("NID_X"), true, false);
        return menu;
    }

    RCPtr<QZ::LControl> mRoot;
    RCPtr<LMainMenu> mBar;
};

TEST_F(MainMenuTest, CreationParametersMakeNamedAndLabelledMenus)
{
    MakeBar({"file"}, true,
            {{"MENU_LABEL.0", "Edit"}, {"MENU_LABEL.1", "View"}, {"CONTEXT_MENU_A.0.x", "X"},
             {"CONTEXT_MENU_B.0.y", "Y"}});
    ASSERT_TRUE(mBar);
    // Only "file" counts as fixed; the menus from parameters and the template title do not.
    EXPECT_EQ(1, mBar->GetFixedMenuCount());
    // Each MENU_LABEL.n makes a menu named and titled by its value, placed after the fixed menus.
    EXPECT_EQ((std::vector<std::string>{"file", "Edit", "View"}), Names());
    EXPECT_STREQ("View", mBar->GetMenuButton(2)->GetText().GetCString());
    // The third menu, View from MENU_LABEL.1, holds the CONTEXT_MENU_B item, so the second context
    // list goes with the second label.
    EXPECT_STREQ("Y", mBar->GetMenu(2)->GetItem(0)->mLabel.GetCString());
    // The template title is not kept as a menu.
    EXPECT_EQ(-1, mBar->FindMenu(String(QZ::MainMenuTexts::kTemplateName)));
    // GetMenuName counts from the first menu after the fixed ones, so its index 0 is "Edit" even
    // though GetMenuButton(0) is "file".
    EXPECT_STREQ("Edit", mBar->GetMenuName(0).GetCString());
}

TEST_F(MainMenuTest, InsertingShiftsMenusAndRemovingLeavesTheFixedOnes)
{
    MakeBar({"file"}, true);
    // InsertMenu counts the same way: index 0 places tools after file and answers 0.
    EXPECT_EQ(0, mBar->InsertMenu(0, String("tools"), String("Tools"), Menu("t")));
    EXPECT_EQ(1, mBar->InsertMenu(1, String("help"), String("Help"), Menu("h")));
    // Inserted before tools, edit takes tools' place, and tools and help shift right.
    EXPECT_EQ(0, mBar->InsertMenuBefore(String("tools"), String("edit"), String("Edit"), Menu("e")));
    EXPECT_EQ((std::vector<std::string>{"file", "edit", "tools", "help"}), Names());
    EXPECT_STREQ("Tools", mBar->GetMenuButton(2)->GetText().GetCString());
    EXPECT_STREQ("t", mBar->GetMenu(2)->GetItem(0)->mLabel.GetCString());
    EXPECT_STREQ("h", mBar->GetMenu(3)->GetItem(0)->mLabel.GetCString());
    // Before a fixed menu or an unknown one: refused.
    EXPECT_EQ(QZ::kResultInvalidArgument, mBar->InsertMenuBefore(String("file"), String("x"), String("X"), Menu("x")));
    QZTest::AssertionRecorder asserts;
    // A name already in use is refused with an assertion.
    EXPECT_EQ(QZ::kResultInvalidArgument, mBar->AddMenu(String("help")));
    EXPECT_TRUE(asserts.Fired(QZ::MainMenuTexts::kSourcePath, QZ::MainMenuTexts::kLineDuplicateName));

    // RemoveMenu(0) removes edit, the first menu after file, and the later menus shift left.
    EXPECT_EQ(0, mBar->RemoveMenu(0));
    EXPECT_EQ((std::vector<std::string>{"file", "tools", "help"}), Names());
    EXPECT_STREQ("t", mBar->GetMenu(1)->GetItem(0)->mLabel.GetCString());
    // Removing all menus leaves only the fixed one.
    EXPECT_GE(mBar->RemoveAllMenus(), 0);
    EXPECT_EQ((std::vector<std::string>{"file"}), Names());
}

TEST_F(MainMenuTest, TitlesOpenTheirMenusAndHoverSwitchesBetweenThem)
{
    MakeBar({"file", "edit", "view"}, false);
    // Each title gets a one-item menu so that it has something to open.
    for (int i = 0; i < 3; ++i)
        mBar->SetMenu(i, Menu("item"));
    LComboMenu& file = *mBar->GetMenuButton(0);
    LComboMenu& edit = *mBar->GetMenuButton(1);
    // Focus, a mouse-down notification and a condition change together open file's menu and show
    // the open look.
    file.SetFocus();
    file.DistributeNotification(QZ::LNotification::Create(QZ::NID_MOUSE_DOWN));
    file.OnConditionsChanged(RCPtr<QZ::LConditionsParam>(new QZ::LConditionsParam(0x400, 0x410, 5, 5)));
    EXPECT_TRUE(file.IsDropDownOpen());
    EXPECT_EQ(LComboMenu::kLookOpen, file.GetActiveLookIndex());

    // The pointer moves onto the next title: its menu opens instead, without a press.
    edit.OnConditionsChanged(RCPtr<QZ::LConditionsParam>(new QZ::LConditionsParam(0x400, 0x1404, 5, 5)));
    EXPECT_FALSE(file.IsDropDownOpen());
    EXPECT_TRUE(edit.IsDropDownOpen());

    // Choosing an item closes the menu; the popup stays the title's child.
    const RCPtr<QZ::LPopupMenu> popup = edit.GetPopup();
    popup->SelectItem(0, -1, true);
    // Activating the selected item closes the menu.
    popup->ActivateItem(0);
    EXPECT_FALSE(edit.IsDropDownOpen());
    // A host tick with 0 lets pending work run, and the title still has a popup afterwards.
    mHost.Tick(0);
    EXPECT_TRUE(edit.GetPopup());
}

TEST_F(MainMenuTest, APopupWiderThanTheRoomIsShiftedInsideTheWindow)
{
    RCPtr<QZ::LControlDescriptor> root = QZTest::ListDescriptor("Framework.Panel", "root", 400, 300, 0, nullptr);
    RCPtr<QZ::LControlDescriptor> bar = QZTest::ListDescriptor("Framework.MainMenu", "bar", 400, 20, 1, root.Get());
    // One title at x 340 with a 200-pixel popup, built here directly instead of through MakeBar.
    Title(bar.Get(), "last", 340, 200);
    mRoot = Make<QZ::LControl>(root);
    mBar = RCPtr<LMainMenu>(mRoot->FindChildByName(String("bar")));
    LComboMenu& title = *mBar->GetMenuButton(0);
    title.SetNotFocusable(false);
    mBar->SetMenu(0, Menu("item"));
    // Opening the drop-down places the popup, and its absolute rect is then checked against the
    // 400-pixel window.
    title.ShowDropDown(true);
    const QZ::RectT<double> popup = title.GetPopup()->GetAbsoluteRect();
    // The popup (as wide as its rows make it) would end past 400: it ends at the window's edge.
    EXPECT_GT(340 + popup.width, 400);
    EXPECT_DOUBLE_EQ(400, popup.x + popup.width);
    // The shift also keeps the popup inside the left edge of the window.
    EXPECT_GE(popup.x, 0);
}

} // namespace
