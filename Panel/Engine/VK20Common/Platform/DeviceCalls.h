#pragma once
// The one seam for device calls on character and block devices (the framebuffer, the RTC, the
// eMMC): open, ioctl, mmap, munmap, close, and the size of the installed memory. The real calls
// go to the kernel; tests and the simulated board install fakes that can fail at each step. Paths
// are kernel paths already passed through BoardPath().

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace QZ {
namespace VK20 {

class IDeviceCalls
{
public:
    virtual ~IDeviceCalls() = default;
    // As open(2): a descriptor, or -1 with errno set.
    virtual int Open(const std::string& path, int flags) = 0;
    // As ioctl(2): the ioctl's result, -1 with errno set on failure.
    virtual int Ioctl(int fd, unsigned long request, void* argument) = 0;
    // As mmap(2): the address, or MAP_FAILED.
    virtual void* Mmap(size_t length, int protection, int flags, int fd, off_t offset) = 0;
    virtual int Munmap(void* address, size_t length) = 0;
    virtual int Close(int fd) = 0;
    // The installed physical memory in bytes: the system's page count times its page size.
    virtual std::uint64_t PhysicalMemoryBytes();
};

// The device calls in use: the kernel's unless others were installed.
IDeviceCalls& GetDeviceCalls();
// Installs device calls (not owned; they must outlive their use), or the kernel's with nullptr.
void SetDeviceCalls(IDeviceCalls* calls);

} // namespace VK20
} // namespace QZ
