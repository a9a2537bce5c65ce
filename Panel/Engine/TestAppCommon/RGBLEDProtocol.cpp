/*
 * Builds the single set-RGB-LED system-exclusive message from a device address.
 * CreateSetRGBLEDMessage fills a SetRGBLEDMessage, whose constructor takes the header fields,
 * message id and channel-byte setting from the address, and whose Serialize appends the payload
 * after the header. The ARGB overload only splits the colour and forwards.
 */
#include "Panel/Engine/TestAppCommon/RGBLEDProtocol.h"

#include "QZFramework/ObjectBase/Assertion.h"

#include <cstring>

namespace QZ {

namespace {
constexpr std::uint32_t kPayloadWithChannel = 5;
constexpr std::uint32_t kPayloadWithoutChannel = 4;
} // namespace

SetRGBLEDMessage::SetRGBLEDMessage(const MidiDeviceAddress& address, signed char channel, signed char ledNumber,
    signed char red, signed char green, signed char blue)
    : CommonMIDIHeader(address.manufacturerID, address.deviceID, address.productID)
    , mHasChannel(address.rgbLEDHasChannel)
    , mChannel(channel)
    , mLEDNumber(ledNumber)
    , mRed(red)
    , mGreen(green)
    , mBlue(blue)
{
    // A negative message id in the address selects the default 3; a value of 0 or more is used in
    // its low byte.
    SetMessageID(address.rgbLEDMessageID >= 0 ? static_cast<signed char>(address.rgbLEDMessageID & 0xFF)
                                              : kDefaultMessageID);
    SetPayloadLength(mHasChannel != 0 ? kPayloadWithChannel : kPayloadWithoutChannel);
}

void SetRGBLEDMessage::Serialize(IArray<signed char>& out) const
{
    CommonMIDIHeader::Serialize(out);
    // One growth of the buffer for the whole payload (the byte buffer grows by one byte per append).
    const signed char payload[] = {mChannel, mLEDNumber, mRed, mGreen, mBlue};
    // The channel is stored first in the array, so skipping one byte drops it: without the channel
    // byte the payload is LED number, red, green, blue.
    const std::uint32_t skip = mHasChannel != 0 ? 0 : 1;
    const std::uint32_t count = sizeof payload - skip;
    const std::uint32_t start = out.GetCount();
    if (out.SetCount(start + count) >= 0)
        std::memcpy(out.GetData() + start, payload + skip, count);
}

MidiMessage RGBLEDProtocol::CreateSetRGBLEDMessage(
    signed char ledNumber, signed char red, signed char green, signed char blue, signed char channel) const
{
    QZ_ASSERT(mAddress.manufacturerID.GetCount() != 0, RGBLEDProtocolSource::kPath,
        RGBLEDProtocolSource::kLineNoManufacturerID);
    return SetRGBLEDMessage(mAddress, channel, ledNumber, red, green, blue).ToMidiMessage();
}

MidiMessage RGBLEDProtocol::CreateSetRGBLEDMessage(signed char ledNumber, std::uint32_t argb, signed char channel) const
{
    // For 0xFF80FF00 the components are 0x80 >> 1 = 64, 0xFF >> 1 = 127 and 0.
    return CreateSetRGBLEDMessage(
        ledNumber, ColorComponent(argb, 0), ColorComponent(argb, 1), ColorComponent(argb, 2), channel);
}

} // namespace QZ
