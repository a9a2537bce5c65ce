// The whole program on a simulated unit and board with one part broken from the start: the page
// that tests that part does not pass (it fails, or shows the fault and gets the fail verdict), the
// unit's result is not passed, and standard error holds no assertion line the fault does not
// explain. One run per fault; scripts/e2e.sh runs them (they take too long for every test run).

#include "OperatorPages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace {

using QZTest::TabResult;

// One fault of the table: the outside control's commands that break the part for the whole run,
// the page that tests the part (its verdict must not be passed; every other page driven passes,
// but for the pages that need the same part too).
struct FaultRun
{
    const char* name;
    std::vector<std::string> commands;
    const char* page;
    // Further pages that cannot pass without the part.
    std::vector<std::string> alsoAffected;
    // Assertion lines the fault explains (parts of the line).
    std::vector<std::string> explainedAssertions;
    // The broken part does not answer at all: its page and the further pages are driven as
    // silent ones (no answer expected, a short wait for the verdict).
    bool silent = false;
    // The version rows the fault leaves unreadable, in the page's order (read on the diagnostics
    // versions page when there are any).
    std::vector<std::string> unreadableVersionRows = {};
};

// Named in the test's output by its name alone.
void PrintTo(const FaultRun& run, std::ostream* out)
{
    *out << run.name;
}

const std::vector<FaultRun>& FaultRuns()
{
    static const std::vector<FaultRun> runs = {
        {"route_dead", {"fault route-dead 0"}, "audioQualityTest", {}, {}},
        {"route_noisy", {"fault route-noisy 0"}, "audioQualityTest", {}, {}},
        {"control_stuck", {"fault control-stuck button player1ButtonGroup button12PlayPause"}, "switchTest", {}, {}},
        {"control_dead", {"fault control-dead button player1ButtonGroup button12PlayPause"}, "switchTest", {}, {}},
        // A device that never answers has no port name: the device view watches its port under an
        // empty name, which the MIDI layer asserts on at every check (and the control surface's
        // monitors are bound to an empty name).
        {"jog_display_silent", {"fault device-silent jog-left"}, "wheelDisplayTest", {},
            {"Assertion failure in MidiComm:209", "Assertion failure in MidiComm:331"}, true},
        {"control_surface_unplugged", {"fault device-unplugged control-surface"}, "switchTest",
            {"encoderTest", "potTest", "padTest", "touchTest", "ledTest", "displayTest", "ctpTest", "wheelDisplayTest", "platterTest"},
            {"Assertion failure in MidiComm:209", "Assertion failure in MidiComm:331", "Assertion failure in DeviceView:210"},
            true, {"controlSurfaceHardwareRevisionLabel", "controlSurfaceFirmwareVersionLabel"}},
        {"bluetooth_missing", {"fault bluetooth-missing"}, "ioTest", {}, {}},
        {"medium_fails_to_mount", {"fault medium-fails-to-mount /dev/sdb1"}, "mediaTest", {}, {}},
        {"medium_corrupts_writes", {"fault medium-corrupts-writes /dev/sdb1"}, "mediaTest", {}, {}},
        {"fan_stuck", {"fault fan-stuck"}, "fanTest", {}, {}},
        {"ethernet_no_route", {"fault ethernet-no-route"}, "ioTest", {}, {}},
        {"usb_b_no_connection", {"fault usb-b-no-connection"}, "usbbTest", {}, {}},
        {"clock_unreadable", {"fault clock-unreadable"}, "rtcTest", {}, {}},
        {"fw_setenv_fails", {"fault fw-setenv-fails"}, "serialTest", {}, {}},
        {"device_control_not_connecting", {"fault device-control-not-connecting"}, "versionTest", {}, {}},
        {"unit_software_missing", {"fault unit-software-missing"}, "versionTest", {}, {}, false,
            {"deviceSoftwareVersionLabel"}},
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
    QZTest::OperatorPages pages(*this);
    pages.SetBrokenPage(GetParam().page);
    if (GetParam().silent) {
        std::vector<std::string> silent = GetParam().alsoAffected;
        silent.push_back(GetParam().page);
        pages.SetSilentPages(silent);
    }
    auto outcomes = pages.DriveAll(pages.Steps());
    // The serial number is programmed last, and only once everything else passed.
    const bool serial = GetParam().page == QZTest::OperatorPages::SerialPage().name;
    if (serial) {
        ASSERT_TRUE(pages.ReadyForSerial()) << "the serial-number page does not offer its entry";
        outcomes[GetParam().page] = {true, pages.ProgramSerial("SCANXQ36SIM00000042")};
    }
    ASSERT_EQ(1u, outcomes.count(GetParam().page)) << GetParam().page << " is not driven";
    for (const auto& outcome : outcomes) {
        if (!outcome.second.built)
            continue;
        const auto& also = GetParam().alsoAffected;
        if (outcome.first == GetParam().page) {
            EXPECT_NE(TabResult::Passed, outcome.second.result) << outcome.first;
        } else if (std::find(also.begin(), also.end(), outcome.first) == also.end()) {
            EXPECT_EQ(TabResult::Passed, outcome.second.result) << outcome.first;
        }
    }
    // The unit's result: not passed (one of the UI, device and system groups is not).
    const juce::Image groups = Screenshot("98-unit-result");
    bool unitPassed = true;
    for (int group = 0; group < 3; ++group)
        unitPassed = unitPassed
            && QZTest::OperatorPages::Classify(groups.getPixelAt(
                   QZTest::OperatorPages::TabLeft(group, QZTest::OperatorPages::kGroupTabWidth) + 8,
                   QZTest::OperatorPages::kGroupRowTop + 4 + 8)) == TabResult::Passed;
    // The serial number is no part of the unit's result: there its own page fails.
    if (!serial) {
        EXPECT_FALSE(unitPassed) << "the unit passed with a broken part";
    }
    if (!GetParam().unreadableVersionRows.empty()) {
        EXPECT_EQ(GetParam().unreadableVersionRows, pages.UnreadableVersionRows());
    }
    if (!outcomes.at(GetParam().page).built)
        std::printf("the fault's page %s has no view yet: the fault is not shown\n", GetParam().page);
    EXPECT_EQ(std::vector<std::string>{}, UnexpectedAssertions(GetParam().explainedAssertions)) << StandardError();
}

INSTANTIATE_TEST_SUITE_P(Faults, ProgramFaultRun, ::testing::ValuesIn(FaultRuns()),
    [](const ::testing::TestParamInfo<FaultRun>& info) { return std::string(info.param.name); });

} // namespace
