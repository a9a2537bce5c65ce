// The program's start-up step on a PC, in-process and as root: every hardware test passes on the
// healthy board it brings up, the root-module engine binds to the unit's device control, the MIDI
// manager finds the unit, the board's clock refuses what the kernel refuses, and set-up and release
// leave nothing behind on the host, whichever step fails.

#include "Simulation/PC/SimulatedPC.h"

#include "AssertionRecorder.h"
#include "FixtureDir.h"
#include "HostState.h"
#include "StderrCapture.h"
#include "Panel/Engine/TestAppCommon/ApplicationAccess.h"
#include "Panel/Engine/TestAppCommon/MidiManager.h"
#include "Panel/Engine/TestAppCommon/RootModuleEngine.h"
#include "Panel/Engine/TestAppCommon/VersionInfoBinding.h"
#include "Panel/Engine/VK20Common/BluetoothTest2.h"
#include "Panel/Engine/VK20Common/HardwareTestCreators.h"
#include "Panel/Engine/VK20Common/Platform/BoardRoot.h"
#include "Panel/Engine/VK20Common/Platform/VK20Bluetooth.h"
#include "Panel/Engine/VK20Common/Platform/VK20DBusClient.h"
#include "Panel/Engine/VK20Common/Platform/VK20Memory.h"
#include "Panel/Engine/VK20Common/Platform/VK20RTC.h"
#include "Panel/Engine/VK20Common/Platform/VK20SystemStatus.h"
#include "QZFramework/Application/ApplicationBaseJuce.h"
#include "QZFramework/MidiAndAudio/Audio/AudioDevice.h"
#include "QZFramework/MidiAndAudio/Midi/MidiPortProvider.h"
#include "Simulation/Board/PrivateBus.h"
#include "Simulation/Board/SimulatedBoard.h"
#include "Simulation/DeviceControl/DeviceControlStandIn.h"
#include "Simulation/PC/BoardHardwareTestCalls.h"
#include "Simulation/PC/SimulationControl.h"
#include "tests/Panel/Engine/TestAppCommon/TestEngineSupport.h"
#include "tests/Simulation/PC/BoardHardwareTestRun.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Step = QZSim::SimulatedPCSettings::Step;

using QZTest::ClockOffset;
using QZTest::HostState;
using QZTest::ReadHostFile;

// This process's children (their ids and programs).
std::set<std::string> Children()
{
    std::set<std::string> children;
    const std::string self = std::to_string(getpid());
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string stat = ReadHostFile((entry.path() / "stat").string());
        const size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(stat.substr(close + 2));
        std::string state, parent;
        rest >> state >> parent;
        if (parent == self)
            children.insert(entry.path().filename().string() + " " + stat.substr(0, close + 1));
    }
    return children;
}

std::size_t Threads()
{
    std::size_t count = 0;
    std::error_code error;
    for (auto it = fs::directory_iterator("/proc/self/task", error); it != fs::directory_iterator(); ++it)
        ++count;
    return count;
}

// Puts temporary folders, the user's folders and the step's environment into a fixture for one
// test, so that what the step makes and removes can be seen, and gives them back after.
class PCFixture : public ::testing::Test
{
protected:
    PCFixture()
    {
        Save("TMPDIR", dir.MakeDir("tmp"));
        Save("XDG_CONFIG_HOME", dir.MakeDir("config"));
        Save("XDG_DATA_HOME", dir / "data");
        Save(QZSim::SimulatedPC::kCommonDataVariable, "");
        Save(QZSim::SimulatedPC::kRealUnitVariable, "");
    }
    ~PCFixture() override
    {
        for (const auto& saved : mSaved) {
            if (saved.second.first)
                setenv(saved.first.c_str(), saved.second.second.c_str(), 1);
            else
                unsetenv(saved.first.c_str());
        }
    }
    void Save(const std::string& name, const std::string& value)
    {
        const char* old = std::getenv(name.c_str());
        mSaved[name] = {old != nullptr, old != nullptr ? old : ""};
        if (value.empty())
            unsetenv(name.c_str());
        else
            setenv(name.c_str(), value.c_str(), 1);
    }
    std::vector<std::string> TemporaryFolders() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir / "tmp"))
            names.push_back(entry.path().filename().string());
        return names;
    }

    QZTest::FixtureDir dir;
    QZTest::StderrCapture capture;
    QZTest::AssertionRecorder assertions;
    std::map<std::string, std::pair<bool, std::string>> mSaved;
};

using QZTest::RunHardwareEngine;

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// Keeps the root-module engine's published value lists.
class ValueRecorder : public QZ::LNotificationClient
{
public:
    QZ::NotificationHandlerResultCode ReceiveNotification(const QZ::RCPtr<QZ::LNotificationDistributor>&,
        const QZ::ConstRCPtr<QZ::LNotification>& notification) override
    {
        const auto* list = dynamic_cast<const LRootModuleEngine::ParamList*>(notification->GetPayload().Get());
        if (list != nullptr)
            lists.push_back(list->GetListEntryCount());
        return 0;
    }
    std::vector<unsigned> lists;
};

const std::vector<std::string> kHardwareTestIds = {"TID_FAN_FULL_SPEED", "TID_FAN_LOW_SPEED", "TID_MEDIA_EMMC",
    "TID_MEDIA_USB_TOP_1", "TID_MEDIA_USB_BACK_2", "TID_MEDIA_USB_BACK_3", "TID_MEDIA_SATA", "TID_MEDIA_EXTERNAL_SD",
    "TID_RAM", "TID_IO_USBB", "TID_IO_BLUETOOTH", "TID_IO_ETHERNET", "TID_IO_WIFI"};

// The whole step as the program uses it: the board, bus, devices and unit come up; every hardware
// test passes through its engine with the real command launcher, on real time; the common data
// folder is the program's own. After release the host is as it was and nothing the step started
// is left.
TEST_F(PCFixture, BringsUpAHealthyUnitAndBoardAndLeavesTheHostAlone)
{
    const std::map<std::string, std::string> hostBefore = HostState();
    const long long clockBefore = ClockOffset();
    const std::set<std::string> childrenBefore = Children();
    std::string boardRoot;
    {
        std::unique_ptr<QZSim::SimulatedPC> pc = QZSim::SimulatedPC::SetUp();
        ASSERT_NE(nullptr, pc);
        EXPECT_EQ(0u, capture.Text().rfind("The program runs on a simulated unit and board.\n", 0)) << capture.Text();
        boardRoot = pc->Board().Root();
        EXPECT_TRUE(QZ::VK20::IsSimulatedBoard());
        EXPECT_EQ(dir / "data/QZFactoryTest", pc->CommonDataFolder());
        EXPECT_EQ(dir / "data/QZFactoryTest////", QZ::GetFrameworkPath(2).GetCString());
        EXPECT_EQ(dir / "config////", QZ::GetFrameworkPath(3).GetCString());
        EXPECT_EQ(2u, Children().size() - childrenBefore.size()) << "the bus daemon and the stand-in BlueZ";

        // Every registered hardware test, through its engine.
        {
            QZTest::BoardBluetoothScope bluetooth;
            QZTest::TestRegistries registries;
            QZTest::RecorderScope recorder;
            QZ::VK20::RegisterHardwareTests(*registries.mTests);
            for (const std::string& id : kHardwareTestIds) {
                SCOPED_TRACE(id);
                registries.RegisterEngineOnly(id);
                const auto outcome = RunHardwareEngine(registries, recorder, id);
                EXPECT_EQ(QZ::LTestEngine::kEngineResultSucceeded, outcome.first) << Joined(outcome.second);
            }
        }
        const std::string log = pc->Board().ToolLog();
        for (const char* command : {"modprobe i2c-dev", "vk20-usbmux-switch", "mount -t vfat /dev/sda1",
                 "umount", "connmanctl services", "connmanctl connect ethernet_025a14001001_cable",
                 "ping -I eth0 -c 100 -s 65000 -w 2 -A -q 192.168.1.1", "systemctl restart connman",
                 "fw_printenv ethaddr"})
            EXPECT_NE(std::string::npos, log.find(command)) << command << "\n" << log;
        EXPECT_EQ("", pc->Board().Mounts());

        // The board's other devices answer through the device calls, never the host's nodes.
        std::uint64_t emmc = 0;
        EXPECT_TRUE(QZ::VK20::GetEMMCSize(emmc));
        EXPECT_EQ(QZSim::BoardDevicesSettings().emmcBytes, emmc);
        for (const std::string& call : pc->Devices().Calls().Calls()) {
            if (call.rfind("open ", 0) == 0) {
                EXPECT_EQ(0u, call.find("open " + boardRoot)) << call;
            }
        }
    }
    EXPECT_EQ("/", QZ::VK20::GetBoardRoot());
    EXPECT_FALSE(fs::exists(boardRoot));
    EXPECT_TRUE(TemporaryFolders().empty());
    EXPECT_TRUE(fs::is_directory(dir / "data/QZFactoryTest")) << "the common data persists";
    EXPECT_EQ(childrenBefore, Children());
    EXPECT_EQ(hostBefore, HostState());
    EXPECT_LE(std::llabs(ClockOffset() - clockBefore), 1);
    EXPECT_EQ(nullptr, std::getenv("DBUS_SYSTEM_BUS_ADDRESS"));
}

// The unit's parts as the program meets them: the root-module engine binds to the unit's device
// control, the MIDI manager resolves the unit's three ports and they open, and the unit's cards are
// listed for the audio back-end.
TEST_F(PCFixture, TheUnitsPartsAnswerTheProgram)
{
    std::unique_ptr<QZSim::SimulatedPC> pc = QZSim::SimulatedPC::SetUp();
    ASSERT_NE(nullptr, pc);
    // The root-module engine binds to the unit's device control: all values at once, then
    // connected; discovery finds the unit, which is there, and a write reaches it.
    ASSERT_NE(nullptr, pc->DeviceControl());
    EXPECT_EQ(LRootModuleEngine::kParamCount, pc->DeviceControl()->ValueCount());
    {
        QZ::RCPtr<ValueRecorder> values(new ValueRecorder());
        const QZ::RCPtr<QZ::LNotificationCenter> center = QZ::ApplicationAccess::GetApplicationNotificationCenter();
        values->RegisterForNotification(QZ::RCPtr<QZ::LNotificationDistributor>(center), QZ::NID_PARAM_MODULE_STATE_CHANGE);
        QZ::RCPtr<LRootModuleEngine> engine(new LRootModuleEngine());
        ASSERT_EQ(0, engine->Initialize(0));
        EXPECT_TRUE(QZTest::WaitFor([&] {
            center->DeliverQueuedNotifications(false);
            return engine->GetConnectionState() == LRootModuleEngine::Connected && !values->lists.empty();
        }));
        ASSERT_FALSE(values->lists.empty());
        EXPECT_EQ(LRootModuleEngine::kParamCount, values->lists.front());
        EXPECT_GE(engine->EnableDeviceDiscovery(true), 0);
        QZ::Array<QZ::Variant> remote;
        EXPECT_TRUE(QZTest::WaitFor([&] {
            engine->GetRemoteDevices(remote);
            return remote.GetCount() == 1;
        }));
        ASSERT_EQ(1u, remote.GetCount());
        EXPECT_EQ(0, engine->ConnectDevice(remote.GetAt(0), false));
        EXPECT_TRUE(engine->IsCurrentDeviceAvailable());
        EXPECT_EQ(LRootModuleEngine::Connected, engine->GetConnectionState());
        QZ::Variant read;
        EXPECT_EQ(0, engine->GetParamValue(QZ::ParamDescriptor(171), read));
        EXPECT_EQ(0, engine->SetParamValue(QZ::ParamDescriptor(171), read));
        EXPECT_EQ(1u, pc->DeviceControl()->StandIn().CountCalls("VOMR_SetParamValue"));
        engine->RemoveContainedReferences();
        values->UnregisterAll();
        center->DiscardQueuedNotifications();
    }

    // The MIDI manager resolves the unit's three ports, and they open; the unit's cards are
    // listed for the audio back-end.
    {
        QZ::RCPtr<QZ::LMidiManager> manager;
        ASSERT_EQ(QZ::kResultOk, QZ::LMidiManager::Create(manager));
        QZ::ApplicationAccess::SetMidiManager(manager);
        QZTest::StderrCapture trace;
        EXPECT_EQ(QZ::kResultOk, manager->ResolveRequiredPorts()) << trace.Stop();
        const QZ::Array<QZ::MidiPortProperties> ports = manager->GetRequiredPorts();
        ASSERT_EQ(3u, ports.GetCount());
        for (std::uint32_t i = 0; i < ports.GetCount(); ++i) {
            EXPECT_EQ(1, manager->IsCapturePortAvailable(ports.GetAt(i).inputPortName));
            EXPECT_EQ(1, manager->IsRenderPortAvailable(ports.GetAt(i).outputPortName));
        }
        QZ::Array<QZ::AudioDeviceID> cards;
        QZ::LAudioDevice::GetAllDeviceIds(cards);
        std::set<std::string> names;
        for (std::uint32_t i = 0; i < cards.GetCount(); ++i)
            names.insert(cards.GetAt(i).name.GetCString());
        for (const char* card : {QZSim::kUnitCardName, QZSim::kMeasuringInterfaceName})
            EXPECT_EQ(1u, names.count(card)) << card;
        QZ::ApplicationAccess::SetMidiManager(QZ::RCPtr<QZ::LMidiManager>());
    }
}

// What the versions page and the status bar read on the healthy unit and board: every version row
// as the healthy unit's (the kernel's release is the host's), every status value; the unit
// software missing, its row reads UNKNOWN.
TEST_F(PCFixture, VersionsAndStatusReadAsOnAHealthyUnit)
{
    std::unique_ptr<QZSim::SimulatedPC> pc = QZSim::SimulatedPC::SetUp();
    ASSERT_NE(nullptr, pc);
    QZ::RCPtr<QZ::LMidiManager> manager;
    ASSERT_EQ(QZ::kResultOk, QZ::LMidiManager::Create(manager));
    QZ::ApplicationAccess::SetMidiManager(manager);
    ASSERT_EQ(QZ::kResultOk, manager->ResolveRequiredPorts());
    utsname host{};
    ASSERT_EQ(0, uname(&host));
    const std::map<std::string, std::string> expected = {{"socVariantLabel", "W"},
        {"wifiBluetoothModuleLabel", "AP6335"}, {"displayPartNumberLabel", "#UMOH9344MD-T"},
        {"touchPanelFirmwareVersionLabel", "6.0.3.0"}, {"linuxKernelVersionLabel", host.release},
        {"vk20BoardHardwareRevisionLabel", "C"}, {"controlSurfaceHardwareRevisionLabel", "3"},
        {"controlSurfaceFirmwareVersionLabel", "01.42 (0142)"},
        {"leftWheelDisplayFirmwareVersionLabel", "02.15 (0215)"},
        {"rightWheelDisplayFirmwareVersionLabel", "02.15 (0215)"},
        {"deviceSoftwareVersionLabel", "2.4.1 (VCS 7c1e9a0)"}, {"testAppVersionLabel", "1.0.24"}};
    const QZ::RCPtrArray<QZ::LIVersionInfoBinding> bindings = QZ::GetVersionInfoBindingFactory().CreateBindings();
    ASSERT_EQ(expected.size(), bindings.GetCount());
    for (std::uint32_t i = 0; i < bindings.GetCount(); ++i) {
        const std::string label = bindings[i]->GetLabelName().GetCString();
        QZ::String text;
        EXPECT_EQ(1, bindings[i]->GetValueText(text)) << label;
        EXPECT_EQ(expected.at(label), text.GetCString()) << label;
    }
    QZ::ApplicationAccess::SetMidiManager(QZ::RCPtr<QZ::LMidiManager>());

    ASSERT_TRUE(pc->Control().Run("fault unit-software-missing").ok);
    QZ::String software;
    EXPECT_EQ(0, QZ::GetDeviceSoftwareVersion(software));
    EXPECT_STREQ("UNKNOWN", software.GetCString());
    ASSERT_TRUE(pc->Control().Run("heal unit-software-missing").ok);
    EXPECT_EQ(1, QZ::GetDeviceSoftwareVersion(software));
    EXPECT_EQ(expected.at("deviceSoftwareVersionLabel"), software.GetCString());

    // The status bar: the cores' time goes on between two readings, each core busy part of it;
    // the clocks and the temperatures read.
    QZ::VK20::SystemStatusMonitor status;
    status.Update();
    const auto everyCoreCounted = [&] {
        status.Update();
        QZ::VK20::CPUTimes delta;
        for (std::uint32_t core = 0; core < QZ::VK20::SystemStatusMonitor::kCoreCount; ++core)
            if (!status.GetCPUCoreStatistics(core, delta) || delta.total == 0)
                return false;
        return true;
    };
    ASSERT_TRUE(QZTest::WaitFor(everyCoreCounted));
    for (int core = 0; core < QZ::VK20::SystemStatusMonitor::kCoreCount; ++core) {
        QZ::VK20::CPUTimes delta;
        ASSERT_TRUE(status.GetCPUCoreStatistics(static_cast<std::uint32_t>(core), delta));
        EXPECT_GT(QZ::VK20::CPULoadPercent(delta), 0u) << core;
        EXPECT_LT(QZ::VK20::CPULoadPercent(delta), 100u) << core;
        double kilohertz = 0;
        EXPECT_TRUE(status.GetCPUFrequency(core, kilohertz)) << core;
        EXPECT_GT(kilohertz, 0) << core;
    }
    double hertz = 0;
    EXPECT_TRUE(status.GetGPUFrequency(hertz));
    EXPECT_GT(hertz, 0);
    EXPECT_TRUE(status.GetDDRFrequency(hertz));
    EXPECT_GT(hertz, 0);
    for (int zone : {1, 2}) {
        double celsius = 0;
        EXPECT_TRUE(QZ::VK20::GetThermalZoneTemperature(zone, celsius)) << zone;
        EXPECT_GT(celsius, 20) << zone;
    }

    // The memory page's sizes are the board's, not the PC's: its RAM as its RAM test sees it.
    std::uint64_t ram = 0;
    EXPECT_TRUE(QZ::VK20::GetMemorySize(QZ::VK20::kMemoryRAM, ram));
    EXPECT_EQ(QZSim::BoardHardwareTestCalls::kTotalRAM, ram);
}

// A step that fails releases what came up before it: no folder, daemon or thread is left, the
// board root is "/" again and standard error names the step.
TEST_F(PCFixture, ReleasesWhatCameUpWhicheverStepFails)
{
    const struct
    {
        Step step;
        const char* named;
    } cases[] = {
        {Step::Board, "the simulated board"},
        {Step::CommonData, "the common data folder"},
        {Step::Bus, "the system bus"},
        {Step::BlueZ, "the stand-in BlueZ"},
        {Step::Devices, "the board's devices"},
        {Step::Unit, "the simulated unit"},
        {Step::DeviceControl, "the unit's device control"},
        {Step::Control, "the outside control"},
    };
    // A first full set-up and release, so that the toolkit's own lasting threads exist already.
    QZSim::SimulatedPC::SetUp().reset();
    const std::set<std::string> childrenBefore = Children();
    const std::size_t threadsBefore = Threads();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        QZTest::StderrCapture err;
        QZSim::SimulatedPCSettings settings;
        settings.failAt = c.step;
        EXPECT_EQ(nullptr, QZSim::SimulatedPC::SetUp(settings));
        EXPECT_NE(std::string::npos,
            err.Stop().find(std::string("The simulated unit and board could not be set up: ") + c.named + " did not start"));
        EXPECT_EQ("/", QZ::VK20::GetBoardRoot());
        EXPECT_TRUE(TemporaryFolders().empty());
        EXPECT_EQ(childrenBefore, Children());
        EXPECT_TRUE(QZTest::WaitFor([&] { return Threads() == threadsBefore; })) << Threads() << " " << threadsBefore;
        EXPECT_EQ(nullptr, std::getenv("DBUS_SYSTEM_BUS_ADDRESS"));
    }
    // A missing stand-in library is a failed start too.
    QZSim::SimulatedPCSettings settings;
    settings.deviceControlFolder = dir.MakeDir("empty");
    EXPECT_EQ(nullptr, QZSim::SimulatedPC::SetUp(settings));
    EXPECT_TRUE(TemporaryFolders().empty());
    EXPECT_EQ(childrenBefore, Children());
}

// With a real unit attached the board stays simulated and the unit's seams are left to the
// toolkit: no simulated MIDI devices, cards or device-control stand-in are installed.
TEST_F(PCFixture, ARealUnitLeavesTheUnitsSeamsAlone)
{
    const std::shared_ptr<QZ::IMidiPortProvider> toolkitMidi = QZ::GetMidiPortProvider();
    Save(QZSim::SimulatedPC::kRealUnitVariable, "1");
    QZTest::StderrCapture err;
    std::unique_ptr<QZSim::SimulatedPC> pc = QZSim::SimulatedPC::SetUp();
    ASSERT_NE(nullptr, pc);
    EXPECT_EQ(0u, err.Stop().rfind("The program runs on a simulated board with a real unit attached.\n", 0));
    EXPECT_EQ(nullptr, pc->Unit());
    EXPECT_EQ(nullptr, pc->DeviceControl());
    EXPECT_EQ(nullptr, pc->Cabling());
    EXPECT_EQ(toolkitMidi, QZ::GetMidiPortProvider());
    EXPECT_TRUE(QZ::VK20::IsSimulatedBoard());
}

// Path id 2's folder: the settings' own, the documented variable, the user's data folder, home.
TEST_F(PCFixture, CommonDataFolderComesFromTheSettingsOrTheEnvironment)
{
    QZSim::SimulatedPCSettings settings;
    EXPECT_EQ(dir / "data/QZFactoryTest", QZSim::SimulatedPC::CommonDataFolderFor(settings));
    Save("XDG_DATA_HOME", "");
    Save("HOME", dir / "home");
    EXPECT_EQ(dir / "home/.local/share/QZFactoryTest", QZSim::SimulatedPC::CommonDataFolderFor(settings));
    Save(QZSim::SimulatedPC::kCommonDataVariable, dir / "chosen");
    EXPECT_EQ(dir / "chosen", QZSim::SimulatedPC::CommonDataFolderFor(settings));
    settings.commonDataFolder = dir / "own";
    EXPECT_EQ(dir / "own", QZSim::SimulatedPC::CommonDataFolderFor(settings));
}

// The board's clock runs on from what it was set to and refuses the dates and times the kernel
// refuses, keeping its time then.
TEST_F(PCFixture, BoardClockRefusesWhatTheKernelRefuses)
{
    std::unique_ptr<QZSim::SimulatedPC> pc = QZSim::SimulatedPC::SetUp();
    ASSERT_NE(nullptr, pc);
    const struct
    {
        int year, month, day, hour, minute, second;
        bool accepted;
    } cases[] = {
        {2024, 2, 29, 12, 0, 0, true},
        {2023, 2, 29, 12, 0, 0, false},
        {2026, 2, 31, 12, 0, 0, false},
        {2026, 4, 31, 12, 0, 0, false},
        {2026, 13, 1, 12, 0, 0, false},
        {2026, 12, 31, 23, 59, 59, true},
        {2026, 6, 1, 24, 0, 0, false},
        {2026, 6, 1, 12, 60, 0, false},
        {1969, 12, 31, 0, 0, 0, false},
        {2000, 1, 1, 0, 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day));
        QZ::VK20::RTCTime before{};
        ASSERT_TRUE(QZ::VK20::GetRTCTime(before));
        QZ::VK20::RTCTime set{};
        set.year = c.year;
        set.month = c.month;
        set.day = c.day;
        set.hour = c.hour;
        set.minute = c.minute;
        set.second = c.second;
        EXPECT_EQ(c.accepted, QZ::VK20::SetRTCTime(set));
        QZ::VK20::RTCTime read{};
        ASSERT_TRUE(QZ::VK20::GetRTCTime(read));
        const QZ::VK20::RTCTime& expected = c.accepted ? set : before;
        EXPECT_EQ(expected.year, read.year);
        EXPECT_EQ(expected.month, read.month);
        EXPECT_EQ(expected.day, read.day);
        EXPECT_EQ(expected.hour, read.hour);
    }
}

// The fan turns at the speed its PWM value asks for; a stuck fan fails the low-speed test (each of
// its measurements reads no edge), and the GPIO export makes the line's files as the kernel does.
TEST_F(PCFixture, FanFollowsItsPWMAndAStuckFanFails)
{
    std::unique_ptr<QZSim::SimulatedPC> pc = QZSim::SimulatedPC::SetUp();
    ASSERT_NE(nullptr, pc);
    QZTest::TestRegistries registries;
    QZTest::RecorderScope recorder;
    QZ::VK20::RegisterHardwareTests(*registries.mTests);
    registries.RegisterEngineOnly("TID_FAN_LOW_SPEED");
    pc->HardwareTestCalls().SetFanStuck(true);
    const auto stuck = RunHardwareEngine(registries, recorder, "TID_FAN_LOW_SPEED");
    EXPECT_EQ(QZ::LTestEngine::kEngineResultFailed, stuck.first);
    EXPECT_NE(std::string::npos, Joined(stuck.second).find("Measured RPM: 0"));
    EXPECT_EQ("in", pc->Board().ReadFile("/sys/class/gpio/gpio246/direction"));
    EXPECT_EQ("77", pc->Board().ReadFile("/sys/class/hwmon/hwmon0/pwm1").substr(0, 2));
    EXPECT_EQ(4800u, QZSim::BoardHardwareTestCalls::SpeedRPM(255));
    EXPECT_EQ(1449u, QZSim::BoardHardwareTestCalls::SpeedRPM(77));
}

} // namespace
