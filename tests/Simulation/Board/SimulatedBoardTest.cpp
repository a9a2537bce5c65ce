#include "Simulation/Board/SimulatedBoard.h"

#include "Panel/Engine/VK20Common/Platform/BoardRoot.h"
#include "Panel/Engine/VK20Common/Platform/CommandLauncher.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

using QZ::VK20::GetCommandLauncher;

TEST(SimulatedBoard, PointsTheBoardServicesAtItsTreeAndBack)
{
    std::string root;
    {
        QZSim::SimulatedBoard board;
        root = board.Root();
        EXPECT_TRUE(QZ::VK20::IsSimulatedBoard());
        EXPECT_EQ(QZ::VK20::BoardPath("/sys/class/gpio"), root + "/sys/class/gpio");
        EXPECT_EQ(board.ReadFile("/sys/bus/platform/devices/sd-mux/state"), "internal\n");
        EXPECT_TRUE(QZ::VK20::MayChangeBoard("test"));
    }
    EXPECT_FALSE(QZ::VK20::IsSimulatedBoard());
    EXPECT_EQ(QZ::VK20::GetBoardRoot(), "/");
    EXPECT_EQ(access(root.c_str(), F_OK), -1) << "the board's folder is removed";
}

// The real launcher finds the stand-in tools first on PATH; they act on the simulated board only.
TEST(SimulatedBoard, StandInToolsActOnTheSimulatedBoard)
{
    QZSim::SimulatedBoard board;
    board.InsertMedium("/dev/sda1", {"ext4"});
    std::filesystem::create_directories(board.Path("/media/productiontest/usb1"));
    EXPECT_EQ(GetCommandLauncher().System("fw_setenv serial# QZ0012345"), 0);
    EXPECT_EQ(GetCommandLauncher().System("vk20-usbmux-switch external"), 0);
    EXPECT_EQ(WEXITSTATUS(GetCommandLauncher().System("fw_printenv ethaddr >/dev/null 2>&1")), 1);
    EXPECT_EQ(GetCommandLauncher().System("mount -t ext4 /dev/sda1 /media/productiontest/usb1"), 0);

    EXPECT_EQ(board.ReadFile("/var/fw_env"), "serial#=QZ0012345\n");
    EXPECT_EQ(board.ReadFile("/sys/devices/platform/usb-mux/state"), "external\n");
    EXPECT_EQ(board.ToolLog(),
        "fw_setenv serial# QZ0012345\n"
        "vk20-usbmux-switch external\n"
        "fw_printenv ethaddr\n"
        "mount -t ext4 /dev/sda1 /media/productiontest/usb1\n");
}

namespace {

// The raw wait status of a shell line through the real launcher, as an exit code.
int ExitCode(const std::string& line)
{
    const int status = GetCommandLauncher().System(line);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A shell line's standard output through the real launcher.
std::string Output(const std::string& line)
{
    QZ::VK20::ICommandLauncher::OpenStatus status{};
    int error = 0;
    auto stream = GetCommandLauncher().OpenShell(line, status, error);
    std::string text;
    for (int idle = 0; stream && idle < 500;) {
        std::string piece;
        const auto read = stream->ReadPiece(piece, 127, error);
        if (read == QZ::VK20::ICommandStream::ReadStatus::Piece)
            text += piece;
        else if (read == QZ::VK20::ICommandStream::ReadStatus::WouldBlock)
            ++idle, usleep(10000);
        else
            break;
    }
    if (stream)
        stream->Close();
    return text;
}

} // namespace

// connmanctl prints the services lists in turn, the last one repeating, and every call is kept
// with its arguments apart, blanks and quotes included.
TEST(SimulatedBoard, ConnmanctlListsServicesInTurnAndKeepsItsCalls)
{
    QZSim::SimulatedBoard board;
    EXPECT_EQ("", Output("connmanctl services")) << "no list set: nothing";
    board.SetConnmanServices({"    Cafe                 wifi_aa_cafe_managed_psk\n", "*AO Wired                ethernet_02_cable\n"});
    EXPECT_EQ("    Cafe                 wifi_aa_cafe_managed_psk\n", Output("connmanctl services"));
    board.SetConnmanServices({"first\n", "second\n"});
    EXPECT_EQ("first\n", Output("connmanctl services")) << "new lists start the turn again";
    EXPECT_EQ("second\n", Output("connmanctl services"));
    EXPECT_EQ("second\n", Output("connmanctl services"));
    board.SetToolAnswer("connmanctl", "", 1);
    EXPECT_EQ(1, ExitCode("connmanctl connect 'ethernet_02 \"x\"'"));

    const auto calls = board.ToolCalls("connmanctl");
    ASSERT_EQ(6u, calls.size());
    EXPECT_EQ((std::vector<std::string>{"services"}), calls[0]);
    EXPECT_EQ((std::vector<std::string>{"connect", "ethernet_02 \"x\""}), calls[5]);
}

// ip, systemctl and their kind answer with the output and exit status set for them; dmesg prints
// the kernel log set, which the storage tests' scan filters on the board's shell.
TEST(SimulatedBoard, ToolsAnswerWithTheStatusAndOutputSet)
{
    QZSim::SimulatedBoard board;
    EXPECT_EQ(0, ExitCode("ip link show wlan0"));
    board.SetToolAnswer("ip", "Device \"wlan0\" does not exist.\n", 1);
    board.SetToolAnswer("systemctl", "", 5);
    EXPECT_EQ(1, ExitCode("ip link show wlan0"));
    EXPECT_EQ("Device \"wlan0\" does not exist.\n", Output("ip link show wlan0"));
    EXPECT_EQ(5, ExitCode("systemctl restart connman"));

    board.SetKernelLog("[    3.1] mmc1: error -110 whilst initialising SD card\n[    3.2] usb 3-1: new device\n"
                       "[    4.0] mmc0: CRC error on read\n");
    EXPECT_EQ("[    3.1] mmc1: error -110 whilst initialising SD card\n[    4.0] mmc0: CRC error on read\n",
        Output("dmesg | grep -e \"\\-84\" -e \"\\-110\" -e \"\\-115\" -e \"CRC\" | grep -e \"mmc\""));
}

// ping answers each run as set: the summary with the chosen loss (and the round-trip line while
// replies came), the output cut before the summary, or a tool that fails before sending.
TEST(SimulatedBoard, PingAnswersEachRunAsSet)
{
    QZSim::SimulatedBoard board;
    board.SetPingRuns({QZSim::SimulatedBoard::PingRun::Loss(0), QZSim::SimulatedBoard::PingRun::Loss(2),
        QZSim::SimulatedBoard::PingRun::Loss(100), QZSim::SimulatedBoard::PingRun::NoSummary(),
        QZSim::SimulatedBoard::PingRun::NoStart()});
    const std::string line = "ping -I eth0 -c 100 -s 65000 -w 2 -A -q 192.168.1.1";
    EXPECT_EQ("PING 192.168.1.1 (192.168.1.1): 65000 data bytes\n\n--- 192.168.1.1 ping statistics ---\n"
              "100 packets transmitted, 100 packets received, 0% packet loss\n"
              "round-trip min/avg/max = 0.412/0.512/0.733 ms\n",
        Output(line));
    EXPECT_NE(std::string::npos, Output(line).find("100 packets transmitted, 98 packets received, 2% packet loss\n"));
    const std::string lost = Output(line);
    EXPECT_NE(std::string::npos, lost.find("0 packets received, 100% packet loss\n"));
    EXPECT_EQ(std::string::npos, lost.find("round-trip"));
    EXPECT_EQ("PING 192.168.1.1 (192.168.1.1): 65000 data bytes\n", Output(line));
    EXPECT_EQ(2, ExitCode(line + " 2>/dev/null"));
    EXPECT_EQ(2, ExitCode(line + " 2>/dev/null")) << "the last answer repeats";

    board.SetPingRuns({});
    const std::string replies = Output("ping -I eth0 -c 4 10.0.0.1");
    EXPECT_NE(std::string::npos, replies.find("64 bytes from 10.0.0.1: seq=3 ttl=64 time=0.512 ms\n"));
    EXPECT_NE(std::string::npos, replies.find("4 packets transmitted, 4 packets received, 0% packet loss"));
}

// mount and umount play a medium per device node below the board root: its files come into the
// folder while mounted and go back to the medium after, other types and failing media are refused
// as mount refuses them, and a medium that corrupts writes hands back changed bytes after a
// remount.
TEST(SimulatedBoard, MountAndUmountPlayAMediumPerDeviceNode)
{
    QZSim::SimulatedBoard board;
    namespace fs = std::filesystem;
    const std::string folder = "/media/productiontest/usb1";
    fs::create_directories(board.Path(folder));
    board.WriteFile(folder + "/underneath", "folder's own");
    board.InsertMedium("/dev/sda1", {"exfat"});
    board.InsertMedium("/dev/sdb1", {"vfat", true});
    std::ofstream(board.MediumContent("/dev/sda1") + "/old") << "on the medium";

    struct Refusal
    {
        const char* line;
        int exitCode;
    };
    const Refusal refusals[] = {
        {"mount -t vfat /dev/sda1 /media/productiontest/usb1", 32},     // another type
        {"mount -t vfat /dev/sdb1 /media/productiontest/usb1", 32},     // a failing medium
        {"mount -t vfat /dev/sdc1 /media/productiontest/usb1", 32},     // no medium
        {"mount -t exfat /dev/sda1 /media/productiontest/usb9", 32},    // no folder
        {"mount -t exfat /dev/sda1 /media/../../etc", 2},               // climbs out
        {"umount /media/productiontest/usb1", 32},                       // nothing mounted
    };
    for (const Refusal& refusal : refusals)
        EXPECT_EQ(refusal.exitCode, ExitCode(std::string(refusal.line) + " 2>/dev/null")) << refusal.line;
    EXPECT_EQ("", board.Mounts());

    ASSERT_EQ(0, ExitCode("mount -t exfat /dev/sda1 /media/productiontest/usb1"));
    EXPECT_EQ("/dev/sda1 /media/productiontest/usb1 exfat rw 0 0\n", board.Mounts());
    EXPECT_EQ("on the medium", board.ReadFile(folder + "/old"));
    EXPECT_FALSE(fs::exists(board.Path(folder + "/underneath"))) << "the mount hides the folder's own files";
    EXPECT_EQ(32, ExitCode("mount -t exfat /dev/sda1 /media/productiontest/usb1 2>/dev/null")) << "already mounted";
    board.WriteFile(folder + "/test", "ABC");
    ASSERT_EQ(0, ExitCode("umount /dev/sda1"));
    EXPECT_EQ("", board.Mounts());
    EXPECT_EQ("folder's own", board.ReadFile(folder + "/underneath"));
    EXPECT_FALSE(fs::exists(board.Path(folder + "/test")));
    std::ifstream kept(board.MediumContent("/dev/sda1") + "/test");
    EXPECT_EQ("ABC", std::string(std::istreambuf_iterator<char>(kept), {}));

    board.InsertMedium("/dev/sda1", {"exfat", false, true, true});
    ASSERT_EQ(0, ExitCode("mount -t exfat /dev/sda1 /media/productiontest/usb1"));
    board.WriteFile(folder + "/test", "ABC");
    EXPECT_EQ(32, ExitCode("umount /media/productiontest/usb1 2>/dev/null")) << "busy";
    board.InsertMedium("/dev/sda1", {"exfat", false, false, true});
    ASSERT_EQ(0, ExitCode("umount /media/productiontest/usb1"));
    ASSERT_EQ(0, ExitCode("mount -t exfat /dev/sda1 /media/productiontest/usb1"));
    EXPECT_EQ("\xbe" "BC", board.ReadFile(folder + "/test"));
}

// The media tests mount and unmount their five ports at once: each port's mounts and unmounts
// succeed however the tools' runs interleave, and the mount table ends empty.
TEST(SimulatedBoard, MediaOfSeveralPortsMountAndUnmountAtOnce)
{
    QZSim::SimulatedBoard board;
    constexpr int kPorts = 5;
    constexpr int kRounds = 8;
    for (int port = 0; port < kPorts; ++port) {
        std::filesystem::create_directories(board.Path("/media/productiontest/port" + std::to_string(port)));
        board.InsertMedium("/dev/sd" + std::string(1, static_cast<char>('a' + port)) + "1", {"vfat"});
    }
    std::vector<int> failures(kPorts, 0);
    std::vector<std::thread> ports;
    for (int port = 0; port < kPorts; ++port) {
        ports.emplace_back([port, &failures] {
            const std::string device = "/dev/sd" + std::string(1, static_cast<char>('a' + port)) + "1";
            const std::string folder = "/media/productiontest/port" + std::to_string(port);
            for (int round = 0; round < kRounds; ++round) {
                failures[port] += ExitCode("mount -t vfat " + device + " " + folder) != 0;
                failures[port] += ExitCode("umount " + device) != 0;
            }
        });
    }
    for (std::thread& port : ports)
        port.join();
    EXPECT_EQ(std::vector<int>(kPorts, 0), failures);
    EXPECT_EQ("", board.Mounts());
}
