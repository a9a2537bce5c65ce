#include "Panel/Engine/VK20Common/HardwareTestCreators.h"
#include "Panel/Engine/VK20Common/InternalSDContentTest.h"
#include "Panel/Engine/VK20Common/Platform/CommandLauncher.h"
#include "Simulation/Board/FakeHardwareTestCalls.h"
#include "Simulation/Board/SimulatedBoard.h"

#include "HardwareTestSupport.h"
#include "StderrCapture.h"
#include "tests/Panel/Engine/TestAppCommon/TestEngineSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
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
        fs::create_directories(board.Path("/media/vk20-internal-sd/Music"));
        const auto card = RunEngine(registries, recorder, "TID_INTERNAL_SD_CONTENT");
        EXPECT_EQ(QZ::LTestEngine::kEngineResultSucceeded, card.first);
        EXPECT_NE(std::string::npos, board.ToolLog().find("mount -t vfat /dev/mmcblk0p1 /media/vk20-internal-sd"));
    }
    EXPECT_EQ(hostBefore, HostState());
}

} // namespace
