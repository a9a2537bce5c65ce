/*
 * Tests for LightMutex and its scoped lock: contended sections never overlap and every thread gets
 * through, and a scoped lock of null, or one released early, leaves the mutex usable.
 */
#include "QZFramework/Utilities/Threading/LightMutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(LightMutex, SerialisesContendedSectionsAndWakesEveryWaiter)
{
    QZ::LightMutex lock;
    long counter = 0; // guarded by lock only
    // Counts the threads inside the section at once; any fetch_add that sees a non-zero value
    // marks an overlap.
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i)
            {
                QZ::ScopedLightLock hold(&lock);
                if (inside.fetch_add(1) != 0)
                    overlapped = true;
                ++counter;
                if (i % 64 == 0)
                    std::this_thread::yield(); // let the others pile up on the event
                inside.fetch_sub(1);
            }
        });
    for (auto& thread : threads)
        thread.join();

    EXPECT_FALSE(overlapped.load());
    // 8 threads of 20000 rounds each give 160000; a lost increment under a broken lock would show
    // as less.
    EXPECT_EQ(counter, long{kThreads} * kRounds);
}

TEST(LightMutex, ScopedLockOfNullHoldsNothing)
{
    QZ::ScopedLightLock none(nullptr);
    none.Unlock();
    QZ::LightMutex lock;
    {
        QZ::ScopedLightLock early(&lock);
        early.Unlock(); // released before the end of the scope, not twice
    }
    lock.Lock(); // free again
    lock.Unlock();
}

} // namespace
