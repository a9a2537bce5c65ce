/*
 * Tests the network interface queries and MAC address handling of the VK20 platform against a
 * simulated board. Link state, speed and duplex come from files under /sys/class/net, the default
 * gateway from /proc/net/route, radio blocks from /sys/class/rfkill, and IPv4 addresses from the
 * host's own loopback interface. MAC addresses are read from sysfs or through fw_printenv and
 * written through ifconfig or fw_setenv. Those tests register the expected commands on the fake
 * launcher and check the exact calls made, in order.
 */
#include "Panel/Engine/VK20Common/Platform/VK20MACAddress.h"
#include "Panel/Engine/VK20Common/Platform/VK20Memory.h"
#include "Panel/Engine/VK20Common/Platform/VK20Network.h"

#include "BoardFixture.h"
#include "PlatformValues.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

using namespace QZ::VK20;
using QZTest::Bytes;
using QZTest::Vector;
using QZ::String;


TEST(Network, InterfaceNamesAndLinkAttributes)
{
    QZTest::BoardFixture board;
    EXPECT_STREQ(GetNetworkInterfaceName(kNetworkWiFi).GetCString(), "wlan0");
    // Only known interface kinds have a name; 2 gives empty text.
    EXPECT_STREQ(GetNetworkInterfaceName(2).GetCString(), "");
    board.Write("/sys/class/net/eth0/operstate", "up\n");
    board.Write("/sys/class/net/eth0/speed", "100\n");
    board.Write("/sys/class/net/eth0/duplex", "full\n");
    board.Write("/sys/class/net/wlan0/operstate", "dormant\n");

    int state = 9, duplex = 9;
    std::int32_t speed = 0;
    EXPECT_TRUE(GetNetworkLinkState("eth0", state));
    EXPECT_EQ(state, kNetworkLinkUp);
    // dormant is not a recognised state, so the call fails.
    EXPECT_FALSE(GetNetworkLinkState("wlan0", state));
    EXPECT_EQ(state, kNetworkLinkUp) << "left alone";
    EXPECT_TRUE(GetNetworkLinkSpeed("eth0", speed));
    EXPECT_EQ(speed, 100);
    // wlan0 has no speed file.
    EXPECT_FALSE(GetNetworkLinkSpeed("wlan0", speed));
    EXPECT_TRUE(GetNetworkLinkDuplex("eth0", duplex));
    EXPECT_EQ(duplex, kNetworkDuplexFull);
    EXPECT_STREQ(NetworkLinkDuplexToString(1).GetCString(), "full");
    // Codes outside the known states are shown as <unknown>.
    EXPECT_STREQ(NetworkLinkStateToString(7).GetCString(), "<unknown>");
}

TEST(Network, IPv4AddressesOfTheLoopbackInterface)
{
    QZ::Array<unsigned int> addresses;
    // A leftover entry, so the call can be seen to clear the list first.
    addresses.Append(5u);
    ASSERT_TRUE(GetIPv4Addresses("lo", addresses));
    ASSERT_GE(addresses.GetCount(), 1u);
    EXPECT_STREQ(FormatIPv4Address(addresses.GetAt(0)).GetCString(), "127.0.0.1");
    // An unknown interface is not an error: the call succeeds with an empty list.
    EXPECT_TRUE(GetIPv4Addresses("no-such-interface", addresses));
    EXPECT_EQ(addresses.GetCount(), 0u);
}

TEST(Network, DefaultGatewayFromTheRoutingTable)
{
    QZTest::BoardFixture board;
    const std::string header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\n";
    std::uint32_t gateway = 0;
    EXPECT_FALSE(GetDefaultGateway(gateway)) << "no table";
    // Destination 00000000 marks the default route; its gateway field 0101A8C0, read lowest byte
    // first, is 192.168.1.1.
    board.Write("/proc/net/route", header + "eth0\t0001A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\n"
                                            "eth0\t00000000\t0101A8C0\t0003\t0\t0\t0\t00000000\n");
    EXPECT_TRUE(GetDefaultGateway(gateway));
    EXPECT_STREQ(FormatIPv4Address(gateway).GetCString(), "192.168.1.1");
    board.Write("/proc/net/route", header + "eth0\t0001A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\n");
    EXPECT_FALSE(GetDefaultGateway(gateway)) << "no default route";
    // The first line after the header has only two space-separated fields, so the search stops
    // before the valid default route that follows.
    board.Write("/proc/net/route", header + "eth0 0001A8C0\n" + "eth0\t00000000\t0101A8C0\n");
    EXPECT_FALSE(GetDefaultGateway(gateway)) << "a short line ends the search";
}

TEST(Network, RadioSoftBlocks)
{
    QZTest::BoardFixture board;
    board.Write("/sys/class/rfkill/rfkill0/soft", "1\n");
    board.Write("/sys/class/rfkill/rfkill1/soft", "1\n");
    // A plain file not named rfkill followed by a number is skipped.
    board.Write("/sys/class/rfkill/other", "");
    EXPECT_TRUE(SetAllRfkillSoftBlocked(false));
    // 0 is written for unblocked, with no line end.
    EXPECT_EQ(board.Read("/sys/class/rfkill/rfkill0/soft"), "0");
    EXPECT_EQ(board.Read("/sys/class/rfkill/rfkill1/soft"), "0");
    board.MakeDir("/sys/class/rfkill/rfkill2");
    board.MakeDir("/sys/class/rfkill/rfkill2/soft"); // cannot be written
    // Writing into the directory fails, so the whole call reports failure.
    EXPECT_FALSE(SetAllRfkillSoftBlocked(true));
    EXPECT_EQ(board.Read("/sys/class/rfkill/rfkill0/soft"), "1") << "the others are still written";
}

TEST(MACAddress, FormatAndParse)
{
    // Each byte is printed as two upper-case hex digits, joined by colons.
    EXPECT_STREQ(FormatMACAddress(Bytes({0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0xFF})).GetCString(), "0A:0B:0C:0D:0E:FF");
    EXPECT_STREQ(FormatMACAddress(Bytes({})).GetCString(), "");
    QZ::Array<unsigned char> address;
    QZTest::StderrCapture err;
    EXPECT_TRUE(ParseMACAddress("0a:1b:2c:3d:4e:5f", address));
    EXPECT_EQ(Vector(address), (std::vector<unsigned char>{0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F}));
    // Five groups fail; the bytes read so far are kept and the sixth is zero.
    EXPECT_FALSE(ParseMACAddress("01:02:03:04:05", address));
    EXPECT_EQ(Vector(address), (std::vector<unsigned char>{1, 2, 3, 4, 5, 0}));
    // Empty input matches nothing, logged as -1, and leaves six zero bytes.
    EXPECT_FALSE(ParseMACAddress("", address));
    EXPECT_EQ(Vector(address), (std::vector<unsigned char>(6, 0)));
    // Every parse, successful or not, logs the input and the match count.
    EXPECT_EQ(err.Stop(), "Parsed address string 0a:1b:2c:3d:4e:5f: matched=6\n"
                          "Parsed address string 01:02:03:04:05: matched=5\n"
                          "Parsed address string : matched=-1\n");
}

TEST(MACAddress, CurrentAndPermanentThroughTheTools)
{
    QZTest::BoardFixture board;
    board.Write("/sys/class/net/eth0/address", "00:1a:2b:3c:4d:5e\n");
    // The permanent address is the ethaddr variable printed by fw_printenv; the current one is
    // read from sysfs without running a command.
    board.commands.ExpectOutput("fw_printenv ethaddr", "ethaddr=00:1A:2B:3C:4D:5F\n");
    board.commands.ExpectOutput("ifconfig eth0 down", "");
    board.commands.ExpectOutput("ifconfig eth0 hw ether 02:00:00:00:00:01", "");
    board.commands.ExpectOutput("ifconfig eth0 up", "");
    board.commands.ExpectOutput("fw_setenv ethaddr 02:00:00:00:00:01", "");
    QZTest::StderrCapture err;

    QZ::Array<unsigned char> address;
    EXPECT_TRUE(GetMACAddress("eth0", kMACAddressCurrent, address));
    EXPECT_EQ(Vector(address), (std::vector<unsigned char>{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}));
    EXPECT_TRUE(GetMACAddress("eth0", kMACAddressPermanent, address));
    EXPECT_EQ(Vector(address), (std::vector<unsigned char>{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5F}));
    QZ::Array<unsigned char> untouched = Bytes({9});
    // 2 is not an address kind; the call fails and the array keeps its single byte.
    EXPECT_FALSE(GetMACAddress("eth0", 2, untouched));
    EXPECT_EQ(untouched.GetCount(), 1u);

    const auto assigned = Bytes({0x02, 0, 0, 0, 0, 0x01});
    // The current address is set by taking the interface down, assigning the address and bringing
    // the interface up again.
    EXPECT_TRUE(SetMACAddress("eth0", kMACAddressCurrent, assigned));
    EXPECT_TRUE(SetMACAddress("eth0", kMACAddressPermanent, assigned));
    // Only the permanent read ran a command; reading the current address did not.
    EXPECT_EQ(board.commands.Calls(),
        (std::vector<std::string>{"fw_printenv ethaddr", "ifconfig eth0 down", "ifconfig eth0 hw ether 02:00:00:00:00:01",
            "ifconfig eth0 up", "fw_setenv ethaddr 02:00:00:00:00:01"}));

    // The tool reports the variable as undefined instead of printing an ethaddr= line.
    board.commands.ExpectOutput("fw_printenv ethaddr", "## Error: \"ethaddr\" not defined\n", 1);
    EXPECT_FALSE(GetPermanentMACAddress("eth0", address)) << "a failed read-back gives no address";
}

TEST(MACAddress, InterfaceComesBackUpWhenTakingItDownFails)
{
    QZTest::BoardFixture board;
    QZSim::FakeCommandLauncher::Answer noStart;
    // The launcher fails to start the down command.
    noStart.openStatus = QZ::VK20::ICommandLauncher::OpenStatus::StartFailed;
    board.commands.Expect("ifconfig eth0 down", noStart);
    QZTest::StderrCapture err;
    EXPECT_FALSE(SetCurrentMACAddress("eth0", Bytes({0x02, 0, 0, 0, 0, 0x01})));
    // The address is never assigned, yet the interface is still brought up.
    EXPECT_EQ(board.commands.Calls(), (std::vector<std::string>{"ifconfig eth0 down", "ifconfig eth0 up"}));
}

// Only unicast, non-zero, six-byte addresses are written into the unit.
TEST(MACAddress, UnassignableAddressesAreRefused)
{
    QZTest::BoardFixture board;
    QZTest::StderrCapture err;
    const QZ::Array<unsigned char> refused[] = {
        Bytes({0, 0, 0, 0, 0, 0}),
        Bytes({0x01, 0x00, 0x5E, 0x00, 0x00, 0x01}),
        Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
        Bytes({0x02, 0, 0, 0, 1}),
    };
    // First bytes 0x01 and 0xFF have the lowest bit set, which marks multicast and broadcast
    // addresses; the last entry has only five bytes.
    for (const auto& address : refused) {
        EXPECT_FALSE(SetPermanentMACAddress("eth0", address)) << FormatMACAddress(address).GetCString();
        EXPECT_FALSE(SetCurrentMACAddress("eth0", address)) << FormatMACAddress(address).GetCString();
    }
    // Refused addresses never reach any command.
    EXPECT_TRUE(board.commands.Calls().empty());
}
