// One result change of a leaf through a view tree shaped like the UI-tests page, until the top
// view has announced its new result, beside a plain recursive fold of the same tree's results in
// the same run.
//
// The tree: a tab-control test view (the UI-tests page) in a window, with ten pages; each page is a
// test module view holding label-like test modules (as the MIDI test pages hold one label per
// control): page 0 holds 68 (the switches page), pages 1 to 9 hold 8 each. The leaf is a label of
// page 0, which toggles between untested and failed, so the page's and the top view's results
// change each time and no page passes (a pass would move the selection).
#include "Panel/UI/TestAppCommon/TabControlTestModuleView.h"
#include "Panel/UI/TestAppCommon/TestModuleView.h"
#include "QZFramework/Controls/Label.h"
#include "QZFramework/Controls/MultiStateButton.h"
#include "QZFramework/Notification/NotificationIds.h"

#include "ViewHarness.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kPages = 10;
constexpr int kLabelsOnPageZero = 68;
constexpr int kLabelsOnOtherPages = 8;

// A label that is a test module whose result the benchmark sets.
QZ_TEST_MODULE_CONTROLS_BEGIN
class Leaf : public QZ::LLabel, public QZ::ITestModule
{
public:
    Leaf(QZ::LControl* parent, const QZ::String& name)
        : QZ::LLabel(parent, name)
    {
    }
    TestResult GetTestResult() override { return mResult; }
    void ResetTest() override { Set(kTestResultUntested); }
    void Set(TestResult result)
    {
        mResult = result;
        NotifyTestResultChanged(QZ::Variant());
    }
    QZ::QZRESULT RemoveContainedReferences() override
    {
        QZ::ITestModule::NotifyClientsOfShutdown();
        return QZ::LLabel::RemoveContainedReferences();
    }
    TestResult mResult = kTestResultUntested;
};
QZ_TEST_MODULE_CONTROLS_END

// Counts the top view's announcements.
class Counter : public QZ::LNotificationClient
{
public:
    QZ::NotificationHandlerResultCode ReceiveNotification(const QZ::RCPtr<QZ::LNotificationDistributor>&,
                                                          const QZ::ConstRCPtr<QZ::LNotification>&) override
    {
        ++mCount;
        return 1;
    }
    std::int64_t mCount = 0;
};

int LabelsOn(int page)
{
    return page == 0 ? kLabelsOnPageZero : kLabelsOnOtherPages;
}

QZTest::SkinControl UIPageSkin()
{
    using QZTest::Skin;
    QZTest::SkinControl buttons = Skin("Framework.Panel", "buttonHolder", 0, 0, 800, 32);
    QZTest::SkinControl holder = Skin("Framework.Panel", "pageHolder", 0, 36, 800, 444);
    for (int page = 0; page < kPages; ++page)
    {
        const std::string name = "page" + std::to_string(page);
        buttons.Add(Skin("Test.StatusButton", name, 4 + 78 * page, 2, 74, 28)
                        .Looks("tab")
                        .Param("NUMBER_OF_STATES", "9")
                        .Text("LABEL", name));
        QZTest::SkinControl view = Skin("Test.PageView", name, 0, 0, 800, 444);
        for (int label = 0; label < LabelsOn(page); ++label)
            view.Add(Skin("Test.Leaf", "label" + std::to_string(label), 4 + 90 * (label % 8), 4 + 24 * (label / 8), 86, 20)
                         .Looks("leaf"));
        holder.Add(view);
    }
    return Skin("Test.Main", "main", 0, 0, 800, 480,
                {Skin("Test.UIPage", "ui", 0, 0, 800, 480,
                      {Skin("Framework.TabControl", "tabControl", 0, 0, 800, 480, {buttons, holder})})});
}

std::string UIPageResources()
{
    std::vector<QZTest::SolidLook> tab;
    for (int look = 0; look < 63; ++look)
        tab.push_back(QZTest::SolidLook{0xFF000000u | static_cast<std::uint32_t>(look * 4)});
    return QZTest::SolidLookList("tab", tab) +
           QZTest::SolidLookList("leaf", {QZTest::SolidLook{0xFF9E9E9Eu}, QZTest::SolidLook{0xFFD03030u},
                                          QZTest::SolidLook{0xFF30A040u}, QZTest::SolidLook{0xFFE0C020u}});
}

// The UI page in a window, built once for the run.
struct UIPage
{
    UIPage()
        : harness(800, 480)
    {
        harness.Register<QZ::LControl>("Test.Main");
        harness.Register<QZ::LTabControlTestModuleView>("Test.UIPage");
        harness.Register<QZ::LTestModuleView>("Test.PageView");
        harness.Register<QZ::LMultiStateButton>("Test.StatusButton");
        harness.Register<Leaf>("Test.Leaf");
        if (!harness.ReadSkin({UIPageSkin()}, UIPageResources()))
            return;
        harness.Show("main");
        top = harness.Find<QZ::LTabControlTestModuleView>("ui");
        leaf = harness.Find<Leaf>("ui/tabControl/pageHolder/page0/label33");
        counter = QZ::RCPtr<Counter>(new Counter());
        if (top)
            counter->RegisterForNotification(QZ::TestResultDistributor(top.Get()), QZ::NID_NEW_TEST_MODULE_TEST_RESULT);
    }
    ~UIPage() { counter->UnregisterAll(); }

    QZTest::ViewHarness harness;
    QZ::RCPtr<QZ::LTabControlTestModuleView> top;
    QZ::RCPtr<Leaf> leaf;
    QZ::RCPtr<Counter> counter;
};

void BM_LeafChangeThroughTheUIPage(benchmark::State& state)
{
    UIPage page;
    if (!page.top || !page.leaf || page.top->GetChildTestModuleList().GetCount() != kPages)
    {
        state.SkipWithError("the UI page was not built");
        return;
    }
    bool failed = false;
    const std::int64_t before = page.counter->mCount;
    std::uint32_t sinceCleared = 0;
    for (auto _ : state)
    {
        failed = !failed;
        page.leaf->Set(failed ? QZ::ITestModule::kTestResultFailed : QZ::ITestModule::kTestResultUntested);
        // The fake OS window records every repaint asked for (the tab button changes its look);
        // the record is emptied now and then so that it does not grow with the run.
        if (++sinceCleared == 4096)
        {
            sinceCleared = 0;
            page.harness.mWindow.ClearInvalidations();
        }
    }
    // Every change reached the top and was announced there once.
    if (page.counter->mCount - before != static_cast<std::int64_t>(state.iterations()))
        state.SkipWithError("the top view did not announce once per change");
    if (page.top->GetTestResult() != (failed ? QZ::ITestModule::kTestResultFailed : QZ::ITestModule::kTestResultUntested))
        state.SkipWithError("the top view's result is wrong");
}
BENCHMARK(BM_LeafChangeThroughTheUIPage);

// The same tree as plain records, and the same question answered by a recursive fold from the
// leaves: the top's result after one leaf changed.
struct Node
{
    int result = 0;
    bool enabled = true;
    std::vector<std::unique_ptr<Node>> children;

    int Fold() const
    {
        if (children.empty())
            return result;
        bool any = false;
        bool failed = false;
        bool unfinished = false;
        for (const auto& child : children)
        {
            if (!child->enabled)
                continue;
            any = true;
            const int r = child->Fold();
            failed = failed || r == 1;
            unfinished = unfinished || r == 0 || r == 3 || r == 4;
        }
        return !any ? 0 : failed ? 1 : unfinished ? 0 : 2;
    }
};

void BM_PlainRecursiveFold(benchmark::State& state)
{
    Node top;
    for (int page = 0; page < kPages; ++page)
    {
        auto view = std::make_unique<Node>();
        for (int label = 0; label < LabelsOn(page); ++label)
            view->children.push_back(std::make_unique<Node>());
        top.children.push_back(std::move(view));
    }
    Node& leaf = *top.children[0]->children[33];
    bool failed = false;
    for (auto _ : state)
    {
        failed = !failed;
        leaf.result = failed ? 1 : 0;
        benchmark::DoNotOptimize(top.Fold());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainRecursiveFold);

} // namespace
