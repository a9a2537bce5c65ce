#pragma once
// What the RGB LED calibration page needs to know of the control surface: the encoder messages
// that step a value (control change 5 on channel nibble 15: a value above 63 is value - 128 steps
// down, 63 or less that many steps up), which control pictures which RGB LED and which captured
// note selects it, the messages that switch all LEDs off, and whether the data is stored before
// the brightness changes. One configuration per process, built on the first call (once, also when
// threads call at the same time) and never changed; every accessor but the flag hands out a copy.

#include "QZFramework/MidiAndAudio/Midi/MidiMessage.h"
#include "QZFramework/Utilities/Storage/QZArray.h"
#include "QZFramework/Utilities/Storage/StringT.h"

#include <cstdint>
#include <vector>

namespace QZ {

// One RGB LED of the page: a note on of its note on its channel (any velocity) selects it; its
// channel and LED number name its calibration entry.
struct RGBLEDSelectionMapping
{
    signed char mChannel = 0;
    signed char mLEDNumber = 0;
    // Prefixes of the captured messages that select this LED.
    Array<MidiMessage> mSelectMessages;
    // Group control name, "/", control name.
    StringT<char, unsigned short> mControlPath;

    // The one select message is the note-on status and the note, without velocity.
    static RGBLEDSelectionMapping Create(int ledNumber, int note, int channel, const char* controlPath);
};

class RGBLEDCalibrationConfiguration
{
public:
    MidiMessage GetIncreaseMessagePrefix() const { return mIncreaseMessagePrefix; }
    MidiMessage GetDecreaseMessagePrefix() const { return mDecreaseMessagePrefix; }
    std::vector<RGBLEDSelectionMapping> GetSelectionMappings() const { return mSelectionMappings; }
    Array<MidiMessage> GetAllLEDsOffMessages() const { return mAllLEDsOffMessages; }
    std::int32_t GetStoreOnBrightnessChange() const { return mStoreOnBrightnessChange; }

private:
    friend const RGBLEDCalibrationConfiguration& GetRGBLEDCalibrationConfiguration();
    RGBLEDCalibrationConfiguration();

    MidiMessage mIncreaseMessagePrefix;
    MidiMessage mDecreaseMessagePrefix;
    std::vector<RGBLEDSelectionMapping> mSelectionMappings;
    Array<MidiMessage> mAllLEDsOffMessages;
    std::int32_t mStoreOnBrightnessChange = 1;
};

const RGBLEDCalibrationConfiguration& GetRGBLEDCalibrationConfiguration();

} // namespace QZ
