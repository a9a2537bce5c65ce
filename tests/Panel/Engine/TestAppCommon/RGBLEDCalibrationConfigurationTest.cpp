/*
 * Tests the RGB LED calibration configuration that GetRGBLEDCalibrationConfiguration returns. The
 * checks cover its message prefixes, its all-off list, its flag and its 24 selection rows. They
 * also check that concurrent callers all get one instance and that accessors return copies callers
 * can change freely. Finally, they check that the rows agree with the RGB bindings of the LED test
 * configuration, read with a simulated unit and a MIDI manager installed.
 */
#include "Panel/Engine/TestAppCommon/RGBLEDCalibrationConfiguration.h"

#include "Panel/Engine/TestAppCommon/LEDTestConfiguration.h"

#include "LEDTestSupport.h"

#include <thread>

namespace {

using QZ::RGBLEDSelectionMapping;
using QZTest::BytesOf;
using QZTest::MidiBytes;

TEST(RGBLEDCalibrationConfigurationTest, PrefixesListsAndFlag)
{
    // Prefixes and the all-off list are compared byte for byte; increase and decrease share the
    // same two-byte prefix.
    const QZ::RGBLEDCalibrationConfiguration& configuration = QZ::GetRGBLEDCalibrationConfiguration();
    EXPECT_EQ(BytesOf(configuration.GetIncreaseMessagePrefix()), (MidiBytes{0xBF, 0x05}));
    EXPECT_EQ(BytesOf(configuration.GetDecreaseMessagePrefix()), (MidiBytes{0xBF, 0x05}));
    const QZ::Array<QZ::MidiMessage> off = configuration.GetAllLEDsOffMessages();
    ASSERT_EQ(off.GetCount(), 1u);
    EXPECT_EQ(BytesOf(off[0]), (MidiBytes{0x81, 0x75, 0x00}));
    EXPECT_EQ(configuration.GetStoreOnBrightnessChange(), 0);

    const std::vector<RGBLEDSelectionMapping> rows = configuration.GetSelectionMappings();
    // 24 rows, with the first and last checked by path and select message, and every row holding
    // exactly one select message.
    ASSERT_EQ(rows.size(), 24u);
    EXPECT_STREQ(rows[0].mControlPath.GetCString(), "player1CalibrationGroup/button13HotCue");
    EXPECT_STREQ(rows[23].mControlPath.GetCString(), "player2CalibrationGroup/pad08");
    EXPECT_EQ(BytesOf(rows[0].mSelectMessages[0]), (MidiBytes{0x92, 0x0B}));
    EXPECT_EQ(BytesOf(rows[23].mSelectMessages[0]), (MidiBytes{0x93, 0x16}));
    for (const RGBLEDSelectionMapping& row : rows)
        EXPECT_EQ(row.mSelectMessages.GetCount(), 1u) << row.mControlPath.GetCString();

    // A pad's note on of any velocity selects its row, the first matching row winning.
    const QZ::MidiMessage press(static_cast<signed char>(0x93), 0x10, 0x01);
    // selected starts at rows.size() to mean not found; the loop stops at the first row whose
    // select message is a prefix of press, so the velocity byte 0x01 is ignored.
    std::size_t selected = rows.size();
    for (std::size_t i = 0; i < rows.size() && selected == rows.size(); ++i)
        if (QZ::MidiMessageStartsWith(press, rows[i].mSelectMessages[0]))
            selected = i;
    // 0x93 0x10 selects pad02 of the player 2 group.
    EXPECT_STREQ(rows[selected].mControlPath.GetCString(), "player2CalibrationGroup/pad02");
}

TEST(RGBLEDCalibrationConfigurationTest, AccessorsHandOutCopiesOfOneConfiguration)
{
    // Eight threads fetch the configuration at once; every one must get the same address as a
    // later call.
    std::vector<const QZ::RGBLEDCalibrationConfiguration*> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &QZ::GetRGBLEDCalibrationConfiguration(); });
    for (std::thread& thread : threads)
        thread.join();
    const QZ::RGBLEDCalibrationConfiguration& configuration = QZ::GetRGBLEDCalibrationConfiguration();
    for (const QZ::RGBLEDCalibrationConfiguration* other : seen)
        EXPECT_EQ(other, &configuration);

    // Changing, shrinking or clearing the returned rows, off list and prefix must leave the
    // configuration as it was, so each accessor hands out a copy.
    std::vector<RGBLEDSelectionMapping> rows = configuration.GetSelectionMappings();
    rows[0].mSelectMessages[0] = QZ::MidiMessage(0x00);
    rows[0].mControlPath = "changed";
    rows.pop_back();
    QZ::Array<QZ::MidiMessage> off = configuration.GetAllLEDsOffMessages();
    off.Clear();
    QZ::MidiMessage prefix = configuration.GetIncreaseMessagePrefix();
    prefix.Clear();
    EXPECT_EQ(configuration.GetSelectionMappings().size(), 24u);
    EXPECT_EQ(BytesOf(configuration.GetSelectionMappings()[0].mSelectMessages[0]), (MidiBytes{0x92, 0x0B}));
    EXPECT_STREQ(configuration.GetSelectionMappings()[0].mControlPath.GetCString(), "player1CalibrationGroup/button13HotCue");
    EXPECT_EQ(configuration.GetAllLEDsOffMessages().GetCount(), 1u);
    EXPECT_EQ(configuration.GetIncreaseMessagePrefix().GetCount(), 2u);
}

// The calibration rows are the LED test's RGB bindings: same LEDs, channels and numbers, in order.
TEST(RGBLEDCalibrationConfigurationTest, RowsAreTheRGBBindingsOfTheLEDTest)
{
    // A processors-only simulated unit and an installed MIDI manager with its required ports
    // resolved are set up before the LED test configuration is read.
    auto unit = QZSim::SimulatedUnit::SetUp(QZTest::ProcessorsOnly());
    QZ::RCPtr<QZ::LMidiManager> manager;
    QZ::LMidiManager::Create(manager);
    QZ::ApplicationAccess::SetMidiManager(manager);
    ASSERT_GE(manager->ResolveRequiredPorts(), 0);

    std::vector<std::string> fromBindings;
    for (const QZ::LEDBinding& binding : QZTest::Items(QZ::GetLEDTestConfiguration().GetLEDBindings())) {
        const MidiBytes on = BytesOf(binding.mOnLook.mMessages[0]);
        // Only bindings whose on look starts with the SysEx byte 0xF0 count as RGB; the others are
        // skipped.
        if (on.front() != 0xF0)
            continue;
        // F0, three id bytes, device, product, id, length (2), channel, LED, colour, F7
        const std::string group = binding.mControlPath[0].GetCString();
        // Both sides are reduced to the path's first 7 characters, the control name, the channel
        // and the LED number, so player1CalibrationGroup/pad08 becomes player1/pad08 followed by
        // its channel and LED.
        fromBindings.push_back(group.substr(0, 7) + "/" + binding.mControlPath[1].GetCString() + " ch "
            + std::to_string(on[9]) + " led " + std::to_string(on[10]));
    }
    std::vector<std::string> fromRows;
    for (const RGBLEDSelectionMapping& row : QZ::GetRGBLEDCalibrationConfiguration().GetSelectionMappings()) {
        const std::string path = row.mControlPath.GetCString();
        fromRows.push_back(path.substr(0, 7) + path.substr(path.find('/')) + " ch " + std::to_string(row.mChannel)
            + " led " + std::to_string(row.mLEDNumber));
        // Each select message is 0x90 with the channel ORed in, then the LED number; row 0's 0x92
        // 0x0B is channel 2, LED 11.
        EXPECT_EQ(BytesOf(row.mSelectMessages[0]), (MidiBytes{static_cast<unsigned char>(0x90 | row.mChannel),
                                                        static_cast<unsigned char>(row.mLEDNumber)}));
    }
    // The same strings in the same order.
    EXPECT_EQ(fromRows, fromBindings);
    // The manager is uninstalled so that later tests do not see it.
    QZ::ApplicationAccess::SetMidiManager(QZ::RCPtr<QZ::LMidiManager>());
}

} // namespace
