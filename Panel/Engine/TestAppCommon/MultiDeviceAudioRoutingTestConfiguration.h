#pragma once
// What the multi-device routing test routes: the devices taking part (regular expressions matched
// against device names, or the sine generator's id), which device channel each routing input and
// output is bound to, and the sample rates, sine frequencies and levels the operator may choose.
// The unit's device view builds the XQ36 one and hands it to its multi-device routing view.

#include "QZFramework/MidiAndAudio/Audio/AudioIODevice.h"

#include <cstdint>
#include <vector>

namespace QZ {

struct MultiDeviceAudioRoutingTestConfiguration
{
    struct ChannelBinding
    {
        std::uint32_t deviceIndex = 0; // into devices
        std::int32_t channelIndex = 0; // capture channel (inputs), render channel (outputs); 0 for the generator
    };

    std::vector<AudioDeviceID> devices;
    std::vector<ChannelBinding> inputs;  // matrix rows
    std::vector<ChannelBinding> outputs; // matrix columns
    std::vector<double> sineWaveFrequencies;
    double defaultSineWaveFrequency = 0.0;
    std::vector<double> sineWaveLevels;
    double defaultSineWaveLevel = 0.0;
    std::vector<double> sampleRates; // the first is selected initially
};

// The device id that stands for the sine generator in a device list: "VIRTUAL_INPUT_DEVICE_GENERATOR",
// type code 0. Made once, on first use.
const AudioDeviceID& GetGeneratorDeviceId();

// The routing between the unit's own audio interface and its USB audio gadget, with the generator
// as device 0: 5 inputs, 6 outputs.
MultiDeviceAudioRoutingTestConfiguration MakeXQ36MultiDeviceAudioRoutingTestConfiguration();

} // namespace QZ
