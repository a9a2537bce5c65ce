/*
 * Reads the USB hub's per-port status over I2C bus 1 and caches it in the USBHubStatus singleton
 * under its mutex. Read loads i2c-dev, opens the bus, sends two command writes and then a combined
 * address write and read, each step running only if the one before worked. The device is closed on
 * every path, and mValid records the outcome. GetPortStatus serves the cached bytes only while
 * mValid is set, and the two text functions format port roles and status bits for logs.
 */
#include "Panel/Engine/VK20Common/Platform/VK20USBHub.h"

#include "Panel/Engine/VK20Common/Platform/BoardRoot.h"
#include "Panel/Engine/VK20Common/Platform/CommandLauncher.h"
#include "Panel/Engine/VK20Common/Platform/DeviceCalls.h"
#include "QZFramework/ObjectBase/DebugTracer.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>

namespace QZ {
namespace VK20 {
namespace {

constexpr const char* kI2CDevice = "/dev/i2c-1";
constexpr std::uint16_t kHubAddress = 0x2D;

// Not const because i2c_msg takes a non-const byte pointer.
unsigned char kGetPortDeviceStatus[] = {0x00, 0x00, 0x03, 0x80, 0x00, 0xFF};
unsigned char kExtendedStatus[] = {0x99, 0x3E, 0x00};
unsigned char kReadAddress[] = {0x00, 0x00};
constexpr int kReplyLength = 16;
constexpr int kReplyPortOffset = 4;
// Ports 5 to 7 have no USB 3 lines: their USB 3 bits mean nothing.
constexpr std::uint32_t kUSB3Bits = 0x01 | 0x10;

struct StateBit
{
    std::uint32_t bit;
    const char* text;
};
const StateBit kStateBits[] = {
    {0x01, "USB3Connected "},
    {0x02, "USB2Connected "},
    {0x10, "USB3Suspended "},
    {0x20, "USB2Suspended "},
};

bool Transfer(IDeviceCalls& calls, int fd, i2c_msg* messages, int count)
{
    i2c_rdwr_ioctl_data data{messages, static_cast<__u32>(count)};
    if (calls.Ioctl(fd, I2C_RDWR, &data) < 0) {
        gDebugTracer.TraceLine(-1, "I2C_RDWR failed: errno=%d", errno);
        return false;
    }
    return true;
}

i2c_msg Write(unsigned char* bytes, int length)
{
    // Flags 0 make this a write of the given bytes to the hub address.
    return i2c_msg{kHubAddress, 0, static_cast<__u16>(length), bytes};
}

} // namespace

USBHubStatus& USBHubStatus::GetInstance()
{
    static USBHubStatus* instance = new USBHubStatus(); // never destroyed: tests' threads may outlive statics
    return *instance;
}

bool USBHubStatus::Read()
{
    std::lock_guard<std::mutex> guard(mLock);
    bool ok = true;

    gDebugTracer.TraceLine(-1, "Loading i2c-dev module");
    // The read is abandoned before touching the bus if running the command is not allowed or
    // System reports a failure to run it.
    if (!MayRunBoardCommand("modprobe i2c-dev") || GetCommandLauncher().System("modprobe i2c-dev") < 0) {
        gDebugTracer.TraceLine(-1, "Failed to load i2c-dev module: errno=%d", errno);
        ok = false;
    }

    IDeviceCalls& calls = GetDeviceCalls();
    int fd = -1;
    if (ok) {
        gDebugTracer.TraceLine(-1, "Opening i2c-1 device");
        fd = calls.Open(BoardPath(kI2CDevice), O_RDWR);
        if (fd < 0) {
            gDebugTracer.TraceLine(-1, "Failed to open i2c device: errno=%d", errno);
            ok = false;
        }
    }
    unsigned char reply[kReplyLength] = {};
    if (ok) {
        gDebugTracer.TraceLine(-1, "Writing \"Get Port Device Status\" command");
        i2c_msg command = Write(kGetPortDeviceStatus, sizeof kGetPortDeviceStatus);
        ok = Transfer(calls, fd, &command, 1);
    }
    if (ok) {
        gDebugTracer.TraceLine(-1, "Executing \"Extended Status\" Commands");
        i2c_msg command = Write(kExtendedStatus, sizeof kExtendedStatus);
        ok = Transfer(calls, fd, &command, 1);
    }
    if (ok) {
        gDebugTracer.TraceLine(-1, "Reading \"Get Port Device Status\" command result");
        // Both messages go in one I2C_RDWR call, so the read follows the address write within the
        // same transfer.
        i2c_msg messages[2] = {Write(kReadAddress, sizeof kReadAddress),
            i2c_msg{kHubAddress, I2C_M_RD, kReplyLength, reply}};
        ok = Transfer(calls, fd, messages, 2);
    }
    if (ok) {
        for (int i = 0; i < kReplyLength; ++i)
            gDebugTracer.TraceLine(-1, "Received byte #%02X: 0x%02x", i, reply[i]);
        // Port n takes reply byte 4 + n, so ports 0 to 7 use bytes 4 to 11 of the 16.
        for (std::uint32_t port = 0; port < kPortCount; ++port)
            mPortStates[port] = reply[kReplyPortOffset + port];
        for (std::uint32_t port = 5; port < kPortCount; ++port)
            mPortStates[port] &= ~kUSB3Bits;
    }
    if (fd >= 0)
        calls.Close(fd);
    // Set on failure too, so states from an earlier successful read are refused from then on.
    mValid = ok;
    return ok;
}

bool USBHubStatus::GetPortStatus(std::uint32_t port, std::uint32_t& status)
{
    std::lock_guard<std::mutex> guard(mLock);
    if (!mValid || port >= kPortCount)
        return false;
    status = mPortStates[port];
    return true;
}

void USBHubPortRoleToString(String& text, std::uint32_t port)
{
    text = port == 0 ? "upstream" : port < USBHubStatus::kPortCount ? "downstream" : "UNKNOWN";
}

void USBHubPortStatusToString(String& text, std::uint32_t status)
{
    if (status == 0) {
        text = "Disconnected";
        return;
    }
    text.Empty();
    // Bits missing from the table are ignored: status 0x22 gives "USB2Connected USB2Suspended ",
    // while 0x04 gives empty text, not "Disconnected".
    for (const StateBit& b : kStateBits) {
        if ((status & b.bit) != 0)
            text.Append(b.text);
    }
}

} // namespace VK20
} // namespace QZ
