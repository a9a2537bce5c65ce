#pragma once
// Absolute deadlines for the framework's timed waits. Waits take their time-outs in unsigned
// milliseconds and hand the POSIX calls an absolute time on CLOCK_MONOTONIC, because the
// real-time-clock test moves the wall clock and a wall-clock deadline would stretch or cut waits.

#include <cstdint>
#include <ctime>

namespace QZ {

// now + timeoutMs, with the nanoseconds carried into the seconds. 0xFFFFFFFF is not special:
// it is a deadline about 49.7 days away.
inline timespec AddMilliseconds(const timespec& now, std::uint32_t timeoutMs)
{
    timespec deadline = now;
    deadline.tv_sec += static_cast<time_t>(timeoutMs / 1000u);
    deadline.tv_nsec += static_cast<long>(timeoutMs % 1000u) * 1000000L;
    while (deadline.tv_nsec > 999999999L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    return deadline;
}

// The monotonic clock's time timeoutMs from now.
inline timespec MonotonicDeadline(std::uint32_t timeoutMs)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return AddMilliseconds(now, timeoutMs);
}

} // namespace QZ
