#pragma once
// Where a device system-exclusive message goes: the unit's manufacturer id, device id and product
// id as its required-port entry knows them, and the RGB LED settings the LED messages and the LED
// calibration read. Every message builder of the unit's processors takes its header fields from
// one of these.

#include "Panel/Engine/TestAppCommon/MidiManager.h"
#include "QZFramework/MidiAndAudio/Midi/MidiMessage.h"

#include <cstdint>

namespace QZ {

struct MidiDeviceAddress
{
    MidiByteArray manufacturerID;
    signed char deviceID = 0;
    signed char productID = 0;
    // Message id of the RGB LED message; negative selects the default id 3.
    std::int32_t rgbLEDMessageID = -1;
    // 1: the RGB LED message carries a channel byte (and calibration entries are 5 bytes).
    signed char rgbLEDHasChannel = 0;
    // 1: the device speaks the SD52 form of the LED calibration.
    signed char sd52Calibration = 0;

    // The entry's ids; its three RGB LED bytes in order, the first read as a signed byte and
    // widened (the entry's default 255 becomes -1).
    static MidiDeviceAddress FromPortProperties(const MidiPortProperties& properties);
};

} // namespace QZ
