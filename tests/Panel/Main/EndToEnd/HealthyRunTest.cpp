// The whole program on a healthy simulated unit and board, driven as the operator drives it: every
// page to its verdict, every version row read as a healthy unit's, then the power key to the
// shutdown panel and "poweroff" on the simulated board. Screenshots of every page are kept in
// program_e2e_screenshots.

#include "OperatorPages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using QZTest::OperatorPages;
using QZTest::TabResult;

class ProgramHealthyRun : public QZTest::ProgramRun
{
};

TEST_F(ProgramHealthyRun, EveryPageReachesItsVerdictAndThePowerKeyPowersOff)
{
    StartProgram();
    OperatorPages pages(*this);
    std::string notBuilt;
    for (const auto& outcome : pages.DriveAll(pages.Steps())) {
        if (outcome.second.built)
            EXPECT_EQ(TabResult::Passed, outcome.second.result) << outcome.first;
        else
            notBuilt += " " + outcome.first;
    }
    std::printf("pages without their views (shown, not driven):%s\n", notBuilt.c_str());

    // The unit's result: the UI, device and system groups passed; then the serial number.
    const juce::Image groups = Screenshot("98-unit-result");
    for (int group = 0; group < 3; ++group)
        EXPECT_EQ(TabResult::Passed,
            OperatorPages::Classify(groups.getPixelAt(OperatorPages::TabLeft(group, OperatorPages::kGroupTabWidth) + 8,
                OperatorPages::kGroupRowTop + 4 + 8)))
            << "group " << group;
    // Every version row reads as on a healthy unit (none UNKNOWN or ERROR).
    EXPECT_EQ(std::vector<std::string>{}, pages.UnreadableVersionRows());
    const bool ready = pages.ReadyForSerial();
    EXPECT_TRUE(ready) << "the serial-number page does not offer its entry";
    if (ready) {
        EXPECT_EQ(TabResult::Passed, pages.ProgramSerial("SCANXQ36SIM00000042"));
    }

    // The power key: the shutdown panel, the settings on disk, then "poweroff" on the board.
    namespace fs = std::filesystem;
    const fs::path settings = fs::path(mDir / "common") / "AppSettings.ini";
    Act("power-key");
    const juce::Image panel = ShotWhen("99-shutdown-panel", [](const juce::Image& shot) {
        return shot.getPixelAt(1000, OperatorPages::kGroupRowTop + 28).getARGB() != OperatorPages::kTabRowColour;
    });
    EXPECT_NE(OperatorPages::kTabRowColour, panel.getPixelAt(1000, OperatorPages::kGroupRowTop + 28).getARGB())
        << "the shutdown panel does not cover the pages";
    const auto poweredOff = [this] {
        const std::string log = "\n" + ToolLog();
        return log.find("\npoweroff\n") != std::string::npos;
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!poweredOff() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Screenshot("99-shutdown");
    EXPECT_TRUE(poweredOff()) << ToolLog() << StandardError();
    // The settings are saved only where they changed: on disk they must be, whole.
    std::error_code noFile;
    EXPECT_GT(fs::file_size(settings, noFile), 0u) << "no settings on disk at the power-off";
    EXPECT_FALSE(noFile) << noFile.message();
    // Closed like a window on a PC, the program ends normally and takes the simulation down.
    EXPECT_EQ(0, EndProgram()) << StandardError();
    EXPECT_EQ(std::vector<std::string>{}, UnexpectedAssertions()) << StandardError();
}

} // namespace
