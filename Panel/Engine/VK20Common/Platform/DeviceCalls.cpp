/*
 * Routes device opens, ioctls, mappings and closes through IDeviceCalls. Tests or a simulated
 * board can install their own calls with SetDeviceCalls; otherwise GetDeviceCalls returns a
 * kernel-backed object made on first use.
 */
#include "Panel/Engine/VK20Common/Platform/DeviceCalls.h"

#include <atomic>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace QZ {
namespace VK20 {
namespace {

class KernelDeviceCalls : public IDeviceCalls
{
public:
    // O_CLOEXEC on every open keeps device descriptors out of the commands the program starts.
    int Open(const std::string& path, int flags) override { return ::open(path.c_str(), flags | O_CLOEXEC); }
    int Ioctl(int fd, unsigned long request, void* argument) override { return ::ioctl(fd, request, argument); }
    void* Mmap(size_t length, int protection, int flags, int fd, off_t offset) override
    {
        return ::mmap(nullptr, length, protection, flags, fd, offset);
    }
    int Munmap(void* address, size_t length) override { return ::munmap(address, length); }
    int Close(int fd) override { return ::close(fd); }
};

std::atomic<IDeviceCalls*>& Installed()
{
    static std::atomic<IDeviceCalls*> calls{nullptr};
    return calls;
}

} // namespace

std::uint64_t IDeviceCalls::PhysicalMemoryBytes()
{
    // Both values are widened before they are multiplied: 262144 pages of 4096 bytes give
    // 1073741824.
    return static_cast<std::uint64_t>(sysconf(_SC_PHYS_PAGES)) * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

IDeviceCalls& GetDeviceCalls()
{
    static KernelDeviceCalls* kernel = new KernelDeviceCalls();
    // On every call, an installed set is used in place of the kernel one.
    IDeviceCalls* calls = Installed().load();
    return calls != nullptr ? *calls : *kernel;
}

void SetDeviceCalls(IDeviceCalls* calls) { Installed().store(calls); }

} // namespace VK20
} // namespace QZ
