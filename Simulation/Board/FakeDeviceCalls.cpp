/*
 * Records every device call under one lock and answers it from devices a test added by path. Open
 * hands out descriptors counting up from 100 and remembers which path each one names; ioctl and
 * mmap look that path up again to reach the device's ioctl function or its memory vector. Before
 * the real answer, ShouldFail counts the call for its step and fails it with EIO once the number
 * of successes given to FailAt is used up. The constructor installs the object as the device
 * calls, and the destructor removes it.
 */
#include "FakeDeviceCalls.h"

#include <cerrno>
#include <cstdio>
#include <sys/mman.h>

namespace QZSim {

FakeDeviceCalls::FakeDeviceCalls() { QZ::VK20::SetDeviceCalls(this); }

FakeDeviceCalls::~FakeDeviceCalls() { QZ::VK20::SetDeviceCalls(nullptr); }

FakeDeviceCalls::Device& FakeDeviceCalls::AddDevice(const std::string& path)
{
    std::lock_guard<std::mutex> guard(mLock);
    // Assigning a fresh Device drops any earlier ioctl function and memory at this path; std::map
    // keeps the element in place, so the returned reference can be filled after the call.
    return mDevices[path] = Device{};
}

FakeDeviceCalls::Device* FakeDeviceCalls::FindDevice(const std::string& path)
{
    std::lock_guard<std::mutex> guard(mLock);
    auto it = mDevices.find(path);
    return it != mDevices.end() ? &it->second : nullptr;
}

void FakeDeviceCalls::FailAt(Step step, int successes)
{
    std::lock_guard<std::mutex> guard(mLock);
    // A later call for the same step replaces the earlier threshold, but calls already made still
    // count toward it.
    mFailAfter[step] = successes;
}

std::vector<std::string> FakeDeviceCalls::Calls() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mCalls;
}

int FakeDeviceCalls::OpenDescriptors() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return static_cast<int>(mOpen.size());
}

bool FakeDeviceCalls::ShouldFail(Step step)
{
    // The count goes up on every call of the step, even before FailAt is set: after two opens,
    // FailAt(Step::Open, 1) fails the very next open, since 2 >= 1. Callers already hold mLock.
    int count = mCounts[step]++;
    auto it = mFailAfter.find(step);
    if (it != mFailAfter.end() && count >= it->second) {
        errno = EIO;
        return true;
    }
    return false;
}

int FakeDeviceCalls::Open(const std::string& path, int)
{
    std::lock_guard<std::mutex> guard(mLock);
    mCalls.push_back("open " + path);
    // The injected failure is checked before the path, so it wins over ENOENT, and the call is
    // recorded either way.
    if (ShouldFail(Step::Open))
        return -1;
    if (mDevices.find(path) == mDevices.end()) {
        errno = ENOENT;
        return -1;
    }
    // Descriptors are never reused: after opening and closing 100, the next open gets 101.
    int fd = mNextFd++;
    mOpen[fd] = path;
    return fd;
}

int FakeDeviceCalls::Ioctl(int fd, unsigned long request, void* argument)
{
    // The answer is copied out under the lock and called after it is released, so a device's ioctl
    // function may call back into this object without blocking on mLock.
    std::function<int(unsigned long, void*)> answer;
    {
        std::lock_guard<std::mutex> guard(mLock);
        char text[32];
        std::snprintf(text, sizeof text, "ioctl 0x%lX", request);
        mCalls.push_back(text);
        if (ShouldFail(Step::Ioctl))
            return -1;
        auto open = mOpen.find(fd);
        if (open == mOpen.end()) {
            errno = EBADF;
            return -1;
        }
        answer = mDevices[open->second].ioctl;
    }
    // A device added without an ioctl function answers ENOTTY.
    if (!answer) {
        errno = ENOTTY;
        return -1;
    }
    return answer(request, argument);
}

void* FakeDeviceCalls::Mmap(size_t length, int, int, int fd, off_t offset)
{
    std::lock_guard<std::mutex> guard(mLock);
    mCalls.push_back("mmap " + std::to_string(length));
    if (ShouldFail(Step::Mmap))
        return MAP_FAILED;
    auto open = mOpen.find(fd);
    if (open == mOpen.end()) {
        errno = EBADF;
        return MAP_FAILED;
    }
    Device& device = mDevices[open->second];
    // Only maps from offset 0 within the memory are allowed: with 4096 bytes, mmap(4096, offset 0)
    // succeeds, while mmap(8192) or any nonzero offset gives EINVAL. The pointer is into the
    // vector itself, so the caller's writes land in Device::memory.
    if (offset != 0 || length > device.memory.size()) {
        errno = EINVAL;
        return MAP_FAILED;
    }
    return device.memory.data();
}

int FakeDeviceCalls::Munmap(void*, size_t)
{
    std::lock_guard<std::mutex> guard(mLock);
    mCalls.push_back("munmap");
    // Nothing is unmapped; the call is only recorded and may be made to fail.
    return ShouldFail(Step::Munmap) ? -1 : 0;
}

int FakeDeviceCalls::Close(int fd)
{
    std::lock_guard<std::mutex> guard(mLock);
    mCalls.push_back("close");
    // The descriptor is forgotten before the failure check, so even a failed close lowers
    // OpenDescriptors.
    mOpen.erase(fd);
    return ShouldFail(Step::Close) ? -1 : 0;
}

std::uint64_t FakeDeviceCalls::PhysicalMemoryBytes()
{
    std::uint64_t bytes = 0;
    {
        std::lock_guard<std::mutex> guard(mLock);
        bytes = mPhysicalMemory;
    }
    // Zero means no value was set, and the base class answers instead.
    return bytes != 0 ? bytes : IDeviceCalls::PhysicalMemoryBytes();
}

void FakeDeviceCalls::SetPhysicalMemoryBytes(std::uint64_t bytes)
{
    std::lock_guard<std::mutex> guard(mLock);
    mPhysicalMemory = bytes;
}

} // namespace QZSim
