// The audio device client on the simulated cards: its state table, its traces, the buffer size it
// falls back to, the queries while idle, a failed start that leaves nothing registered, and the
// callbacks passed on to its receiver.

#include "Panel/Engine/TestAppCommon/AudioDeviceClient.h"

#include "AssertionRecorder.h"
#include "StderrCapture.h"
#include "Simulation/Unit/Audio/SimulatedAudioBench.h"
#include "tests/QZFramework/MidiAndAudio/Audio/AudioStreamProbe.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using QZ::LAudioDeviceClient;
using QZ::RCPtr;
using QZSim::SimulatedAudioBench;

namespace {

// Every test opens this one simulated unit card, addressed as an ALSA device.
const QZ::AudioDeviceID kUnit(QZ::String(QZSim::kUnitCardName), QZ::kAudioTypeALSA);

// Counts the callbacks the client passes on. The counters are atomic because the test polls them
// with QZTest::Eventually while callbacks come in.
class ClientProbe : public QZ::LAudioDeviceClientCallbackReceiver
{
public:
    void RenderSamples(const RCPtr<LAudioDeviceClient>& client, int, int numFrames, const QZ::AudioBufferArray*) override
    {
        // The check is folded into the flag with a logical and, so a single callback carrying
        // another client leaves it false for good.
        sawItsClient = sawItsClient && client.Get() == expectedClient;
        // The render buffers are made on the first period only, one per render channel, each
        // holding numFrames floats. With 4 channels and 256 frames that is four buffers of 1024
        // bytes, which later periods reuse.
        if (renderBuffers.GetCount() == 0)
            for (int c = 0; c < client->GetRenderChannelCount(); ++c)
            {
                RCPtr<QZ::LIBuffer> buffer;
                QZ::LByteBuffer::Create(buffer, static_cast<std::uint32_t>(numFrames) * sizeof(float));
                renderBuffers.Append(buffer);
            }
        // Writing the whole period at once answers it in time. The test counts on this to see no
        // late call after the first one.
        client->WriteRenderSamples(0, numFrames, renderBuffers);
        ++periods;
    }
    void OnClientStreamingStarting(const RCPtr<LAudioDeviceClient>&) override { ++starts; }
    void OnClientStreamingStopped(const RCPtr<LAudioDeviceClient>&) override { ++stops; }
    void OnClientRenderLate(const RCPtr<LAudioDeviceClient>&, int missingFrames) override
    {
        lastMissing = missingFrames;
        ++late;
    }
    void OnClientStreamingError(const RCPtr<LAudioDeviceClient>&, const QZ::String&) override {}

    // Set by the test before streaming starts. It stays null in probes that are only handed over
    // as throwaway receivers.
    LAudioDeviceClient* expectedClient = nullptr;
    bool sawItsClient = true;
    QZ::AudioBufferArray renderBuffers;
    std::atomic<int> periods{0};
    std::atomic<int> starts{0};
    std::atomic<int> stops{0};
    std::atomic<int> late{0};
    std::atomic<int> lastMissing{0};
};

class AudioDeviceClientTest : public ::testing::Test
{
public:
    // With the pumped clock a period passes only when the test calls bench->Pump, so callback
    // counts can be checked exactly.
    AudioDeviceClientTest()
        : bench(QZSim::InstallSimulatedAudio(SimulatedAudioBench::Clock::Pumped))
    {
    }

    // Builds a fresh client and walks it up to the wanted state. This relies on the enum order
    // Idle < Prepared < Streaming: a streaming client is prepared (44100 Hz, 256 frames) and then
    // started.
    RCPtr<LAudioDeviceClient> ClientIn(LAudioDeviceClient::State state)
    {
        RCPtr<LAudioDeviceClient> client;
        LAudioDeviceClient::Create(client, kUnit);
        if (state >= LAudioDeviceClient::kStatePrepared)
        {
            EXPECT_EQ(client->PrepareStreaming(44100.0, 256), 0);
        }
        if (state == LAudioDeviceClient::kStateStreaming)
        {
            EXPECT_EQ(client->StartStreaming(), 0);
        }
        return client;
    }

    std::shared_ptr<SimulatedAudioBench> bench;
};

// A result of 1 marks a call with nothing to do, such as stopping while idle or preparing again
// with the same values. kResultNotAllowed marks a refused call; neither of them changes the state.
TEST_F(AudioDeviceClientTest, CallsFollowTheStateTable)
{
    using State = LAudioDeviceClient::State;
    using Call = std::function<QZ::QZRESULT(LAudioDeviceClient&)>;
    const Call prepareSame = [](LAudioDeviceClient& c) { return c.PrepareStreaming(44100.0, 256); };
    const Call prepareOther = [](LAudioDeviceClient& c) { return c.PrepareStreaming(48000.0, 256); };
    const Call start = [](LAudioDeviceClient& c) { return c.StartStreaming(); };
    const Call stop = [](LAudioDeviceClient& c) { return c.StopStreaming(); };
    const Call unprepare = [](LAudioDeviceClient& c) { return c.UnprepareStreaming(); };
    const Call setReceiver = [](LAudioDeviceClient& c) { return c.SetCallbackReceiver(RCPtr<QZ::LAudioDeviceClientCallbackReceiver>(new ClientProbe)); };
    struct Case
    {
        State from;
        const char* what;
        Call call;
        QZ::QZRESULT result;
        State to;
    };
    const Case cases[] = {
        {State::kStateIdle, "prepare", prepareSame, 0, State::kStatePrepared},
        {State::kStateIdle, "start", start, QZ::kResultNotAllowed, State::kStateIdle},
        {State::kStateIdle, "stop", stop, 1, State::kStateIdle},
        {State::kStateIdle, "unprepare", unprepare, 1, State::kStateIdle},
        {State::kStateIdle, "receiver", setReceiver, 0, State::kStateIdle},
        {State::kStatePrepared, "prepare, same values", prepareSame, 1, State::kStatePrepared},
        {State::kStatePrepared, "prepare, other rate", prepareOther, QZ::kResultNotAllowed, State::kStatePrepared},
        {State::kStatePrepared, "start", start, 0, State::kStateStreaming},
        {State::kStatePrepared, "stop", stop, 1, State::kStatePrepared},
        {State::kStatePrepared, "unprepare", unprepare, 0, State::kStateIdle},
        {State::kStatePrepared, "receiver", setReceiver, 0, State::kStatePrepared},
        {State::kStateStreaming, "prepare", prepareSame, QZ::kResultNotAllowed, State::kStateStreaming},
        {State::kStateStreaming, "start", start, 1, State::kStateStreaming},
        {State::kStateStreaming, "stop", stop, 0, State::kStatePrepared},
        {State::kStateStreaming, "unprepare", unprepare, 0, State::kStateIdle},
        {State::kStateStreaming, "receiver", setReceiver, QZ::kResultNotAllowed, State::kStateStreaming},
    };
    for (const Case& c : cases)
    {
        // A failure names the starting state by its number and the call, so it points to one row
        // of the table.
        SCOPED_TRACE(std::string("state ") + std::to_string(c.from) + ", " + c.what);
        // Each row gets its own fresh client, so no row depends on the one before it.
        RCPtr<LAudioDeviceClient> client = ClientIn(c.from);
        EXPECT_EQ(c.call(*client), c.result);
        EXPECT_EQ(client->GetState(), c.to);
        // A rate exists only while prepared or streaming. The "prepare, other rate" row shows the
        // refused 48000 Hz does not replace 44100 Hz.
        if (c.from != State::kStateIdle && c.to != State::kStateIdle)
        {
            EXPECT_EQ(client->GetSampleRate(), 44100.0); // the first preparation holds
        }
    }
}

TEST_F(AudioDeviceClientTest, TracesItsStepsBehindTheDeviceName)
{
    // Everything the client traces to stderr is kept until Stop returns it.
    QZTest::StderrCapture err;
    RCPtr<LAudioDeviceClient> client;
    LAudioDeviceClient::Create(client, kUnit);
    // The refused start while idle is what prints the expected "state=0" line, so it must come
    // before the preparation.
    EXPECT_EQ(client->StartStreaming(), QZ::kResultNotAllowed);
    ASSERT_EQ(client->PrepareStreaming(44100.0, 256), 0);
    ASSERT_EQ(client->StartStreaming(), 0);
    const std::string text = err.Stop();
    // Each expected line must appear whole, after the prefix and ending in a newline. The masks
    // 0x03 and 0x0F give one bit per channel for the 2 capture and 4 render channels.
    const std::string prefix = std::string("LAudioDeviceClient: ") + QZSim::kUnitCardName + ": ";
    for (const char* line : {"Unexpected StartStreaming() call: state=0", "Render  channel cound: 4",
             "Capture channel count: 2", "Capture channel mask:  0x03", "Render channel mask:   0x0F",
             "Audio streaming start result: 0"})
        EXPECT_NE(text.find(prefix + line + "\n"), std::string::npos) << line;
}

TEST_F(AudioDeviceClientTest, ABufferSizeTheDeviceLacksBecomesItsDefault)
{
    RCPtr<LAudioDeviceClient> client;
    LAudioDeviceClient::Create(client, kUnit);
    // The simulated device has no 100-frame buffer size, so preparing still succeeds but uses the
    // bench's default size.
    ASSERT_EQ(client->PrepareStreaming(44100.0, 100), 0);
    EXPECT_EQ(client->GetBufferSizeFrames(), SimulatedAudioBench::kDefaultBufferSize);
    // the first request now differs from what is prepared
    EXPECT_EQ(client->PrepareStreaming(44100.0, 100), QZ::kResultNotAllowed);
    // Starting goes ahead with the default size the client fell back to.
    EXPECT_EQ(client->StartStreaming(), 0);
}

// Each query on an idle client must both answer 0 and fire an assertion at its own line in the
// client's source file.
TEST_F(AudioDeviceClientTest, QueriesWhileIdleAssertAndAnswerZero)
{
    RCPtr<LAudioDeviceClient> client;
    LAudioDeviceClient::Create(client, kUnit);
    QZ::AudioBufferArray none;
    struct Case
    {
        std::function<double()> query;
        int line;
    };
    const Case cases[] = {
        {[&] { return client->GetBufferSizeFrames(); }, LAudioDeviceClient::kBufferSizeWhenIdleLine},
        {[&] { return client->GetSampleRate(); }, LAudioDeviceClient::kSampleRateWhenIdleLine},
        {[&] { return client->GetCaptureChannelCount(); }, LAudioDeviceClient::kCaptureCountWhenIdleLine},
        {[&] { return client->GetRenderChannelCount(); }, LAudioDeviceClient::kRenderCountWhenIdleLine},
        {[&] { return client->WriteRenderSamples(0, 10, none); }, LAudioDeviceClient::kWriteWhenIdleLine},
    };
    for (const Case& c : cases)
    {
        // A fresh recorder for each case ties the fired assertion to that case's query alone.
        QZTest::AssertionRecorder asserts;
        // The answers are widened to double, so one comparison covers both the integer counts and
        // the rate.
        EXPECT_EQ(c.query(), 0.0);
        EXPECT_TRUE(asserts.Fired(LAudioDeviceClient::kSourcePath, c.line)) << c.line;
    }
}

TEST_F(AudioDeviceClientTest, AFailedStartLeavesNothingRegisteredWithTheDevice)
{
    // The recorder spans the whole test, so assertions from both the failed start and the final
    // release are counted.
    QZTest::AssertionRecorder asserts;
    RCPtr<LAudioDeviceClient> client = ClientIn(LAudioDeviceClient::kStatePrepared);
    // The next time the unit is opened it fails, which makes the start return kStartReopenFailed.
    bench->SetOpenError(QZSim::kUnitCardName, "Device or resource busy");
    EXPECT_EQ(client->StartStreaming(), QZ::LAudioDevice::kStartReopenFailed);
    EXPECT_EQ(client->GetState(), LAudioDeviceClient::kStatePrepared);
    // No contained references and a single plain reference mean only the test's own pointer is
    // left.
    EXPECT_EQ(client->ContainedRefCount.Get(), 0);
    EXPECT_EQ(client->RefCount.Get(), 1); // the device let go of it
    // Dropping that last reference destroys the client, and the destruction must not assert
    // either.
    client = RCPtr<LAudioDeviceClient>();
    EXPECT_EQ(asserts.Count(), 0u) << QZTest::Describe(asserts.Records());
}

TEST_F(AudioDeviceClientTest, PassesTheCallbacksOnWithItselfAndKeepsItsReceiverWhileStreaming)
{
    // Routes the unit's output channel 0 back into its own input channel 0.
    bench->SetRoutes({QZTest::Cable(QZSim::kUnitCardName, 0, QZSim::kUnitCardName, 0)});
    RCPtr<LAudioDeviceClient> client;
    LAudioDeviceClient::Create(client, kUnit);
    RCPtr<ClientProbe> probe(new ClientProbe);
    // Set before the receiver is installed, so the very first callback is already compared.
    probe->expectedClient = client.Get();
    ASSERT_EQ(client->SetCallbackReceiver(probe), 0);
    ASSERT_EQ(client->PrepareStreaming(44100.0, 256), 0);
    ASSERT_EQ(client->StartStreaming(), 0);
    EXPECT_EQ(probe->starts.load(), 1);
    // every capture and render channel of the unit
    EXPECT_EQ(client->GetCaptureChannelCount(), 2);
    EXPECT_EQ(client->GetRenderChannelCount(), 4);

    // Swapping the receiver is refused while streaming, so the original probe keeps getting the
    // callbacks.
    EXPECT_EQ(client->SetCallbackReceiver(RCPtr<QZ::LAudioDeviceClientCallbackReceiver>(new ClientProbe)), QZ::kResultNotAllowed);
    bench->Pump(1); // nothing written ahead: the first period is late
    ASSERT_TRUE(QZTest::Eventually([&] { return probe->periods.load() == 1 && probe->late.load() == 1; }));
    // 256 frames missing is one whole prepared period.
    EXPECT_EQ(probe->lastMissing.load(), 256);
    for (int i = 0; i < 3; ++i)
    {
        bench->Pump(1);
        // The first pump produced period 1, so the pump in loop pass i brings the total to i + 2.
        ASSERT_TRUE(QZTest::Eventually([&] { return probe->periods.load() == i + 2; }));
    }
    // the silence already played is written off: a receiver that answers each period it is
    // handed is on time from then on
    EXPECT_EQ(probe->late.load(), 1);
    EXPECT_TRUE(probe->sawItsClient);
    EXPECT_EQ(client->GetCaptureOverrunCount(), 0);

    // releasing the last outside reference while streaming unregisters it from the device
    QZTest::AssertionRecorder asserts;
    // This is the last reference, so streaming must end without any assertion firing.
    client = RCPtr<LAudioDeviceClient>();
    EXPECT_EQ(asserts.Count(), 0u) << QZTest::Describe(asserts.Records());
    // The unit no longer runs once its only client is gone.
    EXPECT_FALSE(bench->IsRunning(QZSim::kUnitCardName));
}

} // namespace
