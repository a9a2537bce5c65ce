#include "SimulatedBoard.h"

#include "SimulatedBoardShell.h"

#include "Simulation/HealthyVersions.h"

#include "Panel/Engine/VK20Common/Platform/BoardRoot.h"
#include "Panel/Engine/VK20Common/Platform/CommandLauncher.h"
#include "Panel/Engine/VK20Common/Platform/RunFolders.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace QZSim {

namespace {

// Where the stand-in tools find what they answer, one folder per tool (see tools/_record.sh).
const std::string kAnswers = "/var/stand-in/";

} // namespace

#ifndef QZ_SIM_TOOLS_DIR
#error "QZ_SIM_TOOLS_DIR must name the folder of the stand-in board tools"
#endif

// The folder comes from a compile-time macro, and the build fails through the #error above when it
// is not defined.
std::string SimulatedBoard::ToolsDir() { return QZ_SIM_TOOLS_DIR; }

SimulatedBoard::SimulatedBoard()
{
    mRoot = QZ::VK20::MakeRunFolder(QZ::VK20::TemporaryFolder(), kBoardFolderPrefix);
    // MakeRunFolder reports failure with an empty string; throwing here happens before any
    // environment variable or global has changed.
    if (mRoot.empty())
        throw std::runtime_error("SimulatedBoard: mkdtemp failed");
    // The tree is complete before PATH or the board root points at it.
    LayOut();

    const char* path = std::getenv("PATH");
    // Whether PATH existed is kept apart from its value, so the destructor can unset it rather
    // than leave it set to an empty string.
    mHadPath = path != nullptr;
    mSavedPath = path != nullptr ? path : "";
    std::string newPath = ToolsDir() + (mHadPath ? ":" + mSavedPath : std::string(":/usr/bin:/bin"));
    setenv("PATH", newPath.c_str(), 1);
    setenv("QZ_BOARD_ROOT", mRoot.c_str(), 1);
    // The tools receive the host path of the log file, the same file ToolLog reads through its
    // board path.
    setenv("QZ_SIM_TOOL_LOG", Path("/var/log/tools").c_str(), 1);
    mShell = std::make_unique<SimulatedBoardShell>(mRoot, ToolsDir());
    QZ::VK20::SetBoardShell(mShell.get());
    QZ::VK20::SetBoardRoot(mRoot);
}

SimulatedBoard::~SimulatedBoard()
{
    QZ::VK20::SetBoardRoot("/");
    // Cleared before the members are destroyed, so the board services never keep a pointer to the
    // destroyed mShell.
    QZ::VK20::SetBoardShell(nullptr);
    if (mHadPath)
        setenv("PATH", mSavedPath.c_str(), 1);
    else
        unsetenv("PATH");
    unsetenv("QZ_BOARD_ROOT");
    unsetenv("QZ_SIM_TOOL_LOG");
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing when the folder cannot be
    // removed.
    fs::remove_all(mRoot, ignored);
}

// Plain concatenation, so boardPath must start with '/': "<root>" plus "/sys/x" gives
// "<root>/sys/x".
std::string SimulatedBoard::Path(const std::string& boardPath) const { return mRoot + boardPath; }

void SimulatedBoard::WriteFile(const std::string& boardPath, const std::string& content) const
{
    fs::path p = Path(boardPath);
    fs::create_directories(p.parent_path());
    // trunc replaces any earlier content, and binary mode writes embedded NUL bytes as they are.
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << content;
}

void SimulatedBoard::RemoveFile(const std::string& boardPath) const
{
    // Without an error_code, a missing file just returns false, while other filesystem errors
    // throw.
    fs::remove(Path(boardPath));
}

std::string SimulatedBoard::ReadFile(const std::string& boardPath) const
{
    std::ifstream in(Path(boardPath), std::ios::binary);
    std::ostringstream text;
    // A file that cannot be opened streams nothing, so the result is "".
    text << in.rdbuf();
    return text.str();
}

void SimulatedBoard::Link(const std::string& boardPath, const std::string& targetBoardPath) const
{
    fs::path p = Path(boardPath);
    fs::create_directories(p.parent_path());
    std::error_code ignored;
    // create_symlink fails when the path already exists, so any file or link there is removed
    // first. The target is the host path, so the link resolves inside the tree.
    fs::remove(p, ignored);
    fs::create_symlink(Path(targetBoardPath), p);
}

void SimulatedBoard::AnswerShellText(const std::string& text, const std::string& output, int exitCode) const
{
    mShell->AnswerExactly(text, output, exitCode);
}

std::string SimulatedBoard::ToolLog() const { return ReadFile("/var/log/tools"); }

std::vector<std::vector<std::string>> SimulatedBoard::ToolCalls(const std::string& tool) const
{
    // Each call: its argument count, the tool's name and the arguments, every word ended by a NUL.
    const std::string record = ReadFile("/var/log/tools.calls");
    std::vector<std::vector<std::string>> calls;
    size_t at = 0;
    // Reads up to the next NUL and moves past it; it returns false when no NUL remains, so an
    // unfinished record at the end is dropped.
    const auto word = [&](std::string& text) {
        const size_t end = record.find('\0', at);
        if (end == std::string::npos)
            return false;
        text = record.substr(at, end - at);
        at = end + 1;
        return true;
    };
    std::string count;
    std::string name;
    // For example, the bytes 2, NUL, ping, NUL, -c, NUL, 1, NUL give count "2", name "ping" and
    // the arguments {"-c", "1"}.
    while (word(count) && word(name)) {
        // Records of other tools are read in full too, so the position stays aligned on the start
        // of the next record; only matching ones are kept.
        std::vector<std::string> arguments(static_cast<size_t>(std::stoul(count)));
        for (std::string& argument : arguments)
            word(argument);
        if (name == tool)
            calls.push_back(std::move(arguments));
    }
    return calls;
}

void SimulatedBoard::SetToolAnswer(const std::string& tool, const std::string& output, int exitStatus) const
{
    WriteFile(kAnswers + tool + "/output", output);
    WriteFile(kAnswers + tool + "/status", std::to_string(exitStatus) + "\n");
}

void SimulatedBoard::SetAnswerSequence(const std::string& tool, const std::string& name,
    const std::vector<std::string>& answers) const
{
    const std::string folder = kAnswers + tool + "/";
    std::error_code ignored;
    // With an error_code, a missing folder yields an empty loop. Removing every NAME.* file first
    // means a shorter new sequence leaves no old answers behind: three earlier answers followed by
    // two new ones removes NAME.3.
    for (const auto& entry : fs::directory_iterator(Path(folder), ignored)) {
        if (entry.path().filename().string().rfind(name + ".", 0) == 0)
            fs::remove(entry.path(), ignored);
    }
    for (size_t i = 0; i < answers.size(); ++i)
        WriteFile(folder + name + "." + std::to_string(i + 1), answers[i]);
}

void SimulatedBoard::SetConnmanServices(const std::vector<std::string>& lists) const
{
    SetAnswerSequence("connmanctl", "services", lists);
}

void SimulatedBoard::SetKernelLog(const std::string& lines) const { WriteFile(kAnswers + "dmesg/log", lines); }

void SimulatedBoard::SetPingRuns(const std::vector<PingRun>& runs) const
{
    std::vector<std::string> answers;
    for (const PingRun& run : runs)
        answers.push_back(run.answer);
    SetAnswerSequence("ping", "runs", answers);
}

void SimulatedBoard::InsertMedium(const std::string& deviceNode, const Medium& medium) const
{
    const std::string folder = kAnswers + "media" + deviceNode;
    std::error_code ignored;
    // Replacing a medium also discards the files of the previous one.
    fs::remove_all(Path(folder), ignored);
    fs::create_directories(Path(folder + "/content"));
    WriteFile(folder + "/type", medium.fileSystem);
    // Each flag is an empty marker file, and only its presence carries meaning. A false flag
    // leaves no file, and any earlier marker is already gone with the folder removed above.
    const std::pair<bool, const char*> flags[] = {
        {medium.failsToMount, "/fails"}, {medium.busy, "/busy"}, {medium.corruptsWrites, "/corrupts"}};
    for (const auto& flag : flags) {
        if (flag.first)
            WriteFile(folder + flag.second, "");
    }
}

std::string SimulatedBoard::MediumContent(const std::string& deviceNode) const
{
    // Returns a host path, unlike the board paths the other helpers take.
    return Path(kAnswers + "media" + deviceNode + "/content");
}

void SimulatedBoard::AttachUSBDisk(int hubPort, char letter, int partitions) const
{
    const std::string name = std::string("sd") + letter;
    const std::string port = std::to_string(hubPort);
    // For example, hubPort 2 and letter 'b' give disk sdb under .../3-1.2/3-1.2:1.0/.../block/sdb,
    // so the hub port can be read from the path the /sys/block link resolves to.
    const std::string device = "/sys/devices/platform/ff500000.usb/usb3/3-1/3-1." + port + "/3-1." + port
        + ":1.0/host0/target0:0:0/0:0:0:0/block/" + name;
    fs::create_directories(Path(device));
    Link("/sys/block/" + name, device);
    WriteFile("/dev/" + name, "");
    // A partitions value of zero or less creates no partition nodes.
    for (int i = 1; i <= partitions; ++i)
        WriteFile("/dev/" + name + std::to_string(i), "");
    Link("/dev/disk/by-path/platform-ff500000.usb-usb-0:1." + port + ":1.0-scsi-0:0:0:0", "/dev/" + name);
}

void SimulatedBoard::LayOut() const
{
    using namespace std::string_literals;
    // Board identity: the unit's model first in the compatible list, PCB revision C.
    WriteFile("/sys/firmware/devicetree/base/compatible", "velmora,xq36\0velmora,vk20\0rockchip,rk3288\0"s);
    WriteFile("/sys/firmware/devicetree/base/velmora,vk20-pcb-rev", HealthyVersions::kBoardPcbRevision + "\0"s);
    WriteFile("/sys/devices/platform/mipi-backlight/backlight/mipi-backlight/brightness", "120\n");
    // GPIO controllers gpio0..gpio8, 32 lines each.
    for (int bank = 0; bank <= 8; ++bank) {
        // Chip numbers go 0, 32, ..., 256 (bank times 32), with labels gpio0 to gpio8.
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
    // The internal SD card's FAT partition, empty, for the stand-in mount.
    InsertMedium("/dev/mmcblk0p1", Medium{});
    // The mount table starts empty.
    WriteFile("/proc/mounts", "");
    // Sample clocks of the eMMC (HS200) and of the WiFi module's SDIO bus.
    WriteFile("/sys/kernel/debug/clk/emmc_sample/clk_rate", "148500000\n");
    WriteFile("/sys/kernel/debug/clk/sdio0_sample/clk_rate", "50000000\n");
    // Network interfaces: a gigabit Ethernet link that is up and the WiFi interface.
    WriteFile("/sys/class/net/eth0/operstate", "up\n");
    WriteFile("/sys/class/net/eth0/speed", "1000\n");
    WriteFile("/sys/class/net/eth0/duplex", "full\n");
    WriteFile("/sys/class/net/eth0/carrier", "1\n");
    WriteFile("/sys/class/net/eth0/address", "02:5a:14:00:10:01\n");
    WriteFile("/sys/class/net/wlan0/operstate", "down\n");
    WriteFile("/sys/class/net/wlan0/address", "02:5a:14:00:10:02\n");
    // The routing table: the local network and the default route via 192.168.1.1 (addresses in
    // the kernel's byte order).
    WriteFile("/proc/net/route",
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
        "eth0\t00000000\t0101A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
        "eth0\t0001A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n");
    // Radio switches of the Bluetooth and WiFi modules, both soft-blocked.
    const std::pair<const char*, const char*> radios[] = {{"rfkill0", "bluetooth"}, {"rfkill1", "wlan"}};
    for (const auto& radio : radios) {
        const std::string folder = std::string("/sys/class/rfkill/") + radio.first;
        WriteFile(folder + "/type", std::string(radio.second) + "\n");
        WriteFile(folder + "/soft", "1\n");
        WriteFile(folder + "/hard", "0\n");
    }
    // The mount point and the log folder exist from the start, even before any file is written
    // into them.
    fs::create_directories(Path("/media/productiontest"));
    fs::create_directories(Path("/var/log"));
}

} // namespace QZSim
