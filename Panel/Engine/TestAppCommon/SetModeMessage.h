#pragma once
// The platform's mode message: sets a mode, given by one byte, on the device it is addressed to.
// Wire form: F0, manufacturer id, device id, product id, 62, 00, 01, mode, F7. Nothing in the
// program sends it; the meaning of the mode values is the device's.

#include "Panel/Engine/TestAppCommon/MidiDeviceAddress.h"
#include "Panel/Engine/TestAppCommon/MidiProtocol.h"

namespace QZ {
namespace VK20 {

class SetModeMessage : public CommonMIDIHeader
{
public:
    static constexpr signed char kMessageID = 0x62;

    SetModeMessage(const MidiDeviceAddress& address, signed char mode);
    ~SetModeMessage() override = default;

    void Serialize(IArray<signed char>& out) const override;

    // The framed message, ready to send through a MIDI client.
    static MidiMessage Create(const MidiDeviceAddress& address, signed char mode);

private:
    signed char mMode;
};

} // namespace VK20
} // namespace QZ
