#pragma once
// The program on a PC: one step that brings up a healthy simulated unit and board for the running
// program and takes them down again when it ends. The desktop build's entry makes it before the
// run function and releases it after; the board build does not link it.
//
// What it brings up, in order: the simulated board (first, so that the unit's parts and the
// program find its root) with a healthy board laid out on it (media in the USB hub's ports, SATA
// and the SD slot, a fan that turns, ping answered, a WiFi service, the boot-loader environment
// holding an "ethaddr", what the versions page and the status bar read as on a healthy unit
// (Simulation/HealthyVersions.h), its cores' time counted on in BoardCpuCounters); the common
// data folder (path id 2) in a folder of the program's own; the system bus with the stand-in
// BlueZ (an adapter hci0 with one named device); the board's devices (USB hub, clock,
// framebuffer, eMMC) and the hardware tests' calls on real time; the unit with its real-time
// audio clock and its device-control side, its control surface and jog-wheel displays on the
// board's USB bus (a device's USB entry there while it is plugged in); last the outside control,
// through which tests act as the operator and break parts (SimulationControl). With a real unit
// attached (QZ_REAL_UNIT) the unit's parts are left
// out and the program uses the toolkit's MIDI and audio and the device-control library beside
// it; the board stays simulated.

#include "Simulation/PC/BoardDevices.h"
#include "Simulation/PC/OperatorCabling.h"
#include "Simulation/Unit/SimulatedUnit.h"
#include "Simulation/Unit/UnitDeviceControl.h"

#include <memory>
#include <string>
#include <vector>

namespace QZSim {

class BoardCpuCounters;
class BoardHardwareTestCalls;
class ControlSocket;
class PrivateBus;
class SimulationControl;
class SimulatedBoard;

// What the simulated unit and board play. The defaults give a healthy unit and board on which every
// test of the program passes.
struct SimulatedPCSettings
{
    // The set-up steps, in order (for failing one on purpose).
    enum class Step
    {
        None,
        Board,
        CommonData,
        Bus,
        BlueZ,
        Devices,
        Unit,
        DeviceControl,
        Control,
    };

    // The folder of path id 2. Empty: $QZ_COMMON_DATA_DIR, else $XDG_DATA_HOME/QZFactoryTest, else
    // ~/.local/share/QZFactoryTest. Made when missing; it persists between runs.
    std::string commonDataFolder;
    // A real unit attached to the PC; also set by QZ_REAL_UNIT=1 in the environment.
    bool realUnit = false;
    // The Bluetooth device the stand-in BlueZ finds.
    std::string bluetoothAddress = "11:22:33:44:55:66";
    std::string bluetoothName = "Speaker";
    // The unit's MIDI devices and audio (on the real-time clock by default, as the program runs).
    SimulatedUnitSettings unit;
    UnitDeviceControlSettings deviceControl;
    // The folder the stand-in device-control library is loaded from (empty: the program's folder).
    std::string deviceControlFolder;
    BoardDevicesSettings devices;
    // Whether the operator re-cables the audio bench for each configuration that starts.
    bool operatorRecables = true;
    // For tests: the step that fails as if its part could not start.
    Step failAt = Step::None;
    // Where the outside control listens. Empty: $QZ_SIM_CONTROL_SOCKET, else "control" in a
    // private folder of its own (its path is traced on standard error).
    std::string controlSocket;
    // Commands the control runs once everything is up, before the program starts (a fault for
    // the whole run); also $QZ_SIM_CONTROL_COMMANDS, commands apart by ";". A refused one fails
    // the set-up.
    std::vector<std::string> controlCommands;
};

class SimulatedPC
{
public:
    // The environment variables the step reads.
    static constexpr const char* kCommonDataVariable = "QZ_COMMON_DATA_DIR";
    static constexpr const char* kRealUnitVariable = "QZ_REAL_UNIT";
    static constexpr const char* kControlSocketVariable = "QZ_SIM_CONTROL_SOCKET";
    static constexpr const char* kControlCommandsVariable = "QZ_SIM_CONTROL_COMMANDS";

    // Brings up the simulated board (first, so that the unit's parts and the program find its
    // root), the system bus with the stand-in BlueZ, and the unit with its real-time audio clock.
    // Returns null, and says why on standard error, where it must not run (on the unit's board)
    // or when a part fails to start; whatever was brought up is released again then.
    static std::unique_ptr<SimulatedPC> SetUp(const SimulatedPCSettings& settings = SimulatedPCSettings());
    // Releases everything in the reverse order; the private folders are removed.
    ~SimulatedPC();
    SimulatedPC(const SimulatedPC&) = delete;
    SimulatedPC& operator=(const SimulatedPC&) = delete;

    SimulatedBoard& Board() { return *mBoard; }
    PrivateBus& Bus() { return *mBus; }
    BoardDevices& Devices() { return *mDevices; }
    BoardHardwareTestCalls& HardwareTestCalls() { return *mHardwareTestCalls; }
    // The simulated unit and its device-control side; null with a real unit.
    SimulatedUnit* Unit() { return mUnit.get(); }
    UnitDeviceControl* DeviceControl() { return mDeviceControl; }
    // The operator at the audio bench; null with a real unit.
    OperatorCabling* Cabling() { return mCabling.Get(); }
    // Whether the board has the unit software: asked for its version it answers the healthy
    // version, or the shell finds no such program (exit 127).
    void SetUnitSoftwareInstalled(bool installed) const;
    // The folder path id 2 resolves to.
    const std::string& CommonDataFolder() const { return mCommonDataFolder; }
    // The outside control and the path of its socket.
    SimulationControl& Control() { return *mControl; }
    const std::string& ControlSocketPath() const;

    // The folder of path id 2 the settings and the environment give.
    static std::string CommonDataFolderFor(const SimulatedPCSettings& settings);

private:
    SimulatedPC() = default;
    void BringUp(const SimulatedPCSettings& settings);
    void LayOutHealthyBoard() const;
    void LayOutUnitUSBDevices() const;
    void OpenControl(const SimulatedPCSettings& settings);

    // In bring-up order; released in the reverse order.
    std::unique_ptr<SimulatedBoard> mBoard;
    std::unique_ptr<BoardCpuCounters> mCpuCounters;
    std::string mCommonDataFolder;
    bool mCommonDataSet = false;
    std::unique_ptr<PrivateBus> mBus;
    std::unique_ptr<BoardDevices> mDevices;
    std::unique_ptr<BoardHardwareTestCalls> mHardwareTestCalls;
    std::unique_ptr<SimulatedUnit> mUnit;
    UnitDeviceControl* mDeviceControl = nullptr; // a part of mUnit
    QZ::RCPtr<OperatorCabling> mCabling;
    std::unique_ptr<SimulationControl> mControl;
    std::string mControlFolder; // made here, removed at release; empty when the path was given
    std::unique_ptr<ControlSocket> mControlSocket;
};

} // namespace QZSim
