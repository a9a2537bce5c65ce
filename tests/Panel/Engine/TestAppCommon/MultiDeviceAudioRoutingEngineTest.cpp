// The multi-device routing engine between the simulated unit and its USB audio gadget: preparation
// and its failures (bindings checked against the devices), the matrix size check, routing through
// the rings with their latency, recovery under clock drift both ways, a 512-frame device, settings
// changed while streaming, no allocation per period, and a scan that finds a broken cable.

#include "Panel/Engine/TestAppCommon/MultiDeviceAudioRoutingEngine.h"

#include "../../../support/AllocationCounter.h"
#include "../../../support/AssertionRecorder.h"
#include "../../../support/StderrCapture.h"
#include "RoutingScan.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

using QZ::LMultiDeviceAudioRoutingEngine;
using QZ::MultiDeviceAudioRoutingTestConfiguration;
using QZ::RCPtr;
using QZ::RoutingMatrix;
using QZSim::SimulatedAudioBench;
using QZTest::CardChannel;

namespace {

// Sample rate handed to PrepareStreaming; the preparation trace prints it as 44100.000000.
constexpr double kRate = 44100.0;
// Frequency and level of the generator tone, passed together as the generator settings.
constexpr double kTone = 1000.0;
constexpr double kLevel = -20.0;
// Magnitude limit used both by Onset for single samples and by tone detection for the Goertzel
// amplitude over kWindow frames.
constexpr double kThreshold = 0.01;
constexpr int kWindow = 2048;
const std::string kUnit = QZSim::kUnitCardName;
const std::string kGadget = QZSim::kGadgetCardName;

// Matrix columns of the XQ36 configuration: unit outputs 0-3, then gadget outputs 0-1. Rows: the
// generator, unit inputs 0-1, gadget inputs 0-1.
enum Row
{
    kGenerator = 0,
    kUnitIn0 = 1,
    kUnitIn1 = 2,
    kGadgetIn0 = 3,
    kGadgetIn1 = 4,
};
enum Column
{
    kUnitOut0 = 0,
    kUnitOut1 = 1,
    kUnitOut2 = 2,
    kUnitOut3 = 3,
    kGadgetOut0 = 4,
    kGadgetOut1 = 5,
};

// Builds a rows by columns routing matrix and sets each listed {row, column} cell to 1; with the
// enums above, {kGenerator, kUnitOut2} sends the generator to unit output 2.
RoutingMatrix Matrix(unsigned rows, unsigned columns, const std::vector<std::pair<int, int>>& on)
{
    RoutingMatrix matrix;
    matrix.Initialize(rows, columns);
    for (const auto& cell : on)
        matrix.SetCell(static_cast<unsigned>(cell.first), static_cast<unsigned>(cell.second), 1);
    return matrix;
}

// Each test gets a fresh simulated audio bench on a pumped clock, which Pump drives, plus the XQ36
// configuration and a newly created engine. Tests may edit the configuration or the bench before
// calling Prepare.
class MultiDeviceAudioRoutingEngineTest : public ::testing::Test
{
public:
    MultiDeviceAudioRoutingEngineTest()
        : bench(QZSim::InstallSimulatedAudio(SimulatedAudioBench::Clock::Pumped))
        , configuration(QZ::MakeXQ36MultiDeviceAudioRoutingTestConfiguration())
    {
        LMultiDeviceAudioRoutingEngine::Create(engine);
    }
    // Drops the fixture's engine reference in the destructor body, before configuration and bench
    // are destroyed.
    ~MultiDeviceAudioRoutingEngineTest() override { engine = RCPtr<LMultiDeviceAudioRoutingEngine>(); }

    QZ::QZRESULT Prepare()
    {
        // Passes the configuration's device list, its input and output bindings and kRate; a
        // binding names a device index and a channel on that device.
        return engine->PrepareStreaming(configuration.devices, configuration.inputs, configuration.outputs, kRate);
    }

    // The view's sequence: prepare, the generator settings, the matrix, start.
    void StartRouting(const std::vector<std::pair<int, int>>& cells)
    {
        // Unpreparing first lets case loops call StartRouting again on an engine that is already
        // streaming. A failed ASSERT_EQ here leaves only this helper, not the calling test.
        engine->UnprepareStreaming();
        ASSERT_EQ(Prepare(), 0);
        ASSERT_EQ(engine->SetGeneratorSettings({kTone, kLevel}), 0);
        // Five rows (the generator, then four inputs) by six columns (four unit and two gadget
        // outputs), the size the XQ36 configuration expects.
        ASSERT_EQ(engine->SetRoutingMatrix(Matrix(5, 6, cells)), 0);
        ASSERT_EQ(engine->StartStreaming(), 0);
    }

    void Pump(int periods)
    {
        // PumpHandled advances the bench by the given number of periods and is handed two
        // counters: periods delivered by both cards together, and periods the engine has
        // processed.
        ASSERT_TRUE(QZTest::PumpHandled(
            *bench, periods,
            [&] { return bench->GetDeliveredPeriods(kUnit) + bench->GetDeliveredPeriods(kGadget); },
            [&] { return engine->GetProcessedPeriodCount(); }));
    }

    std::set<CardChannel> Arrivals()
    {
        // Returns which of the four listened inputs, unit 0 and 1 and gadget 0 and 1, carry kTone
        // above kThreshold in a kWindow-frame analysis.
        return QZTest::ChannelsWithTone(*bench, {{kUnit, 0}, {kUnit, 1}, {kGadget, 0}, {kGadget, 1}}, kTone, kRate,
            kWindow, kThreshold);
    }

    std::shared_ptr<SimulatedAudioBench> bench;
    MultiDeviceAudioRoutingTestConfiguration configuration;
    RCPtr<LMultiDeviceAudioRoutingEngine> engine;
};

// The first frame whose magnitude exceeds the threshold, or -1.
int Onset(const std::vector<float>& x)
{
    for (std::size_t i = 0; i < x.size(); ++i)
        if (std::fabs(x[i]) > kThreshold)
            return static_cast<int>(i);
    return -1;
}

} // namespace

TEST_F(MultiDeviceAudioRoutingEngineTest, PrepareTracesItsStepsAndUnprepareStopsEveryDevice)
{
    // Before PrepareStreaming, generator settings, a matrix and a start are all refused.
    EXPECT_EQ(engine->SetGeneratorSettings({kTone, kLevel}), QZ::kResultFailed);
    EXPECT_EQ(engine->SetRoutingMatrix(Matrix(5, 6, {})), QZ::kResultFailed);
    EXPECT_EQ(engine->StartStreaming(), QZ::kResultFailed);

    // Capture starts here so the trace of both preparation and start is collected.
    QZTest::StderrCapture err;
    ASSERT_EQ(Prepare(), 0);
    EXPECT_TRUE(engine->IsPrepared());
    // With 128-frame devices the engine reports 128 as its maximum buffer size.
    EXPECT_EQ(engine->GetMaxBufferSize(), 128u);
    ASSERT_EQ(engine->StartStreaming(), 0);
    EXPECT_TRUE(bench->IsRunning(kUnit));
    EXPECT_TRUE(bench->IsRunning(kGadget));
    const std::string text = err.Stop();
    // Each expected line is searched for on its own, so their order in the trace is not checked.
    for (const std::string& line : std::vector<std::string>{
             "Preparing AudioDeviceClient: VIRTUAL_INPUT_DEVICE_GENERATOR\n",
             "Preparing AudioDeviceClient: XQ36.*Direct hardware device without any conversions\n",
             "  Preparing straming: sampleRate=44100.000000, bufferSize=128\n",
             "MaxBufferSize=128, NumPeriods=8\n",
             "Preparing buffers: VIRTUAL_INPUT_DEVICE_GENERATOR\n",
             "Device: " + kUnit + ", capture=2, render=4\n",
             "Device: " + kGadget + ", capture=2, render=2\n",
         })
        EXPECT_NE(text.find(line), std::string::npos) << line << text;

    // Unpreparing stops both devices and leaves no client reference to the engine.
    engine->UnprepareStreaming();
    EXPECT_FALSE(engine->IsPrepared());
    EXPECT_FALSE(bench->IsRunning(kUnit));
    EXPECT_FALSE(bench->IsRunning(kGadget));
    EXPECT_EQ(engine->ContainedRefCount.Get(), 0);
}

TEST_F(MultiDeviceAudioRoutingEngineTest, AFailedPreparationLeavesNothingPrepared)
{
    using Binding = MultiDeviceAudioRoutingTestConfiguration::ChannelBinding;
    struct Case
    {
        const char* what;
        std::function<void(MultiDeviceAudioRoutingTestConfiguration&, SimulatedAudioBench&)> change;
        QZ::QZRESULT result;
        const char* trace;
    };
    // Device 0 is the generator, device 1 the unit and device 2 the gadget; each change breaks one
    // binding or device of an otherwise valid configuration. A null trace means only the result is
    // checked.
    const Case cases[] = {
        {"no device matches",
            [](MultiDeviceAudioRoutingTestConfiguration& c, SimulatedAudioBench&) {
                c.devices[2].name = QZ::String("NoSuchCard.*");
            },
            QZ::kResultFailed, "  Failed to find audio device matching to \"NoSuchCard.*\"\n"},
        {"only the generator",
            [](MultiDeviceAudioRoutingTestConfiguration& c, SimulatedAudioBench&) {
                // A single device with no outputs is refused without any particular trace line.
                c.devices.resize(1);
                c.inputs = {Binding{0, 0}};
                c.outputs.clear();
            },
            QZ::kResultInvalidArgument, nullptr},
        {"a one-channel gadget",
            [](MultiDeviceAudioRoutingTestConfiguration&, SimulatedAudioBench& b) {
                // With one gadget channel, input binding 4 (gadget channel 1) no longer exists.
                b.SetChannelCounts(QZSim::kGadgetCardName, 1, 1);
            },
            QZ::kResultInvalidArgument, "  Invalid input binding 4: device 2, channel 1\n"},
        {"an output bound to the generator",
            [](MultiDeviceAudioRoutingTestConfiguration& c, SimulatedAudioBench&) { c.outputs[0] = Binding{0, 0}; },
            QZ::kResultInvalidArgument, "  Invalid output binding 0: device 0, channel 0\n"},
        {"a device index past the list",
            [](MultiDeviceAudioRoutingTestConfiguration& c, SimulatedAudioBench&) { c.inputs[1] = Binding{3, 0}; },
            QZ::kResultInvalidArgument, "  Invalid input binding 1: device 3, channel 0\n"},
        {"a generator channel other than 0",
            [](MultiDeviceAudioRoutingTestConfiguration& c, SimulatedAudioBench&) { c.inputs[0] = Binding{0, 1}; },
            QZ::kResultInvalidArgument, "  Invalid input binding 0: device 0, channel 1\n"},
    };
    for (const Case& c : cases)
    {
        QZTest::AssertionRecorder asserts; // a zero-sized ring asserts
        // The configuration and the gadget's channel counts are restored each time, because the
        // bench persists across cases and the one-channel case changes it.
        configuration = QZ::MakeXQ36MultiDeviceAudioRoutingTestConfiguration();
        bench->SetChannelCounts(QZSim::kGadgetCardName, 2, 2);
        c.change(configuration, *bench);
        QZTest::StderrCapture err;
        EXPECT_EQ(Prepare(), c.result) << c.what;
        const std::string text = err.Stop();
        if (c.trace != nullptr)
        {
            EXPECT_NE(text.find(c.trace), std::string::npos) << c.what << "\n" << text;
        }
        // Whatever failed, nothing stays prepared, no device runs, and the calls that need
        // preparation keep failing.
        EXPECT_FALSE(engine->IsPrepared()) << c.what;
        EXPECT_EQ(engine->ContainedRefCount.Get(), 0) << c.what; // no client holds the engine
        EXPECT_EQ(engine->SetGeneratorSettings({kTone, kLevel}), QZ::kResultFailed);
        EXPECT_EQ(engine->StartStreaming(), QZ::kResultFailed);
        EXPECT_FALSE(bench->IsRunning(kUnit));
    }
}

TEST_F(MultiDeviceAudioRoutingEngineTest, AMatrixOfAnotherSizeIsRefusedWithBothSizesAndChangesNothing)
{
    // A valid route, generator to unit output 2, must survive every refused matrix below.
    StartRouting({{kGenerator, kUnitOut2}});
    struct Case
    {
        unsigned rows, columns;
        int line;
        const char* arrived;
    };
    // Each wrong size fires the assertion named by kMatrixRowsLine or kMatrixColumnsLine; 0x0 hits
    // the rows one, so rows are checked before columns.
    const Case cases[] = {
        {4, 6, LMultiDeviceAudioRoutingEngine::kMatrixRowsLine, "Arrived routing matrix: 4x6\n"},
        {5, 5, LMultiDeviceAudioRoutingEngine::kMatrixColumnsLine, "Arrived routing matrix: 5x5\n"},
        {0, 0, LMultiDeviceAudioRoutingEngine::kMatrixRowsLine, "Arrived routing matrix: 0x0\n"},
    };
    for (const Case& c : cases)
    {
        QZTest::AssertionRecorder asserts;
        QZTest::StderrCapture err;
        // Each refused matrix has a single cell {0, 0} and must print both the arrived size and
        // the expected 5x6.
        EXPECT_EQ(engine->SetRoutingMatrix(Matrix(c.rows, c.columns, {{0, 0}})), QZ::kResultInvalidArgument);
        const std::string text = err.Stop();
        EXPECT_TRUE(asserts.Fired(LMultiDeviceAudioRoutingEngine::kSourcePath, c.line));
        EXPECT_NE(text.find(c.arrived), std::string::npos) << text;
        EXPECT_NE(text.find("Exptected routing matrix: 5x6\n"), std::string::npos) << text;
    }
    // After the refusals the first matrix still routes: unit output 2 is cabled to unit input 0,
    // which alone hears the tone.
    Pump(48);
    EXPECT_EQ(Arrivals(), (std::set<CardChannel>{{kUnit, 0}}));

    QZTest::StderrCapture err;
    ASSERT_EQ(engine->SetRoutingMatrix(Matrix(5, 6, {{kGenerator, kUnitOut1}, {kGenerator, kGadgetOut1}})), 0);
    const std::string text = err.Stop();
    // A valid matrix is printed row by row: the generator row has unit out 1 and gadget out 1 set,
    // and the other rows are all zero.
    EXPECT_NE(text.find("Routing matrix:\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" 0 1 0 0 0 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" 0 0 0 0 0 0\n"), std::string::npos) << text;
    Pump(48);
    // Unit out 1 arrives at unit in 1, and gadget out 1 at gadget in 1.
    EXPECT_EQ(Arrivals(), (std::set<CardChannel>{{kUnit, 1}, {kGadget, 1}}));
}

// Each device input routed to an output whose cable ends at an input we listen to: the audio goes
// through the capturing device's capture ring and the playing device's render ring.
TEST_F(MultiDeviceAudioRoutingEngineTest, EveryInputReachesTheOutputItIsRoutedTo)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<int, int>> cells;
        std::set<CardChannel> tone;
    };
    // Example: the generator to gadget out 0 reaches gadget in 0; that input routed to unit out 2
    // travels the cable to unit in 0, so both channels hear the tone. In the last case both cells
    // fill the gadget out 0 column and the later row, the silent unit in 1, takes it, so nothing
    // is heard.
    const Case cases[] = {
        {"nothing routed", {}, {}},
        {"gadget in 0 to unit out 2", {{kGenerator, kGadgetOut0}, {kGadgetIn0, kUnitOut2}}, {{kGadget, 0}, {kUnit, 0}}},
        {"gadget in 1 to unit out 3", {{kGenerator, kGadgetOut1}, {kGadgetIn1, kUnitOut3}}, {{kGadget, 1}, {kUnit, 1}}},
        {"unit in 0 to gadget out 1", {{kGenerator, kUnitOut0}, {kUnitIn0, kGadgetOut1}}, {{kUnit, 0}, {kGadget, 1}}},
        {"unit in 1 to gadget out 0", {{kGenerator, kUnitOut1}, {kUnitIn1, kGadgetOut0}}, {{kUnit, 1}, {kGadget, 0}}},
        {"the generator, then the silent unit in 1, to gadget out 0: the later wins",
            {{kGenerator, kGadgetOut0}, {kUnitIn1, kGadgetOut0}}, {}},
    };
    for (const Case& c : cases)
    {
        StartRouting(c.cells);
        Pump(64);
        EXPECT_EQ(Arrivals(), c.tone) << c.what;
    }
}

TEST_F(MultiDeviceAudioRoutingEngineTest, RoutedAudioArrivesAtLeastEightPeriodsAfterItIsCaptured)
{
    StartRouting({{kGenerator, kGadgetOut0}, {kGadgetIn0, kUnitOut2}});
    Pump(60);
    // 60 periods of 128 frames each from gadget input 0 and unit input 0, the two ends of the
    // routed path.
    const std::vector<float> captured = bench->GetCapturedFrames(kGadget, 0, 60 * 128);
    const std::vector<float> routed = bench->GetCapturedFrames(kUnit, 0, 60 * 128);
    const int captureOnset = Onset(captured);
    const int routedOnset = Onset(routed);
    ASSERT_GE(captureOnset, 0);
    ASSERT_GE(routedOnset, 0);
    // 4 periods in the gadget's capture ring and 4 in the unit's render ring, then the unit's own
    // queue and the 37-frame cable.
    const int latency = routedOnset - captureOnset;
    // Between 8 and 14 periods, which is 1024 to 1792 frames at 128 frames per period.
    EXPECT_GE(latency, 8 * 128);
    EXPECT_LE(latency, 14 * 128);
}

// No rate conversion: a device whose clock runs fast overruns the rings it writes and one that runs
// slow starves them; either way the routed tone keeps coming back.
TEST_F(MultiDeviceAudioRoutingEngineTest, DriftEitherWayKeepsRecovering)
{
    // 20000 ppm is a 2 percent skew of the gadget's clock, applied once each way.
    for (double ppm : {20000.0, -20000.0})
    {
        bench->SetClockSkew(QZSim::kGadgetCardName, ppm);
        StartRouting({{kGenerator, kGadgetOut0}, {kGadgetIn0, kUnitOut2}});
        // Period counts are taken once streaming starts, so only this pass's drift is measured.
        const std::int64_t unitBefore = bench->GetDeliveredPeriods(kUnit);
        const std::int64_t gadgetBefore = bench->GetDeliveredPeriods(kGadget);
        int windows = 0, heard = 0;
        // 40 steps of 32 periods; the first 4 are skipped, so 36 windows count and at least 27 of
        // them must hear the tone.
        for (int step = 0; step < 40; ++step)
        {
            Pump(32);
            if (step < 4)
                continue; // the rings fill first
            ++windows;
            if (QZTest::GoertzelAmplitude(bench->GetCapturedFrames(kUnit, 0, kWindow), kTone, kRate) > kThreshold)
                ++heard;
        }
        // The clocks moved further apart than the rings hold, so the rings must have run over or dry
        // more than once.
        const std::int64_t apart = std::llabs((bench->GetDeliveredPeriods(kUnit) - unitBefore) -
            (bench->GetDeliveredPeriods(kGadget) - gadgetBefore));
        EXPECT_GT(apart, 2 * static_cast<std::int64_t>(LMultiDeviceAudioRoutingEngine::kNumPeriods)) << ppm;
        EXPECT_GE(heard, windows * 3 / 4) << ppm << ": heard in " << heard << " of " << windows;
        EXPECT_GT(QZTest::GoertzelAmplitude(bench->GetCapturedFrames(kUnit, 0, kWindow), kTone, kRate), kThreshold)
            << ppm;
        // Unpreparing ends this pass; the next pass sets its skew before starting again.
        engine->UnprepareStreaming();
    }
}

TEST_F(MultiDeviceAudioRoutingEngineTest, ADeviceWithout128FrameBuffersRunsAtItsDefaultSize)
{
    // The gadget offers no 128-frame size, so the engine runs at 512 and reports that as its
    // maximum buffer size.
    bench->SetOfferedBufferSizes(QZSim::kGadgetCardName, {256, 512, 1024});
    QZTest::StderrCapture err;
    StartRouting({{kGenerator, kGadgetOut0}, {kGadgetIn0, kUnitOut2}});
    EXPECT_EQ(engine->GetMaxBufferSize(), 512u);
    Pump(160);
    // The trace must never contain CaptureFramesCount= during these periods.
    EXPECT_EQ(err.Stop().find("CaptureFramesCount="), std::string::npos);
    EXPECT_EQ(Arrivals(), (std::set<CardChannel>{{kGadget, 0}, {kUnit, 0}}));
}

TEST_F(MultiDeviceAudioRoutingEngineTest, GeneratorSettingsReachOnlyTheFirstGenerator)
{
    using Binding = MultiDeviceAudioRoutingTestConfiguration::ChannelBinding;
    // Two generators, at device indices 0 and 2, feed input rows 0 and 1; the outputs are unit
    // outputs 2 and 3. The diagonal 2x2 matrix sends row 0 to unit out 2 and row 1 to unit out 3.
    configuration.devices = {QZ::GetGeneratorDeviceId(), configuration.devices[1], QZ::GetGeneratorDeviceId()};
    configuration.inputs = {Binding{0, 0}, Binding{2, 0}};
    configuration.outputs = {Binding{1, 2}, Binding{1, 3}};
    ASSERT_EQ(Prepare(), 0);
    ASSERT_EQ(engine->SetGeneratorSettings({kTone, kLevel}), 0);
    EXPECT_EQ(engine->GetGeneratorSettings().frequency, kTone);
    ASSERT_EQ(engine->SetRoutingMatrix(Matrix(2, 2, {{0, 0}, {1, 1}})), 0);
    ASSERT_EQ(engine->StartStreaming(), 0);
    // Only the unit is in the device list, so only its delivered periods are counted.
    ASSERT_TRUE(QZTest::PumpHandled(
        *bench, 48, [&] { return bench->GetDeliveredPeriods(kUnit); }, [&] { return engine->GetProcessedPeriodCount(); }));
    // Only unit in 0, cabled from unit out 2, hears the tone, so the second generator never got
    // the settings.
    EXPECT_EQ(QZTest::ChannelsWithTone(*bench, {{kUnit, 0}, {kUnit, 1}}, kTone, kRate, kWindow, kThreshold),
        (std::set<CardChannel>{{kUnit, 0}}));
}

TEST_F(MultiDeviceAudioRoutingEngineTest, SettingsChangedWhileStreamingReachThePeriodsWhole)
{
    StartRouting({{kGenerator, kUnitOut0}});
    std::atomic<bool> done{false};
    bool pumped = false;
    // The pump thread runs 300 periods while this thread keeps changing settings; done ends the
    // loop, and join makes pumped readable here.
    std::thread pump([&] {
        pumped = QZTest::PumpHandled(
            *bench, 300,
            [&] { return bench->GetDeliveredPeriods(kUnit) + bench->GetDeliveredPeriods(kGadget); },
            [&] { return engine->GetProcessedPeriodCount(); });
        done = true;
    });
    const RoutingMatrix a = Matrix(5, 6, {{kGenerator, kUnitOut0}, {kGadgetIn0, kUnitOut1}});
    const RoutingMatrix b = Matrix(5, 6, {{kGenerator, kGadgetOut0}, {kUnitIn0, kGadgetOut1}});
    for (int i = 0; !done.load(); ++i)
    {
        EXPECT_EQ(engine->SetRoutingMatrix(i % 2 == 0 ? a : b), 0);
        // Frequency steps from 500 to 1100 Hz with i % 7 and the level from -20 to -22 with i % 3;
        // for i = 9 that is 700 Hz at -20.
        EXPECT_EQ(engine->SetGeneratorSettings({500.0 + i % 7 * 100.0, -20.0 - i % 3}), 0);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    pump.join();
    EXPECT_TRUE(pumped);
    // Settings and a matrix set once more after the changes must take full effect: only gadget in
    // 1 hears the tone.
    ASSERT_EQ(engine->SetGeneratorSettings({kTone, kLevel}), 0);
    ASSERT_EQ(engine->SetRoutingMatrix(Matrix(5, 6, {{kGenerator, kGadgetOut1}})), 0);
    Pump(64);
    EXPECT_EQ(Arrivals(), (std::set<CardChannel>{{kGadget, 1}}));
}

TEST_F(MultiDeviceAudioRoutingEngineTest, APeriodAllocatesNothing)
{
    // Builds without allocation hooks skip rather than pass.
    if (!QZTest::CanCountAllocations())
        GTEST_SKIP() << "no allocation hooks in this build";
    StartRouting({{kGenerator, kGadgetOut0}, {kGadgetIn0, kUnitOut2}, {kUnitIn1, kGadgetOut1}});
    // The 48 warm-up periods run before counting, so only steady-state periods are measured.
    Pump(48);
    EXPECT_EQ(QZTest::AllocationsDuring([&] { Pump(32); }), 0);
}

TEST_F(MultiDeviceAudioRoutingEngineTest, LettingGoOfTheEngineWhileStreamingStopsItsDevices)
{
    StartRouting({{kGenerator, kUnitOut0}});
    Pump(4);
    QZTest::AssertionRecorder asserts;
    // Releasing the last reference while streaming must stop both devices without any assertion;
    // Describe prints the records on failure.
    engine = RCPtr<LMultiDeviceAudioRoutingEngine>();
    EXPECT_FALSE(bench->IsRunning(kUnit));
    EXPECT_FALSE(bench->IsRunning(kGadget));
    EXPECT_EQ(asserts.Count(), 0u) << QZTest::Describe(asserts.Records());
}

// The operator's scan for a broken cable: the generator to each output in turn must arrive where
// the cabling takes that output and nowhere else. The simulated cabling breaks one cable, or
// crosses two.
TEST_F(MultiDeviceAudioRoutingEngineTest, TheScanNamesExactlyTheChannelTheCablingBroke)
{
    const std::vector<std::set<CardChannel>> expected = {
        {{kUnit, 0}}, {{kUnit, 1}}, {{kUnit, 0}}, {{kUnit, 1}}, {{kGadget, 0}}, {{kGadget, 1}}};
    // Default routes: 0-3 the unit's outputs 0-3 into its inputs, 6-7 the gadget's loops.
    struct Case
    {
        const char* what;
        int dead;
        std::pair<int, int> swapped;
        std::set<int> broken; // matrix columns
    };
    // dead and swapped are route indices, while broken holds matrix columns: routes 6 and 7 are
    // columns kGadgetOut0 and kGadgetOut1. Crossing two routes makes both of their columns miss
    // their expected input.
    const Case cases[] = {
        {"nothing broken", -1, {-1, -1}, {}},
        {"unit out 0 dead", 0, {-1, -1}, {kUnitOut0}},
        {"unit out 1 dead", 1, {-1, -1}, {kUnitOut1}},
        {"unit out 2 dead", 2, {-1, -1}, {kUnitOut2}},
        {"unit out 3 dead", 3, {-1, -1}, {kUnitOut3}},
        {"gadget out 0 dead", 6, {-1, -1}, {kGadgetOut0}},
        {"gadget out 1 dead", 7, {-1, -1}, {kGadgetOut1}},
        {"unit outs 0 and 1 crossed", -1, {0, 1}, {kUnitOut0, kUnitOut1}},
        {"unit outs 2 and 3 crossed", -1, {2, 3}, {kUnitOut2, kUnitOut3}},
        {"gadget outs crossed", -1, {6, 7}, {kGadgetOut0, kGadgetOut1}},
    };
    for (const Case& c : cases)
    {
        // Routes are reset for each case, since the bench keeps the previous case's damage.
        bench->SetRoutes(SimulatedAudioBench::DefaultRoutes());
        if (c.dead >= 0)
            bench->SetRouteDead(static_cast<std::size_t>(c.dead), true);
        if (c.swapped.first >= 0)
            bench->SwapRoutes(static_cast<std::size_t>(c.swapped.first), static_cast<std::size_t>(c.swapped.second));
        StartRouting({});
        std::set<int> broken;
        // One output at a time gets the generator; any output whose arrivals differ from expected
        // is recorded as broken.
        for (int output = 0; output < 6; ++output)
        {
            ASSERT_EQ(engine->SetRoutingMatrix(Matrix(5, 6, {{kGenerator, output}})), 0);
            Pump(40);
            if (Arrivals() != expected[static_cast<std::size_t>(output)])
                broken.insert(output);
        }
        EXPECT_EQ(broken, c.broken) << c.what;
    }
}
