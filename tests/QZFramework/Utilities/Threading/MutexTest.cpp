/*
 * Tests that Mutex can be locked again by the thread that holds it, and that ScopedMutexLock
 * releases it once per scope, also when an exception ends the scope. Both tests reach the
 * underlying pthread mutex directly through mMutex.
 */
#include "QZFramework/Utilities/Threading/Mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace {

// Whether another thread can take the mutex right now.
bool OtherThreadGetsIt(QZ::Mutex& mutex)
{
    std::atomic<bool> got{false};
    std::thread other([&] {
        // The try runs on a separate thread because the holder's own trylock would succeed on a
        // mutex it may lock again, proving nothing.
        if (pthread_mutex_trylock(&mutex.mMutex) == 0)
        {
            got = true;
            pthread_mutex_unlock(&mutex.mMutex);
        }
    });
    other.join();
    return got.load();
}

} // namespace

TEST(Mutex, LockedTwiceNeedsTwoUnlocksBeforeAnotherThreadGetsIt)
{
    QZ::Mutex mutex;
    ASSERT_EQ(pthread_mutex_lock(&mutex.mMutex), 0);
    ASSERT_EQ(pthread_mutex_lock(&mutex.mMutex), 0); // the same thread again: no deadlock
    pthread_mutex_unlock(&mutex.mMutex);
    // One unlock after two locks leaves it still held.
    EXPECT_FALSE(OtherThreadGetsIt(mutex));
    pthread_mutex_unlock(&mutex.mMutex);
    EXPECT_TRUE(OtherThreadGetsIt(mutex));
}

TEST(Mutex, ScopedLockIsReleasedWhenTheScopeEndsByAnException)
{
    QZ::Mutex mutex;
    try
    {
        QZ::ScopedMutexLock outer(&mutex);
        QZ::ScopedMutexLock inner(&mutex);
        EXPECT_FALSE(OtherThreadGetsIt(mutex));
        throw std::runtime_error("leave");
    }
    catch (const std::runtime_error&)
    {
    }
    EXPECT_TRUE(OtherThreadGetsIt(mutex));
}
