#pragma once
// A small non-recursive lock for short critical sections shared between threads (the block pools
// that several threads allocate from). Taking a free lock is one atomic exchange; a thread that
// finds it held marks it contended and sleeps on an auto-reset event, which the holder sets on
// unlock only when someone may be waiting.
//
// State: 0 free, 1 held, 2 held while other threads may be waiting. A thread that takes the lock
// after waiting leaves the state at 2, so that its unlock wakes the next waiter.

#include "QZFramework/Utilities/Threading/Event.h"

#include <atomic>
#include <cstdint>

namespace QZ {

class LightMutex
{
public:
    LightMutex();
    ~LightMutex();
    LightMutex(const LightMutex&) = delete;
    LightMutex& operator=(const LightMutex&) = delete;

    // Blocks without a time-out until the lock is taken. Not recursive.
    void Lock();
    void Unlock();

private:
    std::atomic<std::int32_t> mState;
    Event mEvent;
};

// Holds a LightMutex for a scope; a null lock is nothing to hold.
class ScopedLightLock
{
public:
    explicit ScopedLightLock(LightMutex* lock)
        : mLock(lock)
    {
        if (mLock != nullptr)
            mLock->Lock();
    }
    ~ScopedLightLock() { Unlock(); }
    ScopedLightLock(const ScopedLightLock&) = delete;
    ScopedLightLock& operator=(const ScopedLightLock&) = delete;

    // Lets go before the end of the scope.
    void Unlock()
    {
        if (mLock != nullptr)
            mLock->Unlock();
        mLock = nullptr;
    }

private:
    LightMutex* mLock;
};

} // namespace QZ
