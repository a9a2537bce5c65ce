/*
 * Finds and mounts the board's storage by where it is plugged in. Each BlockDeviceLocation indexes
 * kLocations, whose link prefix picks entries in /dev/disk/by-path. Those links are resolved with
 * realpath on the host side of the board root and given back as board paths. Mount and umount
 * lines are built with each argument as one shell word and run through the command launcher only
 * after MayRunBoardCommand allows the line. MountFirstPartition joins these steps: list
 * partitions, unmount the first, make sure the fixed mount point is a folder, then try each file
 * system type.
 */
#include "Panel/Engine/VK20Common/Platform/VK20BlockDevice.h"

#include "Panel/Engine/VK20Common/Platform/BoardRoot.h"
#include "Panel/Engine/VK20Common/Platform/CommandLauncher.h"
#include "Panel/Engine/VK20Common/Platform/ShellText.h"
#include "Panel/Engine/VK20Common/Platform/VK20Device.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/DebugTracer.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace QZ {
namespace VK20 {
namespace {

constexpr const char* kVK20BlockDeviceSourcePath = "Panel/Engine/VK20Common/Platform/VK20BlockDevice";
// Passed to LogAssertion with the source path when a location falls outside the table.
constexpr int kLineUnknownLocation = 61;

constexpr const char* kByPath = "/dev/disk/by-path";
constexpr const char* kInternalMountPoint = "/media/vk20-internal/mountpoint";
// Tried in this order; the first type that mounts wins.
const char* const kFileSystemsToTry[] = {"exfat", "ntfs", "ext4"};

struct LocationInfo
{
    const char* name;
    const char* linkPrefix;
};

// Indexed by BlockDeviceLocation, so the entries must stay in the enum's order; the array's size
// is the enum's count.
const LocationInfo kLocations[kBlockDeviceLocationCount] = {
    {"SDController", "platform-ff0c0000.dwmmc"},
    {"EMMC", "platform-ff0f0000.dwmmc"},
    {"USBHost0Directly", "platform-ff500000.usb-usb-0:1:1"},
    {"USBHost0HubPort0", "platform-ff500000.usb-usb-0:1.0"},
    {"USBHost0HubPort1", "platform-ff500000.usb-usb-0:1.1"},
    {"USBHost0HubPort2", "platform-ff500000.usb-usb-0:1.2"},
    {"USBHost0HubPort3", "platform-ff500000.usb-usb-0:1.3"},
    {"USBHost0HubPort4", "platform-ff500000.usb-usb-0:1.4"},
    {"USBHost0HubPort5", "platform-ff500000.usb-usb-0:1.5"},
    {"USBHost0HubPort6", "platform-ff500000.usb-usb-0:1.6"},
    {"USBHost0HubPort7", "platform-ff500000.usb-usb-0:1.7"},
};

// realpath of a board path, as a board path.
bool ResolveBoardPath(const std::string& boardPath, String& resolved)
{
    // Fails when the link or what it points to is missing, leaving resolved as it was.
    char buffer[PATH_MAX];
    if (realpath(BoardPath(boardPath).c_str(), buffer) == nullptr)
        return false;
    resolved = FromBoardPath(buffer).c_str();
    return true;
}

// Text as one word of a mount or umount line (device nodes and mount points come from the kernel
// and our own constants today; a name with a blank or a quote must still stay one word).
std::string Word(const String& text) { return ShellWordFor(text.GetCString()); }

// Runs a mount or umount line through the shell; refused (-1) off the board.
int RunTool(const String& commandLine)
{
    // Callers treat any non-zero status as failure, including -1 for a refused line.
    if (!MayRunBoardCommand(commandLine.GetCString()))
        return -1;
    return GetCommandLauncher().System(commandLine.GetCString());
}

} // namespace

String BlockDeviceLocationToString(int location)
{
    if (location < 0 || location >= kBlockDeviceLocationCount) {
        LogAssertion(kVK20BlockDeviceSourcePath, kLineUnknownLocation);
        return "UNKNOWN";
    }
    return kLocations[location].name;
}

bool GetBlockDeviceNode(int location, String& node)
{
    // Emptied first so a failed lookup leaves no stale text.
    node.Empty();
    if (location < 0 || location >= kBlockDeviceLocationCount)
        return false;
    // The whole device's link is named by the prefix alone, with no partition suffix.
    return ResolveBoardPath(std::string(kByPath) + "/" + kLocations[location].linkPrefix, node);
}

bool GetBlockDevicePartitions(int location, StringArray& partitions)
{
    partitions.Clear();
    if (location < 0 || location >= kBlockDeviceLocationCount)
        return false;
    StringArray links;
    // No link with the location's prefix means nothing is found there, so the result is false.
    if (!ListDirectory(kByPath, true, false, kLocations[location].linkPrefix, links) || links.GetCount() == 0)
        return false;
    for (std::uint32_t i = 0; i < links.GetCount(); ++i) {
        const String& link = links.GetAt(i);
        // Only links whose name holds "part" are partitions, so the whole device's link is
        // skipped. A partition link that does not resolve is left out without failing the call.
        if (link.Find("part") < 0)
            continue;
        String node;
        if (ResolveBoardPath(link.GetCString(), node))
            partitions.Append(node);
    }
    return true;
}

bool MountDevice(const String& device, const String& fileSystemType, const String& mountPoint)
{
    int status = RunTool(String::Format("mount -t %s %s %s", Word(fileSystemType).c_str(), Word(device).c_str(),
        Word(mountPoint).c_str()));
    String message = status == 0
        ? String::Format("Device mounted: device=%s, mountPoint=%s, fsType=%s", device.GetCString(),
            mountPoint.GetCString(), fileSystemType.GetCString())
        : String::Format("Failed to mount device: device=%s, mountPoinrt=%s, fsType=%s, ret=%d",
            device.GetCString(), mountPoint.GetCString(), fileSystemType.GetCString(), status);
    gDebugTracer.TraceLine(-1, "%s", message.GetCString());
    return status == 0;
}

bool UnmountDevice(const String& device)
{
    gDebugTracer.TraceLine(-1, "Unmounting device %s", device.GetCString());
    int status = RunTool(String::Format("umount %s", Word(device).c_str()));
    if (status == 0)
        gDebugTracer.TraceLine(-1, "Device unmounted: %s", device.GetCString());
    else
        gDebugTracer.TraceLine(-1, "Failed to unmount device: %d", status);
    return status == 0;
}

bool UnmountPath(const String& mountPoint)
{
    gDebugTracer.TraceLine(-1, "Unmounting path %s", mountPoint.GetCString());
    int status = RunTool(String::Format("umount %s", Word(mountPoint).c_str()));
    if (status == 0)
        gDebugTracer.TraceLine(-1, "Path unmounted: %s", mountPoint.GetCString());
    else
        gDebugTracer.TraceLine(-1, "Failed to unmount path: %d", status);
    return status == 0;
}

bool UnmountBlockDevice(int location)
{
    StringArray partitions;
    if (!GetBlockDevicePartitions(location, partitions))
        return false;
    bool allUnmounted = true;
    // Every partition is tried even after one fails. A location with no links gives false; one
    // with no partitions gives true.
    for (std::uint32_t i = 0; i < partitions.GetCount(); ++i) {
        if (!UnmountDevice(partitions.GetAt(i)))
            allUnmounted = false;
    }
    return allUnmounted;
}

bool MountFirstPartition(int location, String& mountPoint)
{
    StringArray partitions;
    // The result is not needed here: an empty list covers both no link and no partition.
    GetBlockDevicePartitions(location, partitions);
    if (partitions.GetCount() == 0) {
        gDebugTracer.TraceLine(-1, "ERROR: No partitions on block device connected to %s",
            BlockDeviceLocationToString(location).GetCString());
        return false;
    }
    const String node = partitions.GetAt(0);
    // The result is ignored, so failing to unmount (as for a partition that was not mounted) does
    // not stop the mount.
    UnmountDevice(node);

    const std::string hostMountPoint = BoardPath(kInternalMountPoint);
    struct stat info;
    // A missing mount point is made only where the board may be changed, and EEXIST from a folder
    // made meanwhile is accepted. The mode 0777 is narrowed by the process umask.
    if (stat(hostMountPoint.c_str(), &info) != 0) {
        if (!MayChangeBoard(kInternalMountPoint)
            || (mkdir(hostMountPoint.c_str(), 0777) != 0 && errno != EEXIST)) {
            gDebugTracer.TraceLine(-1, "ERROR: Failed to create mount point %s", kInternalMountPoint);
            return false;
        }
    } else if (!S_ISDIR(info.st_mode)) {
        gDebugTracer.TraceLine(-1, "ERROR: Mount point %s is a file", kInternalMountPoint);
        return false;
    }

    gDebugTracer.TraceLine(-1, "Trying to mount first partition \"%s\"", node.GetCString());
    for (const char* type : kFileSystemsToTry) {
        if (MountDevice(node, type, kInternalMountPoint)) {
            gDebugTracer.TraceLine(-1, "Partition mounted: mountPoint=\"%s\", fsType=\"%s\"", kInternalMountPoint, type);
            // mountPoint is set only on success; on failure it keeps the caller's value.
            mountPoint = kInternalMountPoint;
            return true;
        }
    }
    gDebugTracer.TraceLine(-1, "ERROR: Failed to mount partition: mountPoint=\"%s\"", kInternalMountPoint);
    return false;
}

} // namespace VK20
} // namespace QZ
