/*
 * Tests of the WiFi test on a simulated board: the sdio0 clock rate file, an rfkill soft-block
 * file and scripted answers for ip, systemctl and connmanctl. The connmanctl services answers are
 * given as a sequence, one per attempt, and a listing holding a wifi_ service counts as networks
 * found. Each case checks the logged lines, which commands were called and how often, and the
 * total slept time.
 */
#include "Panel/Engine/VK20Common/WiFiCMTest.h"

#include "HardwareTestSupport.h"
#include "Simulation/Board/ScriptedCommandLauncher.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

namespace {

using QZSim::FakeCommandLauncher;
using QZTest::HardwareBench;

// Read as a decimal rate and compared with the 25000000 minimum, which the rate may equal.
const char* const kClockFile = "/sys/kernel/debug/clk/sdio0_sample/clk_rate";
const std::string kNoWifi = "*AR Wired                ethernet_001122aabbcc_cable\n";
// Adds one wifi_ service line to the wired-only listing; that line turns the verdict into "Some
// WiFi networks found".
const std::string kWifi = kNoWifi + "    Home                 wifi_0011_486f6d65_managed_psk\n";

// One answer whose whole text is a single piece; each of its lines shows up in the log.
FakeCommandLauncher::Answer Listing(const std::string& text)
{
    FakeCommandLauncher::Answer answer;
    answer.pieces = {text};
    return answer;
}

// ipExit is the exit code of the interface probe; an exit code of 1 is logged as "Exit status:
// 256". The other three commands always succeed with no output.
void ExpectServiceCommands(QZSim::ScriptedCommandLauncher& commands, int ipExit)
{
    commands.ExpectOutput("ip link show wlan0", "", ipExit);
    for (const char* line : {"systemctl restart connman", "connmanctl enable wifi", "connmanctl scan wifi"})
        commands.ExpectOutput(line, "");
}

// Found at the second attempt: one "No WiFi networks found", then success; the third look is not
// made. Soft blocks are lifted; the fixed waits and the first two attempt delays ran on the
// stand-in clock.
TEST(WiFiCMTestTest, NetworkFoundAtTheSecondAttempt)
{
    QZTest::StderrCapture capture;
    HardwareBench bench;
    QZSim::ScriptedCommandLauncher commands;
    bench.board.Write(kClockFile, "50000000\n");
    // Soft-blocked at the start; the run must leave "0".
    bench.board.Write("/sys/class/rfkill/rfkill0/soft", "1\n");
    ExpectServiceCommands(commands, 0);
    // The first call lists no WiFi and the second lists one, so the loop stops after attempt 2.
    commands.ExpectSequence("connmanctl services", {Listing(kNoWifi), Listing(kWifi)});
    const QZTest::HardwareOutcome outcome = bench.Run("TID_IO_WIFI");
    EXPECT_EQ(QZ::LTestEngine::kEngineResultSucceeded, outcome.engineResult);
    const std::vector<std::string> expected = {"Checking sdio0 clock rate",
        "sdio0 clock rate is 50000000, required >= 25000000", "Checking for wlan0 interface",
        "Executing command: ip link show wlan0", "Exit status: 0", "Disabling all rfkill devices",
        "Executing command: systemctl restart connman", "Exit status: 0", "Executing command: connmanctl enable wifi",
        "Exit status: 0", "Executing command: connmanctl scan wifi", "Exit status: 0", "Attempt #1, delay 1000 ms",
        "Executing command: connmanctl services", "*AR Wired                ethernet_001122aabbcc_cable",
        "Exit status: 0", "No WiFi networks found", "Attempt #2, delay 2718 ms",
        "Executing command: connmanctl services", "*AR Wired                ethernet_001122aabbcc_cable",
        "    Home                 wifi_0011_486f6d65_managed_psk", "Exit status: 0", "Some WiFi networks found"};
    EXPECT_EQ(expected, outcome.body);
    EXPECT_EQ("0", bench.board.Read("/sys/class/rfkill/rfkill0/soft"));
    // 5000 ms of fixed waits plus the 1000 ms and 2718 ms attempt delays give 8718000 µs. The 7389
    // ms third delay is never slept.
    EXPECT_EQ((5000u + 1000u + 2718u) * 1000u, bench.calls.SleptMicroseconds());
}

// The checks that end the run early, and three empty listings: the clock at and below its
// minimum, a missing clock file (skipped), a missing interface (nothing else runs).
TEST(WiFiCMTestTest, ClockInterfaceAndListingVerdicts)
{
    struct Case
    {
        const char* name;
        const char* clock; // null: no file
        int ipExit;
        std::int32_t engineResult;
        std::vector<std::string> lines; // must appear in order as a part of the log
        std::size_t serviceRuns;
    };
    // 25000000 meets the ≥ check, so all three attempts run, each with a wired-only listing, and
    // the run fails at the end.
    const Case cases[] = {
        {"clock at minimum", "25000000", 0, QZ::LTestEngine::kEngineResultFailed,
            {"sdio0 clock rate is 25000000, required >= 25000000", "Attempt #1, delay 1000 ms", "No WiFi networks found",
                "Attempt #2, delay 2718 ms", "No WiFi networks found", "Attempt #3, delay 7389 ms",
                "Exit status: 0", "No WiFi networks found"},
            3},
        {"clock below minimum", "24999999", 0, QZ::LTestEngine::kEngineResultFailed,
            {"Checking sdio0 clock rate", "sdio0 clock rate is 24999999, required >= 25000000"}, 0},
        {"no clock file", nullptr, 1, QZ::LTestEngine::kEngineResultFailed,
            {"Checking sdio0 clock rate", std::string("Failed to read ") + kClockFile, "Checking sdio0 clock rate skipped",
                "Checking for wlan0 interface", "Executing command: ip link show wlan0", "Exit status: 256",
                "Could not find wlan0 interface"},
            0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QZTest::StderrCapture capture;
        HardwareBench bench;
        QZSim::ScriptedCommandLauncher commands;
        if (c.clock != nullptr)
            bench.board.Write(kClockFile, std::string(c.clock) + "\n");
        ExpectServiceCommands(commands, c.ipExit);
        commands.ExpectSequence("connmanctl services", {Listing(kNoWifi)});
        const QZTest::HardwareOutcome outcome = bench.Run("TID_IO_WIFI");
        EXPECT_EQ(c.engineResult, outcome.engineResult);
        // The last lines of the log, as many as the case lists; std::min keeps the start inside
        // the log when it is shorter.
        std::vector<std::string> tail(outcome.body.end() - std::min(outcome.body.size(), c.lines.size()), outcome.body.end());
        // When services ran, listing lines lie between the expected lines, so only the final line
        // is compared exactly.
        if (c.serviceRuns == 0) {
            EXPECT_EQ(c.lines, tail);
        } else {
            EXPECT_EQ(c.lines.back(), outcome.body.back());
        }
        for (const std::string& line : c.lines)
            EXPECT_TRUE(QZTest::Contains(outcome.body, line)) << line;
        EXPECT_EQ(c.serviceRuns, QZTest::CountOf(commands.Calls(), "connmanctl services"));
        // A failed interface probe ends the run before connman is touched, so it is the only
        // command called.
        if (c.ipExit != 0) {
            EXPECT_EQ((std::vector<std::string>{"ip link show wlan0"}), commands.Calls());
        }
    }
}

} // namespace
