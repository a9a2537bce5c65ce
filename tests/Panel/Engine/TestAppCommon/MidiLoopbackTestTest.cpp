/*
 * Tests LMidiLoopbackTest. For each loop of capture and render port names it sends a fixed set of
 * 256 note messages out of the render port, compares what comes back on the capture port and logs
 * each step. A run reports through IThreadedTestCallbacks while it is running. Run hands it a
 * RunRecorder, starts it, waits for the completed callback, copies the log, and waits until the
 * test no longer runs before reading the result, where 0 means a pass and -1 a failure. The
 * fixture adds a second loopback whose name contains the first's, which the capture-count test
 * depends on.
 */
#include "Panel/Engine/TestAppCommon/MidiLoopbackTest.h"

#include "MidiTestSupport.h"

#include "AssertionRecorder.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <thread>

namespace {

using QZ::LMidiLoopbackTest;
using QZ::RCPtr;
using QZ::String;

// Contains the first loopback's name, so ports are counted by a name that matches both devices.
const char* const kSecondLoopbackName = "XQ36 MIDI Loopback 2";

// Records the log and waits for the end of a run.
class RunRecorder : public QZ::IThreadedTestCallbacks
{
public:
    void OnTestStarted() override {}
    // The flag is set under the lock before waiters are woken, so a completion that comes before
    // WaitCompleted starts is not missed.
    void OnTestCompleted() override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mCompleted = true;
        mChanged.notify_all();
    }
    // Log lines are stored under the same lock as the completion flag because they may arrive
    // while the test thread is reading them.
    void OnTestLogMessage(const String& line) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.push_back(line.GetCString());
    }
    bool WaitCompleted(int timeoutMs)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        // The predicate form returns true at once if completion already happened, and returns
        // false only when the timeout passes without it.
        return mChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return mCompleted; });
    }
    std::vector<std::string> Lines() const
    {
        // Returns a copy taken under the lock, so the caller's vector is never shared with the
        // callbacks.
        std::lock_guard<std::mutex> lock(mMutex);
        return mLines;
    }

private:
    // Mutable so that the const Lines can lock it.
    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    bool mCompleted = false;
    std::vector<std::string> mLines;
};

// The first name is the capture port and the second the render port.
LMidiLoopbackTest::MidiLoop Loop(const char* capture, const char* render)
{
    return {String(capture), String(render)};
}

class MidiLoopbackTestTest : public QZTest::MidiUnitFixture
{
protected:
    void SetUp() override
    {
        // The unit's default devices plus a second loopback; StartUnit starts the simulated unit
        // from these settings instead of the base SetUp running.
        QZSim::SimulatedUnitSettings settings;
        QZSim::UnitMidiDeviceSettings second;
        second.name = kSecondLoopbackName;
        second.kind = QZSim::UnitMidiDeviceSettings::Kind::Loopback;
        settings.midi.devices.push_back(second);
        StartUnit(settings);
    }

    // Runs the test over the loops; returns its result and fills the log.
    std::int32_t Run(const std::vector<LMidiLoopbackTest::MidiLoop>& loops, std::vector<std::string>& log)
    {
        // Create takes a QZ::Array, so the loops are copied over in order.
        QZ::Array<LMidiLoopbackTest::MidiLoop> array;
        for (const auto& loop : loops)
            array.Append(loop);
        RCPtr<LMidiLoopbackTest> test = LMidiLoopbackTest::Create(array);
        RunRecorder recorder;
        // The recorder lives in this stack frame, so Run must not return while the test can still
        // call it.
        test->SetCallbacks(&recorder);
        EXPECT_TRUE(test->Start());
        // 30 s bounds the wait for the completed callback.
        EXPECT_TRUE(recorder.WaitCompleted(30000));
        log = recorder.Lines();
        // Waiting until IsRunning is false keeps the stack recorder alive until the test has
        // stopped, and the result is read only then.
        while (test->IsRunning())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return test->GetResult();
    }

    static bool Has(const std::vector<std::string>& log, const std::string& line)
    {
        return std::find(log.begin(), log.end(), line) != log.end();
    }
};

TEST(MidiLoopbackMessageSet, NoteOnAndOffOfEveryNote)
{
    const QZ::Array<QZ::MidiMessage> set = LMidiLoopbackTest::BuildMessageSet();
    // 128 notes, each with a note-on then a note-off, all at velocity 0x40. Message 2k is the
    // note-on of note k and 2k+1 its note-off, so message 255 is the note-off of 0x7F.
    ASSERT_EQ(set.GetCount(), 256u);
    EXPECT_EQ(QZTest::BytesOf(set[0]), (QZTest::MidiBytes{0x90, 0x00, 0x40}));
    EXPECT_EQ(QZTest::BytesOf(set[1]), (QZTest::MidiBytes{0x80, 0x00, 0x40}));
    EXPECT_EQ(QZTest::BytesOf(set[255]), (QZTest::MidiBytes{0x80, 0x7F, 0x40}));
}

TEST_F(MidiLoopbackTestTest, PassDropAndAlter)
{
    struct Case
    {
        const char* what;
        QZSim::LoopbackFaults faults;
        std::int32_t result;
        std::vector<std::string> lines;  // expected in the log
        std::vector<std::string> absent; // not in the log
    };
    QZSim::LoopbackFaults drop;
    // Dropping index 100 leaves 255 captures.
    drop.dropIndex = 100;
    QZSim::LoopbackFaults alter;
    alter.alterIndex = 128; // the note-on of note 0x40, velocity altered
    // When a message is dropped the counts differ, and no per-index verification line is logged.
    // When one is altered the counts match, and the differing index is logged with both messages:
    // index 128 is the note-on of 0x40 at velocity 0x40 (904040), captured as 904041.
    const Case cases[] = {
        {"every message back", {}, 0,
            {"Acquiring MIDI manager", "Acquiring MIDI communication interface",
                "Acquiring MIDI capture port reference: XQ36 MIDI Loopback",
                "Acquiring MIDI render port reference: XQ36 MIDI Loopback", "Preparing MIDI messages for test",
                "Registering notification handler for capture MIDI data", "Sending out MIDI data: 256 messages",
                "Rendered message count: 256", "Captured message count: 256"},
            {}},
        {"one dropped", drop, -1, {"Rendered message count: 256", "Captured message count: 255"},
            {"Message data verification failed: ix=100"}},
        {"one altered", alter, -1,
            {"Captured message count: 256", "Message data verification failed: ix=128", "Rendered: 904040",
                "Captured: 904041"},
            {}},
    };
    for (const Case& c : cases) {
        // Each case sets the loopback's faults before its own run.
        Midi().SetLoopbackFaults(QZSim::kLoopbackName, c.faults);
        QZTest::AssertionRecorder assertions;
        std::vector<std::string> log;
        EXPECT_EQ(Run({Loop(QZSim::kLoopbackName, QZSim::kLoopbackName)}, log), c.result) << c.what;
        for (const std::string& line : c.lines)
            EXPECT_TRUE(Has(log, line)) << c.what << ": " << line;
        for (const std::string& line : c.absent)
            EXPECT_FALSE(Has(log, line)) << c.what << ": " << line;
        // Assertions fire in the failing cases and in no others.
        EXPECT_EQ(assertions.Count() > 0, c.result != 0) << c.what;
        // A run leaves no filter entry behind in the comm interface, whether it passes or fails.
        EXPECT_EQ(mMidiComm->GetFilterEntryCount(), 0u) << c.what;
    }
}

TEST_F(MidiLoopbackTestTest, CapturesOfEveryPortWhoseNameContainsTheLoopsCount)
{
    // Another client hears the second loopback device, whose name contains the first's: its
    // traffic during the run counts for the loop, which then fails on the count.
    RCPtr<QZTest::RecordingMidiReceiver> other(new QZTest::RecordingMidiReceiver());
    RCPtr<QZ::LMidiClient> client = QZ::LMidiClient::Create(
        String(kSecondLoopbackName), String(kSecondLoopbackName), RCPtr<QZ::LMidiClientCallbackReceiver>(other));
    ASSERT_GE(client->Open(), 0);
    QZTest::AssertionRecorder assertions;
    // The sender waits 300 ms so that its four messages fall inside the run.
    std::thread traffic([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        for (int i = 0; i < 4; ++i)
            client->SendMessage(QZ::MidiMessage(static_cast<signed char>(0xB0), 0x01, static_cast<signed char>(i)));
    });
    std::vector<std::string> log;
    // The 256 loop messages plus 4 from the other port make 260, so the count check fails.
    EXPECT_EQ(Run({Loop(QZSim::kLoopbackName, QZSim::kLoopbackName)}, log), -1);
    traffic.join();
    EXPECT_TRUE(Has(log, "Captured message count: 260"));

    // Traffic of a port whose name does not contain the loop's is not counted.
    RCPtr<QZ::LMidiClient> display = QZ::LMidiClient::Create(String(QZSim::kJogDisplayLeftName),
        String(QZSim::kJogDisplayLeftName), RCPtr<QZ::LMidiClientCallbackReceiver>(other));
    ASSERT_GE(display->Open(), 0);
    // This message comes from a port whose name lacks the loop's, so the second loop still counts
    // 256 and passes.
    Midi().SendFromDevice(QZSim::kJogDisplayLeftName, {0xB0, 0x02, 0x03}, 500);
    EXPECT_EQ(Run({Loop(kSecondLoopbackName, kSecondLoopbackName)}, log), 0);
    EXPECT_TRUE(Has(log, "Captured message count: 256"));
    client->Close();
    display->Close();
}

TEST_F(MidiLoopbackTestTest, AFailedLoopEndsTheRun)
{
    QZTest::AssertionRecorder assertions;
    std::vector<std::string> log;
    // The missing port fails first; the loopback loop after it is never tried, and nothing is sent
    // to that device.
    EXPECT_EQ(Run({Loop("No Such Port", "No Such Port"), Loop(QZSim::kLoopbackName, QZSim::kLoopbackName)}, log), -1);
    EXPECT_TRUE(Has(log, "Acquiring MIDI capture port reference: No Such Port"));
    EXPECT_FALSE(Has(log, "Acquiring MIDI capture port reference: XQ36 MIDI Loopback"));
    EXPECT_TRUE(assertions.Fired(QZ::MidiLoopbackTestSource::kPath, QZ::MidiLoopbackTestSource::kLineCapturePortFailed));
    EXPECT_TRUE(Midi().Received(QZSim::kLoopbackName).empty());

    // With no MIDI manager the run logs its first line, stops there and fails.
    QZ::ApplicationAccess::SetMidiManager(RCPtr<QZ::LMidiManager>());
    EXPECT_EQ(Run({Loop(QZSim::kLoopbackName, QZSim::kLoopbackName)}, log), -1);
    EXPECT_EQ(log, (std::vector<std::string>{"Acquiring MIDI manager"}));
    // An empty loop list passes, even with the manager still unset.
    EXPECT_EQ(Run({}, log), 0) << "no loops";
}

} // namespace
