#pragma once
// The framework's one mutex type: a recursive POSIX mutex, so a thread that holds it may lock it
// again (and must unlock it as often). It has no lock members: users lock mMutex with
// pthread_mutex_lock/pthread_mutex_unlock directly or hold it for a scope with ScopedMutexLock.
// It must not be locked when it is destroyed.

#include <pthread.h>

namespace QZ {

class Mutex
{
public:
    Mutex();
    virtual ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    pthread_mutex_t mMutex;
};

// Locks the mutex for the length of a scope; the destructor unlocks it, also when the scope is
// left by an exception.
class ScopedMutexLock
{
public:
    explicit ScopedMutexLock(Mutex* mutex)
        : mMutex(mutex)
    {
        pthread_mutex_lock(&mMutex->mMutex);
    }
    ~ScopedMutexLock() { pthread_mutex_unlock(&mMutex->mMutex); }
    ScopedMutexLock(const ScopedMutexLock&) = delete;
    ScopedMutexLock& operator=(const ScopedMutexLock&) = delete;

private:
    Mutex* mMutex;
};

} // namespace QZ
