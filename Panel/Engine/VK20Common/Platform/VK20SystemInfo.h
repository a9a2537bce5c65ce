#pragma once
// Facts about the board that only the running system can tell (SoC variant, radio module, display
// part number, touch controller firmware, board revision, kernel version), each the trimmed output
// of a short shell script, for the system-information view. Caller's thread.

#include "QZFramework/Utilities/Storage/StringT.h"

namespace QZ {
namespace VK20 {

// Runs a command line and stores its trimmed output. False with "UNKNOWN" when the command could
// not start or the shell could not find it (exit code 127); any other exit status is a success.
bool GetCommandOutput(const String& command, String& text);

bool GetSoCVariant(String& text);
bool GetWiFiBluetoothModule(String& text);
bool GetTouchPanelChipName(String& text);
// "#UMO-9135MD-1T" for an ili2116 controller, "#UMOH9344MD-T" for an ili2117; false otherwise.
bool GetDisplayPartNumber(String& text);
bool GetTouchPanelFirmwareVersion(String& text);
bool GetBoardHardwareRevision(String& text);
bool GetLinuxKernelVersion(String& text);
bool GetSoftwareVersionFromFiles(String& text);

} // namespace VK20
} // namespace QZ
