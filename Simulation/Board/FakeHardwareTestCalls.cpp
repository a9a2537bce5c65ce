/*
 * Serves small RAM requests from malloc and builds each large one by reserving an address range
 * and mapping the same memfd run into every 2 MiB slot of it; mViews records those ranges so Free
 * and Realloc can tell the two kinds apart. The fake calls keep a microsecond clock that only
 * Sleep moves, replay tachometer levels from an edge count per measurement, and answer sysinfo and
 * statvfs from values a test set. Setters, queries and calls share one mutex per object.
 */
#include "Simulation/Board/FakeHardwareTestCalls.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <sys/mman.h>
#include <unistd.h>

namespace QZSim {

AliasedAllocator::AliasedAllocator()
{
    mMemFd = memfd_create("qz-aliased-ram", MFD_CLOEXEC);
    // The file is exactly one run long, and every large block maps it from offset 0.
    if (mMemFd < 0 || ftruncate(mMemFd, static_cast<off_t>(kRun)) != 0)
        throw std::runtime_error("AliasedAllocator: no shared page run");
}

AliasedAllocator::~AliasedAllocator()
{
    // Large blocks still held are unmapped here; malloc'ed blocks are not tracked and are not
    // freed.
    for (const auto& view : mViews)
        munmap(view.first, view.second);
    close(mMemFd);
}

std::vector<std::uint64_t> AliasedAllocator::Requests() const
{
    std::lock_guard<std::mutex> hold(mLock);
    return mRequests;
}

void* AliasedAllocator::Alloc(std::size_t size)
{
    std::lock_guard<std::mutex> hold(mLock);
    mRequests.push_back(size);
    // The size is recorded even when refused, and the limit applies to small blocks as well as
    // large ones.
    if (size > mLimit.load())
        return nullptr;
    // A zero-size request asks malloc for one byte, so it gets a real pointer rather than a null
    // that would read as failure.
    if (size <= (1u << 20))
        return std::malloc(size == 0 ? 1 : size);
    // Rounded up to whole runs: a 3 MiB request maps 4 MiB, two slots.
    const std::size_t mapped = (size + kRun - 1) / kRun * kRun;
    void* region = mmap(nullptr, mapped, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (region == MAP_FAILED)
        return nullptr;
    for (std::size_t offset = 0; offset < mapped; offset += kRun) {
        // Each slot maps file offset 0, so offset 2 MiB + 5 of the block is the same byte as
        // offset 5.
        if (mmap(static_cast<char*>(region) + offset, kRun, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, mMemFd, 0) ==
            MAP_FAILED) {
            munmap(region, mapped);
            return nullptr;
        }
    }
    // Keyed by the start address, the only pointer Free and Realloc recognise as a large block.
    mViews[region] = mapped;
    return region;
}

void* AliasedAllocator::AllocZeroed(std::size_t count, std::size_t size)
{
    void* block = Alloc(count * size);
    if (block != nullptr)
        std::memset(block, 0, count * size);
    return block;
}

void* AliasedAllocator::Realloc(void* block, std::size_t size)
{
    {
        std::lock_guard<std::mutex> hold(mLock);
        // A pointer not in mViews is taken as malloc'ed and resized by realloc, which is checked
        // against the limit but not recorded in Requests.
        if (block != nullptr && mViews.count(block) == 0)
            return size > mLimit.load() ? nullptr : std::realloc(block, size);
    }
    // Large blocks are not resized in place: the RAM test only sets sizes afresh.
    void* fresh = Alloc(size);
    // The old block goes only once the new one exists, so a refused request leaves it in place.
    if (fresh != nullptr && block != nullptr)
        Free(block);
    return fresh;
}

void AliasedAllocator::Free(void* block)
{
    if (block == nullptr)
        return;
    std::lock_guard<std::mutex> hold(mLock);
    const auto view = mViews.find(block);
    if (view == mViews.end()) {
        std::free(block);
        return;
    }
    // Unmapping the whole range removes every slot's view; the shared file stays open for other
    // blocks.
    munmap(view->first, view->second);
    mViews.erase(view);
}

FakeHardwareTestCalls::FakeHardwareTestCalls() { QZ::VK20::SetHardwareTestCalls(this); }

FakeHardwareTestCalls::~FakeHardwareTestCalls() { QZ::VK20::SetHardwareTestCalls(nullptr); }

void FakeHardwareTestCalls::SetTachometerEdges(std::vector<int> edgesPerMeasurement)
{
    std::lock_guard<std::mutex> hold(mLock);
    // An empty list becomes {0}, so ReadTachometerLevel always has a last entry; the sample count
    // restarts at measurement 0.
    mEdges = edgesPerMeasurement.empty() ? std::vector<int>{0} : std::move(edgesPerMeasurement);
    mSample = 0;
}

void FakeHardwareTestCalls::SetStatVfs(const std::string& hostPath, const struct statvfs& stats)
{
    std::lock_guard<std::mutex> hold(mLock);
    mStats[hostPath] = stats;
}

std::vector<std::uint64_t> FakeHardwareTestCalls::Sleeps() const
{
    std::lock_guard<std::mutex> hold(mLock);
    return mSleeps;
}

std::vector<std::string> FakeHardwareTestCalls::StatVfsPaths() const
{
    std::lock_guard<std::mutex> hold(mLock);
    return mStatPaths;
}

timespec FakeHardwareTestCalls::MonotonicNow()
{
    const std::uint64_t us = mClockUs.load();
    timespec now{};
    now.tv_sec = static_cast<time_t>(us / 1000000u);
    // The clock starts at 0: after sleeps totalling 1500000 us it reads 1 s and 500000000 ns.
    now.tv_nsec = static_cast<long>(us % 1000000u) * 1000L;
    return now;
}

void FakeHardwareTestCalls::Sleep(QZ::LThreadedTest&, std::uint64_t microseconds)
{
    std::lock_guard<std::mutex> hold(mLock);
    mSleeps.push_back(microseconds);
    // The clock is atomic, so SleptMicroseconds and MonotonicNow read it without mLock.
    mClockUs += microseconds;
}

int FakeHardwareTestCalls::SysInfo(struct sysinfo& info)
{
    if (mFreeRam < 0)
        return -1;
    info = {};
    info.freeram = static_cast<unsigned long>(mFreeRam);
    // A unit of 1 makes freeram a byte count.
    info.mem_unit = 1;
    return 0;
}

int FakeHardwareTestCalls::StatVfs(const std::string& path, struct statvfs& stats)
{
    std::lock_guard<std::mutex> hold(mLock);
    mStatPaths.push_back(path);
    const auto found = mStats.find(path);
    if (found == mStats.end())
        return -1;
    stats = found->second;
    return 0;
}

bool FakeHardwareTestCalls::ReadTachometerLevel(QZ::VK20::GPIOPin&)
{
    std::lock_guard<std::mutex> hold(mLock);
    // Each 1000 reads form one measurement: read 2345 is sample 345 of measurement 2, and past the
    // list's end the last entry is used.
    const std::size_t measurement = mSample / 1000u;
    const std::size_t index = mSample % 1000u;
    ++mSample;
    const int edges = mEdges[std::min(measurement, mEdges.size() - 1)];
    const std::size_t position = std::min<std::size_t>(index, static_cast<std::size_t>(edges));
    // Odd positions read high: with 4 edges, samples read low, high, low, high, low, then stay
    // low; with 3 edges they end high.
    return position % 2u == 1u;
}

void FakeHardwareTestCalls::RAMBlockWritten(unsigned char* block, std::uint32_t size)
{
    // Passes are numbered from 0 and counted even when no callback is set.
    const int pass = mPass++;
    if (onRAMBlockWritten)
        onRAMBlockWritten(block, size, pass);
}

} // namespace QZSim
