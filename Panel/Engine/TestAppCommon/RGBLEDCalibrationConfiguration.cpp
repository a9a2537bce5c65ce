/*
 * Builds the one RGB LED calibration configuration of the process. It holds the encoder prefixes,
 * a selection mapping for each of the 12 RGB LEDs of both players (24 in all, player 1 first), the
 * all-LEDs-off message and a store flag of 0. GetRGBLEDCalibrationConfiguration keeps it in a
 * function-local static, so the private constructor runs once, on the first call.
 */
#include "Panel/Engine/TestAppCommon/RGBLEDCalibrationConfiguration.h"

#include <string>

namespace QZ {

namespace {

constexpr const char* kEncoderPrefix = "BF05";
constexpr const char* kRGBLEDCalibrationConfigurationAllLEDsOff = "817500";
constexpr int kRGBLEDCalibrationConfigurationNoteOn = 0x90;

constexpr const char* kPlayerGroups[] = {"player1CalibrationGroup", "player2CalibrationGroup"};
constexpr int kPlayerChannels[] = {2, 3};

// The RGB LEDs of one player, in page order; each LED's note is its number.
struct Led
{
    const char* control;
    int number;
};
constexpr Led kPlayerLeds[] = {
    {"button13HotCue", 11},
    {"button14Loop", 12},
    {"button15Roll", 13},
    {"button16Slicer", 14},
    {"pad01", 15},
    {"pad02", 16},
    {"pad03", 17},
    {"pad04", 18},
    {"pad05", 19},
    {"pad06", 20},
    {"pad07", 21},
    {"pad08", 22},
};

} // namespace

// The select message is two bytes, status then note. For channel 2 and note 15 it is 0x92 0x0F, so
// a note on with any velocity after it still matches it as a prefix.
RGBLEDSelectionMapping RGBLEDSelectionMapping::Create(int ledNumber, int note, int channel, const char* controlPath)
{
    RGBLEDSelectionMapping mapping;
    mapping.mChannel = static_cast<signed char>(channel);
    mapping.mLEDNumber = static_cast<signed char>(ledNumber);
    mapping.mSelectMessages.Append(
        MidiMessage(static_cast<signed char>((kRGBLEDCalibrationConfigurationNoteOn | channel) & 0xFF),
            static_cast<signed char>(note)));
    mapping.mControlPath = controlPath;
    return mapping;
}

RGBLEDCalibrationConfiguration::RGBLEDCalibrationConfiguration()
{
    mIncreaseMessagePrefix = MidiMessage::FromHexString(kEncoderPrefix);
    mDecreaseMessagePrefix = MidiMessage::FromHexString(kEncoderPrefix);
    for (std::size_t player = 0; player < 2; ++player) {
        for (const Led& led : kPlayerLeds) {
            // For example, player 0 and pad01 give "player1CalibrationGroup/pad01". Each player's
            // mappings use that player's channel, 2 or 3.
            const std::string path = std::string(kPlayerGroups[player]) + "/" + led.control;
            mSelectionMappings.push_back(
                RGBLEDSelectionMapping::Create(led.number, led.number, kPlayerChannels[player], path.c_str()));
        }
    }
    mAllLEDsOffMessages.Clear();
    mAllLEDsOffMessages.Append(MidiMessage::FromHexString(kRGBLEDCalibrationConfigurationAllLEDsOff));
    mStoreOnBrightnessChange = 0;
}

const RGBLEDCalibrationConfiguration& GetRGBLEDCalibrationConfiguration()
{
    // Built once, also when several threads call first at the same time.
    static const RGBLEDCalibrationConfiguration configuration;
    return configuration;
}

} // namespace QZ
