// The audio manager on the simulated cards: the device search, one client for one device and two
// for two, a missing device, two silent periods first and render before capture in every period,
// the late-render traces from the worker, and no allocation per period.

#include "Panel/Engine/TestAppCommon/AudioManager.h"

#include "AllocationCounter.h"
#include "AssertionRecorder.h"
#include "StderrCapture.h"
#include "Simulation/Unit/Audio/SimulatedAudioBench.h"
#include "tests/QZFramework/MidiAndAudio/Audio/AudioStreamProbe.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

using QZ::LAudioManager;
using QZ::RCPtr;
using QZSim::SimulatedAudioBench;
using QZTest::Eventually;
using QZTest::RampValue;

namespace {

constexpr int kPeriod = 256;

// Renders the numbered ramp on output 0, records input 0 and the order of its calls.
class Consumer : public QZ::LAudioManagerCallbackReceiver
{
public:
    explicit Consumer(int frames)
        : captured(static_cast<std::size_t>(frames), -9.0f)
    {
        // Reserving room up front lets the 'R' and 'C' pushes of a run stay within capacity.
        // PeriodsAllocateNothing pumps 18 periods, which is 36 characters, so no period has to
        // grow the string.
        order.reserve(256);
    }

    // When a test has set holdNext, this call parks the audio worker on holdChanged until the test
    // clears held. Only that one call is held, because holdNext is cleared first. After that it
    // writes consecutive ramp values into channel 0, so the ramp runs on across periods.
    void ProcessRenderSamples(QZ::AudioBufferArray* renderBuffers, int startFrame, int numFrames) override
    {
        {
            std::unique_lock<std::mutex> lock(holdLock);
            if (holdNext)
            {
                holdNext = false;
                held = true;
                holdChanged.notify_all();
                // wait releases holdLock while blocked, so the test thread can take the lock,
                // clear held and notify. The lock scope closes before the ramp is written, so
                // rendering never runs under the lock.
                holdChanged.wait(lock, [this] { return !held; });
            }
        }
        float* out = static_cast<float*>(renderBuffers->GetAt(0)->GetData()) + startFrame;
        for (int i = 0; i < numFrames; ++i)
            out[i] = RampValue(rendered + i);
        // The ramp continues from here in the next period. For example, after one 256-frame period
        // the next call starts at RampValue(256).
        rendered += numFrames;
        order.push_back('R');
    }
    // Copies input channel 0 to the running offset capturedFrames and drops frames past the end of
    // captured. capturedFrames still advances by numFrames, and with Consumer(0) nothing is
    // stored. periods is counted here, in the capture callback, because PumpAndWait waits for it
    // and render comes before capture in each period.
    void ProcessCapturedSamples(const QZ::AudioBufferArray* captureBuffers, int startFrame, int numFrames) override
    {
        const float* in = static_cast<const float*>(captureBuffers->GetAt(0)->GetData()) + startFrame;
        for (int i = 0; i < numFrames && capturedFrames + i < static_cast<int>(captured.size()); ++i)
            captured[static_cast<std::size_t>(capturedFrames + i)] = in[i];
        capturedFrames += numFrames;
        order.push_back('C');
        ++periods;
    }

    // Prefilled with -9.0f so that frames which never arrived differ from captured silence, which
    // is 0.0f.
    std::vector<float> captured;
    int capturedFrames = 0;
    int rendered = 0;
    std::string order;
    // Atomic because the test thread polls it in PumpAndWait while the audio worker increments it.
    std::atomic<int> periods{0};
    std::mutex holdLock;
    std::condition_variable holdChanged;
    // Both flags are guarded by holdLock. holdNext asks the next render call to stop, and held
    // stays true while that call waits.
    bool holdNext = false;
    bool held = false;
};

class AudioManagerTest : public ::testing::Test
{
public:
    // With the Pumped clock, periods advance only when bench->Pump is called. The single cable
    // connects channel 0 of the unit card to channel 0 of the same card, so what is rendered comes
    // back as capture.
    AudioManagerTest()
        : bench(QZSim::InstallSimulatedAudio(SimulatedAudioBench::Clock::Pumped))
    {
        bench->SetRoutes({QZTest::Cable(QZSim::kUnitCardName, 0, QZSim::kUnitCardName, 0)});
        LAudioManager::Create(manager);
    }

    // The device patterns are regular expressions searched in the listed device names, as the
    // FindDevice cases show. bufferSize is one kPeriod.
    static LAudioManager::StreamingParameters Parameters(const char* input, const char* output)
    {
        LAudioManager::StreamingParameters p;
        p.inputDevicePattern = QZ::AudioDeviceID(QZ::String(input), QZ::kAudioTypeALSA);
        p.outputDevicePattern = QZ::AudioDeviceID(QZ::String(output), QZ::kAudioTypeALSA);
        p.sampleRate = 44100.0;
        p.bufferSize = kPeriod;
        return p;
    }

    // The count is read before each Pump so that a fast callback is not missed. Each period must
    // be seen by the capture callback before the next is pumped. An ASSERT_TRUE failure returns
    // only from this helper, but gtest still records it.
    void PumpAndWait(Consumer& consumer, int periods)
    {
        for (int i = 0; i < periods; ++i)
        {
            const int before = consumer.periods.load();
            bench->Pump(1);
            ASSERT_TRUE(Eventually([&] { return consumer.periods.load() > before; }));
        }
    }

    std::shared_ptr<SimulatedAudioBench> bench;
    RCPtr<LAudioManager> manager;
};

// Every search is traced to stderr and walks the devices in listing order. The first name
// containing a match is returned. When nothing matches, the "stale" name must come back empty or
// null, which is printed as "".
TEST_F(AudioManagerTest, FindDeviceSearchesTheNamesInListingOrder)
{
    struct Case
    {
        const char* pattern;
        const char* found;
    };
    const Case cases[] = {
        {"XQ36.*Direct hardware device without any conversions", QZSim::kUnitCardName},
        {"R-Span Nine.*Direct hardware device without any conversions", QZSim::kMeasuringInterfaceName},
        {"USB Audio", QZSim::kUnitCardName},  // found inside the name, first listed wins
        {"^ZEP7400, ", QZSim::kRoutingInterfaceName},
        {"", QZSim::kUnitCardName},           // an empty expression is found in every name
        {"xq36", ""},                         // case-sensitive
        {"Nowhere", ""},
        {"([", ""},                           // not a valid expression: no device, no exception
    };
    for (const Case& c : cases)
    {
        QZTest::StderrCapture err;
        QZ::String name(QZ::String("stale"));
        EXPECT_NO_THROW(LAudioManager::FindDevice(name, QZ::String(c.pattern)));
        EXPECT_STREQ(name.GetCString() ? name.GetCString() : "", c.found) << c.pattern;
        const std::string text = err.Stop();
        EXPECT_NE(text.find(std::string("Looking for audio device name matching \"") + c.pattern + "\""), std::string::npos);
        // The trace for device #0 is checked only when a device was found. Since the search starts
        // at #0, the unit card is traced first whichever device finally matched.
        if (*c.found != '\0')
        {
            EXPECT_NE(text.find(std::string("  Cheking audio device #0: \"") + QZSim::kUnitCardName + "\"\n"), std::string::npos);
            EXPECT_NE(text.find("    name matched\n"), std::string::npos);
        }
    }
}

TEST_F(AudioManagerTest, OneDeviceForBothSidesGetsOneClient)
{
    // Both patterns resolve to the unit card, so the manager hands out the same client for input
    // and output.
    ASSERT_EQ(manager->StartAudioStreaming(Parameters("XQ36.*Direct", "XQ36, USB")), 0);
    RCPtr<QZ::LAudioDeviceClient> input;
    RCPtr<QZ::LAudioDeviceClient> output;
    manager->GetInputClient(input);
    manager->GetOutputClient(output);
    ASSERT_TRUE(input);
    EXPECT_EQ(input, output);
    EXPECT_EQ(input->GetState(), QZ::LAudioDeviceClient::kStateStreaming);
    LAudioManager::StreamingParameters p;
    // The parameters read back hold the full device names that were found, not the patterns that
    // were passed in.
    manager->GetStreamingParameters(p);
    EXPECT_STREQ(p.inputDevicePattern.name.GetCString(), QZSim::kUnitCardName);
    EXPECT_STREQ(p.outputDevicePattern.name.GetCString(), QZSim::kUnitCardName);
    EXPECT_EQ(p.bufferSize, kPeriod);
}

TEST_F(AudioManagerTest, TwoDevicesGetTwoClientsAndAMissingOneStopsEverything)
{
    ASSERT_EQ(manager->StartAudioStreaming(Parameters("R-Span Nine", "XQ36")), 0);
    RCPtr<QZ::LAudioDeviceClient> input;
    RCPtr<QZ::LAudioDeviceClient> output;
    manager->GetInputClient(input);
    manager->GetOutputClient(output);
    ASSERT_TRUE(input && output);
    EXPECT_NE(input, output);
    EXPECT_STREQ(input->GetAudioDeviceID().name.GetCString(), QZSim::kMeasuringInterfaceName);
    EXPECT_TRUE(bench->IsRunning(QZSim::kUnitCardName) && bench->IsRunning(QZSim::kMeasuringInterfaceName));
    // Clears the test's handles first. The later checks can then pass only if the manager hands
    // back no clients.
    input = output = RCPtr<QZ::LAudioDeviceClient>();

    QZTest::StderrCapture err;
    // A failed start also stops the streams of the previous successful start. The stored
    // parameters remain those of the last successful start, as checked below.
    EXPECT_EQ(manager->StartAudioStreaming(Parameters("No such interface", "XQ36")), QZ::kResultFailed);
    EXPECT_NE(err.Stop().find("LAudioManager: Could not find all required audio devices, returning\n"), std::string::npos);
    manager->GetInputClient(input);
    manager->GetOutputClient(output);
    EXPECT_FALSE(input || output);
    EXPECT_FALSE(bench->IsRunning(QZSim::kUnitCardName));
    LAudioManager::StreamingParameters p;
    manager->GetStreamingParameters(p);
    EXPECT_STREQ(p.inputDevicePattern.name.GetCString(), QZSim::kMeasuringInterfaceName); // the last started ones
}

TEST_F(AudioManagerTest, TwoSilentPeriodsGoFirstAndRenderComesBeforeCapture)
{
    RCPtr<Consumer> consumer(new Consumer(16 * kPeriod));
    manager->SetCallbackReceiver(consumer);
    ASSERT_EQ(manager->StartAudioStreaming(Parameters("XQ36", "XQ36")), 0);
    // Twelve periods are 3072 frames. The first 768 frames (three periods) must be zero, and the
    // remaining 2304 must be the ramp from 0. So ramp value i is captured at frame 768 + i.
    PumpAndWait(*consumer, 12);
    EXPECT_EQ(consumer->order, "RCRCRCRCRCRCRCRCRCRCRCRC");
    for (int i = 0; i < 3 * kPeriod; ++i)
        ASSERT_EQ(consumer->captured[static_cast<std::size_t>(i)], 0.0f) << i;
    for (int i = 0; i < 9 * kPeriod; ++i)
        ASSERT_EQ(consumer->captured[static_cast<std::size_t>(3 * kPeriod + i)], RampValue(i)) << i;
    // The receiver is detached before stopping, so the manager no longer calls into consumer.
    manager->SetCallbackReceiver(RCPtr<QZ::LAudioManagerCallbackReceiver>());
    EXPECT_EQ(manager->StopAudioStreaming(), 0);
}

TEST_F(AudioManagerTest, LateRenderIsCountedAndTracedFromTheWorker)
{
    RCPtr<Consumer> consumer(new Consumer(0));
    manager->SetCallbackReceiver(consumer);
    ASSERT_EQ(manager->StartAudioStreaming(Parameters("XQ36", "XQ36")), 0);
    {
        // holdNext is armed under the lock before pumping, so the very first render call of the
        // worker blocks.
        std::lock_guard<std::mutex> lock(consumer->holdLock);
        consumer->holdNext = true;
    }
    bench->Pump(1);
    {
        std::unique_lock<std::mutex> lock(consumer->holdLock);
        // This waits up to 20 s for the worker to report that it is parked in render.
        ASSERT_TRUE(consumer->holdChanged.wait_for(lock, std::chrono::seconds(20), [&] { return consumer->held; }));
    }
    QZTest::StderrCapture err;
    // These 70 periods are delivered while the worker is stuck.
    bench->Pump(70); // the two silent periods, then 68 with nothing to play
    {
        std::lock_guard<std::mutex> lock(consumer->holdLock);
        // The late notices are traced from the worker only after it is released, which is why the
        // check below polls the captured text with Eventually.
        consumer->held = false;
        consumer->holdChanged.notify_all();
    }
    ASSERT_TRUE(Eventually([&] { return err.Text().find("Render data late counter: 64\n") != std::string::npos; }));
    const std::string text = err.Stop();
    // The counter is traced for 1 to 8 and for 64, but not for 9 or 63, so not every late period
    // produces a trace line.
    for (int n = 1; n <= 8; ++n)
        EXPECT_NE(text.find("LAudioDeviceClientEntry: Render data late counter: " + std::to_string(n) + "\n"), std::string::npos) << n;
    EXPECT_EQ(text.find("Render data late counter: 9\n"), std::string::npos);
    EXPECT_EQ(text.find("Render data late counter: 63\n"), std::string::npos);
    manager->SetCallbackReceiver(RCPtr<QZ::LAudioManagerCallbackReceiver>());
}

TEST_F(AudioManagerTest, PeriodsAllocateNothing)
{
    // The two periods pumped before counting absorb any one-time work of the first periods. Only
    // the 16 that follow must allocate nothing.
    if (!QZTest::CanCountAllocations())
        GTEST_SKIP() << "needs a sanitizer build for the allocation hooks";
    RCPtr<Consumer> consumer(new Consumer(32 * kPeriod));
    manager->SetCallbackReceiver(consumer);
    ASSERT_EQ(manager->StartAudioStreaming(Parameters("XQ36", "XQ36")), 0);
    PumpAndWait(*consumer, 2);
    EXPECT_EQ(QZTest::AllocationsDuring([&] { PumpAndWait(*consumer, 16); }), 0);
    manager->SetCallbackReceiver(RCPtr<QZ::LAudioManagerCallbackReceiver>());
}

TEST_F(AudioManagerTest, ReleasingTheManagerStopsAndLeavesNoReferences)
{
    // AssertionRecorder collects any assertion raised while the manager is torn down.
    QZTest::AssertionRecorder asserts;
    RCPtr<Consumer> consumer(new Consumer(0));
    manager->SetCallbackReceiver(consumer);
    ASSERT_EQ(manager->StartAudioStreaming(Parameters("R-Span", "XQ36")), 0);
    manager = RCPtr<LAudioManager>();
    EXPECT_FALSE(bench->IsRunning(QZSim::kUnitCardName) || bench->IsRunning(QZSim::kMeasuringInterfaceName));
    // A count of 1 means only the test's own pointer still holds the consumer, so the manager gave
    // up its reference when it was released.
    EXPECT_EQ(consumer->RefCount.Get(), 1);
    EXPECT_EQ(asserts.Count(), 0u) << QZTest::Describe(asserts.Records());
}

} // namespace
