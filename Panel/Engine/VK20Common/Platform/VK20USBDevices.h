#pragma once
// Firmware versions of the unit's own USB devices (control-surface processor, jog-wheel displays),
// from the release number of their USB device descriptor.

#include "QZFramework/Utilities/Storage/StringArrayT.h"
#include "QZFramework/Utilities/Storage/StringT.h"

#include <cstdint>

namespace QZ {
namespace VK20 {

// Full paths of the entries that are not hidden and not directories, in the directory's order.
StringArray ListFilesInDirectory(const String& directory);
// Searches buses 001 to 003 for the first device with these ids; format 0 "%d%d.%d%d (%04hX)",
// format 1 "%d.%d.%d.%d (%04hX)", any other format leaves "UNKNOWN" but counts as found.
bool FindUSBDeviceVersion(std::uint16_t vendorId, std::uint16_t productId, int format, String& text);
bool GetUSBDeviceVersion(std::uint16_t vendorId, std::uint16_t productId, String& text);

} // namespace VK20
} // namespace QZ
