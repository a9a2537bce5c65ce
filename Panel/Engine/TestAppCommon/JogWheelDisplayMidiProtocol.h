#pragma once
// The system-exclusive messages that drive one jog-wheel display: element switching and colours,
// brightness, the command to decode pictures, and the three-message upload of a PNG picture into
// an artwork slot. QZ::JogWheelDisplayMidiProtocol builds them from the display's required-port
// entry (manufacturer id, device id, product id); the jog-wheel display controller sends them.
//
// Payloads (after the common header, see MidiProtocol.h):
//   7C brightness     one byte, the level 0..127
//   10 decode         none
//   0A elements       mask & 7F, (mask >> 8) & 7F, artwork slot, reserved (mask bits 7 and 15 are lost)
//   0B element colour element id, the colour 0xAARRGGBB as eight nibbles, most significant first
//   0C begin upload   the picture's size in three 7-bit bytes (at most 0x40000)
//   0D upload data    the chunk's offset in three 7-bit bytes, then the chunk packed 8 bits to 7
//   0E commit upload  artwork slot, the byte sum of the whole picture as eight nibbles
//   72 firmware       none
// A picture travels in chunks of at most 14329 bytes, the largest that still fits the 14-bit
// payload length once packed.

#include "Panel/Engine/TestAppCommon/MidiManager.h"
#include "Panel/Engine/TestAppCommon/MidiProtocol.h"
#include "QZFramework/MidiAndAudio/Midi/MidiMessage.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/Utilities/Storage/LBuffer.h"
#include "QZFramework/Utilities/Storage/QZArray.h"

#include <cstdint>

namespace QZ {

namespace JogWheelDisplayMidiProtocolSource {
constexpr const char* kPath = "Panel/Engine/TestAppCommon/JogWheelDisplayMidiProtocol";
constexpr int kLinePackedLengthMismatch = 180;
} // namespace JogWheelDisplayMidiProtocolSource

namespace JogWheelDisplayMessageID {
constexpr signed char kEnableDisplayElements = 0x0A;
constexpr signed char kSetDisplayElementARGB = 0x0B;
constexpr signed char kBeginAlbumArtworkPNGUpload = 0x0C;
constexpr signed char kUploadAlbumArtworkPNGData = 0x0D;
constexpr signed char kCommitAlbumArtworkPNGUpload = 0x0E;
constexpr signed char kEnableImageDecoding = 0x10;
constexpr signed char kRequestFirmwareUpdate = 0x72;
constexpr signed char kSetDisplayBrightness = 0x7C;
} // namespace JogWheelDisplayMessageID

// The 8-to-7 packing of the upload data: the bytes as one bit stream, most significant bit first,
// cut into 7-bit groups, one per output byte (bit 7 clear); the last group is padded with zeros.
// PackedLength(c) = ceil(8 * c / 7).
std::uint32_t JogWheelPackedLength(std::uint32_t count);
// Writes PackedLength(count) bytes to out; returns the number of output bytes it touched.
std::uint32_t JogWheelPack7(const unsigned char* data, std::uint32_t count, signed char* out);

class RequestFirmwareUpdateMessage : public CommonMIDIHeader
{
public:
    explicit RequestFirmwareUpdateMessage(const MidiPortProperties& properties);
};

class SetDisplayBrightnessMessage : public CommonMIDIHeader
{
public:
    SetDisplayBrightnessMessage(const MidiPortProperties& properties, std::uint8_t brightness);
    void Serialize(IArray<signed char>& out) const override;

private:
    std::uint8_t mBrightness;
};

class EnableImageDecodingMessage : public CommonMIDIHeader
{
public:
    explicit EnableImageDecodingMessage(const MidiPortProperties& properties);
};

class EnableDisplayElementsMessage : public CommonMIDIHeader
{
public:
    EnableDisplayElementsMessage(
        const MidiPortProperties& properties, std::uint16_t elementMask, signed char artworkSlot, signed char reserved);
    void Serialize(IArray<signed char>& out) const override;

private:
    std::uint16_t mElementMask;
    signed char mArtworkSlot;
    signed char mReserved;
};

// The shape of the colour and commit messages: one byte, then a 32-bit word as eight nibbles.
class ByteAndNibblesMessage : public CommonMIDIHeader
{
public:
    void Serialize(IArray<signed char>& out) const override;

protected:
    ByteAndNibblesMessage(const MidiPortProperties& properties, signed char messageID, signed char byte, std::uint32_t word);

private:
    signed char mByte;
    signed char mNibbles[8];
};

class SetDisplayElementARGBMessage : public ByteAndNibblesMessage
{
public:
    SetDisplayElementARGBMessage(const MidiPortProperties& properties, signed char elementID, std::uint32_t argb);
};

class BeginAlbumArtworkPNGUploadMessage : public CommonMIDIHeader
{
public:
    BeginAlbumArtworkPNGUploadMessage(const MidiPortProperties& properties, std::uint32_t pngSize);
    void Serialize(IArray<signed char>& out) const override;

private:
    signed char mPNGSize[3];
};

class UploadAlbumArtworkPNGDataMessage : public CommonMIDIHeader
{
public:
    // The data buffer holds the chunk's unpacked bytes; the message keeps a reference to it.
    UploadAlbumArtworkPNGDataMessage(
        const MidiPortProperties& properties, std::uint32_t offset, const RCPtr<LIBuffer>& data);
    void Serialize(IArray<signed char>& out) const override;

private:
    signed char mOffset[3];
    RCPtr<LIBuffer> mData;
};

class CommitAlbumArtworPNGkUploadMessage : public ByteAndNibblesMessage
{
public:
    CommitAlbumArtworPNGkUploadMessage(const MidiPortProperties& properties, signed char artworkSlot, std::uint32_t checksum);
};

class IJogWheelDisplayMidiProtocol
{
public:
    virtual std::uint32_t GetDisplayElementCount() const = 0;
    virtual std::uint32_t GetMaxAlbumArtworkPNGSize() const = 0;
    virtual MidiMessage CreateRequestFirmwareUpdateMessage() const = 0;
    // The brightness clamped to 0.0..1.0, times 127, taken toward zero.
    virtual MidiMessage CreateSetDisplayBrightnessMessage(double brightness) const = 0;
    virtual MidiMessage CreateEnableImageDecodingMessage() const = 0;
    virtual MidiMessage CreateEnableDisplayElementsMessage(
        std::uint16_t elementMask, signed char artworkSlot, signed char reserved) const = 0;
    virtual MidiMessage CreateSetDisplayElementARGBMessage(signed char elementID, std::uint32_t argb) const = 0;
    // An empty message (no bytes at all) for a size above GetMaxAlbumArtworkPNGSize.
    virtual MidiMessage CreateBeginAlbumArtworkPNGUploadMessage(std::uint32_t pngSize) const = 0;
    // One data message per chunk, in order of offset (one without data for a size of 0); checksum
    // receives the byte sum of the whole picture.
    virtual Array<MidiMessage> CreateUploadAlbumArtworkPNGDataMessages(
        const void* png, std::uint32_t size, std::uint32_t& checksum) const = 0;
    virtual MidiMessage CreateCommitAlbumArtworkPNGUploadMessage(signed char artworkSlot, std::uint32_t checksum) const = 0;
    virtual ~IJogWheelDisplayMidiProtocol() = default;
};

class JogWheelDisplayMidiProtocol : public IJogWheelDisplayMidiProtocol
{
public:
    static constexpr std::uint32_t kDisplayElementCount = 16;
    static constexpr std::uint32_t kMaxAlbumArtworkPNGSize = 0x40000;
    // The largest chunk whose packed form fits the 14-bit payload length with its offset bytes.
    static constexpr std::uint32_t kMaxChunkSize = 14329;

    JogWheelDisplayMidiProtocol() = default;

    const MidiPortProperties& GetPortProperties() const { return mPortProperties; }
    void SetPortProperties(const MidiPortProperties& properties) { mPortProperties = properties; }

    std::uint32_t GetDisplayElementCount() const override { return kDisplayElementCount; }
    std::uint32_t GetMaxAlbumArtworkPNGSize() const override { return kMaxAlbumArtworkPNGSize; }
    MidiMessage CreateRequestFirmwareUpdateMessage() const override;
    MidiMessage CreateSetDisplayBrightnessMessage(double brightness) const override;
    MidiMessage CreateEnableImageDecodingMessage() const override;
    MidiMessage CreateEnableDisplayElementsMessage(
        std::uint16_t elementMask, signed char artworkSlot, signed char reserved) const override;
    MidiMessage CreateSetDisplayElementARGBMessage(signed char elementID, std::uint32_t argb) const override;
    MidiMessage CreateBeginAlbumArtworkPNGUploadMessage(std::uint32_t pngSize) const override;
    Array<MidiMessage> CreateUploadAlbumArtworkPNGDataMessages(
        const void* png, std::uint32_t size, std::uint32_t& checksum) const override;
    MidiMessage CreateCommitAlbumArtworkPNGUploadMessage(signed char artworkSlot, std::uint32_t checksum) const override;

private:
    MidiPortProperties mPortProperties;
};

} // namespace QZ
