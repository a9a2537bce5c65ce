// The tab control: pages chosen by button, index or name, the veto and its redirect.
#include "QZFramework/Notification/NotificationIds.h"

#include "AssertionRecorder.h"
#include "WidgetFixture.h"

#include <gtest/gtest.h>

namespace {

using QZ::LControl;
using QZ::LTabBecomingUnselectedParams;
using QZ::LTabControl;
using QZ::RCPtr;
using QZ::String;
using QZTest::N;
using QZTest::Node;

// Tabs "one", "two", "three" (the control base keeps sibling names unique, so two buttons never
// share a name); the buttons may be given tab orders of their own.
Node Tabs(std::vector<int> tabOrder = {0, 0, 0})
{
    // Builds a TabControl whose buttons sit in "buttonHolder" and whose pages sit in "pageHolder";
    // button and page i share a name, which the index test shows lining up as GetPage(0) and
    // GetTabButton(0), both "one".
    const std::vector<std::string> buttons = {"one", "two", "three"};
    std::vector<Node> buttonNodes;
    std::vector<Node> pages;
    for (std::size_t i = 0; i < buttons.size(); ++i)
    {
        // Buttons are placed 30 pixels apart (x 0, 30, 60); tabOrder must have one entry per
        // button.
        buttonNodes.push_back(N("Framework.Button", buttons[i], 30.0 * i, 0, 30, 20).Looks(14).Tab(tabOrder[i]));
        pages.push_back(N("Framework.Panel", buttons[i], 0, 0, 100, 80));
    }
    return N("Framework.TabControl", "tabs", 0, 0, 100, 100,
             {N("Framework.Panel", "buttonHolder", 0, 0, 100, 20, buttonNodes),
              N("Framework.Panel", "pageHolder", 0, 20, 100, 80, pages)});
}

class TabControlTest : public QZTest::WidgetTest
{
protected:
    // Lists the visible pages in child order, joined by commas, so "one" means exactly one page is
    // visible and "" means none is.
    static std::string Shown(const RCPtr<LTabControl>& tabs)
    {
        std::string shown;
        LControl::ChildControlList& pages = Find(RCPtr<LControl>(tabs.Get()), "pageHolder")->GetChildren();
        for (std::uint32_t i = 0; i < pages.GetCount(); ++i)
            if (pages.GetAt(i)->IsVisible(false))
                shown += std::string(shown.empty() ? "" : ",") + pages.GetAt(i)->GetName().GetCString();
        return shown;
    }
    // Sends a left-click notification straight from the button, without any mouse input.
    static void Click(const RCPtr<LTabControl>& tabs, const char* name)
    {
        tabs->GetTabButtonByName(String(name))->DistributeNotification(QZ::LNotification::Create(QZ::NID_LEFT_CLICK));
    }
};

// SelectTabByName first asks NID_TAB_BECOMING_UNSELECTED, then announces NID_TAB_SELECTED with the
// newly shown page as its payload.
TEST_F(TabControlTest, FirstTabIsShownAfterCreationAndSelectionShowsOnePage)
{
    RCPtr<LTabControl> tabs = Make<LTabControl>(Tabs());
    ASSERT_TRUE(tabs);
    EXPECT_EQ(3, tabs->GetTabCount());
    EXPECT_EQ("one", Shown(tabs));
    EXPECT_EQ(0, tabs->GetSelectedTabIndex());

    RCPtr<QZTest::Recorder> recorder(new QZTest::Recorder());
    recorder->Listen(tabs.Get(), {QZ::NID_TAB_SELECTED, QZ::NID_TAB_BECOMING_UNSELECTED, QZ::NID_TAB_BUTTON_CLICKED});
    EXPECT_EQ(0, tabs->SelectTabByName(String("three")));
    EXPECT_EQ("three", Shown(tabs));
    EXPECT_EQ((std::vector<std::string>{QZ::NID_TAB_BECOMING_UNSELECTED, QZ::NID_TAB_SELECTED}), recorder->mIds);
    EXPECT_EQ(tabs->GetPage(2).Get(), recorder->mPayloads[1].Get());

    recorder->Clear();
    tabs->SelectTab(2); // already selected: no veto asked, the selection is announced again
    EXPECT_EQ((std::vector<std::string>{QZ::NID_TAB_SELECTED}), recorder->mIds);

    recorder->Clear();
    // A click is announced first with NID_TAB_BUTTON_CLICKED, carrying the clicked button, before
    // the selection follows.
    Click(tabs, "two");
    EXPECT_EQ("two", Shown(tabs));
    EXPECT_EQ(QZ::NID_TAB_BUTTON_CLICKED, recorder->mIds.front());
    EXPECT_EQ(tabs->GetTabButton(1).Get(), recorder->mPayloads.front().Get());
}

// The listener answers NID_TAB_BECOMING_UNSELECTED by writing mNewIndex: redirectTo -1 leaves the
// request alone, 99 is the test's marker for "keep the old index", and any other value redirects
// to that index.
TEST_F(TabControlTest, VetoRedirectsOrKeepsTheSelection)
{
    RCPtr<LTabControl> tabs = Make<LTabControl>(Tabs());
    RCPtr<QZTest::Recorder> veto(new QZTest::Recorder());
    int redirectTo = -1;
    veto->mOnReceive = [&](const QZ::ConstRCPtr<QZ::LNotification>& n) {
        // The payload comes through as const; the cast lets the handler write the redirect into
        // the params that the control reads afterwards.
        auto* params = dynamic_cast<LTabBecomingUnselectedParams*>(const_cast<QZ::LRefCountedObject*>(n->GetPayload().Get()));
        if (params != nullptr && redirectTo >= 0)
            params->mNewIndex = redirectTo == 99 ? params->mOldIndex : redirectTo;
    };
    veto->Listen(tabs.Get(), {QZ::NID_TAB_BECOMING_UNSELECTED});

    // Asking for "two" (index 1) while the veto redirects to 2 leaves "three" shown.
    redirectTo = 2;
    tabs->SelectTabByName(String("two"));
    EXPECT_EQ("three", Shown(tabs)) << "redirected";

    // Setting the new index back to the old one keeps the page; a click then puts the old tab's
    // button back on and focuses its page.
    redirectTo = 99;
    // The button is switched off by hand first, so the check below proves the control switched it
    // back on.
    RCPtr<LControl> threeButton = tabs->GetTabButton(2);
    threeButton->SetValue(0.0);
    Click(tabs, "one");
    EXPECT_EQ("three", Shown(tabs));
    EXPECT_EQ(1.0, threeButton->GetValue());
    EXPECT_TRUE(tabs->GetPage(2)->HasFocus());
}

TEST_F(TabControlTest, IndexesCountCreationOrderSelectTabCountsTabOrder)
{
    // Tab orders 3, 2, 1 make "three" the first button in tab order, so it is selected at
    // creation, while GetSelectedTabIndex still reports 2, its creation position.
    RCPtr<LTabControl> tabs = Make<LTabControl>(Tabs({3, 2, 1}));
    EXPECT_EQ("three", Shown(tabs)) << "the first button in tab order is selected at creation";
    EXPECT_EQ(2, tabs->GetSelectedTabIndex());
    tabs->SelectTab(1);
    EXPECT_EQ("two", Shown(tabs));
    EXPECT_EQ(String("one"), tabs->GetPage(0)->GetName());
    EXPECT_EQ(String("one"), tabs->GetTabButton(0)->GetName());
    // With three tabs, index 3 is out of range and fails.
    EXPECT_EQ(QZ::kResultFailed, tabs->SelectTab(3));
}

TEST_F(TabControlTest, UnknownNameHidesEveryPageAndAnnouncesNoPage)
{
    RCPtr<LTabControl> tabs = Make<LTabControl>(Tabs());
    // Records the framework's assertion so the missing-page case can be checked without failing
    // the test.
    QZTest::AssertionRecorder assertions;
    RCPtr<QZTest::Recorder> recorder(new QZTest::Recorder());
    recorder->Listen(tabs.Get(), {QZ::NID_TAB_SELECTED});
    // An unknown name is still accepted: every page is hidden, the name is kept as selected, and
    // NID_TAB_SELECTED goes out once with a null payload.
    EXPECT_EQ(0, tabs->SelectTabByName(String("nowhere")));
    EXPECT_EQ("", Shown(tabs));
    EXPECT_EQ(String("nowhere"), tabs->GetSelectedTabName());
    ASSERT_EQ(1, recorder->Count(QZ::NID_TAB_SELECTED));
    EXPECT_FALSE(recorder->mPayloads[0]);
    EXPECT_TRUE(assertions.Fired(QZ::TabControlTexts::kSourcePath, QZ::TabControlTexts::kLineNoPage));
}

TEST_F(TabControlTest, SkinChangeKeepsTheSelectedPageTheOnlyVisibleOne)
{
    RCPtr<LTabControl> tabs = Make<LTabControl>(Tabs());
    tabs->SelectTabByName(String("two"));
    // Reapplying the control's own descriptor rebuilds it from the skin; the chosen page and name
    // must survive.
    EXPECT_EQ(0, tabs->ApplyDescriptor(tabs->GetDescriptor()));
    EXPECT_EQ("two", Shown(tabs));
    EXPECT_EQ(String("two"), tabs->GetSelectedTabName());
}

TEST_F(TabControlTest, MissingHoldersAreReportedAndSelectionFails)
{
    QZTest::AssertionRecorder assertions;
    // A tab control with no children has neither holder: an assertion is reported, nothing can be
    // selected, the count is 0 and lookups give -1.
    RCPtr<LTabControl> tabs = Make<LTabControl>(N("Framework.TabControl", "tabs", 0, 0, 100, 100));
    EXPECT_TRUE(assertions.Fired(QZ::TabControlTexts::kSourcePath, QZ::TabControlTexts::kLineMissingHolder));
    EXPECT_EQ(QZ::kResultFailed, tabs->SelectTabByName(String("a")));
    EXPECT_EQ(0, tabs->GetTabCount());
    EXPECT_EQ(-1, tabs->FindTabIndex(String("a")));
}

} // namespace
