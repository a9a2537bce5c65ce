/*
 * Checks the byte-level output of the jog wheel display protocol. It covers each builder's framed
 * SysEx message, the 7-bit packing of any data, how picture data is cut into upload chunks with
 * offsets and a checksum, and that the simulated display's unpacking restores what was packed.
 * Framed and PayloadOf rebuild and strip the common frame, so each expected message reads as a
 * command id plus a payload.
 */
#include "Panel/Engine/TestAppCommon/JogWheelDisplayMidiProtocol.h"

#include "Simulation/Unit/UnitJogDisplay.h"

#include "JogWheelDisplayTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using QZTest::Bytes;
using QZTest::ExpectSysExRules;

// F0, 00 7E 51, device 10, product 36: the payload starts at byte 9.
constexpr std::size_t kPayloadAt = 9;

// Builds an expected frame from display 0's fixed header, the command id and the payload length as
// two 7-bit bytes, high byte first (200 gives 0x01, 0x48), then the payload and the closing F7.
Bytes Framed(unsigned char id, const Bytes& payload)
{
    Bytes bytes{0xF0, 0x00, 0x7E, 0x51, 0x10, 0x36, id, static_cast<unsigned char>(payload.size() >> 7),
        static_cast<unsigned char>(payload.size() & 0x7F)};
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    bytes.push_back(0xF7);
    return bytes;
}

// Drops the nine header bytes and the final F7; needs a whole framed message.
Bytes PayloadOf(const Bytes& message)
{
    return Bytes(message.begin() + kPayloadAt, message.end() - 1);
}

// Uses the first display's properties, which put 0x10 in the device byte of every header.
QZ::JogWheelDisplayMidiProtocol Protocol()
{
    QZ::JogWheelDisplayMidiProtocol protocol;
    protocol.SetPortProperties(QZTest::DisplayProperties(0));
    return protocol;
}

TEST(JogWheelDisplayMidiProtocolTest, SingleMessagesAreFramedWithTheirPayloadsByteForByte)
{
    const QZ::JogWheelDisplayMidiProtocol protocol = Protocol();
    struct Case
    {
        std::string what;
        QZ::MidiMessage message;
        Bytes expected;
    };
    // Brightness is clamped to 0..1 and scaled by 127, dropping the fraction: 0.25 gives 31.75,
    // sent as 0x1F. The element mask goes out as its low and high bytes, each cut to 7 bits, so
    // bits 7 and 15 vanish. ARGB and the commit checksum become one byte per nibble. The begin
    // size is three 7-bit bytes: 20589 gives 1, 0x20, 0x6D.
    const std::vector<Case> cases = {
        {"brightness -0.5", protocol.CreateSetDisplayBrightnessMessage(-0.5), Framed(0x7C, {0x00})},
        {"brightness 0", protocol.CreateSetDisplayBrightnessMessage(0.0), Framed(0x7C, {0x00})},
        {"brightness 0.25", protocol.CreateSetDisplayBrightnessMessage(0.25), Framed(0x7C, {0x1F})},
        {"brightness 0.5", protocol.CreateSetDisplayBrightnessMessage(0.5), Framed(0x7C, {0x3F})},
        {"brightness 1", protocol.CreateSetDisplayBrightnessMessage(1.0), Framed(0x7C, {0x7F})},
        {"brightness 2", protocol.CreateSetDisplayBrightnessMessage(2.0), Framed(0x7C, {0x7F})},
        {"decode", protocol.CreateEnableImageDecodingMessage(), Framed(0x10, {})},
        {"firmware", protocol.CreateRequestFirmwareUpdateMessage(), Framed(0x72, {})},
        {"rings", protocol.CreateEnableDisplayElementsMessage(0x14, 0, 0), Framed(0x0A, {0x14, 0x00, 0x00, 0x00})},
        {"slot 3", protocol.CreateEnableDisplayElementsMessage(1, 3, 0), Framed(0x0A, {0x01, 0x00, 0x03, 0x00})},
        {"mask bit 7 lost", protocol.CreateEnableDisplayElementsMessage(0x80, 0, 0), Framed(0x0A, {0x00, 0x00, 0x00, 0x00})},
        {"mask bit 8", protocol.CreateEnableDisplayElementsMessage(0x100, 0, 0), Framed(0x0A, {0x00, 0x01, 0x00, 0x00})},
        {"mask bit 15 lost", protocol.CreateEnableDisplayElementsMessage(0x8001, 0, 0), Framed(0x0A, {0x01, 0x00, 0x00, 0x00})},
        {"black", protocol.CreateSetDisplayElementARGBMessage(0, 0xFF000000u),
            Framed(0x0B, {0x00, 0x0F, 0x0F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00})},
        {"white", protocol.CreateSetDisplayElementARGBMessage(4, 0xFFFFFFFFu),
            Framed(0x0B, {0x04, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F})},
        {"colour nibbles", protocol.CreateSetDisplayElementARGBMessage(2, 0x12345678u),
            Framed(0x0B, {0x02, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08})},
        {"begin limit", protocol.CreateBeginAlbumArtworkPNGUploadMessage(262144), Framed(0x0C, {0x10, 0x00, 0x00})},
        {"begin chart", protocol.CreateBeginAlbumArtworkPNGUploadMessage(20589), Framed(0x0C, {0x01, 0x20, 0x6D})},
        {"begin empty", protocol.CreateBeginAlbumArtworkPNGUploadMessage(0), Framed(0x0C, {0x00, 0x00, 0x00})},
        {"commit", protocol.CreateCommitAlbumArtworkPNGUploadMessage(2, 0x100),
            Framed(0x0E, {0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(QZTest::BytesOf(c.message), c.expected);
        ExpectSysExRules(QZTest::BytesOf(c.message));
    }
}

TEST(JogWheelDisplayMidiProtocolTest, BeginRefusesAPictureAboveTheLimitWithAnEmptyMessage)
{
    const QZ::JogWheelDisplayMidiProtocol protocol = Protocol();
    // One byte over the 262144 limit gives a message with no bytes, not a clipped size.
    EXPECT_EQ(protocol.CreateBeginAlbumArtworkPNGUploadMessage(262145).GetCount(), 0u);
    EXPECT_EQ(protocol.GetMaxAlbumArtworkPNGSize(), 262144u);
    EXPECT_EQ(protocol.GetDisplayElementCount(), 16u);
}

TEST(JogWheelDisplayMidiProtocolTest, HeaderComesFromThePortPropertiesSetLast)
{
    QZ::JogWheelDisplayMidiProtocol protocol;
    protocol.SetPortProperties(QZTest::DisplayProperties(1));
    const Bytes message = QZTest::BytesOf(protocol.CreateEnableImageDecodingMessage());
    EXPECT_EQ(message, (Bytes{0xF0, 0x00, 0x7E, 0x51, 0x30, 0x36, 0x10, 0x00, 0x00, 0xF7}));
}

TEST(JogWheelDisplayMidiProtocolTest, PackingMatchesTheWorkedExamples)
{
    struct Case
    {
        Bytes data;
        Bytes packed;
    };
    // Input is read as one bit stream, high bit first, and cut into 7-bit groups, with the last
    // group zero-padded on the right. For example, 0x12 0x34 becomes 0001001, 0001101, 00, giving
    // 09 0D 00. Seven bytes fill exactly eight groups.
    const std::vector<Case> cases = {
        {{0xFF}, {0x7F, 0x40}},
        {{0x12, 0x34}, {0x09, 0x0D, 0x00}},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, Bytes(8, 0x7F)},
        {{0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}, {0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}},
        {{0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0xFF}, {0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x7F, 0x40}},
    };
    for (const Case& c : cases) {
        // Prefilled with 0x55 so that any output byte the packer skips shows up in the comparison.
        std::vector<signed char> out(QZ::JogWheelPackedLength(static_cast<std::uint32_t>(c.data.size())), 0x55);
        ASSERT_EQ(out.size(), c.packed.size());
        EXPECT_EQ(QZ::JogWheelPack7(c.data.data(), static_cast<std::uint32_t>(c.data.size()), out.data()), out.size());
        EXPECT_EQ(Bytes(out.begin(), out.end()), c.packed);
    }
}

TEST(JogWheelDisplayMidiProtocolTest, ChunksSplitAtTheLargestSizeThatFitsTheLengthField)
{
    const QZ::JogWheelDisplayMidiProtocol protocol = Protocol();
    struct Case
    {
        std::uint32_t size;
        std::vector<std::uint32_t> offsets;
        std::vector<std::uint32_t> payloadLengths;
    };
    // A chunk's payload is three offset bytes plus packed data, where n bytes pack to n +
    // ceil(n/7). A full 14329-byte chunk (7 × 2047) packs to 16376, giving 16379 in all. 638 packs
    // to 730, the 6260 bytes left from 20589 pack to 7155 (7158 with the offset), and one leftover
    // byte packs to 2.
    const std::vector<Case> cases = {
        {0, {0}, {3}},
        {638, {0}, {3 + 730}},
        {14329, {0}, {16379}},
        {14330, {0, 14329}, {16379, 3 + 2}},
        {20589, {0, 14329}, {16379, 7158}},
        {28658, {0, 14329}, {16379, 16379}},
    };
    std::mt19937 random(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        Bytes png(c.size);
        for (unsigned char& byte : png)
            byte = static_cast<unsigned char>(random());
        // Starts at 1 to show the call overwrites the checksum rather than adding to it.
        std::uint32_t checksum = 1;
        const QZ::Array<QZ::MidiMessage> messages = protocol.CreateUploadAlbumArtworkPNGDataMessages(png.data(), c.size, checksum);
        ASSERT_EQ(messages.GetCount(), c.offsets.size());
        Bytes rebuilt;
        for (std::uint32_t i = 0; i < messages.GetCount(); ++i) {
            const Bytes message = QZTest::BytesOf(messages[i]);
            ExpectSysExRules(message);
            EXPECT_EQ(message[6], 0x0D);
            // The length field is two 7-bit bytes, high first, so it holds at most 16383.
            EXPECT_EQ((message[7] << 7) | message[8], c.payloadLengths[i]);
            const Bytes payload = PayloadOf(message);
            // The picture offset is three 7-bit bytes at the start of the payload.
            EXPECT_EQ((payload[0] << 14) | (payload[1] << 7) | payload[2], c.offsets[i]);
            QZSim::JogBytes chunk;
            // Unpacks with the display model's reader, so the packer is checked against the side
            // that receives its output.
            ASSERT_TRUE(QZSim::UnpackJogWheel7(payload.data() + 3, payload.size() - 3,
                QZSim::JogWheelUnpackedCount(payload.size() - 3), chunk));
            rebuilt.insert(rebuilt.end(), chunk.begin(), chunk.end());
        }
        EXPECT_EQ(rebuilt, png);
        std::uint32_t sum = 0;
        for (unsigned char byte : png)
            sum += byte;
        EXPECT_EQ(checksum, sum);
    }
}

TEST(JogWheelDisplayMidiProtocolTest, TheFirstChunkOfTheChartCarriesTheDocumentedLengthAndSecondOffsetBytes)
{
    const QZ::JogWheelDisplayMidiProtocol protocol = Protocol();
    const Bytes png(20589, 0xAB);
    std::uint32_t checksum = 0;
    const QZ::Array<QZ::MidiMessage> messages = protocol.CreateUploadAlbumArtworkPNGDataMessages(png.data(), 20589, checksum);
    ASSERT_EQ(messages.GetCount(), 2u);
    const Bytes first = QZTest::BytesOf(messages[0]);
    const Bytes second = QZTest::BytesOf(messages[1]);
    // 16379 is 0x7F, 0x7B as two 7-bit bytes, followed by offset 0; the second chunk's offset,
    // 14329, is 0x00, 0x6F, 0x79.
    EXPECT_EQ(Bytes(first.begin() + 7, first.begin() + 12), (Bytes{0x7F, 0x7B, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Bytes(second.begin() + 9, second.begin() + 12), (Bytes{0x00, 0x6F, 0x79}));
    EXPECT_EQ(first.size(), 9u + 16379u + 1u);
    EXPECT_EQ(checksum, 20589u * 0xAB);
}

TEST(JogWheelDisplayMidiProtocolTest, ChecksumSumsEveryByteAsUnsigned)
{
    const QZ::JogWheelDisplayMidiProtocol protocol = Protocol();
    const Bytes png{0xFF, 0x01};
    std::uint32_t checksum = 0;
    protocol.CreateUploadAlbumArtworkPNGDataMessages(png.data(), 2, checksum);
    // 0xFF + 0x01 gives 0x100 only when bytes count as unsigned; as signed values they would
    // cancel to 0.
    EXPECT_EQ(checksum, 0x100u);
    std::uint32_t emptyChecksum = 5;
    // With no data the checksum is reset from 5 to 0, and one data message with offset 0 and no
    // packed bytes is still built.
    const QZ::Array<QZ::MidiMessage> empty = protocol.CreateUploadAlbumArtworkPNGDataMessages(nullptr, 0, emptyChecksum);
    EXPECT_EQ(emptyChecksum, 0u);
    ASSERT_EQ(empty.GetCount(), 1u);
    EXPECT_EQ(QZTest::BytesOf(empty[0]), Framed(0x0D, {0x00, 0x00, 0x00}));
}

TEST(JogWheelDisplayMidiProtocolTest, PackingThenTheDisplaysUnpackingGivesRandomBuffersBack)
{
    std::mt19937 random(2024);
    for (std::uint32_t size = 0; size < 200; ++size) {
        Bytes data(size);
        for (unsigned char& byte : data)
            byte = static_cast<unsigned char>(random());
        std::vector<signed char> packed(QZ::JogWheelPackedLength(size));
        ASSERT_EQ(QZ::JogWheelPack7(data.data(), size, packed.data()), packed.size());
        const Bytes wire(packed.begin(), packed.end());
        // Each packed byte must stay below 0x80 to be carried inside SysEx.
        for (unsigned char byte : wire)
            ASSERT_LT(byte, 0x80);
        QZSim::JogBytes back;
        ASSERT_TRUE(QZSim::UnpackJogWheel7(wire.data(), wire.size(), QZSim::JogWheelUnpackedCount(wire.size()), back)) << size;
        EXPECT_EQ(back, data) << size;
    }
}

} // namespace
