/*
 * Tests of the USB-B connection test on a simulated board. The board has a mux state file, a
 * script handler that rewrites that file, and a fake hub reached through ioctl calls on
 * /dev/i2c-1. Each case sets the hub's port states and failure flag, runs the test by id through
 * the bench, and compares the whole logged body and the slept time. The mux file is read back to
 * check where the run leaves the mux.
 */
#include "Panel/Engine/VK20Common/USBBTestImpl.h"

#include "AssertionRecorder.h"
#include "HardwareTestSupport.h"
#include "Simulation/Board/FakeUSBHub.h"
#include "Simulation/Board/ScriptedCommandLauncher.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

namespace {

using QZ::VK20::LUSBBTestImpl;
using QZTest::HardwareBench;

// The mux script handler writes this file. The tests read it back to see where the run left the
// mux.
const char* const kMuxState = "/sys/devices/platform/usb-mux/state";

// A board whose mux script sets the state file (unless the mux is stuck) and whose hub answers
// with the given port states.
struct USBBBoard
{
    // With stuck set, the script still succeeds but the file keeps its initial state, so the
    // test's read-back finds the mux not switched.
    explicit USBBBoard(const std::string& initial, bool stuck = false)
    {
        bench.board.Write(kMuxState, initial + "\n");
        commands.ExpectOutput("modprobe i2c-dev", "");
        // Any script that does not name vk20-usbmux-switch gets 127 << 8, which is exit code 127
        // in the high byte of a system() status word.
        commands.SetScriptHandler([this, stuck](const std::string& script) {
            if (script.find("vk20-usbmux-switch") == std::string::npos)
                return 127 << 8;
            if (!stuck)
                bench.board.Write(kMuxState, script.find("external") != std::string::npos ? "external\n" : "internal\n");
            return 0;
        });
        // The device's ioctl calls go to hub by reference, so portStates and failing set on hub
        // after construction still reach the test.
        bench.board.devices.AddDevice(bench.board.Host("/dev/i2c-1")).ioctl = std::ref(hub);
    }

    HardwareBench bench;
    QZSim::ScriptedCommandLauncher commands;
    QZSim::FakeUSBHub hub;
};

// Keeps only the eight per-port status lines and the requirement lines that follow them, in log
// order.
std::vector<std::string> PortLines(const std::vector<std::string>& body)
{
    std::vector<std::string> lines;
    for (const std::string& line : body) {
        if (line.rfind("Port #", 0) == 0 || line.rfind("Connection requirement", 0) == 0)
            lines.push_back(line);
    }
    return lines;
}

// The registered test (ports 0 and 4 need USB 3; the mux is left external): the hub's states
// decide, every requirement is logged, and the mux is only restored when it is not where it
// belongs.
TEST(USBBTestImplTest, RegisteredRequirementsAgainstTheHub)
{
    // port0 and port4 are raw hub states; the expected text below reads bit 0x01 as USB3Connected
    // and 0x02 as USB2Connected. requirementLines is empty when the run stops before ports are
    // listed. restore expects the closing mux lines.
    struct Case
    {
        const char* name;
        unsigned char port0, port4;
        bool stuck, hubFails;
        std::int32_t engineResult;
        std::vector<std::string> requirementLines;
        bool restore;
    };
    const Case cases[] = {
        {"both USB 3", 0x03, 0x01, false, false, QZ::LTestEngine::kEngineResultSucceeded,
            {"Connection requirement for port #0 (upstream): USB3Connection (PASSED)",
                "Connection requirement for port #4 (downstream): USB3Connection (PASSED)"},
            false},
        {"port 4 USB 2 only", 0x03, 0x02, false, false, QZ::LTestEngine::kEngineResultFailed,
            {"Connection requirement for port #0 (upstream): USB3Connection (PASSED)",
                "Connection requirement for port #4 (downstream): USB3Connection (FAILED)"},
            false},
        {"mux stays internal", 0x03, 0x01, true, false, QZ::LTestEngine::kEngineResultFailed, {}, true},
        {"hub read fails", 0x03, 0x01, false, true, QZ::LTestEngine::kEngineResultFailed, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QZTest::StderrCapture capture;
        // Every case starts internal, so the test's switch to external must take effect for the
        // hub to be queried.
        USBBBoard board("internal", c.stuck);
        // Eight ports, 0 upstream and 1 to 7 downstream; only ports 0 and 4 carry a state.
        board.hub.portStates = {c.port0, 0, 0, 0, c.port4, 0, 0, 0};
        board.hub.failing = c.hubFails;
        const QZTest::HardwareOutcome outcome = board.bench.Run("TID_IO_USBB");
        EXPECT_EQ(c.engineResult, outcome.engineResult);
        std::vector<std::string> expected = {"Setting USB mux to external", "Waiting 2000 ms for SATA bridge to reset",
            "Reading USB mux state"};
        if (c.stuck) {
            expected.push_back("USB mux state is not external");
        } else {
            expected.push_back("Querying hub ports status");
            if (c.hubFails)
                expected.push_back("Failed to read ports status");
        }
        // Port status lines appear only after a successful hub read, so they are tied to cases
        // that list requirements.
        if (!c.requirementLines.empty()) {
            // Port 0 at 0x03 prints both flags, e.g. "USB3Connected USB2Connected ", each followed
            // by a space.
            std::string port0 = c.port0 == 0x03 ? "USB3Connected USB2Connected " : "";
            expected.push_back("Port #0 (upstream) status: " + port0);
            for (int port = 1; port < 8; ++port) {
                const unsigned char state = port == 4 ? c.port4 : 0;
                expected.push_back("Port #" + std::to_string(port) + " (downstream) status: " +
                                   (state == 0 ? "Disconnected" : state == 1 ? "USB3Connected " : "USB2Connected "));
            }
            expected.insert(expected.end(), c.requirementLines.begin(), c.requirementLines.end());
        }
        if (c.restore) {
            expected.push_back("Setting USB mux state to external");
            expected.push_back("Waiting 1 second for devices to enumerate");
        }
        EXPECT_EQ(expected, outcome.body);
        // 2 s for the bridge reset, plus 1 s when the mux is restored or 100000 µs otherwise:
        // 3000000 µs stuck, 2100000 µs in the other cases.
        const std::uint64_t waits = 2000000u + (c.stuck ? 1000000u : 100000u);
        EXPECT_EQ(waits, board.bench.calls.SleptMicroseconds());
    }
}

// Requirements of a test's own: an empty list passes on a good hub read; a port above 7 is checked
// against state 0 after an assertion (NotConnected and DontCare pass, the others fail) with the
// role "UNKNOWN"; the mux is put back internal when asked.
TEST(USBBTestImplTest, OwnRequirementsAndMuxLeftInternal)
{
    QZTest::StderrCapture capture;
    QZTest::AssertionRecorder assertions;
    // This board starts external; each run must end with the mux internal.
    USBBBoard board("external");
    board.hub.portStates = {0x03, 0, 0, 0, 0x01, 0, 0, 0};
    using R = LUSBBTestImpl::PortStatusRequirement;
    // The first list is empty. In the second, port 9 is beyond the hub's ports 0 to 7, so it is
    // judged against state 0 with role UNKNOWN, while port 2 is a real downstream port.
    const std::vector<R> lists[] = {{}, {R{9, LUSBBTestImpl::NotConnected}, R{9, LUSBBTestImpl::DontCare},
                                            R{9, LUSBBTestImpl::USB2orUSB3Connection}, R{2, LUSBBTestImpl::NotConnected}}};
    int index = 0;
    for (const std::vector<R>& list : lists) {
        QZ::Array<R> requirements;
        for (const R& r : list)
            requirements.Add(r);
        // Ids TID_USBB_OWN_0 and TID_USBB_OWN_1 keep the two registrations apart.
        const std::string id = "TID_USBB_OWN_" + std::to_string(index++);
        board.bench.Register(id, [requirements] { return QZ::RCPtr<QZ::LThreadedTest>(new LUSBBTestImpl(requirements, 0)); });
        const QZTest::HardwareOutcome outcome = board.bench.Run(id);
        if (list.empty()) {
            EXPECT_EQ(QZ::LTestEngine::kEngineResultSucceeded, outcome.engineResult);
            EXPECT_EQ(8u, PortLines(outcome.body).size());
        } else {
            EXPECT_EQ(QZ::LTestEngine::kEngineResultFailed, outcome.engineResult);
            const std::vector<std::string> lines = PortLines(outcome.body);
            // The first eight port lines are the status lines; the rest are the requirement
            // verdicts in list order.
            EXPECT_EQ((std::vector<std::string>{"Connection requirement for port #9 (UNKNOWN): NotConnected (PASSED)",
                          "Connection requirement for port #9 (UNKNOWN): DontCare (PASSED)",
                          "Connection requirement for port #9 (UNKNOWN): USB2orUSB3Connection (FAILED)",
                          "Connection requirement for port #2 (downstream): NotConnected (PASSED)"}),
                std::vector<std::string>(lines.begin() + 8, lines.end()));
        }
        EXPECT_EQ("Waiting 1 second for devices to enumerate", outcome.body.back());
        EXPECT_EQ("internal\n", board.bench.board.Read(kMuxState));
    }
    // Checks that an assertion fired at the recorded source location of USBBTestImpl during the
    // out-of-range port's check.
    EXPECT_TRUE(assertions.Fired("Panel/Engine/VK20Common/USBBTestImpl", 91));
    EXPECT_EQ("None", std::string(LUSBBTestImpl::ConnectionRequirementToString(5).GetCString()));
    // State 0x03 does not meet requirement value 7.
    EXPECT_FALSE(LUSBBTestImpl::MeetsRequirement(0x03, 7));
}

} // namespace
