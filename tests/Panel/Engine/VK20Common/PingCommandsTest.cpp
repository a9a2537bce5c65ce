/*
 * Checks the two ping commands against scripted output on a BoardFixture. Each command builds its
 * command line from its constructor arguments. Each Execute runs that line once through the fake
 * launcher and judges the output: the intensive one parses the packet summary into counts and a
 * loss percentage, and the simple one looks for a reply line.
 */
#include "Panel/Engine/VK20Common/PingCommands.h"

#include "StderrCapture.h"
#include "tests/Panel/Engine/VK20Common/Platform/BoardFixture.h"

#include <gtest/gtest.h>

namespace {

using QZ::RCPtr;
using QZ::VK20::LIntensivePingCommand;
using QZ::VK20::LPingCommand;

const char* const kIntensiveLine = "ping -I eth0 -c 100 -s 65000 -w 2 -A -q 192.168.1.1";

// The summary decides: no loss passes, any loss fails with its numbers kept, upper case matches,
// and each run starts from a clean state (a later run without a summary no longer passes).
TEST(PingCommandsTest, IntensivePingJudgesTheSummaryOfEachRun)
{
    QZTest::StderrCapture capture;
    QZTest::BoardFixture board;
    // Host, packet count, packet size and the value after -w map onto the corresponding fields of
    // kIntensiveLine.
    RCPtr<LIntensivePingCommand> command(new LIntensivePingCommand("192.168.1.1", 100, 65000, 2));
    EXPECT_EQ(kIntensiveLine, std::string(command->GetCommand().GetCString()));
    // Before any Execute the command reports no success.
    EXPECT_FALSE(command->Succeeded());

    struct Case
    {
        const char* output;
        bool passed;
        int transmitted, received, loss;
    };
    // The last case has no summary, so its zero counts and its failure show that the previous
    // run's numbers were cleared.
    const Case cases[] = {
        {"PING 192.168.1.1: 65000 data bytes\n\n--- 192.168.1.1 ping statistics ---\n"
         "100 packets transmitted, 100 packets received, 0% packet loss\n"
         "round-trip min/avg/max = 1.201/1.517/3.004 ms\n",
            true, 100, 100, 0},
        {"100 packets transmitted, 98 packets received, 2% packet loss\n", false, 100, 98, 2},
        {"100 PACKETS TRANSMITTED, 100 PACKETS RECEIVED, 0% PACKET LOSS", true, 100, 100, 0},
        {"ping: sendto: Network is unreachable\n", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        // Every case exits with 1, so only the summary can decide.
        board.commands.ExpectOutput(kIntensiveLine, c.output, 1);
        ASSERT_TRUE(command->Execute());
        EXPECT_EQ(c.passed, command->Succeeded());
        EXPECT_EQ(c.transmitted, command->GetPacketsTransmitted());
        EXPECT_EQ(c.received, command->GetPacketsReceived());
        EXPECT_EQ(c.loss, command->GetPacketLossPercent());
    }
}

// A reply needs all four marks on one line; the exit status plays no part.
TEST(PingCommandsTest, SimplePingPassesOnTheFirstFullReplyLine)
{
    QZTest::StderrCapture capture;
    QZTest::BoardFixture board;
    RCPtr<LPingCommand> command(new LPingCommand("10.0.0.1"));
    EXPECT_EQ("ping -I eth0 -c 4 10.0.0.1", std::string(command->GetCommand().GetCString()));
    // The first case passes despite exit code 1. The second has no time on its reply line and
    // fails despite exit code 0.
    const struct
    {
        const char* output;
        int exitCode;
        bool passed;
    } cases[] = {
        {"PING 10.0.0.1 (10.0.0.1): 56 data bytes\n64 bytes from 10.0.0.1: seq=0 ttl=64 time=0.512 ms\n", 1, true},
        {"64 bytes from 10.0.0.1: seq=0 ttl=64\n", 0, false},
        {"Request timeout for icmp_seq 0\n", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        board.commands.ExpectOutput("ping -I eth0 -c 4 10.0.0.1", c.output, c.exitCode);
        ASSERT_TRUE(command->Execute());
        EXPECT_EQ(c.passed, command->Succeeded());
    }
}

} // namespace
