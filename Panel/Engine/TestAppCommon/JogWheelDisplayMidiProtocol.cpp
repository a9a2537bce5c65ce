/*
 * Builds the jog-wheel display's messages. Each message class writes the common header and then
 * its own payload, and the protocol object passes its stored port properties to each one through
 * Build. A picture upload is a begin message carrying the size, a series of data messages carrying
 * 7-bit-packed chunks with their offsets, and a commit message carrying the slot and a byte-sum
 * checksum. JogWheelPack7 and JogWheelPackedLength must agree on the packed size, which the data
 * message asserts.
 */
#include "Panel/Engine/TestAppCommon/JogWheelDisplayMidiProtocol.h"

#include "QZFramework/ObjectBase/Assertion.h"

#include <algorithm>
#include <cstring>

namespace QZ {

using namespace JogWheelDisplayMidiProtocolSource;

namespace {

constexpr std::uint32_t kBrightnessPayload = 1;
constexpr std::uint32_t kElementsPayload = 4;
constexpr std::uint32_t kNibblePayload = 9; // one byte, then eight nibbles
// A size or offset travels as three 7-bit groups.
constexpr std::uint32_t kSizePayload = 3;
// A brightness from 0 to 1 maps onto the 7-bit range 0 to 127.
constexpr double kBrightnessScale = 127.0;
// MIDI's system-exclusive start and end status bytes, used to frame each data message in place.
constexpr signed char kJogWheelDisplayMidiProtocolSysExStart = static_cast<signed char>(0xF0);
constexpr signed char kJogWheelDisplayMidiProtocolSysExEnd = static_cast<signed char>(0xF7);

// Keeps 19 bits as 5, 7 and 7, most significant first, so 20000 gives 1, 28 and 32 (16384 + 3584 +
// 32); higher bits are lost.
void SplitSize(std::uint32_t value, signed char (&out)[3])
{
    out[0] = static_cast<signed char>((value >> 14) & 0x1F);
    out[1] = static_cast<signed char>((value >> 7) & 0x7F);
    out[2] = static_cast<signed char>(value & 0x7F);
}

// Most significant nibble first, so 0x12345678 gives 1 through 8; each value is at most 15 and so
// fits a data byte.
void SplitNibbles(std::uint32_t value, signed char (&out)[8])
{
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<signed char>((value >> (28 - 4 * i)) & 0x0F);
}

// Appends count bytes in one growth of the array (a byte array grows by one element per append).
signed char* Grow(IArray<signed char>& out, std::uint32_t count)
{
    const std::uint32_t start = out.GetCount();
    // On a failed resize this returns null, and every caller then writes nothing; the pointer is
    // only valid until the array next changes.
    if (out.SetCount(start + count) < 0)
        return nullptr;
    return out.GetData() + start;
}

void AppendBytes(IArray<signed char>& out, const signed char* bytes, std::uint32_t count)
{
    if (signed char* at = Grow(out, count))
        std::memcpy(at, bytes, count);
}

template <class Message, class... Args>
MidiMessage Build(const MidiPortProperties& properties, Args&&... args)
{
    // Builds the message object from the properties and the remaining arguments, then converts it
    // with its ToMidiMessage.
    return Message(properties, std::forward<Args>(args)...).ToMidiMessage();
}

} // namespace

std::uint32_t JogWheelPackedLength(std::uint32_t count)
{
    // Rounds 8 bits per byte up to whole 7-bit outputs: 0 gives 0, 1 gives 2 and 7 gives 8. The
    // 64-bit product keeps large counts from overflowing.
    return static_cast<std::uint32_t>((8ull * count + 6) / 7);
}

std::uint32_t JogWheelPack7(const unsigned char* data, std::uint32_t count, signed char* out)
{
    std::uint32_t j = 0;
    std::uint32_t i = 0;
    // Whole groups: seven bytes make exactly eight.
    for (; i + 7 <= count; i += 7, j += 8) {
        const unsigned char* d = data + i;
        // The input is read as one big-endian bit stream cut into 7-bit outputs; the first output
        // is the top seven bits of d[0].
        out[j] = static_cast<signed char>(d[0] >> 1);
        out[j + 1] = static_cast<signed char>(((d[0] << 6) | (d[1] >> 2)) & 0x7F);
        out[j + 2] = static_cast<signed char>(((d[1] << 5) | (d[2] >> 3)) & 0x7F);
        out[j + 3] = static_cast<signed char>(((d[2] << 4) | (d[3] >> 4)) & 0x7F);
        out[j + 4] = static_cast<signed char>(((d[3] << 3) | (d[4] >> 5)) & 0x7F);
        out[j + 5] = static_cast<signed char>(((d[4] << 2) | (d[5] >> 6)) & 0x7F);
        out[j + 6] = static_cast<signed char>(((d[5] << 1) | (d[6] >> 7)) & 0x7F);
        out[j + 7] = static_cast<signed char>(d[6] & 0x7F);
    }
    // The tail, byte by byte: each byte fills the rest of output j and the start of output j + 1.
    unsigned q = 0;
    if (i < count)
        out[j] = 0;
    for (; i < count; ++i, ++q, ++j) {
        const unsigned d = data[i];
        // For a lone tail byte 0xFF with q = 0, out[j] gets 0x7F and out[j + 1] gets 0x40, its
        // last bit in the top place.
        out[j] = static_cast<signed char>(out[j] | ((d >> (q + 1)) & 0x7F));
        out[j + 1] = static_cast<signed char>((d << (6 - q)) & 0x7F);
    }
    // A nonzero q means a partial output is pending, so r tail bytes give r + 1 outputs, matching
    // JogWheelPackedLength.
    return j + (q != 0 ? 1 : 0);
}

RequestFirmwareUpdateMessage::RequestFirmwareUpdateMessage(const MidiPortProperties& properties)
    : CommonMIDIHeader(properties.manufacturerID, properties.deviceID, properties.productID)
{
    // No payload length is set: the message is the header alone.
    SetMessageID(JogWheelDisplayMessageID::kRequestFirmwareUpdate);
}

SetDisplayBrightnessMessage::SetDisplayBrightnessMessage(const MidiPortProperties& properties, std::uint8_t brightness)
    : CommonMIDIHeader(properties.manufacturerID, properties.deviceID, properties.productID)
    , mBrightness(brightness)
{
    SetMessageID(JogWheelDisplayMessageID::kSetDisplayBrightness);
    SetPayloadLength(kBrightnessPayload);
}

void SetDisplayBrightnessMessage::Serialize(IArray<signed char>& out) const
{
    CommonMIDIHeader::Serialize(out);
    // The brightness is masked to seven bits so it stays a valid data byte.
    out.Append(static_cast<signed char>(mBrightness & 0x7F));
}

EnableImageDecodingMessage::EnableImageDecodingMessage(const MidiPortProperties& properties)
    : CommonMIDIHeader(properties.manufacturerID, properties.deviceID, properties.productID)
{
    SetMessageID(JogWheelDisplayMessageID::kEnableImageDecoding);
}

EnableDisplayElementsMessage::EnableDisplayElementsMessage(
    const MidiPortProperties& properties, std::uint16_t elementMask, signed char artworkSlot, signed char reserved)
    : CommonMIDIHeader(properties.manufacturerID, properties.deviceID, properties.productID)
    , mElementMask(elementMask)
    , mArtworkSlot(artworkSlot)
    , mReserved(reserved)
{
    SetMessageID(JogWheelDisplayMessageID::kEnableDisplayElements);
    SetPayloadLength(kElementsPayload);
}

void EnableDisplayElementsMessage::Serialize(IArray<signed char>& out) const
{
    CommonMIDIHeader::Serialize(out);
    // The mask's low seven bits and its high byte: bits 7 and 15 never reach the display.
    const signed char payload[] = {static_cast<signed char>(mElementMask & 0x7F),
        static_cast<signed char>((mElementMask >> 8) & 0x7F), mArtworkSlot, mReserved};
    // The four payload bytes go in with one growth of the array.
    AppendBytes(out, payload, sizeof payload);
}

ByteAndNibblesMessage::ByteAndNibblesMessage(
    const MidiPortProperties& properties, signed char messageID, signed char byte, std::uint32_t word)
    : CommonMIDIHeader(properties.manufacturerID, properties.deviceID, properties.productID)
    , mByte(byte)
{
    // The word is split once here, so serialising only copies the stored nibbles.
    SplitNibbles(word, mNibbles);
    SetMessageID(messageID);
    SetPayloadLength(kNibblePayload);
}

void ByteAndNibblesMessage::Serialize(IArray<signed char>& out) const
{
    CommonMIDIHeader::Serialize(out);
    // The byte and its eight nibbles are written in one growth; if it fails, no payload is
    // appended.
    if (signed char* at = Grow(out, kNibblePayload)) {
        at[0] = mByte;
        std::memcpy(at + 1, mNibbles, sizeof mNibbles);
    }
}

SetDisplayElementARGBMessage::SetDisplayElementARGBMessage(
    const MidiPortProperties& properties, signed char elementID, std::uint32_t argb)
    : ByteAndNibblesMessage(properties, JogWheelDisplayMessageID::kSetDisplayElementARGB, elementID, argb)
{
}

BeginAlbumArtworkPNGUploadMessage::BeginAlbumArtworkPNGUploadMessage(
    const MidiPortProperties& properties, std::uint32_t pngSize)
    : CommonMIDIHeader(properties.manufacturerID, properties.deviceID, properties.productID)
{
    // The size is split at construction; CreateBeginAlbumArtworkPNGUploadMessage has already
    // rejected sizes above the limit.
    SplitSize(pngSize, mPNGSize);
    SetMessageID(JogWheelDisplayMessageID::kBeginAlbumArtworkPNGUpload);
    SetPayloadLength(kSizePayload);
}

void BeginAlbumArtworkPNGUploadMessage::Serialize(IArray<signed char>& out) const
{
    CommonMIDIHeader::Serialize(out);
    AppendBytes(out, mPNGSize, sizeof mPNGSize);
}

UploadAlbumArtworkPNGDataMessage::UploadAlbumArtworkPNGDataMessage(
    const MidiPortProperties& properties, std::uint32_t offset, const RCPtr<LIBuffer>& data)
    : CommonMIDIHeader(properties.manufacturerID, properties.deviceID, properties.productID)
    , mData(data)
{
    SplitSize(offset, mOffset);
    SetMessageID(JogWheelDisplayMessageID::kUploadAlbumArtworkPNGData);
    // The length counts the offset plus the packed chunk, so 7 data bytes give 3 + 8 = 11, and an
    // empty buffer gives 3.
    SetPayloadLength(kSizePayload + JogWheelPackedLength(mData.Get() != nullptr ? mData->GetSize() : 0));
}

void UploadAlbumArtworkPNGDataMessage::Serialize(IArray<signed char>& out) const
{
    CommonMIDIHeader::Serialize(out);
    const std::uint32_t count = mData.Get() != nullptr ? mData->GetSize() : 0;
    const std::uint32_t packed = JogWheelPackedLength(count);
    signed char* at = Grow(out, kSizePayload + packed);
    if (at == nullptr)
        return;
    std::memcpy(at, mOffset, sizeof mOffset);
    // An empty chunk still sends its offset, with no packed bytes after it.
    if (count == 0)
        return;
    const std::uint32_t touched =
        JogWheelPack7(static_cast<const unsigned char*>(mData->GetData()), count, at + kSizePayload);
    // Checks that the packer filled exactly the space reserved from JogWheelPackedLength.
    QZ_ASSERT(touched == packed, JogWheelDisplayMidiProtocolSource::kPath, kLinePackedLengthMismatch);
}

CommitAlbumArtworPNGkUploadMessage::CommitAlbumArtworPNGkUploadMessage(
    const MidiPortProperties& properties, signed char artworkSlot, std::uint32_t checksum)
    : ByteAndNibblesMessage(properties, JogWheelDisplayMessageID::kCommitAlbumArtworkPNGUpload, artworkSlot, checksum)
{
}

MidiMessage JogWheelDisplayMidiProtocol::CreateRequestFirmwareUpdateMessage() const
{
    return Build<RequestFirmwareUpdateMessage>(mPortProperties);
}

MidiMessage JogWheelDisplayMidiProtocol::CreateSetDisplayBrightnessMessage(double brightness) const
{
    // Clamped first, so NaN and out-of-range requests cannot reach the conversion.
    const double clamped = brightness >= 1.0 ? 1.0 : (brightness > 0.0 ? brightness : 0.0);
    const int level = static_cast<int>(clamped * kBrightnessScale);
    return Build<SetDisplayBrightnessMessage>(mPortProperties, static_cast<std::uint8_t>(level & 0x7F));
}

MidiMessage JogWheelDisplayMidiProtocol::CreateEnableImageDecodingMessage() const
{
    return Build<EnableImageDecodingMessage>(mPortProperties);
}

MidiMessage JogWheelDisplayMidiProtocol::CreateEnableDisplayElementsMessage(
    std::uint16_t elementMask, signed char artworkSlot, signed char reserved) const
{
    return Build<EnableDisplayElementsMessage>(mPortProperties, elementMask, artworkSlot, reserved);
}

MidiMessage JogWheelDisplayMidiProtocol::CreateSetDisplayElementARGBMessage(signed char elementID, std::uint32_t argb) const
{
    return Build<SetDisplayElementARGBMessage>(mPortProperties, elementID, argb);
}

MidiMessage JogWheelDisplayMidiProtocol::CreateBeginAlbumArtworkPNGUploadMessage(std::uint32_t pngSize) const
{
    // A size above kMaxAlbumArtworkPNGSize gets an empty message instead of a begin message.
    if (pngSize > kMaxAlbumArtworkPNGSize)
        return MidiMessage();
    return Build<BeginAlbumArtworkPNGUploadMessage>(mPortProperties, pngSize);
}

Array<MidiMessage> JogWheelDisplayMidiProtocol::CreateUploadAlbumArtworkPNGDataMessages(
    const void* png, std::uint32_t size, std::uint32_t& checksum) const
{
    const auto* bytes = static_cast<const unsigned char*>(png);
    // Every message is framed in its place in the array: a message of 16 KB copies byte by byte.
    Array<MidiMessage> messages;
    // One slot per kMaxChunkSize bytes, rounded up, with at least one, so a picture of twice the
    // chunk size plus one byte gets three messages.
    messages.SetCount(size == 0 ? 1 : (size + kMaxChunkSize - 1) / kMaxChunkSize);
    std::uint32_t offset = 0;
    std::uint32_t remaining = size;
    std::uint32_t index = 0;
    // The do-while runs at least once, so a size of 0 still yields one data message at offset 0.
    do {
        const std::uint32_t chunk = std::min(remaining, kMaxChunkSize);
        RCPtr<LIBuffer> data;
        LByteBuffer::Create(data, chunk, 0, false);
        // An empty chunk has nothing to copy, so the copy is skipped.
        if (chunk != 0)
            std::memcpy(data->GetData(), bytes + offset, chunk);
        const UploadAlbumArtworkPNGDataMessage message(mPortProperties, offset, data);
        // Each message is serialised directly into its slot between the SysEx start and end bytes.
        MidiMessage& framed = messages.GetAt(index++);
        framed.Append(kJogWheelDisplayMidiProtocolSysExStart);
        message.Serialize(framed);
        framed.Append(kJogWheelDisplayMidiProtocolSysExEnd);
        offset += chunk;
        remaining -= chunk;
    } while (remaining != 0);

    // The checksum is the plain sum of all picture bytes, wrapping modulo 2^32, so bytes 1, 2 and
    // 3 give 6.
    std::uint32_t sum = 0;
    for (std::uint32_t i = 0; i < size; ++i)
        sum += bytes[i];
    checksum = sum;
    return messages;
}

MidiMessage JogWheelDisplayMidiProtocol::CreateCommitAlbumArtworkPNGUploadMessage(
    signed char artworkSlot, std::uint32_t checksum) const
{
    return Build<CommitAlbumArtworPNGkUploadMessage>(mPortProperties, artworkSlot, checksum);
}

} // namespace QZ
