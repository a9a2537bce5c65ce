// The simulated bench as a measuring instrument: its documented figures measured independently
// (a DFT of the captured stream, the band-limiting filters of the quality test), its default
// cabling against the unit's quality limits, each fault showing where it should, its latency,
// and its cards' contract.

#include "Simulation/Unit/Audio/SimulatedAudioBench.h"

#include "Panel/Engine/TestAppCommon/AQT2BandLimitingFilter.h"
#include "QZFramework/MidiAndAudio/Audio/JuceAudioDevice.h"
#include "tests/Panel/Engine/TestAppCommon/ToneMeasurement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using QZSim::SimulatedAudioBench;
using QZSim::SimulatedAudioRoute;

namespace {

constexpr double kRate = 44100.0;
constexpr int kPeriod = 256;
// Long enough for the slowest corner of the cablings (a 3 Hz high-pass, 53 ms) to forget
// the tone's start: the documented figures are the steady state's.
constexpr int kSettleFrames = 128 * kPeriod;
constexpr int kWindow = 44100; // whole cycles of 20 Hz, 1 kHz and 20 kHz

// Renders a sine on one channel of one device and records one channel of another (or the same).
struct Rig : QZ::AudioIODeviceCallback
{
    void ProcessAudioIO(const float* const* inputs, int numInputs, float* const* outputs, int numOutputs,
        int numSamples) override
    {
        for (int c = 0; c < numOutputs; ++c)
            for (int i = 0; i < numSamples; ++i)
                outputs[c][i] = c == renderChannel ? static_cast<float>(amplitude * std::sin(phaseStep * static_cast<double>(rendered + i))) : 0.0f;
        rendered += numSamples;
        if (captureChannel < numInputs)
            recorded.insert(recorded.end(), inputs[captureChannel], inputs[captureChannel] + numSamples);
    }
    void OnAudioDeviceStarting() override {}
    void OnAudioDeviceStopped() override {}
    void OnAudioDeviceError(const QZ::String&) override {}

    double amplitude = 0.0;
    double phaseStep = 0.0;
    int renderChannel = -1;
    int captureChannel = 99;
    long rendered = 0;
    std::vector<float> recorded;
};

class BenchMeasurement : public ::testing::Test
{
public:
    BenchMeasurement()
        : bench(QZSim::InstallSimulatedAudio(SimulatedAudioBench::Clock::Pumped))
    {
    }

    static std::unique_ptr<QZ::AudioIODevice> Open(JuceAudioIODeviceType& type, const char* card, std::uint64_t inputs,
        std::uint64_t outputs)
    {
        std::unique_ptr<QZ::AudioIODevice> device(type.CreateDevice(QZ::AudioDeviceID(QZ::String(card), QZ::kAudioTypeALSA)));
        EXPECT_TRUE(device);
        EXPECT_TRUE(device->Open(inputs, outputs, kRate, kPeriod).IsEmpty());
        return device;
    }

    // kWindow captured frames of captureCard's channel while renderCard plays a sine of levelDb
    // (no sine below -300) at frequency on renderChannel, after the filters have settled.
    std::vector<float> Capture(const char* renderCard, int renderChannel, const char* captureCard, int captureChannel,
        double levelDb, double frequency)
    {
        JuceAudioIODeviceType type;
        Rig render;
        Rig capture;
        render.amplitude = levelDb > -300.0 ? std::pow(10.0, levelDb / 20.0) : 0.0;
        render.phaseStep = 2.0 * 3.14159265358979323846 * frequency / kRate;
        render.renderChannel = renderChannel;
        const bool same = std::string(renderCard) == captureCard;
        Rig& capturing = same ? render : capture;
        capturing.captureChannel = captureChannel;
        std::unique_ptr<QZ::AudioIODevice> renderer = Open(type, renderCard, same ? 0xFF : 0, 0xF);
        std::unique_ptr<QZ::AudioIODevice> capturer = same ? nullptr : Open(type, captureCard, 0xFF, 0);
        renderer->Start(&render);
        if (capturer)
            capturer->Start(&capture);
        bench->Pump((kSettleFrames + kWindow) / kPeriod + 1);
        renderer->Stop();
        if (capturer)
            capturer->Stop();
        return std::vector<float>(capturing.recorded.begin() + kSettleFrames, capturing.recorded.begin() + kSettleFrames + kWindow);
    }

    std::shared_ptr<SimulatedAudioBench> bench;
};

double Rms(const std::vector<double>& x)
{
    double sum = 0.0;
    for (double v : x)
        sum += v * v;
    return std::sqrt(sum / static_cast<double>(x.size()));
}

// THD+N in percent, full band: what is left once the fundamental (a least-squares sine at the
// frequency over whole cycles) and the mean are taken away, against the fundamental's RMS.
double ThdPlusNPercent(const std::vector<float>& x, double frequency)
{
    const double pi = 3.14159265358979323846;
    const std::size_t n = x.size();
    double re = 0, im = 0, mean = 0;
    for (std::size_t i = 0; i < n; ++i)
    {
        re += x[i] * std::cos(2 * pi * frequency * static_cast<double>(i) / kRate);
        im += x[i] * std::sin(2 * pi * frequency * static_cast<double>(i) / kRate);
        mean += x[i];
    }
    re *= 2.0 / static_cast<double>(n);
    im *= 2.0 / static_cast<double>(n);
    mean /= static_cast<double>(n);
    std::vector<double> residual(n);
    for (std::size_t i = 0; i < n; ++i)
        residual[i] = x[i] - mean - re * std::cos(2 * pi * frequency * static_cast<double>(i) / kRate) -
            im * std::sin(2 * pi * frequency * static_cast<double>(i) / kRate);
    return 100.0 * Rms(residual) / (std::sqrt(re * re + im * im) / std::sqrt(2.0));
}

// The capture after the quality test's 20 Hz .. 20 kHz conditioning, the filters' own start
// (kConditioningStart frames) left out.
constexpr std::size_t kConditioningStart = 4096;

std::vector<double> BandLimited(const std::vector<float>& x)
{
    std::vector<float> y(x);
    QZ::AQT2::BandLimitingFilter band(1, kRate);
    band.SetHighPass(20);
    band.SetLowPass(20000);
    float* channels[] = {y.data()};
    band.Process(channels, 1, 0, static_cast<int>(y.size()));
    return std::vector<double>(y.begin() + kConditioningStart, y.end());
}

// Noise in dB (RMS against full scale) within 20 Hz .. 20 kHz, as the quality test limits it.
double BandLimitedNoiseDb(const std::vector<float>& x)
{
    return 20.0 * std::log10(Rms(BandLimited(x)));
}

// A tone's peak level in dBFS as the quality test measures it, after the band-limit conditioning
// (over whole periods of the tone, so that the DFT sees no leakage at 20 Hz).
double ConditionedLevelDb(const std::vector<float>& x, double frequency)
{
    const std::vector<double> y = BandLimited(x);
    const double periods = std::floor(static_cast<double>(y.size()) * frequency / kRate);
    const auto length = static_cast<std::size_t>(std::lround(periods * kRate / frequency));
    return QZTest::ToDb(QZTest::ToneAmplitude(y, frequency, kRate, 0, std::min(length, y.size())));
}

double LevelDb(const std::vector<float>& x, double frequency)
{
    return QZTest::ToDb(QZTest::ToneAmplitude(x, frequency, kRate, 0, x.size()));
}

TEST_F(BenchMeasurement, ARouteYieldsItsDocumentedFigures)
{
    struct Case
    {
        std::size_t route;
        double levelDb;
        double frequency;
    };
    const std::vector<SimulatedAudioRoute> routes = SimulatedAudioBench::DefaultRoutes();
    for (const Case& c : {Case{0, -18.0, 1000.0}, Case{0, -18.0, 20.0}, Case{2, -18.0, 1000.0}, Case{4, -6.0, 1000.0},
             Case{4, -6.0, 20000.0}})
    {
        const SimulatedAudioRoute& route = routes[c.route];
        SCOPED_TRACE("route " + std::to_string(c.route) + " at " + std::to_string(c.frequency) + " Hz");
        bench->SetRoutes({route}); // alone, so that its noise is all there is
        const SimulatedAudioRoute::Figures expected = route.ExpectedFigures(c.levelDb, c.frequency, kRate);
        const std::vector<float> tone = Capture(route.fromDevice.c_str(), route.fromChannel, route.toDevice.c_str(),
            route.toChannel, c.levelDb, c.frequency);
        EXPECT_NEAR(LevelDb(tone, c.frequency), expected.peakLevelDb, 0.01);
        if (c.frequency == 1000.0)
        {
            EXPECT_NEAR(ThdPlusNPercent(tone, c.frequency), expected.thdPlusNPercent, 0.01 * expected.thdPlusNPercent);
            const std::vector<float> silence = Capture(route.fromDevice.c_str(), route.fromChannel, route.toDevice.c_str(),
                route.toChannel, -400.0, c.frequency);
            const double noiseRms = Rms(std::vector<double>(silence.begin(), silence.end()));
            const double snr = 20.0 * std::log10(std::pow(10.0, expected.peakLevelDb / 20.0) / std::sqrt(2.0) / noiseRms);
            EXPECT_NEAR(snr, expected.snrDb, 0.05);
        }
    }
}

TEST_F(BenchMeasurement, TheDefaultCablingPassesTheUnitsQualityLimitsWithMargin)
{
    struct Limits
    {
        const char* what;
        std::vector<SimulatedAudioRoute> (*cabling)();
        int renderChannel;
        const char* captureCard;
        int captureChannel;
        double levelDb;
        double noiseMax;
        double min20, max20, min1k, max1k, min20k, max20k;
    };
    const char* unit = QZSim::kUnitCardName;
    const char* meter = QZSim::kMeasuringInterfaceName;
    const auto plain = &SimulatedAudioBench::DefaultRoutes;
    const auto aux = &SimulatedAudioBench::AuxiliaryRoutes;
    const auto rca = &SimulatedAudioBench::MasterRcaRoutes;
    const Limits table[] = {
        {"booth L - mic 1", plain, 0, unit, 0, -18.0, -75.0, -31.0, -25.0, -14.0, -8.0, -17.0, -11.0},
        {"booth R - mic 2", plain, 1, unit, 1, -18.0, -75.0, -31.0, -25.0, -13.5, -7.5, -16.0, -10.0},
        {"headphones L - mic 1", plain, 2, unit, 0, -18.0, -70.0, -28.0, -22.0, -10.0, -4.0, -13.0, -7.0},
        {"headphones R - mic 2", plain, 3, unit, 1, -18.0, -70.0, -28.0, -22.0, -10.0, -4.0, -13.0, -7.0},
        {"headphones L - aux L", aux, 2, unit, 0, -12.0, -90.0, -14.5, -8.5, -13.5, -7.5, -14.5, -8.5},
        {"headphones R - aux R", aux, 3, unit, 1, -12.0, -90.0, -16.0, -10.0, -14.0, -8.0, -16.0, -10.0},
        {"master L XLR - meter 1", plain, 0, meter, 0, -6.0, -90.0, -9.0, -3.0, -6.0, -0.0, -9.0, -3.0},
        {"master R XLR - meter 2", plain, 1, meter, 1, -6.0, -90.0, -9.0, -3.0, -6.0, -0.0, -9.0, -3.0},
        {"master L RCA - meter 1", rca, 0, meter, 0, -6.0, -70.0, -13.0, -7.0, -10.0, -4.0, -13.0, -7.0},
        {"master R RCA - meter 2", rca, 1, meter, 1, -6.0, -70.0, -13.0, -7.0, -10.0, -4.0, -13.0, -7.0},
    };
    constexpr double kMargin = 0.5;
    for (const Limits& l : table)
    {
        SCOPED_TRACE(l.what);
        bench->SetRoutes(l.cabling());
        const double bands[3][3] = {{20.0, l.min20, l.max20}, {1000.0, l.min1k, l.max1k}, {20000.0, l.min20k, l.max20k}};
        for (const auto& band : bands)
        {
            const double level = ConditionedLevelDb(
                Capture(unit, l.renderChannel, l.captureCard, l.captureChannel, l.levelDb, band[0]), band[0]);
            EXPECT_GE(level, band[1] + kMargin) << band[0] << " Hz";
            EXPECT_LE(level, band[2] - kMargin) << band[0] << " Hz";
        }
        EXPECT_LE(BandLimitedNoiseDb(Capture(unit, l.renderChannel, l.captureCard, l.captureChannel, -400.0, 1000.0)),
            l.noiseMax - 10.0);
        EXPECT_LE(ThdPlusNPercent(Capture(unit, l.renderChannel, l.captureCard, l.captureChannel, l.levelDb, 1000.0), 1000.0),
            0.05 / 2.0);
    }
}

TEST_F(BenchMeasurement, EachFaultShowsOnItsOwnMeasurement)
{
    const char* unit = QZSim::kUnitCardName;
    // a dead cable: no level, but the noise stays what it was
    bench->SetRouteDead(0, true);
    EXPECT_LT(LevelDb(Capture(unit, 0, unit, 0, -18.0, 1000.0), 1000.0), -90.0);
    EXPECT_LE(BandLimitedNoiseDb(Capture(unit, 0, unit, 0, -400.0, 1000.0)), -90.0);
    bench->SetRouteDead(0, false);
    // crossed cables: the left output arrives on the right input
    bench->SwapRoutes(0, 1);
    EXPECT_LT(LevelDb(Capture(unit, 0, unit, 0, -18.0, 1000.0), 1000.0), -90.0);
    EXPECT_NEAR(LevelDb(Capture(unit, 0, unit, 1, -18.0, 1000.0), 1000.0), -11.0, 0.1);
    bench->SwapRoutes(0, 1);
    // too loud: clipped at full scale, far from clean
    const std::vector<float> loud = Capture(unit, 2, unit, 0, 0.0, 1000.0);
    const float peak = *std::max_element(loud.begin(), loud.end());
    EXPECT_EQ(peak, 1.0f);
    EXPECT_GE(*std::min_element(loud.begin(), loud.end()), -1.0f);
    EXPECT_GT(ThdPlusNPercent(loud, 1000.0), 1.0);
}

TEST_F(BenchMeasurement, ARenderedFrameReturnsItsDelayAndOnePeriodLater)
{
    SimulatedAudioRoute cable;
    cable.fromDevice = cable.toDevice = QZSim::kGadgetCardName;
    cable.delayFrames = 100;
    bench->SetRoutes({cable});
    JuceAudioIODeviceType type;
    std::unique_ptr<QZ::AudioIODevice> device = Open(type, QZSim::kGadgetCardName, 0x3, 0x3);
    struct Impulse : Rig
    {
        void ProcessAudioIO(const float* const* inputs, int numInputs, float* const* outputs, int numOutputs,
            int numSamples) override
        {
            for (int c = 0; c < numOutputs; ++c)
                std::fill(outputs[c], outputs[c] + numSamples, 0.0f);
            if (rendered == 0)
                outputs[0][0] = 0.5f;
            rendered += numSamples;
            recorded.insert(recorded.end(), inputs[0], inputs[0] + numSamples);
            (void)numInputs;
        }
    } impulse;
    device->Start(&impulse);
    bench->Pump(4);
    device->Stop();
    const auto at = std::find(impulse.recorded.begin(), impulse.recorded.end(), 0.5f) - impulse.recorded.begin();
    EXPECT_EQ(at, kPeriod + 100);
    EXPECT_EQ(bench->GetDeliveredPeriods(QZSim::kGadgetCardName), 4);
    EXPECT_EQ(bench->GetClockFrames(), 4 * kPeriod);
}

TEST_F(BenchMeasurement, CardsKeepTheToolkitDevicesContract)
{
    struct Order : Rig
    {
        void ProcessAudioIO(const float* const* i, int ni, float* const* o, int no, int n) override
        {
            events += installedYet ? "p" : "?";
            Rig::ProcessAudioIO(i, ni, o, no, n);
        }
        void OnAudioDeviceStarting() override { events += "s"; }
        void OnAudioDeviceStopped() override { events += "x"; }
        std::string events;
        bool installedYet = true;
    } order;
    JuceAudioIODeviceType type;
    std::unique_ptr<QZ::AudioIODevice> device = Open(type, QZSim::kUnitCardName, 0x3, 0xF);
    device->Start(&order);
    EXPECT_TRUE(device->IsPlaying());
    bench->Pump(2);
    device->Stop();
    EXPECT_FALSE(device->IsPlaying());
    bench->Pump(2); // nothing after Stop
    EXPECT_EQ(order.events, "sppx");
    EXPECT_FALSE(QZSim::InstallSimulatedAudio(SimulatedAudioBench::Clock::RealTime)->Pump(1));
}

} // namespace
