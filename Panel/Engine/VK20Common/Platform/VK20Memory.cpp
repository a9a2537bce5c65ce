/*
 * Reports the sizes of the board's RAM and eMMC, and holds small byte-array and IPv4 text helpers
 * used by the MAC-address and network code. RAM size comes straight from the device-call layer.
 * The eMMC size comes from looking up the eMMC block-device node, opening it read-only under
 * BoardPath, and asking the kernel for its length. All system calls go through the object
 * GetDeviceCalls returns.
 */
#include "Panel/Engine/VK20Common/Platform/VK20Memory.h"

#include "Panel/Engine/VK20Common/Platform/BoardRoot.h"
#include "Panel/Engine/VK20Common/Platform/DeviceCalls.h"
#include "Panel/Engine/VK20Common/Platform/VK20BlockDevice.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/DebugTracer.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <unistd.h>

namespace QZ {
namespace VK20 {
namespace {

constexpr const char* kVK20MemorySourcePath = "Panel/Engine/VK20Common/Platform/VK20Memory";
// Passed to LogAssertion together with the source path when GetMemorySize gets a type outside
// MemoryType.
constexpr int kLineUnknownMemoryType = 34;

} // namespace

bool GetMemorySize(int type, std::uint64_t& size)
{
    switch (type) {
    case kMemoryRAM:
        return GetRAMSize(size);
    case kMemoryEMMC:
        return GetEMMCSize(size);
    default:
        LogAssertion(kVK20MemorySourcePath, kLineUnknownMemoryType);
        return false;
    }
}

bool GetRAMSize(std::uint64_t& size)
{
    size = GetDeviceCalls().PhysicalMemoryBytes();
    return true;
}

bool GetEMMCSize(std::uint64_t& size)
{
    String node;
    if (!GetBlockDeviceNode(kBlockDeviceEMMC, node))
        return false;
    IDeviceCalls& calls = GetDeviceCalls();
    int fd = calls.Open(BoardPath(node.GetCString()), O_RDONLY);
    if (fd < 0) {
        gDebugTracer.TraceLine(-1, "Failed to open EMMC block device %s", node.GetCString());
        return false;
    }
    // BLKGETSIZE64 writes the device length in bytes into size. The descriptor is closed whether
    // or not the ioctl worked.
    bool ok = calls.Ioctl(fd, BLKGETSIZE64, &size) >= 0;
    if (!ok)
        gDebugTracer.TraceLine(-1, "Failed to do BLKGETSIZE64 ioctl on EMMC block device: errno=%d", errno);
    calls.Close(fd);
    return ok;
}

bool IsAllZero(const Array<unsigned char>& bytes)
{
    // An empty array counts as all zero and returns true.
    for (std::uint32_t i = 0; i < bytes.GetCount(); ++i) {
        if (bytes.GetAt(i) != 0)
            return false;
    }
    return true;
}

bool AreEqual(const Array<unsigned char>& a, const Array<unsigned char>& b)
{
    // Arrays of different length differ, and two empty arrays are equal.
    if (a.GetCount() != b.GetCount())
        return false;
    for (std::uint32_t i = 0; i < a.GetCount(); ++i) {
        if (a.GetAt(i) != b.GetAt(i))
            return false;
    }
    return true;
}

String FormatIPv4Address(std::uint32_t address)
{
    return String::Format("%d.%d.%d.%d", static_cast<int>(address & 0xFF), static_cast<int>((address >> 8) & 0xFF),
        static_cast<int>((address >> 16) & 0xFF), static_cast<int>((address >> 24) & 0xFF));
}

} // namespace VK20
} // namespace QZ
