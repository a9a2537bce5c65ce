// The stand-ins' eventfds: a descriptor made readable to wake a thread that polls it, and read
// back to make it quiet again. Both leave errors alone: a stand-in's wake-up is best effort.
#pragma once

#include <cstdint>
#include <unistd.h>

namespace QZ::Simulation
{

inline void SignalEventFd (int fd)
{
    const uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write (fd, &one, sizeof (one));
}

inline void DrainEventFd (int fd)
{
    uint64_t value = 0;
    [[maybe_unused]] const auto got = ::read (fd, &value, sizeof (value));
}

} // namespace QZ::Simulation
