#include "Panel/Engine/TestAppCommon/AQT2TestEngine.h"

#include "AssertionRecorder.h"
#include "FixtureDir.h"
#include "StderrCapture.h"
#include "Simulation/Unit/SimulatedUnit.h"
#include "tests/Panel/Engine/TestAppCommon/AQT2TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <atomic>
#include <cmath>
#include <thread>
#include <memory>
#include <string>
#include <vector>

using namespace QZ::AQT2;
using QZ::RCPtr;
using QZSim::SimulatedAudioBench;
using QZTest::FixtureDir;

namespace {

constexpr std::int32_t kFailed = static_cast<std::int32_t>(0x80000008u);
const double kPi = 3.14159265358979323846;

std::string Text(const QZ::String& s)
{
    return s.GetCString() != nullptr ? s.GetCString() : "";
}

// The simulated unit with its audio on the clock given, the fixture's settings and the one provider.
class EngineFixture : public ::testing::Test
{
protected:
    void SetUp() override { Start(SimulatedAudioBench::Clock::RealTime); }
    void TearDown() override
    {
        engine = RCPtr<LTestEngine>();
        unit.reset();
    }
    void Start(SimulatedAudioBench::Clock clock)
    {
        engine = RCPtr<LTestEngine>();
        unit.reset();
        QZSim::SimulatedUnitSettings settings;
        settings.midi.devices.resize(1);
        settings.audio.clock = clock;
        unit = QZSim::SimulatedUnit::SetUp(settings);
        engine = LTestEngine::Create();
    }
    Configuration Prepared(std::int32_t index)
    {
        Configuration c;
        scope.Provider().GetConfiguration(static_cast<std::uint32_t>(index), c);
        return c;
    }
    bool IsStreaming() { return unit->Audio()->IsRunning(QZSim::kUnitCardName); }
    // Runs the prepared configuration and waits for its completion.
    bool Run()
    {
        if (!engine->Start())
            return false;
        const bool completed = recorder->DrainUntilCompleted();
        for (int i = 0; i < 20000 && engine->IsRunning(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return completed;
    }

    FixtureDir dir;
    QZTest::ProviderScope scope{dir};
    QZTest::AQT2RecorderScope recorder;
    std::unique_ptr<QZSim::SimulatedUnit> unit;
    RCPtr<LTestEngine> engine;
};

// ---- the prediction from the channel model ----

double Warp(double f, double rate)
{
    return std::tan(kPi * f / rate);
}

// The conditioning's second-order Butterworth band limits (20 Hz, 20 kHz), |H|^2.
double BandPower(double f, double rate)
{
    const double w = Warp(f, rate);
    const double low = 1.0 / (1.0 + std::pow(w / Warp(20000.0, rate), 4));
    const double high = 1.0 / (1.0 + std::pow(Warp(20.0, rate) / w, 4));
    return low * high;
}

// The THD+N notch at f0 with q 1/sqrt 2, |H|^2.
double NotchPower(double f, double f0, double rate)
{
    const double w = Warp(f, rate), w0 = Warp(f0, rate);
    const double d = w * w - w0 * w0;
    return d * d / (d * d + std::pow(w * w0 / 0.7071067811865475, 2));
}

// The route's own corners, |H|^2, from its parameters.
double RoutePower(const QZSim::SimulatedAudioRoute& r, double f, double rate)
{
    const double w = Warp(f, rate);
    double p = 1.0;
    if (r.highPassHz > 0)
        p *= w * w / (std::pow(Warp(r.highPassHz, rate), 2) + w * w);
    if (r.lowPassHz > 0)
        p *= std::pow(Warp(r.lowPassHz, rate), 2) / (std::pow(Warp(r.lowPassHz, rate), 2) + w * w);
    return p;
}

// The mean of a power response over 0 .. rate / 2: the share of white noise it lets through.
template <class F>
double WhiteShare(F power, double rate)
{
    const int n = 200000;
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += power((i + 0.5) * rate / 2.0 / n);
    return sum / n;
}

struct Prediction
{
    double value;
    double tolerance;
};

// What a description measures through the bench's routes (the signal route from the render channel
// to the capture channel, every other route into that capture channel adding its noise).
Prediction Predict(const Configuration& c, const SubtestDescription& d, const std::vector<QZSim::SimulatedAudioRoute>& routes)
{
    const double rate = c.sampleRate;
    const std::string captureCard = c.inputDevice.name.GetCString()[0] == 'X' ? QZSim::kUnitCardName
                                                                               : QZSim::kMeasuringInterfaceName;
    const QZSim::SimulatedAudioRoute* signal = nullptr;
    double noisePower = 0.0;
    for (const QZSim::SimulatedAudioRoute& r : routes)
    {
        if (r.toDevice != captureCard || r.toChannel != d.signal.captureChannel)
            continue;
        noisePower += std::pow(10.0, r.noiseDbfs / 10.0); // an RMS level in dBFS
        if (r.fromDevice == QZSim::kUnitCardName && r.fromChannel == d.signal.renderChannel)
            signal = &r;
    }
    const double bandNoise = noisePower * WhiteShare([&](double f) { return BandPower(f, rate); }, rate);
    if (d.kind == kKindNoiseFloor || signal == nullptr)
        return {10.0 * std::log10(bandNoise), 0.3};

    const double f = d.signal.frequency;
    const double a = std::pow(10.0, d.signal.renderLevelDb / 20.0) * std::pow(10.0, signal->gainDb / 20.0);
    const double fundamental = (a + 0.75 * signal->thirdOrder * a * a * a) * std::sqrt(RoutePower(*signal, f, rate));
    if (d.kind == kKindSignalLevel)
        return {20.0 * std::log10(fundamental * std::sqrt(BandPower(f, rate))), 0.03};

    // THD+N: the harmonics and the noise left by the notch, over everything.
    double h2 = 0.0, h3 = 0.0;
    if (2 * f < rate / 2)
        h2 = signal->secondOrder * a * a / 2.0 * std::sqrt(RoutePower(*signal, 2 * f, rate));
    if (3 * f < rate / 2)
        h3 = signal->thirdOrder * a * a * a / 4.0 * std::sqrt(RoutePower(*signal, 3 * f, rate));
    const double residual = h2 * h2 / 2 * BandPower(2 * f, rate) * NotchPower(2 * f, f, rate) +
        h3 * h3 / 2 * BandPower(3 * f, rate) * NotchPower(3 * f, f, rate) +
        noisePower * WhiteShare([&](double x) { return BandPower(x, rate) * NotchPower(x, f, rate); }, rate);
    const double total = fundamental * fundamental / 2 * BandPower(f, rate) + h2 * h2 / 2 * BandPower(2 * f, rate) +
        h3 * h3 / 2 * BandPower(3 * f, rate) + bandNoise;
    // The measured figure is the model's: every route's corners have settled in the analysed half
    // of the recording (a corner of a few hertz would not have, and its slow tail would pass the
    // notch and lift the figure well above the steady-state model).
    const double value = 100.0 * std::sqrt(residual / total);
    return {value, value * 0.1};
}

} // namespace

// Whole runs through the bench's default cabling (the unit looped into itself, the unit into the
// measuring interface: two devices on two threads): the notifications in order, every value as the
// channel model and the analytic responses of the band limits and the notch predict it, every
// subtest passed; the level and noise recordings are written as WAV files.
TEST_F(EngineFixture, RunsMeasureWhatTheChannelModelPredicts)
{
    // The bench's clock is pumped at a steady pace with long periods: a device worker that falls a
    // whole ring behind (a loaded test machine) would lose periods, and the render stream that
    // starts again after them would spoil the measurement.
    Start(SimulatedAudioBench::Clock::Pumped);
    std::atomic<bool> pumping{true};
    std::thread pump([&] {
        while (pumping)
        {
            unit->Audio()->Pump(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
    });
    // The master's RCA outputs (9) have a cabling of their own; 8 runs last for the recordings
    // checked below.
    for (std::int32_t index : {0, 9, 8})
    {
        SCOPED_TRACE(index);
        unit->Audio()->SetRoutes(index == 9 ? SimulatedAudioBench::MasterRcaRoutes() : SimulatedAudioBench::DefaultRoutes());
        const std::vector<QZSim::SimulatedAudioRoute> routes = unit->Audio()->GetRoutes();
        Configuration slow = Prepared(index);
        slow.bufferSize = 512;
        scope.Provider().SetConfiguration(static_cast<std::uint32_t>(index), slow);
        recorder->delivered.clear();
        ASSERT_EQ(engine->WriteRecordings(index), 0);
        ASSERT_TRUE(Run());
        const Configuration c = Prepared(index);
        const int n = static_cast<int>(c.subtests.size());
        EXPECT_EQ(recorder->Ids(), QZTest::RunIds(n));
        EXPECT_EQ(engine->GetResult(), 0);
        EXPECT_EQ(recorder->delivered.back().result, 0);
        const std::vector<QZTest::AQT2Delivered> completions = recorder->Completions();
        ASSERT_EQ(completions.size(), static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
        {
            const SubtestDescription& d = c.subtests[static_cast<std::size_t>(i)];
            const QZTest::AQT2Delivered& got = completions[static_cast<std::size_t>(i)];
            SCOPED_TRACE(Text(d.name));
            EXPECT_EQ(got.configurationIndex, index);
            EXPECT_EQ(got.subtestIndex, i);
            EXPECT_EQ(got.result, 0);
            const Prediction p = Predict(c, d, routes);
            EXPECT_NEAR(got.measuredValue, p.value, p.tolerance);
            // The default cabling passes on a PC: every figure the model predicts lies inside the
            // table's limits, and so does the verdict.
            EXPECT_GE(p.value, d.minValue);
            EXPECT_LE(p.value, d.maxValue);
            EXPECT_TRUE(got.passed) << got.measuredValue;
        }
    }
    pumping = false;
    pump.join();

    // The level and noise recordings of the last run, in the private folder.
    const std::string folder = scope.RecordingsFolder();
    for (int i = 1; i <= 10; ++i)
    {
        char name[64];
        std::snprintf(name, sizeof name, "/aqt2-config09-subtest-%02d.wav", i); // configuration index 8
        const std::string path = folder + name;
        struct stat info;
        const bool writes = i % 5 != 0; // the THD+N subtests write nothing
        ASSERT_EQ(::lstat(path.c_str(), &info) == 0, writes) << path;
        if (!writes)
            continue;
        EXPECT_TRUE(S_ISREG(info.st_mode));
        const QZTest::WavFile wav = QZTest::ReadWavWithPython(dir, path);
        ASSERT_TRUE(wav.ok);
        EXPECT_EQ(wav.channels, 1);
        EXPECT_EQ(wav.sampleWidth, 3);
        EXPECT_EQ(wav.rate, 44100);
        EXPECT_EQ(wav.frames, 16384);
        const std::string soxi = QZTest::RunCommand("soxi '" + path + "' 2>&1");
        EXPECT_NE(soxi.find("16384 samples"), std::string::npos) << soxi;
        EXPECT_NE(soxi.find("Precision      : 24-bit"), std::string::npos);
    }
}

// Limits read from "AppSettings.ini" decide the verdicts: both bounds pass, NaN fails, and a value
// outside its limits does not fail the run.
TEST_F(EngineFixture, StoredLimitsDecideTheVerdicts)
{
    struct Case
    {
        int subtest;
        const char* min;
        const char* max;
        bool passed;
    };
    // Every recording is silence: levels -999 dB, THD+N not a number.
    const Case cases[] = {
        {0, "-999.0", "-999.0", true},  // equal to both bounds
        {1, "-25.0", "-20.0", false},   // below the minimum
        {2, "-999.0", "-998.0", true},  // the minimum itself
        {3, "-1000.0", "-999.0", true}, // the maximum itself
        {4, "-1.0", "1.0", false},      // NaN
    };
    for (const Case& c : cases)
    {
        scope.settings->SetText(ConfigurationProvider::MakeMinKey(0, c.subtest), c.min);
        scope.settings->SetText(ConfigurationProvider::MakeMaxKey(0, c.subtest), c.max);
    }
    ConfigurationProvider::ResetInstance();
    ASSERT_EQ(engine->WriteRecordings(0), 0);
    QZTest::PreloadRecordings(*engine, Prepared(0), std::vector<float>(16384, 0.0f));
    ASSERT_TRUE(Run());
    const std::vector<QZTest::AQT2Delivered> completions = recorder->Completions();
    ASSERT_EQ(completions.size(), 5u);
    for (const Case& c : cases)
    {
        EXPECT_EQ(completions[static_cast<std::size_t>(c.subtest)].passed, c.passed) << c.subtest;
        EXPECT_EQ(completions[static_cast<std::size_t>(c.subtest)].result, 0);
    }
    EXPECT_TRUE(std::isnan(completions[4].measuredValue));
    EXPECT_EQ(recorder->delivered.back().result, 0);
    EXPECT_EQ(engine->GetResult(), 0);
}

// Devices start only when the devices, the rate or the buffer size change; every preparation
// empties the cache, rebuilds the subtests and names their recordings.
TEST_F(EngineFixture, PreparationRestartsTheDevicesOnlyWhenTheStreamChanges)
{
    Configuration faster = Prepared(3);
    faster.sampleRate = 48000.0;
    scope.Provider().SetConfiguration(3, faster);
    struct Step
    {
        std::int32_t index;
        bool restarts;
    };
    const Step steps[] = {{0, true}, {1, false}, {0, false}, {8, true}, {9, false}, {3, true}, {2, true}};
    const std::string folder = scope.RecordingsFolder();
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.index);
        engine->GetAcquisition().KeepRecording(QZTest::MakeRecording(SignalParameters(), std::vector<float>(4, 0.0f)));
        QZTest::StderrCapture err;
        ASSERT_EQ(engine->WriteRecordings(step.index), 0);
        const std::string text = err.Stop();
        EXPECT_EQ(QZTest::Occurrences(text, "LAudioManager: StartAudioStreaming:"), step.restarts ? 1u : 0u);
        if (!step.restarts)
        {
            EXPECT_EQ(QZTest::Occurrences(text, "LAudioManager: StopAudioStreaming"), 0u);
        }
        EXPECT_EQ(engine->GetAcquisition().GetRecordingCount(), 0u);
        const Configuration c = Prepared(step.index);
        ASSERT_EQ(engine->GetSubtestCount(), c.subtests.size());
        for (std::uint32_t i = 0; i < engine->GetSubtestCount(); ++i)
        {
            char name[64];
            std::snprintf(name, sizeof name, "/aqt2-config%02d-subtest-%02d.wav", step.index + 1, static_cast<int>(i) + 1);
            EXPECT_EQ(Text(engine->GetSubtest(i)->mRecordingPath), folder + name);
            EXPECT_TRUE(engine->GetSubtest(i)->mSaveRecording);
            EXPECT_EQ(Text(engine->GetSubtest(i)->mDescription.name), Text(c.subtests[i].name));
        }
        std::int32_t current = -7;
        EXPECT_TRUE(engine->GetCurrentConfigurationIndex(current));
        EXPECT_EQ(current, step.index);
        EXPECT_TRUE(IsStreaming());
    }
    EXPECT_EQ(engine->StopStreaming(), 0);
    EXPECT_FALSE(IsStreaming());
    EXPECT_EQ(engine->StopStreaming(), 1);
}

// Every failed preparation leaves the engine not prepared and nothing streaming: an index the
// provider lacks, a configuration without subtests (refused before the devices start), one with a
// description of an unknown kind, devices that are not there.
TEST_F(EngineFixture, FailedPreparationsLeaveNothingStreaming)
{
    Configuration empty = Prepared(1);
    empty.subtests.clear();
    scope.Provider().SetConfiguration(1, empty);
    Configuration unknown = Prepared(2);
    unknown.subtests[3].kind = 7;
    scope.Provider().SetConfiguration(2, unknown);
    Configuration absent = Prepared(4);
    absent.inputDevice.name = QZ::String("No such card");
    scope.Provider().SetConfiguration(4, absent);

    for (std::int32_t index : {10, 1, 2, 4, -1})
    {
        SCOPED_TRACE(index);
        for (bool streamingBefore : {true, false})
        {
            if (streamingBefore)
            {
                ASSERT_EQ(engine->WriteRecordings(0), 0);
            }
            QZTest::StderrCapture err;
            const std::int32_t result = engine->WriteRecordings(index);
            const std::string text = err.Stop();
            EXPECT_LT(result, 0);
            EXPECT_EQ(result, kFailed);
            EXPECT_FALSE(IsStreaming());
            std::int32_t current = -7;
            EXPECT_FALSE(engine->GetCurrentConfigurationIndex(current));
            EXPECT_EQ(current, -7);
            EXPECT_EQ(engine->StopStreaming(), 1);
            if (index == 1 && !streamingBefore)
            {
                EXPECT_EQ(QZTest::Occurrences(text, "LAudioManager: StartAudioStreaming:"), 0u);
            }
            if (index == 2)
            {
                EXPECT_NE(text.find("AudioQualityTest configuration=2 not prepared: Runtime Error :  : "
                                    "Panel/Engine/TestAppCommon/AQT2Subtest : Line 29"),
                    std::string::npos);
                EXPECT_EQ(engine->GetSubtestCount(), 0u);
            }
        }
    }
}

// A run without a prepared configuration, and runs whose evaluation fails (a recording that does
// not come, a filter that cannot work at the recording's rate), end with 0x80000008 after the
// failing subtest; no later subtest is announced.
TEST_F(EngineFixture, FailedRunsEndAtTheFailingSubtest)
{
    ASSERT_TRUE(Run());
    EXPECT_EQ(recorder->Ids(), (std::vector<std::string>{QZ::NID_AQT2_TEST_STARTED, QZ::NID_AQT2_TEST_COMPLETED}));
    EXPECT_EQ(recorder->delivered.back().result, kFailed);
    EXPECT_EQ(recorder->delivered.back().configurationIndex, -1);
    EXPECT_EQ(engine->GetResult(), -1);

    // A-weighting at a rate it has no table for throws inside the evaluation of subtest 1.
    Configuration weighted = Prepared(0);
    weighted.subtests[1].flags |= kFlagAWeighting;
    scope.Provider().SetConfiguration(0, weighted);
    ASSERT_EQ(engine->WriteRecordings(0), 0);
    QZTest::PreloadRecordings(*engine, weighted, std::vector<float>(16384, 0.0f), 12345.0);
    recorder->delivered.clear();
    ASSERT_TRUE(Run());
    std::vector<std::string> expected = QZTest::RunIds(2);
    expected.back() = QZ::NID_AQT2_TEST_COMPLETED;
    EXPECT_EQ(recorder->Ids(), expected);
    ASSERT_EQ(recorder->Completions().size(), 2u);
    EXPECT_EQ(recorder->Completions()[0].result, 0);
    EXPECT_EQ(recorder->Completions()[1].result, kFailed);
    EXPECT_EQ(recorder->delivered.back().result, kFailed);
    EXPECT_EQ(engine->GetResult(), -1);

    // A stalled stream: the first recording times out.
    Start(SimulatedAudioBench::Clock::Pumped);
    ASSERT_EQ(engine->WriteRecordings(1), 0);
    recorder->delivered.clear();
    ASSERT_TRUE(Run());
    EXPECT_EQ(recorder->Ids(), QZTest::RunIds(1));
    EXPECT_EQ(recorder->Completions()[0].result, kFailed);
    EXPECT_EQ(recorder->delivered.back().result, kFailed);
    EXPECT_EQ(engine->GetResult(), -1);
    // The engine stays prepared: the devices go on streaming.
    std::int32_t current = -1;
    EXPECT_TRUE(engine->GetCurrentConfigurationIndex(current));
}

// The delay before the first subtest is traced only when there is one, and comes before the
// test's start is posted.
TEST_F(EngineFixture, TheDelayBeforeTheFirstSubtest)
{
    for (std::int32_t delay : {0, 500})
    {
        Configuration c = Prepared(5);
        c.delayBeforeFirstSubtestMs = delay;
        scope.Provider().SetConfiguration(5, c);
        ASSERT_EQ(engine->WriteRecordings(5), 0);
        QZTest::PreloadRecordings(*engine, c, std::vector<float>(16384, 0.0f));
        recorder->delivered.clear();
        QZTest::StderrCapture err;
        ASSERT_TRUE(Run());
        const std::string text = err.Stop();
        EXPECT_NE(text.find("AudioQualityTest started: configuration=5"), std::string::npos);
        EXPECT_EQ(text.find("Delay before first subtest: 500 ms") != std::string::npos, delay == 500);
        EXPECT_EQ(QZTest::Occurrences(text, "Delay before first subtest"), delay == 500 ? 1u : 0u);
        EXPECT_NE(text.find("AudioQualityTest completed: configuration=5, result=0x00000000"), std::string::npos);
        EXPECT_EQ(recorder->Ids(), QZTest::RunIds(5));
    }
}

