// The application object with root windows on stand-in OS windows: the active root window, the
// exit request closing the secondary windows, the pump over every window, the wait cursor and the
// skin change over two windows, and the clipboard's edit on the focused control.

#include "QZFramework/Application/ClipBoard.h"
#include "QZFramework/Application/CursorNames.h"
#include "QZFramework/Application/FrameworkApp.h"
#include "QZFramework/ControlBase/Control.h"
#include "QZFramework/ControlBase/RootWindow.h"
#include "QZFramework/Notification/Notification.h"
#include "QZFramework/Notification/NotificationCenter.h"
#include "QZFramework/Notification/NotificationClient.h"

#include "AssertionRecorder.h"
#include "FakeWindowOSServices.h"
#include "FixtureDir.h"
#include "TestApplication.h"
#include "tests/QZFramework/ControlBase/SkinFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using QZ::RCPtr;
using QZ::String;

// A control that takes edit commands and records them.
class EditableControl : public QZ::LControl
{
public:
    // Both arguments are fixed, so every instance carries the name "editable".
    EditableControl()
        : QZ::LControl(nullptr, String("editable"))
    {
    }
    // SupportsEdit and FindEditTarget returning this make the control itself the target of any
    // clipboard edit sent to it.
    bool SupportsEdit() override { return true; }
    QZ::LControl* FindEditTarget() override { return this; }
    // Only kEditDelete is refused, so the clipboard test has one edit that may run and one that
    // must be skipped.
    bool CanPerformEdit(std::int32_t code) override { return code != QZ::LClipboard::kEditDelete; }
    // Records the code and returns 0, so `edits` holds the performed edits in the order they ran.
    QZ::QZRESULT PerformEdit(std::int32_t code) override
    {
        edits.push_back(code);
        return 0;
    }
    std::vector<std::int32_t> edits;
};

// Each test gets a new TestApplication in its own fixture folder, and the fake OS windows are
// owned here rather than by the root windows.
class FrameworkAppWindowsTest : public ::testing::Test
{
protected:
    // A root window on a stand-in OS window, registered with the application as the OS window does.
    RCPtr<QZ::LRootWindow> AddWindow(bool active)
    {
        // The fake OS windows are held through unique_ptr, so the raw pointer given to the root
        // window stays valid when the vector grows and reallocates.
        mWindows.push_back(std::make_unique<QZTest::FakeWindowOSServices>(320, 240));
        // The flag is read again on every query, as the later tests show by clearing it and seeing
        // the active window change; setting it before AddRootWindow makes the window count as
        // active from the start.
        mWindows.back()->mActive = active;
        RCPtr<QZ::LRootWindow> root(new QZ::LRootWindow(RCPtr<QZ::LRenderer>(), mWindows.back().get()));
        // The root window is attached as its own distributor; the pump test relies on this when it
        // registers a client with the root and posts to it.
        root->AttachDistributor(RCPtr<QZ::LNotificationDistributor>(root));
        root->AdjustContainedRefCount(1);
        // The application is given a raw pointer, and TearDown takes every root window out again.
        mApp->AddRootWindow(root.Get());
        return root;
    }

    void TearDown() override
    {
        // Removes windows from the last index down, so the indexes of the windows still registered
        // do not shift during the loop; the loop ends when the count reaches zero.
        while (mApp->GetRootWindowCount() > 0)
            mApp->RemoveRootWindow(mApp->GetRootWindow(mApp->GetRootWindowCount() - 1).Get());
    }

    // Declared before mApp, so the folder exists when mApp's initializer reads its path; mWindows,
    // declared last, is destroyed first.
    QZTest::FixtureDir mDir;
    RCPtr<QZTest::TestApplication> mApp{new QZTest::TestApplication(mDir.Path())};
    std::vector<std::unique_ptr<QZTest::FakeWindowOSServices>> mWindows;
};

// With windows 0 and 2 active, the later one, window 2, wins; once it goes inactive, the search
// falls back to window 0, and window 1 is never chosen.
TEST_F(FrameworkAppWindowsTest, TheActiveRootWindowIsTheLastWhoseWindowIsActive)
{
    EXPECT_FALSE(mApp->GetActiveRootWindow());
    RCPtr<QZ::LRootWindow> first = AddWindow(true);
    RCPtr<QZ::LRootWindow> second = AddWindow(false);
    RCPtr<QZ::LRootWindow> third = AddWindow(true);
    EXPECT_EQ(third.Get(), mApp->GetActiveRootWindow().Get());
    // mWindows follows the order in which windows were added, so index 2 is the OS window of
    // `third`.
    mWindows[2]->mActive = false;
    EXPECT_EQ(first.Get(), mApp->GetActiveRootWindow().Get());

    // Adding a window again gives its index; an unknown index gives an empty pointer.
    EXPECT_EQ(1, mApp->AddRootWindow(second.Get()));
    // Three windows are registered, so 3 is one past the last index and -1 is below the first.
    EXPECT_FALSE(mApp->GetRootWindow(3));
    EXPECT_FALSE(mApp->GetRootWindow(-1));

    // The pointer comes from the active window, in screen coordinates.
    mWindows[0]->mScreenOrigin = QZ::PointT<int>(100, 50);
    // Window 0 is the only active one after window 2 was cleared above. The expected position is
    // its origin plus the pointer: (100 + 7, 50 + 9) = (107, 59).
    mWindows[0]->mPointer = QZ::PointT<int>(7, 9);
    QZ::PointT<int> point;
    mApp->GetCursorPos(point);
    EXPECT_EQ(107, point.x);
    EXPECT_EQ(59, point.y);
}

// The window at index 0, which is also the active one, is not asked to close; the other two are.
TEST_F(FrameworkAppWindowsTest, TheExitRequestAsksEverySecondaryWindowToCloseOnce)
{
    RCPtr<QZ::LRootWindow> main = AddWindow(true);
    RCPtr<QZ::LRootWindow> second = AddWindow(false);
    RCPtr<QZ::LRootWindow> third = AddWindow(false);
    QZTest::AssertionRecorder asserts;
    // Calls the handler directly with an empty distributor, so the effects can be checked at once,
    // without pumping a queue.
    mApp->ReceiveNotification(RCPtr<QZ::LNotificationDistributor>(),
                              QZ::ConstRCPtr<QZ::LNotification>(QZ::LNotification::Create("NID_APP_EXIT_REQ")));
    EXPECT_TRUE(mApp->IsExitRequested());
    EXPECT_FALSE(main->IsClosePending());
    EXPECT_TRUE(second->IsClosePending());
    EXPECT_TRUE(third->IsClosePending());
    // Exactly two assertions are raised during the request, and one must come from FrameworkApp;
    // Describe prints the records if the count is wrong.
    EXPECT_EQ(2u, asserts.Count()) << QZTest::Describe(asserts.Records());
    EXPECT_TRUE(asserts.Fired("QZFramework/Application/FrameworkApp", 283));
}

// The client is registered with each window and one notification is posted to each window, so a
// count of 2 after one ProcessNotifications call shows that both windows' queues were delivered.
TEST_F(FrameworkAppWindowsTest, ThePumpDeliversEveryRootWindowsQueue)
{
    RCPtr<QZ::LRootWindow> first = AddWindow(true);
    RCPtr<QZ::LRootWindow> second = AddWindow(false);
    struct Counter : QZ::LNotificationClient
    {
        QZ::NotificationHandlerResultCode ReceiveNotification(const RCPtr<QZ::LNotificationDistributor>&,
                                                              const QZ::ConstRCPtr<QZ::LNotification>&) override
        {
            ++count;
            return 0;
        }
        int count = 0;
    };
    RCPtr<Counter> counter(new Counter());
    for (const auto& root : {first, second}) {
        counter->RegisterForNotification(RCPtr<QZ::LNotificationDistributor>(root), "NID_WINDOW_WORK");
        root->PostNewNotification("NID_WINDOW_WORK");
    }
    EXPECT_FALSE(mApp->ProcessNotifications(false));
    EXPECT_EQ(2, counter->count);
    // Unregisters before the counter and the windows are released at the end of the test.
    counter->UnregisterAll();
}

// Window 1 is the active one, so the wait cursor is set only on window 1; the fake records each
// cursor it is given, and the application records the cursor name it loads.
TEST_F(FrameworkAppWindowsTest, AWaitCursorActsOnTheActiveWindowElseOnTheFirst)
{
    RCPtr<QZ::LRootWindow> first = AddWindow(false);
    RCPtr<QZ::LRootWindow> second = AddWindow(true);
    {
        const QZ::WaitCursor wait{String("Loading Skin...")};
        EXPECT_EQ(1u, mWindows[1]->mCursors.size());
        EXPECT_TRUE(mWindows[0]->mCursors.empty());
        ASSERT_FALSE(mApp->mLoadedCursors.empty());
        EXPECT_EQ("UI_CURSOR_WAIT", mApp->mLoadedCursors.back());
    }
    // The end puts the cursor shown before back.
    EXPECT_EQ(2u, mWindows[1]->mCursors.size());

    // With neither window active, the wait cursor falls back to window 0, the first one.
    mWindows[1]->mActive = false;
    {
        const QZ::WaitCursor wait{String("Loading Skin...")};
        EXPECT_EQ(1u, mWindows[0]->mCursors.size());
    }
}

// Window 0 is active and its focused control is `control`, so clipboard edits must land on that
// control.
TEST_F(FrameworkAppWindowsTest, TheClipboardEditsTheFocusedControlOfTheActiveWindow)
{
    RCPtr<QZ::LRootWindow> first = AddWindow(true);
    RCPtr<QZ::LRootWindow> second = AddWindow(false);
    RCPtr<EditableControl> control(new EditableControl());
    first->SetRootControl(RCPtr<QZ::LControl>(control));
    first->SetFocusedControl(RCPtr<QZ::LControl>(control));
    ASSERT_EQ(control.Get(), first->GetFocusedControl().Get());

    const RCPtr<QZ::LClipboard>& clipboard = mApp->GetClipboard();
    // The copy and delete requests posted below only reach the clipboard once these handlers are
    // registered.
    ASSERT_EQ(0, clipboard->RegisterHandlers());
    EXPECT_TRUE(clipboard->CanPerformEditOnFocus(QZ::LClipboard::kEditCopy));
    // The answer comes from EditableControl::CanPerformEdit, which refuses only delete.
    EXPECT_FALSE(clipboard->CanPerformEditOnFocus(QZ::LClipboard::kEditDelete));
    QZ::LNotificationClient::PostNotification("NID_EDIT_COPY_REQ", RCPtr<QZ::LRefCountedObject>(),
                                              QZ::GetApplicationCenterName());
    QZ::LNotificationClient::PostNotification("NID_EDIT_DELETE_REQ", RCPtr<QZ::LRefCountedObject>(),
                                              QZ::GetApplicationCenterName());
    // Both requests are delivered by this pump, but only the copy is recorded, because delete is
    // refused before PerformEdit is called.
    mApp->ProcessNotifications(false);
    EXPECT_EQ(std::vector<std::int32_t>{QZ::LClipboard::kEditCopy}, control->edits);

    // With no window active nothing is edited.
    mWindows[0]->mActive = false;
    // With no active window there is no focused control to edit, so the call returns 1 and `edits`
    // keeps its single entry.
    EXPECT_EQ(1, clipboard->PerformEditOnFocus(QZ::LClipboard::kEditPaste));
    EXPECT_EQ(1u, control->edits.size());
    // Unregisters the handlers and detaches the control from the window before both are released.
    clipboard->UnregisterAll();
    first->SetRootControl(RCPtr<QZ::LControl>());
}

} // namespace

namespace {

// Two skins of one top-level control that differ in its width.
std::string TwoSkins()
{
    // The skins appear in the order of the width list, so skin index 0 has width 100 and index 1
    // has width 200.
    std::string text = "<Resources><Application Name=\"App\"/><Skins>";
    for (const char* width : {"100", "200"}) {
        // For width "100" this opens `<Skin Name="Skin100" ...>`.
        text += "<Skin Name=\"Skin" + std::string(width) + "\" FontName=\"Sans\" FontSize=\"12\" FontStyle=\"0\">";
        text += QZTest::SubControl("Framework.Panel", "mainControl", {{"XSizeAbs", width}});
        // SubControl leaves its element open; the control's Default skin, the closing SubControl
        // tag and the closing Skin tag are added here.
        text += "<Skin Name=\"Default\"/></SubControl></Skin>";
    }
    return text + "</Skins></Resources>";
}

TEST_F(FrameworkAppWindowsTest, ASkinChangeReachesEveryRootWindowUnderAWaitCursorAndIsStored)
{
    mDir.WriteFile("Skins.xml", TwoSkins());
    // Controls create their parts with the application's factory while this test runs.
    QZ::LControl::Factory() = mApp->GetControlFactory().Get();
    ASSERT_EQ(0, mApp->GetControlFactory()->LoadSkins(String((mDir / "Skins.xml").c_str())));
    QZ::IniFileHandle user = mApp->OpenIniFile(1, mDir / "user.plist");
    // 7 lies beyond the two skins (indexes 0 and 1), which drives the start-up case checked below.
    mApp->GetIniFileManager()->SetInt(user, String("CurrentSkinIndex"), 7);
    // Start-up selects the last skin for a stored index beyond the skins.
    ASSERT_EQ(0, mApp->RunApplicationStartup());
    EXPECT_EQ(1, mApp->GetControlFactory()->GetCurrentSkinIndex());

    RCPtr<QZ::LRootWindow> windows[] = {AddWindow(true), AddWindow(false)};
    // Each root builds its control tree from the "mainControl" of the current skin, index 1 here.
    for (const auto& root : windows)
        ASSERT_EQ(0, root->SetRootControlByName(String("mainControl")));
    // Cleared so the count below covers only the cursors loaded by LoadSkin.
    mApp->mLoadedCursors.clear();

    EXPECT_EQ(0, mApp->LoadSkin(0));
    for (const auto& root : windows) {
        ASSERT_TRUE(root->GetRootControl());
        // Both roots must end up with the factory's descriptor for the skin now loaded, so the
        // controls were rebuilt rather than left on skin 1.
        EXPECT_EQ(mApp->GetControlFactory()->FindControlDescriptor(String("mainControl")).Get(),
                  root->GetRootControl()->GetDescriptor().Get());
    }
    // One wait cursor per window (each window shows the arrow again afterwards).
    EXPECT_EQ(2, std::count(mApp->mLoadedCursors.begin(), mApp->mLoadedCursors.end(), "UI_CURSOR_WAIT"));
    std::int32_t stored = -1;
    // -1 is both the default and the initial value, so a key that was never rewritten fails the
    // check against 0.
    mApp->GetIniFileManager()->GetInt(user, String("CurrentSkinIndex"), -1, stored);
    EXPECT_EQ(0, stored);
    for (const auto& root : windows)
        root->SetRootControl(RCPtr<QZ::LControl>());
    // The root controls are detached above before the global factory is cleared.
    QZ::LControl::Factory() = nullptr;
}

} // namespace

