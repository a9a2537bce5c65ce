/*
 * Fills a device address from a required-port entry: the ids are copied unchanged, and the three
 * trailing bytes, in order, become the LED message id, the channel flag and the SD52 calibration
 * flag.
 */
#include "Panel/Engine/TestAppCommon/MidiDeviceAddress.h"

namespace QZ {

MidiDeviceAddress MidiDeviceAddress::FromPortProperties(const MidiPortProperties& properties)
{
    MidiDeviceAddress address;
    address.manufacturerID = properties.manufacturerID;
    address.deviceID = properties.deviceID;
    address.productID = properties.productID;
    address.rgbLEDMessageID = static_cast<std::int32_t>(properties.trailingByte1);
    address.rgbLEDHasChannel = properties.trailingByte2;
    address.sd52Calibration = properties.trailingByte3;
    return address;
}

} // namespace QZ
