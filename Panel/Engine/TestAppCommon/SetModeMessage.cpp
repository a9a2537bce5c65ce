/*
 * Builds the mode message: the common header from the device address, carrying kMessageID and a
 * one-byte payload length, and then the mode byte appended when serialised. Create returns the
 * framed form.
 */
#include "Panel/Engine/TestAppCommon/SetModeMessage.h"

namespace QZ {
namespace VK20 {

SetModeMessage::SetModeMessage(const MidiDeviceAddress& address, signed char mode)
    : CommonMIDIHeader(address.manufacturerID, address.deviceID, address.productID)
    , mMode(mode)
{
    SetMessageID(kMessageID);
    // The length of 1 matches the single byte Serialize appends after the header.
    SetPayloadLength(1);
}

void SetModeMessage::Serialize(IArray<signed char>& out) const
{
    CommonMIDIHeader::Serialize(out);
    out.Append(mMode);
}

MidiMessage SetModeMessage::Create(const MidiDeviceAddress& address, signed char mode)
{
    return SetModeMessage(address, mode).ToMidiMessage();
}

} // namespace VK20
} // namespace QZ
