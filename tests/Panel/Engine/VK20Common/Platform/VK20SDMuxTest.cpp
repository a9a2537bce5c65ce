/*
 * Tests the platform helpers for the SD mux state file, the serial number read and written through
 * fw_printenv and fw_setenv, and the ADC raw value. Each test builds its own fixture first, so the
 * files it writes and the command answers it expects are in place before any helper runs.
 */
#include "Panel/Engine/VK20Common/Platform/VK20SDMux.h"

#include "BoardFixture.h"
#include "Simulation/Board/SimulatedBoard.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

using namespace QZ::VK20;
using QZ::String;

TEST(SDMux, StatesTextsAndSwitching)
{
    QZTest::BoardFixture board;
    const std::string state = "/sys/bus/platform/devices/sd-mux/state";
    // Before the state file exists, the mux reports unavailable and reading its state fails.
    EXPECT_FALSE(IsSDMuxAvailable());
    int value = -1;
    EXPECT_FALSE(GetSDMuxState(value));

    // A trailing newline in the file is accepted, so "internal\n" reads as the internal constant.
    board.Write(state, "internal\n");
    EXPECT_TRUE(IsSDMuxAvailable());
    EXPECT_TRUE(GetSDMuxState(value));
    EXPECT_EQ(value, kSDMuxInternal);
    EXPECT_TRUE(SetSDMuxState(kSDMuxExternal));
    // The written text has no trailing newline.
    EXPECT_EQ(board.Read(state), "external");
    EXPECT_TRUE(GetSDMuxState(value));
    EXPECT_EQ(value, kSDMuxExternal);

    // 5 is no mux state, so the call fails and the file keeps "external".
    EXPECT_FALSE(SetSDMuxState(5));
    EXPECT_EQ(board.Read(state), "external");
    // Names are matched case-sensitively, so "External" is rejected.
    board.Write(state, "External\n");
    EXPECT_FALSE(GetSDMuxState(value));

    String text("untouched");
    // On an unknown state the output string keeps its previous text.
    EXPECT_FALSE(SDMuxStateToString(2, text));
    EXPECT_STREQ(text.GetCString(), "untouched");
}

TEST(SerialNumber, ReadBackTrimsAndFailsWhenUnset)
{
    QZTest::BoardFixture board;
    // The value after "serial#=" comes back without its surrounding blanks: "  QZ0012345 \n" gives
    // "QZ0012345".
    board.commands.ExpectOutput("fw_printenv serial#", "serial#=  QZ0012345 \n");
    String serial("x");
    QZTest::StderrCapture err;
    EXPECT_TRUE(GetSerialNumber(serial));
    EXPECT_STREQ(serial.GetCString(), "QZ0012345");

    // Exit status 1 fails and also clears the output string.
    board.commands.ExpectOutput("fw_printenv serial#", "## Error: \"serial#\" not defined\n", 1);
    EXPECT_FALSE(GetSerialNumber(serial));
    EXPECT_STREQ(serial.GetCString(), "");
    // Output without the "serial#=" prefix fails even with status 0.
    board.commands.ExpectOutput("fw_printenv serial#", "something else\n", 0);
    EXPECT_FALSE(GetSerialNumber(serial));
    // An empty value after the prefix still succeeds, giving an empty string.
    board.commands.ExpectOutput("fw_printenv serial#", "serial#=\n", 0);
    EXPECT_TRUE(GetSerialNumber(serial));
    EXPECT_STREQ(serial.GetCString(), "");
}

// The serial number comes from a scanner: it is checked and passed as one argument, never through a shell.
TEST(SerialNumber, WrittenAsOneArgumentAndOnlyWhenItIsPlain)
{
    QZTest::BoardFixture board;
    board.commands.ExpectOutput("fw_setenv serial# QZ-2024/0001.A", "", 0);
    QZTest::StderrCapture err;
    EXPECT_TRUE(SetSerialNumber("QZ-2024/0001.A"));
    board.commands.ExpectOutput("fw_setenv serial# QZ1", "", 1);
    EXPECT_FALSE(SetSerialNumber("QZ1")) << "a tool that exits with 1 has not stored the number";

    // Each of these is empty or holds a quote, blank, dollar, newline or backquote, so each is
    // refused before any command runs.
    for (const char* bad : {"", "QZ1'; poweroff; '", "QZ 1", "QZ$HOME", "QZ\n1", "A`id`"})
        EXPECT_FALSE(SetSerialNumber(bad)) << bad;
    // A 65-character number is refused as well.
    EXPECT_FALSE(SetSerialNumber(std::string(65, 'A').c_str()));

    const auto argv = board.commands.ArgvCalls();
    ASSERT_EQ(argv.size(), 2u) << "refused numbers never reach the tool";
    // The accepted number is passed as the third of three separate arguments, so no shell ever
    // parses it.
    EXPECT_EQ(argv[0], (std::vector<std::string>{"fw_setenv", "serial#", "QZ-2024/0001.A"}));
}

TEST(SerialNumber, StandInToolsRoundTripOnTheSimulatedBoard)
{
    // The SimulatedBoard provides working fw_setenv and fw_printenv, so a stored number reads back
    // unchanged.
    QZSim::SimulatedBoard board;
    QZTest::StderrCapture err;
    EXPECT_TRUE(SetSerialNumber("QZ0099887"));
    String serial;
    EXPECT_TRUE(GetSerialNumber(serial));
    EXPECT_STREQ(serial.GetCString(), "QZ0099887");
}

TEST(ADC, RawValueAndFullScale)
{
    QZTest::BoardFixture board;
    std::int32_t value = 5;
    // Without the sysfs file the read fails and sets value to 0 instead of leaving 5.
    EXPECT_FALSE(ReadADCRawValue(value));
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(IsADCAvailable());
    board.Write("/sys/bus/iio/devices/iio:device0/in_voltage0_raw", "612\n");
    EXPECT_TRUE(ReadADCRawValue(value));
    EXPECT_EQ(value, 612);
    EXPECT_TRUE(IsADCAvailable());
    // The full scale is the fixed 670, whatever the raw reading is.
    EXPECT_EQ(GetSuperCapADCFullScale(), 670);
}
