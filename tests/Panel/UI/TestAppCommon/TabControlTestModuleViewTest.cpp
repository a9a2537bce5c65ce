// The tab-control test view in a window: each tab button shows its page's result (plus 4 for the
// selected page while the focus may be inside it), a passing page moves the operator on, and the
// keys move the focus between the pages and the buttons as the operator presses them.
#include "Panel/UI/TestAppCommon/TabControlTestModuleView.h"

#include "Panel/Engine/TestAppCommon/ApplicationAccess.h"
#include "QZFramework/Notification/NotificationCenter.h"
#include "QZFramework/Notification/NotificationIds.h"

#include "AssertionRecorder.h"
#include "GraphicsTestEnvironment.h"
#include "StderrCapture.h"
#include "TabViewFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using QZ::ITestModule;
using QZ::LControl;
using QZ::LTabControlTestModuleView;
using QZ::RCPtr;
using QZ::String;
using QZTest::ScriptedPage;

constexpr const char* kTabControlViewSource = "Panel/UI/TestAppCommon/TabControlTestModuleView";
constexpr std::uint32_t kTab = 0x09;
constexpr std::uint32_t kReturn = 0x0D;
constexpr std::uint32_t kEscape = 0x1B;
constexpr std::uint32_t kLeft = 0x25;

using Ints = std::vector<int>;

// Delivers the import notifications on the "application" center as the import engine would post
// them (there is no import engine in this system).
void AnnounceImport(const char* id)
{
    const RCPtr<QZ::LNotificationCenter> center = QZ::ApplicationAccess::GetApplicationNotificationCenter();
    ASSERT_EQ(0, QZ::LNotificationClient::PostNotification(id, RCPtr<QZ::LRefCountedObject>(), center));
    center->DeliverQueuedNotifications(false);
}

class TabView : public QZTest::TabViewTest
{
protected:
    void SetUp() override { ShowTop("main", "view"); }

    // Enters a page as the operator does: a click on its tab button.
    void Enter(const std::string& name, const std::string& nested = "") { Click(*ButtonOf(name, nested)); }
};

class NestedTabView : public QZTest::TabViewTest
{
protected:
    void SetUp() override { ShowTop("nestedMain", "outer"); }
};

// ---------------------------------------------------------------- the buttons

TEST_F(TabView, TheWindowSelectsTabZeroAndTheButtonsShowThePages)
{
    EXPECT_EQ(0, Selected());
    EXPECT_TRUE(InPage()) << "nothing has disabled the page holder yet";
    EXPECT_EQ((Ints{4, 0, 0, 0}), States()) << "the selected untested page shows 4";
    EXPECT_EQ((Ints{4, 0, 0, 0}), StatesSeen(Picture("shown")));
    EXPECT_EQ("before", FocusedName()) << "the window's first tab stop";
    EXPECT_EQ(4u, mView->GetChildTestModuleList().GetCount()) << "the pages, and only they";
}

// Attaching the view to a window selects tab 0 whatever tab 0's result.
TEST_F(TabView, EveryRootWindowSelectsTabZeroEvenWhenItPassed)
{
    mRoot->SetRootControl(RCPtr<LControl>());
    const RCPtr<LControl> main = Create("main");
    ASSERT_TRUE(main);
    const RCPtr<QZ::LTabControl> tabs(dynamic_cast<QZ::LTabControl*>(
        main->FindChildByName(String("view"))->FindChildByName(String("tabControl")).Get()));
    ASSERT_TRUE(tabs);
    tabs->SelectTab(2);
    dynamic_cast<ScriptedPage*>(tabs->GetPage(0).Get())->SetQuietly(2);
    ASSERT_EQ(2, tabs->GetSelectedTabIndex());
    Show(main);
    EXPECT_EQ(0, tabs->GetSelectedTabIndex());
    // Leaving tab 2 disabled the page holder (the focus is taken to be on the buttons): tab 0
    // shows its plain result.
    EXPECT_FALSE(tabs->GetPage(0)->IsEnabled(true));
    EXPECT_EQ(2, dynamic_cast<QZ::LMultiStateButton*>(tabs->GetTabButton(0).Get())->GetState());
}

// Every state of the nine, by the pixels drawn; the pictures are written as PNG files when the
// test fails or QZ_TEST_PICTURES=1.
TEST_F(TabView, EveryButtonStateByPixels)
{
    struct Case
    {
        const char* picture;
        Ints results;
        bool inPage;
        Ints states;
    };
    const Case cases[] = {
        {"states-4123", {0, 1, 2, 3}, true, {4, 1, 2, 3}},
        {"states-5234", {1, 2, 3, 4}, true, {5, 2, 3, 4}},
        {"states-6340", {2, 3, 4, 0}, true, {6, 3, 4, 0}},
        {"states-7401", {3, 4, 0, 1}, true, {7, 4, 0, 1}},
        {"states-8012", {4, 0, 1, 2}, true, {8, 0, 1, 2}},
        // The focus on the buttons: the selected page shows its plain result.
        {"states-0123-on-buttons", {0, 1, 2, 3}, false, {0, 1, 2, 3}},
        {"states-4012-on-buttons", {4, 0, 1, 2}, false, {4, 0, 1, 2}},
    };
    Enter("one");
    ASSERT_EQ(PageOf("one").Get(), Focused()) << "the click entered page one";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.picture);
        if (c.inPage && !InPage())
            Enter("one");
        if (!c.inPage && InPage())
            Key(kEscape);
        ASSERT_EQ(c.inPage, InPage());
        SetQuietly(c.results);
        EXPECT_EQ(c.states, States());
        const auto picture = Picture(c.picture);
        EXPECT_EQ(c.states, StatesSeen(picture));
        // The focus frame: on the selected button while the focus is on the buttons only.
        EXPECT_EQ(!c.inPage, FrameSeen(picture, "one"));
        EXPECT_FALSE(FrameSeen(picture, "two"));
    }
}

// A selected untested page with the focus inside shows 4, as an unselected inconclusive page
// does; with the focus on the buttons it shows 0.
TEST_F(TabView, SelectedUntestedLooksLikeInconclusiveWhileInside)
{
    Enter("one");
    SetQuietly({0, 4, 0, 0});
    EXPECT_EQ((Ints{4, 4, 0, 0}), StatesSeen(Picture("inside")));
    Key(kEscape);
    EXPECT_EQ((Ints{0, 4, 0, 0}), StatesSeen(Picture("on buttons")));
}

// ---------------------------------------------------------------- moving on

TEST_F(TabView, APassingPageMovesToTheNextIncompletePage)
{
    struct Case
    {
        const char* what;
        Ints results;           // before the change
        std::vector<bool> enabled;
        int selected;           // the page entered, which then reports
        int reported;           // its new result
        int expected;           // the page selected afterwards
    };
    const Case cases[] = {
        {"failed counts as incomplete", {0, 2, 1, 0}, {true, true, true, true}, 1, 2, 2},
        {"untested is incomplete", {2, 0, 0, 0}, {true, true, true, true}, 0, 2, 1},
        {"inconclusive is incomplete", {0, 0, 2, 4}, {true, true, true, true}, 1, 2, 3},
        {"testing and passed are complete", {0, 0, 3, 2}, {true, true, true, true}, 1, 2, 1},
        {"a disabled module is passed over", {0, 0, 0, 0}, {true, true, false, true}, 1, 2, 3},
        {"no wrap-around to page 0", {0, 2, 1, 0}, {true, true, true, true}, 3, 2, 3},
        {"a failing page stays", {0, 0, 0, 0}, {true, true, true, true}, 1, 1, 1},
        {"an inconclusive page stays", {0, 0, 0, 0}, {true, true, true, true}, 1, 4, 1},
        {"a testing page stays", {0, 0, 0, 0}, {true, true, true, true}, 1, 3, 1},
    };
    const char* names[] = {"one", "two", "three", "four"};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < 4; ++i)
            PageOf(names[i])->SetTestEnabled(c.enabled[static_cast<std::size_t>(i)]);
        SetQuietly(c.results);
        Enter(names[c.selected]);
        ASSERT_EQ(c.selected, Selected());
        ASSERT_TRUE(InPage());
        PageOf(names[c.selected])->Set(c.reported);
        EXPECT_EQ(c.expected, Selected());
        // The operator lands inside the page moved to (or stays inside the page).
        EXPECT_TRUE(InPage());
        EXPECT_EQ(PageOf(names[c.expected]).Get(), Focused());
        std::vector<int> states;
        for (int i = 0; i < 4; ++i)
            states.push_back(PageOf(names[i])->mResult + (i == c.expected ? 4 : 0));
        EXPECT_EQ(states, States()) << "the buttons show the results";
    }
}

TEST_F(TabView, NoMoveWhileAnImportIsAnnounced)
{
    SetQuietly({0, 0, 0, 0});
    Enter("one");
    AnnounceImport(QZ::NID_IMPORT_EXPORT_ENGINE_IMPORT_STARTED);
    EXPECT_TRUE(mView->IsImportInProgress());
    PageOf("one")->Set(2);
    EXPECT_EQ(0, Selected());
    EXPECT_EQ((Ints{6, 0, 0, 0}), States()) << "the buttons are updated all the same";

    AnnounceImport(QZ::NID_IMPORT_EXPORT_ENGINE_IMPORT_FINISHED);
    EXPECT_FALSE(mView->IsImportInProgress());
    PageOf("one")->Set(2);
    EXPECT_EQ(1, Selected());
}

// The view's own result follows each page's delivery, once per delivery.
TEST_F(TabView, TheViewReannouncesEachPagesResult)
{
    RCPtr<QZTest::ResultListener> listener(new QZTest::ResultListener());
    listener->Listen(mView.Get());
    SetQuietly({2, 2, 2, 0});
    PageOf("four")->Set(1);
    PageOf("four")->Set(2);
    EXPECT_EQ((Ints{1, 2}), listener->mResults);
}

TEST_F(NestedTabView, PassingMovesOneLevelDown)
{
    SetQuietly({0, 0, 0});
    SetQuietly({2, 0, 1}, "two");
    Click(*ButtonOf("one"));
    ASSERT_EQ(PageOf("one").Get(), Focused());
    PageOf("one")->Set(2);
    // The outer view moves to its page "two", and that view to its first incomplete page.
    EXPECT_EQ(1, Selected());
    EXPECT_EQ(1, Selected("two"));
    EXPECT_EQ(PageOf("beta", "two").Get(), Focused());
    EXPECT_TRUE(InPage());
    EXPECT_TRUE(InPage("two"));
    EXPECT_EQ((Ints{2, 5, 0}), States()) << "the nested view fails (gamma), and it is selected with the focus inside";
    EXPECT_EQ((Ints{2, 4, 1}), States("two"));
    const auto inBeta = Picture("nested-in-beta");
    EXPECT_EQ((Ints{2, 5, 0}), StatesSeen(inBeta));
    EXPECT_EQ((Ints{2, 4, 1}), StatesSeen(inBeta, "two"));

    // Inside the nested view: beta passes, gamma (failed) is next.
    PageOf("beta", "two")->Set(2);
    EXPECT_EQ(2, Selected("two"));
    EXPECT_EQ(PageOf("gamma", "two").Get(), Focused());
    // gamma passes: nothing follows inside; the nested view passes, and the outer view moves on.
    PageOf("gamma", "two")->Set(2);
    EXPECT_EQ(2, Selected("two"));
    EXPECT_EQ(2, View("two")->GetTestResult());
    EXPECT_EQ(2, Selected());
    EXPECT_EQ(PageOf("three").Get(), Focused());
    EXPECT_EQ((Ints{2, 2, 4}), States());
    Picture("nested-after-moving-on");
}

// ---------------------------------------------------------------- keys

TEST_F(TabView, EscapeAndReturnGoToTheButtons)
{
    for (std::uint32_t key : {kEscape, kReturn})
    {
        SCOPED_TRACE(key);
        Enter("three");
        ASSERT_EQ(PageOf("three").Get(), Focused());
        ASSERT_TRUE(InPage());
        QZTest::StderrCapture trace;
        Key(key);
        const std::string text = trace.Stop();
        EXPECT_EQ(ButtonOf("three").Get(), Focused()) << "the selected tab button";
        EXPECT_FALSE(InPage());
        EXPECT_EQ(2, Selected());
        EXPECT_EQ((Ints{0, 0, 0, 0}), States());
        EXPECT_NE(std::string::npos, text.find("LTabControlTestModuleView::OnUnhandledChildKey handling "))
            << text;
    }
    // Another key climbs on: the window's global hot keys hear it.
    Enter("two");
    mRootApp.mGlobalKeys.clear();
    Key(kLeft);
    EXPECT_NE(mRootApp.mGlobalKeys.end(),
              std::find(mRootApp.mGlobalKeys.begin(), mRootApp.mGlobalKeys.end(), 0x20250000));
    EXPECT_TRUE(InPage());
}

// Tab walks the buttons; a button that gains the keyboard focus shows its page without entering
// it; a click (or Return on the button) enters.
TEST_F(TabView, TabWalksTheButtonsAndAClickEnters)
{
    Enter("one");
    Key(kEscape);
    ASSERT_EQ(ButtonOf("one").Get(), Focused());
    QZTest::StderrCapture trace;
    Key(kTab);
    EXPECT_EQ(ButtonOf("two").Get(), Focused());
    EXPECT_EQ(1, Selected());
    EXPECT_FALSE(InPage()) << "the page is shown, not entered";
    EXPECT_TRUE(PageOf("two")->IsVisible(true));
    Key(kTab);
    EXPECT_EQ(ButtonOf("three").Get(), Focused());
    EXPECT_EQ(2, Selected());
    Key(kTab, QZ::kModifierShift);
    EXPECT_EQ(ButtonOf("two").Get(), Focused());
    EXPECT_EQ(1, Selected());
    EXPECT_FALSE(InPage());
    EXPECT_EQ((Ints{0, 0, 0, 0}), States());
    const std::string text = trace.Stop();
    EXPECT_NE(std::string::npos, text.find("TabPage #0 (one) is becoming Unselected")) << text;
    EXPECT_NE(std::string::npos, text.find("TabPage #2 (three) is becoming Unselected")) << text;

    // Return on the focused button clicks it (0.15 s later) and enters the page.
    Key(kReturn);
    Tick(200);
    EXPECT_EQ(PageOf("two").Get(), Focused());
    EXPECT_TRUE(InPage());
    EXPECT_EQ((Ints{0, 4, 0, 0}), States());

    // A click on another button enters its page at once.
    Click(*ButtonOf("four"));
    EXPECT_EQ(PageOf("four").Get(), Focused());
    EXPECT_EQ(3, Selected());
    EXPECT_TRUE(InPage());
}

// Ctrl+Tab inside a page goes to the buttons; on the top-level buttons Ctrl+(Shift+)Tab moves
// like (Shift+)Tab among the top-level controls: the Tab character the view makes goes through
// the top-level control's own Tab handling.
TEST_F(TabView, CtrlTabGoesToTheButtonsThenMovesLikeTab)
{
    Enter("two");
    Key(kTab, QZ::kModifierCtrl);
    EXPECT_EQ(ButtonOf("two").Get(), Focused());
    EXPECT_FALSE(InPage());
    EXPECT_EQ(1, Selected());

    Key(kTab, QZ::kModifierCtrl);
    EXPECT_EQ("after", FocusedName());
    EXPECT_EQ(1, Selected()) << "leaving the view changes nothing in it";

    Enter("two");
    Key(kTab, QZ::kModifierCtrl);
    Key(kTab, QZ::kModifierCtrl | QZ::kModifierShift);
    EXPECT_EQ("before", FocusedName());
}

// Escape in a page of a nested view focuses the inner tab button; each Ctrl+Tab then climbs one
// tab level, and at the top moves on like Tab.
TEST_F(NestedTabView, CtrlTabClimbsOneLevelPerPress)
{
    Click(*ButtonOf("two"));
    Click(*ButtonOf("beta", "two"));
    ASSERT_EQ(PageOf("beta", "two").Get(), Focused());
    ASSERT_TRUE(InPage() && InPage("two"));

    Key(kEscape);
    EXPECT_EQ(ButtonOf("beta", "two").Get(), Focused()) << "the inner view's button";
    EXPECT_FALSE(InPage("two"));
    EXPECT_TRUE(InPage()) << "the outer view's holder still holds the focus";

    Key(kTab, QZ::kModifierCtrl);
    EXPECT_EQ(ButtonOf("two").Get(), Focused()) << "the outer view's selected button";
    EXPECT_FALSE(InPage());
    EXPECT_EQ(1, Selected());
    EXPECT_EQ(1, Selected("two"));
    Picture("nested-on-outer-buttons");

    Key(kTab, QZ::kModifierCtrl);
    EXPECT_EQ("after", FocusedName());

    // From inside the inner page Ctrl+Tab goes first to the inner buttons, as Escape does.
    Click(*ButtonOf("two"));
    Click(*ButtonOf("gamma", "two"));
    Key(kTab, QZ::kModifierCtrl);
    EXPECT_EQ(ButtonOf("gamma", "two").Get(), Focused());
    Key(kTab, QZ::kModifierCtrl | QZ::kModifierShift);
    EXPECT_EQ(ButtonOf("two").Get(), Focused());
    Key(kTab, QZ::kModifierCtrl | QZ::kModifierShift);
    EXPECT_EQ("before", FocusedName());
}

// Tab on the inner buttons walks them; past the last one it goes on to the outer row.
TEST_F(NestedTabView, TabOnTheInnerButtonsShowsTheInnerPages)
{
    Click(*ButtonOf("two"));
    Click(*ButtonOf("alpha", "two"));
    Key(kEscape);
    ASSERT_EQ(ButtonOf("alpha", "two").Get(), Focused());
    Key(kTab);
    EXPECT_EQ(ButtonOf("beta", "two").Get(), Focused());
    EXPECT_EQ(1, Selected("two"));
    EXPECT_EQ(1, Selected()) << "the outer selection stays";
    Picture("nested-inner-buttons");
}

// A selection made by code while the focus is inside a page: leaving the page disables its
// holder, and the framework hands the focus to the tab control's first button; that move must not
// select a tab of its own in the middle of the selection.
TEST_F(TabView, ASelectionByCodeFromInsideAPageEndsOnThatTab)
{
    Enter("two");
    ASSERT_EQ(PageOf("two").Get(), Focused());
    EXPECT_EQ(0, Tabs()->SelectTab(3));
    EXPECT_EQ(3, Selected());
    EXPECT_TRUE(PageOf("four")->IsVisible(true));
    EXPECT_FALSE(PageOf("two")->IsVisible(true));
    EXPECT_FALSE(InPage()) << "the page was left";
    EXPECT_EQ(ButtonOf("one").Get(), Focused()) << "where the framework put the focus";
    EXPECT_EQ((Ints{0, 0, 0, 0}), States()) << "the focus is on the buttons: plain results";
}

// ---------------------------------------------------------------- creation and the open cases

// The view's two handler tables (HandlerOwners.md): the base's one binding per page, the view's
// own for the tab control, the "application" center and each tab button.
QZ_TEST_MODULE_CONTROLS_BEGIN
class ProbeView : public LTabControlTestModuleView
{
public:
    using LTabControlTestModuleView::LTabControlTestModuleView;
    const RCPtr<QZ::LNotificationHandler<LTabControlTestModuleView>>& OwnTable() const
    {
        return LTabControlTestModuleView::mNotificationHandlerRCPtr;
    }
    const RCPtr<QZ::LNotificationHandler<QZ::LTestModuleView>>& BaseTable() const
    {
        return QZ::LTestModuleView::mNotificationHandlerRCPtr;
    }
};
QZ_TEST_MODULE_CONTROLS_END

TEST_F(TabView, InitializeBuildsBothHandlerTables)
{
    Register<ProbeView>("Test.ProbeView");
    const RCPtr<ProbeView> probe(dynamic_cast<ProbeView*>(Create("probe").Get()));
    ASSERT_TRUE(probe && probe->OwnTable() && probe->BaseTable());
    const RCPtr<QZ::LTabControl> tabs = probe->GetTabControl();
    ASSERT_TRUE(tabs);
    const RCPtr<QZ::LNotificationDistributor> tabControl(tabs.Get());
    const RCPtr<QZ::LNotificationDistributor> center(QZ::ApplicationAccess::GetApplicationNotificationCenter().Get());
    const auto& own = *probe->OwnTable();
    EXPECT_EQ(6, own.GetHandlerCount());
    EXPECT_EQ(1, own.HasHandler(tabControl, QZ::NID_TAB_BECOMING_UNSELECTED));
    EXPECT_EQ(1, own.HasHandler(tabControl, QZ::NID_TAB_BUTTON_CLICKED));
    EXPECT_EQ(1, own.HasHandler(center, QZ::NID_IMPORT_EXPORT_ENGINE_IMPORT_STARTED));
    EXPECT_EQ(1, own.HasHandler(center, QZ::NID_IMPORT_EXPORT_ENGINE_IMPORT_FINISHED));
    for (std::uint32_t i = 0; i < 2; ++i)
        EXPECT_EQ(1, own.HasHandler(RCPtr<QZ::LNotificationDistributor>(tabs->GetTabButton(i).Get()),
                                    QZ::NID_HAS_FOCUS_CONDITION_CHANGE));
    const auto& base = *probe->BaseTable();
    EXPECT_EQ(2, base.GetHandlerCount());
    for (std::uint32_t i = 0; i < 2; ++i)
        EXPECT_EQ(1, base.HasHandler(QZ::TestResultDistributor(dynamic_cast<ITestModule*>(tabs->GetPage(i).Get())),
                                     QZ::NID_NEW_TEST_MODULE_TEST_RESULT));
    EXPECT_FALSE(probe->IsImportInProgress());
}

TEST_F(TabView, InitializeThrowsWithoutTabControlOrWithATabButtonThatIsNoButton)
{
    EXPECT_EQ("Runtime Error : Null Pointer : Failed to find tab control :  : "
              "Panel/UI/TestAppCommon/TabControlTestModuleView : Line 32",
              QZTest::RaisedText([&] { Create("bare"); }));
    QZTest::AssertionRecorder asserts; // the tab control reports the label among its buttons
    EXPECT_EQ("Failed Result : QZRESULT = 80000003 :  : Panel/UI/TestAppCommon/TabControlTestModuleView : Line 44",
              QZTest::RaisedText([&] { Create("labelTab"); }));
}

TEST_F(TabView, TheOpenCasesAreSkippedWithAnAssertion)
{
    {
        // No page: Ctrl+Tab has no page holder to ask; it climbs on as from a panel.
        QZTest::AssertionRecorder asserts;
        const RCPtr<LTabControlTestModuleView> empty(dynamic_cast<LTabControlTestModuleView*>(Create("noPages").Get()));
        ASSERT_TRUE(empty);
        asserts.Clear();
        RCPtr<QZ::LKeyParam> key(new QZ::LKeyParam(QZ::KeyCode(QZ::VirtualKey(kTab), QZ::kModifierCtrl), 1));
        EXPECT_EQ(1, empty->OnTabKey(key)) << "nobody above it";
        EXPECT_TRUE(asserts.Fired(kTabControlViewSource, 400));
        EXPECT_EQ(0u, empty->GetChildTestModuleList().GetCount());
        empty->UpdateTabButtons();
        empty->SelectFirstIncompleteTab();
    }
    {
        // A tab button that is a plain button: left as it is.
        QZTest::AssertionRecorder asserts;
        const RCPtr<LTabControlTestModuleView> plain(
            dynamic_cast<LTabControlTestModuleView*>(Create("plainButtons").Get()));
        ASSERT_TRUE(plain);
        asserts.Clear();
        plain->UpdateTabButtons();
        EXPECT_EQ(2u, asserts.Count());
        EXPECT_TRUE(asserts.Fired(kTabControlViewSource, 410));
    }
}

TEST_F(TabView, TheTabEventsAssertOnMissingPayloads)
{
    QZTest::AssertionRecorder asserts;
    const RCPtr<QZ::LNotificationDistributor> tabs(Tabs().Get());
    mView->OnTabBecomingUnselected(tabs, QZ::LNotification::Create(QZ::NID_TAB_BECOMING_UNSELECTED));
    EXPECT_TRUE(asserts.Fired(kTabControlViewSource, 325));
    mView->OnTabBecomingUnselected(
        tabs, QZ::LNotification::Create(QZ::NID_TAB_BECOMING_UNSELECTED,
                                        RCPtr<QZ::LRefCountedObject>(new QZ::LTabBecomingUnselectedParams(7, 0))));
    EXPECT_TRUE(asserts.Fired(kTabControlViewSource, 329));
    mView->OnTabButtonClicked(tabs, QZ::LNotification::Create(QZ::NID_TAB_BUTTON_CLICKED));
    EXPECT_TRUE(asserts.Fired(kTabControlViewSource, 231));
    mView->OnTabButtonFocusChanged(tabs, QZ::LNotification::Create(QZ::NID_HAS_FOCUS_CONDITION_CHANGE));
    EXPECT_TRUE(asserts.Fired(kTabControlViewSource, 249));
    mView->OnTabButtonFocusChanged(RCPtr<QZ::LNotificationDistributor>(ButtonOf("one").Get()),
                                   QZ::LNotification::Create(QZ::NID_HAS_FOCUS_CONDITION_CHANGE));
    EXPECT_TRUE(asserts.Fired(kTabControlViewSource, 252));
    mView->OnChildTestResult(RCPtr<ITestModule>());
    EXPECT_TRUE(asserts.Fired(kTabControlViewSource, 95));
    EXPECT_EQ(6u, asserts.Count());
    EXPECT_EQ(0, Selected()) << "nothing changed";
}

TEST_F(TabView, GetTabPageFindsAPageByNameAsAnInterface)
{
    QZTest::AssertionRecorder asserts;
    EXPECT_EQ(PageOf("three").Get(), mView->GetTabPage<ScriptedPage>(String("three")).Get());
    EXPECT_EQ(static_cast<ITestModule*>(PageOf("two").Get()), mView->GetTabPage<ITestModule>(String("two")).Get());
    EXPECT_EQ(0u, asserts.Count());
    EXPECT_FALSE(mView->GetTabPage<ITestModule>(String("five")));
    EXPECT_TRUE(asserts.Fired(kTabControlViewSource, 73));
    EXPECT_FALSE(mView->GetTabPage<LTabControlTestModuleView>(String("one")));
    EXPECT_TRUE(asserts.Fired(kTabControlViewSource, 75));
}

} // namespace
