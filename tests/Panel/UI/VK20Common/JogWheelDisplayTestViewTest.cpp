/*
 * Shows the wheel page with a display test engine built on FastClock, turns the control surface's
 * step encoder over simulated MIDI, and pumps until the engine reaches the expected sub-test. The
 * view's waiting label and verification panel follow the engine's change notifications, which
 * PostChange also posts directly to test the view on its own. The fixture's constructor must
 * install FastEngine before ShowWheelPage creates the view. Its destructor puts the normal factory
 * back for later tests.
 */
#include "Panel/UI/VK20Common/JogWheelDisplayTestView.h"

#include "QZFramework/ObjectBase/Wrapper.h"

#include "UIPagesFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

using QZ::LJogWheelDisplayTestEngine;
using QZTest::kWheelPage;
using Payload = QZ::JogWheelDisplayTestEngineChangedNotificationPayload;

// The engine's waits and pauses shortened 200 times (the decode wait of 20 s takes 100 ms).
class FastClock : public QZ::IJogWheelDisplayTestClock
{
public:
    std::chrono::steady_clock::time_point Deadline(std::uint32_t ms) override
    {
        // ms * 1000 / 200 microseconds is ms * 5 µs, so 20000 ms becomes 100000 µs, or 100 ms.
        return std::chrono::steady_clock::now() + std::chrono::microseconds(ms * 1000 / 200);
    }
    // Pauses shrink by the same factor as deadlines.
    void Pause(std::uint32_t ms) override { std::this_thread::sleep_for(std::chrono::microseconds(ms * 1000 / 200)); }
};

QZ::RCPtr<LJogWheelDisplayTestEngine> FastEngine()
{
    QZ::RCPtr<LJogWheelDisplayTestEngine> engine = LJogWheelDisplayTestEngine::Create();
    engine->SetClock(std::make_shared<FastClock>());
    return engine;
}

// Index 0 is the left display; any other index is the right one.
const char* DisplayName(int index) { return index == 0 ? QZSim::kJogDisplayLeftName : QZSim::kJogDisplayRightName; }

class JogWheelDisplayTestViewTest : public QZTest::UIPagesTest
{
protected:
    JogWheelDisplayTestViewTest() { QZ::LJogWheelDisplayTestView::Creator() = &FastEngine; }
    ~JogWheelDisplayTestViewTest() override { QZ::LJogWheelDisplayTestView::Creator() = &LJogWheelDisplayTestEngine::Create; }

    bool ShowWheelPage()
    {
        if (!ShowPages(kWheelPage))
            return false;
        mView = Find<QZ::LJogWheelDisplayTestView>("viewDevice/wheelDisplayTest");
        // The page counts as shown only once the view has its engine.
        return mView && mView->GetEngine();
    }
    bool Waiting() { return Find<QZ::LControl>("viewDevice/wheelDisplayTest/waitingForDisplaysLabel")->IsVisible(false); }
    bool PanelShown() { return Find<QZ::LControl>("viewDevice/wheelDisplayTest/manualVerificationTest")->IsVisible(false); }
    LJogWheelDisplayTestEngine& Engine() { return *mView->GetEngine(); }
    QZSim::UnitJogDisplay& Display(int index) { return *Unit().Midi().JogDisplay(DisplayName(index)); }
    // One step of the control surface's encoder, pumped until the engine shows `subtest`.
    bool Step(int direction, int subtest)
    {
        Unit().Midi().TurnStepEncoder(QZSim::kControlSurfaceName, direction);
        // PumpUntil's result is passed back, so the caller can assert that the engine arrived at
        // subtest.
        return PumpUntil([&] { return Engine().GetCurrentSubtest() == subtest; });
    }
    void PostChange(std::int32_t type, std::int32_t value)
    {
        QZ::RCPtr<QZ::LWrapper<Payload>> payload(new QZ::LWrapper<Payload>());
        payload->type = type;
        // A verification change carries its value as a flag, nonzero meaning enabled. Every other
        // type, 7 included, carries it as the state.
        if (type == Payload::kVerificationChanged)
            payload->verificationEnabled = value != 0;
        else
            payload->state = value;
        QZ::LNotificationClient::PostNotification(QZ::NID_JOG_WHEEL_DISPLAY_TEST_ENGINE_CHANGED,
                                                  QZ::RCPtr<QZ::LRefCountedObject>(payload), QZTest::ModelRoad::Center());
        // Draining handles the post before the caller reads the label and the panel.
        Model().Drain();
    }

    QZ::RCPtr<QZ::LJogWheelDisplayTestView> mView;
};

TEST_F(JogWheelDisplayTestViewTest, WaitsForSilentDisplaysUntilBothAnswer)
{
    Unit().Midi().SetSilent(DisplayName(0), true);
    Unit().Midi().SetSilent(DisplayName(1), true);
    ASSERT_TRUE(ShowWheelPage()) << SkinError();
    ASSERT_TRUE(PumpUntil([&] { return Engine().GetState() == LJogWheelDisplayTestEngine::Initialing; }));
    // Several inquiries go unanswered; the page keeps waiting.
    ASSERT_TRUE(PumpUntil([&] { return Unit().Midi().Received(DisplayName(1)).size() >= 3; }));
    EXPECT_TRUE(Waiting());
    EXPECT_FALSE(PanelShown());
    Picture("waiting");
    // Once both displays answer, the engine initializes and the waiting label hides.
    Unit().Midi().SetSilent(DisplayName(0), false);
    Unit().Midi().SetSilent(DisplayName(1), false);
    ASSERT_TRUE(PumpUntil([&] { return Engine().GetState() == LJogWheelDisplayTestEngine::Initialized && !Waiting(); }));
    const auto picture = Picture("ready");
    EXPECT_EQ(QZTest::kUIPageColour, Pixel(picture, 240, 60)) << "the waiting label is gone";
}

TEST_F(JogWheelDisplayTestViewTest, TurnsStepTheDisplaysUpToTheVerdict)
{
    ASSERT_TRUE(ShowWheelPage()) << SkinError();
    // The engine stores its state before it posts it: the label follows when the post is drained.
    ASSERT_TRUE(PumpUntil([&] { return Engine().GetState() == LJogWheelDisplayTestEngine::Initialized && !Waiting(); }));
    // The left display's image before any step stands for a blank display on both sides.
    const QZSim::JogDisplayImage off = Display(0).Image();
    ASSERT_TRUE(Step(1, LJogWheelDisplayTestEngine::WhiteSquare));
    EXPECT_FALSE(Display(0).Image() == off);
    EXPECT_FALSE(Display(1).Image() == off);
    // The loop walks from WhiteRings to just before DisplayID, and the panel must stay hidden on
    // each of these sub-tests.
    for (int subtest = LJogWheelDisplayTestEngine::WhiteRings; subtest < LJogWheelDisplayTestEngine::DisplayID; ++subtest)
    {
        ASSERT_TRUE(Step(1, subtest));
        Model().Drain();
        EXPECT_FALSE(PanelShown()) << subtest;
    }
    // Back one and forward again: the back message is heard too.
    ASSERT_TRUE(Step(-1, LJogWheelDisplayTestEngine::Brightness100));
    ASSERT_TRUE(Step(1, LJogWheelDisplayTestEngine::Brightness25));
    ASSERT_TRUE(Step(1, LJogWheelDisplayTestEngine::DisplayID));
    ASSERT_TRUE(PumpUntil([&] { return PanelShown(); }));
    Picture("verdict");
    Click(*Find<QZ::LControl>("viewDevice/wheelDisplayTest/manualVerificationTest/passButton"));
    Model().Settle();
    EXPECT_EQ(QZ::ITestModule::kTestResultPassed, mView->GetTestResult());
}

TEST_F(JogWheelDisplayTestViewTest, HidingThePageResetsTheEngineAndShowingResumes)
{
    ASSERT_TRUE(ShowWheelPage()) << SkinError();
    ASSERT_TRUE(PumpUntil([&] { return Engine().GetState() == LJogWheelDisplayTestEngine::Initialized; }));
    for (int subtest = 1; subtest <= LJogWheelDisplayTestEngine::DisplayID; ++subtest)
        ASSERT_TRUE(Step(1, subtest));
    ASSERT_TRUE(PumpUntil([&] { return PanelShown(); }));
    // Hiding the view resets the engine: the sub-test goes to Off, the panel hides and the left
    // display shows black at (98, 98).
    mView->SetVisible(false);
    ASSERT_TRUE(PumpUntil([&] { return !PanelShown(); })) << "the engine's reset hides the panel";
    EXPECT_EQ(LJogWheelDisplayTestEngine::Off, Engine().GetCurrentSubtest());
    EXPECT_TRUE(Display(0).Image().At(98, 98) == 0xFF000000u) << "the displays are off";
    // Hidden, the engine does not listen.
    Unit().Midi().TurnStepEncoder(QZSim::kControlSurfaceName, 1);
    // The turn is fully delivered and 50 ms more pass, so an engine still listening would have
    // left Off by now.
    Unit().Midi().WaitUntilDelivered(5000);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(LJogWheelDisplayTestEngine::Off, Engine().GetCurrentSubtest());
    mView->SetVisible(true);
    // Shown again, the engine listens, and the first step reaches WhiteSquare as in a fresh start.
    ASSERT_TRUE(Step(1, LJogWheelDisplayTestEngine::WhiteSquare));
}

TEST_F(JogWheelDisplayTestViewTest, EngineChangesDriveTheLabelAndThePanelApart)
{
    ASSERT_TRUE(ShowWheelPage()) << SkinError();
    ASSERT_TRUE(PumpUntil([&] { return Engine().GetState() == LJogWheelDisplayTestEngine::Initialized && !Waiting(); }));
    struct Change
    {
        std::int32_t type;
        std::int32_t value;
        bool waiting;
        bool panel;
    };
    // Rows apply in order, each on top of the last. State 2 hides the waiting label, states 0 and
    // 1 show it, the panel follows only verification changes, and type 7 changes nothing.
    const Change changes[] = {{Payload::kStateChanged, 0, true, false},  {Payload::kVerificationChanged, 1, true, true},
                              {Payload::kStateChanged, 2, false, true},  {Payload::kStateChanged, 1, true, true},
                              {Payload::kVerificationChanged, 0, true, false}, {7, 1, true, false},
                              {Payload::kStateChanged, 2, false, false}};
    int index = 0;
    for (const Change& change : changes)
    {
        PostChange(change.type, change.value);
        EXPECT_EQ(change.waiting, Waiting()) << index;
        EXPECT_EQ(change.panel, PanelShown()) << index;
        ++index;
    }
}

} // namespace
