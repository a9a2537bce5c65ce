/*
 * Checks the simulated LED receiver in three ways. It decodes note, controller and RGB
 * system-exclusive messages into per-LED state and a text log. It keeps factory, working and
 * stored calibration tables in both message forms. It can be set to send damaged, silent or
 * delayed calibration replies. Unit builds the receiver with fixed manufacturer, product and
 * device bytes, and SysEx builds messages with the same header so that they address it. Receive
 * returns the replies the receiver wants sent, each with its bytes and a delay.
 */
#include "Simulation/Unit/UnitLeds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using QZSim::LedBytes;
using QZSim::UnitLeds;

UnitLeds Unit(bool hasChannel = true, bool sd52 = false)
{
    QZSim::UnitLedSettings settings;
    settings.hasChannel = hasChannel;
    settings.sd52 = sd52;
    return UnitLeds({0x00, 0x7E, 0x51}, 0x36, 0x00, settings);
}

// The layout is F0, three manufacturer bytes, device, product, message id, payload length as two
// 7-bit bytes, payload, F7. A 5-byte payload gives 00 05 and 9 + 5 + 1 = 15 bytes in all.
LedBytes SysEx(unsigned char messageID, const LedBytes& payload, unsigned char device = 0x00)
{
    LedBytes bytes{0xF0, 0x00, 0x7E, 0x51, device, 0x36, messageID, static_cast<unsigned char>(payload.size() >> 7),
        static_cast<unsigned char>(payload.size() & 0x7F)};
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    bytes.push_back(0xF7);
    return bytes;
}

TEST(UnitLedsTest, DecodesStatusBytesAndTheRGBMessage)
{
    UnitLeds leds = Unit();
    struct Case
    {
        LedBytes message;
        std::string logged;
    };
    // A note-off (0x8F) is logged with velocity 0. An RGB payload of four bytes is one short when
    // a channel is expected, so it is logged as ignored with its hex bytes.
    const Case cases[] = {
        {{0x9F, 0x24, 0x02}, "note ch 15 note 36 velocity 2"},
        {{0x8F, 0x28, 0x00}, "note ch 15 note 40 velocity 0"},
        {{0x92, 0x25, 0x00}, "note ch 2 note 37 velocity 0"},
        {{0xB1, 0x0A, 0x7F}, "controller ch 1 cc 10 value 127"},
        {SysEx(0x03, {0x02, 0x0B, 0x7F, 0x00, 0x40}), "rgb ch 2 led 11 color 7F0040"},
        {{0xC0, 0x05}, "ignored C005"},
        {SysEx(0x03, {0x02, 0x0B, 0x7F, 0x00}), "ignored F0007E510036030004020B7F00F7"},
        {{0x91, 0x77, 0x7F}, "LED test mode on"},
        {{0x91, 0x75, 0x3F}, "all LEDs on"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(leds.Receive(c.message).empty());
        EXPECT_EQ(leds.Log().back(), c.logged);
    }
    EXPECT_EQ(leds.NoteState(15, 36), 2);
    EXPECT_EQ(leds.NoteState(15, 40), 0);
    // -1 marks a note that has never been received, as against 0 for a note that was switched off.
    EXPECT_EQ(leds.NoteState(15, 41), -1) << "never set";
    EXPECT_EQ(leds.ControllerState(1, 10), 127);
    EXPECT_EQ(leds.RGBState(2, 11), (std::array<int, 3>{127, 0, 64}));
    EXPECT_EQ(leds.LitCount(), 3u);
    EXPECT_TRUE(leds.TestMode());
    EXPECT_TRUE(leds.AllLEDsOn());
    // Switching off the all-on note must also clear every recorded lit state, as the checks on
    // LitCount and note 36 show.
    leds.Receive({0x81, 0x75, 0x00});
    EXPECT_FALSE(leds.AllLEDsOn());
    EXPECT_EQ(leds.LitCount(), 0u);
    EXPECT_EQ(leds.NoteState(15, 36), 0);

    // Without a channel, the RGB payload is the LED followed by its three colour values, stored
    // under channel 0.
    UnitLeds noChannel = Unit(false);
    noChannel.Receive(SysEx(0x03, {0x0B, 0x01, 0x02, 0x03}));
    EXPECT_EQ(noChannel.RGBState(0, 11), (std::array<int, 3>{1, 2, 3}));
}

TEST(UnitLedsTest, CalibrationStoreInBothForms)
{
    for (bool sd52 : {false, true}) {
        UnitLeds leds = Unit(true, sd52);
        const std::vector<QZSim::CalibrationEntryState> factory = UnitLeds::FactoryCalibration();
        // 24 entries of 5 bytes each fill the 120-byte body checked below.
        ASSERT_EQ(factory.size(), 24u);

        // Start (and, in the SD52 form, the reply with id 7A), then the plain request.
        std::vector<UnitLeds::Reply> replies = leds.Receive(SysEx(0x7A, {50}));
        EXPECT_EQ(leds.CalibrationLevel(), 50);
        if (!sd52) {
            EXPECT_TRUE(replies.empty());
            // The plain request is answered even though it carries device 0x55.
            replies = leds.Receive(SysEx(0x7B, {}, 0x55));
        }
        ASSERT_EQ(replies.size(), 1u) << sd52;
        const LedBytes& reply = replies[0].bytes;
        ASSERT_EQ(reply.size(), 9u + 120u + 1u);
        EXPECT_EQ(reply[6], sd52 ? 0x7A : 0x7B);
        // The first factory entry: channel 2, LED 11, then its three colour values.
        EXPECT_EQ(LedBytes(reply.begin() + 9, reply.begin() + 14), (LedBytes{2, 11, 89, 73, 52}));

        // Data replaces the working copy, a new start reloads the stored one, store keeps it.
        // Two entries: one alone would be an RGB LED message in the SD52 form (both use id 03).
        const LedBytes entry{3, 22, 1, 2, 3, 2, 11, 4, 5, 6};
        leds.Receive(SysEx(sd52 ? 0x03 : 0x7B, entry));
        // The two entries sent replace the whole working table.
        EXPECT_EQ(leds.WorkingCalibration().size(), 2u);
        // A new start with another level throws away the unsaved working table and reloads the
        // stored one, here still the factory table.
        leds.Receive(SysEx(0x7A, {25}));
        EXPECT_EQ(leds.WorkingCalibration(), factory);
        leds.Receive(SysEx(sd52 ? 0x03 : 0x7B, entry));
        // Store copies the working table into the stored one.
        leds.Receive(SysEx(0x7C, {}));
        const std::vector<QZSim::CalibrationEntryState> stored{{3, 22, {1, 2, 3}}, {2, 11, {4, 5, 6}}};
        EXPECT_EQ(leds.StoredCalibration(), stored);
    }
}

TEST(UnitLedsTest, DamagedSilentAndLateReplies)
{
    struct Case
    {
        QZSim::CalibrationReplyFault fault;
        std::size_t at;
        unsigned char value;
        std::size_t size;
    };
    // Each fault changes one byte of the 130-byte reply. Byte 1 (manufacturer) becomes 0x01, and
    // byte 5 (product) becomes 0x37 instead of 0x36. The length low byte becomes 0x79, 121,
    // instead of 0x78, 120. With 0x77, 119 bytes are sent, which is not a multiple of 5. The third
    // byte of the first entry gets its high bit set.
    const Case cases[] = {
        {QZSim::CalibrationReplyFault::OtherManufacturer, 1, 0x01, 130},
        {QZSim::CalibrationReplyFault::OtherProduct, 5, 0x37, 130},
        {QZSim::CalibrationReplyFault::WrongLength, 8, 0x79, 130},
        {QZSim::CalibrationReplyFault::NotEntryMultiple, 8, 0x77, 129},
        {QZSim::CalibrationReplyFault::HighColorBytes, 11, 89 | 0x80, 130},
    };
    for (const Case& c : cases) {
        UnitLeds leds = Unit();
        leds.SetCalibrationReplyFault(c.fault);
        const std::vector<UnitLeds::Reply> replies = leds.Receive(SysEx(0x7B, {}));
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0].bytes.size(), c.size) << static_cast<int>(c.fault);
        EXPECT_EQ(replies[0].bytes[c.at], c.value) << static_cast<int>(c.fault);
    }
    UnitLeds leds = Unit();
    leds.SetCalibrationReplyDelayMs(700);
    // The delay rides on the reply for the sender to apply; Receive still returns the reply at
    // once.
    EXPECT_EQ(leds.Receive(SysEx(0x7B, {}))[0].delayMs, 700);
    leds.SetCalibrationReplyFault(QZSim::CalibrationReplyFault::Silent);
    EXPECT_TRUE(leds.Receive(SysEx(0x7B, {}))[0].bytes.empty()) << "UnitMidi sends nothing for an empty reply";
}

} // namespace
