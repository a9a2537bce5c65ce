#pragma once
// The header of every system-exclusive message the program exchanges with the unit's own
// processors (control surface, jog-wheel displays): manufacturer id, device id, product id,
// message id and payload length, between 0xF0 and 0xF7. Each message family derives from
// QZ::CommonMIDIHeader, sets its message id and payload length, and appends its payload in its
// Serialize override after calling this one.
//
// Wire form: F0, manufacturer id (1 byte, or 3 starting with 0x00), device id, product id, message
// id, length bits 7-13, length bits 0-6, payload, F7. The length counts the payload only.

#include "QZFramework/MidiAndAudio/Midi/MidiMessage.h"
#include "QZFramework/Utilities/Storage/Allocator.h"
#include "QZFramework/Utilities/Storage/ArrayBuffer.h"
#include "QZFramework/Utilities/Storage/Iterable.h"

#include <cstdint>

namespace QZ {

namespace MidiProtocolSource {
constexpr const char* kPath = "Panel/Engine/TestAppCommon/MidiProtocol";
constexpr int kLinePayloadTooLong = 20;
} // namespace MidiProtocolSource

class CommonMIDIHeader
{
public:
    // The largest payload the two 7-bit length bytes can carry.
    static constexpr std::uint32_t kMaxPayloadLength = 0x3FFF;

    // The manufacturer id in its wire form (taken from the port's identity, never a constant).
    CommonMIDIHeader(const IIterable<signed char>& manufacturerID, signed char deviceID, signed char productID);
    virtual ~CommonMIDIHeader() = default;

    // Stores the two 7-bit parts. A length above kMaxPayloadLength cannot be framed: it asserts,
    // keeps its low 14 bits in the header fields, and ToMidiMessage then gives an empty message.
    void SetPayloadLength(std::uint32_t length);
    void SetMessageID(signed char messageID) { mMessageID = messageID; }

    // Appends the header fields (not F0, not F7); a family appends its payload after them.
    virtual void Serialize(IArray<signed char>& out) const;
    // Empties out, then Serialize.
    void GetBytes(IArray<signed char>& out) const;
    // F0, Serialize, F7; an empty message when the payload length was too long to frame.
    MidiMessage ToMidiMessage() const;

    const MidiByteArray& GetManufacturerID() const { return mManufacturerID; }
    signed char GetDeviceID() const { return mDeviceID; }
    signed char GetProductID() const { return mProductID; }
    signed char GetMessageID() const { return mMessageID; }
    signed char GetPayloadLengthHigh() const { return mPayloadLengthHigh; }
    signed char GetPayloadLengthLow() const { return mPayloadLengthLow; }

private:
    MidiByteArray mManufacturerID;
    signed char mDeviceID;
    signed char mProductID;
    signed char mMessageID = 0;
    signed char mPayloadLengthHigh = 0;
    signed char mPayloadLengthLow = 0;
    // Set while the stored length is not the one asked for (it did not fit 14 bits).
    bool mPayloadLengthTooLong = false;
};

} // namespace QZ
