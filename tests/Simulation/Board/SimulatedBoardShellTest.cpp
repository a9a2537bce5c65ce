#include "Simulation/Board/SimulatedBoard.h"

#include "Panel/Engine/VK20Common/Platform/CommandLauncher.h"
#include "Panel/Engine/VK20Common/Platform/VK20USBGadget.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using QZ::VK20::GetCommandLauncher;
using QZ::VK20::ICommandLauncher;

namespace {

bool Exists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

std::string ReadAll(QZ::VK20::ICommandStream& stream)
{
    std::string text;
    for (;;) {
        std::string piece;
        int error = 0;
        auto status = stream.ReadPiece(piece, 127, error);
        if (status == QZ::VK20::ICommandStream::ReadStatus::Piece)
            text += piece;
        else if (status == QZ::VK20::ICommandStream::ReadStatus::WouldBlock)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        else
            return text;
    }
}

} // namespace

// The USB gadget scripts write configfs by absolute path. With the real launcher on a simulated
// board they make the gadget in the board's own tree; the host's configfs (present on many PCs,
// and writable: tests run as root) stays as it was.
TEST(SimulatedBoardShell, GadgetScriptsChangeTheBoardTreeNotTheHost)
{
    const std::string hostGadget = "/sys/kernel/config/usb_gadget/g1";
    const bool hostHadGadget = Exists(hostGadget);
    QZSim::SimulatedBoard board;
    const std::string g1 = "/sys/kernel/config/usb_gadget/g1";
    {
        QZTest::StderrCapture err;
        ASSERT_TRUE(QZ::VK20::EnableUAC2Gadget("Maker", "Unit \"X\" $(id)", 4660, 22136, 3, 2, 8, 48000, true))
            << err.Stop();
        EXPECT_TRUE(QZ::VK20::SetUSBInterruptThreadPriorities());
    }
    EXPECT_EQ(board.ReadFile(g1 + "/idVendor"), "4660\n");
    EXPECT_EQ(board.ReadFile(g1 + "/strings/0x409/product"), "Unit \"X\" $(id)\n");
    EXPECT_EQ(board.ReadFile(g1 + "/functions/uac2_vk20.otg0/p_chmask"), "255\n");
    EXPECT_EQ(board.ReadFile(g1 + "/functions/uac2_vk20.otg0/c_srate"), "48000\n");
    EXPECT_EQ(board.ReadFile(g1 + "/UDC"), "ff580000.usb\n");
    EXPECT_TRUE(Exists(board.Path(g1 + "/configs/c.1/uac2_vk20.otg0")));
    EXPECT_EQ(board.ToolLog(), "modprobe configfs\nmodprobe libcomposite\nmodprobe usb_f_uac2_vk20\n");

    {
        QZTest::StderrCapture err;
        QZ::VK20::DisableUAC2Gadget();
    }
    EXPECT_EQ(board.ReadFile(g1 + "/UDC"), "\n");
    EXPECT_FALSE(Exists(board.Path(g1 + "/configs/c.1/uac2_vk20.otg0")));
    EXPECT_EQ(Exists(hostGadget), hostHadGadget) << "the host's configfs was changed";
}

// What the board cannot confine never reaches the host's shell: the launcher refuses it and says
// why.
TEST(SimulatedBoardShell, RefusesWhatItCannotConfine)
{
    QZSim::SimulatedBoard board;
    const struct
    {
        const char* line;
        const char* why;
    } cases[] = {
        {"dd if=/dev/zero of=/dev/mmcblk1 count=1", "it runs dd, which the simulated board does not know"},
        {"eval 'echo 1 > /sys/x'", "it runs eval"},
        {"echo 1 > $HOME/qz-must-not-exist", "reads the variable HOME from outside"},
        {"rm -f /media/../tmp/qz-must-not-exist", "climbs out"},
        {"echo 1 > ~/qz-must-not-exist", "starts at a home folder"},
        {"X=`ls /sys`; touch $X", "comes from an expansion"},
        {"cd; touch qz-must-not-exist", "cd leaves the folder"},
        {"cat > /sys/x <<EOF\n1\nEOF", "a here-document"},
    };
    for (const auto& c : cases) {
        QZTest::StderrCapture err;
        EXPECT_EQ(GetCommandLauncher().System(c.line), -1) << c.line;
        ICommandLauncher::OpenStatus status;
        int error = 0;
        EXPECT_FALSE(GetCommandLauncher().OpenShell(c.line, status, error)) << c.line;
        EXPECT_EQ(status, ICommandLauncher::OpenStatus::StartFailed);
        EXPECT_EQ(error, EPERM);
        const std::string text = err.Stop();
        EXPECT_NE(text.find("Refused on the simulated board: "), std::string::npos) << c.line;
        EXPECT_NE(text.find(c.why), std::string::npos) << c.line << "\n" << text;
    }
    EXPECT_FALSE(Exists("/tmp/qz-must-not-exist"));
}

// Lines that change the board run against its tree, and so do lines that only read: what they read
// is the board's; a read-only line the board does not know runs as it stands; a text told to the
// board is answered by its exact text.
TEST(SimulatedBoardShell, MapsLinesAndAnswersExactTexts)
{
    QZSim::SimulatedBoard board;
    EXPECT_EQ(GetCommandLauncher().System("echo 17 > /sys/class/gpio/export"), 0);
    EXPECT_EQ(board.ReadFile("/sys/class/gpio/export"), "17\n");

    ICommandLauncher::OpenStatus status;
    int error = 0;
    auto listing = GetCommandLauncher().OpenShell("mkdir -p /media/productiontest/usb1 && ls /media/productiontest",
        status, error);
    ASSERT_TRUE(listing);
    EXPECT_EQ(ReadAll(*listing), "usb1\n");
    EXPECT_EQ(listing->Close(), 0);

    // What a script of read-only tools reads is the board's, also a file the shell itself tests;
    // the stand-in stream editor filters what another command printed and refuses a file of its own.
    board.WriteFile("/sys/bus/i2c/devices/4-0041/name", "chip\n");
    board.WriteFile("/sys/devices/platform/ffa30000.gpu/gpuinfo", "gpu r1p0 0x0750\n");
    const struct
    {
        const char* text;
        const char* output;
        int exitCode;
    } reads[] = {
        {"\n#!/bin/sh\nif [ -f /sys/bus/i2c/devices/4-0041/name ] ; then\ncat /sys/bus/i2c/devices/4-0041/name\n"
         "else\necho missing\nfi\n",
            "chip\n", 0},
        {"cat /sys/devices/platform/*gpu/gpuinfo | sed -n -e '/r0p0/s/.*/not W/p' -e '/r1p0/s/.*/W/p'", "W\n", 0},
        {"sed -n p /sys/devices/platform/ffa30000.gpu/gpuinfo", "", 2},
    };
    for (const auto& read : reads) {
        QZTest::StderrCapture err;
        auto stream = GetCommandLauncher().OpenShell(read.text, status, error);
        ASSERT_TRUE(stream) << read.text;
        EXPECT_EQ(ReadAll(*stream), read.output) << read.text;
        EXPECT_EQ(stream->Close(), read.exitCode << 8) << read.text;
    }

    auto host = GetCommandLauncher().OpenShell("printf '%s' \"$HOME\" | wc -c", status, error);
    ASSERT_TRUE(host) << "a read-only line runs in the host's shell";
    EXPECT_NE(ReadAll(*host), "");
    host->Close();

    board.AnswerShellText("insmod /lib/modules/uac2.ko", "loaded\n", 3);
    auto told = GetCommandLauncher().OpenShell("insmod /lib/modules/uac2.ko", status, error);
    ASSERT_TRUE(told);
    EXPECT_EQ(ReadAll(*told), "loaded\n");
    EXPECT_EQ(told->Close(), 3 << 8);
}
