#include "Panel/Engine/VK20Common/HardwareTestCreators.h"
#include "Panel/Engine/VK20Common/InternalSDContentTest.h"
#include "Panel/Engine/VK20Common/PingCommands.h"
#include "Panel/Engine/VK20Common/Platform/CommandLauncher.h"
#include "Simulation/Board/FakeHardwareTestCalls.h"
#include "Simulation/Board/SimulatedBoard.h"

#include "HardwareTestSupport.h"
#include "StderrCapture.h"
#include "tests/Panel/Engine/TestAppCommon/TestEngineSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// What the host has at the paths the fan and internal SD tests write on a board: the thermal
// zones' modes, the fan's PWM value and the mount folders below /media.
std::map<std::string, std::string> HostState()
{
    std::map<std::string, std::string> state;
    std::error_code error;
    for (const auto& zone : fs::directory_iterator("/sys/class/thermal", error)) {
        std::ifstream mode(zone.path() / "mode");
        std::stringstream text;
        text << mode.rdbuf();
        state[(zone.path() / "mode").string()] = text.str();
    }
    std::ifstream pwm("/sys/class/hwmon/hwmon0/pwm1");
    std::stringstream pwmText;
    pwmText << pwm.rdbuf();
    state["pwm1"] = pwm ? pwmText.str() : "<none>";
    for (const char* folder : {"/media/vk20-internal-sd", "/media/productiontest"})
        state[folder] = fs::exists(folder, error) ? "exists" : "<none>";
    // The host's mounts of the board's media and folders, and its radio switches.
    std::ifstream mounts("/proc/mounts");
    for (std::string line; std::getline(mounts, line);) {
        if (line.find("/media") != std::string::npos || line.find("/dev/sd") == 0 || line.find("/dev/mmcblk") == 0)
            state["mount " + line] = "mounted";
    }
    for (const auto& radio : fs::directory_iterator("/sys/class/rfkill", error)) {
        std::ifstream soft(radio.path() / "soft");
        std::stringstream text;
        text << soft.rdbuf();
        state[(radio.path() / "soft").string()] = text.str();
    }
    return state;
}

// The engine's run of an id: its result and the body's lines.
std::pair<std::int32_t, std::vector<std::string>> RunEngine(QZTest::TestRegistries& registries, QZTest::RecorderScope& recorder,
    const std::string& id)
{
    QZ::RCPtr<QZ::LTestEngine> engine = registries.Engine(id);
    const std::size_t before = recorder->Count(QZ::NID_TEST_COMPLETED);
    EXPECT_EQ(QZ::kResultOk, engine->Start());
    EXPECT_TRUE(recorder->DrainCompletions(before + 1));
    std::vector<std::string> log = QZTest::Lines(engine->GetLog());
    return {recorder->Last(QZ::NID_TEST_COMPLETED)->result, std::vector<std::string>(log.begin() + 1, log.end() - 1)};
}

// The fan and internal SD tests with the real launcher on the simulated board: what they write
// lands in the board's tree (the PWM value, the card's mount point) or is answered by the board,
// the mount goes to the stand-in tool, and the host's thermal modes, PWM and /media stay as they
// were.
TEST(HardwareTestsOnSimulatedBoardTest, FanAndInternalCardLeaveTheHostUntouched)
{
    QZTest::StderrCapture capture;
    const std::map<std::string, std::string> hostBefore = HostState();
    {
        QZSim::SimulatedBoard board;
        QZSim::FakeHardwareTestCalls calls;
        ASSERT_FALSE(QZ::VK20::IsCommandLauncherStandIn());
        board.WriteFile("/sys/class/gpio/gpiochip224/label", "gpio7\n");
        board.WriteFile("/sys/class/gpio/export", "");
        board.WriteFile("/sys/class/gpio/gpio246/direction", "");
        board.WriteFile("/sys/class/gpio/gpio246/value", "0\n");
        board.WriteFile("/sys/class/hwmon/hwmon0/pwm1", "0\n");
        board.WriteFile("/sys/class/thermal/thermal_zone0/mode", "enabled\n");
        const std::string disable = "for f in /sys/class/thermal/thermal_zone*/mode; do echo disabled > \"$f\"; done";
        const std::string enable = "for f in /sys/class/thermal/thermal_zone*/mode; do echo enabled > \"$f\"; done";
        board.AnswerShellText(disable, "", 0);
        board.AnswerShellText(enable, "", 0);
        calls.SetTachometerEdges({300});

        QZTest::TestRegistries registries;
        QZTest::RecorderScope recorder;
        QZ::VK20::RegisterHardwareTests(*registries.mTests);
        registries.RegisterEngineOnly("TID_FAN_FULL_SPEED");
        const auto fan = RunEngine(registries, recorder, "TID_FAN_FULL_SPEED");
        EXPECT_EQ(QZ::LTestEngine::kEngineResultSucceeded, fan.first);
        EXPECT_EQ("255", board.ReadFile("/sys/class/hwmon/hwmon0/pwm1").substr(0, 3));
        EXPECT_TRUE(QZTest::Contains(fan.second, "Measured RPM: 4500"));

        QZ::StringArray required;
        required.Add("Music");
        struct statvfs stats {};
        stats.f_bsize = 4096;
        stats.f_blocks = 100;
        stats.f_bavail = 10;
        calls.SetStatVfs(board.Path("/media/vk20-internal-sd/Music"), stats);
        registries.Register("TID_INTERNAL_SD_CONTENT", [required] {
            return QZ::RCPtr<QZ::LThreadedTest>(QZ::VK20::LInternalSDContentTest::Create(required, 4096).Get());
        });
        // The first run makes the mount point in the board's tree (the stand-in mount leaves the
        // folder empty, so the card's content is missing); with the content laid out it passes.
        const auto empty = RunEngine(registries, recorder, "TID_INTERNAL_SD_CONTENT");
        EXPECT_EQ(QZ::LTestEngine::kEngineResultFailed, empty.first);
        EXPECT_TRUE(fs::is_directory(board.Path("/media/vk20-internal-sd")));
        EXPECT_TRUE(QZTest::Contains(empty.second, "Creating mount point exit code: 0"));
        EXPECT_TRUE(QZTest::Contains(empty.second, "Mount succeeded: ret=0"));
        EXPECT_TRUE(QZTest::Contains(empty.second, "Required entry \"Music\" not found"));
        // The card stays mounted after a run; the operator's unmount puts its files back on the
        // card, where the content is laid out.
        ASSERT_EQ(0, QZ::VK20::GetCommandLauncher().System("umount /media/vk20-internal-sd"));
        fs::create_directories(board.MediumContent("/dev/mmcblk0p1") + "/Music");
        const auto card = RunEngine(registries, recorder, "TID_INTERNAL_SD_CONTENT");
        EXPECT_EQ(QZ::LTestEngine::kEngineResultSucceeded, card.first);
        EXPECT_NE(std::string::npos, board.ToolLog().find("mount -t vfat /dev/mmcblk0p1 /media/vk20-internal-sd"));
    }
    EXPECT_EQ(hostBefore, HostState());
}

// The board's hardware tests with their creators, run by engines through the real launcher on a
// simulated board, with the stand-in waits and clock; the host's state is taken before the board is
// laid out and compared after it is gone.
class OnSimulatedBoard : public ::testing::Test
{
protected:
    using PingRun = QZSim::SimulatedBoard::PingRun;

    OnSimulatedBoard() : hostBefore(HostState()), board(std::make_unique<QZSim::SimulatedBoard>())
    {
        QZ::VK20::RegisterHardwareTests(*registries.mTests);
        for (const std::string& id : QZTest::HardwareTestIds())
            registries.RegisterEngineOnly(id);
    }
    ~OnSimulatedBoard() override
    {
        board.reset();
        EXPECT_EQ(hostBefore, HostState());
    }

    std::pair<std::int32_t, std::vector<std::string>> Run(const std::string& id)
    {
        return RunEngine(registries, recorder, id);
    }
    // A fresh board in place of the one in use (that one gives the board root back first).
    void NewBoard()
    {
        board.reset();
        board = std::make_unique<QZSim::SimulatedBoard>();
    }
    std::size_t Calls(const std::string& tool) const { return board->ToolCalls(tool).size(); }

    QZTest::StderrCapture capture;
    const std::map<std::string, std::string> hostBefore;
    std::unique_ptr<QZSim::SimulatedBoard> board;
    QZSim::FakeHardwareTestCalls calls;
    QZTest::TestRegistries registries;
    QZTest::RecorderScope recorder;
};

bool HasLineStarting(const std::vector<std::string>& lines, const std::string& start)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.rfind(start, 0) == 0; });
}

// The Ethernet test against the board's answers: connman's services switched by their names
// alone (an SSID that looks like a command and holds "wifi_" stays text), the link read from the
// board's net sysfs, the gateway from its route table, and the stand-in ping's runs judged.
TEST_F(OnSimulatedBoard, EthernetTestJudgesTheBoardsAnswers)
{
    const std::string services = "*AO Wired                ethernet_025a14001001_cable\n"
                                 "    \"; touch /tmp/qz-owned; wifi_ $(reboot) wifi_00aa_6361666565_managed_psk\n";
    struct Case
    {
        const char* name;
        std::function<void(QZSim::SimulatedBoard&)> answer;
        std::int32_t result;
        std::size_t pings;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"ten clean runs", [](QZSim::SimulatedBoard&) {}, QZ::LTestEngine::kEngineResultSucceeded, 10,
            {"Ethernet link speed: 1000 Mbit/s", "Ethernet interface current MAC address: 02:5A:14:00:10:01",
                "Ethernet interface permanent MAC address: 02:5A:14:00:10:01", "Found default gateway: 192.168.1.1",
                "=============== Ping test run #10 ===============",
                "100 packets transmitted, 100 packets received, 0% packet loss", "Lost packets: 0 %"}},
        {"loss in run 3",
            [](QZSim::SimulatedBoard& b) { b.SetPingRuns({PingRun::Loss(0), PingRun::Loss(0), PingRun::Loss(1)}); },
            QZ::LTestEngine::kEngineResultFailed, 3,
            {"100 packets transmitted, 99 packets received, 1% packet loss", "Lost packets: 1 %"}},
        {"no summary", [](QZSim::SimulatedBoard& b) { b.SetPingRuns({PingRun::NoSummary()}); },
            QZ::LTestEngine::kEngineResultFailed, 1, {"Lost packets: 0 %"}},
        {"tool fails to send", [](QZSim::SimulatedBoard& b) { b.SetPingRuns({PingRun::NoStart()}); },
            QZ::LTestEngine::kEngineResultFailed, 1, {"Lost packets: 0 %"}},
        {"100 Mbit/s", [](QZSim::SimulatedBoard& b) { b.WriteFile("/sys/class/net/eth0/speed", "100\n"); },
            QZ::LTestEngine::kEngineResultFailed, 0, {"Ethernet link speed: 100 Mbit/s"}},
        {"no default route",
            [](QZSim::SimulatedBoard& b) {
                b.WriteFile("/proc/net/route", "Iface\tDestination\tGateway \tFlags\n"
                                               "eth0\t0001A8C0\t00000000\t0001\n");
            },
            QZ::LTestEngine::kEngineResultInconclusive, 0, {"Failed to find default gateway"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewBoard();
        board->WriteFile("/var/fw_env", "ethaddr=02:5A:14:00:10:01\n");
        board->SetConnmanServices({services});
        c.answer(*board);
        const auto outcome = Run("TID_IO_ETHERNET");
        EXPECT_EQ(c.result, outcome.first);
        for (const std::string& line : c.lines)
            EXPECT_TRUE(QZTest::Contains(outcome.second, line)) << line;
        EXPECT_EQ(c.pings, Calls("ping"));
        EXPECT_EQ(c.pings, QZTest::CountOf(outcome.second, "Executing command: ping -I eth0 -c 100 -s 65000 -w 2 -A -q 192.168.1.1"));
        EXPECT_EQ(c.pings == 0, !HasLineStarting(outcome.second, "Lost packets:"));
        EXPECT_EQ((std::vector<std::vector<std::string>>{{"services"}, {"disconnect", "wifi_00aa_6361666565_managed_psk"},
                      {"connect", "ethernet_025a14001001_cable"}}),
            board->ToolCalls("connmanctl"));
        EXPECT_TRUE(QZTest::Contains(outcome.second, "Disconnecting service \"wifi_00aa_6361666565_managed_psk\""));
    }
    EXPECT_FALSE(fs::exists("/tmp/qz-owned"));
}

// The WiFi test against the board's answers: the sdio0 clock file, "ip link show wlan0", the radio
// switches in the board's tree, connman restarted and the services listed until WiFi shows.
TEST_F(OnSimulatedBoard, WiFiTestJudgesTheBoardsAnswers)
{
    const std::string withWiFi = "    Cafe                 wifi_00aa_6361666565_managed_psk\n";
    // A network that shows at the second listing.
    board->SetConnmanServices({"*AO Wired                ethernet_025a14001001_cable\n", withWiFi});
    auto found = Run("TID_IO_WIFI");
    EXPECT_EQ(QZ::LTestEngine::kEngineResultSucceeded, found.first);
    EXPECT_TRUE(QZTest::Contains(found.second, "sdio0 clock rate is 50000000, required >= 25000000"));
    EXPECT_EQ(1u, QZTest::CountOf(found.second, "No WiFi networks found"));
    EXPECT_TRUE(QZTest::Contains(found.second, "Some WiFi networks found"));
    EXPECT_TRUE(QZTest::Contains(found.second, withWiFi.substr(0, withWiFi.size() - 1)));
    EXPECT_FALSE(HasLineStarting(found.second, "Attempt #3"));
    EXPECT_EQ("0", board->ReadFile("/sys/class/rfkill/rfkill0/soft"));
    EXPECT_EQ("0", board->ReadFile("/sys/class/rfkill/rfkill1/soft"));
    EXPECT_EQ((std::vector<std::vector<std::string>>{{"restart", "connman"}}), board->ToolCalls("systemctl"));
    EXPECT_EQ((std::vector<std::vector<std::string>>{{"enable", "wifi"}, {"scan", "wifi"}, {"services"}, {"services"}}),
        board->ToolCalls("connmanctl"));

    struct Case
    {
        const char* name;
        std::function<void(QZSim::SimulatedBoard&)> answer;
        std::string lastLine;
        bool reachesConnman;
    };
    const std::vector<Case> cases = {
        {"no wlan0", [](QZSim::SimulatedBoard& b) { b.SetToolAnswer("ip", "", 1); }, "Could not find wlan0 interface",
            false},
        {"slow sdio0 clock", [](QZSim::SimulatedBoard& b) { b.WriteFile("/sys/kernel/debug/clk/sdio0_sample/clk_rate", "24999999\n"); },
            "sdio0 clock rate is 24999999, required >= 25000000", false},
        {"no network in reach", [](QZSim::SimulatedBoard& b) { b.SetConnmanServices({"*AO Wired  ethernet_02_cable\n"}); },
            "No WiFi networks found", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewBoard();
        c.answer(*board);
        const auto outcome = Run("TID_IO_WIFI");
        EXPECT_EQ(QZ::LTestEngine::kEngineResultFailed, outcome.first);
        ASSERT_FALSE(outcome.second.empty());
        EXPECT_EQ(c.lastLine, outcome.second.back());
        EXPECT_EQ(c.reachesConnman, Calls("systemctl") == 1);
        EXPECT_EQ(c.reachesConnman ? "0" : "1\n", board->ReadFile("/sys/class/rfkill/rfkill1/soft"));
    }
}

// The storage tests against media behind the board's device nodes: a USB stick found through the
// hub's by-path link and mounted with the second type tried, read back after a remount; a medium
// that corrupts writes, one that does not mount, and the external SD card through the SD
// multiplexer; the eMMC, which is not mounted, with its clock file. Each ends with nothing
// mounted and no test file left behind.
TEST_F(OnSimulatedBoard, StorageTestsUseTheMediaBehindTheDeviceNodes)
{
    using Medium = QZSim::SimulatedBoard::Medium;
    struct Case
    {
        const char* name;
        const char* id;
        const char* node;
        Medium medium;
        std::int32_t result;
        std::vector<std::string> starts;
    };
    const std::vector<Case> cases = {
        {"USB stick", "TID_MEDIA_USB_TOP_1", "/dev/sda1", {"exfat"}, QZ::LTestEngine::kEngineResultSucceeded,
            {"Found device node /dev/sda", "Device not mounted: errno=", "Device mounted",
                "Remounting the device to read past the cache", "Test data validation succeeded: /media/productiontest/usb",
                "Device unmounted: /dev/sda1"}},
        {"corrupting stick", "TID_MEDIA_USB_TOP_1", "/dev/sda1", {"vfat", false, false, true},
            QZ::LTestEngine::kEngineResultFailed,
            {"Test data validation failed: /media/productiontest/usb", "Device unmounted: /dev/sda1"}},
        {"stick that does not mount", "TID_MEDIA_USB_TOP_1", "/dev/sda1", {"vfat", true},
            QZ::LTestEngine::kEngineResultFailed, {"Failed to mount device"}},
        {"eMMC, on the root file system", "TID_MEDIA_EMMC", "/dev/mmcblk1p1", {"ext4"},
            QZ::LTestEngine::kEngineResultSucceeded,
            {"eMMC clock: 148500000", "Test data validation succeeded: /media/productiontest/internalflash/test"}},
        {"external SD card", "TID_MEDIA_EXTERNAL_SD", "/dev/mmcblk0p1", {"exfat"},
            QZ::LTestEngine::kEngineResultSucceeded,
            {"Switching SD mux to external state", "Found partition block device: /dev/mmcblk0p1",
                "Test data validation succeeded: /media/productiontest/externalsd/test"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewBoard();
        board->AttachUSBDisk(5, 'a', 1);
        board->InsertMedium(c.node, c.medium);
        const auto outcome = Run(c.id);
        EXPECT_EQ(c.result, outcome.first);
        for (const std::string& start : c.starts)
            EXPECT_TRUE(HasLineStarting(outcome.second, start)) << start;
        EXPECT_EQ("", board->Mounts());
        EXPECT_FALSE(fs::exists(board->MediumContent(c.node) + "/test"));
        EXPECT_FALSE(fs::exists(board->Path("/media/productiontest/internalflash/test")));
    }
}

// The ping commands' parsing against the stand-in tool's own output, run by run.
TEST_F(OnSimulatedBoard, PingCommandsParseTheToolsOutput)
{
    board->SetPingRuns({PingRun::Loss(0), PingRun::Loss(2), PingRun::NoSummary(), PingRun::Loss(0)});
    QZ::RCPtr<QZ::VK20::LIntensivePingCommand> intensive(new QZ::VK20::LIntensivePingCommand("192.168.1.1", 100, 65000, 2));
    struct Expected
    {
        bool passed;
        int transmitted, received, loss;
    };
    for (const Expected& e : {Expected{true, 100, 100, 0}, Expected{false, 100, 98, 2}, Expected{false, 0, 0, 0}}) {
        ASSERT_TRUE(intensive->Execute());
        EXPECT_EQ(e.passed, intensive->Succeeded());
        EXPECT_EQ(e.transmitted, intensive->GetPacketsTransmitted());
        EXPECT_EQ(e.received, intensive->GetPacketsReceived());
        EXPECT_EQ(e.loss, intensive->GetPacketLossPercent());
    }
    QZ::RCPtr<QZ::VK20::LPingCommand> simple(new QZ::VK20::LPingCommand("192.168.1.1"));
    ASSERT_TRUE(simple->Execute());
    EXPECT_TRUE(simple->Succeeded());
    board->SetPingRuns({PingRun::Loss(100)});
    ASSERT_TRUE(simple->Execute());
    EXPECT_FALSE(simple->Succeeded());
}

} // namespace
