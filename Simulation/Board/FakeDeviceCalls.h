#pragma once
// Device calls for tests and the simulated board: in-memory devices answer open, ioctl, mmap,
// munmap and close, and each step can be made to fail. Installs itself for its lifetime.

#include "Panel/Engine/VK20Common/Platform/DeviceCalls.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace QZSim {

class FakeDeviceCalls : public QZ::VK20::IDeviceCalls
{
public:
    // One device: what its ioctls answer and the memory it maps.
    struct Device
    {
        // Answers an ioctl: the result to return (set errno yourself for -1).
        std::function<int(unsigned long request, void* argument)> ioctl;
        std::vector<unsigned char> memory; // what mmap maps (from offset 0)
    };

    // The step to fail, and how often it has to succeed first.
    enum class Step
    {
        Open,
        Ioctl,
        Mmap,
        Munmap,
        Close
    };

    FakeDeviceCalls();
    ~FakeDeviceCalls() override;

    // Adds (or replaces) the device at a path (as passed to Open, i.e. after BoardPath()).
    Device& AddDevice(const std::string& path);
    Device* FindDevice(const std::string& path);
    // Makes the call of the given step fail (errno EIO) after `successes` calls of it succeeded.
    void FailAt(Step step, int successes = 0);

    // What was called, in order: "open <path>", "ioctl <hex>", "mmap <length>", "munmap", "close".
    std::vector<std::string> Calls() const;
    // Descriptors opened and not closed.
    int OpenDescriptors() const;

    int Open(const std::string& path, int flags) override;
    int Ioctl(int fd, unsigned long request, void* argument) override;
    void* Mmap(size_t length, int protection, int flags, int fd, off_t offset) override;
    int Munmap(void* address, size_t length) override;
    int Close(int fd) override;
    // The installed memory: the one set, or the host's while none is.
    std::uint64_t PhysicalMemoryBytes() override;
    void SetPhysicalMemoryBytes(std::uint64_t bytes);

private:
    bool ShouldFail(Step step);

    mutable std::mutex mLock;
    std::map<std::string, Device> mDevices;
    std::map<int, std::string> mOpen;
    std::map<Step, int> mFailAfter;
    std::map<Step, int> mCounts;
    std::vector<std::string> mCalls;
    int mNextFd = 100;
    std::uint64_t mPhysicalMemory = 0;
};

} // namespace QZSim
