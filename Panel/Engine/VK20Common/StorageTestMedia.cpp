/*
 * Supplies each medium's FindDevice and the search helpers they share. Searches poll through
 * PollWait until a partition list or an sdX disk node appears or five seconds pass. USB-attached
 * media first make sure the USB multiplexer reads internal, find the disk node by hub port or
 * by-path link, and then list its numbered partitions. SD media may switch the SD multiplexer
 * before asking for the SD controller's partitions. Each FindDevice clears its outputs and, on
 * success, gives a mount point under /media/productiontest and an ordered list of file-system
 * types for MountDevice to try.
 */
#include "Panel/Engine/VK20Common/StorageTestMedia.h"

#include "Panel/Engine/VK20Common/HardwareTestCalls.h"
#include "Panel/Engine/VK20Common/Platform/BoardRoot.h"
#include "Panel/Engine/VK20Common/Platform/CommandLauncher.h"
#include "Panel/Engine/VK20Common/Platform/VK20Device.h"
#include "Panel/Engine/VK20Common/Platform/VK20SDMux.h"
#include "Panel/Engine/VK20Common/Platform/VK20USBMux.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace QZ {
namespace VK20 {
namespace {

constexpr const char* kMediaBase = "/media/productiontest";
constexpr std::uint32_t kSearchTimeoutMs = 5000;
constexpr std::uint32_t kPollMs = 50;
constexpr const char* kListDisks[] = {"ls -al /sys/block/sd*", "ls -al /dev/sd*"};
constexpr const char* kListByPath = "ls -al /dev/disk/by-path/*";
constexpr const char* kKernelLogScan = "dmesg | grep -e \"\\-84\" -e \"\\-110\" -e \"\\-115\" -e \"CRC\" | grep -e \"mmc\"";

// Counts every LStorageTestUSB created, so each gets its own mount point usb1, usb2 and so on. It
// is atomic, so objects created on different threads still get distinct numbers.
std::atomic<std::int32_t> gUSBTestCount{0};

bool BoardPathExists(const std::string& boardPath)
{
    struct stat info {};
    return stat(BoardPath(boardPath).c_str(), &info) == 0;
}

bool ReadLink(const std::string& boardPath, std::string& target)
{
    char buffer[256];
    // Reads up to 255 bytes of the link target. readlink adds no terminator, so the returned
    // length builds the string, and an empty result counts as failure.
    const ssize_t length = readlink(BoardPath(boardPath).c_str(), buffer, sizeof buffer - 1);
    if (length <= 0)
        return false;
    target.assign(buffer, static_cast<size_t>(length));
    return true;
}

// Appends to the list, so callers clear it first, as ClearOut does.
void SetList(StringArray& list, std::initializer_list<const char*> items)
{
    for (const char* item : items)
        list.Add(String(item));
}

std::int32_t PollWait(LThreadedTest& test, std::uint32_t timeoutMs, const std::function<bool()>& condition)
{
    // The condition is checked once before any sleep, so a device that is already there costs no
    // wait. Each round sleeps one poll interval and logs the time left about once a second. With
    // 5000 ms that is at most 100 sleeps and 101 checks.
    bool met = condition();
    std::int64_t remaining = timeoutMs;
    std::uint32_t progress = 0;
    while (!met && remaining > 0) {
        GetHardwareTestCalls().Sleep(test, std::uint64_t{kPollMs} * 1000u);
        remaining -= kPollMs;
        progress += kPollMs;
        if (progress >= 1000) {
            test.LogMessage(String::Format("Time left to wait: %f seconds", static_cast<double>(remaining) / 1000.0));
            progress = 0;
        }
        met = condition();
    }
    return met ? 0 : -1;
}

// Switches the USB multiplexer to internal when it reads external; -1 when that fails.
std::int32_t USBMuxToInternal(LThreadedTest& test)
{
    // A state text that is neither position already fails inside GetUSBMuxState, so only a
    // readable internal state passes untouched.
    int state = 0;
    if (!GetUSBMuxState(state)) {
        test.LogMessage("Failed to get USB mux state");
        return -1;
    }
    if (state == kUSBMuxExternal) {
        test.LogMessage("Switching USB mux to internal state");
        if (!SetUSBMuxState(kUSBMuxInternal)) {
            test.LogMessage("Failed to switch USB mux");
            return -1;
        }
        test.LogMessage("USB mux switched to sucessfully");
    }
    return 0;
}

// After a disk node was found: a pause for the kernel, then its numbered partitions.
std::int32_t ListNumberedPartitions(LThreadedTest& test, const String& node, StringArray& partitions)
{
    test.LogMessage(String::Format("Found device node %s", node.GetCString()));
    // The pause comes before the listing. The partitions are whichever of node0 through node255
    // exist, for example /dev/sda1 and /dev/sda2 for node /dev/sda.
    GetHardwareTestCalls().Sleep(test, 1000000u);
    partitions.Clear();
    for (int i = 0; i <= 255; ++i) {
        const String partition = String::Format("%s%d", node.GetCString(), i);
        if (BoardPathExists(partition.GetCString()))
            partitions.Add(partition);
    }
    return partitions.GetCount() == 0 ? -1 : 0;
}

// The SD controller's partitions, with the SD multiplexer switched to state first (-1: left alone).
std::int32_t SDSearch(LThreadedTest& test, std::int32_t state, StringArray& partitions)
{
    // A negative state leaves the SD multiplexer as it is. A board where IsSDMuxAvailable is false
    // skips the switch and only searches, and a switch is made only when the current state
    // differs.
    if (state >= 0) {
        String text;
        SDMuxStateToString(state, text);
        if (IsSDMuxAvailable()) {
            int current = 0;
            if (!GetSDMuxState(current)) {
                test.LogMessage("Failed to obtain current SD Mux state");
                return -1;
            }
            if (current != state) {
                test.LogMessage(String::Format("Switching SD mux to %s state", text.GetCString()));
                if (!SetSDMuxState(state)) {
                    test.LogMessage(String::Format("Failed to switch SD mux to %s state", text.GetCString()));
                    return -1;
                }
                test.LogMessage(String::Format("SD mux switched to %s state sucessfully", text.GetCString()));
            }
        }
    }
    test.LogMessage("Looking for partition block device");
    StringArray found;
    if (WaitForPartitions(test, kBlockDeviceSDController, kSearchTimeoutMs, found) != 0) {
        test.LogMessage("Could not find partition block devices");
        return -1;
    }
    for (std::uint32_t i = 0; i < found.GetCount(); ++i)
        test.LogMessage(String::Format("Found partition block device: %s", found.GetAt(i).GetCString()));
    partitions = found;
    return partitions.GetCount() == 0 ? -1 : 0;
}

void ClearOut(StringArray& partitions, String& mountPoint, StringArray& fileSystems)
{
    partitions.Clear();
    mountPoint.Empty();
    fileSystems.Clear();
}

bool IsModelWithUSBCardReader()
{
    const int model = GetDeviceModel();
    // These three models are searched on USB hub port 3 by LStorageTestExternalSD; all other
    // models go through SDSearch with the multiplexer set to external.
    return model == kModelPEL3 || model == kModelPEL6 || model == kModelPOM7;
}

} // namespace

std::int32_t WaitForPartitions(LThreadedTest& test, int location, std::uint32_t timeoutMs, StringArray& partitions)
{
    // Succeeds only once the query reports true and at least one partition.
    return PollWait(test, timeoutMs, [&] {
        return GetBlockDevicePartitions(location, partitions) && partitions.GetCount() > 0;
    });
}

std::int32_t WaitForDiskNodeOnHubPorts(LThreadedTest& test, const Array<std::uint32_t>& ports, String& node,
    std::uint32_t timeoutMs)
{
    return PollWait(test, timeoutMs, [&] { return FindDiskNodeOnHubPorts(ports, node) == 0; });
}

std::int32_t WaitForDiskNodeByDiskPath(LThreadedTest& test, const String& diskPath, String& node,
    std::uint32_t timeoutMs)
{
    return PollWait(test, timeoutMs, [&] { return FindDiskNodeByDiskPath(diskPath, node) == 0; });
}

std::int32_t FindDiskNodeOnHubPorts(const Array<std::uint32_t>& ports, String& node)
{
    // Checks /sys/block/sda through sdz in order and takes the first one whose link target has a
    // hub marker followed by one of the listed ports. "3-1/3-1." is looked for first and
    // "2-1/2-1." only when it is absent. The port is the number right after the 8-character
    // marker, so ".../3-1/3-1.4/..." gives port 4.
    for (char c = 'a'; c <= 'z'; ++c) {
        const std::string name = std::string("sd") + c;
        std::string target;
        if (!BoardPathExists("/sys/block/" + name) || !ReadLink("/sys/block/" + name, target))
            continue;
        size_t marker = target.find("3-1/3-1.");
        if (marker == std::string::npos)
            marker = target.find("2-1/2-1.");
        int port = -1;
        if (marker == std::string::npos || std::sscanf(target.c_str() + marker + 8, "%d", &port) != 1)
            continue;
        for (std::uint32_t i = 0; i < ports.GetCount(); ++i) {
            // port >= 0 stops a negative parsed number from matching a large port value after the
            // cast.
            if (static_cast<std::uint32_t>(port) == ports.GetAt(i) && port >= 0) {
                node = ("/dev/" + name).c_str();
                return 0;
            }
        }
    }
    return -1;
}

std::int32_t FindDiskNodeByDiskPath(const String& diskPath, String& node)
{
    // The by-path link is the same for every letter; the loop only picks the sdX name that ends
    // the link target, so a target of "../../sdb" gives /dev/sdb.
    const std::string link = std::string("/dev/disk/by-path/") + diskPath.GetCString();
    for (char c = 'a'; c <= 'z'; ++c) {
        const std::string name = std::string("sd") + c;
        std::string target;
        if (!BoardPathExists(link) || !ReadLink(link, target))
            continue;
        if (target.size() >= 3 && target.compare(target.size() - 3, 3, name) == 0) {
            node = ("/dev/" + name).c_str();
            return 0;
        }
    }
    return -1;
}

void LStorageTest::LogCommandOutput(const String& command)
{
    LogMessage(String::Format("Executing command: %s", command.GetCString()));
    ICommandLauncher::OpenStatus status = ICommandLauncher::OpenStatus::Ok;
    int error = 0;
    std::unique_ptr<ICommandStream> stream = GetCommandLauncher().OpenShell(command.GetCString(), status, error);
    if (!stream || status != ICommandLauncher::OpenStatus::Ok) {
        LogMessage(String::Format("Failed to open pipe for command \"%s\"", command.GetCString()));
        return;
    }
    std::string pending;
    for (;;) {
        std::string piece;
        // Reads pieces of up to 127 bytes, sleeping and retrying when no data is ready yet; any
        // other status besides a piece ends the loop. Each complete line is logged without its
        // newline, and text after the last newline is never logged.
        const ICommandStream::ReadStatus read = stream->ReadPiece(piece, 127, error);
        if (read == ICommandStream::ReadStatus::WouldBlock) {
            GetHardwareTestCalls().Sleep(*this, 20000u);
            continue;
        }
        if (read != ICommandStream::ReadStatus::Piece)
            break;
        pending += piece;
        for (size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            LogMessage(String(pending.substr(0, end).c_str()));
            pending.erase(0, end + 1);
        }
    }
    stream->Close();
}

std::int32_t LStorageTest::FindPartitionsOnHubPorts(const Array<std::uint32_t>& ports, StringArray& partitions)
{
    partitions.Clear();
    // The USB multiplexer must read internal before the search; if that fails, the search does not
    // start.
    if (USBMuxToInternal(*this) != 0)
        return -1;
    String text("{");
    // Formats the ports as a set, so ports 3 and 4 are logged as "{3, 4}".
    for (std::uint32_t i = 0; i < ports.GetCount(); ++i)
        text.Append(String::Format(i == 0 ? "%d" : ", %d", ports.GetAt(i)));
    text.Append("}");
    LogMessage(String::Format("Looking for block device attached to USB hub ports %s", text.GetCString()));
    String node;
    if (WaitForDiskNodeOnHubPorts(*this, ports, node, kSearchTimeoutMs) != 0) {
        LogMessage(String::Format("Device node didn't appear in %f seconds", 5.0));
        return -1;
    }
    return ListNumberedPartitions(*this, node, partitions);
}

std::int32_t LStorageTest::FindPartitionsByDiskPath(const String& diskPath, StringArray& partitions)
{
    partitions.Clear();
    if (USBMuxToInternal(*this) != 0)
        return -1;
    LogMessage(String::Format("Looking for block device with disk path: %s", diskPath.GetCString()));
    String node;
    if (WaitForDiskNodeByDiskPath(*this, diskPath, node, kSearchTimeoutMs) != 0) {
        LogMessage(String::Format("Device node didn't appear in %f seconds", 5.0));
        return -1;
    }
    return ListNumberedPartitions(*this, node, partitions);
}

RCPtr<LStorageTestInternalFlash> LStorageTestInternalFlash::Create()
{
    return RCPtr<LStorageTestInternalFlash>(new LStorageTestInternalFlash());
}

std::int32_t LStorageTestInternalFlash::FindDevice(StringArray& partitions, String& mountPoint, StringArray& fileSystems)
{
    ClearOut(partitions, mountPoint, fileSystems);
    constexpr const char* kClockFile = "/sys/kernel/debug/clk/emmc_sample/clk_rate";
    LogMessage(String::Format("Reading eMMC clock from %s", kClockFile));
    String clock;
    // The clock rate is only logged; a failed read does not fail the step.
    if (ReadFileToString(kClockFile, clock)) {
        LogMessage(String::Format("eMMC clock: %s", clock.GetCString()));
        LogMessage("Clock close to 150MHz indicates HS200 mode of operation");
    } else {
        LogMessage("Failed to read eMMC clock");
    }
    // FindDevice returns 0 here whatever the query gives. With no partitions, MountDevice's loop
    // does not run and it returns -1.
    GetBlockDevicePartitions(kBlockDeviceEMMC, partitions);
    mountPoint = String(kMediaBase) + "/internalflash";
    return 0;
}

RCPtr<LStorageTestSATA> LStorageTestSATA::Create() { return RCPtr<LStorageTestSATA>(new LStorageTestSATA()); }

std::int32_t LStorageTestSATA::FindDevice(StringArray& partitions, String& mountPoint, StringArray& fileSystems)
{
    ClearOut(partitions, mountPoint, fileSystems);
    Array<std::uint32_t> ports;
    // The SATA medium is looked for on hub port 4 only. The disk listings go into the log whether
    // or not the search succeeded.
    ports.Add(4u);
    const std::int32_t r = FindPartitionsOnHubPorts(ports, partitions);
    if (r == 0) {
        mountPoint = String(kMediaBase) + "/sata";
        SetList(fileSystems, {"exfat", "ntfs-3g", "vfat", "ext4"});
    }
    for (const char* command : kListDisks)
        LogCommandOutput(command);
    return r;
}

LStorageTestUSB::LStorageTestUSB(const String& diskPath)
    : mDiskPath(diskPath)
    , mIndex(++gUSBTestCount)
{
}

RCPtr<LStorageTestUSB> LStorageTestUSB::Create(const String& diskPath)
{
    return RCPtr<LStorageTestUSB>(new LStorageTestUSB(diskPath));
}

std::int32_t LStorageTestUSB::FindDevice(StringArray& partitions, String& mountPoint, StringArray& fileSystems)
{
    ClearOut(partitions, mountPoint, fileSystems);
    const std::int32_t r = FindPartitionsByDiskPath(mDiskPath, partitions);
    if (r == 0) {
        // Each USB medium mounts at its own directory, for example /media/productiontest/usb2 for
        // the second object created.
        mountPoint = String::Format("%s/usb%d", kMediaBase, mIndex);
        SetList(fileSystems, {"vfat", "exfat", "ntfs-3g", "ext4"});
    }
    for (const char* command : kListDisks)
        LogCommandOutput(command);
    return r;
}

RCPtr<LStorageTestExternalSD> LStorageTestExternalSD::Create()
{
    return RCPtr<LStorageTestExternalSD>(new LStorageTestExternalSD());
}

std::int32_t LStorageTestExternalSD::FindDevice(StringArray& partitions, String& mountPoint, StringArray& fileSystems)
{
    ClearOut(partitions, mountPoint, fileSystems);
    std::int32_t r = -1;
    if (IsModelWithUSBCardReader()) {
        Array<std::uint32_t> ports;
        ports.Add(3u);
        r = FindPartitionsOnHubPorts(ports, partitions);
    } else {
        r = SDSearch(*this, kSDMuxExternal, partitions);
    }
    if (r == 0) {
        mountPoint = String(kMediaBase) + "/externalsd";
        SetList(fileSystems, {"exfat", "vfat", "ntfs-3g", "ext4"});
    } else {
        // The by-path link listing goes into the log only when the search fails.
        LogCommandOutput(kListByPath);
    }
    return r;
}

namespace {

// The internal SD card and the SD interface: the kernel's MMC errors into the log, the SD search,
// then the card's mount point and types.
std::int32_t FindInternalCard(LStorageTest& test, std::int32_t sdMuxState, StringArray& partitions,
    String& mountPoint, StringArray& fileSystems)
{
    // The kernel-log scan runs before the search, and its output is logged whether or not the card
    // is found. The type list here has "ntfs" where the other media use "ntfs-3g".
    test.LogCommandOutput(kKernelLogScan);
    const std::int32_t r = SDSearch(test, sdMuxState, partitions);
    if (r == 0) {
        mountPoint = String(kMediaBase) + "/internalsd";
        SetList(fileSystems, {"vfat", "exfat", "ntfs", "ext4"});
    } else {
        test.LogCommandOutput(kListByPath);
    }
    return r;
}

} // namespace

RCPtr<LStorageTestInternalSD> LStorageTestInternalSD::Create()
{
    return RCPtr<LStorageTestInternalSD>(new LStorageTestInternalSD());
}

std::int32_t LStorageTestInternalSD::FindDevice(StringArray& partitions, String& mountPoint, StringArray& fileSystems)
{
    // The internal SD medium always asks for the multiplexer's internal state.
    // LStorageTestSDInterface instead passes the state it was created with, where a negative value
    // leaves the multiplexer alone.
    return FindInternalCard(*this, kSDMuxInternal, partitions, mountPoint, fileSystems);
}

LStorageTestSDInterface::LStorageTestSDInterface(std::int32_t sdMuxState)
    : mSDMuxState(sdMuxState)
{
}

RCPtr<LStorageTestSDInterface> LStorageTestSDInterface::Create(std::int32_t sdMuxState)
{
    return RCPtr<LStorageTestSDInterface>(new LStorageTestSDInterface(sdMuxState));
}

std::int32_t LStorageTestSDInterface::FindDevice(StringArray& partitions, String& mountPoint, StringArray& fileSystems)
{
    return FindInternalCard(*this, mSDMuxState, partitions, mountPoint, fileSystems);
}

} // namespace VK20
} // namespace QZ
