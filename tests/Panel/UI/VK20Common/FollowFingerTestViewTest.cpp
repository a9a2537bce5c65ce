/*
 * Shows the touch-panel page on sub-test 1, the follow-finger view, and plays fingers to it as
 * mouse events whose source number is the finger's index. It then checks markers, instruction
 * text, mouse capture, touch counts and the verdict panel. Down, Up and MoveFinger keep the
 * simulated window's pointer and buttons in step with the fingers held in mDown, and tick 8 ms
 * after each event. The verdict is asked for only after as many fingers as markers were down
 * together and all have lifted. Sources past the markers, hiding the view and showing it again are
 * covered too.
 */
#include "Panel/UI/VK20Common/FollowFingerTestView.h"

#include "UIPagesFixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using QZTest::kTouchPanelPage;
namespace FollowFingerTexts = QZ::FollowFingerTestViewTexts;

class FollowFingerTestViewTest : public QZTest::UIPagesTest
{
protected:
    // The touch-panel page with the follow-finger test shown.
    bool ShowFollowFinger(const std::function<void(QZTest::SkinControl&)>& edit = {})
    {
        if (!ShowPages(kTouchPanelPage, edit))
            return false;
        mPage = Find<QZ::LCTPTestView>("viewDevice/ctpTest");
        mView = Find<QZ::LFollowFingerTestView>("followFingerTest");
        if (!mPage || !mView)
            return false;
        // Sub-test 1 is the follow-finger view; these tests select 2 for the match-finger view and
        // 0 to move away.
        mPage->SelectSubTest(1);
        Model().Settle();
        return true;
    }

    // Fingers as the touch screen reports them: each its own mouse source with the left button.
    static QZ::PointT<int> At(int index) { return QZ::PointT<int>(60 + 80 * (index % 5), 120 + 20 * (index / 5)); }
    // At places fingers 0 to 4 at x 60, 140, 220, 300, 380 on y 120, and fingers 5 to 9 at the
    // same x on y 140. Finger 7, for example, lands at (60 + 160, 120 + 20) = (220, 140).
    void Down(int index) { Down(index, At(index)); }
    void Down(int index, QZ::PointT<int> point)
    {
        mDown.insert(index);
        mWindow.mPointer = point;
        mWindow.mButtons = 1;
        mRoot->ProcessMouseEvent(QZ::LRootWindow::kPress, 1, 0, point, static_cast<std::uint32_t>(index));
        Tick(8);
    }
    void Up(int index)
    {
        mDown.erase(index);
        mWindow.mPointer = At(index);
        // The button stays pressed while any other finger is still down. The release is sent at
        // At(index), not where a move may have left the finger.
        mWindow.mButtons = mDown.empty() ? 0u : 1u;
        mRoot->ProcessMouseEvent(QZ::LRootWindow::kRelease, 1, 0, At(index), static_cast<std::uint32_t>(index));
        Tick(8);
    }
    void MoveFinger(int index, QZ::PointT<int> point)
    {
        mWindow.mPointer = point;
        // A move changes neither mDown nor the buttons, so a source can move without being down.
        mRoot->ProcessMouseMove(point, 0, static_cast<std::uint32_t>(index));
        Tick(8);
    }

    std::string Instruction() { return Find<QZ::LLabel>("followFingerTest/instructionsLabel")->GetText().GetCString(); }
    QZ::RCPtr<QZ::LMultiLookLabel> Marker(int index)
    {
        return Find<QZ::LMultiLookLabel>("followFingerTest/marker" + std::to_string(index));
    }
    // The marker's centre in window coordinates.
    QZ::PointT<int> MarkerCentre(int index)
    {
        const QZ::RectT<double> r = Marker(index)->GetAbsoluteRect();
        // The centre is truncated to whole pixels, which the tests compare with At's exact points.
        return QZ::PointT<int>(static_cast<int>(r.x + r.width / 2), static_cast<int>(r.y + r.height / 2));
    }
    bool PanelShown() { return Find<QZ::LControl>("followFingerTest/manualVerificationTest")->IsVisible(false); }
    bool ViewHoldsCapture() { return mRoot->GetCaptureControl().Get() == mView.Get(); }
    std::uint32_t ShownMarkers()
    {
        std::uint32_t shown = 0;
        for (int i = 0; i < 5; ++i)
            shown += Marker(i)->IsVisible(false) ? 1 : 0;
        return shown;
    }

    QZ::RCPtr<QZ::LCTPTestView> mPage;
    QZ::RCPtr<QZ::LFollowFingerTestView> mView;
    std::set<int> mDown;
};

TEST_F(FollowFingerTestViewTest, FiveFingersDownThenUpInAnyOrderAskForTheVerdict)
{
    struct Case
    {
        std::vector<int> down;
        std::vector<int> up;
    };
    // Three rounds press and release in different orders, and the verdict must come with the last
    // release whatever the order.
    const Case cases[] = {{{0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}}, {{4, 3, 2, 1, 0}, {2, 4, 0, 3, 1}}, {{2, 0, 4, 1, 3}, {4, 3, 2, 1, 0}}};
    ASSERT_TRUE(ShowFollowFinger()) << SkinError();
    ASSERT_EQ(5u, mView->GetMarkers().GetCount());
    EXPECT_EQ("Press all fingers", Instruction());
    int round = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        // Each round starts from a reset, so counts and markers begin at zero.
        mView->ResetTest();
        Model().Settle();
        for (std::size_t i = 0; i < c.down.size(); ++i)
        {
            const int finger = c.down[i];
            Down(finger);
            EXPECT_TRUE(Marker(finger)->IsVisible(false));
            // Look 1 is the touched look; after a reset a marker is back at look 0.
            EXPECT_EQ(1, Marker(finger)->GetActiveLookIndex());
            EXPECT_EQ(At(finger), MarkerCentre(finger)) << "the skin's anchor puts the marker's centre under the finger";
            EXPECT_EQ(i + 1, mView->GetActiveTouchCount());
            EXPECT_EQ(i + 1 < c.down.size() ? "Press all fingers" : "Release all fingers", Instruction()) << i;
            EXPECT_TRUE(ViewHoldsCapture());
        }
        if (round == 1)
        {
            const auto picture = Picture("all fingers down");
            for (int finger = 0; finger < 5; ++finger)
                EXPECT_EQ(QZTest::kTouchedMarker, Pixel(picture, At(finger).x, At(finger).y)) << finger;
            // (20, 200) lies away from every finger point, so only the background shows there.
            EXPECT_EQ(0xFF101010u, Pixel(picture, 20, 200)) << "no marker where no finger is";
        }
        for (std::size_t i = 0; i < c.up.size(); ++i)
        {
            const int finger = c.up[i];
            Up(finger);
            EXPECT_FALSE(Marker(finger)->IsVisible(false));
            const bool last = i + 1 == c.up.size();
            EXPECT_EQ(last ? "Did the markers follow?" : "Release all fingers", Instruction()) << i;
            EXPECT_EQ(last, PanelShown()) << i;
            // The view keeps the capture until the last finger lifts, then gives it up as the
            // panel appears.
            EXPECT_EQ(!last, ViewHoldsCapture()) << i;
        }
        EXPECT_EQ(5u, mView->GetPeakActiveTouchCount());
        if (round == 1)
            Picture("asking");
        ++round;
    }
}

TEST_F(FollowFingerTestViewTest, FourFingersThenOneMoreNeverAsks)
{
    ASSERT_TRUE(ShowFollowFinger()) << SkinError();
    for (int finger = 0; finger < 4; ++finger)
        Down(finger);
    for (int finger = 0; finger < 4; ++finger)
        Up(finger);
    // The fifth finger goes down only after the first four have lifted, so at most four were down
    // together and the peak stays 4.
    Down(4);
    Up(4);
    EXPECT_EQ(4u, mView->GetPeakActiveTouchCount());
    EXPECT_EQ("Press all fingers", Instruction());
    EXPECT_FALSE(PanelShown());
    EXPECT_TRUE(ViewHoldsCapture()) << "fingers going down anywhere still come to the view";
}

// Stepping on before the sequence is complete: the capture goes with the view, so the match-finger
// test shown next takes taps.
TEST_F(FollowFingerTestViewTest, HidingTheViewGivesUpItsCapture)
{
    ASSERT_TRUE(ShowFollowFinger()) << SkinError();
    Down(0);
    Up(0);
    ASSERT_TRUE(ViewHoldsCapture());
    // Switching to sub-test 2 hides the view with finger 0 already lifted. The capture must leave
    // with it, or the click on target0 would not reach the match-finger view.
    mPage->SelectSubTest(2);
    Model().Settle();
    EXPECT_FALSE(mRoot->GetCaptureControl());
    const auto target = Find<QZ::LMultiLookLabel>("matchFingerTest/target0");
    Click(*target);
    EXPECT_EQ(1, target->GetActiveLookIndex());
}

TEST_F(FollowFingerTestViewTest, SourcesBeyondTheMarkersGetOnlyTheBaseHandling)
{
    ASSERT_TRUE(ShowFollowFinger()) << SkinError();
    // Source 7 is past the five markers, so it gets no marker and no count. Sources 5 to 9 pressed
    // later leave the count at 5.
    Down(7);
    EXPECT_EQ(0u, ShownMarkers());
    EXPECT_EQ(0u, mView->GetActiveTouchCount());
    Up(7);
    for (int finger = 0; finger < 5; ++finger)
        Down(finger);
    for (int finger = 5; finger < 10; ++finger)
        Down(finger);
    EXPECT_EQ(5u, mView->GetActiveTouchCount());
    EXPECT_EQ(5u, ShownMarkers());
    // Lifting sources 5 to 9 neither hides markers nor ends the sequence.
    for (int finger = 5; finger < 10; ++finger)
        Up(finger);
    EXPECT_EQ("Release all fingers", Instruction());
    EXPECT_EQ(5u, ShownMarkers());
    for (int finger = 0; finger < 5; ++finger)
        Up(finger);
    EXPECT_EQ("Did the markers follow?", Instruction());
    EXPECT_EQ(5u, mView->GetPeakActiveTouchCount());
}

TEST_F(FollowFingerTestViewTest, MarkersFollowMovesEvenOfSourcesThatAreNotDown)
{
    ASSERT_TRUE(ShowFollowFinger()) << SkinError();
    // Source 3 moves without being down, and its marker follows while hidden.
    MoveFinger(3, QZ::PointT<int>(300, 200));
    EXPECT_FALSE(Marker(3)->IsVisible(false));
    EXPECT_EQ(QZ::PointT<int>(300, 200), MarkerCentre(3)) << "the hidden marker moved";
    // After a press at another point, the next move places the marker there and it is shown.
    Down(3, QZ::PointT<int>(100, 150));
    MoveFinger(3, QZ::PointT<int>(350, 90));
    EXPECT_EQ(QZ::PointT<int>(350, 90), MarkerCentre(3));
    EXPECT_TRUE(Marker(3)->IsVisible(false));
    const auto picture = Picture("marker moved");
    EXPECT_EQ(QZTest::kTouchedMarker, Pixel(picture, 350, 90));
}

TEST_F(FollowFingerTestViewTest, ShowingTheViewAgainStartsOver)
{
    ASSERT_TRUE(ShowFollowFinger()) << SkinError();
    for (int finger = 0; finger < 5; ++finger)
        Down(finger);
    for (int finger = 0; finger < 5; ++finger)
        Up(finger);
    ASSERT_TRUE(PanelShown());
    // Pass writes 2 into the verdict parameter, the first ID of the manual verification test, and
    // the result becomes passed.
    Click(*Find<QZ::LControl>("followFingerTest/manualVerificationTest/passButton"));
    Model().Settle();
    const std::int32_t verdictID = FirstID(mView->GetManualVerificationTest().Get());
    EXPECT_EQ(2, Model().Value(verdictID).GetInt8());
    EXPECT_EQ(QZ::ITestModule::kTestResultPassed, mView->GetTestResult());
    // Finger 2 stays down while the page goes to sub-test 0 and back. Showing the view again
    // clears markers, counts, text and panel, and puts the verdict back to 0.
    Down(2);
    mPage->SelectSubTest(0);
    mPage->SelectSubTest(1);
    Model().Settle();
    EXPECT_EQ(0u, ShownMarkers());
    EXPECT_EQ(0, Marker(2)->GetActiveLookIndex());
    EXPECT_EQ(0u, mView->GetPeakActiveTouchCount());
    EXPECT_EQ(0u, mView->GetActiveTouchCount());
    EXPECT_EQ("Press all fingers", Instruction());
    EXPECT_FALSE(PanelShown());
    EXPECT_EQ(0, Model().Value(verdictID).GetInt8());
    EXPECT_EQ(QZ::ITestModule::kTestResultUntested, mView->GetTestResult());
}

TEST_F(FollowFingerTestViewTest, AnotherMarkerCountAssertsAndNeedsThatManyFingers)
{
    QZTest::AssertionRecorder assertions;
    // The skin swaps in a follow-finger view with four markers. The marker count assertion fires,
    // and four fingers then count as all fingers.
    ASSERT_TRUE(ShowFollowFinger([](QZTest::SkinControl& main) {
        for (auto& child : main.children)
            if (child.name == "followFingerTest")
                child = QZTest::FollowFingerSkin(4);
    })) << SkinError();
    EXPECT_TRUE(assertions.Fired(FollowFingerTexts::kSourcePath, FollowFingerTexts::kLineMarkerCount));
    for (int finger = 0; finger < 4; ++finger)
        Down(finger);
    EXPECT_EQ("Release all fingers", Instruction());
    for (int finger = 0; finger < 4; ++finger)
        Up(finger);
    EXPECT_EQ("Did the markers follow?", Instruction());
}

} // namespace
