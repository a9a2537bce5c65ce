#pragma once
// The cabling of the audio quality test as the program's set-up panel tells it, taken from the
// device table the engine measures from: for every configuration the device it renders on, the
// device it captures from and each route its subtests measure, by the route's name as the subtest
// rows show it and split into the output the signal leaves and the input it enters.
//
// make_skin.py writes the panel's texts ("LABEL_CONFIGURATION_<n>" and, per alternative
// measurement device, "..._DEVICE_<d>") from the description this tool writes; a test checks that
// the committed description is the table's now and that the skin's texts name exactly these routes.

#include "Panel/Engine/TestAppCommon/AQT2ConfigurationProvider.h"

#include <string>
#include <vector>

namespace QZTools {

// The description committed beside make_skin.py.
constexpr const char* kAudioSetupFile = "audio_setup.json";

struct AudioSetupRoute
{
    std::string name;   // as the rows show it: "HP 1/8\" R - AUX 1/8\" R"
    std::string output; // the part before " - ": where the signal leaves
    std::string input;  // the part after it: where it is captured
};

struct AudioSetupConfiguration
{
    std::string renderDevice;  // "the unit", "the measuring interface", or the device's name
    std::string captureDevice;
    std::vector<AudioSetupRoute> routes; // in subtest order, each route once
};

// A configuration's devices and routes (a subtest's route is its name up to ": ").
AudioSetupConfiguration DescribeAudioSetup(const QZ::AQT2::Configuration& configuration);

// The description of a whole device table as JSON text: "configurations", the default list, and
// "alternativeDevices", one list per alternative measurement device.
std::string AudioSetupDescription(const QZ::AQT2::ConfigurationProvider::DeviceTable& table);

} // namespace QZTools
