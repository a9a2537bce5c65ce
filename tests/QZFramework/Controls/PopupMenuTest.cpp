/*
 * Tests the popup menu through a small window built from descriptors. Each test calls MakePopup to
 * build a 400 by 300 root holding the menu and fill it from item-path and text pairs, then drives
 * it by selecting rows, sending keys or moving the test clock with Wait. Hot-key texts come from
 * the owner's string table or the application's global hot-key table. A chosen item reaches a
 * command target as a notification, and sub-menus open and close on hover timers. Closing is
 * deferred: a closed menu or sub-menu stays a child until the next host tick removes it.
 */
#include "QZFramework/Controls/PopupMenu.h"

#include "QZFramework/Application/HotKeyManager.h"
#include "QZFramework/ControlBase/MenuActivationParam.h"
#include "QZFramework/ControlBase/MenuItemUpdater.h"
#include "QZFramework/Controls/Label.h"
#include "QZFramework/Controls/Panel.h"

#include "FixtureDir.h"
#include "ListFixture.h"
#include "MenuPairs.h"
#include "TestApplication.h"

#include <gtest/gtest.h>

namespace {

using QZ::LMenuDescriptor;
using QZ::LPopupMenu;
using QZ::RCPtr;
using QZ::String;

using QZTest::Pairs;

// A window of 400 x 300 holding a popup menu (rows 14 high with a check box and a hot-key label)
// at (x, 10), under a test application whose clock the tests move.
class PopupMenuTest : public QZTest::ListFixture
{
protected:
    // The four creators let descriptors naming these classes build real controls. The clock starts
    // at 1000 ms so that later waits move it from a known point.
    PopupMenuTest()
        : mApp(new QZTest::TestApplication(mDir.Path(), mFactory))
    {
        mFactory->RegisterCreator(String("Framework.Panel"), &QZ::CreateControlT<QZ::LPanel>);
        mFactory->RegisterCreator(String("Framework.Label"), &QZ::CreateControlT<QZ::LLabel>);
        mFactory->RegisterCreator(String("Framework.PopupMenu"), &QZ::CreateControlT<LPopupMenu>);
        mFactory->RegisterCreator(String("Framework.MenuItem"), &QZ::CreateControlT<QZ::LMenuListBoxItem>);
        mApp->SetMilliseconds(1000);
    }

    RCPtr<LPopupMenu> MakePopup(double x, const std::vector<LMenuDescriptor::Pair>& pairs,
                                const char* rootClass = "Framework.Panel")
    {
        // The root takes the class passed in, so a test can give the menu an owner with its own
        // behaviour, as the StateOwner test does.
        RCPtr<QZ::LControlDescriptor> root = QZTest::ListDescriptor(rootClass, "root", 400, 300, 0, nullptr);
        RCPtr<QZ::LControlDescriptor> popup =
            QZTest::CheckedListSkin("Framework.PopupMenu", 120, 100, 14, "Framework.MenuItem");
        popup->mName = String("menu");
        popup->mLayoutDescriptor->mPosition[0].mAbs = x;
        popup->mLayoutDescriptor->mPosition[1].mAbs = 10;
        // The label goes under the popup's first sub-control, the row template, so each row built
        // from it gets a hot-key label under that name.
        QZTest::ListDescriptor("Framework.Label", QZ::PopupMenuTexts::kHotKeyLabelName, 30, 12, 1, popup->mSubControls[0].Get());
        // Both links are set by hand, the parent pointer and the parent's sub-control list, before
        // Make instantiates the tree.
        popup->mParent = root.Get();
        root->mSubControls.Append(popup);
        mRoot = Make<QZ::LControl>(root);
        mPopup = RCPtr<LPopupMenu>(mRoot->FindChildByName(String("menu")));
        if (mPopup)
        {
            mPopup->SetNotFocusable(false);
            // In the tests, "1.-" yields a separator row, and "0.S." together with "S.0.x" and
            // "S.1.y" yields a row whose sub-menu has two items.
            mPopup->SetMenu(LMenuDescriptor::BuildFromPairs(pairs));
            mPopup->SetVisible(true);
        }
        return mPopup;
    }

    RCPtr<QZ::LKeyParam> Key(std::int32_t code)
    {
        // Only the code matters here: the constructor's key is overwritten on the next line.
        QZ::KeyCode key(QZ::VirtualKey(0), 0);
        key.mCode = code;
        return RCPtr<QZ::LKeyParam>(new QZ::LKeyParam(key, 1));
    }

    // Moves the application clock on and runs one idle pass.
    void Wait(std::uint32_t milliseconds)
    {
        // The clock moves first, so timers compared against the application clock see the new time
        // during that idle pass.
        mApp->AdvanceMilliseconds(milliseconds);
        mHost.Tick(0);
    }

    QZTest::FixtureDir mDir;
    RCPtr<QZTest::TestApplication> mApp;
    RCPtr<QZ::LControl> mRoot;
    RCPtr<LPopupMenu> mPopup;
};

TEST_F(PopupMenuTest, RowsShowTheMenuWithHotKeysAndKeepItsOrder)
{
    // Ctrl+C is bound before the menu is built, so item 0 picks up a hot-key text while the
    // unbound item 2 stays empty.
    QZ::KeyCode ctrlC(static_cast<std::uint16_t>('C'), QZ::kModifierCtrl);
    mApp->GetGlobalHotKeyManager()->GetTable().AddHotKey(ctrlC, "NID_EDIT_COPY_REQ");
    MakePopup(10, Pairs({{"0.NID_EDIT_COPY_REQ", "Copy"}, {"1.-", ""}, {"2.other", "Other"}}));
    ASSERT_TRUE(mPopup);
    ASSERT_EQ(3, mPopup->GetItemCount());
    EXPECT_FALSE(mPopup->GetMenu()->GetItem(0)->mHotKeyText.IsEmpty());
    EXPECT_TRUE(mPopup->GetMenu()->GetItem(2)->mHotKeyText.IsEmpty());
    EXPECT_STREQ("Copy", mPopup->GetItemText(0).GetCString());
    EXPECT_TRUE(mPopup->IsItemSeparator(1));
    EXPECT_EQ(0, mPopup->IsItemSelectable(1));
    QZ::MenuItemState state;
    mPopup->GetItemState(2, state);
    // Disabling item 2 makes it unselectable, like the separator, while the enabled item 0 stays
    // selectable.
    state.mEnabled = false;
    EXPECT_EQ(0, mPopup->SetItemState(2, state));
    EXPECT_EQ(0, mPopup->IsItemSelectable(2));
    EXPECT_EQ(1, mPopup->IsItemSelectable(0));
    // Row 0 still reads Copy after SwapItems(0, 2), so the rows keep the menu's order.
    mPopup->SwapItems(0, 2);
    EXPECT_STREQ("Copy", mPopup->GetItemText(0).GetCString());
    EXPECT_EQ(QZ::kResultInvalidArgument, mPopup->SetMenu(RCPtr<LMenuDescriptor>()));
}

// The menu's owner binds F3 to Copy itself; the application binds Ctrl+C to Copy and F5 to Paste.
TEST_F(PopupMenuTest, HotKeyTextsComeFromTheOwnersKeysBeforeTheApplications)
{
    const QZ::KeyCode f3 = QZ::KeyCodeFromText(String("VKEY_F3"));
    const QZ::KeyCode f5 = QZ::KeyCodeFromText(String("VKEY_F5"));
    QZ::HotKeyManager& global = mApp->GetGlobalHotKeyManager()->GetTable();
    global.AddHotKey(QZ::KeyCode(static_cast<std::uint16_t>('C'), QZ::kModifierCtrl), "NID_EDIT_COPY_REQ");
    global.AddHotKey(f5, "NID_EDIT_PASTE_REQ");
    // The window's top-level control "root" owns the menu; its string table binds its own keys.
    const std::string table = std::string("<StringTables><StringTable ID=\"ListTests|root\">") +
                              "<String ID=\"LHK.NID_EDIT_COPY_REQ\"><Locale LCID=\"9\">VKEY_F3</Locale></String>" +
                              "</StringTable></StringTables>";
    // The table ID pairs ListTests with root, the menu's top-level control, in the same locale 9
    // that is parsed.
    ASSERT_EQ(1, mFactory->ParseStrings(String(table.c_str()), 9));
    MakePopup(10, Pairs({{"0.NID_EDIT_COPY_REQ", "Copy"}, {"1.NID_EDIT_PASTE_REQ", "Paste"}, {"2.other", "Other"}}));
    ASSERT_TRUE(mPopup);
    const RCPtr<LMenuDescriptor> menu = mPopup->GetMenu();
    // Copy shows the owner's F3 even though the global table binds Ctrl+C to it. Paste has no
    // owner key and falls back to the global F5.
    EXPECT_STREQ(QZ::KeyCodeToDisplayText(f3).GetCString(), menu->GetItem(0)->mHotKeyText.GetCString());
    EXPECT_STREQ(QZ::KeyCodeToDisplayText(f5).GetCString(), menu->GetItem(1)->mHotKeyText.GetCString());
    EXPECT_STREQ("", menu->GetItem(2)->mHotKeyText.GetCString());
    // The row shows it in its hot-key label.
    const RCPtr<QZ::LControl> row = mPopup->GetItemControl(0);
    ASSERT_TRUE(row);
    EXPECT_STREQ(menu->GetItem(0)->mHotKeyText.GetCString(),
                 row->FindChildByName(String(QZ::PopupMenuTexts::kHotKeyLabelName))->GetText().GetCString());
}

TEST_F(PopupMenuTest, ChoosingAnItemSendsItsCommandToTheTargetAndRemovesTheMenu)
{
    MakePopup(10, Pairs({{"0.NID_EDIT_COPY_REQ", "Copy"}, {"1.NID_EDIT_PASTE_REQ", "Paste"}}));
    RCPtr<QZTest::Listener> target(new QZTest::Listener());
    EXPECT_EQ(0, mPopup->SetCommandTarget(RCPtr<QZ::LNotificationReceiver>(target.Get())));
    // Once a target is set, setting one again fails, even when it is the same target.
    EXPECT_EQ(QZ::kResultFailed, mPopup->SetCommandTarget(RCPtr<QZ::LNotificationReceiver>(target.Get())));
    const RCPtr<QZTest::Listener> activated = Listen(mPopup.Get(), {QZ::NID_ITEM_ACTIVATED});
    mPopup->SelectItem(1, -1, true);
    // Activating row 1 raises NID_ITEM_ACTIVATED once and sends row 1's command to the target. Its
    // parameter carries the row index as mValue and the popup's own menu.
    mPopup->ActivateItem(1);
    EXPECT_EQ(1, activated->Count(QZ::NID_ITEM_ACTIVATED));
    ASSERT_EQ((std::vector<std::string>{"NID_EDIT_PASTE_REQ"}), target->mIds);
    const auto* param = dynamic_cast<const QZ::LMenuActivationParam*>(target->mPayloads[0].Get());
    ASSERT_NE(nullptr, param);
    EXPECT_EQ(1, param->mValue);
    EXPECT_EQ(mPopup->GetMenu().Get(), param->GetMenu().Get());
    // The menu leaves its parent on the next idle pass, as every removed control does.
    EXPECT_TRUE(mPopup->IsClosing());
    EXPECT_TRUE(mRoot->IsPendingRemoval(mPopup.Get()));
    mHost.Tick(0);
    EXPECT_FALSE(mRoot->FindChildByName(String("menu")));
}

TEST_F(PopupMenuTest, SubMenusOpenAfterTheHoverDelayAndCloseAgain)
{
    MakePopup(10, Pairs({{"0.S.", "More"}, {"1.b", "Plain"}, {"S.0.x", "X"}, {"S.1.y", "Y"}}));
    // The pointer rests on the first row, which has a sub-menu.
    mPopup->SelectItem(0, -1, true);
    // 250 ms is still within the hover delay; one more millisecond, 251 in all, opens the
    // sub-menu.
    Wait(250);
    EXPECT_FALSE(mPopup->GetSubMenu());
    Wait(1);
    ASSERT_TRUE(mPopup->GetSubMenu());
    EXPECT_EQ(2, mPopup->GetSubMenu()->GetItemCount());
    EXPECT_STREQ("Y", mPopup->GetSubMenu()->GetItemText(1).GetCString());
    // Beside the row: at the popup's right edge, level with the row.
    EXPECT_DOUBLE_EQ(mPopup->GetAbsoluteRect().x + mPopup->GetRect().width, mPopup->GetSubMenu()->GetAbsoluteRect().x);
    EXPECT_DOUBLE_EQ(mPopup->GetAbsoluteRect().y, mPopup->GetSubMenu()->GetAbsoluteRect().y);

    // A plain row closes it again after the same delay.
    mPopup->SelectItem(1, -1, true);
    Wait(250);
    EXPECT_TRUE(mPopup->GetSubMenu());
    Wait(1);
    // The sub-menu is dropped from GetSubMenu here but stays a child named kSubMenuName until the
    // next tick removes it.
    EXPECT_FALSE(mPopup->GetSubMenu());
    mHost.Tick(0);
    EXPECT_FALSE(mPopup->FindChildByName(String(QZ::PopupMenuTexts::kSubMenuName)));
}

TEST_F(PopupMenuTest, KeysOpenCloseAndLeaveTheMenuChain)
{
    MakePopup(10, Pairs({{"0.S.", "More"}, {"1.b", "Plain"}, {"S.0.x", "X"}, {"S.1.y", "Y"}}));
    mPopup->SelectItem(0, -1, true);
    // With row 0 selected, this key opens the sub-menu at once, without the hover delay, and puts
    // the sub-menu's caret on its first row.
    EXPECT_EQ(0, mPopup->ProcessKey(Key(0x20270000)));
    const RCPtr<LPopupMenu> sub = mPopup->GetSubMenu();
    ASSERT_TRUE(sub);
    EXPECT_EQ(0, sub->GetCaretIndex());
    // This key closes only the sub-menu, leaving the parent open.
    EXPECT_EQ(0, sub->ProcessKey(Key(0x20250000)));
    EXPECT_FALSE(mPopup->GetSubMenu());

    // Right again, then Escape in the sub-menu closes the whole chain.
    EXPECT_EQ(0, mPopup->ProcessKey(Key(0x20270000)));
    ASSERT_TRUE(mPopup->GetSubMenu());
    EXPECT_EQ(0, mPopup->GetSubMenu()->ProcessKey(Key(0x201B0000)));
    EXPECT_TRUE(mPopup->IsClosing());
    mHost.Tick(0);
    EXPECT_FALSE(mRoot->FindChildByName(String("menu")));
}

// A menu's owner that disables the command "off".
class StateOwner : public QZ::LPanel
{
public:
    using LPanel::LPanel;
    // Every command except "off" is reported enabled, and the call always returns 0.
    QZ::QZRESULT GetCommandState(const String& command, bool& enabled) override
    {
        enabled = command != String("off");
        return 0;
    }
};

TEST_F(PopupMenuTest, TheOwnersUpdaterAnswersForTheMenuAndIsHandedToItsSubMenus)
{
    mFactory->RegisterCreator(String("Test.Owner"), &QZ::CreateControlT<StateOwner>);
    MakePopup(10, Pairs({{"0.S.", "More"}, {"1.off", "Off"}, {"S.0.on", "On"}, {"S.1.off", "Off"}}), "Test.Owner");
    ASSERT_TRUE(mPopup);
    // Item states come from the root, the menu's owner, through its menu-item updater.
    EXPECT_EQ(0, mPopup->UpdateItemStates());
    const RCPtr<QZ::LMenuItemUpdater> updater = mPopup->GetMenuItemUpdater();
    ASSERT_TRUE(updater);
    EXPECT_EQ(mRoot.Get(), updater->GetControl());
    // EnsureMenuItemUpdater hands back the updater already in use rather than making a new one.
    EXPECT_EQ(updater.Get(), mRoot->EnsureMenuItemUpdater().Get());
    // Noted here so the end of the test can show that opening the sub-menu added no reference.
    const std::int32_t contained = mRoot->ContainedRefCount.Get();
    QZ::MenuItemState state;
    mPopup->GetItemState(1, state);
    EXPECT_FALSE(state.mEnabled);

    mPopup->SelectItem(0, -1, true);
    mPopup->OpenSubMenu(0);
    const RCPtr<LPopupMenu> sub = mPopup->GetSubMenu();
    ASSERT_TRUE(sub);
    // The sub-menu shares the parent's updater, so the same owner enables its "on" row and
    // disables its "off" row.
    EXPECT_EQ(updater.Get(), sub->GetMenuItemUpdater().Get());
    EXPECT_EQ(0, sub->UpdateItemStates());
    sub->GetItemState(0, state);
    EXPECT_TRUE(state.mEnabled);
    sub->GetItemState(1, state);
    EXPECT_FALSE(state.mEnabled);
    // One updater, and so one contained reference, for the whole chain.
    EXPECT_EQ(contained, mRoot->ContainedRefCount.Get());
}

TEST_F(PopupMenuTest, ASubMenuNearTheRightEdgeOpensOnTheLeft)
{
    // At x 300 the 120-wide popup reaches 420, beyond the 400-wide window, so the sub-menu has no
    // room on the right.
    MakePopup(300, Pairs({{"0.S.", "More"}, {"S.0.x", "X"}}));
    mPopup->SelectItem(0, -1, true);
    mPopup->OpenSubMenu(0);
    ASSERT_TRUE(mPopup->GetSubMenu());
    const QZ::RectT<double> sub = mPopup->GetSubMenu()->GetAbsoluteRect();
    // The sub-menu's right edge meets the popup's left edge.
    EXPECT_DOUBLE_EQ(mPopup->GetAbsoluteRect().x, sub.x + sub.width);
}

} // namespace
