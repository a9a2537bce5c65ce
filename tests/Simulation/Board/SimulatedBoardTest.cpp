#include "Simulation/Board/SimulatedBoard.h"

#include "Panel/Engine/VK20Common/Platform/BoardRoot.h"
#include "Panel/Engine/VK20Common/Platform/CommandLauncher.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

using QZ::VK20::GetCommandLauncher;

TEST(SimulatedBoard, PointsTheBoardServicesAtItsTreeAndBack)
{
    std::string root;
    {
        QZSim::SimulatedBoard board;
        root = board.Root();
        EXPECT_TRUE(QZ::VK20::IsSimulatedBoard());
        EXPECT_EQ(QZ::VK20::BoardPath("/sys/class/gpio"), root + "/sys/class/gpio");
        EXPECT_EQ(board.ReadFile("/sys/bus/platform/devices/sd-mux/state"), "internal\n");
        EXPECT_TRUE(QZ::VK20::MayChangeBoard("test"));
    }
    EXPECT_FALSE(QZ::VK20::IsSimulatedBoard());
    EXPECT_EQ(QZ::VK20::GetBoardRoot(), "/");
    EXPECT_EQ(access(root.c_str(), F_OK), -1) << "the board's folder is removed";
}

// The real launcher finds the stand-in tools first on PATH; they act on the simulated board only.
TEST(SimulatedBoard, StandInToolsActOnTheSimulatedBoard)
{
    QZSim::SimulatedBoard board;
    EXPECT_EQ(GetCommandLauncher().System("fw_setenv serial# QZ0012345"), 0);
    EXPECT_EQ(GetCommandLauncher().System("vk20-usbmux-switch external"), 0);
    EXPECT_EQ(WEXITSTATUS(GetCommandLauncher().System("fw_printenv ethaddr >/dev/null 2>&1")), 1);
    EXPECT_EQ(GetCommandLauncher().System("mount -t ext4 /dev/sda1 /media/productiontest/usb1"), 0);

    EXPECT_EQ(board.ReadFile("/var/fw_env"), "serial#=QZ0012345\n");
    EXPECT_EQ(board.ReadFile("/sys/devices/platform/usb-mux/state"), "external\n");
    EXPECT_EQ(board.ToolLog(),
        "fw_setenv serial# QZ0012345\n"
        "vk20-usbmux-switch external\n"
        "fw_printenv ethaddr\n"
        "mount -t ext4 /dev/sda1 /media/productiontest/usb1\n");
}
