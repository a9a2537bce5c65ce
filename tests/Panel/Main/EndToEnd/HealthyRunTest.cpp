// The whole program on a healthy simulated unit and board, driven as the operator drives it: every
// page to its verdict, then the power key to the shutdown panel and "poweroff" on the simulated
// board. Screenshots of every page are kept in program_e2e_screenshots.

#include "OperatorPages.h"

#include <gtest/gtest.h>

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
    for (const auto& result : pages.DriveAll(pages.Steps()))
        EXPECT_EQ(TabResult::Passed, result.second) << result.first;

    // The power key: the shutdown panel, the settings saved, then "poweroff" on the board.
    Act("power-key");
    const auto poweredOff = [this] {
        const std::string log = "\n" + ToolLog();
        return log.find("\npoweroff\n") != std::string::npos;
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!poweredOff() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Screenshot("99-shutdown");
    EXPECT_TRUE(poweredOff()) << ToolLog() << StandardError();
    EXPECT_EQ(std::vector<std::string>{}, UnexpectedAssertions()) << StandardError();
}

} // namespace
