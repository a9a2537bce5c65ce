/*
 * Tests the system information helpers that run shell commands and scripts. The tests cover how
 * command output is trimmed, the "UNKNOWN" text a failure leaves, the exact script text each
 * helper hands to the shell, and the display part number chosen from the touch controller chip
 * name. Commands go to the fixture's FakeCommandLauncher, except in the last test, which runs a
 * real shell.
 */
#include "Panel/Engine/VK20Common/Platform/VK20SystemInfo.h"

#include "BoardFixture.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

using namespace QZ::VK20;
using QZ::String;

namespace {

// The script a function ran (the command line given to the shell), found by one of its lines.
std::string ScriptContaining(const QZSim::FakeCommandLauncher& commands, const std::string& line)
{
    // Calls() holds each command line in order; the first one containing the text wins, and an
    // empty string means none did.
    for (const std::string& call : commands.Calls())
        if (call.find(line) != std::string::npos)
            return call;
    return "";
}

} // namespace

TEST(SystemInfo, OutputsAreTrimmedAndFailuresGiveUnknown)
{
    QZTest::BoardFixture board;
    QZTest::StderrCapture err;
    String text;
    // Leading blanks and the trailing "\r\n" are both removed.
    board.commands.ExpectOutput("uname -r", "  5.10.110-vk20\r\n");
    EXPECT_TRUE(GetCommandOutput("uname -r", text));
    EXPECT_STREQ(text.GetCString(), "5.10.110-vk20");
    board.commands.ExpectOutput("tool", "partial\n", 1);
    EXPECT_TRUE(GetCommandOutput("tool", text)) << "a non-zero status still counts";
    EXPECT_STREQ(text.GetCString(), "partial");
    EXPECT_FALSE(GetCommandOutput("missing-tool", text)) << "exit code 127";
    EXPECT_STREQ(text.GetCString(), "UNKNOWN");
    // A command that cannot be started fails the same way a missing tool does, with "UNKNOWN".
    QZSim::FakeCommandLauncher::Answer noStart;
    noStart.openStatus = ICommandLauncher::OpenStatus::StartFailed;
    board.commands.Expect("broken", noStart);
    EXPECT_FALSE(GetCommandOutput("broken", text));
    EXPECT_STREQ(text.GetCString(), "UNKNOWN");
}

TEST(SystemInfo, ScriptsAreRunAsGiven)
{
    QZTest::BoardFixture board;
    QZTest::StderrCapture err;
    String text;
    // The results are ignored; only the scripts these calls hand to the launcher are checked
    // below.
    GetSoCVariant(text);
    GetWiFiBluetoothModule(text);
    GetBoardHardwareRevision(text);
    GetLinuxKernelVersion(text);
    GetSoftwareVersionFromFiles(text);
    // Scripts keep their source indentation: a newline and two tabs before each line, and a final
    // newline and two tabs.
    EXPECT_EQ(ScriptContaining(board.commands, "gpuinfo"),
        "\n\t\t#!/bin/sh\n\t\tcat /sys/devices/platform/*gpu/gpuinfo | sed -n -e '/r0p0/s/.*/not W/p' -e "
        "'/r1p0/s/.*/W/p'\n\t\t");
    const std::string wifi = ScriptContaining(board.commands, "AP6335");
    EXPECT_EQ(wifi.substr(wifi.size() - 5), "\"\n \t\t") << "ends with a newline, one blank and two tabs";
    EXPECT_NE(ScriptContaining(board.commands, "pcb-rev").find("\t\techo \"ERROR, nether VK20 nor VK25\"\n"),
        std::string::npos);
    EXPECT_EQ(ScriptContaining(board.commands, "uname"), "\n\t\t#!/bin/sh\n\t\tuname -r\n\t\t");
    EXPECT_NE(ScriptContaining(board.commands, "QTZ_VERSION_FILE")
                  .find("\t\tVERSION=\"$VERSION (VCS $(cat /tmp/$QTZ_REVISION_FILE))\"\n"),
        std::string::npos);
}

TEST(SystemInfo, DisplayPartNumberFromTheTouchControllerChip)
{
    QZTest::BoardFixture board;
    QZTest::StderrCapture err;
    String chipScript;
    {
        String text;
        GetTouchPanelChipName(text);
        // The chip script is taken from the last call, so the loop below can answer that same
        // script with each chip name.
        chipScript = board.commands.Calls().back().c_str();
    }
    const struct
    {
        const char* chip;
        bool ok;
        const char* text;
    } chips[] = {{"ili2116\n", true, "#UMO-9135MD-1T"}, {"ili2117\n", true, "#UMOH9344MD-T"},
        {"gt911\n", false, "UNKNOWN (touch panel chip gt911)"}};
    // Each known chip maps to a part number; an unknown chip fails and names itself in the
    // "UNKNOWN" text.
    for (const auto& c : chips) {
        board.commands.ExpectOutput(chipScript.GetCString(), c.chip);
        String text;
        EXPECT_EQ(GetDisplayPartNumber(text), c.ok);
        EXPECT_STREQ(text.GetCString(), c.text);
    }
}

// With the real shell: a program that does not exist.
TEST(SystemInfo, RealShellCommandNotFound)
{
    QZTest::StderrCapture err;
    String text;
    // Through a real shell, a missing program still gives false and "UNKNOWN".
    EXPECT_FALSE(GetCommandOutput("qz-no-such-program-anywhere", text));
    EXPECT_STREQ(text.GetCString(), "UNKNOWN");
    // The escaped "\\n" reaches printf as \n, which prints a newline that is then trimmed away.
    EXPECT_TRUE(GetCommandOutput("printf 'W\\n'", text));
    EXPECT_STREQ(text.GetCString(), "W");
}
