// The unit's table of cabling setups.
#include "Panel/Engine/TestAppCommon/AQT2Configuration.h"

#include <string>

namespace QZ {
namespace AQT2 {

namespace {

constexpr AudioType kDeviceType = kAudioTypeALSA; // type code 6
constexpr double kAQT2ConfigurationSampleRate = 44100.0;
constexpr std::int32_t kBufferSize = 256;
// Every description of the table gets both band-limit flags, so each measurement is limited to 20
// Hz .. 20 kHz; none asks for A-weighting or a forced new recording.
constexpr std::int32_t kTableFlags = kFlagLowPass20k | kFlagHighPass20;
// Must exceed the largest configuration number in kRoutes, which is 9, or AddRoute indexes past
// the list.
constexpr int kConfigurationCount = 10;

// One measured route and its limits (dB).
struct Route
{
    // Position in the configuration list. Two rows share 8 and two share 9, so those
    // configurations hold ten descriptions each while 0..7 hold five.
    int configuration;
    const char* text;
    std::int32_t renderChannel;
    std::int32_t captureChannel;
    // The sine level used by the signal and THD+N descriptions; the noise description renders
    // kSilenceLevelDb instead.
    double level;
    double noiseMax;
    double min20, max20;
    double min1k, max1k;
    double min20k, max20k;
};

const Route kRoutes[] = {
    {0, "BOOTH L XLR - MIC 1 XLR", 0, 0, -18.0, -75.0, -31.0, -25.0, -14.0, -8.0, -17.0, -11.0},
    {1, "BOOTH R XLR - MIC 2 XLR", 1, 1, -18.0, -75.0, -31.0, -25.0, -13.5, -7.5, -16.0, -10.0},
    {2, "HP 1/4\" L - MIC 1 TS", 2, 0, -18.0, -70.0, -28.0, -22.0, -10.0, -4.0, -13.0, -7.0},
    {3, "HP 1/4\" R - MIC 2 TS", 3, 1, -18.0, -70.0, -28.0, -22.0, -10.0, -4.0, -13.0, -7.0},
    {4, "HP 1/8\" L - MIC 1 TS", 2, 0, -18.0, -70.0, -28.0, -22.0, -10.0, -4.0, -13.0, -7.0},
    {5, "HP 1/8\" R - MIC 2 TS", 3, 1, -18.0, -70.0, -28.0, -22.0, -10.0, -4.0, -13.0, -7.0},
    {6, "HP 1/8\" L - AUX 1/8\" L", 2, 0, -12.0, -90.0, -14.5, -8.5, -13.5, -7.5, -14.5, -8.5},
    {7, "HP 1/8\" R - AUX 1/8\" R", 3, 1, -12.0, -90.0, -16.0, -10.0, -14.0, -8.0, -16.0, -10.0},
    {8, "MASTER L XLR - R-Span Nine INPUT 1 TS", 0, 0, -6.0, -90.0, -9.0, -3.0, -6.0, -0.0, -9.0, -3.0},
    {8, "MASTER R XLR - R-Span Nine INPUT 2 TS", 1, 1, -6.0, -90.0, -9.0, -3.0, -6.0, -0.0, -9.0, -3.0},
    {9, "MASTER L RCA - R-Span Nine INPUT 1 TS", 0, 0, -6.0, -70.0, -13.0, -7.0, -10.0, -4.0, -13.0, -7.0},
    {9, "MASTER R RCA - R-Span Nine INPUT 2 TS", 1, 1, -6.0, -70.0, -13.0, -7.0, -10.0, -4.0, -13.0, -7.0},
};

// The noise description's signal and limits.
constexpr double kSilenceLevelDb = -200.0;
// The noise minimum equals the silence render level, so route.noiseMax is the limit each route
// sets for noise.
constexpr double kNoiseMin = -200.0;
constexpr double kTHDNFrequency = 1000.0;
constexpr double kTHDNMin = 0.0;
constexpr double kTHDNMax = 0.05;

// The name is the route text plus the suffix, and the channels come from the route. Switch, level,
// frequency and limits come from the arguments, and the flags are the table's for every
// description.
SubtestDescription Describe(const Route& route, const char* suffix, std::int32_t kind, std::int32_t renderSwitch,
    double level, double frequency, double minValue, double maxValue)
{
    SubtestDescription d;
    d.name = String((std::string(route.text) + suffix).c_str());
    d.kind = kind;
    d.signal.renderChannel = route.renderChannel;
    d.signal.captureChannel = route.captureChannel;
    d.signal.renderSwitch = renderSwitch;
    d.signal.renderLevelDb = level;
    d.signal.frequency = frequency;
    d.minValue = minValue;
    d.maxValue = maxValue;
    d.flags = kTableFlags;
    return d;
}

void AddRoute(Configuration& c, const Route& r)
{
    // Five descriptions per route in a fixed order: noise with render switch 0, sines at 20 Hz, 1
    // kHz and 20 kHz, then THD+N at 1 kHz. Stored limit keys number subtests by this position, so
    // reordering makes stored values apply to other subtests.
    c.subtests.push_back(Describe(r, ": Noise, dB", kKindNoiseFloor, 0, kSilenceLevelDb, 0.0, kNoiseMin, r.noiseMax));
    c.subtests.push_back(Describe(r, ": Signal@20Hz, dB", kKindSignalLevel, 1, r.level, 20.0, r.min20, r.max20));
    c.subtests.push_back(Describe(r, ": Signal@1kHz, dB", kKindSignalLevel, 1, r.level, 1000.0, r.min1k, r.max1k));
    c.subtests.push_back(Describe(r, ": Signal@20kHz, dB", kKindSignalLevel, 1, r.level, 20000.0, r.min20k, r.max20k));
    c.subtests.push_back(Describe(r, ": THDN, %", kKindTHDN, 1, r.level, kTHDNFrequency, kTHDNMin, kTHDNMax));
}

} // namespace

std::vector<Configuration> MakeXQ36Configurations()
{
    // Both devices are found by name pattern with the same device type.
    const AudioDeviceID unit(String(XQ36TableSettings::kUnitDevicePattern), kDeviceType);
    const AudioDeviceID meter(String(XQ36TableSettings::kMeasuringInterfacePattern), kDeviceType);
    std::vector<Configuration> list(kConfigurationCount);
    for (int i = 0; i < kConfigurationCount; ++i)
    {
        Configuration& c = list[static_cast<std::size_t>(i)];
        // Configurations 0..7 capture on the unit itself and 8 and 9 on the measuring interface;
        // all of them render on the unit.
        c.inputDevice = i < 8 ? unit : meter;
        c.outputDevice = unit;
        c.sampleRate = kAQT2ConfigurationSampleRate;
        c.bufferSize = kBufferSize;
        c.delayBeforeFirstSubtestMs = 0;
    }
    // Rows are appended in table order, so rows sharing a configuration keep their order: left
    // route first, then right.
    for (const Route& route : kRoutes)
        AddRoute(list[static_cast<std::size_t>(route.configuration)], route);
    return list;
}

} // namespace AQT2
} // namespace QZ
