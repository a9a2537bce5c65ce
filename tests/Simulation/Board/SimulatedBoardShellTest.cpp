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

// Lines that change the board run against its tree; read-only lines run as they stand; a text
// told to the board is answered by its exact text.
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
