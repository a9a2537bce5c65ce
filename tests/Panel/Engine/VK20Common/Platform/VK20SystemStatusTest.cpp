/*
 * Tests the system status monitor, which samples /proc/stat per core and reports the change
 * between its last two samples. The file also tests the frequency and thermal readers, the
 * switching of thermal zone modes together with their cooling devices, and the unbind-then-bind of
 * the touch controller driver. Update must be called to take each sample, and core statistics are
 * read only after it. Each test first writes the files it needs into a BoardFixture.
 */
#include "Panel/Engine/VK20Common/Platform/VK20DriverBinding.h"
#include "Panel/Engine/VK20Common/Platform/VK20SystemStatus.h"

#include "BoardFixture.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace QZ::VK20;
using QZ::String;

namespace {

// A "/proc/stat" with the aggregate line and four core lines; core 2's idle and user counters given.
std::string ProcStat(std::uint64_t core2Idle, std::uint64_t core2User, int thirdIndex = 2)
{
    // The aggregate "cpu" line comes first and is not counted as one of the four cores.
    std::string text = "cpu  100 0 50 1000 0 0 0 0 0 0\n";
    for (int core = 0; core < 4; ++core) {
        // thirdIndex lets a test give the third core line an index other than 2.
        int index = core == 2 ? thirdIndex : core;
        std::uint64_t idle = core == 2 ? core2Idle : 500;
        std::uint64_t user = core == 2 ? core2User : 10;
        // Fields are user, nice 0, system 5, idle, iowait 0, irq 1, softirq 2 and zeros, so cores
        // other than 2 keep idle 500 and user 10 in every sample.
        text += "cpu" + std::to_string(index) + " " + std::to_string(user) + " 0 5 " + std::to_string(idle) +
            " 0 1 2 0 0 0\n";
    }
    return text + "intr 12345\n";
}

} // namespace

TEST(SystemStatus, CoreDeltasBetweenTwoSamples)
{
    QZTest::BoardFixture board;
    SystemStatusMonitor monitor;
    board.Write("/proc/stat", ProcStat(1000, 200));
    // The first Update sets the baseline and the second gives the deltas.
    monitor.Update();
    board.Write("/proc/stat", ProcStat(1040, 210));
    monitor.Update();

    CPUTimes delta;
    ASSERT_TRUE(monitor.GetCPUCoreStatistics(2, delta));
    EXPECT_EQ(delta.idle, 40u);
    EXPECT_EQ(delta.user, 10u);
    // Idle went from 1000 to 1040 and user from 200 to 210, with every other counter unchanged, so
    // total is 50.
    EXPECT_EQ(delta.total, 50u);
    // 40 of the 50 ticks were idle, which gives 20 percent.
    EXPECT_EQ(CPULoadPercent(delta), 20u);
    ASSERT_TRUE(monitor.GetCPUCoreStatistics(0, delta));
    EXPECT_EQ(delta.total, 0u) << "no tick passed on core 0";
    EXPECT_EQ(CPULoadPercent(delta), 0u) << "a zero total gives no load instead of a division by zero";
    // Only cores 0 to 3 exist, so index 4 fails.
    EXPECT_FALSE(monitor.GetCPUCoreStatistics(4, delta));
}

TEST(SystemStatus, KernelSumAndUnexpectedCoreIndex)
{
    QZTest::BoardFixture board;
    SystemStatusMonitor monitor;
    board.Write("/proc/stat", ProcStat(1000, 200));
    monitor.Update();
    CPUTimes delta;
    // After a single Update, kernel reads 8 from that sample: system 5 plus irq 1 plus softirq 2.
    monitor.GetCPUCoreStatistics(1, delta);
    EXPECT_EQ(delta.kernel, 5u + 1u + 2u);

    board.Write("/proc/stat", ProcStat(2000, 300, 7));
    QZTest::StderrCapture err;
    monitor.Update();
    // A line with an unknown index is reported and skipped, so core 2 keeps its earlier counters.
    EXPECT_EQ(err.Stop(), "Unexpected CPU index: 7\n");
    monitor.GetCPUCoreStatistics(2, delta);
    EXPECT_EQ(delta.idle, 1000u) << "core 2 unchanged: its line was dropped";
}

TEST(SystemStatus, FrequenciesAndTemperatures)
{
    QZTest::BoardFixture board;
    SystemStatusMonitor monitor;
    double value = -1;
    // With no frequency file the read fails and value keeps -1.
    EXPECT_FALSE(monitor.GetGPUFrequency(value));
    EXPECT_EQ(value, -1);
    board.Write("/sys/class/devfreq/ffa30000.gpu/cur_freq", "400000000\n");
    board.Write("/sys/kernel/debug/clk/ddrphy/clk_rate", "533000000\n");
    board.Write("/sys/devices/system/cpu/cpu3/cpufreq/scaling_cur_freq", "1608000\n");
    board.Write("/sys/class/thermal/thermal_zone1/temp", "45500\n");
    board.Write("/sys/class/thermal/thermal_zone2/temp", "hot\n");
    EXPECT_TRUE(monitor.GetGPUFrequency(value));
    EXPECT_EQ(value, 400000000.0);
    EXPECT_TRUE(monitor.GetDDRFrequency(value));
    EXPECT_EQ(value, 533000000.0);
    EXPECT_TRUE(monitor.GetCPUFrequency(3, value));
    EXPECT_EQ(value, 1608000.0);
    EXPECT_TRUE(GetThermalZoneTemperature(1, value));
    // The file holds millidegrees, so 45500 becomes 45.5.
    EXPECT_DOUBLE_EQ(value, 45.5);
    EXPECT_TRUE(GetThermalZoneTemperature(2, value));
    // A non-numeric temperature still succeeds and reads as 0.
    EXPECT_EQ(value, 0.0);
}

TEST(ThermalZones, ModesAndCoolingDevices)
{
    QZTest::BoardFixture board;
    board.Write("/sys/class/thermal/thermal_zone1/mode", "enabled\n");
    board.Write("/sys/class/thermal/thermal_zone2/mode", "enabled\n");
    board.Write("/sys/class/thermal/cooling_device0/cur_state", "3\n");
    board.Write("/sys/class/thermal/cooling_device1/cur_state", "3\n");

    QZTest::StderrCapture err;
    // Disabling zone 2 also writes 0 to cooling_device1's state.
    EXPECT_TRUE(SetThermalZoneMode(2, kThermalZoneDisabled));
    EXPECT_EQ(board.Read("/sys/class/thermal/thermal_zone2/mode"), "disabled");
    EXPECT_EQ(board.Read("/sys/class/thermal/cooling_device1/cur_state"), "0");
    EXPECT_TRUE(WriteThermalZoneModeText(1, "enabled"));
    // Writing the mode text directly leaves the cooling device untouched.
    EXPECT_EQ(board.Read("/sys/class/thermal/cooling_device0/cur_state"), "3\n");
    // Only zones 1 and 2 are known.
    EXPECT_FALSE(WriteThermalZoneModeText(3, "enabled"));
    // Each write is logged to stderr, and the unknown zone message has no trailing newline.
    EXPECT_EQ(err.Stop(),
        "Writing \"disabled\" to /sys/class/thermal/thermal_zone2/mode\n"
        "Writing \"0\" to /sys/class/thermal/cooling_device1/cur_state\n"
        "Writing \"enabled\" to /sys/class/thermal/thermal_zone1/mode\n"
        "Unknown zone: 3");

    int mode = 5;
    EXPECT_TRUE(GetThermalZoneMode(2, mode));
    EXPECT_EQ(mode, kThermalZoneDisabled);
    // Mode names are case-sensitive, and a failed parse sets mode to -1.
    EXPECT_FALSE(ThermalZoneModeFromString("Enabled", mode));
    EXPECT_EQ(mode, -1);
    String text("x");
    // Mode 2 has no text, so the string keeps "x".
    EXPECT_FALSE(ThermalZoneModeToString(2, text));
    EXPECT_STREQ(text.GetCString(), "x");
    EXPECT_TRUE(GetThermalZoneModesText(text));
    // There is one line per known zone, joined by newlines, with none after the last.
    EXPECT_STREQ(text.GetCString(), "zone1: enabled\nzone2: disabled");
}

TEST(DriverBinding, UnbindThenBindTheTouchController)
{
    QZTest::BoardFixture board;
    {
        QZTest::StderrCapture err;
        // The unbind file is missing, so the rebind stops at the unbind error and never writes
        // bind.
        EXPECT_FALSE(RebindTouchControllerDriver());
        EXPECT_EQ(err.Stop(), "Failed to unbind driver: /sys/bus/i2c/drivers/ili2116_i2c/unbind, 4-0041");
        EXPECT_FALSE(board.Exists("/sys/bus/i2c/drivers/ili2116_i2c/bind"));
    }
    board.Write("/sys/bus/i2c/drivers/ili2116_i2c/unbind", "");
    // A directory at the bind path makes the bind write fail after the unbind has worked.
    board.MakeDir("/sys/bus/i2c/drivers/ili2116_i2c/bind"); // refuses writes
    {
        QZTest::StderrCapture err;
        EXPECT_FALSE(RebindTouchControllerDriver());
        EXPECT_EQ(err.Stop(), "Failed to bind driver: /sys/bus/i2c/drivers/ili2116_i2c/bind, 4-0041");
    }
    std::filesystem::remove(board.Host("/sys/bus/i2c/drivers/ili2116_i2c/bind"));
    board.Write("/sys/bus/i2c/drivers/ili2116_i2c/bind", "");
    // Unbind is written first and bind second, each with the device name "4-0041".
    EXPECT_TRUE(RebindTouchControllerDriver());
    EXPECT_EQ(board.Read("/sys/bus/i2c/drivers/ili2116_i2c/unbind"), "4-0041");
    EXPECT_EQ(board.Read("/sys/bus/i2c/drivers/ili2116_i2c/bind"), "4-0041");
}
