// The generator's device id and the XQ36 routing configuration table.

#include "Panel/Engine/TestAppCommon/MultiDeviceAudioRoutingTestConfiguration.h"

namespace QZ {

namespace {

const char* const kGeneratorName = "VIRTUAL_INPUT_DEVICE_GENERATOR";
// Regular expressions over device names: ".*" lets any text sit between the device name and the
// suffix, so each entry picks the direct hardware device of the unit or of the gadget.
const char* const kUnitPattern = "XQ36.*Direct hardware device without any conversions";
const char* const kGadgetPattern = "UAC2_Gadget.*Direct hardware device without any conversions";

const double kFrequencies[] = {20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000};
const double kLevels[] = {0, -3, -6, -12, -18, -24, -36, -48, -200};
constexpr double kDefaultFrequency = 1000.0;
constexpr double kDefaultLevel = 0.0;
constexpr double kMultiDeviceAudioRoutingTestConfigurationSampleRate = 44100.0;

// (device, channel) pairs: the generator, then capture channels 0 and 1 of the unit and the gadget.
const MultiDeviceAudioRoutingTestConfiguration::ChannelBinding kInputs[] = {{0, 0}, {1, 0}, {1, 1}, {2, 0}, {2, 1}};
// Render channels 0 to 3 of the unit, then 0 and 1 of the gadget.
const MultiDeviceAudioRoutingTestConfiguration::ChannelBinding kOutputs[] = {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {2, 0}, {2, 1}};

} // namespace

// The id is allocated once and never deleted, so the returned reference stays valid for the whole
// process, also while other statics are being destroyed; initialisation of the local static is
// thread-safe.
const AudioDeviceID& GetGeneratorDeviceId()
{
    static const AudioDeviceID* const id =
        new AudioDeviceID(StringT<char, unsigned short>(kGeneratorName), static_cast<AudioType>(0));
    return *id;
}

MultiDeviceAudioRoutingTestConfiguration MakeXQ36MultiDeviceAudioRoutingTestConfiguration()
{
    MultiDeviceAudioRoutingTestConfiguration configuration;
    // This order fixes the device indices that kInputs and kOutputs use: 0 the generator, 1 the
    // unit, 2 the gadget. Reordering here silently rebinds every routing row and column.
    configuration.devices = {
        GetGeneratorDeviceId(),
        AudioDeviceID(StringT<char, unsigned short>(kUnitPattern), kAudioTypeALSA),
        AudioDeviceID(StringT<char, unsigned short>(kGadgetPattern), kAudioTypeALSA),
    };
    configuration.inputs.assign(std::begin(kInputs), std::end(kInputs));
    configuration.outputs.assign(std::begin(kOutputs), std::end(kOutputs));
    configuration.sineWaveFrequencies.assign(std::begin(kFrequencies), std::end(kFrequencies));
    configuration.defaultSineWaveFrequency = kDefaultFrequency;
    configuration.sineWaveLevels.assign(std::begin(kLevels), std::end(kLevels));
    configuration.defaultSineWaveLevel = kDefaultLevel;
    // A single rate, so it is both the only choice and the initially selected one.
    configuration.sampleRates = {kMultiDeviceAudioRoutingTestConfigurationSampleRate};
    return configuration;
}

} // namespace QZ
