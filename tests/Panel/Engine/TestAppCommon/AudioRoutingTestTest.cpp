// The single-device audio routing test against the simulated routing interface: configuration
// lookups, start and stop with their traces, the buffer size fallback, routing by reference, the
// mask checks, the late counter, and a scan that finds a broken channel of the simulated cabling.

#include "Panel/Engine/TestAppCommon/AudioRoutingTest.h"

#include "../../../support/AllocationCounter.h"
#include "../../../support/AssertionRecorder.h"
#include "../../../support/StderrCapture.h"
#include "RoutingScan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

using QZ::Array;
using QZ::AudioRoutingTestConfiguration;
using QZ::LAudioRoutingTest;
using QZ::LAudioRoutingTestEngine;
using QZ::RCPtr;
using QZSim::SimulatedAudioBench;
using QZTest::CardChannel;

namespace {

constexpr double kRate = 44100.0;
constexpr double kTone = 1000.0;
// The tone analysis looks at 4096-frame windows at 44.1 kHz. A channel counts as hearing the 1 kHz
// tone against the 0.01 threshold passed to ChannelsWithTone.
constexpr int kWindow = 4096;
constexpr double kThreshold = 0.01;
// The default configuration names this routing interface, as the "Creating AudioDevice" trace
// shows.
const char* const kCard = QZSim::kRoutingInterfaceName;

// Copies the values in order, so entry i is the routing mask for input i.
Array<unsigned long long> Masks(std::vector<unsigned long long> values)
{
    Array<unsigned long long> masks;
    for (unsigned long long v : values)
        masks.Append(v);
    return masks;
}

class AudioRoutingTestTest : public ::testing::Test
{
public:
    // Configuration index 0 is loaded and the engine is created without a test. A test exists only
    // after Start.
    AudioRoutingTestTest()
        : bench(QZSim::InstallSimulatedAudio(SimulatedAudioBench::Clock::Pumped))
    {
        QZ::GetDefaultAudioRoutingTestConfiguration(configuration, 0);
        LAudioRoutingTestEngine::Create(engine);
    }
    // The engine is released in the destructor body, before any member is destroyed, so its device
    // stops while the bench is still alive.
    ~AudioRoutingTestTest() override { engine = RCPtr<LAudioRoutingTestEngine>(); }

    // Starts at 44.1 kHz with the tone at 1 kHz, -6 dB.
    void StartWithTone()
    {
        ASSERT_EQ(engine->Start(configuration, kRate), 0);
        ASSERT_EQ(engine->SetSineWaveFrequency(kTone), 0);
        ASSERT_EQ(engine->SetSineWaveLevel(-6.0), 0);
    }

    void Pump(int periods)
    {
        RCPtr<LAudioRoutingTest> test = engine->GetTest();
        // The helper receives the bench's delivered-period count for the card and the test's
        // processed-period count. card is passed as a std::string that was built once.
        ASSERT_TRUE(QZTest::PumpHandled(
            *bench, periods, [&] { return bench->GetDeliveredPeriods(card); },
            [&] { return test->GetProcessedPeriodCount(); }));
    }

    // Routes by masks, lets the change settle and returns the capture channels that hear the tone.
    std::set<CardChannel> Arrivals(const std::vector<unsigned long long>& masks)
    {
        EXPECT_EQ(engine->SetInputRoutingMatrix(Masks(masks)), 0);
        // 24 periods of 256 frames give 6144 frames, which is more than the 4096-frame window that
        // ChannelsWithTone analyses.
        Pump(24);
        std::vector<CardChannel> all;
        for (int c = 0; c < 8; ++c)
            all.emplace_back(kCard, c);
        return QZTest::ChannelsWithTone(*bench, all, kTone, kRate, kWindow, kThreshold);
    }

    std::shared_ptr<SimulatedAudioBench> bench;
    const std::string card = kCard; // made once: a count of allocations must not see it
    AudioRoutingTestConfiguration configuration;
    RCPtr<LAudioRoutingTestEngine> engine;
};

// Returns the index in the bench's route list of the route leaving output `output` of kCard.
// SetRouteDead and SwapRoutes take this index. When there is no such route, it records a test
// failure and returns 0.
std::size_t LoopRouteOf(const SimulatedAudioBench& bench, int output)
{
    const std::vector<QZSim::SimulatedAudioRoute> routes = bench.GetRoutes();
    for (std::size_t i = 0; i < routes.size(); ++i)
        if (routes[i].fromDevice == kCard && routes[i].fromChannel == output)
            return i;
    ADD_FAILURE() << "no loop on output " << output;
    return 0;
}

} // namespace

TEST(AudioRoutingTestConfiguration, TheDefaultLookupFillsTheBuiltInRecordAndTheAlternativeNone)
{
    AudioRoutingTestConfiguration c;
    // Index 5 yields the same device as the default. The input list -1, 0 to 7 gives nine inputs,
    // which matches the nine masks used elsewhere: the generator, then capture channels 0 to 7.
    ASSERT_TRUE(QZ::GetDefaultAudioRoutingTestConfiguration(c, 5));
    EXPECT_STREQ(c.device.name.GetCString(), "ZEP7400, USB Audio; Direct hardware device without any conversions");
    EXPECT_EQ(static_cast<int>(c.device.type), 6);
    EXPECT_EQ(std::vector<double>(c.sampleRates, c.sampleRates + c.sampleRateCount),
        (std::vector<double>{44100, 48000, 88200, 96000}));
    EXPECT_EQ(std::vector<double>(c.sineFrequencies, c.sineFrequencies + c.sineFrequencyCount),
        (std::vector<double>{20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000}));
    EXPECT_EQ(std::vector<double>(c.sineLevels, c.sineLevels + c.sineLevelCount),
        (std::vector<double>{0, -3, -6, -12, -18, -24, -36, -48, -200}));
    EXPECT_EQ(std::vector<int>(c.inputChannels, c.inputChannels + c.inputChannelCount),
        (std::vector<int>{-1, 0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(std::vector<int>(c.outputChannels, c.outputChannels + c.outputChannelCount),
        (std::vector<int>{0, 1, 2, 3}));

    AudioRoutingTestConfiguration untouched;
    untouched.sampleRateCount = 77;
    // The alternative lookup returns false and leaves the record unchanged, so sampleRateCount
    // stays 77.
    EXPECT_FALSE(QZ::GetAlternativeAudioRoutingTestConfiguration(untouched, 0));
    EXPECT_EQ(untouched.sampleRateCount, 77);
}

TEST_F(AudioRoutingTestTest, WithoutATestTheEngineRefusesEverything)
{
    Array<unsigned long long> masks;
    double value = 0.0;
    // Without a test, Stop returns 1, while every routing and generator call returns
    // kResultFailed.
    EXPECT_EQ(engine->Stop(), 1);
    EXPECT_EQ(engine->SetInputRoutingMatrix(masks), QZ::kResultFailed);
    EXPECT_EQ(engine->GetInputRoutingMatrix(masks), QZ::kResultFailed);
    EXPECT_EQ(engine->SetSineWaveFrequency(1000.0), QZ::kResultFailed);
    EXPECT_EQ(engine->SetSineWaveLevel(0.0), QZ::kResultFailed);
    EXPECT_EQ(engine->GetSineWaveFrequency(value), QZ::kResultFailed);
    EXPECT_EQ(engine->GetSineWaveLevel(value), QZ::kResultFailed);
}

TEST_F(AudioRoutingTestTest, StartAndStopTraceTheirStepsAndTheBufferSizeFallsBackToTheDefault)
{
    struct Case
    {
        std::vector<int> offered; // empty: every size
        int expected;
    };
    // When every size is offered, 256 is used. When the list lacks 256, 512 is chosen from 64,
    // 128, 512 and 1024.
    const Case cases[] = {{{}, 256}, {{64, 128, 512, 1024}, 512}};
    for (const Case& c : cases)
    {
        bench->SetOfferedBufferSizes(kCard, c.offered);
        QZTest::StderrCapture err;
        ASSERT_EQ(engine->Start(configuration, kRate), 0);
        EXPECT_EQ(engine->GetTest()->GetBufferSize(), c.expected);
        EXPECT_TRUE(bench->IsRunning(kCard));
        EXPECT_EQ(engine->Stop(), 0);
        EXPECT_FALSE(bench->IsRunning(kCard));
        EXPECT_FALSE(engine->GetTest());
        const std::string text = err.Stop();
        const std::string expectedLines[] = {
            "Creating AudioRoutingTest\n",
            "Starting AudioRoutingTest\n",
            "Creating AudioDevice: \"ZEP7400, USB Audio; Direct hardware device without any conversions\"\n",
            "Opening AudioDevice with sample rate 44100.000000\n",
            "Creating silence buffers\n",
            "Starting sine wave buffers\n",
            "Setting callback\n",
            "Starting streaming: mCaptureChannelMask=0x000000FF, mRenderChannelMask=0x0000000F, bufferSize=" +
                std::to_string(c.expected) + "\n",
            "Start result: 0x00000000\n",
            "Stopping AudioRoutingTest\n",
            "Stopping streaming\n",
            "Closing AudioDevice\n",
            "Destroying AudioDevice\n",
            "Destroying buffers\n",
            "Destroying AudioRoutingTest\n",
        };
        // Each search starts after the previous match. The lines must therefore appear in this
        // order, though other text may come between them.
        std::size_t at = 0;
        for (const std::string& line : expectedLines)
        {
            const std::size_t found = text.find(line, at);
            ASSERT_NE(found, std::string::npos) << line << "\n" << text;
            at = found + line.size();
        }
    }
}

TEST_F(AudioRoutingTestTest, EachOutputPlaysTheLastInputRoutedToItByReference)
{
    StartWithTone();
    // Inputs: 0 the generator, 1 + c capture channel c. Masks: bit k feeds output k. The cabling
    // loops output k back into capture channel k.
    struct Case
    {
        const char* what;
        std::vector<unsigned long long> masks;
        std::set<int> tone; // capture channels that hear the tone
    };
    // Take {0b0001, 0b1000, 0b1000}: the generator feeds output 0, and both capture 0 and capture
    // 1 are routed to output 3. Capture 1 is silent because nothing plays on output 1. As the
    // later input wins, output 3 stays silent and only capture 0 hears the tone.
    const Case cases[] = {
        {"nothing routed", {0, 0, 0, 0, 0, 0, 0, 0, 0}, {}},
        {"generator to outputs 0 and 2", {0b0101, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 2}},
        {"generator to 0, capture 0 on to 3", {0b0001, 0b1000, 0, 0, 0, 0, 0, 0, 0}, {0, 3}},
        {"capture 0, then the silent capture 1, to 3: the later wins", {0b0001, 0b1000, 0b1000, 0, 0, 0, 0, 0, 0}, {0}},
        {"generator to 1; the silent capture 0, then capture 1, to 3: the later wins", {0b0010, 0b1000, 0b1000, 0, 0, 0, 0, 0, 0},
            {1, 3}},
    };
    for (const Case& c : cases)
    {
        std::set<CardChannel> expected;
        for (int channel : c.tone)
            expected.emplace(kCard, channel);
        EXPECT_EQ(Arrivals(c.masks), expected) << c.what;
    }
    Array<unsigned long long> read;
    ASSERT_EQ(engine->GetInputRoutingMatrix(read), 0);
    EXPECT_EQ(read.GetCount(), 9u);
    // After the last case, input 2 (capture 1) still routes to output 3.
    EXPECT_EQ(read.GetAt(2), 0b1000u);
}

TEST_F(AudioRoutingTestTest, AMaskArrayOfTheWrongLengthIsRefusedAndChangesNothing)
{
    StartWithTone();
    ASSERT_EQ(engine->SetInputRoutingMatrix(Masks({1, 0, 0, 0, 0, 0, 0, 0, 0})), 0);
    // Nine masks are required, so lengths 0, 8 and 10 are each refused. The earlier matrix, which
    // sends the generator only to output 0, stays in force.
    for (std::size_t count : {0u, 8u, 10u})
    {
        EXPECT_EQ(engine->SetInputRoutingMatrix(Masks(std::vector<unsigned long long>(count, 0xF))),
            QZ::kResultInvalidArgument)
            << count;
    }
    Array<unsigned long long> read;
    engine->GetInputRoutingMatrix(read);
    ASSERT_EQ(read.GetCount(), 9u);
    EXPECT_EQ(read.GetAt(0), 1u);
    EXPECT_EQ(read.GetAt(1), 0u);
    Pump(24);
    EXPECT_EQ(QZTest::ChannelsWithTone(*bench, {{kCard, 0}, {kCard, 1}}, kTone, kRate, kWindow, kThreshold),
        (std::set<CardChannel>{{kCard, 0}}));
}

TEST_F(AudioRoutingTestTest, LateNoticesAreCountedAndTracedAndANewStartResetsTheCounter)
{
    StartWithTone();
    RCPtr<LAudioRoutingTest> test = engine->GetTest();
    QZTest::StderrCapture err;
    // OnRenderLate is called directly to drive the counter, without any real late period.
    test->OnRenderLate(10, 256);
    test->OnRenderLate(10, 256);
    EXPECT_EQ(test->GetRenderLateCounter(), 2);
    EXPECT_NE(err.Stop().find("RenderLateCounter: 2\n"), std::string::npos);
    // Starting again replaces the test. The counter restarts at 0, and the 1 kHz frequency set
    // earlier is not carried over.
    ASSERT_EQ(engine->Start(configuration, kRate), 0);
    EXPECT_EQ(engine->GetTest()->GetRenderLateCounter(), 0);
    double frequency = 1.0;
    engine->GetSineWaveFrequency(frequency);
    EXPECT_EQ(frequency, 0.0); // a new test starts from the generator's own state
}

TEST_F(AudioRoutingTestTest, ReleasingTheEngineWhileStreamingStopsTheDevice)
{
    StartWithTone();
    RCPtr<LAudioRoutingTest> test = engine->GetTest();
    engine = RCPtr<LAudioRoutingTestEngine>();
    EXPECT_FALSE(bench->IsRunning(kCard));
    // A count of 1 means the local pointer is the only holder left.
    EXPECT_EQ(test->RefCount.Get(), 1); // the device let go of it
}

TEST_F(AudioRoutingTestTest, APeriodAllocatesNothing)
{
    if (!QZTest::CanCountAllocations())
        GTEST_SKIP() << "no allocation hooks in this build";
    StartWithTone();
    // The generator feeds outputs 0 and 1, and capture 0 feeds output 2, so the measured periods
    // run both kinds of routing.
    ASSERT_EQ(engine->SetInputRoutingMatrix(Masks({0b0011, 0b0100, 0, 0, 0, 0, 0, 0, 0})), 0);
    Pump(4);
    EXPECT_EQ(QZTest::AllocationsDuring([&] { Pump(16); }), 0);
}

// The operator's scan for a broken cable: the generator to each output in turn must arrive on that
// output's loop and nowhere else. The simulated cabling breaks one loop, or crosses two.
TEST_F(AudioRoutingTestTest, TheScanNamesExactlyTheChannelTheCablingBroke)
{
    struct Case
    {
        const char* what;
        int dead;                   // output whose loop is dead, -1 none
        std::pair<int, int> swapped; // outputs whose loops are crossed, {-1, -1} none
        std::set<int> broken;
    };
    const Case cases[] = {
        {"nothing broken", -1, {-1, -1}, {}},
        {"dead 0", 0, {-1, -1}, {0}},
        {"dead 1", 1, {-1, -1}, {1}},
        {"dead 2", 2, {-1, -1}, {2}},
        {"dead 3", 3, {-1, -1}, {3}},
        {"crossed 0 and 1", -1, {0, 1}, {0, 1}},
        {"crossed 1 and 3", -1, {1, 3}, {1, 3}},
        {"crossed 2 and 3", -1, {2, 3}, {2, 3}},
    };
    for (const Case& c : cases)
    {
        // Each case restores the default cabling before breaking a loop, then starts a new test.
        bench->SetRoutes(SimulatedAudioBench::DefaultRoutes());
        if (c.dead >= 0)
            bench->SetRouteDead(LoopRouteOf(*bench, c.dead), true);
        if (c.swapped.first >= 0)
            bench->SwapRoutes(LoopRouteOf(*bench, c.swapped.first), LoopRouteOf(*bench, c.swapped.second));
        StartWithTone();
        std::set<int> broken;
        for (int output = 0; output < 4; ++output)
        {
            std::vector<unsigned long long> masks(9, 0);
            masks[0] = 1ull << output;
            // With a dead loop, the tone arrives on no channel. With crossed loops, it arrives on
            // the partner's channel, so both crossed outputs are counted as broken.
            if (Arrivals(masks) != std::set<CardChannel>{{kCard, output}})
                broken.insert(output);
        }
        EXPECT_EQ(broken, c.broken) << c.what;
        // The test is stopped before the next case rewires the bench and starts again.
        engine->Stop();
    }
}
