#pragma once
// The board's storage sockets by where they sit (SD controller, eMMC controller, the USB host port
// and the eight ports of its hub), resolved to block device nodes through "/dev/disk/by-path", and
// mounting and unmounting with the board's mount and umount tools. Free functions, caller's
// thread, no state.

#include "QZFramework/Utilities/Storage/StringArrayT.h"
#include "QZFramework/Utilities/Storage/StringT.h"

namespace QZ {
namespace VK20 {

enum BlockDeviceLocation
{
    kBlockDeviceSDController = 0,
    kBlockDeviceEMMC,
    kBlockDeviceUSBHost0Directly,
    kBlockDeviceUSBHost0HubPort0,
    kBlockDeviceUSBHost0HubPort1,
    kBlockDeviceUSBHost0HubPort2,
    kBlockDeviceUSBHost0HubPort3,
    kBlockDeviceUSBHost0HubPort4,
    kBlockDeviceUSBHost0HubPort5,
    kBlockDeviceUSBHost0HubPort6,
    kBlockDeviceUSBHost0HubPort7,
    kBlockDeviceLocationCount
};

// The location's name ("EMMC"); "UNKNOWN" (after an assertion) outside the table.
String BlockDeviceLocationToString(int location);
// The whole device's node ("/dev/mmcblk1"); false (text empty) when the link does not resolve.
bool GetBlockDeviceNode(int location, String& node);
// The partition nodes behind the location, in the directory's order; false when no link of the
// location exists (a disk without partitions gives true and an empty list).
bool GetBlockDevicePartitions(int location, StringArray& partitions);
// "mount -t <type> <device> <mountPoint>"; true for exit status 0. Refused off the board.
bool MountDevice(const String& device, const String& fileSystemType, const String& mountPoint);
bool UnmountDevice(const String& device);
bool UnmountPath(const String& mountPoint);
// Unmounts every partition of the location; true only when each came loose.
bool UnmountBlockDevice(int location);
// Mounts the first partition at "/media/vk20-internal/mountpoint", trying exfat, ntfs, ext4.
bool MountFirstPartition(int location, String& mountPoint);

} // namespace VK20
} // namespace QZ
