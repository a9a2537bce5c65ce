// The test module view: its children (descendant test modules at every depth, found once), the
// combination of their results, the re-announcement inside a child's delivery, resets, the child
// list's operations, and silence after Destroy.
#include "Panel/UI/TestAppCommon/TestModuleView.h"

#include "QZFramework/Notification/NotificationIds.h"

#include "AssertionRecorder.h"
#include "TestModuleStandIns.h"
#include "ViewTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using QZ::ITestModule;
using QZ::LControl;
using QZ::LTestModuleView;
using QZ::RCPtr;
using QZ::String;
using QZTest::ResultListener;
using QZTest::ScriptedLabel;
using QZTest::Skin;
using QZTest::SkinControl;

constexpr const char* kTestModuleSource = "Panel/Engine/TestAppCommon/TestModule";

// A view that records each child report it hears, with how many results the view had announced
// by then (so the report is seen to come first).
QZ_TEST_MODULE_CONTROLS_BEGIN
class RecordingView : public LTestModuleView
{
public:
    RecordingView(LControl* parent, const String& name)
        : LTestModuleView(parent, name)
    {
    }
    void OnChildTestResult(const RCPtr<ITestModule>& child) override
    {
        LControl* control = dynamic_cast<LControl*>(child.Get());
        mReports.push_back(control != nullptr ? control->GetName().GetCString() : "(none)");
        if (mAnnounced != nullptr)
            mAnnouncedAtReport.push_back(mAnnounced->size());
    }
    std::vector<std::string> mReports;
    const std::vector<int>* mAnnounced = nullptr;
    std::vector<std::size_t> mAnnouncedAtReport;
};
QZ_TEST_MODULE_CONTROLS_END

std::vector<std::string> NamesOf(const QZ::RCPtrArray<ITestModule>& modules)
{
    std::vector<std::string> names;
    for (std::uint32_t i = 0; i < modules.GetCount(); ++i)
    {
        LControl* control = dynamic_cast<LControl*>(modules.GetAt(i).Get());
        names.push_back(control != nullptr ? control->GetName().GetCString() : "(empty)");
    }
    return names;
}

SkinControl Label(const std::string& name, int y)
{
    return Skin("Test.ResultLabel", name, 4, y, 60, 20);
}

// main (a panel)
//   outer (view)
//     labelA
//     nested (view)
//       labelB
//       group (a panel)
//         labelC
//     labelD
//   flat (view)
//     one, two, three
//   empty (view without test modules)
//     text (a plain label)
//   loose (a label outside every view)
class TestModuleViewTest : public QZTest::ViewTest
{
protected:
    void SetUp() override
    {
        Register<LTestModuleView>("Test.View");
        Register<RecordingView>("Test.RecordingView");
        Register<ScriptedLabel>("Test.ResultLabel");
        const SkinControl main = Skin(
            "Framework.Panel", "main", 0, 0, 480, 320,
            {Skin("Test.RecordingView", "outer", 0, 0, 200, 200,
                  {Label("labelA", 0),
                   Skin("Test.View", "nested", 0, 30, 200, 100,
                        {Label("labelB", 0), Skin("Framework.Panel", "group", 0, 30, 100, 50, {Label("labelC", 0)})}),
                   Label("labelD", 140)}),
             Skin("Test.View", "flat", 200, 0, 100, 100, {Label("one", 0), Label("two", 25), Label("three", 50)}),
             Skin("Test.View", "empty", 300, 0, 100, 100, {Skin("Framework.Label", "text", 0, 0, 50, 20)}),
             Label("loose", 250)});
        ASSERT_TRUE(ReadSkin({main})) << SkinError();
        ASSERT_TRUE(Show("main"));
        mOuter = Find<RecordingView>("outer");
        mNested = Find<LTestModuleView>("outer/nested");
        mFlat = Find<LTestModuleView>("flat");
        ASSERT_TRUE(mOuter && mNested && mFlat);
    }

    RCPtr<ScriptedLabel> L(const std::string& path) { return Find<ScriptedLabel>(path); }
    RCPtr<ResultListener> ListenTo(ITestModule* module)
    {
        RCPtr<ResultListener> listener(new ResultListener());
        listener->Listen(module);
        return listener;
    }

    RCPtr<RecordingView> mOuter;
    RCPtr<LTestModuleView> mNested;
    RCPtr<LTestModuleView> mFlat;
};

TEST_F(TestModuleViewTest, ChildrenAreTheDescendantModulesInPreOrderAtEveryDepth)
{
    EXPECT_EQ((std::vector<std::string>{"labelA", "nested", "labelB", "labelC", "labelD"}),
              NamesOf(mOuter->GetChildTestModuleList()));
    EXPECT_EQ((std::vector<std::string>{"labelB", "labelC"}), NamesOf(mNested->GetChildTestModuleList()));
    EXPECT_TRUE(Find<LTestModuleView>("empty")->GetChildTestModuleList().GetCount() == 0);

    // The list is built once: GetChildTestModules answers afresh, the list stays.
    QZ::RCPtrArray<ITestModule> found;
    found.Append(RCPtr<ITestModule>(L("loose").Get())); // emptied first
    mFlat->GetChildTestModules(found);
    EXPECT_EQ((std::vector<std::string>{"one", "two", "three"}), NamesOf(found));
}

TEST_F(TestModuleViewTest, CombinationOfTheEnabledChildren)
{
    struct Case
    {
        std::vector<int> results;        // one, two, three
        std::vector<bool> enabled;       // one, two, three
        int combined;
        bool asserts;
    };
    const Case cases[] = {
        {{2, 2, 2}, {true, true, true}, 2, false},
        {{2, 2, 3}, {true, true, true}, 0, false},   // testing: untested, never testing
        {{2, 4, 2}, {true, true, true}, 0, false},   // inconclusive: untested
        {{0, 1, 2}, {true, true, true}, 1, false},   // failure wins
        {{1, 3, 4}, {true, true, true}, 1, false},
        {{3, 3, 3}, {true, true, true}, 0, false},
        {{0, 0, 0}, {true, true, true}, 0, false},
        {{2, 2, 1}, {true, true, false}, 2, false},  // a disabled child does not count
        {{1, 0, 2}, {false, false, true}, 2, false},
        {{1, 1, 1}, {false, false, false}, 0, false}, // nothing counted: untested
        {{2, 9, 2}, {true, true, true}, 0, true},    // an unknown code: asserted, counted as untested
        {{2, -1, 1}, {true, true, true}, 1, true},
    };
    const char* names[] = {"flat/one", "flat/two", "flat/three"};
    for (const Case& c : cases)
    {
        for (int i = 0; i < 3; ++i)
        {
            L(names[i])->SetQuietly(c.results[static_cast<std::size_t>(i)]);
            L(names[i])->SetTestEnabled(c.enabled[static_cast<std::size_t>(i)]);
        }
        QZTest::AssertionRecorder asserts;
        EXPECT_EQ(c.combined, mFlat->GetTestResult()) << ::testing::PrintToString(c.results);
        EXPECT_EQ(c.asserts, asserts.Fired(kTestModuleSource, 120)) << ::testing::PrintToString(c.results);
    }
    EXPECT_EQ(0, Find<LTestModuleView>("empty")->GetTestResult()) << "no test module below it";
}

// One label change reaches the outer view twice: directly and through the nested view, which
// has recomputed its result by then. Every announcement happens inside the label's own call.
TEST_F(TestModuleViewTest, ANestedTreeCountsItsDeliveries)
{
    const RCPtr<ResultListener> outer = ListenTo(mOuter.Get());
    const RCPtr<ResultListener> nested = ListenTo(mNested.Get());
    mOuter->mAnnounced = &outer->mResults;
    bool insideTheCall = false;
    std::vector<bool> heardInside;
    outer->mOnResult = [&] { heardInside.push_back(insideTheCall); };

    insideTheCall = true;
    L("outer/nested/group/labelC")->Set(1);
    insideTheCall = false;
    EXPECT_EQ((std::vector<int>{1}), nested->mResults);
    EXPECT_EQ((std::vector<int>{1, 1}), outer->mResults) << "directly and through the nested view";
    EXPECT_EQ((std::vector<bool>{true, true}), heardInside);
    // The outer view subscribed to the label after the nested view did (a tree is created from
    // the leaves up), so it hears the label first (last registered first); each report comes
    // before the announcement that follows it.
    EXPECT_EQ((std::vector<std::string>{"labelC", "nested"}), mOuter->mReports);
    EXPECT_EQ((std::vector<std::size_t>{0, 1}), mOuter->mAnnouncedAtReport);

    outer->mResults.clear();
    nested->mResults.clear();
    L("outer/labelA")->Set(2);
    EXPECT_EQ((std::vector<int>{1}), outer->mResults) << "labelA: once, the outer view still fails";
    EXPECT_TRUE(nested->mResults.empty());

    // Every module passes: each view passes, and says so as the last label's report arrives.
    outer->mResults.clear();
    for (const char* name : {"outer/labelA", "outer/nested/labelB", "outer/labelD"})
        L(name)->Set(2);
    L("outer/nested/group/labelC")->Set(2);
    EXPECT_EQ(2, mNested->GetTestResult());
    EXPECT_EQ(2, mOuter->GetTestResult());
    EXPECT_EQ(2, outer->mResults.back());
    EXPECT_EQ(2, nested->mResults.back());
}

TEST_F(TestModuleViewTest, AReportFromSomethingThatIsNoModuleComesWithAnEmptyChild)
{
    const RCPtr<ResultListener> outer = ListenTo(mOuter.Get());
    RCPtr<QZ::LNotificationDistributor> stranger(new QZ::LNotificationDistributor());
    EXPECT_EQ(1, mOuter->HandleChildTestResult(stranger, QZ::LNotification::Create(QZ::NID_NEW_TEST_MODULE_TEST_RESULT)));
    EXPECT_EQ((std::vector<std::string>{"(none)"}), mOuter->mReports);
    EXPECT_EQ(1u, outer->mResults.size());
}

TEST_F(TestModuleViewTest, ResetTestResetsEveryChildThenAnnounces)
{
    for (const char* name : {"flat/one", "flat/two", "flat/three"})
        L(name)->SetQuietly(2);
    const RCPtr<ResultListener> flat = ListenTo(mFlat.Get());
    mFlat->ResetTest();
    for (const char* name : {"flat/one", "flat/two", "flat/three"})
    {
        EXPECT_EQ(1, L(name)->mResets) << name;
        EXPECT_EQ(0, L(name)->mResult) << name;
    }
    // Each reset child reports (the view re-announces), then the view announces once more.
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), flat->mResults);

    // A view without test modules announces its untested result.
    const RCPtr<LTestModuleView> empty = Find<LTestModuleView>("empty");
    const RCPtr<ResultListener> quiet = ListenTo(empty.Get());
    empty->ResetTest();
    EXPECT_EQ((std::vector<int>{0}), quiet->mResults);
    EXPECT_EQ(0, empty->GetTestResult());
}

TEST_F(TestModuleViewTest, ResetFailedSubtestsResetsOnlyTheFailedChildren)
{
    L("flat/one")->SetQuietly(1);
    L("flat/two")->SetQuietly(2);
    L("flat/three")->SetQuietly(1);
    const RCPtr<ResultListener> flat = ListenTo(mFlat.Get());
    mFlat->ResetFailedSubtests();
    EXPECT_EQ(1, L("flat/one")->mResets);
    EXPECT_EQ(0, L("flat/two")->mResets);
    EXPECT_EQ(1, L("flat/three")->mResets);
    EXPECT_EQ(2, L("flat/two")->mResult);
    // The two resets reported; the view added nothing of its own.
    EXPECT_EQ((std::vector<int>{1, 0}), flat->mResults);

    // Untested, passed, testing and inconclusive children are left alone.
    for (int result : {0, 2, 3, 4})
    {
        L("flat/one")->SetQuietly(result);
        mFlat->ResetFailedSubtests();
        EXPECT_EQ(1, L("flat/one")->mResets) << result;
    }
}

TEST_F(TestModuleViewTest, ChildrenAreAddedAndRemoved)
{
    const RCPtr<ScriptedLabel> loose = L("loose");
    const RCPtr<ScriptedLabel> two = L("flat/two");
    const RCPtr<ResultListener> flat = ListenTo(mFlat.Get());

    EXPECT_EQ(1, mFlat->RemoveChildTestModule(RCPtr<ITestModule>(loose.Get()))) << "not a child: nothing changes";
    EXPECT_EQ(3u, mFlat->GetChildTestModuleList().GetCount());

    EXPECT_EQ(2, mFlat->RemoveChildTestModule(RCPtr<ITestModule>(two.Get()))) << "the number of children left";
    EXPECT_EQ((std::vector<std::string>{"one", "three"}), NamesOf(mFlat->GetChildTestModuleList()));
    two->Set(1);
    EXPECT_TRUE(flat->mResults.empty()) << "a removed child is no longer heard";
    EXPECT_EQ(0, mFlat->GetTestResult()) << "nor counted";

    // A module from anywhere can be added; added twice it is listed twice and heard once.
    EXPECT_EQ(0, mFlat->AddChildTestModule(RCPtr<ITestModule>(loose.Get())));
    EXPECT_EQ(1, mFlat->AddChildTestModule(RCPtr<ITestModule>(loose.Get())));
    EXPECT_EQ((std::vector<std::string>{"one", "three", "loose", "loose"}), NamesOf(mFlat->GetChildTestModuleList()));
    loose->Set(1);
    EXPECT_EQ((std::vector<int>{1}), flat->mResults);
    // Removing it once takes one entry and the subscription.
    EXPECT_EQ(3, mFlat->RemoveChildTestModule(RCPtr<ITestModule>(loose.Get())));
    loose->Set(1);
    EXPECT_EQ((std::vector<int>{1}), flat->mResults) << "no longer heard";
    L("flat/one")->SetQuietly(2);
    L("flat/three")->SetQuietly(2);
    EXPECT_EQ(1, mFlat->GetTestResult()) << "the entry left still counts";

    // An empty child is listed, but there is nothing to subscribe to.
    EXPECT_EQ(QZ::kResultInvalidArgument, mFlat->AddChildTestModule(RCPtr<ITestModule>()));
    EXPECT_EQ(4u, mFlat->GetChildTestModuleList().GetCount());

    // Everything goes: no subscription, no child.
    EXPECT_EQ(0, mFlat->RemoveAllChildTestModules());
    EXPECT_EQ(0u, mFlat->GetChildTestModuleList().GetCount());
    flat->mResults.clear();
    L("flat/one")->Set(1);
    loose->Set(1);
    EXPECT_TRUE(flat->mResults.empty());
    EXPECT_EQ(0, mFlat->GetTestResult());
}

TEST_F(TestModuleViewTest, UnregisteringAChildsResultsErasesTheBinding)
{
    const RCPtr<ResultListener> flat = ListenTo(mFlat.Get());
    const RCPtr<ScriptedLabel> one = L("flat/one");
    EXPECT_EQ(0, mFlat->UnregisterForNotification(QZ::TestResultDistributor(one.Get()), QZ::NID_NEW_TEST_MODULE_TEST_RESULT));
    one->Set(1);
    EXPECT_TRUE(flat->mResults.empty());
    EXPECT_EQ(1, mFlat->UnsubscribeFromChildTestResult(RCPtr<ITestModule>(one.Get()))) << "no binding is left";
    EXPECT_EQ(0, mFlat->SubscribeToChildTestResult(RCPtr<ITestModule>(one.Get())));
    one->Set(2);
    EXPECT_EQ(1u, flat->mResults.size());
}

TEST_F(TestModuleViewTest, NothingReachesAViewAfterDestroy)
{
    const RCPtr<ResultListener> outer = ListenTo(mOuter.Get());
    const RCPtr<ScriptedLabel> labelA = L("outer/labelA");
    const RCPtr<ScriptedLabel> labelC = L("outer/nested/group/labelC");
    {
        // The test and the window still hold the view: Destroy says so, and goes on.
        QZTest::AssertionRecorder asserts;
        mOuter->Destroy();
    }
    EXPECT_EQ(0u, mOuter->GetChildTestModuleList().GetCount());
    labelA->Set(1);
    labelC->Set(1);
    EXPECT_TRUE(outer->mResults.empty());
    EXPECT_TRUE(mOuter->mReports.empty());
}

} // namespace
