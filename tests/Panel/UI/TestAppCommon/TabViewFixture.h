#pragma once
// Tab-control test views in a window, for the tab view's tests (and any later view built on it):
// a skin whose tab buttons have a look row for each of the nine button states, pages that are test
// modules whose result the test sets (QZTest::ScriptedPage), and helpers that read the buttons'
// states from the pixels drawn.
//
// The skin's top-level controls:
//   "main"        the top-level control ("Test.Main", a plain control as the program's main
//                 control is) holding the button "before", the tab view "view" (pages "one" to
//                 "four") and the button "after", in that tab order;
//   "nestedMain"  the same with the view "outer" whose page "two" is itself a tab view (pages
//                 "alpha", "beta", "gamma");
//   "bare"        a tab view without "tabControl"; "labelTab" one whose first tab button is a
//                 label; "noPages" one without pages; "plainButtons" one whose tab buttons are
//                 plain buttons; "probe" a two-page view of the class key "Test.ProbeView", which
//                 a test registers with a class of its own.
// A view's tab buttons sit at y 2 in a 32-pixel row, 72 x 28 each, 76 apart; its pages below.

#include "Panel/UI/TestAppCommon/TabControlTestModuleView.h"
#include "QZFramework/Controls/MultiStateButton.h"
#include "QZFramework/Controls/TabControl.h"

#include "TestModuleStandIns.h"
#include "ViewTest.h"

#include <cstdint>
#include <string>
#include <vector>

namespace QZTest {

// The fill of each of the nine button states: a page's result (0 untested, 1 failed, 2 passed,
// 3 testing, 4 inconclusive), plus 4 for the selected page while the focus may be inside it.
constexpr std::uint32_t kStateColours[9] = {
    0xFF9E9E9Eu, // 0 untested
    0xFFD03030u, // 1 failed
    0xFF30A040u, // 2 passed
    0xFFE0C020u, // 3 testing
    0xFF4080E0u, // 4 inconclusive, or the selected untested page
    0xFFFF7070u, // 5 the selected failed page
    0xFF70E080u, // 6 the selected passed page
    0xFFFFE070u, // 7 the selected testing page
    0xFF90B8FFu, // 8 the selected inconclusive page
};
constexpr std::uint32_t kFocusFrame = 0xFFFFFFFFu;
constexpr std::uint32_t kDisabledFill = 0xFF404040u;
constexpr std::uint32_t kPageFill = 0xFF283040u;

// The looks of the skin: tab buttons (nine rows of seven: normal, hover, pressed, the three again
// with a white focus frame, disabled), pages, holders, plain buttons.
inline std::string TabViewResources()
{
    std::vector<SolidLook> tab;
    for (std::uint32_t state : kStateColours)
        for (int look = 0; look < 7; ++look)
        {
            SolidLook solid{state, 0, 3, 0xFF000000u};
            if (look >= 3 && look <= 5)
                solid.frame = kFocusFrame;
            if (look == 6)
                solid.fill = kDisabledFill;
            tab.push_back(solid);
        }
    std::vector<SolidLook> plain(14, SolidLook{0xFF707070u, 0, 3, 0xFF000000u});
    for (int look : {3, 4, 5, 10, 11, 12})
        plain[static_cast<std::size_t>(look)].frame = kFocusFrame;
    return SolidLookList("tab", tab) + SolidLookList("page", {SolidLook{kPageFill, 0, 3, 0xFFE0E0E0u}}) +
           SolidLookList("clear", {SolidLook{0}}) +
           SolidLookList("holder", {SolidLook{0xFF181818u}}) + SolidLookList("main", {SolidLook{0xFF101010u}}) +
           SolidLookList("plain", plain);
}

inline SkinControl TabButton(const std::string& name, int index, const std::string& classKey)
{
    const bool statusButton = classKey == "TestApp.MultiStateButton.TestAppStatusButton";
    SkinControl button = Skin(classKey, name, 4 + 76 * index, 2, 72, 28).Looks(statusButton ? "tab" : "plain");
    if (statusButton)
        button.Param("NUMBER_OF_STATES", "9");
    return button.Text("LABEL", name);
}

// A tab view of the class key with a page for each given page (its tab button named alike).
inline SkinControl TabView(const std::string& classKey, const std::string& name, int x, int y, int width, int height,
                           const std::vector<SkinControl>& pages,
                           const std::string& buttonClass = "TestApp.MultiStateButton.TestAppStatusButton")
{
    SkinControl buttons = Skin("Framework.Panel", "buttonHolder", 0, 0, width, 32).Looks("holder");
    SkinControl holder = Skin("Framework.Panel", "pageHolder", 0, 36, width, height - 36).Looks("holder");
    for (std::size_t i = 0; i < pages.size(); ++i)
    {
        buttons.Add(TabButton(pages[i].name, static_cast<int>(i), buttonClass));
        holder.Add(pages[i]);
    }
    return Skin(classKey, name, x, y, width, height,
                {Skin("Framework.TabControl", "tabControl", 0, 0, width, height, {buttons, holder}).Looks("clear")})
        .Looks("clear");
}

inline SkinControl Page(const std::string& name, int width, int height)
{
    return Skin("Test.Page", name, 0, 0, width, height).Looks("page");
}

inline std::vector<SkinControl> TabViewControls()
{
    auto pages = [](const std::vector<std::string>& names, int width, int height) {
        std::vector<SkinControl> list;
        for (const std::string& name : names)
            list.push_back(Page(name, width, height - 36));
        return list;
    };
    auto top = [](const std::string& name, const SkinControl& view) {
        return Skin("Test.Main", name, 0, 0, 480, 320,
                    {Skin("Framework.Button", "before", 4, 290, 70, 26).Looks("plain").Text("LABEL", "before"), view,
                     Skin("Framework.Button", "after", 80, 290, 70, 26).Looks("plain").Text("LABEL", "after")})
            .Looks("main");
    };
    const std::string view = "TestApp.DiagnosticPage";
    const SkinControl flat = TabView(view, "view", 0, 0, 480, 284, pages({"one", "two", "three", "four"}, 480, 284));
    std::vector<SkinControl> outerPages = pages({"one", "two", "three"}, 480, 284);
    outerPages[1] = TabView(view, "two", 0, 0, 480, 248, pages({"alpha", "beta", "gamma"}, 480, 248));
    const SkinControl outer = TabView(view, "outer", 0, 0, 480, 284, outerPages);
    return {top("main", flat),
            top("nestedMain", outer),
            Skin(view, "bare", 0, 0, 480, 284, {Skin("Framework.Panel", "notATabControl", 0, 0, 10, 10)}),
            TabView(view, "labelTab", 0, 0, 480, 284, pages({"one", "two"}, 480, 284), "Framework.Label"),
            TabView(view, "noPages", 0, 0, 480, 284, {}),
            TabView(view, "plainButtons", 0, 0, 480, 284, pages({"one", "two"}, 480, 284), "Framework.Button"),
            TabView("Test.ProbeView", "probe", 0, 0, 480, 284, pages({"one", "two"}, 480, 284))};
}

// The harness with the tab views' classes registered and their skin read.
class TabViewTest : public ViewTest
{
protected:
    TabViewTest()
    {
        Register<QZ::LControl>("Test.Main");
        Register<QZ::LTabControlTestModuleView>("TestApp.DiagnosticPage");
        Register<QZ::LMultiStateButton>("TestApp.MultiStateButton.TestAppStatusButton");
        Register<ScriptedPage>("Test.Page");
        mSkinRead = ReadSkin(TabViewControls(), TabViewResources());
    }

    // Shows the top-level control ("main" or "nestedMain") and finds its tab view.
    void ShowTop(const char* top, const char* view)
    {
        ASSERT_TRUE(mSkinRead) << SkinError();
        ASSERT_TRUE(Show(top));
        mViewPath = view;
        mView = Find<QZ::LTabControlTestModuleView>(mViewPath);
        ASSERT_TRUE(mView);
    }

    // The view at a path below mViewPath ("" for the view itself, "two" for a nested page view).
    QZ::RCPtr<QZ::LTabControlTestModuleView> View(const std::string& nested = "") const
    {
        return nested.empty() ? mView : Find<QZ::LTabControlTestModuleView>(mViewPath + "/tabControl/pageHolder/" + nested);
    }
    std::string ViewPath(const std::string& nested) const
    {
        return nested.empty() ? mViewPath : mViewPath + "/tabControl/pageHolder/" + nested;
    }
    QZ::RCPtr<QZ::LTabControl> Tabs(const std::string& nested = "") const
    {
        return Find<QZ::LTabControl>(ViewPath(nested) + "/tabControl");
    }
    QZ::RCPtr<ScriptedPage> PageOf(const std::string& name, const std::string& nested = "") const
    {
        return Find<ScriptedPage>(ViewPath(nested) + "/tabControl/pageHolder/" + name);
    }
    QZ::RCPtr<QZ::LMultiStateButton> ButtonOf(const std::string& name, const std::string& nested = "") const
    {
        return Find<QZ::LMultiStateButton>(ViewPath(nested) + "/tabControl/buttonHolder/" + name);
    }
    QZ::LControl* Holder(const std::string& nested = "") const
    {
        return Find(ViewPath(nested) + "/tabControl/pageHolder").Get();
    }
    std::int32_t Selected(const std::string& nested = "") const { return Tabs(nested)->GetSelectedTabIndex(); }
    bool InPage(const std::string& nested = "") const { return Holder(nested)->IsEnabled(true); }

    // The buttons' states as their values say, in tab order.
    std::vector<int> States(const std::string& nested = "") const
    {
        std::vector<int> states;
        const QZ::RCPtr<QZ::LTabControl> tabs = Tabs(nested);
        for (std::int32_t i = 0; i < tabs->GetTabCount(); ++i)
            states.push_back(dynamic_cast<QZ::LMultiStateButton*>(tabs->GetTabButton(static_cast<std::uint32_t>(i)).Get())
                                 ->GetState());
        return states;
    }
    // The buttons' states as the picture shows them (-1 for a colour that is no state).
    std::vector<int> StatesSeen(const QZ::RCPtr<QZ::LRenderContextInfo>& picture, const std::string& nested = "") const
    {
        std::vector<int> states;
        const QZ::RCPtr<QZ::LTabControl> tabs = Tabs(nested);
        for (std::int32_t i = 0; i < tabs->GetTabCount(); ++i)
        {
            const std::uint32_t seen = PixelOf(picture, *tabs->GetTabButton(static_cast<std::uint32_t>(i)), 5, 5);
            int state = -1;
            for (int s = 0; s < 9; ++s)
                if (kStateColours[s] == seen)
                    state = s;
            states.push_back(state);
        }
        return states;
    }
    // Whether the picture shows the button's focus frame.
    bool FrameSeen(const QZ::RCPtr<QZ::LRenderContextInfo>& picture, const std::string& name,
                   const std::string& nested = "") const
    {
        return PixelOf(picture, *ButtonOf(name, nested), 1, 1) == kFocusFrame;
    }

    // Sets the scripted pages' results without a word and shows them on the buttons.
    void SetQuietly(const std::vector<int>& results, const std::string& nested = "")
    {
        const QZ::RCPtr<QZ::LTabControl> tabs = Tabs(nested);
        for (std::size_t i = 0; i < results.size(); ++i)
            if (auto* page = dynamic_cast<ScriptedPage*>(tabs->GetPage(static_cast<std::uint32_t>(i)).Get()))
                page->SetQuietly(results[i]); // a page that is a view keeps its children's result
        View(nested)->UpdateTabButtons();
    }

    bool mSkinRead = false;
    std::string mViewPath;
    QZ::RCPtr<QZ::LTabControlTestModuleView> mView;
};

} // namespace QZTest
