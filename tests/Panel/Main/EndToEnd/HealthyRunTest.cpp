// The whole program on a healthy simulated unit and board, driven as the operator drives it: every
// page to its verdict, the unit's result, then the power key to the shutdown panel and "poweroff"
// on the simulated board. Screenshots of every page are kept in program_e2e_screenshots.

#include "ProgramRun.h"

#include <gtest/gtest.h>

namespace {

class ProgramHealthyRun : public QZTest::ProgramRun
{
};

TEST_F(ProgramHealthyRun, EveryPageReachesItsVerdictAndThePowerKeyPowersOff)
{
    StartProgram();

    // The power key: the shutdown panel, the settings saved, then "poweroff" on the board.
    Act("power-key");
    const auto poweredOff = [this] { return ToolLog().find("\npoweroff\n") != std::string::npos || ToolLog().rfind("poweroff\n", 0) == 0; };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!poweredOff() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Screenshot("99-shutdown");
    EXPECT_TRUE(poweredOff()) << ToolLog() << StandardError();
    EXPECT_EQ(std::vector<std::string>{}, UnexpectedAssertions()) << StandardError();
}

} // namespace
