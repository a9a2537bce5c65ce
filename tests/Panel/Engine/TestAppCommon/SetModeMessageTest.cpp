/*
 * Checks the bytes that SetModeMessage::Create produces. Each case builds an address from the
 * case's manufacturer bytes plus fixed device and product IDs, and expects them framed by 0xF0 and
 * 0xF7, with the mode as the last data byte.
 */
#include "Panel/Engine/TestAppCommon/SetModeMessage.h"

#include "MidiTestSupport.h"

namespace {

using QZTest::BytesOf;
using QZTest::MidiBytes;

TEST(SetModeMessageTest, WireForm)
{
    struct Case
    {
        MidiBytes manufacturer;
        signed char mode;
        MidiBytes expected;
    };
    const Case cases[] = {
        {{0x41}, 0, {0xF0, 0x41, 0x05, 0x36, 0x62, 0x00, 0x01, 0x00, 0xF7}},
        {{0x00, 0x7E, 0x51}, 3, {0xF0, 0x00, 0x7E, 0x51, 0x05, 0x36, 0x62, 0x00, 0x01, 0x03, 0xF7}},
    };
    for (const Case& c : cases) {
        QZ::MidiDeviceAddress address;
        // The manufacturer values are all below 0x80, so storing them as signed char keeps each
        // byte unchanged.
        for (unsigned char b : c.manufacturer)
            address.manufacturerID.Append(static_cast<signed char>(b));
        address.deviceID = 0x05;
        address.productID = 0x36;
        EXPECT_EQ(BytesOf(QZ::VK20::SetModeMessage::Create(address, c.mode)), c.expected);
    }
}

} // namespace
