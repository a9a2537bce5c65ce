/*
 * Tests QZ::ReuseAllocator, which serves requests of sizeof(Param) from its own blocks and sends
 * every other size to the heap. Freed blocks go on a free list that is reused last-in, first-out.
 * The constructor's flag selects the thread-safe mode, which IsThreadSafe reports. GetBlockCount,
 * GetFreeCount and GetBufIndex show how many blocks exist, how many are free and which block a
 * pointer is, indexed in creation order. The tests cover class-level operator new and delete
 * through the process-wide GetReusePool, and concurrent use.
 */
#include "QZFramework/Utilities/Storage/ReuseAllocator.h"

#include "AssertionRecorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

using QZTest::AssertionRecorder;

namespace {

constexpr const char* kReuseAllocator = "QZFramework/Utilities/Storage/ReuseAllocator";

// Its size is the one the pool serves, and its fields let the threaded test stamp each block with
// the thread that holds it.
struct Param
{
    double value;
    void* owner;
    int flags;
};

using Pool = QZ::ReuseAllocator<Param, 4>;

TEST(ReuseAllocator, ReusesTheLastFreedBlockFirst)
{
    Pool pool(false);
    EXPECT_FALSE(pool.IsThreadSafe());
    void* a = pool.Allocate(sizeof(Param));
    EXPECT_EQ(pool.GetBufIndex(a), 0);
    pool.Free(a);
    // A freed block is the first one handed out again.
    EXPECT_EQ(pool.Allocate(sizeof(Param)), a);

    void* b = pool.Allocate(sizeof(Param));
    void* c = pool.Allocate(sizeof(Param));
    EXPECT_EQ(pool.GetBufIndex(b), 1);
    EXPECT_EQ(pool.GetBufIndex(c), 2);
    pool.Free(b);
    pool.Free(a);
    // Last in, first out: freeing b and then a gives back a first, then b.
    EXPECT_EQ(pool.Allocate(sizeof(Param)), a);
    EXPECT_EQ(pool.Allocate(sizeof(Param)), b);
    EXPECT_EQ(pool.GetBlockCount(), 3u);
    EXPECT_EQ(pool.GetFreeCount(), 0u);
    for (void* p : {a, b, c})
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(std::max_align_t), 0u);
}

TEST(ReuseAllocator, OtherSizesGoToTheHeapAndAreToldApart)
{
    Pool pool(true);
    void* pooled = pool.Allocate(sizeof(Param));
    void* larger = pool.Allocate(sizeof(Param) + 24); // a larger derived class
    // The larger request created no block.
    EXPECT_EQ(pool.GetBlockCount(), 1u);

    AssertionRecorder asserts;
    EXPECT_EQ(pool.GetBufIndex(pooled), 0);
    // A heap pointer has no block index, so the result is -1 and an assertion is recorded.
    EXPECT_EQ(pool.GetBufIndex(larger), -1);
    const std::vector<AssertionRecorder::Record> expected = {{kReuseAllocator, 131}};
    EXPECT_EQ(asserts.Records(), expected) << QZTest::Describe(asserts.Records());

    pool.Free(larger); // back to the heap (ASan reports any mismatch)
    // Freeing a heap pointer does not add to the free list, and freeing null is ignored.
    EXPECT_EQ(pool.GetFreeCount(), 0u);
    pool.Free(pooled);
    EXPECT_EQ(pool.GetFreeCount(), 1u);
    pool.Free(nullptr);
    EXPECT_EQ(pool.GetFreeCount(), 1u);
}

TEST(ReuseAllocator, GrowsOnlyToTheLargestNumberAliveAtOnce)
{
    Pool pool(false);
    std::vector<void*> alive;
    for (int i = 0; i < 100; ++i)
        alive.push_back(pool.Allocate(sizeof(Param)));
    for (void* p : alive)
        pool.Free(p);
    EXPECT_EQ(pool.GetBlockCount(), 100u);
    EXPECT_EQ(pool.GetFreeCount(), 100u);
    for (int i = 0; i < 100; ++i)
        pool.Allocate(sizeof(Param));
    // The first 100 were alive at once and then all freed. Allocating 100 again reuses them, so
    // the block count stays at that peak.
    EXPECT_EQ(pool.GetBlockCount(), 100u);
    EXPECT_EQ(pool.GetFreeCount(), 0u);
    // The pool's destructor deletes the 100 blocks still handed out; a leak would fail under ASan.
}

TEST(ReuseAllocator, FreeingOneObjectTwiceShowsOnceTheFreeListOutgrowsTheBlocks)
{
    Pool pool(false);
    void* a = pool.Allocate(sizeof(Param));
    pool.Free(a);
    AssertionRecorder asserts;
    // The second free puts a's block on the free list twice, one entry more than the single block,
    // and the pool asserts.
    pool.Free(a);
    const std::vector<AssertionRecorder::Record> expected = {{kReuseAllocator, 104}};
    EXPECT_EQ(asserts.Records(), expected) << QZTest::Describe(asserts.Records());
}

// A class that routes its allocation through a process-wide pool, and a larger class derived from
// it that inherits the operators and so takes the heap path.
struct Pooled
{
    static void* operator new(std::size_t size) { return QZ::GetReusePool<Pooled, 4, true>().Allocate(size); }
    static void operator delete(void* pointer) { QZ::GetReusePool<Pooled, 4, true>().Free(pointer); }
    virtual ~Pooled() = default;
    int value = 0;
};

struct LargerPooled : Pooled
{
    char extra[40] = {};
};

TEST(ReuseAllocator, PooledClassesAndTheirLargerSubclassesShareTheOperators)
{
    auto& pool = QZ::GetReusePool<Pooled, 4, true>();
    EXPECT_EQ(&pool, &(QZ::GetReusePool<Pooled, 4, true>()));
    EXPECT_TRUE(pool.IsThreadSafe());
    Pooled* first = new Pooled();
    Pooled* larger = new LargerPooled();
    // Only Pooled took a pool block. LargerPooled is bigger, so the same operators send it to the
    // heap. The count of 1 holds only while no other test has used this process-wide pool.
    EXPECT_EQ(pool.GetBlockCount(), 1u);
    delete larger;
    delete first;
    Pooled* again = new Pooled();
    // Last in, first out, so the next Pooled gets first's block back.
    EXPECT_EQ(again, first);
    delete again;
}

TEST(ReuseAllocator, ThreadSafePoolHandsEachBlockToOneThreadAtATime)
{
    Pool pool(true);
    constexpr int kThreads = 8;
    constexpr int kRounds = 5000;
    std::atomic<bool> shared{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            std::vector<Param*> mine;
            for (int i = 0; i < kRounds; ++i)
            {
                auto* p = static_cast<Param*>(pool.Allocate(sizeof(Param)));
                // The thread stamps its id into each block it holds and checks the stamp before
                // freeing. A changed stamp means another thread was given the same block.
                p->flags = t;
                p->value = i;
                mine.push_back(p);
                // Each thread holds at most four blocks before freeing all of them, and often
                // fewer.
                if (mine.size() == 4 || i % 7 == 0)
                {
                    for (Param* q : mine)
                    {
                        if (q->flags != t)
                            shared = true;
                        pool.Free(q);
                    }
                    mine.clear();
                }
                if (i % 5 == 0) // foreign sizes take the path without the lock
                    pool.Free(pool.Allocate(sizeof(Param) * 2));
            }
            for (Param* q : mine)
                pool.Free(q);
        });
    for (auto& thread : threads)
        thread.join();

    EXPECT_FALSE(shared.load());
    // Everything was freed, so every block is back on the free list.
    EXPECT_EQ(pool.GetFreeCount(), pool.GetBlockCount());
    // The pool only grows when its free list is empty, so it never has more blocks than were alive
    // at once: at most 4 per thread, 32 in all.
    EXPECT_LE(pool.GetBlockCount(), 4u * kThreads);
}

} // namespace
