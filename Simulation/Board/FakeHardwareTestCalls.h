#pragma once
// Stand-in for the hardware tests' calls: a monotonic clock that moves only when a test sleeps (so
// seconds of waiting take no time), a scripted tachometer, sysinfo and statvfs answers, and a RAM
// allocator with a limit whose large blocks are views of one small shared page run, so that a RAM
// test over hundreds of MiB runs without taking that memory from the host. Installs itself for its
// lifetime.

#include "Panel/Engine/VK20Common/HardwareTestCalls.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace QZSim {

// Blocks above 1 MiB are views of one shared 2 MiB run of pages: every 2 MiB of a block aliases
// the same bytes. Holds as memory for the RAM test's repeating patterns.
class AliasedAllocator : public QZ::IAllocator
{
public:
    AliasedAllocator();
    ~AliasedAllocator();
    AliasedAllocator(const AliasedAllocator&) = delete;
    AliasedAllocator& operator=(const AliasedAllocator&) = delete;

    // Requests above the limit fail (null).
    void SetLimit(std::uint64_t bytes) { mLimit = bytes; }
    // Sizes asked for, in order.
    std::vector<std::uint64_t> Requests() const;

    void* Alloc(std::size_t size) override;
    void* AllocZeroed(std::size_t count, std::size_t size) override;
    void* Realloc(void* block, std::size_t size) override;
    void Free(void* block) override;

private:
    static constexpr std::size_t kRun = 2u << 20;

    mutable std::mutex mLock;
    std::atomic<std::uint64_t> mLimit{UINT64_MAX};
    int mMemFd = -1;
    std::map<void*, std::size_t> mViews; // large blocks and their mapped sizes
    std::vector<std::uint64_t> mRequests;
};

class FakeHardwareTestCalls : public QZ::VK20::IHardwareTestCalls
{
public:
    FakeHardwareTestCalls();
    ~FakeHardwareTestCalls() override;
    FakeHardwareTestCalls(const FakeHardwareTestCalls&) = delete;
    FakeHardwareTestCalls& operator=(const FakeHardwareTestCalls&) = delete;

    // The tachometer: one entry per measurement, the number of edges its 1000 samples show (the
    // last entry repeats). Edges come first, alternating levels, then the level holds.
    void SetTachometerEdges(std::vector<int> edgesPerMeasurement);
    // sysinfo: fails when freeRam is negative, else reports it as freeram.
    void SetFreeRam(std::int64_t freeRam) { mFreeRam = freeRam; }
    // statvfs answers by board path; paths without an answer fail.
    void SetStatVfs(const std::string& hostPath, const struct statvfs& stats);
    // Called with the block after each pattern fill of the RAM test.
    std::function<void(unsigned char*, std::uint32_t, int)> onRAMBlockWritten;

    // Sum of every sleep, in microseconds; the sleeps one by one.
    std::uint64_t SleptMicroseconds() const { return mClockUs.load(); }
    std::vector<std::uint64_t> Sleeps() const;
    std::vector<std::string> StatVfsPaths() const;

    AliasedAllocator allocator;

    timespec MonotonicNow() override;
    void Sleep(QZ::LThreadedTest& test, std::uint64_t microseconds) override;
    int SysInfo(struct sysinfo& info) override;
    int StatVfs(const std::string& path, struct statvfs& stats) override;
    bool ReadTachometerLevel(QZ::VK20::GPIOPin& pin) override;
    QZ::IAllocator& RAMAllocator() override { return allocator; }
    void RAMBlockWritten(unsigned char* block, std::uint32_t size) override;

private:
    mutable std::mutex mLock;
    std::atomic<std::uint64_t> mClockUs{0};
    std::vector<std::uint64_t> mSleeps;
    std::vector<int> mEdges{0};
    std::size_t mSample = 0;
    std::int64_t mFreeRam = -1;
    std::map<std::string, struct statvfs> mStats;
    std::vector<std::string> mStatPaths;
    int mPass = 0;
};

} // namespace QZSim
