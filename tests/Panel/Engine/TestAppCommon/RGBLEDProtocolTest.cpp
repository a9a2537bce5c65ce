/*
 * Checks, byte by byte, the single-LED set message that RGBLEDProtocol builds for each address
 * form, and its conversion from 32-bit ARGB. Each message is F0, the manufacturer id, device 0x00,
 * product 0x36, the message id, a two-byte 7-bit length, the channel byte when the form has one,
 * the LED number, red, green, blue, and F7.
 */
#include "Panel/Engine/TestAppCommon/RGBLEDProtocol.h"

#include "AssertionRecorder.h"
#include "LEDTestSupport.h"

namespace {

using QZ::MidiDeviceAddress;
using QZ::RGBLEDProtocol;
using QZTest::BytesOf;
using QZTest::MidiBytes;
using QZTest::PortVariant;

MidiDeviceAddress AddressOf(PortVariant variant)
{
    return MidiDeviceAddress::FromPortProperties(QZTest::ControlSurfaceEntry(variant));
}

TEST(RGBLEDProtocolTest, WireFormForEachAddress)
{
    MidiDeviceAddress messageIDZero = AddressOf(PortVariant::Default);
    // The address's message id sets the id byte: with -1 the message carries 0x03, and with 0 it
    // carries 0x00.
    messageIDZero.rgbLEDMessageID = 0;
    struct Case
    {
        const char* what;
        MidiDeviceAddress address;
        MidiBytes expected;
    };
    const Case cases[] = {
        {"three-byte id, channel byte", AddressOf(PortVariant::Default),
            {0xF0, 0x00, 0x7E, 0x51, 0x00, 0x36, 0x03, 0x00, 0x05, 0x02, 0x0B, 0x10, 0x20, 0x30, 0xF7}},
        {"no channel byte", AddressOf(PortVariant::NoChannel),
            {0xF0, 0x00, 0x7E, 0x51, 0x00, 0x36, 0x03, 0x00, 0x04, 0x0B, 0x10, 0x20, 0x30, 0xF7}},
        {"one-byte id", AddressOf(PortVariant::OneByteID),
            {0xF0, 0x7D, 0x00, 0x36, 0x03, 0x00, 0x05, 0x02, 0x0B, 0x10, 0x20, 0x30, 0xF7}},
        {"message id 0", messageIDZero,
            {0xF0, 0x00, 0x7E, 0x51, 0x00, 0x36, 0x00, 0x00, 0x05, 0x02, 0x0B, 0x10, 0x20, 0x30, 0xF7}},
    };
    for (const Case& c : cases) {
        QZTest::AssertionRecorder asserts;
        const RGBLEDProtocol protocol(c.address);
        // LED 11 is 0x0B, the colour is 0x10 0x20 0x30, and the channel is 2.
        const MidiBytes message = BytesOf(protocol.CreateSetRGBLEDMessage(11, 0x10, 0x20, 0x30, 2));
        EXPECT_EQ(message, c.expected) << c.what;
        EXPECT_EQ(QZTest::SysExRuleBreach(message), "") << c.what;
        EXPECT_EQ(asserts.Count(), 0u) << c.what;
    }
    EXPECT_EQ(AddressOf(PortVariant::Default).rgbLEDMessageID, -1) << "the entry's 255, read signed";

    // Without a manufacturer id: an assertion, and the message without id bytes.
    QZTest::AssertionRecorder asserts;
    // A default-constructed protocol has no manufacturer id. Its message has neither id bytes nor
    // a channel byte, so the length reads 4.
    const MidiBytes bare = BytesOf(RGBLEDProtocol().CreateSetRGBLEDMessage(11, 1, 2, 3, 2));
    EXPECT_TRUE(asserts.Fired("Panel/Engine/TestAppCommon/RGBLEDProtocol", 57));
    EXPECT_EQ(bare, (MidiBytes{0xF0, 0x00, 0x00, 0x03, 0x00, 0x04, 0x0B, 0x01, 0x02, 0x03, 0xF7}));
}

// Each 8-bit channel is shifted right by one into 0..127, so 0x80 gives 64 and 0x07 gives 3. The
// top byte is ignored, so 0x00FF0000 gives full red just like 0xFFFF0000.
TEST(RGBLEDProtocolTest, ColourConversionDropsTheLowBitAndIgnoresAlpha)
{
    struct Case
    {
        std::uint32_t argb;
        MidiBytes rgb;
    };
    const Case cases[] = {
        {0xFFFFFFFFu, {127, 127, 127}},
        {0xFF000000u, {0, 0, 0}},
        {0xFFFF0000u, {127, 0, 0}},
        {0xFF00FF00u, {0, 127, 0}},
        {0xFF0000FFu, {0, 0, 127}},
        {0x00FF0000u, {127, 0, 0}},
        {0x12800101u, {64, 0, 0}},
        {0xFF030507u, {1, 2, 3}},
    };
    const RGBLEDProtocol protocol(AddressOf(PortVariant::Default));
    for (const Case& c : cases) {
        const MidiBytes message = BytesOf(protocol.CreateSetRGBLEDMessage(15, c.argb, 3));
        // In the three-byte form with a channel byte the header is 9 bytes, so the channel sits at
        // 9, the LED at 10, the colour at 11 to 13, and F7 last.
        ASSERT_EQ(message.size(), 15u);
        EXPECT_EQ(MidiBytes(message.begin() + 11, message.begin() + 14), c.rgb) << std::hex << c.argb;
        EXPECT_EQ(message[9], 3);
        EXPECT_EQ(message[10], 15);
    }
}

} // namespace
