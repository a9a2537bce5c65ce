/*
 * Frames the shared system-exclusive header. The constructor stores the address fields,
 * SetPayloadLength splits the length into two 7-bit bytes, and ToMidiMessage wraps the virtual
 * Serialize, so a derived family's payload lands between the header and F7.
 */
#include "Panel/Engine/TestAppCommon/MidiProtocol.h"

#include "QZFramework/ObjectBase/Assertion.h"

namespace QZ {

namespace {
constexpr signed char kMidiProtocolSysExStart = static_cast<signed char>(0xF0);
constexpr signed char kMidiProtocolSysExEnd = static_cast<signed char>(0xF7);
} // namespace

CommonMIDIHeader::CommonMIDIHeader(
    const IIterable<signed char>& manufacturerID, signed char deviceID, signed char productID)
    : mDeviceID(deviceID)
    , mProductID(productID)
{
    mManufacturerID.Clear();
    mManufacturerID.AppendAll(manufacturerID);
    // Sets both length bytes to 0 and clears the too-long flag.
    SetPayloadLength(0);
}

void CommonMIDIHeader::SetPayloadLength(std::uint32_t length)
{
    mPayloadLengthTooLong = length > kMaxPayloadLength;
    if (mPayloadLengthTooLong)
        LogAssertion(MidiProtocolSource::kPath, MidiProtocolSource::kLinePayloadTooLong);
    // For example, 300 gives high 2, low 44 (2 × 128 + 44); 0x4000 asserts and stores 0, 0.
    mPayloadLengthHigh = static_cast<signed char>((length >> 7) & 0x7F);
    mPayloadLengthLow = static_cast<signed char>(length & 0x7F);
}

void CommonMIDIHeader::Serialize(IArray<signed char>& out) const
{
    out.AppendArray(mManufacturerID);
    out.Append(mDeviceID);
    out.Append(mProductID);
    out.Append(mMessageID);
    out.Append(mPayloadLengthHigh);
    out.Append(mPayloadLengthLow);
}

void CommonMIDIHeader::GetBytes(IArray<signed char>& out) const
{
    out.Clear();
    Serialize(out);
}

MidiMessage CommonMIDIHeader::ToMidiMessage() const
{
    MidiMessage message;
    if (mPayloadLengthTooLong)
        return message;
    message.Append(kMidiProtocolSysExStart);
    Serialize(message);
    message.Append(kMidiProtocolSysExEnd);
    return message;
}

} // namespace QZ
