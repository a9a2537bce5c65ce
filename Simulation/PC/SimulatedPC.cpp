#include "Simulation/PC/SimulatedPC.h"

#include "Panel/Engine/TestAppCommon/VersionInfoBinding.h"
#include "Panel/Engine/VK20Common/Platform/BoardRoot.h"
#include "Panel/Engine/VK20Common/Platform/RunFolders.h"
#include "QZFramework/Application/ApplicationBaseJuce.h"
#include "Simulation/Board/PrivateBus.h"
#include "Simulation/Board/SimulatedBoard.h"
#include "Simulation/HealthyVersions.h"
#include "Simulation/PC/BoardCpuCounters.h"
#include "Simulation/PC/BoardHardwareTestCalls.h"
#include "Simulation/PC/ControlSocket.h"
#include "Simulation/PC/SimulationControl.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace QZSim {

namespace {

constexpr const char* kProgramFolderName = "QZFactoryTest";
constexpr const char* kControlFolderPrefix = "qz-control-";

// The fan test's thermal-zone lines, answered by the board (its zones are not laid out).
constexpr const char* kDisableThermalZones =
    "for f in /sys/class/thermal/thermal_zone*/mode; do echo disabled > \"$f\"; done";
constexpr const char* kEnableThermalZones =
    "for f in /sys/class/thermal/thermal_zone*/mode; do echo enabled > \"$f\"; done";

// The unit software's version query as the versions page asks it, after the program's default
// folder, and the shell's exit status for a program it does not find.
constexpr const char* kUnitSoftwareQuery = "/XQ36 -v";
constexpr int kCommandNotFound = 127;

// A USB device descriptor (18 bytes) with the ids and release number the version readers compare.
std::string UsbDeviceDescriptor(std::uint16_t vendor, std::uint16_t product, std::uint16_t release)
{
    std::string descriptor(18, '\0');
    descriptor[0] = 18; // its length
    descriptor[1] = 1;  // a device descriptor
    descriptor[2] = 0x00;
    descriptor[3] = 0x02; // USB 2.0
    descriptor[7] = 64;   // the control endpoint's packet size
    const std::uint16_t fields[] = {vendor, product, release};
    for (int i = 0; i < 3; ++i) {
        descriptor[8 + 2 * i] = static_cast<char>(fields[i] & 0xFF);
        descriptor[9 + 2 * i] = static_cast<char>(fields[i] >> 8);
    }
    descriptor[17] = 1; // one configuration
    return descriptor;
}

const char* StepName(SimulatedPCSettings::Step step)
{
    switch (step) {
    case SimulatedPCSettings::Step::Board:
        return "the simulated board";
    case SimulatedPCSettings::Step::CommonData:
        return "the common data folder";
    case SimulatedPCSettings::Step::Bus:
        return "the system bus";
    case SimulatedPCSettings::Step::BlueZ:
        return "the stand-in BlueZ";
    case SimulatedPCSettings::Step::Devices:
        return "the board's devices";
    case SimulatedPCSettings::Step::Unit:
        return "the simulated unit";
    case SimulatedPCSettings::Step::DeviceControl:
        return "the unit's device control";
    case SimulatedPCSettings::Step::Control:
        return "the outside control";
    case SimulatedPCSettings::Step::None:
        break;
    }
    return "";
}

void Check(const SimulatedPCSettings& settings, SimulatedPCSettings::Step step)
{
    if (settings.failAt == step)
        throw std::runtime_error(std::string(StepName(step)) + " did not start (on request)");
}

bool IsSet(const char* variable)
{
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0' && std::string(value) != "0";
}

std::string Variable(const char* variable)
{
    const char* value = std::getenv(variable);
    return value != nullptr ? value : "";
}

} // namespace

std::string SimulatedPC::CommonDataFolderFor(const SimulatedPCSettings& settings)
{
    if (!settings.commonDataFolder.empty())
        return settings.commonDataFolder;
    if (!Variable(kCommonDataVariable).empty())
        return Variable(kCommonDataVariable);
    if (!Variable("XDG_DATA_HOME").empty())
        return Variable("XDG_DATA_HOME") + "/" + kProgramFolderName;
    if (Variable("HOME").empty())
        throw std::runtime_error("neither " + std::string(kCommonDataVariable) + ", XDG_DATA_HOME nor HOME is set");
    return Variable("HOME") + "/.local/share/" + kProgramFolderName;
}

std::unique_ptr<SimulatedPC> SimulatedPC::SetUp(const SimulatedPCSettings& settings)
{
    if (QZ::VK20::IsRealBoard()) {
        std::fprintf(stderr, "This is the unit's board: the simulated unit and board are not set up here.\n");
        return nullptr;
    }
    const bool realUnit = settings.realUnit || IsSet(kRealUnitVariable);
    std::fprintf(stderr, realUnit ? "The program runs on a simulated board with a real unit attached.\n"
                                  : "The program runs on a simulated unit and board.\n");
    std::unique_ptr<SimulatedPC> pc(new SimulatedPC());
    SimulatedPCSettings effective = settings;
    effective.realUnit = realUnit;
    try {
        pc->BringUp(effective);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "The simulated unit and board could not be set up: %s\n", e.what());
        return nullptr; // pc goes here, releasing what came up
    }
    return pc;
}

void SimulatedPC::BringUp(const SimulatedPCSettings& settings)
{
    using Step = SimulatedPCSettings::Step;
    // A run ended by a signal it could not catch left its folders behind; their processes (the
    // bus daemon and the stand-in BlueZ end with the program) are gone with it.
    const std::string temporary = QZ::VK20::TemporaryFolder();
    for (const char* prefix : {SimulatedBoard::kBoardFolderPrefix, PrivateBus::kFolderPrefix, kControlFolderPrefix})
        QZ::VK20::ClearLeftRunFolders(temporary, prefix, QZ::VK20::LeftRunFolder::RemoveAll);
    Check(settings, Step::Board);
    mBoard = std::make_unique<SimulatedBoard>();
    LayOutHealthyBoard();
    mCpuCounters = std::make_unique<BoardCpuCounters>(*mBoard);

    Check(settings, Step::CommonData);
    mCommonDataFolder = CommonDataFolderFor(settings);
    std::error_code error;
    fs::create_directories(mCommonDataFolder, error);
    if (!fs::is_directory(mCommonDataFolder))
        throw std::runtime_error("cannot make the common data folder " + mCommonDataFolder);
    QZ::SetCommonDataFolder(mCommonDataFolder);
    mCommonDataSet = true;

    Check(settings, Step::Bus);
    mBus = std::make_unique<PrivateBus>();
    Check(settings, Step::BlueZ);
    mBus->StartBlueZ();
    if (!mBus->WaitForBlueZ())
        throw std::runtime_error("the stand-in BlueZ did not start");
    std::string busError;
    if (!mBus->AddAdapterWithDevice("hci0", settings.bluetoothAddress, settings.bluetoothName, busError))
        throw std::runtime_error("the stand-in BlueZ refused its adapter: " + busError);

    Check(settings, Step::Devices);
    mDevices = std::make_unique<BoardDevices>(*mBoard, settings.devices);
    mHardwareTestCalls = std::make_unique<BoardHardwareTestCalls>(mBoard->Path("/sys/class/hwmon/hwmon0/pwm1"));

    if (!settings.realUnit) {
        Check(settings, Step::Unit);
        mUnit = SimulatedUnit::SetUp(settings.unit);
        LayOutUnitUSBDevices();
        Check(settings, Step::DeviceControl);
        auto deviceControl = std::make_unique<UnitDeviceControl>(settings.deviceControl, settings.deviceControlFolder);
        mDeviceControl = deviceControl.get();
        mUnit->AddPart(std::move(deviceControl));
        if (mUnit->Audio() != nullptr) {
            mCabling = OperatorCabling::Create(*mUnit->Audio());
            mCabling->SetRecabling(settings.operatorRecables);
        }
    }
    Check(settings, Step::Control);
    OpenControl(settings);
}

void SimulatedPC::OpenControl(const SimulatedPCSettings& settings)
{
    mControl = std::make_unique<SimulationControl>(*this, MakeMessageThreadActions());
    std::vector<std::string> commands = settings.controlCommands;
    std::istringstream fromEnvironment(Variable(kControlCommandsVariable));
    for (std::string command; std::getline(fromEnvironment, command, ';');)
        if (command.find_first_not_of(" \t") != std::string::npos)
            commands.push_back(command);
    for (const std::string& command : commands) {
        const SimulationControl::Reply reply = mControl->Run(command);
        std::fprintf(stderr, "The simulation's outside control ran \"%s\": %s\n", command.c_str(), reply.Line().c_str());
        if (!reply.ok)
            throw std::runtime_error("the outside control refused \"" + command + "\"");
    }
    std::string path = !settings.controlSocket.empty() ? settings.controlSocket : Variable(kControlSocketVariable);
    if (path.empty()) {
        // A folder only this user may enter (mkdtemp makes it 0700).
        const std::string folder = QZ::VK20::MakeRunFolder(QZ::VK20::TemporaryFolder(), kControlFolderPrefix);
        if (folder.empty())
            throw std::runtime_error("cannot make the outside control's folder");
        mControlFolder = folder;
        path = folder + "/control";
    }
    mControlSocket = std::make_unique<ControlSocket>(path, *mControl);
    std::fprintf(stderr, "The simulation's outside control listens at %s\n", path.c_str());
}

const std::string& SimulatedPC::ControlSocketPath() const
{
    return mControlSocket->Path();
}

SimulatedPC::~SimulatedPC()
{
    mControlSocket.reset();
    mControl.reset();
    if (!mControlFolder.empty()) {
        std::error_code ignored;
        fs::remove_all(mControlFolder, ignored);
    }
    if (mCabling) {
        mCabling->Stop();
        mCabling = QZ::RCPtr<OperatorCabling>();
    }
    mDeviceControl = nullptr;
    mUnit.reset();
    mHardwareTestCalls.reset();
    mDevices.reset();
    mBus.reset();
    if (mCommonDataSet)
        QZ::SetCommonDataFolder(std::string());
    mCpuCounters.reset();
    mBoard.reset();
}

void SimulatedPC::LayOutHealthyBoard() const
{
    SimulatedBoard& board = *mBoard;
    // A USB stick in each of the hub's front and back sockets and the SATA disk behind port 4.
    const std::pair<int, char> disks[] = {{5, 'a'}, {2, 'b'}, {1, 'c'}, {4, 'd'}};
    for (const auto& disk : disks) {
        board.AttachUSBDisk(disk.first, disk.second, 1);
        board.InsertMedium(std::string("/dev/sd") + disk.second + "1", SimulatedBoard::Medium{});
    }
    // The eMMC's first partition and the SD slot's card (the board lays out the internal card).
    SimulatedBoard::Medium emmc;
    emmc.fileSystem = "ext4";
    board.InsertMedium("/dev/mmcblk1p1", emmc);
    // The fan: its PWM value and a thermal zone that the fan test switches off and on again.
    board.WriteFile("/sys/class/hwmon/hwmon0/pwm1", "0\n");
    board.WriteFile("/sys/class/thermal/thermal_zone0/mode", "enabled\n");
    board.AnswerShellText(kDisableThermalZones, "", 0);
    board.AnswerShellText(kEnableThermalZones, "", 0);
    // The wired network and a WiFi network in reach; ping answers every request by default.
    board.SetConnmanServices({"*AO Wired                ethernet_025a14001001_cable\n"
                              "    Cafe                 wifi_00aa_6361666565_managed_psk\n"});
    // The boot-loader environment with the board's MAC address.
    board.WriteFile("/var/fw_env", "ethaddr=02:5A:14:00:10:01\n");
    // What the versions page reads of the board: the GPU's identification (the processor's
    // variant), the WiFi and Bluetooth module's SDIO id, the touch panel controller on the I2C
    // bus and the unit software's answer.
    using namespace HealthyVersions;
    board.WriteFile("/sys/devices/platform/ffa30000.gpu/gpuinfo", kGpuInfo);
    board.WriteFile("/sys/devices/platform/ff0d0000.dwmmc/mmc_host/mmc1/mmc1:0001/mmc1:0001:1/device",
        kWiFiBluetoothModuleId);
    board.WriteFile("/sys/bus/i2c/devices/4-0041/name", kTouchPanelChip);
    board.WriteFile("/sys/bus/i2c/devices/4-0041/fw_version", kTouchPanelFirmware);
    SetUnitSoftwareInstalled(true);
    // What the status bar reads: each core's clock, the memory's and the GPU's clocks and the two
    // thermal zones' temperatures (the cores' load: BoardCpuCounters).
    for (int core = 0; core < BoardCpuCounters::kCores; ++core)
        board.WriteFile("/sys/devices/system/cpu/cpu" + std::to_string(core) + "/cpufreq/scaling_cur_freq", "1608000\n");
    board.WriteFile("/sys/kernel/debug/clk/ddrphy/clk_rate", "528000000\n");
    board.WriteFile("/sys/class/devfreq/ffa30000.gpu/cur_freq", "400000000\n");
    board.WriteFile("/sys/class/thermal/thermal_zone1/temp", "46250\n");
    board.WriteFile("/sys/class/thermal/thermal_zone2/temp", "48750\n");
}

void SimulatedPC::SetUnitSoftwareInstalled(bool installed) const
{
    const std::string query =
        std::string(QZ::VersionInfoSettings::Defaults().deviceSoftwareDirectory.GetCString()) + kUnitSoftwareQuery;
    mBoard->AnswerShellText(query, installed ? HealthyVersions::kUnitSoftware : "", installed ? 0 : kCommandNotFound);
}

void SimulatedPC::LayOutUnitUSBDevices() const
{
    // The unit's control surface and jog-wheel displays on the board's USB bus, with the ids the
    // program looks for and the firmware releases of the healthy unit. A device's entry goes when
    // the device is unplugged, whoever unplugs it, and comes back with the same bytes when it is
    // plugged in again.
    const QZ::VersionInfoSettings ids = QZ::VersionInfoSettings::Defaults();
    const struct
    {
        const char* device;
        const char* node;
        std::uint16_t product;
        std::uint16_t release;
    } devices[] = {{kControlSurfaceName, "/dev/bus/usb/001/002", ids.controlSurfaceProductID,
                       HealthyVersions::kControlSurfaceFirmware},
        {kJogDisplayLeftName, "/dev/bus/usb/001/003", ids.leftWheelDisplayProductID,
            HealthyVersions::kLeftWheelDisplayFirmware},
        {kJogDisplayRightName, "/dev/bus/usb/001/004", ids.rightWheelDisplayProductID,
            HealthyVersions::kRightWheelDisplayFirmware}};
    // Each device's node and descriptor, by its MIDI device name.
    std::map<std::string, std::pair<std::string, std::string>> entries;
    for (const auto& device : devices) {
        const std::string descriptor = UsbDeviceDescriptor(ids.usbVendorID, device.product, device.release);
        mBoard->WriteFile(device.node, descriptor);
        entries[device.device] = {device.node, descriptor};
    }
    const SimulatedBoard* board = mBoard.get(); // outlives the unit
    mUnit->Midi().SetPlugObserver([board, entries](const std::string& device, bool plugged) {
        const auto entry = entries.find(device);
        if (entry == entries.end())
            return;
        if (plugged)
            board->WriteFile(entry->second.first, entry->second.second);
        else
            board->RemoveFile(entry->second.first);
    });
}

} // namespace QZSim
