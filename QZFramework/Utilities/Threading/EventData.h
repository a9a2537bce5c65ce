#pragma once
// The wait state that events share: a recursive mutex, a condition variable on the monotonic clock
// and a 64-bit word of signalled bits. Each event owns one or more bits of a wait state; several
// events on one wait state (the event pools, the thread pool) let one thread wait for any of them.

#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/Utilities/Threading/Mutex.h"

#include <pthread.h>

#include <cstdint>

namespace QZ {

// The most events one wait state carries: one bit each of a 64-bit word.
constexpr std::uint32_t kMaximumWaitObjects = 64;

class LEventData : public virtual LRefCountedObject
{
public:
    // How a wait is satisfied and what it clears.
    enum WaitMode : int {
        kWaitManual = 0, // every bit of the mask set; nothing cleared
        kWaitAuto = 1,   // every bit of the mask set; the mask's bits cleared
        kWaitAny = 2,    // one bit of the mask set; the lowest set bit of the word cleared, its index returned
        kWaitAll = 3,    // as kWaitAuto
    };

    LEventData();
    ~LEventData() override;
    LEventData(const LEventData&) = delete;
    LEventData& operator=(const LEventData&) = delete;

    // Signals the mask's bits and wakes the waiters. 0 for an empty mask (nothing done), else 1.
    int Set(std::uint64_t mask);
    // Clears the mask's bits. 0 for an empty mask (nothing done), else 1.
    int Reset(std::uint64_t mask);
    // With any: the signalled word and the mask share a bit; without: every bit of the mask is set.
    // The caller holds the lock.
    bool IsSatisfied(std::uint64_t mask, bool any) const;

    // Holds the wait state while a pool renumbers the events on it (recursive).
    void Lock();
    void Unlock();
    // Set in two steps for a caller that holds Lock: the bits under the lock, then, after Unlock,
    // the wake-up, so that a woken waiter does not find the lock still held and sleep again.
    void SetBitsLocked(std::uint64_t mask) { mSignalled |= mask; }
    void WakeWaiters();

    // Waits until the mask is satisfied in the given mode or timeoutMs have passed on the monotonic
    // clock. Returns 0 (kWaitAny: the index of the bit it cleared), kWaitTimeout (258) on time-out
    // or any failure of the wait, 0xFFFFFFFF at once for an empty mask.
    std::uint32_t Wait(std::uint64_t mask, int waitMode, std::uint32_t timeoutMs);

    // Removes bit index from the signalled word, moving the bits above it down by one: how a pool
    // keeps pending signals with their events when it renumbers them. The caller holds the lock.
    void RemoveBit(std::uint32_t index);

    // Returns bit index of a word removed and the bits above it moved down by one.
    static std::uint64_t RemoveBitFrom(std::uint64_t word, std::uint32_t index);

private:
    Mutex mMutex; // recursive: a pool renumbering its events may set them while it holds the state
    pthread_cond_t mCondition;
    std::uint64_t mSignalled = 0; // guarded by mMutex
};

} // namespace QZ
