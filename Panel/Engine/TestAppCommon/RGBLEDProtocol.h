#pragma once
// The RGB LEDs of the control surface (on each player the hot-cue, loop, roll and slicer buttons and
// the eight pads) are set with one system-exclusive message that carries an LED number and three
// 7-bit colour components. QZ::SetRGBLEDMessage is that message; QZ::RGBLEDProtocol builds it from a
// device address (manufacturer, device and product id, message id and channel-byte setting).
//
// Wire form: F0, manufacturer id, device id, product id, message id (3 unless the address names
// another), 00, length (5 with the channel byte, else 4), [channel], LED number, red, green, blue, F7.

#include "Panel/Engine/TestAppCommon/MidiDeviceAddress.h"
#include "Panel/Engine/TestAppCommon/MidiProtocol.h"
#include "QZFramework/MidiAndAudio/Midi/MidiMessage.h"

#include <cstdint>

namespace QZ {

namespace RGBLEDProtocolSource {
constexpr const char* kPath = "Panel/Engine/TestAppCommon/RGBLEDProtocol";
constexpr int kLineNoManufacturerID = 57;
} // namespace RGBLEDProtocolSource

class SetRGBLEDMessage : public CommonMIDIHeader
{
public:
    static constexpr signed char kDefaultMessageID = 3;

    // Header from the address; the message id is the address's when it is 0 or more, else 3.
    SetRGBLEDMessage(const MidiDeviceAddress& address, signed char channel, signed char ledNumber, signed char red,
        signed char green, signed char blue);
    ~SetRGBLEDMessage() override = default;

    void Serialize(IArray<signed char>& out) const override;

private:
    signed char mHasChannel;
    signed char mChannel;
    signed char mLEDNumber;
    signed char mRed;
    signed char mGreen;
    signed char mBlue;
};

class RGBLEDProtocol
{
public:
    // An address with an empty manufacturer id: set one before building messages.
    RGBLEDProtocol() = default;
    explicit RGBLEDProtocol(const MidiDeviceAddress& address) : mAddress(address) {}
    RGBLEDProtocol& operator=(const MidiDeviceAddress& address)
    {
        mAddress = address;
        return *this;
    }
    const MidiDeviceAddress& GetDeviceAddress() const { return mAddress; }

    // The components go out as given (callers pass 7-bit values). An empty manufacturer id asserts;
    // the message is built all the same, without manufacturer id bytes.
    MidiMessage CreateSetRGBLEDMessage(
        signed char ledNumber, signed char red, signed char green, signed char blue, signed char channel) const;
    // The ARGB colour with each component's lowest bit dropped; alpha is ignored.
    MidiMessage CreateSetRGBLEDMessage(signed char ledNumber, std::uint32_t argb, signed char channel) const;

    // Components 0 red, 1 green, 2 blue of an ARGB colour as 7-bit values.
    static signed char ColorComponent(std::uint32_t argb, int index)
    {
        return static_cast<signed char>((argb >> (17 - 8 * index)) & 0x7F);
    }

private:
    MidiDeviceAddress mAddress;
};

} // namespace QZ
