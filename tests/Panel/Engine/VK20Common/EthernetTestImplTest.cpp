/*
 * Tests the Ethernet hardware test that runs as "TID_IO_ETHERNET" and the parser it uses for
 * connman service names. LayOutNetwork writes the simulated sysfs and proc files and scripts the
 * fw_printenv and connmanctl output. The ping is answered from a list of outputs that Output
 * splits into line-sized pieces. The tests compare the log body, with the host-dependent IPv4
 * lines removed. They also count ping calls and total sleep, and check that each service name
 * reaches connmanctl as its own argv element.
 */
#include "Panel/Engine/VK20Common/EthernetTestImpl.h"

#include "HardwareTestSupport.h"
#include "Simulation/Board/ScriptedCommandLauncher.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

namespace {

using QZ::VK20::LEthernetTestImpl;
using QZSim::FakeCommandLauncher;
using QZTest::HardwareBench;

// The gateway comes from the default route: /proc/net/route stores addresses as little-endian hex,
// so 0101A8C0 is 192.168.1.1.
const std::string kPing = "ping -I eth0 -c 100 -s 65000 -w 2 -A -q 192.168.1.1";
const std::string kClean = "100 packets transmitted, 100 packets received, 0% packet loss\n";

// Splits text into pieces that each keep their newline; a tail without one becomes its own piece,
// and empty text gives no pieces. Example: "a\nb" gives "a\n" and "b".
FakeCommandLauncher::Answer Output(const std::string& text)
{
    FakeCommandLauncher::Answer answer;
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        const size_t stop = end == std::string::npos ? text.size() : end + 1;
        answer.pieces.push_back(text.substr(start, stop - start));
        start = stop;
    }
    return answer;
}

// An eth0 link at the given speed, the permanent address in the boot-loader environment and a
// route table with or without a default route (via 192.168.1.1).
void LayOutNetwork(HardwareBench& bench, QZSim::ScriptedCommandLauncher& commands, const std::string& speed,
    bool defaultRoute)
{
    bench.board.Write("/sys/class/net/eth0/operstate", "up\n");
    bench.board.Write("/sys/class/net/eth0/speed", speed + "\n");
    // The current address is written in lower case, while the log shows it upper-cased. The
    // permanent address differs in its last byte, so the log shows two distinct values.
    bench.board.Write("/sys/class/net/eth0/address", "00:11:22:aa:bb:cc\n");
    std::string routes = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
                         "eth0\t0001A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
    if (defaultRoute)
        routes += "eth0\t00000000\t0101A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";
    bench.board.Write("/proc/net/route", routes);
    commands.ExpectOutput("fw_printenv ethaddr", "ethaddr=00:11:22:AA:BB:CD\n");
    // Lists only an ethernet service, so the wifi-disconnect step finds nothing to disconnect.
    commands.ExpectOutput("connmanctl services", "*AO Wired                ethernet_001122aabbcc_cable\n");
}

// The body without the IPv4 lines (those come from the host's own interfaces).
std::vector<std::string> WithoutAddresses(const std::vector<std::string>& body)
{
    std::vector<std::string> kept;
    for (const std::string& line : body) {
        // rfind with start position 0 tests whether the line starts with the prefix.
        if (line.rfind("Ethernet interface IPv4 address: ", 0) != 0 &&
            line != "No IPv4 address assigned for ethernet interface")
            kept.push_back(line);
    }
    return kept;
}

// No "Disconnecting service" line appears, since the default listing has no wifi service.
const std::vector<std::string> kPreamble = {"Disconnecting any connman wifi services",
    "Connecting connman ethernet service", "Connecting service \"ethernet_001122aabbcc_cable\""};

// Ten clean runs pass: each run's header, command line, the tool's lines and a loss line.
TEST(EthernetTestImplTest, TenCleanPingRunsSucceed)
{
    QZTest::StderrCapture capture;
    HardwareBench bench;
    QZSim::ScriptedCommandLauncher commands;
    LayOutNetwork(bench, commands, "1000", true);
    // One scripted answer serves all ten runs, as the expected body with ten clean summaries
    // shows.
    commands.ExpectSequence(kPing, {Output(kClean)});
    const QZTest::HardwareOutcome outcome = bench.Run("TID_IO_ETHERNET");
    EXPECT_EQ(QZ::LTestEngine::kEngineResultSucceeded, outcome.engineResult);
    std::vector<std::string> expected = kPreamble;
    for (const char* line : {"Ethernet link speed: 1000 Mbit/s",
             "Ethernet interface current MAC address: 00:11:22:AA:BB:CC",
             "Ethernet interface permanent MAC address: 00:11:22:AA:BB:CD", "Found default gateway: 192.168.1.1"})
        expected.push_back(line);
    for (int run = 1; run <= 10; ++run) {
        expected.push_back("=============== Ping test run #" + std::to_string(run) + " ===============");
        expected.push_back("Executing command: " + kPing);
        expected.push_back("100 packets transmitted, 100 packets received, 0% packet loss");
        expected.push_back("Lost packets: 0 %");
    }
    EXPECT_EQ(expected, WithoutAddresses(outcome.body));
    EXPECT_EQ(2000000u, bench.calls.SleptMicroseconds());
}

// The verdicts short of ten clean runs: 100 Mbit/s fails before the addresses; no default route
// is inconclusive without a ping; loss in run 3 fails there; a run without a summary fails; an
// unreadable link state fails at once.
TEST(EthernetTestImplTest, VerdictsOfSpeedRouteAndLoss)
{
    struct Case
    {
        const char* name;
        std::string speed;
        bool route;
        std::vector<std::string> pingOutputs;
        bool linkState;
        std::int32_t engineResult;
        std::string lastLine;
        int runs;
    };
    // The run-3 loss stops the test there, leaving the fourth answer unused. "No summary" reports
    // 0 % loss yet still fails because the tool gave no summary line.
    const Case cases[] = {
        {"100 Mbit/s", "100", true, {kClean}, true, QZ::LTestEngine::kEngineResultFailed,
            "Ethernet link speed: 100 Mbit/s", 0},
        {"no default route", "1000", false, {kClean}, true, QZ::LTestEngine::kEngineResultInconclusive,
            "Failed to find default gateway", 0},
        {"loss in run 3", "1000", true,
            {kClean, kClean, "100 packets transmitted, 99 packets received, 1% packet loss\n", kClean}, true,
            QZ::LTestEngine::kEngineResultFailed, "Lost packets: 1 %", 3},
        {"no summary", "1000", true, {"ping: bad address\n"}, true, QZ::LTestEngine::kEngineResultFailed,
            "Lost packets: 0 %", 1},
        {"no link state", "1000", true, {kClean}, false, QZ::LTestEngine::kEngineResultFailed,
            "Failed to get ethernet link state", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QZTest::StderrCapture capture;
        HardwareBench bench;
        QZSim::ScriptedCommandLauncher commands;
        LayOutNetwork(bench, commands, c.speed, c.route);
        if (!c.linkState)
            bench.board.Write("/sys/class/net/eth0/operstate", "dormant\n");
        std::vector<FakeCommandLauncher::Answer> answers;
        for (const std::string& output : c.pingOutputs)
            answers.push_back(Output(output));
        commands.ExpectSequence(kPing, answers);
        const QZTest::HardwareOutcome outcome = bench.Run("TID_IO_ETHERNET");
        EXPECT_EQ(c.engineResult, outcome.engineResult);
        ASSERT_FALSE(outcome.body.empty());
        EXPECT_EQ(c.lastLine, outcome.body.back());
        EXPECT_EQ(static_cast<std::size_t>(c.runs), QZTest::CountOf(commands.Calls(), kPing));
        const bool addressesLogged = QZTest::Contains(outcome.body, "Ethernet interface current MAC address: 00:11:22:AA:BB:CC");
        // Addresses are logged only when the link is up at 1000 Mbit/s, so the speed check comes
        // before them and the route check after.
        EXPECT_EQ(c.speed == "1000" && c.linkState, addressesLogged);
    }
}

// Service names come from the last field of a services line only, and only well-formed ones of
// the kind reach connmanctl, each as one argument: a network name with quotes, semicolons or
// "wifi_" in it changes nothing.
TEST(EthernetTestImplTest, ServicesAreTakenFromTheLastFieldAndPassedAsOneArgument)
{
    // Only the last whitespace-separated field counts, and it needs the kind's prefix followed by
    // a well-formed name. "ethernet_guest" in the name column is ignored, while
    // "wifi_0011;reboot", "wifi_$(reboot)" and a bare "wifi_" yield nothing.
    const struct
    {
        const char* line;
        const char* wifi;
        const char* ethernet;
    } cases[] = {
        {"*AO Home                 wifi_0011_486f6d65_managed_psk", "wifi_0011_486f6d65_managed_psk", ""},
        {"*AR Wired                ethernet_001122aabbcc_cable", "", "ethernet_001122aabbcc_cable"},
        {"    my wifi_net \"x\";reboot wifi_0011_6d79_managed_none", "wifi_0011_6d79_managed_none", ""},
        {"    ethernet_guest       wifi_0011_6574_managed_psk", "wifi_0011_6574_managed_psk", ""},
        {"    evil                 wifi_0011;reboot", "", ""},
        {"    x                    wifi_$(reboot)", "", ""},
        {"    wifi_", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(c.wifi, std::string(LEthernetTestImpl::ServiceOfKind(c.line, "wifi").GetCString()));
        EXPECT_EQ(c.ethernet, std::string(LEthernetTestImpl::ServiceOfKind(c.line, "ethernet").GetCString()));
    }

    QZTest::StderrCapture capture;
    HardwareBench bench;
    QZSim::ScriptedCommandLauncher commands;
    // At 100 Mbit/s the run fails right after connecting, which keeps the body and argv list down
    // to the service steps.
    LayOutNetwork(bench, commands, "100", true);
    // The second line's last field is not well-formed, so only the first wifi service is
    // disconnected.
    commands.ExpectOutput("connmanctl services",
        "*AO my \"wifi_x\"; reboot wifi_0011_6d79_managed_psk\n"
        "    evil';rm -rf /;'      wifi_0011;reboot\n"
        "*AR Wired                ethernet_001122aabbcc_cable\n");
    const QZTest::HardwareOutcome outcome = bench.Run("TID_IO_ETHERNET");
    EXPECT_EQ((std::vector<std::string>{"Disconnecting any connman wifi services",
                  "Disconnecting service \"wifi_0011_6d79_managed_psk\"", "Connecting connman ethernet service",
                  "Connecting service \"ethernet_001122aabbcc_cable\"", "Ethernet link speed: 100 Mbit/s"}),
        outcome.body);
    // Each service name is a single argv element, so the quotes and semicolons of the network
    // names never reach a shell.
    EXPECT_EQ((std::vector<std::vector<std::string>>{{"connmanctl", "services"},
                  {"connmanctl", "disconnect", "wifi_0011_6d79_managed_psk"},
                  {"connmanctl", "connect", "ethernet_001122aabbcc_cable"}}),
        commands.ArgvCalls());
}

} // namespace
