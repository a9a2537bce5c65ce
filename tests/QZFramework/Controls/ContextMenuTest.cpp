// Context menus through a real root window: a right click on a control with a menu descriptor
// opens the skin's "contextMenu" popup at the pointer, commands that global hot keys know reach
// the hot keys' receivers, and replacing a menu unbinds the old menu's commands.

#include "QZFramework/Controls/ContextMenu.h"

#include "QZFramework/ControlBase/ControlFactory.h"
#include "QZFramework/Controls/Label.h"
#include "QZFramework/Controls/MenuDescriptor.h"
#include "QZFramework/Controls/PopupMenu.h"
#include "QZFramework/Notification/NotificationCenter.h"

#include "../ControlBase/RootWindowFixture.h"
#include "AssertionRecorder.h"
#include "FixtureDir.h"
#include "ListFixture.h"
#include "MenuPairs.h"
#include "TestApplication.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using QZ::LMenuDescriptor;
using QZ::LPopupMenu;
using QZ::RCPtr;
using QZ::String;
using QZTest::Log;
using QZTest::Pairs;

// A probe that also logs the menu it is about to show.
class MenuOwner : public QZTest::Probe
{
public:
    using QZTest::Probe::Probe;
    // Logs the popup's item count, or -1 when the popup is not an LPopupMenu, and whether it is
    // visible yet. The first test expects "menu showing 3 hidden", so this hook runs before the
    // popup is made visible.
    void OnContextMenuShowing(const RCPtr<QZ::LControl>& popup) override
    {
        auto* menu = dynamic_cast<LPopupMenu*>(popup.Get());
        Note(std::string("menu showing ") + std::to_string(menu != nullptr ? menu->GetItemCount() : -1) +
             (popup->IsVisible(false) ? " visible" : " hidden"));
    }
};

// A root window of 200 x 100 with "owner" at (20, 20, 100, 50) under the top probe, a skin whose
// "contextMenu" entry is a popup menu of 80 x 60 with rows 14 high, an application object whose
// global hot keys tests fill, and the context-menu hooks installed.
class ContextMenu : public QZTest::RootWindowTest
{
protected:
    // Order matters here. The popup hooks and the global factory are saved before being replaced,
    // so the destructor can put both back. The factory must also hold the four creators and a
    // parsed skin before SetMenuEntry asks it for the current skin root.
    ContextMenu()
        : mEnvironment(RCPtr<QZ::LMeasurementRenderer>(new QZTest::FixedMetricsRenderer()))
        , mFrameworkApp(new QZTest::TestApplication(mDir.Path(), mFactory))
    {
        // The application object installs its own answers for root windows; the tests steer theirs.
        QZ::LRootWindow::SetApplication(&mApp);
        mSavedHooks = QZ::LControl::GetPopupHooks();
        QZ::InstallContextMenuHooks();
        mSavedFactory = QZ::LControl::Factory();
        // Factory() yields a reference to a process-wide slot, so every control created during the
        // test comes from mFactory, including the popup that the hooks build.
        QZ::LControl::Factory() = mFactory.Get();
        for (const char* key : {"Framework.PopupMenu", "Framework.MenuItem", "Framework.Button", "Framework.Label"})
            mFactory->RegisterCreator(String(key), Creator(key));
        // A skin with no entries of its own; SetMenuEntry appends the "contextMenu" entry under
        // its root.
        const std::string skin = "<Resources><Application Name=\"App\"/><Skins><Skin Name=\"s\"></Skin></Skins></Resources>";
        mFactory->ParseXml(skin.c_str(), static_cast<std::uint32_t>(skin.size()));
        SetMenuEntry("Framework.PopupMenu");
    }
    // Restores the factory and popup hooks saved by the constructor, so later tests see the state
    // they had before this fixture ran.
    ~ContextMenu() override
    {
        QZ::LControl::Factory() = mSavedFactory;
        QZ::LControl::GetPopupHooks() = mSavedHooks;
    }

    // Maps a class key to its creator. Any key other than the first three falls back to LLabel,
    // which is what "Framework.Label" gets.
    static QZ::ControlCreator Creator(const std::string& key)
    {
        if (key == "Framework.PopupMenu")
            return &QZ::CreateControlT<LPopupMenu>;
        if (key == "Framework.MenuItem")
            return &QZ::CreateControlT<QZ::LMenuListBoxItem>;
        if (key == "Framework.Button")
            return &QZ::CreateControlT<QZ::LButton>;
        return &QZ::CreateControlT<QZ::LLabel>;
    }

    // The skin's "contextMenu" entry becomes a control of the class.
    void SetMenuEntry(const char* classKey)
    {
        RCPtr<QZ::LControlDescriptor> skinRoot = mFactory->GetCurrentSkinRoot();
        // ASSERT_TRUE in a void helper ends only this helper, not the calling test.
        ASSERT_TRUE(skinRoot);
        RCPtr<QZ::LControlDescriptor> popup = QZTest::CheckedListSkin(classKey, 80, 60, 14, "Framework.MenuItem");
        // Naming the entry kMenuName is what lets Popup() and the checks on mTop find the shown
        // menu by name.
        popup->mName = String(QZ::ContextMenuTexts::kMenuName);
        // Adds the hot-key label descriptor under the popup's first sub-descriptor.
        QZTest::ListDescriptor("Framework.Label", QZ::PopupMenuTexts::kHotKeyLabelName, 30, 12, 1,
                               popup->mSubControls[0].Get());
        // A later call appends another entry of the same name rather than replacing the first. The
        // last test relies on the label-class entry being used after such a second call.
        popup->mParent = skinRoot.Get();
        skinRoot->mSubControls.Append(popup);
    }

    void SetUp() override
    {
        // The owner covers window points x 20..120 and y 20..70. RecalculateLayout applies that
        // position before any hit test runs.
        mTop = MakeTop();
        QZ::RCPtr<QZ::LControlDescriptor> descriptor = QZTest::SizedDescriptor("owner", 100, 50, {QZTest::OpaqueLook()});
        descriptor->mLayoutDescriptor->mPosition[0].mAbs = 20;
        descriptor->mLayoutDescriptor->mPosition[1].mAbs = 20;
        RCPtr<QZ::IControl> made;
        QZ::CreateControlT<MenuOwner>(made, mTop.Get(), descriptor);
        mOwner = RCPtr<MenuOwner>(dynamic_cast<MenuOwner*>(made.Get()));
        // The probe writes its notes into the fixture's shared mLog, which the tests compare
        // against.
        mOwner->mLog = &mLog;
        mTop->RecalculateLayout();
    }

    // Moves first, so hover enter and leave are logged before the press. Button 4 is the one the
    // logs record as "right down" and "right up".
    void RightClick(int x, int y)
    {
        Move(x, y);
        Press(x, y, 4);
        Release(x, y, 4);
    }

    // Null when the owner has no child named kMenuName, or when that child is not an LPopupMenu.
    RCPtr<LPopupMenu> Popup() const
    {
        return RCPtr<LPopupMenu>(dynamic_cast<LPopupMenu*>(mOwner->FindChildByName(String(QZ::ContextMenuTexts::kMenuName)).Get()));
    }

    static RCPtr<QZ::LRefCountedObject> Menu(const std::vector<LMenuDescriptor::Pair>& pairs)
    {
        // SetContextMenu takes a plain LRefCountedObject, so the built descriptor is handed over
        // as that base type.
        return RCPtr<QZ::LRefCountedObject>(LMenuDescriptor::BuildFromPairs(pairs).Get());
    }

    // The command as a chosen menu row hands it to its owner.
    void Choose(const char* command)
    {
        // Delivers the command id as a notification with no distributor, without opening any menu.
        mOwner->ReceiveNotification(RCPtr<QZ::LNotificationDistributor>(),
                                    QZ::ConstRCPtr<QZ::LNotification>(QZ::LNotification::Create(command)));
    }

    // Binds a key to the command in the root window's (or the application's) global hot keys.
    void BindHotKey(bool application, const char* command, char key)
    {
        // With application true the key goes to mFrameworkApp's manager, otherwise to the root
        // window's. Each binding is Ctrl plus the given character.
        const RCPtr<QZ::LGlobalHotKeyManager>& manager =
            application ? mFrameworkApp->GetGlobalHotKeyManager() : mRoot->GetGlobalHotKeyManager();
        ASSERT_TRUE(manager);
        manager->GetTable().AddHotKey(QZ::KeyCode(static_cast<std::uint16_t>(key), QZ::kModifierCtrl), command);
    }

    // What reached the receivers of both hot-key managers, as "window:ID" and "application:ID".
    Log Forwarded(std::initializer_list<const char*> ids)
    {
        // The recorders are registered only after the command was handled, so they see only
        // notifications already queued. The window's queue is processed before the application
        // center's, which fixes the order of lines in the log.
        Log seen;
        RCPtr<Recorder> window(new Recorder(seen, "window"));
        RCPtr<Recorder> application(new Recorder(seen, "application"));
        const RCPtr<QZ::LNotificationCenter> center = QZ::LFrameworkApp::GetApplicationNotificationCenter();
        for (const char* id : ids)
        {
            window->RegisterForNotification(RCPtr<QZ::LNotificationDistributor>(mRoot.Get()), id);
            // Without an application notification center, only the window side is recorded.
            if (center)
                application->RegisterForNotification(RCPtr<QZ::LNotificationDistributor>(center.Get()), id);
        }
        mRoot->ProcessNotifications(false);
        if (center)
            center->DeliverQueuedNotifications(false);
        // Unregistering both recorders keeps later deliveries from writing into this call's local
        // Log once it is gone.
        window->UnregisterAll();
        application->UnregisterAll();
        return seen;
    }

    class Recorder : public QZ::LNotificationClient
    {
    public:
        Recorder(Log& log, const char* who)
            : mLog(log)
            , mWho(who)
        {
        }
        QZ::NotificationHandlerResultCode ReceiveNotification(
            const RCPtr<QZ::LNotificationDistributor>&, const QZ::ConstRCPtr<QZ::LNotification>& n) override
        {
            // Each line is "who:ID", with " with payload" added when the notification carries one.
            mLog.push_back(mWho + ":" + n->GetId() + (n->GetPayload() ? " with payload" : ""));
            return 1;
        }
        Log& mLog;
        std::string mWho;
    };

    QZTest::ScopedGraphicsEnvironment mEnvironment;
    RCPtr<QZ::LControlFactory> mFactory{new QZ::LControlFactory(String("App"))};
    QZTest::FixtureDir mDir;
    // Declared after mFactory and mDir, so both already exist when the initializer list passes
    // mDir.Path() and mFactory to the application.
    RCPtr<QZTest::TestApplication> mFrameworkApp;
    QZ::LControl::PopupHooks mSavedHooks;
    QZ::LControlFactory* mSavedFactory = nullptr;
    RCPtr<QZTest::Probe> mTop;
    RCPtr<MenuOwner> mOwner;
};

TEST_F(ContextMenu, RightClickShowsTheDescriptorsItemsAtThePointerAfterTheClickNotifications)
{
    mOwner->SetContextMenu(Menu(Pairs({{"0.CMD_A", "Alpha"}, {"1.-", ""}, {"2.CMD_B", "Beta"}})));
    RCPtr<QZTest::LogClient> client(new QZTest::LogClient(mLog));
    client->Listen(mOwner.Get(), {QZ::NID_MOUSE_DOWN, QZ::NID_MOUSE_UP, QZ::NID_RIGHT_CLICK});
    Move(50, 40);
    // Clearing after the move drops the hover notes, so the expected log starts at the press.
    mLog.clear();
    Press(50, 40, 4);
    Release(50, 40, 4);
    // The click notifications come first and the menu hook comes last, while the popup is still
    // hidden.
    const Log expected = {"owner:right down", "owner:NID_MOUSE_DOWN", "owner:right up", "owner:NID_MOUSE_UP",
                          "owner:right click", "owner:NID_RIGHT_CLICK", "owner:menu showing 3 hidden"};
    EXPECT_EQ(expected, QZTest::WithoutMoves(mLog));

    const RCPtr<LPopupMenu> popup = Popup();
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->IsVisible(false));
    EXPECT_TRUE(popup->HasFocus());
    // At the pointer: (50, 40) in the window is (30, 20) in the owner.
    EXPECT_EQ(30, popup->GetRect().x);
    EXPECT_EQ(20, popup->GetRect().y);
    ASSERT_EQ(3, popup->GetItemCount());
    EXPECT_STREQ("Alpha", popup->GetItemText(0).GetCString());
    EXPECT_TRUE(popup->IsItemSeparator(1));
    EXPECT_STREQ("Beta", popup->GetItemText(2).GetCString());

    // A control without a menu shows none.
    mLog.clear();
    // (5, 5) lies outside the owner's 20..120 by 20..70, so the top probe gets the click. Having
    // no menu, it opens none.
    RightClick(5, 5);
    EXPECT_EQ((Log{"owner:leave", "top:enter", "top:right down", "top:right up", "top:right click"}),
              QZTest::WithoutMoves(mLog));
    EXPECT_FALSE(mTop->FindChildByName(String(QZ::ContextMenuTexts::kMenuName)));
}

TEST_F(ContextMenu, ChosenCommandReachesTheReceiverOfTheHotKeysThatKnowIt)
{
    // CMD_BOTH is bound in both managers, CMD_OWN in neither.
    BindHotKey(false, "CMD_WINDOW", 'W');
    BindHotKey(true, "CMD_APP", 'A');
    BindHotKey(false, "CMD_BOTH", 'B');
    BindHotKey(true, "CMD_BOTH", 'B');
    mOwner->SetContextMenu(Menu(Pairs({{"0.CMD_WINDOW", "Window"},
                                        {"1.CMD_APP", "Application"},
                                        {"2.CMD_BOTH", "Both"},
                                        {"3.CMD_OWN", "Own"}})));
    const struct
    {
        int row;
        Log forwarded;
    } cases[] = {
        {0, {"window:CMD_WINDOW"}},
        {1, {"application:CMD_APP"}},
        {2, {"window:CMD_BOTH"}}, // the window's hot keys come first
        {3, {}},                  // no hot key knows it: only the owner hears it
    };
    for (const auto& c : cases)
    {
        // Each case opens a fresh menu, because activating a row leaves the previous one closing.
        RightClick(50, 40);
        const RCPtr<LPopupMenu> menu = Popup();
        ASSERT_TRUE(menu) << c.row;
        mLog.clear();
        // The row is selected before it is activated. The owner's log must then hold exactly one
        // "command" line, for that row's id.
        menu->SelectItem(c.row, -1, true);
        menu->ActivateItem(c.row);
        const std::string command = menu->GetMenu()->GetItem(static_cast<std::uint32_t>(c.row))->mCommandId.GetCString();
        EXPECT_EQ((Log{"owner:command " + command}), mLog) << c.row;
        // All four ids are asked for each time, so any forwarding beyond the expected one would
        // show up.
        EXPECT_EQ(c.forwarded, Forwarded({"CMD_WINDOW", "CMD_APP", "CMD_BOTH", "CMD_OWN"})) << c.row;
        EXPECT_TRUE(menu->IsClosing()) << c.row;
    }
}

TEST_F(ContextMenu, ReplacingTheMenuUnbindsTheOldCommandsAndBindsTheNewOnesInSubMenus)
{
    // command[4] is the first character after "CMD_", so O, K and S become Ctrl+O, Ctrl+K and
    // Ctrl+S.
    for (const char* command : {"CMD_OLD", "CMD_KEPT", "CMD_SUB"})
        BindHotKey(false, command, command[4]);
    mOwner->SetContextMenu(Menu(Pairs({{"0.CMD_OLD", "Old"}, {"1.CMD_KEPT", "Kept"}})));
    // Replacing the menu must drop CMD_OLD from the owner's bindings and keep CMD_KEPT. CMD_SUB
    // must be reached through the "More."-prefixed sub-menu pairs.
    mOwner->SetContextMenu(Menu(Pairs({{"0.CMD_KEPT", "Kept"}, {"1.More.", "More"}, {"More.0.CMD_SUB", "Sub"}})));
    const struct
    {
        const char* command;
        Log forwarded;
    } cases[] = {
        {"CMD_OLD", {}},
        {"CMD_KEPT", {"window:CMD_KEPT"}},
        {"CMD_SUB", {"window:CMD_SUB"}},
    };
    for (const auto& c : cases)
    {
        // Choose bypasses the popup, so what reaches the receivers depends only on which commands
        // the current menu bound.
        Choose(c.command);
        EXPECT_EQ(c.forwarded, Forwarded({c.command})) << c.command;
    }
    // Without a menu nothing stays bound.
    mOwner->SetContextMenu(RCPtr<QZ::LRefCountedObject>());
    Choose("CMD_KEPT");
    EXPECT_EQ(Log{}, Forwarded({"CMD_KEPT"}));
    QZTest::AssertionRecorder asserts;
    // RegisterMenuCommands with a null menu answers kResultInvalidArgument and fires one recorded
    // assertion at a fixed source position.
    EXPECT_EQ(QZ::kResultInvalidArgument, mOwner->RegisterMenuCommands(RCPtr<QZ::LRefCountedObject>(), true));
    EXPECT_TRUE(asserts.Fired(QZ::ControlTexts::kSourcePath, 1268)); // RegisterMenuCommands without a menu
}

TEST_F(ContextMenu, ASecondRightClickReplacesTheMenuAndAnEntryOfAnotherClassShowsNothing)
{
    mOwner->SetContextMenu(Menu(Pairs({{"0.CMD_A", "Alpha"}})));
    RightClick(50, 40);
    const RCPtr<LPopupMenu> first = Popup();
    ASSERT_TRUE(first);
    QZTest::AssertionRecorder asserts;
    // The second click at (60, 45) is (40, 25) in the owner. It must replace the first popup
    // without any assertion.
    RightClick(60, 45);
    const RCPtr<LPopupMenu> second = Popup();
    ASSERT_TRUE(second);
    EXPECT_NE(first.Get(), second.Get());
    // The old popup is detached from the owner rather than kept as a hidden sibling.
    EXPECT_EQ(nullptr, first->GetParent());
    EXPECT_TRUE(second->IsVisible(false));
    EXPECT_EQ(40, second->GetRect().x);
    EXPECT_EQ(0u, asserts.Count()) << QZTest::Describe(asserts.Records());

    // The skin's entry now makes a label: asserted, and nothing stays under the owner.
    SetMenuEntry("Framework.Label");
    mLog.clear();
    RightClick(50, 40);
    EXPECT_TRUE(asserts.Fired(QZ::ControlTexts::kSourcePath, QZ::ContextMenuTexts::kLineNotAPopup));
    const Log log = QZTest::WithoutMoves(mLog);
    // The right click itself still arrives; only the menu hook stays silent.
    EXPECT_NE(log.end(), std::find(log.begin(), log.end(), "owner:right click"));
    EXPECT_EQ(log.end(), std::find_if(log.begin(), log.end(),
                                      [](const std::string& line) { return line.find("menu showing") != std::string::npos; }));
    const RCPtr<QZ::LControl> left = mOwner->FindChildByName(String(QZ::ContextMenuTexts::kMenuName));
    // A leftover child with the menu's name may exist only if it is queued for removal, and it
    // must not be a popup menu.
    EXPECT_TRUE(!left || mOwner->IsPendingRemoval(left.Get()));
    EXPECT_FALSE(dynamic_cast<LPopupMenu*>(left.Get()));
}

// In the second case the groups come out as _a then _b, even though _b is listed first.
// "CONTEXT_MENU_c", which has no dot, builds no menu.
TEST_F(ContextMenu, MenusFromCreationParameters)
{
    const struct
    {
        const char* what;
        std::vector<std::pair<const char*, const char*>> params;
        std::vector<std::vector<std::string>> menus; // the labels of each menu built
    } cases[] = {
        {"one menu from CONTEXT_MENU. keys; other groups are ignored",
         {{"CONTEXT_MENU.0.CMD_A", "Alpha"}, {"CONTEXT_MENU.1.CMD_B", "Beta"}, {"CONTEXT_MENU2.0.CMD_C", "Gamma"}},
         {{"Alpha", "Beta"}}},
        {"one menu per group, in sorted order of the groups",
         {{"CONTEXT_MENU_b.0.CMD_B", "Beta"}, {"CONTEXT_MENU_a.0.CMD_A", "Alpha"}, {"CONTEXT_MENU_a.1.CMD_C", "Gamma"},
          {"CONTEXT_MENU_c", "no dot"}, {"OTHER.0.x", "other"}},
         {{"Alpha", "Gamma"}, {"Beta"}}},
        {"no menu keys", {{"OTHER.0.x", "other"}}, {}},
    };
    for (const auto& c : cases)
    {
        // Each case gets a fresh 10 x 10 control whose create parameters are the case's key/value
        // pairs.
        RCPtr<QZ::LControlDescriptor> descriptor = QZTest::SizedDescriptor("withMenus", 10, 10);
        descriptor->mCreateParams = RCPtr<QZ::LStringTable>(new QZ::LStringTable());
        for (const auto& param : c.params)
            descriptor->mCreateParams->SetString(String(param.first), String(param.second));
        RCPtr<QZ::IControl> made;
        QZ::CreateControlT<QZ::LControl>(made, mTop.Get(), descriptor);
        auto* control = dynamic_cast<QZ::LControl*>(made.Get());
        ASSERT_NE(nullptr, control) << c.what;
        std::vector<RCPtr<QZ::LRefCountedObject>> menus;
        // The call answers 1 in every case, including the one with no menu keys, so only the built
        // list tells the cases apart.
        EXPECT_EQ(1, control->BuildMenusFromCreateParams(menus)) << c.what;
        std::vector<std::vector<std::string>> labels;
        for (const auto& menu : menus)
        {
            auto* built = dynamic_cast<LMenuDescriptor*>(menu.Get());
            ASSERT_NE(nullptr, built) << c.what;
            labels.emplace_back();
            // Collects each built descriptor's item labels in item order.
            for (std::uint32_t i = 0; i < built->GetItemCount(); ++i)
                labels.back().push_back(built->GetItem(i)->mLabel.GetCString());
        }
        EXPECT_EQ(c.menus, labels) << c.what;
        // Removing and flushing the control leaves mTop with no leftover child before the next
        // case.
        mTop->RemoveChild(RCPtr<QZ::LControl>(control));
        mTop->FlushPendingRemovals();
    }
}

} // namespace
