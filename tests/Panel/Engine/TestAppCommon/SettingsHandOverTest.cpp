// The lock-free hand-over of settings from one writer thread to one reader thread.

#include "Panel/Engine/TestAppCommon/SettingsHandOver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(SettingsHandOver, TheReaderTakesOnlyTheNewestPublishedValue)
{
    QZ::SettingsHandOver<int> handOver;
    handOver.Reset(7);
    EXPECT_FALSE(handOver.Acquire());
    EXPECT_EQ(handOver.Current(), 7);
    handOver.Publish(1);
    handOver.Publish(2);
    EXPECT_TRUE(handOver.Acquire());
    EXPECT_EQ(handOver.Current(), 2);
    EXPECT_FALSE(handOver.Acquire());
    EXPECT_EQ(handOver.Current(), 2);
    handOver.Publish(3);
    EXPECT_TRUE(handOver.Acquire());
    EXPECT_EQ(handOver.Current(), 3);
}

// Each published record has both halves equal; the reader must never see a mix of two records,
// and what it sees never goes back in time.
TEST(SettingsHandOver, ConcurrentReadsNeverSeeATornOrOlderRecord)
{
    struct Pair
    {
        long a = 0;
        long b = 0;
    };
    QZ::SettingsHandOver<Pair> handOver;
    handOver.Reset(Pair());
    std::atomic<bool> done{false};
    std::atomic<long> torn{0}, backwards{0};
    std::thread reader([&] {
        long last = 0;
        while (!done.load())
        {
            handOver.Acquire();
            const Pair& p = handOver.Current();
            if (p.a != p.b)
                ++torn;
            if (p.a < last)
                ++backwards;
            last = p.a;
        }
    });
    for (long i = 1; i <= 200000; ++i)
        handOver.Publish(Pair{i, i});
    done = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(backwards.load(), 0);
    handOver.Acquire();
    EXPECT_EQ(handOver.Current().a, 200000);
}
