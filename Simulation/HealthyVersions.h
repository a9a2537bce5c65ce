#pragma once
// What a healthy simulated unit and board report as their versions, in one place: the board's
// files the version readers find (device tree, sysfs), the unit software's answer, the firmware
// releases of the unit's USB devices and the control surface's hardware revision. Made up, but
// shaped as the parts report them.

#include <cstdint>

namespace QZSim {
namespace HealthyVersions {

// The GPU's identification line; its revision r1p0 marks the processor's "W" variant.
constexpr const char* kGpuInfo = "gpu r1p0 0x0750\n";
// The WiFi and Bluetooth module's SDIO function id (a single-variant module).
constexpr const char* kWiFiBluetoothModuleId = "0x4335\n";
// The touch panel controller's name on the I2C bus (it tells which display is fitted) and its
// firmware version.
constexpr const char* kTouchPanelChip = "ili2117\n";
constexpr const char* kTouchPanelFirmware = "6.0.3.0\n";
// The board's PCB revision, a string in its device tree.
constexpr const char* kBoardPcbRevision = "C";
// What the unit software prints when asked for its version.
constexpr const char* kUnitSoftware = "2.4.1 (VCS 7c1e9a0)\n";
// The control surface's hardware revision, appended to its identity reply.
constexpr unsigned char kControlSurfaceHardwareRevision = 3;
// The USB release numbers (bcdDevice) of the control surface and the two jog-wheel displays.
constexpr std::uint16_t kControlSurfaceFirmware = 0x0142;
constexpr std::uint16_t kLeftWheelDisplayFirmware = 0x0215;
constexpr std::uint16_t kRightWheelDisplayFirmware = 0x0215;

} // namespace HealthyVersions
} // namespace QZSim
