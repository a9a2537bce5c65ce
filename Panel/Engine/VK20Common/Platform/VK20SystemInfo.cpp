/*
 * Answers system-information questions by running one fixed shell script per question through
 * GetCommandOutput and returning the script's trimmed output. Each getter is a one-line wrapper
 * except GetDisplayPartNumber, which uses the touch-panel chip name as a key into a small table. A
 * script that starts and exits with any status other than the not-found code counts as a success,
 * so empty or error text printed by the script itself comes back with true.
 */
#include "Panel/Engine/VK20Common/Platform/VK20SystemInfo.h"

#include "Panel/Engine/VK20Common/ExternalCommand.h"
#include "Panel/Engine/VK20Common/Platform/VK20Device.h"

namespace QZ {
namespace VK20 {
namespace {

constexpr const char* kUnknown = "UNKNOWN";
constexpr const char* kVK20SystemInfoBlanks = " \t\r\n";
constexpr std::int32_t kCommandNotFound = 0x7F00;

// Prints "not W" for an r0p0 GPU and "W" for r1p0; any other GPU info prints nothing, which still
// returns true with empty text.
constexpr const char* kSoCVariantScript = R"script(
		#!/bin/sh
		cat /sys/devices/platform/*gpu/gpuinfo | sed -n -e '/r0p0/s/.*/not W/p' -e '/r1p0/s/.*/W/p'
		)script";

// For the SDIO function id, 0x4335 gives AP6335 and 0xa9bf picks the module from the firmware name
// in the kernel log; any other id, or no match in the log, falls back to "AP6255 or AP6256".
constexpr const char* kWiFiBluetoothModuleScript = R"script(
		#!/bin/sh
		ID=$(cat /sys/devices/platform/ff0d0000.dwmmc/mmc_host/mmc*/mmc*\:000*/mmc*\:000*\:1/device)
		MODULE=""
		if [ "$ID" = "0x4335" ] ; then
		MODULE="AP6335"
		elif [ "$ID" = "0xa9bf" ] ; then
		# Can be AP6255 or AP6256
		MODULE=$(dmesg | sed -n -e "/brcmfmac43455/s/.*/AP6255/p" -e "/brcmfmac43456/s/.*/AP6256/p" | head -n 1)
		fi
		if [ "$MODULE" = "" ] ; then
		MODULE="AP6255 or AP6256"
		fi
		echo "$MODULE"
 		)script";

// Reads the controller at bus 4, address 0026 when its sysfs entry exists, otherwise the one at
// 0041; the firmware script below follows the same order.
constexpr const char* kTouchPanelChipNameScript = R"script(
		#!/bin/sh
		if [ -f /sys/bus/i2c/devices/4-0026/name ] ; then
		cat /sys/bus/i2c/devices/4-0026/name
		else
		cat /sys/bus/i2c/devices/4-0041/name
		fi
		)script";

constexpr const char* kTouchPanelFirmwareScript = R"script(
		#!/bin/sh
		if [ -f /sys/bus/i2c/devices/4-0026/fw_version ] ; then
		cat /sys/bus/i2c/devices/4-0026/fw_version
		else
		cat /sys/bus/i2c/devices/4-0041/fw_version
		fi
		)script";

// Checks the VK20 property before the VK25 one; with neither, the echo still exits 0, so
// GetBoardHardwareRevision returns true with the error line.
constexpr const char* kBoardHardwareRevisionScript = R"script(
		#!/bin/sh
		if [ -f /sys/firmware/devicetree/base/velmora,vk20-pcb-rev ] ; then
		cat /sys/firmware/devicetree/base/velmora,vk20-pcb-rev
		elif [ -f /sys/firmware/devicetree/base/velmora,vk25-pcb-rev ] ; then
		cat /sys/firmware/devicetree/base/velmora,vk25-pcb-rev
		else
		echo "ERROR, nether VK20 nor VK25"
		fi
		)script";

constexpr const char* kLinuxKernelVersionScript = R"script(
		#!/bin/sh
		uname -r
		)script";

constexpr const char* kSoftwareVersionScript = R"script(
		#!/bin/sh
		QTZ_VERSION_FILE=com.dorneth.qtz.version
		QTZ_REVISION_FILE=com.dorneth.qtz.vcs-version
		VERSION=""
		if [ -f /tmp/$QTZ_VERSION_FILE ] ; then
		VERSION=$(cat /tmp/$QTZ_VERSION_FILE)
		elif [ -f /var/tmp/$QTZ_VERSION_FILE ] ; then
		VERSION=$(cat /var/tmp/$QTZ_VERSION_FILE)
		fi
		if [ -f /tmp/$QTZ_REVISION_FILE ] ; then
		VERSION="$VERSION (VCS $(cat /tmp/$QTZ_REVISION_FILE))"
		elif [ -f /var/tmp/$QTZ_REVISION_FILE ] ; then
		VERSION="$VERSION (VCS $(cat /var/tmp/$QTZ_REVISION_FILE))"
		fi
		echo $VERSION
		)script";

struct ChipPartNumber
{
    const char* chip;
    const char* partNumber;
};
const ChipPartNumber kDisplayPartNumbers[] = {
    {"ili2116", "#UMO-9135MD-1T"},
    {"ili2117", "#UMOH9344MD-T"},
};

} // namespace

bool GetCommandOutput(const String& command, String& text)
{
    ExternalCommand run(command, true);
    run.Execute();
    // Set before the status check so that each failure path leaves "UNKNOWN"; on success it is
    // replaced by the output with blanks, tabs and line ends cut from both ends.
    text = kUnknown;
    const std::int32_t status = run.GetExitStatus();
    if (status < 0 || status == kCommandNotFound)
        return false;
    text = TrimLeft(run.GetOutput(), kVK20SystemInfoBlanks).TrimRight(kVK20SystemInfoBlanks);
    return true;
}

bool GetSoCVariant(String& text) { return GetCommandOutput(kSoCVariantScript, text); }

bool GetWiFiBluetoothModule(String& text) { return GetCommandOutput(kWiFiBluetoothModuleScript, text); }

bool GetTouchPanelChipName(String& text) { return GetCommandOutput(kTouchPanelChipNameScript, text); }

bool GetDisplayPartNumber(String& text)
{
    String chip;
    // A failed chip query yields plain "UNKNOWN"; a chip that is read but missing from the table
    // yields a text that names the chip; both return false.
    if (!GetTouchPanelChipName(chip)) {
        text = kUnknown;
        return false;
    }
    for (const ChipPartNumber& entry : kDisplayPartNumbers) {
        if (chip == entry.chip) {
            text = entry.partNumber;
            return true;
        }
    }
    text = String::Format("UNKNOWN (touch panel chip %s)", chip.GetCString());
    return false;
}

bool GetTouchPanelFirmwareVersion(String& text) { return GetCommandOutput(kTouchPanelFirmwareScript, text); }

bool GetBoardHardwareRevision(String& text) { return GetCommandOutput(kBoardHardwareRevisionScript, text); }

bool GetLinuxKernelVersion(String& text) { return GetCommandOutput(kLinuxKernelVersionScript, text); }

bool GetSoftwareVersionFromFiles(String& text) { return GetCommandOutput(kSoftwareVersionScript, text); }

} // namespace VK20
} // namespace QZ
