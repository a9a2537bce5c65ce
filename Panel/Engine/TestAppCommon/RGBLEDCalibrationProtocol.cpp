/*
 * Implements the calibration entry arithmetic, the four calibration messages and the parser of the
 * unit's data reply. Each message class fills a CommonMIDIHeader from the device address, sets its
 * message id and payload length, and appends its payload in Serialize. The protocol's builders
 * pick the class by the address's SD52 setting and convert it with ToMidiMessage. The parser
 * checks the reply byte by byte against the same address and layout, and the entry size used to
 * build and to parse both come from the address's channel-byte setting.
 */
#include "Panel/Engine/TestAppCommon/RGBLEDCalibrationProtocol.h"

#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/DebugTracer.h"

#include <algorithm>
#include <cstring>

namespace QZ {

using namespace RGBLEDCalibrationProtocolSource;

namespace {

// Parser trace lines go out below the tracer's printing threshold.
constexpr int kParserTraceLevel = 5;
constexpr std::uint32_t kEntrySizeWithChannel = 5;
constexpr std::uint32_t kEntrySizeWithoutChannel = 4;
constexpr unsigned char kRGBLEDCalibrationProtocolSysExStart = 0xF0;
constexpr int kPercent = 100;

// Bytes of 0x80 and more are held negative: they become 0.
signed char ColorValue(signed char value)
{
    return value < 0 ? 0 : value;
}

// Clamps into the component range before narrowing: -5 gives 0 and 130 gives 127, so the sum of a
// component and a step never wraps in the signed char.
signed char Saturate(int value)
{
    return static_cast<signed char>(std::min(std::max(value, 0), static_cast<int>(RGBLEDCalibrationEntry::kMaxComponent)));
}

// Traces the reason at the parser level and returns the one error code every refusal shares, so
// callers cannot tell refusals apart by result.
QZRESULT Refuse(const char* reason)
{
    gDebugTracer.TraceLine(kParserTraceLevel, "%s", reason);
    return kResultInvalidArgument;
}

} // namespace

void RGBLEDCalibrationEntry::SetColor(signed char red, signed char green, signed char blue)
{
    mColor[0] = ColorValue(red);
    mColor[1] = ColorValue(green);
    mColor[2] = ColorValue(blue);
}

void RGBLEDCalibrationEntry::GetColor(signed char& red, signed char& green, signed char& blue) const
{
    red = mColor[0];
    green = mColor[1];
    blue = mColor[2];
}

void RGBLEDCalibrationEntry::AdjustComponent(int index, int step)
{
    QZ_ASSERT(mColor[index] >= 0, RGBLEDCalibrationProtocolSource::kPath, kLineAdjustNegativeComponent);
    if (step != 0)
        mColor[index] = Saturate(mColor[index] + step);
}

void RGBLEDCalibrationEntry::AdjustComponentBalanced(int index, int step)
{
    signed char& k = mColor[index];
    signed char& o1 = mColor[(index + 1) % 3];
    signed char& o2 = mColor[(index + 2) % 3];
    QZ_ASSERT(k >= 0, RGBLEDCalibrationProtocolSource::kPath, kLineBalancedComponent);
    QZ_ASSERT(o1 >= 0, RGBLEDCalibrationProtocolSource::kPath, kLineBalancedFirstOther);
    QZ_ASSERT(o2 >= 0, RGBLEDCalibrationProtocolSource::kPath, kLineBalancedSecondOther);
    // Worked example with red 100, green 50, blue 120 and index 0. Step -20 gives shared = min(20,
    // 127 - 120) = 7, so green becomes 57, blue 127 and red 100 - 13 = 87. Step +40 gives shared =
    // min(40, 27) = 27, so red becomes 127, green 50 - 13 = 37 and blue 120 - 13 = 107.
    if (step < 0) {
        const int d = -step;
        // The headroom of the larger other component limits how far both others can rise together,
        // so they rise by the same amount.
        const int shared = std::min(d, kMaxComponent - std::max<int>(o1, o2));
        o1 = Saturate(o1 + shared);
        o2 = Saturate(o2 + shared);
        k = Saturate(k - (d - shared));
    } else if (step > 0) {
        const int shared = std::min(step, kMaxComponent - k);
        k = Saturate(k + shared);
        o1 = Saturate(o1 - (step - shared));
        o2 = Saturate(o2 - (step - shared));
    }
}

bool RGBLEDCalibrationEntry::operator==(const RGBLEDCalibrationEntry& other) const
{
    // Compares all five bytes, the channel included, even when the address sends no channel byte.
    return mChannel == other.mChannel && mLEDNumber == other.mLEDNumber
        && std::memcmp(mColor, other.mColor, sizeof mColor) == 0;
}

StartRGBLEDCalibrationMessage::StartRGBLEDCalibrationMessage(const MidiDeviceAddress& address, signed char percent)
    : CommonMIDIHeader(address.manufacturerID, address.deviceID, address.productID)
    , mPercent(percent)
{
    SetMessageID(kMessageID);
    SetPayloadLength(1);
}

void StartRGBLEDCalibrationMessage::Serialize(IArray<signed char>& out) const
{
    CommonMIDIHeader::Serialize(out);
    out.Append(mPercent);
}

RequestRGBLEDCalibrationDataMessage::RequestRGBLEDCalibrationDataMessage(const MidiDeviceAddress& address)
    : CommonMIDIHeader(address.manufacturerID, address.deviceID, address.productID)
{
    SetMessageID(kMessageID);
}

StoreRGBLEDCalibrationDataMessage::StoreRGBLEDCalibrationDataMessage(const MidiDeviceAddress& address)
    : CommonMIDIHeader(address.manufacturerID, address.deviceID, address.productID)
{
    SetMessageID(kMessageID);
}

SetRGBLEDCalibrationDataMessage::SetRGBLEDCalibrationDataMessage(
    const MidiDeviceAddress& address, const RGBLEDCalibrationEntries& entries)
    : SetRGBLEDCalibrationDataMessage(address, entries, kMessageID)
{
}

SetRGBLEDCalibrationDataMessage::SetRGBLEDCalibrationDataMessage(
    const MidiDeviceAddress& address, const RGBLEDCalibrationEntries& entries, signed char messageID)
    : CommonMIDIHeader(address.manufacturerID, address.deviceID, address.productID)
    , mHasChannel(address.rgbLEDHasChannel)
    , mEntries(entries)
{
    SetMessageID(messageID);
    const std::uint32_t size = mHasChannel != 0 ? kEntrySizeWithChannel : kEntrySizeWithoutChannel;
    // Five bytes per entry with the channel byte, four without: 24 LEDs give 120 or 96.
    SetPayloadLength(static_cast<std::uint16_t>(entries.size() * size));
}

void SetRGBLEDCalibrationDataMessage::Serialize(IArray<signed char>& out) const
{
    CommonMIDIHeader::Serialize(out);
    // The payload grows the buffer once and is written in place (the unit's 24 LEDs are 120 bytes).
    const std::uint32_t entrySize = mHasChannel != 0 ? kEntrySizeWithChannel : kEntrySizeWithoutChannel;
    const std::uint32_t start = out.GetCount();
    // A negative result from SetCount returns with only the header in out.
    if (out.SetCount(start + static_cast<std::uint32_t>(mEntries.size()) * entrySize) < 0)
        return;
    signed char* at = out.GetData() + start;
    for (const RGBLEDCalibrationEntry& entry : mEntries) {
        if (mHasChannel != 0)
            *at++ = entry.mChannel;
        *at++ = entry.mLEDNumber;
        std::memcpy(at, entry.mColor, sizeof entry.mColor);
        at += sizeof entry.mColor;
    }
}

SetRGBLEDCalibrationDataMessageSD52::SetRGBLEDCalibrationDataMessageSD52(
    const MidiDeviceAddress& address, const RGBLEDCalibrationEntries& entries)
    : SetRGBLEDCalibrationDataMessage(address, entries, kMessageID)
{
}

void RGBLEDCalibrationProtocol::CheckManufacturerID(int line) const
{
    QZ_ASSERT(mAddress.manufacturerID.GetCount() != 0, RGBLEDCalibrationProtocolSource::kPath, line);
}

std::uint32_t RGBLEDCalibrationProtocol::EntrySize() const
{
    return mAddress.rgbLEDHasChannel != 0 ? kEntrySizeWithChannel : kEntrySizeWithoutChannel;
}

// Stores the unclamped level for a later SD52 request, then clamps and truncates: 0.456 gives 45
// percent, 1.5 gives 100, -0.2 gives 0.
MidiMessage RGBLEDCalibrationProtocol::CreateStartCalibrationMessage(double level)
{
    CheckManufacturerID(kLineStartNoManufacturerID);
    mLastLevel.store(level);
    const double clamped = level > 1.0 ? 1.0 : (level < 0.0 ? 0.0 : level);
    const auto percent = static_cast<signed char>(static_cast<int>(clamped * kPercent));
    return StartRGBLEDCalibrationMessage(mAddress, percent).ToMidiMessage();
}

MidiMessage RGBLEDCalibrationProtocol::CreateRequestCalibrationDataMessage()
{
    // In the SD52 form the unit answers a start message with its data, so a request repeats the
    // last start level rather than changing it.
    if (IsSD52())
        return CreateStartCalibrationMessage(mLastLevel.load());
    CheckManufacturerID(kLineRequestNoManufacturerID);
    return RequestRGBLEDCalibrationDataMessage(mAddress).ToMidiMessage();
}

MidiMessage RGBLEDCalibrationProtocol::CreateSetCalibrationDataMessage(const RGBLEDCalibrationEntries& entries) const
{
    CheckManufacturerID(kLineSetNoManufacturerID);
    if (IsSD52())
        return SetRGBLEDCalibrationDataMessageSD52(mAddress, entries).ToMidiMessage();
    return SetRGBLEDCalibrationDataMessage(mAddress, entries).ToMidiMessage();
}

MidiMessage RGBLEDCalibrationProtocol::CreateStoreCalibrationDataMessage() const
{
    CheckManufacturerID(kLineStoreNoManufacturerID);
    return StoreRGBLEDCalibrationDataMessage(mAddress).ToMidiMessage();
}

QZRESULT RGBLEDCalibrationProtocol::ParseCalibrationDataMessage(
    const MidiMessage& message, RGBLEDCalibrationEntries& out) const
{
    gDebugTracer.TraceLine(kParserTraceLevel, "Parsing calibration data message:");
    const std::uint32_t count = message.GetCount();
    if (count <= 1)
        return Refuse("  ERROR: message is empty");
    const signed char* bytes = message.GetData();
    if (static_cast<unsigned char>(bytes[0]) != kRGBLEDCalibrationProtocolSysExStart)
        return Refuse("  ERROR: not a sysex message");
    if (count == 2)
        return Refuse("  ERROR: no ManufacturerID");
    // A nonzero first byte is a one-byte manufacturer id; a zero introduces the three-byte form,
    // which needs at least five bytes in all.
    const std::uint32_t idLength = bytes[1] != 0 ? 1 : 3;
    if (idLength == 3 && count < 5)
        return Refuse("  ERROR: ManufacturerID is too short");
    const std::uint32_t d = 1 + idLength;
    // Bytes from the device id up to, not including, the last byte (which is not examined).
    const std::uint32_t r = count - 1 - d;
    if (r == 0)
        return Refuse("  ERROR: no DeviceID");
    if (r == 1)
        return Refuse("  ERROR: no ProductID");
    const MidiByteArray& expectedID = mAddress.manufacturerID;
    // The device id byte at bytes[d] is not compared; only the manufacturer id and the product id
    // at bytes[d + 1] must match.
    if (expectedID.GetCount() != idLength || std::memcmp(expectedID.GetData(), bytes + 1, idLength) != 0
        || bytes[d + 1] != mAddress.productID)
        return Refuse("  ERROR: ManufacturerID of ProductID mismatch");
    out.clear();
    if (r == 2)
        return Refuse("  ERROR: no MessageID");
    const signed char expectedMessageID =
        IsSD52() ? StartRGBLEDCalibrationMessage::kMessageID : SetRGBLEDCalibrationDataMessage::kMessageID;
    if (bytes[d + 2] != expectedMessageID)
        return Refuse("  ERROR: MessageID mismatch");
    // r counts the device id, product id, message id and two length bytes before any payload,
    // hence at least 5.
    if (r < 5)
        return Refuse("  ERROR: no length");
    // Worked example: a 1-byte manufacturer id and 24 entries of 5 bytes make count 128, d 2 and r
    // 125. The length bytes 0x00 0x78 give 0 * 128 + 120 = 120 = r - 5, which yields 24 entries.
    const std::uint32_t length = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[d + 3])) * 128u
        + static_cast<unsigned char>(bytes[d + 4]);
    if (length != r - 5)
        return Refuse("  ERROR: length mismatch");
    const std::uint32_t entrySize = EntrySize();
    if (length % entrySize != 0)
        return Refuse("  ERROR: length is not multiple of entry size");
    out.resize(length / entrySize);
    // The payload starts after the device id, product id, message id and the two length bytes.
    const signed char* at = bytes + d + 5;
    const bool hasChannel = entrySize == kEntrySizeWithChannel;
    for (RGBLEDCalibrationEntry& entry : out) {
        // mChannel stays 0 when the address has no channel byte.
        entry = RGBLEDCalibrationEntry();
        if (hasChannel)
            entry.mChannel = *at++;
        entry.mLEDNumber = *at++;
        entry.SetColor(at[0], at[1], at[2]);
        at += 3;
    }
    gDebugTracer.TraceLine(kParserTraceLevel, "  OK: parsing completed");
    return kResultOk;
}

} // namespace QZ
