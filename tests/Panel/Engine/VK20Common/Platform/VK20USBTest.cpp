/*
 * Tests the USB helpers: the UAC2 gadget enable and disable scripts and the shell quoting they
 * rely on, the interrupt thread priority script, the hub status read over three I2C transactions,
 * the mux state file and switch command, and the device version lookup from descriptors under
 * /dev/bus/usb. Scripts are captured by the fixture's command launcher and split into lines for
 * checking. The hub is simulated by an ioctl handler that checks each transaction byte for byte.
 * USBHubStatus is one shared instance, so its port states persist from one Read to the next.
 */
#include "Panel/Engine/VK20Common/Platform/VK20USBDevices.h"
#include "Panel/Engine/VK20Common/Platform/VK20USBGadget.h"
#include "Panel/Engine/VK20Common/Platform/VK20USBHub.h"
#include "Panel/Engine/VK20Common/Platform/VK20USBMux.h"

#include "BoardFixture.h"
#include "Simulation/Board/SimulatedBoard.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>

using namespace QZ::VK20;
using QZ::String;

namespace {

// Splits a script into its lines without their indentation.
std::vector<std::string> Lines(const std::string& script)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // "<=" lets the text after a final newline still produce a last entry, so a script ending in
    // "\n\t\t" ends with an empty line.
    while (start <= script.size()) {
        size_t end = script.find('\n', start);
        std::string line = script.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // For an all-tab line find_first_not_of gives npos, and erase(0, npos) empties it.
        line.erase(0, line.find_first_not_of('\t'));
        lines.push_back(line);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

// A hub at I2C address 0x2D that checks the three transactions byte for byte and answers the third.
struct FakeHub
{
    // These 16 bytes are returned by the read; tests place the port states from offset 4.
    std::vector<unsigned char> reply = std::vector<unsigned char>(16, 0);
    // Counts I2C_RDWR calls so each one is checked against its place in the sequence.
    int transaction = 0;
    // Every deviation is recorded here; empty means all three transactions matched.
    std::vector<std::string> mismatches;

    int operator()(unsigned long request, void* argument)
    {
        // Any other request fails with ENOTTY.
        if (request != I2C_RDWR) {
            errno = ENOTTY;
            return -1;
        }
        auto* data = static_cast<i2c_rdwr_ioctl_data*>(argument);
        auto bytes = [](const i2c_msg& m) { return std::vector<unsigned char>(m.buf, m.buf + m.len); };
        auto expectWrite = [&](const i2c_msg& m, std::vector<unsigned char> want) {
            if (m.addr != 0x2D || m.flags != 0 || bytes(m) != want)
                mismatches.push_back("transaction " + std::to_string(transaction));
        };
        // The counter is incremented before the checks, so the first call is transaction 1.
        ++transaction;
        // The expected sequence is a six-byte write, then a three-byte write, then a two-byte
        // write paired with a 16-byte read, all at address 0x2D.
        if (transaction == 1 && data->nmsgs == 1)
            expectWrite(data->msgs[0], {0x00, 0x00, 0x03, 0x80, 0x00, 0xFF});
        else if (transaction == 2 && data->nmsgs == 1)
            expectWrite(data->msgs[0], {0x99, 0x3E, 0x00});
        else if (transaction == 3 && data->nmsgs == 2) {
            expectWrite(data->msgs[0], {0x00, 0x00});
            const i2c_msg& read = data->msgs[1];
            // On a malformed read message nothing is copied into the caller's buffer.
            if (read.addr != 0x2D || read.flags != I2C_M_RD || read.len != 16)
                mismatches.push_back("read message");
            else
                std::copy(reply.begin(), reply.end(), read.buf);
        } else
            mismatches.push_back("unexpected transaction " + std::to_string(transaction));
        // Returning the message count reports success, as the I2C_RDWR ioctl does.
        return static_cast<int>(data->nmsgs);
    }
};

} // namespace

TEST(USBGadget, EnableScriptTextAndQuotedStrings)
{
    QZTest::BoardFixture board;
    // Every script is answered, so each helper's script succeeds and is recorded.
    board.commands.AnswerEveryScript();
    QZTest::StderrCapture err;
    // The manufacturer text holds quotes, a dollar and parentheses to show it lands in the script
    // as one quoted word; 4660 and 22136 come out as the VID and PID lines.
    EXPECT_TRUE(EnableUAC2Gadget("Maker's \"Audio\" $(reboot)", "Unit", 4660, 22136, 3, 2, 8, 44100, true));
    ASSERT_EQ(board.commands.Scripts().size(), 1u);
    const std::string script = board.commands.Scripts()[0];
    // The script begins with a newline and two tabs before the shebang, keeping its source
    // indentation.
    EXPECT_EQ(script.substr(0, 12), "\n\t\t#!/bin/sh");
    EXPECT_EQ(script.substr(script.size() - 3), "\n\t\t");
    const std::vector<std::string> lines = Lines(script);
    // The 48 lines include the empty first line and the empty last one left by the trailing
    // newline and tabs.
    ASSERT_EQ(lines.size(), 48u);
    EXPECT_EQ(lines[3], "GADGET_BASE_NAME=uac2_vk20");
    EXPECT_EQ(lines[7], "VID=4660");
    EXPECT_EQ(lines[8], "PID=22136");
    // A single quote inside the text becomes '\'' to close the quote, add an escaped quote and
    // reopen.
    EXPECT_EQ(lines[9], "MANUFACTURER='Maker'\\''s \"Audio\" $(reboot)'") << "one shell word, nothing expanded";
    EXPECT_EQ(lines[10], "PRODUCT='Unit'");
    EXPECT_EQ(lines[11], "SRATE=44100");
    // A channel count becomes a mask of that many low bits: 8 gives 255, 2 gives 3, and 0 in the
    // call below gives 0.
    EXPECT_EQ(lines[12], "PCHANNELMASK=255");
    EXPECT_EQ(lines[13], "CCHANNELMASK=3");
    EXPECT_EQ(lines[14], "SSIZE=3");
    EXPECT_EQ(lines[29], "echo \"$PRODUCT\"      > strings/0x409/product &&");
    EXPECT_EQ(lines[36], "mkdir functions/$GADGET_FUNC_NAME");
    EXPECT_EQ(lines[46], ")");
    EXPECT_NE(err.Stop().find("Enabling UAC2 gadget\n"), std::string::npos);

    // With false as the last argument, the base name drops "_vk20".
    EXPECT_TRUE(EnableUAC2Gadget("M", "P", 1, 2, 3, 0, 2, 48000, false));
    EXPECT_EQ(Lines(board.commands.Scripts()[1])[3], "GADGET_BASE_NAME=uac2");
    EXPECT_EQ(Lines(board.commands.Scripts()[1])[13], "CCHANNELMASK=0");
}

// The quoted word gives back exactly the text when a real shell reads it.
TEST(USBGadget, QuotedWordsSurviveARealShell)
{
    // The cases include an empty string and an embedded newline, and both must come back exactly.
    for (const char* text : {"plain", "it's", "\"$(id)\" `x` ;|&", "", "a\nb"}) {
        // printf %s prints its argument with nothing added, so the output equals the text only if
        // the quoting holds.
        std::string command = "printf %s " + std::string(QuoteForShell(text).GetCString());
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string output;
        char buffer[256];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, n);
        pclose(pipe);
        EXPECT_EQ(output, text);
    }
}

TEST(USBGadget, DisableAndPriorityScripts)
{
    QZTest::BoardFixture board;
    board.commands.AnswerEveryScript();
    QZTest::StderrCapture err;
    DisableUAC2Gadget();
    EXPECT_TRUE(SetUSBInterruptThreadPriorities());
    ASSERT_EQ(board.commands.Scripts().size(), 2u);
    const auto disable = Lines(board.commands.Scripts()[0]);
    // The disable script looks up the function name in the config directory when it runs.
    EXPECT_EQ(disable[3], "GADGET_FUNC_NAME=`ls /sys/kernel/config/usb_gadget/g1/configs/c.1/ | grep .otg`");
    EXPECT_EQ(disable[6], "echo \"\" > UDC");
    EXPECT_EQ(disable[13], "sleep 1");
    const auto priorities = Lines(board.commands.Scripts()[1]);
    EXPECT_EQ(priorities[3], "pids=\"$pids `ps -C irq/42-ff580000 -o pid=`\"");
    EXPECT_EQ(priorities[8], "chrt -f -p 99 $pid");
    // Each script run is framed by start and end markers on stderr, after the helper's own
    // message.
    EXPECT_EQ(err.Stop(), "Disabling UAC2 gadget\n>>> script start <<<\n>>> script end <<<\n"
                          "Setting realtime priority for DWC2 OTG controller interrupt threads\n"
                          ">>> script start <<<\n>>> script end <<<\n");
}

TEST(USBHub, ReadsPortStatesThroughTheThreeTransactions)
{
    QZTest::BoardFixture board;
    FakeHub hub;
    // These are the states of ports 0 to 7, placed at offset 4 of the 16-byte reply.
    const unsigned char states[8] = {0x03, 0x00, 0x00, 0x00, 0x03, 0x13, 0x01, 0x02};
    std::copy(states, states + 8, hub.reply.begin() + 4);
    // Opening /dev/i2c-1 on the fixture reaches this FakeHub through std::ref, so its counters
    // stay readable here.
    board.devices.AddDevice(board.Host("/dev/i2c-1")).ioctl = std::ref(hub);
    USBHubStatus& status = USBHubStatus::GetInstance();

    QZTest::StderrCapture err;
    ASSERT_TRUE(status.Read());
    EXPECT_TRUE(hub.mismatches.empty()) << hub.mismatches.front();
    // The read loads i2c-dev with modprobe, and no other command runs.
    EXPECT_EQ(board.commands.Calls(), std::vector<std::string>{"modprobe i2c-dev"});
    // Not every reply byte comes through unchanged: 0x13 reads as 0x02 and 0x01 as 0x00, while
    // 0x03 and 0x02 stay as they are.
    const std::uint32_t expected[8] = {0x03, 0, 0, 0, 0x03, 0x02, 0x00, 0x02};
    for (std::uint32_t port = 0; port < 8; ++port) {
        std::uint32_t state = 0xFF;
        EXPECT_TRUE(status.GetPortStatus(port, state));
        EXPECT_EQ(state, expected[port]) << "port " << port;
    }
    std::uint32_t state = 77;
    // Port 8 is out of range, so state keeps 77.
    EXPECT_FALSE(status.GetPortStatus(8, state));
    EXPECT_EQ(state, 77u);
    const std::string text = err.Stop();
    EXPECT_NE(text.find("Loading i2c-dev module\nOpening i2c-1 device\nWriting \"Get Port Device Status\" command\n"
                        "Executing \"Extended Status\" Commands\nReading \"Get Port Device Status\" command result\n"
                        "Received byte #00: 0x00\n"),
        std::string::npos);
    // Reply byte 8 holds states[4], which is 0x03, because the states start at offset 4.
    EXPECT_NE(text.find("Received byte #05: 0x00\nReceived byte #06: 0x00\nReceived byte #07: 0x00\nReceived byte #08: 0x03\n"),
        std::string::npos);

    // A failing open keeps the old states but refuses them.
    board.devices.FailAt(QZSim::FakeDeviceCalls::Step::Open);
    QZTest::StderrCapture err2;
    // After a failed open, the states from the earlier read are refused rather than returned.
    EXPECT_FALSE(status.Read());
    EXPECT_NE(err2.Stop().find("Failed to open i2c device: errno=5"), std::string::npos);
    EXPECT_FALSE(status.GetPortStatus(0, state));
}

TEST(USBHub, FailedTransactionStopsTheRead)
{
    QZTest::BoardFixture board;
    FakeHub hub;
    board.devices.AddDevice(board.Host("/dev/i2c-1")).ioctl = std::ref(hub);
    // The first ioctl fails, so no later transaction and no result read is attempted.
    board.devices.FailAt(QZSim::FakeDeviceCalls::Step::Ioctl, 1);
    QZTest::StderrCapture err;
    EXPECT_FALSE(USBHubStatus::GetInstance().Read());
    const std::string text = err.Stop();
    EXPECT_NE(text.find("I2C_RDWR failed: errno=5"), std::string::npos);
    EXPECT_EQ(text.find("Reading \"Get Port Device Status\""), std::string::npos) << "no further transaction";
    // The device is closed on this failure path too.
    EXPECT_EQ(board.devices.OpenDescriptors(), 0);
}

TEST(USBHub, RoleAndStateTexts)
{
    const struct
    {
        std::uint32_t state;
        const char* text;
    } states[] = {{0x00, "Disconnected"}, {0x03, "USB3Connected USB2Connected "}, {0x30, "USB3Suspended USB2Suspended "},
        {0x04, ""}, {0x02, "USB2Connected "}};
    for (const auto& s : states) {
        String text("x");
        USBHubPortStatusToString(text, s.state);
        EXPECT_STREQ(text.GetCString(), s.text) << s.state;
    }
    String role;
    // Port 0 is upstream, 7 is downstream, and 8 is out of range.
    USBHubPortRoleToString(role, 0);
    EXPECT_STREQ(role.GetCString(), "upstream");
    USBHubPortRoleToString(role, 7);
    EXPECT_STREQ(role.GetCString(), "downstream");
    USBHubPortRoleToString(role, 8);
    EXPECT_STREQ(role.GetCString(), "UNKNOWN");
}

TEST(USBMux, ReadsAndSwitches)
{
    QZTest::BoardFixture board;
    int state = 5;
    // A missing state file fails and sets state to -1.
    EXPECT_FALSE(GetUSBMuxState(state)) << "an unreadable state is not taken for internal";
    EXPECT_EQ(state, -1);
    const struct
    {
        const char* content;
        bool ok;
        int state;
    } files[] = {{"external\n", true, 1}, {"internal", true, 0}, {"External\n", false, -1}, {"", false, -1}};
    for (const auto& f : files) {
        board.Write("/sys/devices/platform/usb-mux/state", f.content);
        EXPECT_EQ(GetUSBMuxState(state), f.ok) << f.content;
        EXPECT_EQ(state, f.state) << f.content;
    }

    QZTest::StderrCapture err;
    // An invalid state is refused before any message is logged or any script runs.
    EXPECT_FALSE(SetUSBMuxState(2));
    EXPECT_EQ(err.Text(), "");
    EXPECT_TRUE(board.commands.Scripts().empty());
    // The answer {{}, 0} means empty output and status 0.
    board.commands.Expect("\n\t\t#!/bin/sh\n\t\tvk20-usbmux-switch external\n\t\t", {{}, 0});
    EXPECT_TRUE(SetUSBMuxState(kUSBMuxExternal));
    EXPECT_EQ(board.commands.Scripts(), std::vector<std::string>{"\n\t\t#!/bin/sh\n\t\tvk20-usbmux-switch external\n\t\t"});
    // The status is a wait status: 1 << 8 means exit code 1, so the switch fails.
    board.commands.Expect("\n\t\t#!/bin/sh\n\t\tvk20-usbmux-switch internal\n\t\t", {{}, 1 << 8});
    EXPECT_FALSE(SetUSBMuxState(kUSBMuxInternal));
    EXPECT_NE(err.Stop().find("Setting USB mux state to external\nSetting USB mux state: external\n"), std::string::npos);

    String text;
    // -1 fails but still writes "unknown" into the text.
    EXPECT_FALSE(USBMuxStateToString(-1, text));
    EXPECT_STREQ(text.GetCString(), "unknown");
}

TEST(USBMux, StandInSwitchOnTheSimulatedBoard)
{
    QZSim::SimulatedBoard board;
    QZTest::StderrCapture err;
    // The SimulatedBoard provides the switch command and the state file, so a switch reads back.
    ASSERT_TRUE(SetUSBMuxState(kUSBMuxExternal));
    int state = -1;
    EXPECT_TRUE(GetUSBMuxState(state));
    EXPECT_EQ(state, kUSBMuxExternal);
}

TEST(USBDevices, VersionsFromDeviceDescriptors)
{
    QZTest::BoardFixture board;
    // Builds an 18-byte USB device descriptor with length 18, type 1, and little-endian vendor,
    // product and release at offsets 8, 10 and 12.
    auto descriptor = [](std::uint16_t vendor, std::uint16_t product, std::uint16_t release) {
        std::string d(18, '\0');
        d[0] = 18;
        d[1] = 1;
        d[8] = static_cast<char>(vendor & 0xFF);
        d[9] = static_cast<char>(vendor >> 8);
        d[10] = static_cast<char>(product & 0xFF);
        d[11] = static_cast<char>(product >> 8);
        d[12] = static_cast<char>(release & 0xFF);
        d[13] = static_cast<char>(release >> 8);
        return d;
    };
    board.Write("/dev/bus/usb/001/001", descriptor(0x1d6b, 0x0002, 0x0510));
    // A dot file, a 10-byte file and a subdirectory are present so the search must pass over them.
    board.Write("/dev/bus/usb/001/.hidden", descriptor(0x1234, 0x0001, 0x9999));
    board.Write("/dev/bus/usb/001/short", std::string(10, '\0'));
    board.Write("/dev/bus/usb/002/003", descriptor(0x1234, 0x0001, 0x0123));
    board.Write("/dev/bus/usb/003/004", descriptor(0x1234, 0x0001, 0x4444));
    board.Write("/dev/bus/usb/003/005", descriptor(0x1234, 0x0002, 0x1A05));
    board.MakeDir("/dev/bus/usb/003/sub");

    String text;
    EXPECT_TRUE(GetUSBDeviceVersion(0x1234, 0x0001, text));
    // Two devices match 0x1234:0x0001; the one on bus 002 is found first, and 0x0123 prints as
    // "01.23".
    EXPECT_STREQ(text.GetCString(), "01.23 (0123)") << "bus 002 comes before bus 003";
    EXPECT_TRUE(FindUSBDeviceVersion(0x1234, 0x0002, 0, text));
    // Each hex digit of the release is printed in decimal. Format 0 joins the first two digits and
    // the last two around a dot, so 0x1A05 gives "1"+"10" then "0"+"5"; format 1 puts a dot
    // between all four.
    EXPECT_STREQ(text.GetCString(), "110.05 (1A05)");
    EXPECT_TRUE(FindUSBDeviceVersion(0x1234, 0x0002, 1, text));
    EXPECT_STREQ(text.GetCString(), "1.10.0.5 (1A05)");
    // Format 2 still returns true but gives "UNKNOWN".
    EXPECT_TRUE(FindUSBDeviceVersion(0x1234, 0x0002, 2, text));
    EXPECT_STREQ(text.GetCString(), "UNKNOWN");
    // With no matching device the call fails and gives "UNKNOWN".
    EXPECT_FALSE(GetUSBDeviceVersion(0x1234, 0x0003, text));
    EXPECT_STREQ(text.GetCString(), "UNKNOWN");
    // Bus 003 counts only its two regular files, not the subdirectory, and a missing directory
    // counts 0.
    EXPECT_EQ(ListFilesInDirectory("/dev/bus/usb/003").GetCount(), 2u);
    EXPECT_EQ(ListFilesInDirectory("/dev/bus/usb/009").GetCount(), 0u);
}
