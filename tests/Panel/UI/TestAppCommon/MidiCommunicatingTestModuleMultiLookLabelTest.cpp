// The label that tests one control by its MIDI: creation parameters, the step-by-step judgement
// through the model, ignore lists, the client's life (activation, reopening, reset, destroy), and
// a button tested end to end by the operator at the simulated unit.
#include "Panel/UI/TestAppCommon/MidiCommunicatingTestModuleMultiLookLabel.h"

#include "AssertionRecorder.h"
#include "CallOnAnotherThread.h"
#include "MidiLabelFixture.h"
#include "Panel/UI/TestAppCommon/MidiInputTestBinding.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using QZ::LMidiCommunicatingTestModuleMultiLookLabel;
using QZ::RCPtr;
using QZTest::LabelSkin;
using Texts = std::vector<std::pair<std::string, std::string>>;

// The look of an ordinary LED button; most labels here use it, while the two test label classes
// are shown under their own registered names.
constexpr const char* kButtonLook = "TestApp.HardwareControl.Button.SingleColorLEDButton";
// Path the assertion recorder reports for the label's own assertions.
constexpr const char* kMidiModuleLabelSource =
    "Panel/UI/TestAppCommon/MidiCommunicatingTestModuleMultiLookLabel";

// Returns one hex text per message stored at index, from the expected inputs when expected is true
// and from the outputs otherwise. A negative return from the getter, as for index 2 when only two
// steps exist, gives {"none"}, so a missing index reads differently from an empty list.
std::vector<std::string> HexList(LMidiCommunicatingTestModuleMultiLookLabel& label, bool expected, std::uint32_t index)
{
    QZ::Array<QZ::MidiMessage> messages;
    if ((expected ? label.GetExpectedMidiInMessages(index, messages) : label.GetMidiOutMessages(index, messages)) < 0)
        return {"none"};
    std::vector<std::string> texts;
    for (std::uint32_t i = 0; i < messages.GetCount(); ++i)
        texts.push_back(QZ::BytesToHexString(messages.GetAt(i), -1).GetCString());
    return texts;
}

// Counts what reaches the judgement (the label stays untested).
QZ_TEST_MODULE_CONTROLS_BEGIN
class CountingLabel : public LMidiCommunicatingTestModuleMultiLookLabel
{
public:
    using LMidiCommunicatingTestModuleMultiLookLabel::LMidiCommunicatingTestModuleMultiLookLabel;
    // Answers 0 without calling the base judgement, so the stored result never moves and mJudged
    // counts every message that reaches the judgement. It is atomic because the service hands
    // messages on from its own thread while the test reads the count on its own.
    std::int32_t ProcessMidiMessage(const QZ::MidiMessage&) override
    {
        ++mJudged;
        return 0;
    }
    std::atomic<int> mJudged{0};
};

// A label whose next judgement first runs a step of the test's, with the label's lock held as in
// every judgement. TakeLock takes the lock and gives it back, as the message thread's calls do.
class JudgementStepLabel : public LMidiCommunicatingTestModuleMultiLookLabel
{
public:
    using LMidiCommunicatingTestModuleMultiLookLabel::LMidiCommunicatingTestModuleMultiLookLabel;
    // std::exchange empties mStepInJudgement before the step runs, so the step runs on the first
    // judgement only, and a judgement the step itself causes finds nothing to run; the base
    // judgement then follows as usual.
    std::int32_t ProcessMidiMessage(const QZ::MidiMessage& message) override
    {
        if (std::function<void()> step = std::exchange(mStepInJudgement, nullptr))
            step();
        return LMidiCommunicatingTestModuleMultiLookLabel::ProcessMidiMessage(message);
    }
    // Blocks until the label's mutex is free and releases it at once; returning at all shows the
    // lock was not held for good.
    void TakeLock() { QZ::ScopedMutexLock lock(&mMutex); }
    std::function<void()> mStepInJudgement;
};
QZ_TEST_MODULE_CONTROLS_END

// An engine that runs a step of the test's when it is deleted, on the thread of its last release.
class DeleteWatchedEngine : public LRootModuleEngine
{
public:
    // Runs mOnDelete on whichever thread drops the last reference, which is how the engine test
    // sees where and when the engine went.
    ~DeleteWatchedEngine() override
    {
        if (mOnDelete)
            mOnDelete();
    }
    std::function<void()> mOnDelete;
};

class MidiLabel : public QZTest::MidiLabelTest
{
protected:
    // Every test registers the counting label's type name; JudgementStepLabel is registered only
    // in the one test that needs it.
    MidiLabel() { Register<CountingLabel>("Test.CountingLabel"); }

    // Shows a page holding one kButtonLook label named "button" at (10, 10) with the given
    // parameters; a failed show returns an empty pointer so callers can report SkinError.
    RCPtr<LMidiCommunicatingTestModuleMultiLookLabel> ShowButton(Texts texts)
    {
        if (!ShowPage({LabelSkin(kButtonLook, "button", 10, 10, std::move(texts))}))
            return {};
        return Label("button");
    }
};

// Defaults are on 5, off 4, a cycled start and end equal to the on look, and a count of 1. An on
// look of 7 alone gives off 6, but 0 gives off 4. Start 2 and end 4 give count 3, end minus start
// plus one; the same range with an off look of -1 gives -1. A start without an end falls back to
// the on look for both, and "x" reads as 0.
TEST_F(MidiLabel, LookNumbersAndTheirFallbacks)
{
    struct Case
    {
        std::vector<std::pair<std::string, std::string>> params;
        int on, off, start, end, count;
    };
    const Case cases[] = {
        {{}, 5, 4, 5, 5, 1},
        {{{"ALL_LED_ON_LOOK", "7"}}, 7, 6, 7, 7, 1},
        {{{"ALL_LED_ON_LOOK", "0"}}, 0, 4, 0, 0, 1},
        {{{"ALL_LED_ON_LOOK", "6"}, {"ALL_LED_OFF_LOOK", "2"}}, 6, 2, 6, 6, 1},
        {{{"CYCLED_LED_START_LOOK", "2"}}, 5, 4, 5, 5, 1}, // one of the two: both are the on look
        {{{"CYCLED_LED_START_LOOK", "2"}, {"CYCLED_LED_END_LOOK", "4"}}, 5, 4, 2, 4, 3},
        {{{"ALL_LED_OFF_LOOK", "-1"}, {"CYCLED_LED_START_LOOK", "2"}, {"CYCLED_LED_END_LOOK", "4"}}, 5, -1, 2, 4, -1},
        {{{"ALL_LED_ON_LOOK", "x"}}, 0, 4, 0, 0, 1}, // not a number: 0
    };
    std::vector<QZTest::SkinControl> labels;
    int i = 0;
    for (const Case& c : cases)
    {
        // Labels sit 50 px apart in one row, 40 by 20 each, named label0, label1 and so on in case
        // order, so the second loop finds them by the same index.
        QZTest::SkinControl label = LabelSkin(kButtonLook, "label" + std::to_string(i), 10 + 50 * i, 10, {}, "", 40, 20);
        ++i;
        for (const auto& param : c.params)
            label.Param(param.first, param.second);
        labels.push_back(label);
    }
    // An end below the start: a label outside the page.
    ASSERT_TRUE(ShowPage(labels, {LabelSkin(kButtonLook, "loose", 0, 0)
                                      .Param("CYCLED_LED_START_LOOK", "4")
                                      .Param("CYCLED_LED_END_LOOK", "3")}))
        << SkinError();
    i = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(i);
        const auto label = Label("label" + std::to_string(i++));
        ASSERT_TRUE(label);
        EXPECT_EQ(c.on, label->GetAllLedOnLook());
        EXPECT_EQ(c.off, label->GetAllLedOffLook());
        EXPECT_EQ(c.start, label->GetCycledLedStartLook());
        EXPECT_EQ(c.end, label->GetCycledLedEndLook());
        EXPECT_EQ(c.count, label->GetCycledLedLookCount());
    }
    const RCPtr<QZ::LControl> loose = Create("loose");
    ASSERT_TRUE(loose);
    QZTest::AssertionRecorder asserts;
    // Start 4 with end 3 is an end below the start: the count reads -1 and the label asserts.
    EXPECT_EQ(-1, dynamic_cast<LMidiCommunicatingTestModuleMultiLookLabel&>(*loose).GetCycledLedLookCount());
    EXPECT_TRUE(asserts.Fired(kMidiModuleLabelSource, 244));
}

// Keys are taken in the order of their text: "MIDIIN_10" sorts before "MIDIIN_2", so index 0 holds
// 90247F, and "MIDIOUT_A" comes before "MIDIOUT_B". The AUTO_MIDIOUT key does not add to the
// output count of 2, and ignore keys with any suffix still count.
TEST_F(MidiLabel, MessageKeysFollowKeyOrderNotTheirNumbers)
{
    const auto label = ShowButton({{"MIDIIN_2", "802400"},
                                   {"MIDIIN_10", "90247F"},
                                   {"MIDIOUT_B", "802400"},
                                   {"MIDIOUT_A", "902402"},
                                   {"AUTO_MIDIOUT_1", "9F2402"},
                                   {"MIDI_TEST_MESSAGE_IGNORE_SPECIFIC_X", "B00101"},
                                   {"MIDI_TEST_MESSAGE_IGNORE_PREFIX_X", "B1"}});
    ASSERT_TRUE(label) << SkinError();
    EXPECT_EQ(2u, label->GetExpectedMidiInCount());
    EXPECT_EQ((std::vector<std::string>{"90247F"}), HexList(*label, true, 0)) << "suffix 10 before 2";
    EXPECT_EQ((std::vector<std::string>{"802400"}), HexList(*label, true, 1));
    EXPECT_EQ((std::vector<std::string>{"none"}), HexList(*label, true, 2));
    EXPECT_EQ(2u, label->GetMidiOutCount());
    EXPECT_EQ((std::vector<std::string>{"902402"}), HexList(*label, false, 0)) << "A before B";
    // A specific ignore matches only the exact bytes, B00101 but not B00102; a prefix ignore
    // matches any message that starts with it, so B1 covers B17F00.
    EXPECT_TRUE(label->IsIgnoredMidiMessage(QZ::MidiMessage::FromHexString(QZ::String("B00101"))));
    EXPECT_FALSE(label->IsIgnoredMidiMessage(QZ::MidiMessage::FromHexString(QZ::String("B00102"))));
    EXPECT_TRUE(label->IsIgnoredMidiMessage(QZ::MidiMessage::FromHexString(QZ::String("B17F00"))));
    EXPECT_FALSE(label->IsMidiInputEnabled()) << "input is off until switched on";

    // Output messages go out through the client; an index without messages sends nothing.
    mUnit->Midi().ClearReceived(QZSim::kControlSurfaceName);
    EXPECT_GE(label->SendMidiOutMessages(0), 0);
    // Index 5 has no messages: the call returns this error code and sends nothing, so only index
    // 0's message arrives.
    EXPECT_EQ(static_cast<std::int32_t>(0x80000008), label->SendMidiOutMessages(5));
    ASSERT_TRUE(mUnit->Midi().WaitUntilDelivered(5000));
    EXPECT_EQ((std::vector<std::string>{"902402"}), SurfaceReceived());
}

// The state table, message by message, through the model.
TEST_F(MidiLabel, JudgementFollowsTheStepsThroughTheModel)
{
    struct Case
    {
        const char* name;
        Texts steps;
        std::vector<const char*> messages;
        int result;
        int index;
    };
    const Case cases[] = {
        {"one step passes at once", {{"MIDIIN_0", "90247F"}}, {"90247F"}, 2, 1},
        {"note on then off", {{"MIDIIN_0", "90247F"}, {"MIDIIN_1", "802400"}}, {"90247F"}, 3, 1},
        {"note on then off", {{"MIDIIN_0", "90247F"}, {"MIDIIN_1", "802400"}}, {"90247F", "802400"}, 2, 2},
        {"off as note on 0", {{"MIDIIN_0", "90247F"}, {"MIDIIN_1", "802400"}}, {"90247F", "902400"}, 2, 2},
        {"expected on 0 met by off", {{"MIDIIN_0", "90247F"}, {"MIDIIN_1", "902400"}}, {"90247F", "802400"}, 2, 2},
        {"other note in between", {{"MIDIIN_0", "90247F"}, {"MIDIIN_1", "802400"}}, {"90247F", "90257F", "802400"}, 1, 1},
        {"wrong while untested", {{"MIDIIN_0", "90247F"}, {"MIDIIN_1", "802400"}}, {"90257F", "B00101", "90247F"}, 3, 1},
        {"final until reset", {{"MIDIIN_0", "90247F"}}, {"90247F", "90257F", "90247F"}, 2, 1},
        {"no steps", {}, {"90247F"}, 0, 0},
        {"other channel", {{"MIDIIN_0", "90247F"}}, {"91247F"}, 0, 0},
        {"three positions", {{"MIDIIN_0", "900F00"}, {"MIDIIN_1", "900F01"}, {"MIDIIN_2", "900F02"}},
         {"900F00", "900F01", "900F02"}, 2, 3},
        {"positions out of order", {{"MIDIIN_0", "900F00"}, {"MIDIIN_1", "900F01"}, {"MIDIIN_2", "900F02"}},
         {"900F00", "900F02"}, 1, 1},
    };
    std::vector<QZTest::SkinControl> labels;
    // Up to ten labels per row on a 40 px grid, 36 by 36 each, carrying their case's steps as skin
    // parameters.
    for (std::size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
        labels.push_back(LabelSkin(kButtonLook, "label" + std::to_string(i), 10 + 40 * static_cast<int>(i % 10),
                                   10 + 40 * static_cast<int>(i / 10), cases[i].steps, "", 36, 36));
    ASSERT_TRUE(ShowPage(labels)) << SkinError();
    for (std::size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const auto label = Label("label" + std::to_string(i));
        ASSERT_TRUE(label);
        // Input is off until switched on, so each label is enabled before its messages are judged.
        label->SetEnableMidiInput(true);
        for (const char* message : c.messages)
            Judge(*label, message);
        EXPECT_EQ(c.result, label->GetTestResult());
        EXPECT_EQ(c.index, label->GetCurrentMidiInIndex());
        // The active look follows the stored result, 3 included.
        EXPECT_EQ(c.result == 3 ? 3 : c.result, label->GetActiveLookIndex()) << "the look of the stored result";
    }
    Picture("results");
}

// Until input is enabled a matching message changes nothing. After the first match, both kinds of
// ignore leave the result and the index alone, including "B4", which is exactly the prefix; 90257E
// differs from the ignored 90257F only in its last byte and still fails the label.
TEST_F(MidiLabel, IgnoredMessagesAndDisabledInputChangeNothing)
{
    const auto label = ShowButton({{"MIDIIN_0", "90247F"},
                                   {"MIDIIN_1", "802400"},
                                   {"MIDI_TEST_MESSAGE_IGNORE_SPECIFIC", "90257F"},
                                   {"MIDI_TEST_MESSAGE_IGNORE_PREFIX", "B4"}});
    ASSERT_TRUE(label) << SkinError();
    Judge(*label, "90247F");
    EXPECT_EQ(0, label->GetTestResult()) << "input off: nothing";
    label->SetEnableMidiInput(true);
    Judge(*label, "90247F");
    ASSERT_EQ(3, label->GetTestResult());
    for (const char* ignored : {"90257F", "B40901", "B4"})
        Judge(*label, ignored);
    EXPECT_EQ(3, label->GetTestResult()) << "ignored messages neither fail nor advance";
    EXPECT_EQ(1, label->GetCurrentMidiInIndex());
    Judge(*label, "90257E");
    EXPECT_EQ(1, label->GetTestResult()) << "a near miss is not ignored";
}

// A failed label keeps its index, 1 here. The reset's result comes back later, so the test waits
// with ResultBecomes for 0 before checking the index and the look, and the two steps then pass the
// label again.
TEST_F(MidiLabel, ResetRewindsAndStartsAgain)
{
    const auto label = ShowButton({{"MIDIIN_0", "90247F"}, {"MIDIIN_1", "802400"}});
    ASSERT_TRUE(label) << SkinError();
    label->SetEnableMidiInput(true);
    Judge(*label, "90247F");
    Judge(*label, "90257F");
    ASSERT_EQ(1, label->GetTestResult());
    EXPECT_EQ(1, label->GetCurrentMidiInIndex()) << "a failed label keeps its index";
    label->ResetTest();
    ASSERT_TRUE(ResultBecomes(*label, 0));
    EXPECT_EQ(0, label->GetCurrentMidiInIndex());
    EXPECT_EQ(0, label->GetActiveLookIndex());
    Judge(*label, "90247F");
    Judge(*label, "802400");
    EXPECT_EQ(2, label->GetTestResult());
}

// Without an engine the result reads 5: matches only advance the index.
TEST_F(MidiLabel, WithoutAnEngineMatchesOnlyAdvance)
{
    const auto label = ShowButton({{"MIDIIN_0", "90247F"}, {"MIDIIN_1", "802400"}});
    ASSERT_TRUE(label) << SkinError();
    label->SetEnableMidiInput(true);
    // With no engine each judgement asserts: the match still moves the index to 1, the result
    // reads 5, and the model counts no writes. Only EXPECTs come before the restore, so the engine
    // is always put back.
    QZ::ApplicationAccess::SetRootModuleEngine(QZ::RCPtr<LRootModuleEngine>());
    QZTest::AssertionRecorder asserts;
    const std::uint32_t writes = mModel->Writes();
    label->OnMidiMessageReceived(QZ::MidiMessage::FromHexString(QZ::String("90247F")), 0);
    label->OnMidiMessageReceived(QZ::MidiMessage::FromHexString(QZ::String("90257F")), 0);
    EXPECT_EQ(1, label->GetCurrentMidiInIndex());
    EXPECT_TRUE(asserts.Fired(kMidiModuleLabelSource, 333));
    EXPECT_EQ(5, label->GetTestResult());
    EXPECT_EQ(writes, mModel->Writes());
    QZ::ApplicationAccess::SetRootModuleEngine(mModel->mEngine);
}

TEST_F(MidiLabel, OutsideAMainControlNothingIsWritten)
{
    ASSERT_TRUE(ShowPage({}, {LabelSkin(kButtonLook, "loose", 0, 0, {{"MIDIIN_0", "90247F"}})})) << SkinError();
    const RCPtr<QZ::LControl> loose = Create("loose");
    // Created outside any main control, the label cannot write: the recorder sees two assertions
    // from these calls, yet ResetTest still sets the index to 0.
    auto& label = dynamic_cast<LMidiCommunicatingTestModuleMultiLookLabel&>(*loose);
    QZTest::AssertionRecorder asserts;
    label.SetTestResult(2);
    label.SetCurrentMidiInIndex(3);
    label.ResetTest();
    EXPECT_TRUE(asserts.Fired(kMidiModuleLabelSource, 377));
    EXPECT_TRUE(asserts.Fired(kMidiModuleLabelSource, 346));
    EXPECT_EQ(0, label.GetCurrentMidiInIndex()) << "the reset still rewinds";
}

TEST_F(MidiLabel, SetEnableMidiInputIsTraced)
{
    const auto label = ShowButton({{"MIDIIN_0", "90247F"}});
    ASSERT_TRUE(label) << SkinError();
    // Each SetEnableMidiInput call writes a line to stderr with the class name, the label's name
    // and the value; the capture keeps both lines until Stop.
    QZTest::StderrCapture trace;
    label->SetEnableMidiInput(true);
    label->SetEnableMidiInput(false);
    const std::string text = trace.Stop();
    EXPECT_NE(std::string::npos, text.find("LMidiCommunicatingTestModuleMultiLookLabel button SetEnableMidiInput(true)"));
    EXPECT_NE(std::string::npos, text.find("LMidiCommunicatingTestModuleMultiLookLabel button SetEnableMidiInput(false)"));
}

// Every activation opens the client and sends the automatic messages; the operator's press and
// release pass the button; the label's output 1 puts the LED out.
TEST_F(MidiLabel, ButtonEndToEndThroughTheUnit)
{
    const auto label = ShowButton({{"MIDIIN_0", "9F247F"},
                                   {"MIDIIN_1", "8F2400"},
                                   {"AUTO_MIDIOUT_0", "9F2402"},
                                   {"MIDIOUT_0", "9F2402"},
                                   {"MIDIOUT_1", "8F2400"}});
    ASSERT_TRUE(label) << SkinError();
    // Showing the page opens the client and sends AUTO_MIDIOUT_0; waiting for delivery lets the
    // surface's LED state change before it is read.
    ASSERT_TRUE(mUnit->Midi().WaitUntilDelivered(5000));
    EXPECT_TRUE(label->GetMidiClient()->IsOpen()) << "opened when it got the root window";
    EXPECT_EQ(2, Leds().NoteState(15, 36)) << "the automatic message lit the LED";
    mUnit->Midi().ClearReceived(QZSim::kControlSurfaceName);
    // Two hides and two shows: each show sends the automatic message again and no hide sends
    // anything, so exactly two copies arrive.
    label->SetVisible(false);
    label->SetVisible(true);
    label->SetVisible(false);
    label->SetVisible(true);
    ASSERT_TRUE(mUnit->Midi().WaitUntilDelivered(5000));
    EXPECT_EQ((std::vector<std::string>{"9F2402", "9F2402"}), SurfaceReceived()) << "each time it becomes visible";

    // The operator's press matches step 0 and the result becomes 3; the release matches step 1 and
    // the result becomes 2; output index 1 then brings the LED state back to 0.
    label->SetEnableMidiInput(true);
    const QZSim::UnitControl* control = QZSim::FindUnitControl("topLeftButtonGroup", "button01Mic1On", QZSim::UnitControlKind::Button);
    ASSERT_NE(nullptr, control);
    Play(QZSim::UnitOperator::Press(*control));
    ASSERT_TRUE(ResultBecomes(*label, 3));
    Play(QZSim::UnitOperator::Release(*control, true));
    ASSERT_TRUE(ResultBecomes(*label, 2)) << "the release as a note on of velocity 0";
    EXPECT_EQ(2, label->GetActiveLookIndex());
    label->SendMidiOutMessages(1);
    ASSERT_TRUE(mUnit->Midi().WaitUntilDelivered(5000));
    EXPECT_EQ(0, Leds().NoteState(15, 36));
    Picture("passed");
}

// About 120 labels share the port: a client opened again must not hear a message twice.
TEST_F(MidiLabel, ReopenedClientHearsEachMessageOnce)
{
    ASSERT_TRUE(ShowPage({LabelSkin("Test.CountingLabel", "counting", 10, 10, {{"MIDIIN_0", "90247F"}})}))
        << SkinError();
    const auto label = Label<CountingLabel>("counting");
    ASSERT_TRUE(label);
    // The label is activated again in every way a page does it: input on twice, the client opened
    // and started again, a reset, then hidden and shown. A duplicated delivery would push mJudged
    // past 2 after the first play, or past 3 after the second.
    label->SetEnableMidiInput(true);
    label->OpenMidiClient();
    label->StartMidiCommunication();
    label->ResetTest();
    label->SetEnableMidiInput(true);
    label->SetVisible(false);
    label->SetVisible(true);
    mModel->Settle();
    Play({0x90, 0x24, 0x7F, 0x80, 0x24, 0x00});
    // The service hands captured messages on from its own thread: wait for both, then a while
    // longer for a third that must not come.
    ASSERT_TRUE(mModel->DrainUntil([&] { return label->mJudged.load() >= 2; }));
    Play({0xB0, 0x01, 0x01});
    ASSERT_TRUE(mModel->DrainUntil([&] { return label->mJudged.load() >= 3; }));
    // After the third message has been judged, a further 100 ms gives any duplicate time to arrive
    // before the count is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(3, label->mJudged.load());
}

// After Destroy the client no longer reaches the label.
TEST_F(MidiLabel, DestroyDetachesTheClient)
{
    ASSERT_TRUE(ShowPage({LabelSkin("Test.CountingLabel", "counting", 10, 10, {{"MIDIIN_0", "90247F"}})}))
        << SkinError();
    const auto label = Label<CountingLabel>("counting");
    ASSERT_TRUE(label);
    label->SetEnableMidiInput(true);
    const RCPtr<QZ::LMidiClient> client = label->GetMidiClient();
    // RemoveContainedReferences cuts the label off from its client: a message played afterwards is
    // not judged within 200 ms, while the client object, kept here, stays open.
    label->RemoveContainedReferences();
    Play({0x90, 0x24, 0x7F});
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(0, label->mJudged.load());
    EXPECT_TRUE(client->IsOpen());
}

// At the program's end the application lets go of its engine, perhaps while a message is being
// judged: the engine's last reference then goes after the judgement has let go of the label's
// lock, not under it (the engine's removal stops its worker and may wait for it). The application
// lets go here at the start of a judgement; while the engine goes, another thread takes the lock.
TEST_F(MidiLabel, AnEngineLetGoOfDuringAJudgementGoesAfterTheLabelsLock)
{
    Register<JudgementStepLabel>("Test.JudgementStepLabel");
    ASSERT_TRUE(ShowPage({LabelSkin("Test.JudgementStepLabel", "stepping", 10, 10, {{"MIDIIN_0", "90247F"}})}))
        << SkinError();
    const auto label = Label<JudgementStepLabel>("stepping");
    ASSERT_TRUE(label);
    label->SetEnableMidiInput(true);
    JudgementStepLabel* const judged = label.Get();

    // The engine is installed, and the step inside the first judgement drops both the
    // application's reference and the test's. Had the engine died right there, under the label's
    // lock, TakeLock on the thread started in its destructor would not return within 5 s, and
    // answeredInTime would stay false.
    RCPtr<DeleteWatchedEngine> engine(new DeleteWatchedEngine());
    std::unique_ptr<QZTest::CallOnAnotherThread> asking;
    bool answeredInTime = false;
    // The callback captures asking and answeredInTime by reference; both live on this test's
    // stack, which outlasts the engine.
    engine->mOnDelete = [&] {
        asking = std::make_unique<QZTest::CallOnAnotherThread>([judged] { judged->TakeLock(); });
        answeredInTime = asking->ReturnedWithin(std::chrono::seconds(5));
    };
    QZ::ApplicationAccess::SetRootModuleEngine(RCPtr<LRootModuleEngine>(engine.Get()));
    label->mStepInJudgement = [&] {
        QZ::ApplicationAccess::SetRootModuleEngine(RCPtr<LRootModuleEngine>());
        engine = RCPtr<DeleteWatchedEngine>();
    };
    {
        // The recorder takes the assertions raised by the rest of the judgement, which runs with
        // no engine installed.
        QZTest::AssertionRecorder asserts; // the rest of the judgement finds no engine
        label->OnMidiMessageReceived(QZ::MidiMessage::FromHexString(QZ::String("90247F")), 0);
    }
    // The fixture's engine is restored before the checks, so a failing ASSERT below still leaves
    // later code an engine.
    QZ::ApplicationAccess::SetRootModuleEngine(mModel->mEngine);

    // An empty asking means the destructor never ran, so there was no lock check to judge.
    ASSERT_NE(asking, nullptr) << "the engine was not deleted";
    asking.reset();
    EXPECT_TRUE(answeredInTime) << "the engine went under the label's lock";
}

// A reset while the unit keeps sending leaves the label at 0, step 0.
TEST_F(MidiLabel, ResetWhileMessagesArrive)
{
    const auto label = ShowButton({{"MIDIIN_0", "90247F"}, {"MIDIIN_1", "802400"}});
    ASSERT_TRUE(label) << SkinError();
    label->SetEnableMidiInput(true);
    Play({0x90, 0x24, 0x7F});
    ASSERT_TRUE(ResultBecomes(*label, 3));
    // 400 copies of a message that is not a step, 1200 bytes in all, queued in one Play while 20
    // resets interleave with draining, in whatever order the threads produce.
    QZSim::MidiBytes wrong;
    for (int i = 0; i < 400; ++i)
        wrong.insert(wrong.end(), {0x90, 0x25, 0x7F});
    mOperator.Play(wrong);
    for (int i = 0; i < 20; ++i)
    {
        label->ResetTest();
        QZTest::ModelRoad::Drain();
    }
    mOperator.WaitDelivered();
    // This last reset comes after every message has been delivered, so the label must settle at 0,
    // step 0.
    label->ResetTest();
    mModel->Settle();
    ASSERT_TRUE(ResultBecomes(*label, 0));
    EXPECT_EQ(0, label->GetCurrentMidiInIndex());
}

} // namespace

namespace {

// A page of labels of every kind, bound from the switches table and the others' rows, drawn and
// reset on the message thread while the unit's operator works through every control. Run under
// ThreadSanitizer too (scripts/build.sh tsan).
TEST_F(MidiLabel, APageOfLabelsDrawnWhileTheUnitSends)
{
    struct Row
    {
        const char* look;
        QZ::MidiInputTestBinding binding;
    };
    // Rows take every second switch binding, every third pot, the first platter, all encoders and
    // the first eight pads, each with the look of its kind.
    std::vector<Row> rows;
    const QZ::MidiInputTestBindings switches = QZ::MakeSwitchBindings();
    for (std::uint32_t i = 0; i < switches.GetCount(); i += 2)
        rows.push_back({kButtonLook, switches.GetAt(i)});
    const QZ::MidiInputTestBindings pots = QZ::MakePotBindings();
    for (std::uint32_t i = 0; i < pots.GetCount(); i += 3)
        rows.push_back({"TestApp.HardwareControl.Pot", pots.GetAt(i)});
    rows.push_back({"TestApp.HardwareControl.Platter", QZ::MakePlatterBindings().GetAt(0)});
    const QZ::MidiInputTestBindings encoders = QZ::MakeEncoderBindings();
    for (std::uint32_t i = 0; i < encoders.GetCount(); ++i)
        rows.push_back({"TestApp.HardwareControl.Encoder", encoders.GetAt(i)});
    const QZ::MidiInputTestBindings pads = QZ::MakePadBindings();
    for (std::uint32_t i = 0; i < 8; ++i)
        rows.push_back({"TestApp.HardwareControl.Pad", pads.GetAt(i)});

    std::vector<QZTest::SkinControl> labels;
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        // Eight labels per row on a 59 by 30 grid, 57 by 28 each.
        QZTest::SkinControl label = LabelSkin(rows[i].look, "label" + std::to_string(i), 2 + 59 * static_cast<int>(i % 8),
                                              2 + 30 * static_cast<int>(i / 8), {}, "arrow", 57, 28);
        if (std::string(rows[i].look) == "TestApp.HardwareControl.Platter")
            label.Param("IS_CIRCULAR", "true");
        labels.push_back(label);
    }
    // Hears everything the operator sends: it tells when the service has handed on the last message.
    labels.push_back(LabelSkin("Test.CountingLabel", "counting", 2, 290, {}, "", 57, 28));
    ASSERT_TRUE(ShowPage(labels)) << SkinError();
    const auto counting = Label<CountingLabel>("counting");
    counting->SetEnableMidiInput(true);
    std::vector<RCPtr<LMidiCommunicatingTestModuleMultiLookLabel>> made;
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        const auto label = Label("label" + std::to_string(i));
        ASSERT_TRUE(label);
        // As the page binds its rows: steps, ignore prefixes, then the input on.
        const QZ::MidiInputTestBinding& binding = rows[i].binding;
        // Each message of each step is added under that step's index, then the binding's ignore
        // prefixes.
        for (std::uint32_t step = 0; step < binding.mExpectedMessageSteps.GetCount(); ++step)
            for (std::uint32_t m = 0; m < binding.mExpectedMessageSteps.GetAt(step).GetCount(); ++m)
                label->AddExpectedMidiInMessage(step, binding.mExpectedMessageSteps.GetAt(step).GetAt(m));
        for (std::uint32_t p = 0; p < binding.mIgnorePrefixes.GetCount(); ++p)
            label->AddIgnorePrefixMessage(binding.mIgnorePrefixes.GetAt(p));
        label->ProcessRootWindowAquired();
        label->SetEnableMidiInput(true);
        made.push_back(label);
    }

    // The operator works through every control of the surface, one control after the
    // other (the service's capture ring loses what a burst beyond it brings, as an input buffer
    // does). Meanwhile the message thread draws, applies what the model and the labels post, and
    // resets a label now and then.
    int sent = 0;
    int pictures = 0;
    for (const QZSim::UnitControl& control : QZSim::UnitControls())
    {
        QZSim::MidiBytes bytes;
        // Buttons and touch controls get a press followed by a release, a three-position switch
        // runs through its positions, pots and faders sweep, a platter turns, an encoder takes 21
        // steps one way and 20 back, and a pad gets one hit.
        switch (control.kind)
        {
        case QZSim::UnitControlKind::Button:
        case QZSim::UnitControlKind::Touch:
            bytes = QZSim::UnitOperator::Press(control);
            for (unsigned char b : QZSim::UnitOperator::Release(control))
                bytes.push_back(b);
            break;
        case QZSim::UnitControlKind::ThreePositionSwitch:
            bytes = QZSim::UnitOperator::SwitchPositions(control);
            break;
        case QZSim::UnitControlKind::Pot:
            bytes = QZSim::UnitOperator::Sweep7(control.channel, control.number, 127, 0);
            break;
        case QZSim::UnitControlKind::Fader14:
            bytes = QZSim::UnitOperator::Sweep14(control.channel, control.number, control.number2, 16383, 0, 97);
            break;
        case QZSim::UnitControlKind::Platter:
            bytes = QZSim::UnitOperator::Turn(control.channel, control.number, control.number2, 16000, 4000, 23);
            break;
        case QZSim::UnitControlKind::Encoder:
            bytes = QZSim::UnitOperator::EncoderSteps(control.channel, control.number, 21);
            for (unsigned char b : QZSim::UnitOperator::EncoderSteps(control.channel, control.number, -20))
                bytes.push_back(b);
            break;
        case QZSim::UnitControlKind::Pad:
            bytes = QZSim::UnitOperator::PadHit(control.channel, control.number, 64);
            break;
        }
        // sent counts messages, not bytes: SplitMidiMessages cuts the run into messages, so the
        // total compares directly with mJudged.
        sent += static_cast<int>(QZSim::SplitMidiMessages(bytes.data(), bytes.size()).size());
        mOperator.Play(bytes);
        // Every poll bumps pictures: every 25th draws the page, and every 9th resets
        // made[(pictures / 9) % made.size()], so poll 9 resets made[1] and poll 18 made[2].
        // Polling ends once the counting label has judged every message sent so far.
        ASSERT_TRUE(mModel->DrainUntil([&] {
            if (++pictures % 25 == 0)
                Draw();
            if (pictures % 9 == 0)
                made[static_cast<std::size_t>(pictures / 9) % made.size()]->ResetTest();
            return counting->mJudged.load() >= sent;
        })) << counting->mJudged.load() << " of " << sent;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    mModel->Settle();
    for (const auto& label : made)
    {
        const int result = label->GetTestResult();
        // Resets land at any moment, so a label may end in any of the four states; the check only
        // bounds the result to 0 through 3.
        EXPECT_TRUE(result >= 0 && result <= 3) << label->GetName().GetCString() << " " << result;
    }
    Picture("page after the operator");
    // Everything reset while nothing arrives: untested, step 0.
    for (const auto& label : made)
        label->ResetTest();
    mModel->Settle();
    for (const auto& label : made)
    {
        // With nothing arriving, every reset must bring its label back to 0 at step 0.
        ASSERT_TRUE(ResultBecomes(*label, 0)) << label->GetName().GetCString();
        EXPECT_EQ(0, label->GetCurrentMidiInIndex());
    }
}

} // namespace
