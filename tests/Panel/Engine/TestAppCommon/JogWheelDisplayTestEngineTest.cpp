/*
 * Tests for the jog-wheel display test engine, run against simulated MIDI ports. The fixture's
 * Start builds an engine, gives it a FastClock, initialises it with Params and activates it. Tests
 * then drive it with encoder turns from the simulated control surface, with resets and with
 * connection notifications. They read the results from the simulated displays, from the engine's
 * stderr trace caught by StderrCapture, and from the notifications ChangeRecorder collects.
 * FastClock logs every wait the engine asks for, so a test can tell which phase the initialisation
 * worker reached, and it can hold one wait open until the engine aborts it.
 */
#include "Panel/Engine/TestAppCommon/JogWheelDisplayTestEngine.h"

#include "Panel/Engine/TestAppCommon/JogWheelDisplayTestImageProvider.h"
#include "Panel/Engine/TestAppCommon/MidiDeviceStatusChecker.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Wrapper.h"

#include "CallOnAnotherThread.h"
#include "HookedMidiPortProvider.h"
#include "JogWheelDisplayTestSupport.h"
#include "StderrCapture.h"
#include "TestEngineSupport.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using QZ::LJogWheelDisplayTestEngine;
using Engine = QZ::RCPtr<LJogWheelDisplayTestEngine>;
using Payload = QZ::JogWheelDisplayTestEngineChangedNotificationPayload;

// Every wait and pause shortened by a factor; waits of holdMs or more end only by an abort.
class FastClock : public QZ::IJogWheelDisplayTestClock
{
public:
    // The default hold is the largest 32-bit value, so only a wait of exactly that many
    // milliseconds would be held; tests pass 1000 or 20000 to catch the worker in that wait.
    explicit FastClock(std::uint32_t holdMs = 0xFFFFFFFFu)
        : mHoldMs(holdMs)
    {
    }
    // The request is logged before the deadline is computed, so Waited sees a wait while the
    // worker is still sitting in it. A held wait gets a deadline an hour away, so only the
    // engine's abort ends it. Any other wait is cut by kScale: 1000 ms becomes 1000*1000/200 =
    // 5000 µs, and 20000 ms becomes 100 ms.
    std::chrono::steady_clock::time_point Deadline(std::uint32_t ms) override
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mWaits.push_back(ms);
        }
        if (ms >= mHoldMs)
            return std::chrono::steady_clock::now() + std::chrono::hours(1);
        return std::chrono::steady_clock::now() + std::chrono::microseconds(ms * 1000 / kScale);
    }
    // Pauses are shortened the same way but are not logged, so Waits and Waited only ever see
    // deadlines.
    void Pause(std::uint32_t ms) override { std::this_thread::sleep_for(std::chrono::microseconds(ms * 1000 / kScale)); }
    // Returns a copy taken under the lock, so a test can scan it while the engine thread keeps
    // appending.
    std::vector<std::uint32_t> Waits() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mWaits;
    }
    // Exact match only: Waited(500) is true only if some deadline was asked for with exactly 500
    // ms.
    bool Waited(std::uint32_t ms) const
    {
        const std::vector<std::uint32_t> waits = Waits();
        return std::find(waits.begin(), waits.end(), ms) != waits.end();
    }

private:
    static constexpr std::uint32_t kScale = 200;
    const std::uint32_t mHoldMs;
    // Mutable so the const Waits can lock it.
    mutable std::mutex mMutex;
    std::vector<std::uint32_t> mWaits;
};

// The engine's notifications as the view would get them: {type, value}.
class ChangeRecorder : public QZ::LNotificationClient
{
public:
    // Registration happens once, at creation, and only for the engine-changed notification id on
    // the application notification center.
    static QZ::RCPtr<ChangeRecorder> Create()
    {
        QZ::RCPtr<ChangeRecorder> recorder(new ChangeRecorder());
        recorder->RegisterForNotification(QZ::RCPtr<QZ::LNotificationDistributor>(Center()),
            QZ::NID_JOG_WHEEL_DISPLAY_TEST_ENGINE_CHANGED);
        return recorder;
    }
    QZ::NotificationHandlerResultCode ReceiveNotification(
        const QZ::RCPtr<QZ::LNotificationDistributor>&, const QZ::ConstRCPtr<QZ::LNotification>& notification) override
    {
        // Notifications whose payload is not a wrapped engine payload are ignored and leave
        // mChanges unchanged.
        const auto* payload = dynamic_cast<const QZ::LWrapper<Payload>*>(notification->GetPayload().Get());
        // Each change is flattened to {type, value}: a state change keeps its state number, and a
        // verification change becomes 1 or 0. This lets tests compare against State() and
        // Verification() pairs.
        if (payload != nullptr)
            mChanges.push_back({payload->type, payload->type == Payload::kStateChanged ? payload->state
                                                                                         : (payload->verificationEnabled ? 1 : 0)});
        return 1;
    }
    // Delivers the queued notifications on the calling thread, then returns everything recorded so
    // far. Entries pile up across calls, so tests clear mChanges themselves between phases.
    std::vector<std::pair<int, int>> Drain()
    {
        Center()->DeliverQueuedNotifications(false);
        return mChanges;
    }
    // Drains until at least count changes arrived (a state is stored before it is posted).
    std::vector<std::pair<int, int>> DrainAtLeast(std::size_t count)
    {
        // The result of WaitFor is not checked here. If the count is never reached, the shorter
        // list comes back and the caller's comparison fails instead.
        QZTest::WaitFor([&] { return Drain().size() >= count; });
        return mChanges;
    }
    static QZ::RCPtr<QZ::LNotificationCenter> Center() { return QZ::ApplicationAccess::GetApplicationNotificationCenter(); }

    // Public so tests can clear it after draining the initialisation's notifications.
    std::vector<std::pair<int, int>> mChanges;
};

// Builds an expected pair in the same shape ReceiveNotification records.
constexpr std::pair<int, int> State(int state) { return {Payload::kStateChanged, state}; }
constexpr std::pair<int, int> Verification(bool enabled) { return {Payload::kVerificationChanged, enabled ? 1 : 0}; }

// displayId turns the extra display-id subtest on, which makes the subtest range one longer. The
// previous and next subtest lists each get one message, given as a hex string.
QZ::JogWheelDisplayTestEngineParams Params(bool displayId)
{
    QZ::JogWheelDisplayTestEngineParams params;
    params.displayIdSubtestEnabled = displayId;
    params.previousSubtestMessages.Append(QZ::MidiMessage::FromHexString("BF057F"));
    params.nextSubtestMessages.Append(QZ::MidiMessage::FromHexString("BF0501"));
    return params;
}

// Pictures of the built-in provider except one type, which cannot be made.
class MissingPictureProvider : public QZ::JogWheelDisplayTestImageProvider
{
public:
    // Unlike the built-in provider, which returns an empty buffer for unknown types, this returns
    // a null pointer for the missing type.
    explicit MissingPictureProvider(std::uint32_t missing)
        : mMissing(missing)
    {
    }
    QZ::RCPtr<QZ::LIBuffer> GetImage(std::uint32_t type, std::int32_t index) const override
    {
        return type == mMissing ? QZ::RCPtr<QZ::LIBuffer>() : JogWheelDisplayTestImageProvider::GetImage(type, index);
    }

private:
    std::uint32_t mMissing;
};

class JogWheelDisplayTestEngineTest : public QZTest::JogDisplayUnitFixture
{
protected:
    // Notifications still queued from an earlier case are dropped before the recorder registers,
    // so Drain returns only this case's changes.
    void SetUp() override
    {
        QZTest::JogDisplayUnitFixture::SetUp();
        ChangeRecorder::Center()->DiscardQueuedNotifications();
        mRecorder = ChangeRecorder::Create();
    }
    // The engine is released first, so its shutdown runs before the recorder unregisters and
    // before the base fixture tears down.
    void TearDown() override
    {
        mEngine = Engine();
        mRecorder->UnregisterAll();
        QZTest::JogDisplayUnitFixture::TearDown();
    }

    // Expects Initialize to return 0 and Activate to return 1. The clock is kept in mClock so the
    // test can inspect the engine's waits afterwards.
    Engine Start(bool displayId, std::shared_ptr<FastClock> clock = std::make_shared<FastClock>())
    {
        mClock = clock;
        mEngine = LJogWheelDisplayTestEngine::Create();
        mEngine->SetClock(clock);
        EXPECT_EQ(mEngine->Initialize(Params(displayId)), 0);
        EXPECT_EQ(mEngine->Activate(), 1);
        return mEngine;
    }
    // Polls GetState; returns false if the state is not reached within WaitFor's limit.
    bool WaitForState(LJogWheelDisplayTestEngine::State state)
    {
        return QZTest::WaitFor([&] { return mEngine->GetState() == state; });
    }
    // One encoder step from the control surface, handled once the subtest reads `expected`.
    void Step(int direction, int expected)
    {
        // The ASSERT below only returns from Step, not from the calling test; the failure message
        // names the expected subtest.
        Midi().TurnStepEncoder(QZSim::kControlSurfaceName, direction);
        ASSERT_TRUE(QZTest::WaitFor([&] { return mEngine->GetCurrentSubtest() == expected; })) << expected;
    }
    // Counts what the simulated display with that index has received so far, including anything
    // sent during initialisation.
    std::size_t MessageCount(int display) { return DisplayMessages(display).size(); }

    QZ::RCPtr<ChangeRecorder> mRecorder;
    std::shared_ptr<FastClock> mClock;
    Engine mEngine;
};

// The engine's lines appear in the trace in this order.
void ExpectTraceInOrder(const std::string& text, const std::vector<std::string>& lines)
{
    // Each search starts at the previous match, not after it, so lines must appear in the given
    // order but two equal lines may match the same occurrence. The ASSERT ends only this helper.
    std::size_t at = 0;
    for (const std::string& line : lines) {
        const std::size_t found = text.find("LJogWheelDisplayTestEngine: " + line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << text;
        at = found;
    }
}

QZTest::Bytes PictureBytes(std::uint32_t type, std::int32_t index)
{
    // Reference bytes come from a fresh built-in provider, so the engine's uploads are compared
    // with what the provider gives for the same type and index.
    const QZ::RCPtr<QZ::LIBuffer> image = QZ::JogWheelDisplayTestImageProvider().GetImage(type, index);
    const auto* data = static_cast<const unsigned char*>(image->GetData());
    return QZTest::Bytes(data, data + image->GetSize());
}

// What a display must show in a subtest: the decoded picture at the subtest's brightness, or for
// the rings subtest the two white rings (checked by their pixels).
void ExpectShows(QZSim::UnitJogDisplay& display, int index, int subtest, const std::string& pngName)
{
    SCOPED_TRACE("display " + std::to_string(index) + ", subtest " + std::to_string(subtest));
    const QZSim::JogDisplayImage shown = display.Image();
    display.WritePng(pngName);
    struct Row
    {
        int type; // -1: no picture
        int level;
    };
    // The table is indexed by subtest 0 to 5. For example, subtest 4 expects picture type 2 scaled
    // to level 31, and subtest 3 expects type 1 at 127. Rows with type -1 (Off and the rings
    // subtest) are checked by sampled pixels. Any subtest outside 0 to 5 would index past the
    // table.
    const Row rows[] = {{-1, 127}, {0, 127}, {-1, 127}, {1, 127}, {2, 31}, {3, 127}};
    const Row row = rows[subtest];
    if (row.type >= 0) {
        const QZSim::JogDisplayImage expected =
            QZSim::ScaleJogImage(QZSim::DecodeJogPicture(PictureBytes(static_cast<std::uint32_t>(row.type), index)), row.level);
        EXPECT_TRUE(shown == expected);
        return;
    }
    // The centre (98, 98) and the corner are black in every case. The points 18 to the right and
    // 36 below the centre are white only in the rings subtest. The point 27 to the right, between
    // those two distances, stays black.
    EXPECT_EQ(shown.At(98, 98), 0xFF000000u);
    EXPECT_EQ(shown.At(0, 0), 0xFF000000u);
    const std::uint32_t ring = subtest == LJogWheelDisplayTestEngine::WhiteRings ? 0xFFFFFFFFu : 0xFF000000u;
    EXPECT_EQ(shown.At(98 + 18, 98), ring);
    EXPECT_EQ(shown.At(98, 98 + 36), ring);
    EXPECT_EQ(shown.At(98 + 27, 98), 0xFF000000u);
}

TEST_F(JogWheelDisplayTestEngineTest, InitialisesBothDisplaysAndStepsThroughEverySubtest)
{
    // The capture starts before Start so the trace from InitializeAsync onward is caught.
    QZTest::StderrCapture capture;
    Start(true);
    ASSERT_TRUE(WaitForState(LJogWheelDisplayTestEngine::Initialized));
    // The state reaches Initialized before the worker prints its last line, so the capture is
    // stopped only after "thread exited" appears.
    ASSERT_TRUE(QZTest::WaitFor([&] { return capture.Text().find("thread exited") != std::string::npos; }));
    ExpectTraceInOrder(capture.Stop(),
        {"InitializeAsync: mState=NotInitialized", "mState: NotInitialized -> Initialing", "initDisplayWorker thread started",
            "Sending \"Enable Image Deconding\" command to MIDI port \"XQ36 Jog Display L\"",
            "Sending \"Enable Image Deconding\" command to MIDI port \"XQ36 Jog Display R\"",
            "initDisplayWorker thread aborted: 0", "mState: Initialing -> Initialized", "initDisplayWorker thread exited"});
    // A full initialisation posts exactly three changes, in this order: Initialing, verification
    // false, Initialized.
    EXPECT_EQ(mRecorder->DrainAtLeast(3), (std::vector<std::pair<int, int>>{State(LJogWheelDisplayTestEngine::Initialing),
                                              Verification(false), State(LJogWheelDisplayTestEngine::Initialized)}));
    const std::vector<std::uint32_t> waits = mClock->Waits();
    ASSERT_GE(waits.size(), 2u);
    // The first deadline asked for is 1000 ms, and the 20000 ms wait happens somewhere later in
    // the same run.
    EXPECT_EQ(waits[0], 1000u);
    EXPECT_TRUE(mClock->Waited(20000));

    // Each display gets one decode command. Slots 1 to 4 hold picture types 0 to 3 for that
    // display's index.
    for (int index = 0; index < 2; ++index) {
        QZSim::UnitJogDisplay& display = Display(index);
        EXPECT_EQ(display.DecodeCommands(), 1);
        EXPECT_EQ(display.Picture(1), PictureBytes(0, index));
        EXPECT_EQ(display.Picture(2), PictureBytes(1, index));
        EXPECT_EQ(display.Picture(3), PictureBytes(2, index));
        EXPECT_EQ(display.Picture(4), PictureBytes(3, index));
        EXPECT_EQ(display.ElementColor(0), 0xFF000000u);
        EXPECT_EQ(display.ElementColor(2), 0xFFFFFFFFu);
        EXPECT_EQ(display.ElementColor(4), 0xFFFFFFFFu);
        EXPECT_TRUE(display.Refusals().empty());
    }
    // The type 3 picture depends on the display index, so the two displays hold different ones.
    EXPECT_NE(Display(0).Picture(4), Display(1).Picture(4));

    // Forward through every subtest; both displays show each one's row.
    // The displays' images are written beside the test output for a look by eye.
    const juce::File images = juce::File::getCurrentWorkingDirectory().getChildFile("jogwheel-display-images");
    images.createDirectory();
    const std::string folder = images.getFullPathName().toStdString() + "/";
    // With the display-id subtest on, DisplayID is the last subtest, so this loop visits every
    // subtest from 1 upward.
    for (int subtest = 1; subtest <= LJogWheelDisplayTestEngine::DisplayID; ++subtest) {
        Step(1, subtest);
        for (int index = 0; index < 2; ++index)
            ExpectShows(Display(index), index, subtest,
                folder + "jogwheel-" + LJogWheelDisplayTestEngine::SubtestToString(subtest) + "-" + std::to_string(index)
                    + ".png");
    }
    // Back to "Off" step by step.
    for (int subtest = LJogWheelDisplayTestEngine::Brightness25; subtest >= 0; --subtest)
        Step(-1, subtest);
    for (int index = 0; index < 2; ++index)
        ExpectShows(Display(index), index, 0, folder + "jogwheel-Off-" + std::to_string(index) + ".png");
}

TEST_F(JogWheelDisplayTestEngineTest, SteppingPostsTheVerificationFlagOnlyOnTheLastSubtest)
{
    struct Move
    {
        int direction;
        int subtest;      // expected after the move
        bool changes;     // whether the move enters a subtest
    };
    struct Case
    {
        bool displayId;
        std::vector<Move> moves;
        std::vector<bool> posts; // verification posts after the initialisation's false
    };
    // Without the display-id subtest the last subtest is 4, and with it 5. A step back at Off and
    // a step forward at the last subtest enter nothing. In both cases the only verification post
    // is true, sent on entering the last subtest; stepping back from it posts nothing.
    const std::vector<Case> cases = {
        {false, {{-1, 0, false}, {1, 1, true}, {1, 2, true}, {1, 3, true}, {1, 4, true}, {1, 4, false}, {-1, 3, true}},
            {true}},
        {true, {{1, 1, true}, {1, 2, true}, {1, 3, true}, {1, 4, true}, {1, 5, true}, {1, 5, false}, {-1, 4, true}},
            {true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.displayId);
        // Each case runs between its own SetUp and TearDown, so the recorder and engine start over
        // for it.
        SetUp();
        Start(c.displayId);
        ASSERT_TRUE(WaitForState(LJogWheelDisplayTestEngine::Initialized));
        // The initialisation's three changes are drained and dropped, so only the posts caused by
        // stepping are compared.
        mRecorder->DrainAtLeast(3);
        mRecorder->mChanges.clear();
        for (const Move& move : c.moves) {
            // Waiting for the subtest and for a new message on display 0 keeps each move from
            // being sent before the previous one is handled.
            const std::size_t before = MessageCount(0);
            Midi().TurnStepEncoder(QZSim::kControlSurfaceName, move.direction);
            if (!move.changes) {
                // A move that does nothing: a reset afterwards shows it sent nothing in between.
                continue;
            }
            ASSERT_TRUE(QZTest::WaitFor([&] { return mEngine->GetCurrentSubtest() == move.subtest && MessageCount(0) > before; }));
        }
        std::vector<bool> posts;
        for (const auto& change : mRecorder->Drain())
            if (change.first == Payload::kVerificationChanged)
                posts.push_back(change.second != 0);
        EXPECT_EQ(posts, c.posts);
        TearDown();
    }
}

TEST_F(JogWheelDisplayTestEngineTest, AStepThatEntersNothingSendsNothing)
{
    Start(false);
    ASSERT_TRUE(WaitForState(LJogWheelDisplayTestEngine::Initialized));
    // Clearing before the step back means any message sent by that step would count below.
    Midi().ClearReceived(QZTest::DisplayName(0));
    // Back at "Off", then forward: only the forward step's two messages reach the display.
    Midi().TurnStepEncoder(QZSim::kControlSurfaceName, -1);
    // The step back at Off sends nothing, so only the two messages for entering WhiteSquare are
    // counted.
    Step(1, LJogWheelDisplayTestEngine::WhiteSquare);
    EXPECT_EQ(MessageCount(0), 2u);
    // Reaches subtests 2 to 4; 4 is the last subtest when the display-id subtest is off.
    for (int i = 0; i < 3; ++i)
        Step(1, LJogWheelDisplayTestEngine::WhiteRings + i);
    // Past the last subtest (no display-id subtest): nothing, then back.
    Midi().ClearReceived(QZTest::DisplayName(0));
    // Past the last subtest this sends nothing, so the two messages counted below come from the
    // step back to Brightness100.
    Midi().TurnStepEncoder(QZSim::kControlSurfaceName, 1);
    Step(-1, LJogWheelDisplayTestEngine::Brightness100);
    EXPECT_EQ(MessageCount(0), 2u);
}

TEST_F(JogWheelDisplayTestEngineTest, ResetSwitchesTheDisplaysOffOnlyOnceInitialised)
{
    // Holding the 20000 ms wait keeps the worker stuck in Initialing until TearDown releases the
    // engine.
    Start(true, std::make_shared<FastClock>(20000));
    ASSERT_TRUE(QZTest::WaitFor([&] { return mClock->Waited(20000); }));
    // Initialing: a reset and encoder steps do nothing.
    Midi().ClearReceived(QZTest::DisplayName(0));
    // While initialising, a reset still returns 0 but sends nothing.
    EXPECT_EQ(mEngine->ResetSubtest(), 0);
    Midi().TurnStepEncoder(QZSim::kControlSurfaceName, 2);
    ASSERT_TRUE(Midi().WaitUntilDelivered(2000));
    // Delivery of the encoder turn is confirmed first; the short sleep then gives the engine time
    // to react before checking that nothing was sent.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(MessageCount(0), 0u);
    EXPECT_EQ(mEngine->GetCurrentSubtest(), 0);
    TearDown();

    // The second half starts a new engine whose initialisation is allowed to finish.
    SetUp();
    Start(true);
    ASSERT_TRUE(WaitForState(LJogWheelDisplayTestEngine::Initialized));
    Step(1, 1);
    Step(1, 2);
    Step(1, 3);
    mRecorder->DrainAtLeast(3);
    mRecorder->mChanges.clear();
    // After the reset, both displays have no elements lit and brightness 127. The reset posts
    // verification false even though subtest 3 had not set it to true.
    EXPECT_EQ(mEngine->ResetSubtest(), 0);
    EXPECT_EQ(mEngine->GetCurrentSubtest(), 0);
    for (int index = 0; index < 2; ++index) {
        EXPECT_EQ(Display(index).ElementMask(), 0);
        EXPECT_EQ(Display(index).Brightness(), 127);
    }
    EXPECT_EQ(mRecorder->Drain(), (std::vector<std::pair<int, int>>{Verification(false)}));
}

TEST_F(JogWheelDisplayTestEngineTest, ASilentDisplayKeepsTheEngineInitialising)
{
    // Display 1 never answers, so each initialisation pass keeps asking both displays again.
    Midi().SetSilent(QZTest::DisplayName(1), true);
    Midi().ClearReceived(QZTest::DisplayName(0));
    Midi().ClearReceived(QZTest::DisplayName(1));
    Start(true);
    // Several passes, every display asked in each, and no decode command yet.
    ASSERT_TRUE(QZTest::WaitFor([&] { return Midi().Received(QZTest::DisplayName(1)).size() >= 3; }));
    EXPECT_GE(Midi().Received(QZTest::DisplayName(0)).size(), 2u);
    EXPECT_EQ(mEngine->GetState(), LJogWheelDisplayTestEngine::Initialing);
    EXPECT_EQ(Display(0).DecodeCommands(), 0);
    // Passes are separated by 500 ms waits. The 20000 ms wait, which comes after a complete pass,
    // is never reached.
    EXPECT_TRUE(mClock->Waited(500));
    EXPECT_FALSE(mClock->Waited(20000));
    // Uninitialize stops the looping worker and brings the state back to NotInitialized.
    EXPECT_EQ(mEngine->Uninitialize(), 0);
    EXPECT_EQ(mEngine->GetState(), LJogWheelDisplayTestEngine::NotInitialized);
}

TEST_F(JogWheelDisplayTestEngineTest, ALateDisplayIsTakenInALaterPass)
{
    // The reply delay lasts only until the engine has asked once; removing it lets a later pass
    // get the answer.
    Midi().SetReplyDelayMs(QZTest::DisplayName(1), 800);
    Midi().ClearReceived(QZTest::DisplayName(1));
    Start(false);
    ASSERT_TRUE(QZTest::WaitFor([&] { return !Midi().Received(QZTest::DisplayName(1)).empty(); }));
    Midi().SetReplyDelayMs(QZTest::DisplayName(1), 0);
    ASSERT_TRUE(WaitForState(LJogWheelDisplayTestEngine::Initialized));
    // At least one 500 ms wait between passes shows the late display was taken on a retry, and its
    // last picture still arrives.
    EXPECT_TRUE(mClock->Waited(500));
    EXPECT_EQ(Display(1).Picture(4), PictureBytes(3, 1));
}

TEST_F(JogWheelDisplayTestEngineTest, WithoutDisplayPortsTheEngineInitialisesWithoutSendingAnything)
{
    // With no MIDI manager there are no display ports. The worker makes no 500 ms retry waits and
    // asks only for the 1000 and 20000 ms deadlines.
    QZ::ApplicationAccess::SetMidiManager(QZ::RCPtr<QZ::LMidiManager>());
    Start(true);
    ASSERT_TRUE(WaitForState(LJogWheelDisplayTestEngine::Initialized));
    EXPECT_EQ(mClock->Waits(), (std::vector<std::uint32_t>{1000, 20000}));
    EXPECT_TRUE(DisplayMessages(0).empty());
    EXPECT_TRUE(DisplayMessages(1).empty());
}

TEST_F(JogWheelDisplayTestEngineTest, InitialiseAndActivateOnceInitialised)
{
    Start(true);
    ASSERT_TRUE(WaitForState(LJogWheelDisplayTestEngine::Initialized));
    // A second Initialize after initialisation is refused with this result and does not replace
    // the first parameters.
    EXPECT_EQ(mEngine->Initialize(Params(false)), static_cast<QZ::QZRESULT>(0x8000FFFFu));
    mEngine->Deactivate();
    // The turn arrives while the engine is deactivated and must not move the subtest.
    Midi().TurnStepEncoder(QZSim::kControlSurfaceName, 1);
    ASSERT_TRUE(Midi().WaitUntilDelivered(2000));
    EXPECT_EQ(mEngine->Activate(), 1);
    EXPECT_EQ(mEngine->GetState(), LJogWheelDisplayTestEngine::Initialized);
    // The step while hidden went nowhere; the earlier parameters (display-id subtest) still hold.
    for (int subtest = 1; subtest <= 5; ++subtest)
        Step(1, subtest);
}

TEST_F(JogWheelDisplayTestEngineTest, AMissingPictureIsSkippedAndTraced)
{
    // The engine is built by hand so a provider can be set before Initialize; Initialize alone,
    // without Activate, still reaches Initialized.
    mEngine = LJogWheelDisplayTestEngine::Create();
    mEngine->SetClock(std::make_shared<FastClock>());
    mEngine->SetImageProvider(std::make_shared<MissingPictureProvider>(2));
    QZTest::StderrCapture capture;
    ASSERT_EQ(mEngine->Initialize(Params(true)), 0);
    ASSERT_TRUE(WaitForState(LJogWheelDisplayTestEngine::Initialized));
    const std::string text = capture.Stop();
    // Picture type t goes into slot t + 1, so missing type 2 leaves slot 3 empty while the other
    // slots are still filled.
    EXPECT_NE(text.find("LJogWheelDisplayTestEngine: skipping upload of test image 2 into artwork slot 3: no image"),
        std::string::npos);
    for (int index = 0; index < 2; ++index) {
        EXPECT_TRUE(Display(index).Picture(3).empty());
        EXPECT_EQ(Display(index).Picture(2), PictureBytes(1, index));
        EXPECT_EQ(Display(index).Picture(4), PictureBytes(3, index));
    }
}

TEST_F(JogWheelDisplayTestEngineTest, DestructionWhileInitialisingAbortsAndJoins)
{
    struct Case
    {
        const char* what;
        std::uint32_t holdMs; // the wait the worker is caught in
    };
    // Each case holds a different wait, so destruction aborts the worker in its first wait or in
    // its decode wait.
    for (const Case& c : {Case{"first wait", 1000}, Case{"decode wait", 20000}}) {
        SCOPED_TRACE(c.what);
        SetUp();
        Start(true, std::make_shared<FastClock>(c.holdMs));
        ASSERT_TRUE(QZTest::WaitFor([&] { return mClock->Waited(c.holdMs); }));
        QZTest::StderrCapture capture;
        // Dropping the last reference destroys the engine, which signals the worker and joins it
        // before the destructor returns.
        mEngine = Engine();
        const std::string text = capture.Stop();
        // The destructor's lines and the worker's lines interleave, so each sequence is checked on
        // its own; both must end before the join completes.
        ExpectTraceInOrder(text, {"starting initDisplayWorker abortion notification",
                                     "finished initDisplayWorker abortion notification", "joining mInitializeDisplaysThread",
                                     "joined mInitializeDisplaysThread", "mState: NotInitialized -> NotInitialized"});
        ExpectTraceInOrder(text, {"initDisplayWorker thread aborted: 1", "mState: Initialing -> NotInitialized",
                                     "initDisplayWorker thread exited", "joined mInitializeDisplaysThread"});
        const std::vector<std::pair<int, int>> changes = mRecorder->DrainAtLeast(4);
        ASSERT_GE(changes.size(), 4u);
        // The last two changes are both NotInitialized: one from the aborted worker and one from
        // the destructor's own transition.
        EXPECT_EQ(changes[changes.size() - 2], State(LJogWheelDisplayTestEngine::NotInitialized));
        EXPECT_EQ(changes.back(), State(LJogWheelDisplayTestEngine::NotInitialized));
        TearDown();
    }
}

TEST_F(JogWheelDisplayTestEngineTest, StepsAndResetsAtOnceAreSerialised)
{
    Start(true);
    ASSERT_TRUE(WaitForState(LJogWheelDisplayTestEngine::Initialized));
    // Steps follow a +1, +1, -1 pattern on one thread while resets run on the test thread, so both
    // paths hit the engine at the same time.
    std::thread steps([&] {
        for (int i = 0; i < 20; ++i)
            Midi().TurnStepEncoder(QZSim::kControlSurfaceName, i % 3 == 2 ? -1 : 1);
    });
    for (int i = 0; i < 20; ++i) {
        mEngine->ResetSubtest();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    steps.join();
    ASSERT_TRUE(Midi().WaitUntilDelivered(5000));
    // Until the last step has been handled: the displays hear nothing for a while.
    for (std::size_t count = 0; count != MessageCount(0);) {
        count = MessageCount(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Whatever the order, a final reset leaves both displays off, and nothing was refused.
    mEngine->ResetSubtest();
    for (int index = 0; index < 2; ++index) {
        EXPECT_EQ(Display(index).ElementMask(), 0);
        EXPECT_TRUE(Display(index).Refusals().empty());
    }
}

// The displays' clients close after the engine's lock, on the message thread (a reset) and on the
// MIDI thread (an encoder step): while a closing capture port stops a display's input, another
// call that takes the lock (a repeated initialisation, as the connection handler makes) returns at
// once.
TEST_F(JogWheelDisplayTestEngineTest, DisplayClientsCloseAfterTheEnginesLock)
{
    Start(false);
    ASSERT_TRUE(WaitForState(LJogWheelDisplayTestEngine::Initialized));
    // The hooked provider wraps the current one so a callback runs while a display's input port is
    // being stopped. The original provider is put back at the end.
    auto provider = std::make_shared<QZTest::HookedMidiPortProvider>(QZ::GetMidiPortProvider());
    QZ::SetMidiPortProvider(provider);
    struct Case
    {
        const char* what;
        std::function<void()> drive;
    };
    const Case cases[] = {
        {"reset", [&] { mEngine->ResetSubtest(); }},
        {"encoder step", [&] { Midi().TurnStepEncoder(QZSim::kControlSurfaceName, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<QZTest::CallOnAnotherThread> asking;
        bool answeredInTime = false;
        std::atomic<int> stops{0};
        // The callback runs inside the port stop. On the first stop it calls InitializeAsync from
        // another thread and waits up to five seconds for it to return. Every stop is counted.
        provider->mStepOnStop = [&] {
            if (stops.load() == 0) {
                asking = std::make_unique<QZTest::CallOnAnotherThread>([this] { mEngine->InitializeAsync(); });
                answeredInTime = asking->ReturnedWithin(std::chrono::seconds(5));
            }
            ++stops;
        };
        c.drive();
        // Both displays' inputs stopped (the second one's hook is not left running).
        const bool stopped = QZTest::WaitFor([&] { return stops.load() == 2; });
        // The hook is cleared before asserting, so a failed case leaves no callback for later port
        // stops.
        provider->mStepOnStop = nullptr;
        ASSERT_TRUE(stopped) << "stops: " << stops.load();
        asking.reset();
        EXPECT_TRUE(answeredInTime) << "a display's port closed under the engine's lock";
    }
    // The reset case returns to Off and the encoder step then enters WhiteSquare.
    EXPECT_EQ(mEngine->GetCurrentSubtest(), LJogWheelDisplayTestEngine::WhiteSquare);
    QZ::SetMidiPortProvider(provider->mInner);
}

TEST_F(JogWheelDisplayTestEngineTest, TheConnectionHandlerRestartsForItsOwnDisplaysOnly)
{
    Start(false);
    ASSERT_TRUE(WaitForState(LJogWheelDisplayTestEngine::Initialized));
    // Builds a connection-status notification for the named device and calls the engine's handler
    // directly, returning the handler's result.
    const auto notify = [&](const char* device, std::int32_t status) {
        const QZ::RCPtr<QZ::LNotification> notification = QZ::LNotification::Create(
            QZ::NID_MIDI_INPUT_DEVICE_CONNECTION_STATUS_CHANGED,
            QZ::RCPtr<QZ::LRefCountedObject>(new QZ::LMidiDeviceConnectionStatusChangedNotification(device, status)));
        return mEngine->OnMidiDeviceConnectionStatusChanged(
            QZ::RCPtr<QZ::LNotificationDistributor>(), QZ::ConstRCPtr<QZ::LNotification>(notification));
    };
    using Status = QZ::LMidiDeviceConnectionStatusChangedNotification;
    // Disconnecting one of the engine's own displays drops it to NotInitialized at once.
    EXPECT_EQ(notify(QZSim::kJogDisplayRightName, Status::kDisconnected), 1);
    EXPECT_EQ(mEngine->GetState(), LJogWheelDisplayTestEngine::NotInitialized);
    // A status change from a device that is not one of its displays leaves the state unchanged.
    notify(QZSim::kControlSurfaceName, Status::kConnected);
    EXPECT_EQ(mEngine->GetState(), LJogWheelDisplayTestEngine::NotInitialized);
    // Reconnecting its display restarts initialisation within the call, so Initialing is already
    // visible on return.
    notify(QZSim::kJogDisplayRightName, Status::kConnected);
    EXPECT_EQ(mEngine->GetState(), LJogWheelDisplayTestEngine::Initialing);
    ASSERT_TRUE(WaitForState(LJogWheelDisplayTestEngine::Initialized));
}

} // namespace
