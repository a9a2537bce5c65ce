// The scroll bar: thumb geometry, steps, the pending value of a drag, the keys its siblings leave.
#include "QZFramework/ControlBase/KeyParam.h"
#include "QZFramework/Notification/NotificationIds.h"

#include "AssertionRecorder.h"
#include "WidgetFixture.h"

#include <gtest/gtest.h>

namespace {

using QZ::LControl;
using QZ::LScrollbar;
using QZ::RCPtr;
using QZTest::N;
using QZTest::WidgetTest;

class ScrollBarTest : public WidgetTest
{
protected:
    // Each call builds a fresh 200 by 200 root panel around the given bar node and replaces mRoot.
    // It returns the bar found by the node's name, which can be null.
    RCPtr<LScrollbar> MakeBar(const QZTest::Node& bar)
    {
        mRoot = Make(N("Framework.Panel", "root", 0, 0, 200, 200, {bar}));
        return Find<LScrollbar>(mRoot, bar.name);
    }
    static double ThumbY(const RCPtr<LScrollbar>& bar) { return Find(bar, "channel/thumb")->GetRect().y; }
    static double ThumbX(const RCPtr<LScrollbar>& bar) { return Find(bar, "channel/thumb")->GetRect().x; }

    RCPtr<LControl> mRoot;
};

TEST_F(ScrollBarTest, ThumbLengthAndPositionFollowTheRatioAndValue)
{
    RCPtr<LScrollbar> bar = MakeBar(QZTest::VerticalBar());
    ASSERT_TRUE(bar);
    EXPECT_EQ(LScrollbar::kVertical, bar->GetOrientation());
    EXPECT_EQ(68.0, bar->GetTrackEnd());
    // A thumb never gets shorter than it is thick (16), although 10 % of 68 is 6.8.
    EXPECT_EQ(16.0, bar->GetThumbLength());

    struct Case
    {
        double ratio;
        double value;
        double length;
        double position;
    };
    // Length is the ratio times 68, but at least 16. Position is (68 − length) × value, rounded.
    // For example, 0.5 gives length 34 and position (68 − 34) × 0.5 = 17.
    const Case cases[] = {
        {0.5, 0.0, 34, 0},  {0.5, 1.0, 34, 34}, {0.5, 0.5, 34, 17},
        {0.25, 0.5, 17, 26}, // (68 - 17) * 0.5 = 25.5 rounds away from zero
        {1.0, 0.7, 68, 0},   // a thumb as long as the track stays at its start
        {0.1, 0.3, 16, 16},  // 52 * 0.3 = 15.6
    };
    for (const Case& c : cases)
    {
        bar->SetThumbSizeRatio(c.ratio);
        bar->SetValue(c.value);
        EXPECT_EQ(c.length, bar->GetThumbLength()) << c.ratio << " " << c.value;
        EXPECT_EQ(c.length, Find(bar, "channel/thumb")->GetRect().height) << c.ratio << " " << c.value;
        EXPECT_EQ(c.position, ThumbY(bar)) << c.ratio << " " << c.value;
    }
}

TEST_F(ScrollBarTest, OrientationComesFromTheArrowsAndDrivesTheAxis)
{
    RCPtr<LScrollbar> bar = MakeBar(QZTest::HorizontalBar());
    ASSERT_TRUE(bar);
    EXPECT_EQ(LScrollbar::kHorizontal, bar->GetOrientation());
    EXPECT_EQ(16.0, bar->GetThumbLength());
    bar->SetValue(1.0);
    // At value 1 the horizontal thumb sits at 68 − 16 = 52 along x, leaving y at 0.
    EXPECT_EQ(52.0, ThumbX(bar));
    EXPECT_EQ(0.0, ThumbY(bar));
}

TEST_F(ScrollBarTest, StepsAndValueLimits)
{
    RCPtr<LScrollbar> bar = MakeBar(QZTest::VerticalBar());
    RCPtr<QZTest::Recorder> recorder(new QZTest::Recorder());
    recorder->Listen(bar.Get(), {QZ::NID_VALUE_CHANGE});
    // A line step is 0.02 and a page step 0.2. The value goes 0 → 0.02 → 0.22, then two page steps
    // back reach 0.02 and then 0, limited there.
    bar->StepLine(true);
    EXPECT_DOUBLE_EQ(0.02, bar->GetValue());
    bar->StepPage(true);
    EXPECT_DOUBLE_EQ(0.22, bar->GetValue());
    bar->StepPage(false);
    bar->StepPage(false);
    EXPECT_DOUBLE_EQ(0.0, bar->GetValue()) << "limited to 0, not asserted";
    // From 0 the backward line step changes nothing, so no fifth NID_VALUE_CHANGE is sent.
    bar->StepLine(false);
    EXPECT_EQ(4, recorder->Count(QZ::NID_VALUE_CHANGE)) << "the last step changed nothing";
    bar->SetValue(1.5);
    EXPECT_DOUBLE_EQ(1.0, bar->GetValue());
}

TEST_F(ScrollBarTest, ArrowRepeatsStepALine)
{
    RCPtr<LScrollbar> bar = MakeBar(QZTest::VerticalBar());
    RCPtr<LControl> inc = Find(bar, "inc");
    RCPtr<LControl> dec = Find(bar, "dec");
    ASSERT_TRUE(Find<QZ::LButton>(bar, "inc")->IsAutoRepeat());
    for (int i = 0; i < 3; ++i)
        inc->DistributeNotification(QZ::LNotification::Create(QZ::NID_BUTTON_AUTOREPEAT));
    dec->DistributeNotification(QZ::LNotification::Create(QZ::NID_BUTTON_AUTOREPEAT));
    EXPECT_DOUBLE_EQ(0.04, bar->GetValue());
}

TEST_F(ScrollBarTest, RangeChangeKeepsTheMappedValueOrTheNearestEnd)
{
    RCPtr<LScrollbar> bar = MakeBar(QZTest::VerticalBar());
    bar->SetValue(0.3); // 30 of [0, 100]
    // The mapped value 30 still lies in [0, 60], so it is kept and the normalized value becomes 30
    // / 60 = 0.5. In [0, 20] it is cut to the nearest end, 20, which is 1.0.
    bar->SetValueRange(0, 0.0, 60.0);
    EXPECT_DOUBLE_EQ(30.0, bar->GetMappedValue());
    EXPECT_DOUBLE_EQ(0.5, bar->GetValue());
    bar->SetValueRange(0, 0.0, 20.0);
    EXPECT_DOUBLE_EQ(20.0, bar->GetMappedValue());
    EXPECT_DOUBLE_EQ(1.0, bar->GetValue());
}

TEST_F(ScrollBarTest, SiblingKeysByOrientationAndMask)
{
    struct Case
    {
        bool vertical;
        std::uint32_t virtualKey;
        std::int32_t modifiers;
        std::int32_t mask;
        double expected; // from 0.5
        bool taken;
    };
    // From 0.5, keys move by a line (0.02) or a page (0.2) or jump to 0 or 1. A vertical bar
    // leaves 37 untaken and a horizontal bar leaves 33. A modifier, mask 0xFD or mask 0 all leave
    // 40 untaken.
    const Case cases[] = {
        {true, 38, 0, 0xFF, 0.48, true},   {true, 40, 0, 0xFF, 0.52, true},   {true, 33, 0, 0xFF, 0.3, true},
        {true, 34, 0, 0xFF, 0.7, true},    {true, 36, 0, 0xFF, 0.0, true},    {true, 35, 0, 0xFF, 1.0, true},
        {true, 37, 0, 0xFF, 0.5, false},   {false, 37, 0, 0xFF, 0.48, true},  {false, 39, 0, 0xFF, 0.52, true},
        {false, 33, 0, 0xFF, 0.5, false},  {false, 36, 0, 0xFF, 0.0, true},   {false, 35, 0, 0xFF, 1.0, true},
        {true, 40, 0x0008 /* Shift */, 0xFF, 0.5, false}, {true, 40, 0, 0xFD, 0.5, false},
        {true, 40, 0, 0, 0.5, false},
    };
    for (const Case& c : cases)
    {
        RCPtr<LScrollbar> bar = MakeBar(c.vertical ? QZTest::VerticalBar() : QZTest::HorizontalBar());
        bar->SetSiblingKeys(c.mask);
        bar->SetValue(0.5);
        RCPtr<QZ::LSiblingKeyParam> key(new QZ::LSiblingKeyParam(
            QZ::KeyCode(static_cast<QZ::VirtualKey>(c.virtualKey), c.modifiers), RCPtr<QZ::IControl>()));
        // The key is sent as a sibling-key notification from the root. The bar marks it handled in
        // mResult only when it acts on it.
        mRoot->DistributeNotification(QZ::LNotification::Create(QZ::NID_SIBLING_KEY, RCPtr<QZ::LRefCountedObject>(key.Get())));
        EXPECT_DOUBLE_EQ(c.expected, bar->GetValue()) << c.vertical << " key " << c.virtualKey;
        EXPECT_EQ(c.taken, key->mResult == QZ::LSiblingKeyParam::kHandled) << c.vertical << " key " << c.virtualKey;
    }
}

TEST_F(ScrollBarTest, MaskWiderThanEightBitsIsReportedAndCut)
{
    RCPtr<LScrollbar> bar = MakeBar(QZTest::VerticalBar());
    QZTest::AssertionRecorder assertions;
    // Bits above the low eight are refused with one assertion and dropped, leaving 0xFF.
    EXPECT_EQ(QZ::kResultInvalidArgument, bar->SetSiblingKeys(0x1FF));
    EXPECT_EQ(0xFF, bar->GetSiblingKeys());
    EXPECT_EQ(1u, assertions.Count());
}

TEST_F(ScrollBarTest, AnimatedScrollSpeedsUpAndEndsExactlyOnTheTarget)
{
    RCPtr<LScrollbar> bar = MakeBar(QZTest::VerticalBar());
    bar->SetValueRange(0, 0.0, 10000.0);
    EXPECT_EQ(0, bar->ScrollToValue(5000.0));
    // The first step runs at once over the 50 ms the animation starts back in time.
    EXPECT_DOUBLE_EQ(50.0, bar->GetMappedValue());
    // After the first step the speed rises: between 250 and 350 ms elapsed it covers 150, that is
    // 1.5 per millisecond. By 1050 ms it lands on 5000 exactly, stops animating and holds no idle
    // requests.
    Tick(200); // elapsed 250: still 1 per millisecond
    EXPECT_DOUBLE_EQ(250.0, bar->GetMappedValue());
    Tick(100); // elapsed 350: 1.5 per millisecond
    EXPECT_DOUBLE_EQ(400.0, bar->GetMappedValue());
    Tick(700); // elapsed 1050: ten times
    EXPECT_DOUBLE_EQ(5000.0, bar->GetMappedValue());
    EXPECT_FALSE(bar->IsAnimating());
    EXPECT_EQ(0, bar->GetIdleRequests());
}

TEST_F(ScrollBarTest, EmptyRangeRefusesAnimation)
{
    RCPtr<LScrollbar> bar = MakeBar(QZTest::VerticalBar());
    // With the range from 5 to 5 there is nothing to animate over, so ScrollToValue fails and
    // asserts once.
    bar->SetValueRange(0, 5.0, 5.0);
    QZTest::AssertionRecorder assertions;
    EXPECT_EQ(QZ::kResultFailed, bar->ScrollToValue(3.0));
    EXPECT_EQ(1u, assertions.Count());
}

} // namespace
