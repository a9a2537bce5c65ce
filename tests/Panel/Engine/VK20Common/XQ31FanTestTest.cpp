/*
 * Tests of the fan test on a simulated board. The test disables the thermal zones by a shell loop,
 * writes the PWM value by echo, exports and reads the tachometer GPIO, and turns sampled edges
 * into RPM at 15 RPM per edge. The bench hands out one edge count per measurement. Full speed gets
 * 15 attempts and low speed 5, and every run ends by enabling the zones again, whatever failed
 * before.
 */
#include "Panel/Engine/VK20Common/XQ31FanTest.h"

#include "HardwareTestSupport.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

namespace {

using QZTest::CountOf;
using QZTest::HardwareBench;

// The test runs this loop as a single shell line and must run kEnable at the end of every run.
const std::string kDisable = "for f in /sys/class/thermal/thermal_zone*/mode; do echo disabled > \"$f\"; done";
const std::string kEnable = "for f in /sys/class/thermal/thermal_zone*/mode; do echo enabled > \"$f\"; done";

// The tachometer pin: GPIO controller 7 is chip 224, so offset 22 is line 246.
void LayOutPin(const QZTest::BoardFixture& board)
{
    board.Write("/sys/class/gpio/gpiochip224/label", "gpio7\n");
    // export and direction start empty, so the pin number and the direction the test writes can be
    // read back afterwards.
    board.Write("/sys/class/gpio/export", "");
    board.Write("/sys/class/gpio/gpio246/direction", "");
    board.Write("/sys/class/gpio/gpio246/value", "0\n");
}

// The log for one measurement: 1000 samples over 0.95 s, then the RPM as edges × 15, e.g. 60 edges
// give 900.
std::vector<std::string> Measurement(int edges)
{
    return {"Starting TACHO signal sampling", "Finished TACHO signal sampling: numSamples=1000 time=0.950000",
        "Number of TACHO signal edges: " + std::to_string(edges), "Measured RPM: " + std::to_string(edges * 15)};
}

// Full speed: 255 written, the pin set up, 266 edges = 3990 RPM within 3980..10000 at once; the
// waits (1000 samples of 950 µs, 25 ms) ran on the stand-in clock.
TEST(XQ31FanTestTest, FullSpeedWritesPwmMeasuresAndEnablesTheZonesAgain)
{
    QZTest::StderrCapture capture;
    HardwareBench bench;
    LayOutPin(bench.board);
    bench.board.commands.ExpectOutput(kDisable, "");
    bench.board.commands.ExpectOutput("echo 255 > /sys/class/hwmon/hwmon0/pwm1", "");
    bench.board.commands.ExpectOutput(kEnable, "");
    // A single count, used for every measurement the run makes.
    bench.calls.SetTachometerEdges({266});

    const QZTest::HardwareOutcome outcome = bench.Run("TID_FAN_FULL_SPEED");
    std::vector<std::string> expected = {"Disabling thermal zones", "Executing command: " + kDisable, "Exit status: 0",
        "Writing PWM value 255 to /sys/class/hwmon/hwmon0/pwm1",
        "Executing command: echo 255 > /sys/class/hwmon/hwmon0/pwm1", "Exit status: 0",
        "Exporting TACHO signal pin GPIO7_C6", "Setting IN direction for TACHO signal pin",
        "Setting realtime priority for current thread", "Number of measurement attempts left: 15"};
    for (const std::string& line : Measurement(266))
        expected.push_back(line);
    for (const char* line : {"Restoring current thread priority", "Enabling thermal zones"})
        expected.push_back(line);
    expected.push_back("Executing command: " + kEnable);
    expected.push_back("Exit status: 0");
    EXPECT_EQ(expected, outcome.body);
    EXPECT_EQ(QZ::LTestEngine::kEngineResultSucceeded, outcome.engineResult);
    EXPECT_EQ("in", bench.board.Read("/sys/class/gpio/gpio246/direction"));
    EXPECT_EQ("246", bench.board.Read("/sys/class/gpio/export"));
    // 1000 samples × 950 µs = 950000 µs, plus 25000 µs, gives 975000 µs.
    EXPECT_EQ(1000u * 950u + 25000u, bench.calls.SleptMicroseconds());
}

// The speed bounds and retries: 265 edges (3975 RPM) miss full speed on all 15 attempts; the
// attempts count down; a reading in range on the third attempt ends the loop; a standing fan at
// low speed (77 written) fails after its 5 attempts.
TEST(XQ31FanTestTest, MeasuresUntilInRangeOrOutOfAttempts)
{
    // edges gives one count per measurement, with the last count repeating once the list runs out.
    // measurements is how many samplings the run makes.
    struct Case
    {
        const char* id;
        std::vector<int> edges;
        int pwm;
        std::size_t measurements;
        std::int32_t engineResult;
    };
    const Case cases[] = {
        {"TID_FAN_FULL_SPEED", {265}, 255, 15, QZ::LTestEngine::kEngineResultFailed},
        {"TID_FAN_FULL_SPEED", {0, 100, 300, 0}, 255, 3, QZ::LTestEngine::kEngineResultSucceeded},
        {"TID_FAN_LOW_SPEED", {0}, 77, 5, QZ::LTestEngine::kEngineResultFailed},
        {"TID_FAN_LOW_SPEED", {60}, 77, 1, QZ::LTestEngine::kEngineResultSucceeded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.edges.front()));
        QZTest::StderrCapture capture;
        HardwareBench bench;
        LayOutPin(bench.board);
        const std::string pwm = "echo " + std::to_string(c.pwm) + " > /sys/class/hwmon/hwmon0/pwm1";
        bench.board.commands.ExpectOutput(kDisable, "");
        bench.board.commands.ExpectOutput(pwm, "");
        bench.board.commands.ExpectOutput(kEnable, "");
        bench.calls.SetTachometerEdges(c.edges);
        const QZTest::HardwareOutcome outcome = bench.Run(c.id);
        EXPECT_EQ(c.engineResult, outcome.engineResult);
        EXPECT_EQ(c.measurements, CountOf(outcome.body, "Starting TACHO signal sampling"));
        const std::size_t attempts = std::string(c.id) == "TID_FAN_FULL_SPEED" ? 15 : 5;
        std::vector<std::string> expected;
        std::vector<std::string> seen;
        for (std::size_t i = 0; i < c.measurements; ++i) {
            expected.push_back("Number of measurement attempts left: " + std::to_string(attempts - i));
            // Mirrors the repeat of the last edge count: the 15 readings of 265 edges all print
            // 3975.
            expected.push_back("Measured RPM: " + std::to_string(c.edges[std::min(i, c.edges.size() - 1)] * 15));
        }
        for (const std::string& line : outcome.body) {
            if (line.rfind("Number of measurement attempts left: ", 0) == 0 || line.rfind("Measured RPM: ", 0) == 0)
                seen.push_back(line);
        }
        EXPECT_EQ(expected, seen);
        // The enabling command's status is the last line, whatever the outcome.
        EXPECT_EQ("Exit status: 0", outcome.body.back());
    }
}

// Failures before the measurement: a non-zero disabling status, a failing PWM write (missing
// file), a pin that cannot be exported. No sampling, and the zones are always enabled again.
TEST(XQ31FanTestTest, FailuresBeforeMeasuringStillEnableTheZones)
{
    struct Case
    {
        const char* name;
        int disableExit;
        int pwmExit;
        bool pin;
        std::vector<std::string> tail; // the lines after the disabling command's
    };
    const std::string pwmLine = "echo 255 > /sys/class/hwmon/hwmon0/pwm1";
    const Case cases[] = {
        {"disable fails", 1, 0, true, {"Exit status: 256", "Enabling thermal zones"}},
        {"pwm fails", 0, 1, true,
            {"Exit status: 0", "Writing PWM value 255 to /sys/class/hwmon/hwmon0/pwm1", "Executing command: " + pwmLine,
                "sh: 1: cannot create /sys/class/hwmon/hwmon0/pwm1: Directory nonexistent", "Exit status: 256",
                "Enabling thermal zones"}},
        {"no pin", 0, 0, false,
            {"Exit status: 0", "Writing PWM value 255 to /sys/class/hwmon/hwmon0/pwm1", "Executing command: " + pwmLine,
                "Exit status: 0", "Exporting TACHO signal pin GPIO7_C6", "Enabling thermal zones"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QZTest::StderrCapture capture;
        HardwareBench bench;
        if (c.pin)
            LayOutPin(bench.board);
        bench.board.commands.ExpectOutput(kDisable, "", c.disableExit);
        // The failing case prints the shell's error, which the log copies before the status.
        bench.board.commands.ExpectOutput(pwmLine,
            c.pwmExit != 0 ? "sh: 1: cannot create /sys/class/hwmon/hwmon0/pwm1: Directory nonexistent\n" : "", c.pwmExit);
        bench.board.commands.ExpectOutput(kEnable, "");
        const QZTest::HardwareOutcome outcome = bench.Run("TID_FAN_FULL_SPEED");
        EXPECT_EQ(QZ::LTestEngine::kEngineResultFailed, outcome.engineResult);
        std::vector<std::string> expected = {"Disabling thermal zones", "Executing command: " + kDisable};
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        expected.push_back("Executing command: " + kEnable);
        expected.push_back("Exit status: 0");
        EXPECT_EQ(expected, outcome.body);
        // No case reaches sampling, so nothing sleeps.
        EXPECT_EQ(0u, bench.calls.SleptMicroseconds());
    }
}

} // namespace
