#include "SimulatedBoard.h"

#include "SimulatedBoardShell.h"

#include "Panel/Engine/VK20Common/Platform/BoardRoot.h"
#include "Panel/Engine/VK20Common/Platform/CommandLauncher.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace QZSim {

#ifndef QZ_SIM_TOOLS_DIR
#error "QZ_SIM_TOOLS_DIR must name the folder of the stand-in board tools"
#endif

std::string SimulatedBoard::ToolsDir() { return QZ_SIM_TOOLS_DIR; }

SimulatedBoard::SimulatedBoard()
{
    std::string templ = (fs::temp_directory_path() / "qz-board-XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr)
        throw std::runtime_error("SimulatedBoard: mkdtemp failed");
    mRoot = templ;
    LayOut();

    const char* path = std::getenv("PATH");
    mHadPath = path != nullptr;
    mSavedPath = path != nullptr ? path : "";
    std::string newPath = ToolsDir() + (mHadPath ? ":" + mSavedPath : std::string(":/usr/bin:/bin"));
    setenv("PATH", newPath.c_str(), 1);
    setenv("QZ_BOARD_ROOT", mRoot.c_str(), 1);
    setenv("QZ_SIM_TOOL_LOG", Path("/var/log/tools").c_str(), 1);
    mShell = std::make_unique<SimulatedBoardShell>(mRoot, ToolsDir());
    QZ::VK20::SetBoardShell(mShell.get());
    QZ::VK20::SetBoardRoot(mRoot);
}

SimulatedBoard::~SimulatedBoard()
{
    QZ::VK20::SetBoardRoot("/");
    QZ::VK20::SetBoardShell(nullptr);
    if (mHadPath)
        setenv("PATH", mSavedPath.c_str(), 1);
    else
        unsetenv("PATH");
    unsetenv("QZ_BOARD_ROOT");
    unsetenv("QZ_SIM_TOOL_LOG");
    std::error_code ignored;
    fs::remove_all(mRoot, ignored);
}

std::string SimulatedBoard::Path(const std::string& boardPath) const { return mRoot + boardPath; }

void SimulatedBoard::WriteFile(const std::string& boardPath, const std::string& content) const
{
    fs::path p = Path(boardPath);
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << content;
}

std::string SimulatedBoard::ReadFile(const std::string& boardPath) const
{
    std::ifstream in(Path(boardPath), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void SimulatedBoard::Link(const std::string& boardPath, const std::string& targetBoardPath) const
{
    fs::path p = Path(boardPath);
    fs::create_directories(p.parent_path());
    std::error_code ignored;
    fs::remove(p, ignored);
    fs::create_symlink(Path(targetBoardPath), p);
}

void SimulatedBoard::AnswerShellText(const std::string& text, const std::string& output, int exitCode) const
{
    mShell->AnswerExactly(text, output, exitCode);
}

std::string SimulatedBoard::ToolLog() const { return ReadFile("/var/log/tools"); }

void SimulatedBoard::LayOut() const
{
    using namespace std::string_literals;
    // Board identity: the unit's model first in the compatible list, PCB revision C.
    WriteFile("/sys/firmware/devicetree/base/compatible", "velmora,xq36\0velmora,vk20\0rockchip,rk3288\0"s);
    WriteFile("/sys/firmware/devicetree/base/velmora,vk20-pcb-rev", "C\0"s);
    WriteFile("/sys/devices/platform/mipi-backlight/backlight/mipi-backlight/brightness", "120\n");
    // GPIO controllers gpio0..gpio8, 32 lines each.
    for (int bank = 0; bank <= 8; ++bank) {
        std::string chip = "/sys/class/gpio/gpiochip" + std::to_string(bank * 32);
        WriteFile(chip + "/label", "gpio" + std::to_string(bank) + "\n");
    }
    WriteFile("/sys/class/gpio/export", "");
    WriteFile("/sys/class/gpio/unexport", "");
    // Multiplexers and the super-capacitor ADC.
    WriteFile("/sys/bus/platform/devices/sd-mux/state", "internal\n");
    WriteFile("/sys/devices/platform/usb-mux/state", "internal\n");
    WriteFile("/sys/bus/iio/devices/iio:device0/in_voltage0_raw", "612\n");
    // Storage: the eMMC with two partitions, the SD card with one.
    WriteFile("/dev/mmcblk1", "");
    WriteFile("/dev/mmcblk1p1", "");
    WriteFile("/dev/mmcblk1p2", "");
    WriteFile("/dev/mmcblk0", "");
    WriteFile("/dev/mmcblk0p1", "");
    Link("/dev/disk/by-path/platform-ff0f0000.dwmmc", "/dev/mmcblk1");
    Link("/dev/disk/by-path/platform-ff0f0000.dwmmc-part1", "/dev/mmcblk1p1");
    Link("/dev/disk/by-path/platform-ff0f0000.dwmmc-part2", "/dev/mmcblk1p2");
    Link("/dev/disk/by-path/platform-ff0c0000.dwmmc", "/dev/mmcblk0");
    Link("/dev/disk/by-path/platform-ff0c0000.dwmmc-part1", "/dev/mmcblk0p1");
    // configfs, where the USB gadget is made. configfs gives a new gadget its groups itself; a
    // plain folder cannot, so the gadget's groups are laid out in advance.
    for (const char* group : {"functions", "configs", "strings"})
        fs::create_directories(Path(std::string("/sys/kernel/config/usb_gadget/g1/") + group));
    fs::create_directories(Path("/media/productiontest"));
    fs::create_directories(Path("/var/log"));
}

} // namespace QZSim
