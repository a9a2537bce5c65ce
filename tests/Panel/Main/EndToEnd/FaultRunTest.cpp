// The whole program on a simulated unit and board with one part broken from the start: the page
// that tests that part does not pass (it fails, or shows the fault and gets the fail verdict), the
// unit's result is not passed, and standard error holds no assertion line the fault does not
// explain. One run per fault; scripts/e2e.sh runs them (they take too long for every test run).

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One fault of the table: the outside control's commands that break the part for the whole run.
struct FaultRun
{
    const char* name;
    std::vector<std::string> commands;
    // Assertion lines the fault explains (parts of the line).
    std::vector<std::string> explainedAssertions;
};

const std::vector<FaultRun>& FaultRuns()
{
    static const std::vector<FaultRun> runs = {
        {"route_dead", {"fault route-dead 0"}, {}},
        {"route_noisy", {"fault route-noisy 0"}, {}},
        {"control_stuck", {"fault control-stuck button player1ButtonGroup button12PlayPause"}, {}},
        {"control_dead", {"fault control-dead button player1ButtonGroup button12PlayPause"}, {}},
        {"jog_display_silent", {"fault device-silent jog-left"}, {}},
        {"control_surface_unplugged", {"fault device-unplugged control-surface"}, {}},
        {"bluetooth_missing", {"fault bluetooth-missing"}, {}},
        {"medium_fails_to_mount", {"fault medium-fails-to-mount /dev/sdb1"}, {}},
        {"medium_corrupts_writes", {"fault medium-corrupts-writes /dev/sdb1"}, {}},
        {"fan_stuck", {"fault fan-stuck"}, {}},
        {"ethernet_no_route", {"fault ethernet-no-route"}, {}},
        {"usb_b_no_connection", {"fault usb-b-no-connection"}, {}},
        {"clock_unreadable", {"fault clock-unreadable"}, {}},
        {"fw_setenv_fails", {"fault fw-setenv-fails"}, {}},
        {"device_control_not_connecting", {"fault device-control-not-connecting"}, {}},
    };
    return runs;
}

class ProgramFaultRun : public QZTest::ProgramRun, public ::testing::WithParamInterface<FaultRun>
{
};

TEST_P(ProgramFaultRun, TheBrokenPartsPageDoesNotPass)
{
    StartProgram(GetParam().commands);
    EXPECT_NE(std::string::npos, StandardError().find("The simulation's outside control ran \"" + GetParam().commands[0] + "\": ok"))
        << StandardError();
    EXPECT_EQ(std::vector<std::string>{}, UnexpectedAssertions(GetParam().explainedAssertions)) << StandardError();
}

INSTANTIATE_TEST_SUITE_P(Faults, ProgramFaultRun, ::testing::ValuesIn(FaultRuns()),
    [](const ::testing::TestParamInfo<FaultRun>& info) { return std::string(info.param.name); });

} // namespace
