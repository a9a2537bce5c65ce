/*
 * Builds and checks the control surface's 16-byte manufacturing data and sends it as the 0x79
 * system-exclusive message. MidiManufacturingDataProtocol converts between the 15-byte serial
 * number and the 16-byte data, and frames the message through CommonMIDIHeader with the address it
 * holds. MidiManufacturingDataProgrammer holds a port entry and points its protocol at that
 * entry's address in SetPortProperties. Its Program checks the data, opens a send-only client on
 * the entry's ports and sends once. SetPortProperties must come before Program, or Program works
 * from a default-constructed entry.
 */
#include "Panel/Engine/TestAppCommon/MidiManufacturingData.h"

#include "Panel/Engine/TestAppCommon/MidiClient.h"

namespace QZ {

namespace {
constexpr std::uint32_t kSerialNumberLength = 15;
constexpr signed char kLowestPrintable = 0x20;
constexpr signed char kHighestPrintable = 0x7E;
constexpr const char* kMidiManufacturingDataNotAvailable = "N/A";
constexpr const char* kMidiManufacturingDataUnknownFormat = "UNKNOWN FORMAT";

// Copies the first count bytes with no bounds check, so each caller first checks that bytes has
// the exact length.
MidiByteArray Head(const IArray<signed char>& bytes, std::uint32_t count)
{
    MidiByteArray head;
    for (std::uint32_t i = 0; i < count; ++i)
        head.Append(bytes[i]);
    return head;
}

// Every byte between F0 and F7 is a data byte (below 0x80).
bool CarriesOnlyDataBytes(const MidiMessage& message)
{
    // Starts at 1 and stops before the last byte, so F0 and F7 themselves are skipped; a signed
    // byte below 0 is one of 0x80 or more. Header bytes are checked as well as data, so a device
    // id of 0xFF also empties the message.
    for (std::uint32_t i = 1; i + 1 < message.GetCount(); ++i)
        if (message[i] < 0)
            return false;
    return true;
}
} // namespace

SetManufacturingDataMIDIMessage::SetManufacturingDataMIDIMessage(
    const MidiDeviceAddress& address, const IArray<signed char>& data)
    : CommonMIDIHeader(address.manufacturerID, address.deviceID, address.productID)
{
    // A payload length of 16 is stored as high 0, low 0x10.
    SetMessageID(kMessageID);
    SetPayloadLength(kDataLength);
    // Reads at most 16 bytes; with fewer, the rest of mData keeps its zero start.
    for (std::uint32_t i = 0; i < kDataLength && i < data.GetCount(); ++i)
        mData[i] = data[i];
}

void SetManufacturingDataMIDIMessage::Serialize(IArray<signed char>& out) const
{
    // Header fields first, then the 16 bytes raw. Through ToMidiMessage this gives F0, a 3-byte
    // maker id, device, product, 0x79, 0x00, 0x10, the 16 bytes and F7, which is 26 bytes in all.
    CommonMIDIHeader::Serialize(out);
    for (signed char byte : mData)
        out.Append(byte);
}

MidiMessage MidiManufacturingDataProtocol::CreateSetManufacturingDataMessage(const IArray<signed char>& mfgData) const
{
    // A wrong length yields an empty message rather than a padded or cut one.
    if (mfgData.GetCount() != SetManufacturingDataMIDIMessage::kDataLength)
        return MidiMessage();
    MidiMessage message = SetManufacturingDataMIDIMessage(mAddress, mfgData).ToMidiMessage();
    if (!CarriesOnlyDataBytes(message))
        return MidiMessage();
    return message;
}

MidiByteArray MidiManufacturingDataProtocol::ManufacturingDataToSerialNumber(const IArray<signed char>& mfgData) const
{
    if (mfgData.GetCount() != SetManufacturingDataMIDIMessage::kDataLength)
        return MidiByteArray();
    return Head(mfgData, kSerialNumberLength);
}

MidiByteArray MidiManufacturingDataProtocol::SerialNumberToManufacturingData(const IArray<signed char>& serialNumber) const
{
    if (serialNumber.GetCount() != kSerialNumberLength)
        return MidiByteArray();
    MidiByteArray data = Head(serialNumber, kSerialNumberLength);
    // The serial number plus one 0 gives the 16 bytes that IsProgrammable expects, with the 0 at
    // index 15.
    data.Append(0);
    return data;
}

IMidiManufacturingDataProtocol::String MidiManufacturingDataProtocol::SerialNumberToString(
    const IArray<signed char>& serialNumber) const
{
    // Zero bytes means no serial number was read; 16 bytes (raw data rather than a serial) gives
    // UNKNOWN FORMAT.
    if (serialNumber.GetCount() == 0)
        return String(kMidiManufacturingDataNotAvailable);
    if (serialNumber.GetCount() != kSerialNumberLength)
        return String(kMidiManufacturingDataUnknownFormat);
    // One char longer than the serial and zero-filled, so the text is always terminated.
    char text[kSerialNumberLength + 1] = {};
    for (std::uint32_t i = 0; i < kSerialNumberLength; ++i)
        text[i] = static_cast<char>(serialNumber[i]);
    return String(text);
}

void MidiManufacturingDataProgrammer::SetPortProperties(const MidiPortProperties& properties)
{
    mPortProperties = properties;
    // The protocol's address is set only here, so the 0x79 message goes to the entry most recently
    // set.
    mProtocol.SetDeviceAddress(MidiDeviceAddress::FromPortProperties(properties));
}

MidiByteArray MidiManufacturingDataProgrammer::GetManufacturingData(const IArray<signed char>& serialNumber) const
{
    return mProtocol.SerialNumberToManufacturingData(serialNumber);
}

MidiByteArray MidiManufacturingDataProgrammer::GetSerialNumber(const IArray<signed char>& mfgData) const
{
    return mProtocol.ManufacturingDataToSerialNumber(mfgData);
}

bool MidiManufacturingDataProgrammer::IsProgrammable(const IArray<signed char>& mfgData)
{
    // Index 15 must hold the 0. A byte of 0x80 or more is negative as a signed char, so it fails
    // the lower bound below.
    if (mfgData.GetCount() != SetManufacturingDataMIDIMessage::kDataLength || mfgData[kSerialNumberLength] != 0)
        return false;
    for (std::uint32_t i = 0; i < kSerialNumberLength; ++i)
        if (mfgData[i] < kLowestPrintable || mfgData[i] > kHighestPrintable)
            return false;
    return true;
}

QZRESULT MidiManufacturingDataProgrammer::Program(const IArray<signed char>& mfgData)
{
    if (!IsProgrammable(mfgData))
        return kResultInvalidArgument;
    // No receiver is given, so the client only sends.
    RCPtr<LMidiClient> client = LMidiClient::Create(
        mPortProperties.inputPortName, mPortProperties.outputPortName, RCPtr<LMidiClientCallbackReceiver>());
    if (client.Get() == nullptr)
        return kResultFailed;
    QZRESULT result = client->Open();
    if (result >= 0)
        result = client->SendMessage(mProtocol.CreateSetManufacturingDataMessage(mfgData));
    // Close runs whether or not Open or the send failed.
    client->Close();
    return result;
}

} // namespace QZ
