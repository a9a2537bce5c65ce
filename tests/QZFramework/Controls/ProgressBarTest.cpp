/*
 * Tests the progress bar through a skinned instance with an overlay panel and two labels, under a
 * clock the fixture sets and moves. SetValue drives the overlay's visibility and width and the
 * percent label. ShowTimeRemaining and timing estimates fill the time label with words from the
 * framework string table parsed in SetUp. Estimates are measured from the value and time at which
 * timing was first switched on.
 */
#include "QZFramework/Controls/ProgressBar.h"

#include "SkinnedWidgetFixture.h"

namespace {

using QZ::LControl;
using QZ::LProgressBar;
using QZ::RCPtr;
using QZ::String;
using QZTest::At;

// A 100-pixel bar with its three parts, and the time words in the framework string table.
class ProgressBar : public QZTest::SkinnedWidgetTest
{
protected:
    void SetUp() override
    {
        // The time words sit in the "Framework" table for locale 1033, the locale parsed below, so
        // the time label builds English texts.
        const std::string strings = "<StringTables><StringTable ID=\"Framework\">"
                                    "<String ID=\"HOURS_SINGULAR\"><Locale LCID=\"1033\">hour</Locale></String>"
                                    "<String ID=\"HOURS_PLURAL\"><Locale LCID=\"1033\">hours</Locale></String>"
                                    "<String ID=\"MINUTES_SINGULAR\"><Locale LCID=\"1033\">minute</Locale></String>"
                                    "<String ID=\"MINUTES_PLURAL\"><Locale LCID=\"1033\">minutes</Locale></String>"
                                    "<String ID=\"SECONDS_SINGULAR\"><Locale LCID=\"1033\">second</Locale></String>"
                                    "<String ID=\"SECONDS_PLURAL\"><Locale LCID=\"1033\">seconds</Locale></String>"
                                    "<String ID=\"REMAINING\"><Locale LCID=\"1033\">left</Locale></String>"
                                    "</StringTable></StringTables>";
        mFactory->ParseStrings(String(strings.c_str()), 1033);
        // At 100 pixels wide, the overlay width in pixels equals the value times 100. The time
        // label takes the left half and the percent label the right half.
        ReadSkin(At("Framework.ProgressBar", "bar", 0, 0, 100, 20) +
                 At("Framework.Panel", "activeOverlay", 0, 0, 10, 20) + "</SubControl>" +
                 At("Framework.Label", "timeRemainingLabel", 0, 0, 50, 20) + "</SubControl>" +
                 At("Framework.Label", "percentCompleteLabel", 50, 0, 50, 20) + "</SubControl></SubControl>");
        mBar = Make<LProgressBar>("bar");
        ASSERT_TRUE(mBar);
        mOverlay = Part(mBar.Get(), "activeOverlay");
        mTime = Part(mBar.Get(), "timeRemainingLabel");
        mPercent = Part(mBar.Get(), "percentCompleteLabel");
        // A fixed start lets each Skip give an exact elapsed time.
        SetClock(1000000);
    }
    void TearDown() override { mBar = RCPtr<LProgressBar>(); }
    std::string TimeText() const { return mTime->GetText().GetCString(); }

    RCPtr<LProgressBar> mBar;
    RCPtr<LControl> mOverlay;
    RCPtr<LControl> mTime;
    RCPtr<LControl> mPercent;
};

TEST_F(ProgressBar, StartsEmptyAtZeroPercent)
{
    EXPECT_DOUBLE_EQ(0.0, mBar->GetValue());
    // The default range maps the full bar to 100.
    EXPECT_DOUBLE_EQ(100.0, mBar->MapNormalizedToValue(1.0));
    EXPECT_FALSE(mOverlay->IsVisible(false));
    EXPECT_STREQ("0", mPercent->GetText().GetCString());
    EXPECT_FALSE(mTime->IsVisible(false));
    EXPECT_TRUE(mBar->IsNotFocusable());
}

TEST_F(ProgressBar, OverlayWidthAndPercentFollowTheValue)
{
    const struct
    {
        double value;
        bool shown;
        double width;
        const char* percent;
    } cases[] = {
        {0.004, false, 0, "0"},   // 0.4 pixel
        {0.005, true, 1, "1"},    // 0.5 pixel and 0.5 % round up
        {0.426, true, 43, "43"},
        {1.0, true, 100, "100"},
    };
    // Width and percent round half up from value times 100. For example, 0.426 gives 42.6, shown
    // as 43. A width that rounds to 0 hides the overlay.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        mBar->SetValue(c.value);
        EXPECT_EQ(c.shown, mOverlay->IsVisible(false));
        if (c.shown)
        {
            EXPECT_EQ(c.width, mOverlay->GetRect().width);
        }
        EXPECT_STREQ(c.percent, mPercent->GetText().GetCString());
    }
    EXPECT_FALSE(mTime->IsVisible(false)); // timing was never on
}

TEST_F(ProgressBar, TimeRemainingTexts)
{
    const struct
    {
        int seconds;
        const char* text;
    } cases[] = {
        {0, "0 seconds left"},
        {1, "1 second left"},
        {59, "59 seconds left"},
        {61, "1 minute 1 second left"},
        {3600, "1 hour 0 minutes 0 seconds left"},
        {7325, "2 hours 2 minutes 5 seconds left"},
    };
    for (const auto& c : cases)
    {
        mBar->ShowTimeRemaining(c.seconds);
        EXPECT_TRUE(mTime->IsVisible(false));
        EXPECT_EQ(c.text, TimeText()) << c.seconds;
    }
    QZTest::AssertionRecorder asserts;
    // Negative seconds fire the assertion at the named source line and show as 0 seconds.
    mBar->ShowTimeRemaining(-5);
    EXPECT_TRUE(asserts.Fired(QZ::ProgressBarTexts::kSourcePath, QZ::ProgressBarTexts::kLineNegativeSeconds));
    EXPECT_EQ("0 seconds left", TimeText());
}

TEST_F(ProgressBar, EstimateRunsFromTheStartOfTiming)
{
    mBar->SetValue(0.1);
    mBar->SetTimingEnabled(true);
    Skip(10000);
    // The estimate is elapsed time times the remaining value over the progress since timing began:
    // 10 s × 0.8 / 0.1 = 80 s.
    mBar->SetValue(0.2); // 0.1 in 10 s: 0.8 takes 80 s more
    EXPECT_EQ("1 minute 20 seconds left", TimeText());
    Skip(500);
    mBar->SetValue(0.2); // unchanged: no new estimate
    EXPECT_EQ("1 minute 20 seconds left", TimeText());
    mBar->SetValue(0.15); // falling: none either
    EXPECT_EQ("1 minute 20 seconds left", TimeText());
    // Switching on again changes nothing: the start stays.
    mBar->SetTimingEnabled(true);
    Skip(9500); // 20 s after the start
    mBar->SetValue(0.5); // 0.4 in 20 s: 0.5 takes 25 s
    EXPECT_EQ("25 seconds left", TimeText());
    Skip(5000);
    mBar->SetValue(1.0); // the end: 0 s, and timing stops
    EXPECT_EQ("0 seconds left", TimeText());
    // Timing stopped at the end, so later values leave the last text in place and the label
    // visible.
    mBar->SetValue(0.3);
    Skip(5000);
    mBar->SetValue(0.6);
    EXPECT_EQ("0 seconds left", TimeText()); // the last text stays
    EXPECT_TRUE(mTime->IsVisible(false));
}

} // namespace
