#pragma once
// The board's devices for the program on a PC, at the device-call seam: the USB hub on the I2C bus
// (its status read answering the ports' connection states), the real-time clock, the framebuffer
// as memory and the eMMC's size. The calls never reach the host's device nodes. Installs itself
// for its lifetime.

#include "Simulation/Board/FakeDeviceCalls.h"
#include "Simulation/Board/FakeUSBHub.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>

namespace QZSim {

class SimulatedBoard;

// The board's real-time clock, kept in memory: it runs on with the monotonic clock from what it
// was last set to (at first the host's time of day, read only), and refuses what the kernel's
// clock driver refuses (a day the month does not have, a month or time out of range, a year
// before 1970).
class SimulatedRTC
{
public:
    SimulatedRTC();
    // The ioctl answer of the clock device: RTC_RD_TIME and RTC_SET_TIME.
    int Answer(unsigned long request, void* argument);
    // The clock's current time, in seconds since 1970 (UTC).
    std::int64_t Now() const;
    // A clock chip that no longer answers: every ioctl fails with EIO until it answers again.
    void SetUnreadable(bool unreadable);

private:
    static std::int64_t MonotonicSeconds();

    mutable std::mutex mLock;
    std::int64_t mSetTo = 0;      // seconds since 1970 when set
    std::int64_t mSetAt = 0;      // the monotonic clock's seconds then
    bool mUnreadable = false;
};

struct BoardDevicesSettings
{
    // The connection state of each of the hub's ports (bit 0 USB 3, bit 1 USB 2): the upstream
    // port 0 and the downstream port 4 on USB 3.
    std::array<unsigned char, 8> hubPorts{0x01, 0, 0, 0, 0x01, 0, 0, 0};
    // The eMMC's size in bytes.
    std::uint64_t emmcBytes = std::uint64_t{7818182656};
};

class BoardDevices
{
public:
    BoardDevices(const SimulatedBoard& board, const BoardDevicesSettings& settings);
    ~BoardDevices();
    BoardDevices(const BoardDevices&) = delete;
    BoardDevices& operator=(const BoardDevices&) = delete;

    FakeDeviceCalls& Calls() { return mCalls; }
    FakeUSBHub& Hub() { return mHub; }
    // Changes what the hub answers while the program may be reading it (any thread): one port's
    // connection state, or every transfer failing.
    void SetHubPort(std::size_t port, unsigned char state);
    void SetHubFailing(bool failing);
    unsigned char HubPort(std::size_t port) const;
    SimulatedRTC& Clock() { return mClock; }
    // The panel's framebuffer (800 x 1280 pixels of 32 bits, line after line).
    const std::vector<unsigned char>& FrameBuffer();

private:
    const SimulatedBoard& mBoard;
    FakeDeviceCalls mCalls;
    mutable std::mutex mHubLock; // the hub's answers change while the program reads them
    FakeUSBHub mHub;
    SimulatedRTC mClock;
};

} // namespace QZSim
