#pragma once
// The seam through which the board's hardware tests wait, read the clock and ask the system about
// memory, file systems and the fan's tachometer. On the board these are the real calls; tests
// install fakes so that seconds of waiting take no time, memory is never taken from the host and
// the tachometer plays a scripted signal.

#include "QZFramework/Utilities/Storage/Allocator.h"

#include <cstdint>
#include <string>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <time.h>

namespace QZ {

class LThreadedTest;

namespace VK20 {

class GPIOPin;

class IHardwareTestCalls
{
public:
    virtual ~IHardwareTestCalls() = default;
    // The monotonic clock.
    virtual timespec MonotonicNow() = 0;
    // Blocks the test's worker thread; whole milliseconds go through the test's own Sleep.
    virtual void Sleep(LThreadedTest& test, std::uint64_t microseconds) = 0;
    // As sysinfo(2) and statvfs(3): 0 or -1.
    virtual int SysInfo(struct sysinfo& info) = 0;
    virtual int StatVfs(const std::string& path, struct statvfs& stats) = 0;
    // The level of the fan's tachometer pin; a failed read counts as low.
    virtual bool ReadTachometerLevel(GPIOPin& pin) = 0;
    // The allocator of the RAM test's blocks (the system's refuses more than 64 MiB a block off
    // the board, so the test never takes the host's memory).
    virtual IAllocator& RAMAllocator() = 0;
    // Called after the RAM test has filled its block with a pattern and before it reads it back:
    // where a simulated memory plays a cell that does not keep what was written. Nothing on the
    // board.
    virtual void RAMBlockWritten(unsigned char* /*block*/, std::uint32_t /*size*/) {}
};

// The calls in use: the system's unless others were installed.
IHardwareTestCalls& GetHardwareTestCalls();
// Installs calls (not owned; they must outlive their use), or the system's again with nullptr.
void SetHardwareTestCalls(IHardwareTestCalls* calls);

// Allocator getter of the RAM test's buffers: the installed calls' allocator.
IAllocator& GetRAMTestAllocator() noexcept;

// Whole seconds and nanoseconds from one monotonic reading to another, in seconds.
double ElapsedSeconds(const timespec& start, const timespec& end);

} // namespace VK20
} // namespace QZ
