/*
 * Provides the real calls the hardware tests use on the board: the monotonic clock, sleeps,
 * sysinfo, statvfs, the tachometer pin and an allocator that caps RAM-test blocks off the board.
 * GetHardwareTestCalls returns the calls installed through SetHardwareTestCalls, or this system
 * set when none is installed.
 */
#include "Panel/Engine/VK20Common/HardwareTestCalls.h"

#include "Panel/Engine/TestAppCommon/ThreadedTest.h"
#include "Panel/Engine/VK20Common/Platform/BoardRoot.h"
#include "Panel/Engine/VK20Common/Platform/VK20FrameBuffer.h"
#include "QZFramework/ObjectBase/DebugTracer.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace QZ {
namespace VK20 {
namespace {

// Off the board the RAM test must not take the host's memory: blocks above 64 MiB are refused
// there, so the test shrinks its request to a size the host does not notice.
class HostBoundedAllocator : public IAllocator
{
public:
    static constexpr std::size_t kHostLimit = std::size_t{64} << 20;

    void* Alloc(std::size_t size) override { return Allowed(size) ? GetSystemAllocator().Alloc(size) : nullptr; }
    void* AllocZeroed(std::size_t count, std::size_t size) override
    {
        return count == 0 || Allowed(count * size) ? GetSystemAllocator().AllocZeroed(count, size) : nullptr;
    }
    void* Realloc(void* block, std::size_t size) override
    {
        // A refused Realloc returns null without touching block, so the caller still holds the old
        // block.
        return Allowed(size) ? GetSystemAllocator().Realloc(block, size) : nullptr;
    }
    void Free(void* block) override { GetSystemAllocator().Free(block); }

private:
    // On the real board every size passes. Off it, 64 MiB (67108864 bytes) passes, while one byte
    // more is traced and refused with a null block.
    static bool Allowed(std::size_t size)
    {
        if (size <= kHostLimit || IsRealBoard())
            return true;
        gDebugTracer.TraceLine(-1, "RAM test: %zu bytes refused off the board", size);
        return false;
    }
};

class SystemHardwareTestCalls : public IHardwareTestCalls
{
public:
    timespec MonotonicNow() override
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return now;
    }
    void Sleep(LThreadedTest& test, std::uint64_t microseconds) override
    {
        // Whole milliseconds go through the test's own Sleep, so 2000 µs becomes 2 ms; 1500 µs is
        // not whole and blocks the thread directly.
        if (microseconds % 1000u == 0u) {
            test.Sleep(static_cast<std::uint32_t>(microseconds / 1000u));
            return;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
    }
    int SysInfo(struct sysinfo& info) override { return sysinfo(&info); }
    int StatVfs(const std::string& path, struct statvfs& stats) override { return statvfs(path.c_str(), &stats); }
    bool ReadTachometerLevel(GPIOPin& pin) override { return pin.GetValue(); }
    IAllocator& RAMAllocator() override { return mAllocator; }

private:
    HostBoundedAllocator mAllocator;
};

SystemHardwareTestCalls& SystemCalls()
{
    // Created on first use and never deleted, so it stays valid for callers that run during static
    // destruction.
    static SystemHardwareTestCalls* calls = new SystemHardwareTestCalls();
    return *calls;
}

// Atomic so that calls installed on one thread are seen by tests reading them on another.
std::atomic<IHardwareTestCalls*> gInstalled{nullptr};

} // namespace

IHardwareTestCalls& GetHardwareTestCalls()
{
    IHardwareTestCalls* installed = gInstalled.load();
    return installed != nullptr ? *installed : SystemCalls();
}

void SetHardwareTestCalls(IHardwareTestCalls* calls) { gInstalled.store(calls); }

IAllocator& GetRAMTestAllocator() noexcept { return GetHardwareTestCalls().RAMAllocator(); }

double ElapsedSeconds(const timespec& start, const timespec& end)
{
    long long seconds = static_cast<long long>(end.tv_sec) - start.tv_sec;
    long long nanoseconds = static_cast<long long>(end.tv_nsec) - start.tv_nsec;
    // Borrows a second when the nanoseconds go negative. From 1.9 s to 3.2 s gives 2 s and -0.7e9
    // ns, which becomes 1 s and 0.3e9 ns, so 1.3.
    if (nanoseconds < 0) {
        --seconds;
        nanoseconds += 1000000000LL;
    }
    return static_cast<double>(seconds) + static_cast<double>(nanoseconds) / 1000000000.0;
}

} // namespace VK20
} // namespace QZ
