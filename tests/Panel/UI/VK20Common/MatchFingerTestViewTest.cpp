/*
 * Tests the match-finger test view on the touch-panel page through the shared UI pages fixture.
 * The fixture shows the page, selects sub-test 2 and keeps the view's first parameter ID. Each
 * test then taps the three targets and checks three things: each target's look (0 untouched, 1
 * touched), the model value at that ID (0 while running, 1 failed, 2 passed) and how many passes
 * were announced. The page hands the screen back to sub-test 0 after a pass unless it is hidden.
 */
#include "Panel/UI/VK20Common/MatchFingerTestView.h"

#include "UIPagesFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using QZTest::kTouchPanelPage;
namespace MatchFingerTexts = QZ::MatchFingerTestViewTexts;

class MatchFingerTestViewTest : public QZTest::UIPagesTest
{
protected:
    // The touch-panel page with the match-finger test shown.
    bool ShowMatchFinger()
    {
        // Returns false, rather than asserting, when the skin pages fail or either control is
        // missing, so each test can report SkinError().
        if (!ShowPages(kTouchPanelPage))
            return false;
        mPage = Find<QZ::LCTPTestView>("viewDevice/ctpTest");
        mView = Find<QZ::LMatchFingerTestView>("matchFingerTest");
        if (!mPage || !mView)
            return false;
        // Sub-test 2 is the one that shows the match-finger view; Settle lets the model handle the
        // switch before the ID is read.
        mPage->SelectSubTest(2);
        Model().Settle();
        mID = FirstID(static_cast<IMatchFingerTest*>(mView.Get()));
        return true;
    }
    QZ::RCPtr<QZ::LMultiLookLabel> Target(int index)
    {
        // GetAt takes an unsigned index, so the int is cast before the target is wrapped in an
        // RCPtr.
        return QZ::RCPtr<QZ::LMultiLookLabel>(mView->GetTargets().GetAt(static_cast<std::uint32_t>(index)).Get());
    }
    std::string Looks()
    {
        // Concatenates the look indices of targets 0 to 2; for example, "110" means targets 0 and
        // 1 are touched.
        std::string looks;
        for (int i = 0; i < 3; ++i)
            looks += std::to_string(Target(i)->GetActiveLookIndex());
        return looks;
    }
    void Tap(int index)
    {
        Click(*Target(index));
        // Settles after each click so the model write is handled before the caller checks it.
        Model().Settle();
    }

    QZ::RCPtr<QZ::LCTPTestView> mPage;
    QZ::RCPtr<QZ::LMatchFingerTestView> mView;
    std::int32_t mID = -1;
};

TEST_F(MatchFingerTestViewTest, TargetsInAnyOrderPassAtTheLastOne)
{
    // Each order ends on a different target, so every target is the last one once.
    const std::vector<std::vector<int>> orders = {{0, 1, 2}, {2, 0, 1}, {1, 2, 0}};
    ASSERT_TRUE(ShowMatchFinger()) << SkinError();
    ASSERT_EQ(3u, mView->GetTargets().GetCount()) << "targets at every depth";
    EXPECT_EQ("target1", std::string(Target(1)->GetName().GetCString())) << "depth first";
    for (const std::vector<int>& order : orders)
    {
        SCOPED_TRACE(std::to_string(order[0]) + std::to_string(order[1]) + std::to_string(order[2]));
        // Selecting sub-test 2 again shows a reset view each round, since the previous pass sent
        // the page back to 0.
        mPage->SelectSubTest(2);
        Model().Settle();
        ASSERT_TRUE(mView->IsVisible(true));
        QZ::RCPtr<QZTest::ResultCounter> passes(new QZTest::ResultCounter(mView.Get()));
        EXPECT_EQ("000", Looks());
        for (std::size_t i = 0; i < order.size(); ++i)
        {
            Tap(order[i]);
            EXPECT_EQ(1, Target(order[i])->GetActiveLookIndex());
            const bool last = i + 1 == order.size();
            // For example, with the order {2,0,1} the value is 0 after taps 2 and 0 and becomes 2
            // after tap 1.
            EXPECT_EQ(last ? 2 : 0, Model().Value(mID).GetInt8()) << i;
            EXPECT_EQ(last ? 1 : 0, passes->mCount) << "announced only when passed";
            // Only the {0,1,2} order takes a picture, after its second tap: pixel (5,5) of target
            // 0 is touched and target 2 is untouched.
            if (i == 1 && order[0] == 0)
            {
                const auto picture = Picture("two targets touched");
                EXPECT_EQ(QZTest::kTouchedTarget, PixelOf(picture, *Target(0), 5, 5));
                EXPECT_EQ(QZTest::kUntouchedTarget, PixelOf(picture, *Target(2), 5, 5));
            }
        }
        EXPECT_EQ(QZ::ITestModule::kTestResultPassed, mView->GetTestResult());
        EXPECT_EQ(0, mPage->GetCurrentSubTest()) << "the page takes the screen back after the pass";
        passes->UnregisterAll();
    }
}

TEST_F(MatchFingerTestViewTest, TappingATouchedTargetWritesTheSameResultAgain)
{
    ASSERT_TRUE(ShowMatchFinger()) << SkinError();
    // With the page hidden a pass does not send the screen back, so the test stays to be tapped.
    mPage->SetVisible(false);
    QZ::RCPtr<QZTest::ResultCounter> passes(new QZTest::ResultCounter(mView.Get()));
    Tap(0);
    const std::uint32_t writes = Model().Writes();
    Tap(0);
    // Tapping a touched target again still writes once more, and the value stays 0.
    EXPECT_EQ(writes + 1, Model().Writes());
    EXPECT_EQ(0, Model().Value(mID).GetInt8());
    Tap(1);
    Tap(2);
    EXPECT_EQ(1, passes->mCount);
    // After the pass, tapping again rewrites 2 and announces again; the hidden page stays on
    // sub-test 2.
    Tap(2);
    EXPECT_EQ(2, Model().Value(mID).GetInt8());
    EXPECT_EQ(2, passes->mCount) << "announced again";
    EXPECT_EQ(2, mPage->GetCurrentSubTest());
    passes->UnregisterAll();
}

TEST_F(MatchFingerTestViewTest, ValuesFromTheModelDecideTheLooks)
{
    ASSERT_TRUE(ShowMatchFinger()) << SkinError();
    Tap(0);
    Tap(1);
    EXPECT_EQ("110", Looks());
    // Failed, written elsewhere: every target untouched, and the result is read from the model.
    WriteModel(mID, 1);
    EXPECT_EQ("000", Looks());
    EXPECT_EQ(QZ::ITestModule::kTestResultFailed, mView->GetTestResult());
    WriteModel(mID, 2);
    EXPECT_EQ("111", Looks());
    Picture("passed from the model");
    // Showing the view again resets it, also after a pass.
    mPage->SelectSubTest(0);
    mPage->SelectSubTest(2);
    Model().Settle();
    Model().Settle();
    EXPECT_EQ("000", Looks());
    EXPECT_EQ(0, Model().Value(mID).GetInt8());
}

TEST_F(MatchFingerTestViewTest, WithoutAnEngineTheResultIsInvalid)
{
    ASSERT_TRUE(ShowMatchFinger()) << SkinError();
    QZTest::AssertionRecorder assertions;
    // The engine is saved and put back at the end, so later tests still have one.
    const QZ::RCPtr<LRootModuleEngine> engine = QZ::ApplicationAccess::GetRootModuleEngine();
    QZ::ApplicationAccess::SetRootModuleEngine(QZ::RCPtr<LRootModuleEngine>());
    EXPECT_EQ(MatchFingerTexts::kResultWithoutEngine, static_cast<int>(mView->GetTestResult()));
    EXPECT_TRUE(assertions.Fired(MatchFingerTexts::kSourcePath, MatchFingerTexts::kLineNoEngine));
    QZ::ApplicationAccess::SetRootModuleEngine(engine);
}

} // namespace
