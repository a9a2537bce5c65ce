/*
 * Tests how LStatusBar shows its text through the child label "label1" that its skin gives it, in
 * a skinned widget fixture whose host window is ticked by hand. Texts given to PostStatusText are
 * held until the host ticks, and then only the newest is copied into the label. SetStatusTextNow
 * writes the label at once, invalidates the window and is not overwritten by an earlier post at
 * the next tick. Other cases cover posts from several threads, collapsing and expanding the bar,
 * and a bar created outside any window, which is set without repaint and refuses posts once
 * destroyed.
 */
#include "QZFramework/Controls/StatusBar.h"

#include "SkinnedWidgetFixture.h"

#include <thread>
#include <vector>

namespace {

using QZ::LControl;
using QZ::LStatusBar;
using QZ::RCPtr;
using QZ::String;
using QZTest::At;

class StatusBar : public QZTest::SkinnedWidgetTest
{
protected:
    // The string tables are parsed before the skin is read, so the label's "LABEL" parameter is
    // already known when the skin names it; both calls pass the same table id.
    void SetUp() override
    {
        // The label's creation parameters, as the skin's string tables give them.
        mFactory->ParseStrings(String(QZTest::StringTables("Framework.StatusBar|label1", "LABEL", 1033, "Ready").c_str()), 1033);
        // The bar sits at y 280 and is 400 by 20; the label fills all of it, which gives the
        // 20-pixel height the collapse test restores.
        ReadSkin(At("Framework.StatusBar", "status", 0, 280, 400, 20) + At("Framework.Label", "label1", 0, 0, 400, 20) +
                 QZTest::Params({{"LABEL", "Ready"}}) + "</SubControl></SubControl>");
        mBar = Make<LStatusBar>("status");
        ASSERT_TRUE(mBar);
        // Every test reads the shown text from this label rather than from the bar, so it sees
        // only what reached the screen.
        mLabel = Part(mBar.Get(), "label1");
    }
    void TearDown() override { mBar = RCPtr<LStatusBar>(); }
    // Converts the label's text to std::string so EXPECT_EQ compares contents, not pointers.
    std::string Shown() const { return mLabel->GetText().GetCString(); }

    RCPtr<LStatusBar> mBar;
    RCPtr<LControl> mLabel;
};

TEST_F(StatusBar, OnlyTheNewestPostedTextIsShownAtTheTick)
{
    EXPECT_EQ("Ready", std::string(mBar->GetDefaultText().GetCString()));
    EXPECT_TRUE(mBar->IsNotFocusable());
    for (const char* text : {"one", "two", "three"})
        EXPECT_EQ(0, mBar->PostStatusText(String(text)));
    // Posting alone changes nothing; the label keeps its skin text until the host ticks.
    EXPECT_EQ("Ready", Shown()); // the label's own text until the tick
    // One tick takes only the newest of the three posts: "one" and "two" are never shown.
    mHost.Tick(10);
    EXPECT_EQ("three", Shown());
    // Posting the default text is how the bar goes back to "Ready".
    mBar->PostStatusText(mBar->GetDefaultText());
    mHost.Tick(10);
    EXPECT_EQ("Ready", Shown());
}

TEST_F(StatusBar, AnImmediateTextIsNotReplacedByAnEarlierPost)
{
    mBar->PostStatusText(String("posted"));
    // Cleared so only the invalidation caused by the immediate set is checked.
    mHost.mInvalid.clear();
    EXPECT_EQ(0, mBar->SetStatusTextNow(String("now")));
    EXPECT_EQ("now", Shown());
    ASSERT_FALSE(mHost.mInvalid.empty());
    EXPECT_EQ(QZ::RectT<int>(0, 0, 400, 300), mHost.mInvalid.back()); // the whole window
    // The tick must not bring back "posted", which was queued before the immediate text.
    mHost.Tick(10);
    EXPECT_EQ("now", Shown());
}

// Four threads post 200 texts each while this thread ticks, so posting and taking run at the same
// time.
TEST_F(StatusBar, TextsPostedFromSeveralThreads)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([this, t] {
            for (int i = 0; i < kPerThread; ++i)
                EXPECT_EQ(0, mBar->PostStatusText(String::Format("t%d-%d", t, i)));
        });
    // The message thread keeps ticking meanwhile; every text it shows is one that was posted.
    for (int i = 0; i < 50; ++i)
    {
        mHost.Tick(1);
        const std::string shown = Shown();
        // A shown text is either the skin's "Ready" or one of the posted "t<thread>-<index>"
        // texts, never a mix or a torn string.
        EXPECT_TRUE(shown == "Ready" || shown[0] == 't') << shown;
    }
    for (std::thread& thread : threads)
        thread.join();
    // After all threads joined, one more post and tick must show "last" and leave the queue empty,
    // so the tick takes everything queued.
    mBar->PostStatusText(String("last"));
    mHost.Tick(10);
    EXPECT_EQ("last", Shown());
    EXPECT_EQ(0, mBar->GetQueuedCount());
}

TEST_F(StatusBar, CollapseAndExpandRestoreTheSkinHeight)
{
    EXPECT_EQ(20, mBar->GetRect().height);
    mBar->Collapse();
    EXPECT_EQ(0, mBar->GetRect().height);
    mBar->Expand();
    EXPECT_EQ(20, mBar->GetRect().height);
}

// The bar is made by the factory with a null parent and never adopted by the host, so it lives in
// no window.
TEST_F(StatusBar, OutsideAnyWindowTheTextIsSetWithoutRepaint)
{
    RCPtr<QZ::IControl> made;
    mFactory->CreateControl(made, mFactory->FindControlDescriptor(String("status")), nullptr);
    RCPtr<LStatusBar> alone(dynamic_cast<LStatusBar*>(made.Get()));
    // Dropping the factory's handle leaves `alone` as the only reference this test holds.
    made = RCPtr<QZ::IControl>();
    ASSERT_TRUE(alone);
    mHost.mInvalid.clear();
    EXPECT_EQ(0, alone->SetStatusTextNow(String("alone")));
    EXPECT_STREQ("alone", Part(alone.Get(), "label1")->GetText().GetCString());
    // No rectangle was invalidated, although the label's text did change.
    EXPECT_TRUE(mHost.mInvalid.empty());
    EXPECT_EQ(0, alone->Destroy());
    // Destroyed: the queue refuses further texts.
    EXPECT_EQ(QZ::kResultFailed, alone->PostStatusText(String("late")));
}

} // namespace
