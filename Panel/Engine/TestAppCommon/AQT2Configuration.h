#pragma once
// The records of the automatic audio quality test and the unit's table of cabling setups. A
// configuration names the capture and render devices, the stream format and the ordered subtests
// measured through that cabling; a subtest description carries its signal, its pass limits and its
// conditioning flags. The configuration provider holds the table; the engine, the subtests and the
// recording acquisition read copies of it.

#include "QZFramework/MidiAndAudio/Audio/AudioIODevice.h"
#include "QZFramework/Utilities/Storage/StringT.h"

#include <cstdint>
#include <vector>

namespace QZ {
namespace AQT2 {

using String = StringT<char, unsigned short>;

// What is rendered and where it is captured: the request, the key of the cache of recordings.
struct SignalParameters
{
    std::int32_t renderChannel = 0;
    std::int32_t captureChannel = 0;
    std::int32_t renderSwitch = 0; // 0 silence, 1 a sine of renderLevelDb and frequency
    double renderLevelDb = 0.0;
    double frequency = 0.0;
};

// The subtest kinds.
enum SubtestKind : std::int32_t
{
    kKindNoiseFloor = 0,
    kKindSignalLevel = 1,
    kKindSNR = 2,
    kKindTHDN = 3,
};

// Bits of SubtestDescription::flags.
enum SubtestFlags : std::int32_t
{
    kFlagFailureMessages = 1, // the views collect the failure messages
    kFlagForceNewRecording = 2,
    kFlagLowPass20k = 4,
    kFlagHighPass20 = 8,
    kFlagAWeighting = 16,
};

struct SubtestDescription
{
    String name;
    std::int32_t kind = kKindNoiseFloor;
    SignalParameters signal;
    double minValue = 0.0; // both limits pass themselves
    double maxValue = 0.0;
    std::int32_t flags = 0;
    String messageAboveMax;
    String messageBelowMin;
};

struct Configuration
{
    // Names are regular expressions searched in the devices' names.
    AudioDeviceID inputDevice{String(), static_cast<AudioType>(0)};
    AudioDeviceID outputDevice{String(), static_cast<AudioType>(0)};
    double sampleRate = 44100.0;
    std::int32_t bufferSize = 256;
    std::int32_t delayBeforeFirstSubtestMs = 0;
    std::vector<SubtestDescription> subtests;
};

// The unit's ten configurations with the table's limits (five descriptions per measured route:
// noise, signal at 20 Hz, 1 kHz and 20 kHz, THD+N).
std::vector<Configuration> MakeXQ36Configurations();

// Provider settings that come with the unit's table, and the names of its two devices (regular
// expressions searched in the devices' names).
struct XQ36TableSettings
{
    static constexpr const char* kUnitDevicePattern = "XQ36.*Direct hardware device without any conversions";
    static constexpr const char* kMeasuringInterfacePattern =
        "R-Span Nine.*Direct hardware device without any conversions";
    static constexpr bool kStartStreamingOnShow = false;
    static constexpr bool kRecordingEnabled = true;
    // The recordings' parent is the temporary folder the environment names (/tmp on the board).
};

} // namespace AQT2
} // namespace QZ
