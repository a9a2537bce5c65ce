/*
 * Tests QZ::RCPtrQueue, a first-in first-out queue of CountedProbe pointers kept in a ring of
 * slots over an RCPtrArray, with an optional mutex passed at construction (nullptr in the
 * single-threaded tests). InspectedQueue exposes the ring, read index and write index so the tests
 * can trace growth. One slot always stays empty, so a 256-slot ring is full at 255 elements, and a
 * push into a full ring doubles it. FailingRing makes that growth fail on demand. PushNumbered and
 * PopNumbered use consecutive numeric names so that any reordering shows.
 */
#include "QZFramework/Utilities/Storage/RCPtrQueue.h"

#include "QZFramework/Utilities/Threading/Mutex.h"

#include "AssertionRecorder.h"
#include "CountedProbe.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using QZTest::AssertionRecorder;
using QZTest::CountedProbe;
using QZTest::ProbeJournal;

namespace {

using ProbePtr = QZ::RCPtr<CountedProbe>;
using Ring = QZ::RCPtrArray<CountedProbe, 256u, 256u>;

// A ring whose growth can be made to fail, as when memory runs out.
class FailingRing : public Ring
{
public:
    using Ring::Ring;
    QZ::QZRESULT InsertItems(std::uint32_t index, std::uint32_t n) override
    {
        // With mFail set, growth reports kResultNoMemory and the ring is left as it was.
        return mFail ? QZ::kResultNoMemory : Ring::InsertItems(index, n);
    }
    bool mFail = false;
};

// A queue whose ring and indices the test can look at.
template <class R = Ring>
class InspectedQueue : public QZ::RCPtrQueue<CountedProbe, R>
{
public:
    using QZ::RCPtrQueue<CountedProbe, R>::RCPtrQueue;
    // The number of slots in the ring, not the number of queued elements.
    std::uint32_t Slots() const { return this->mArray.GetCount(); }
    std::uint32_t Read() const { return this->mReadIndex; }
    std::uint32_t Write() const { return this->mWriteIndex; }
    // An empty slot holds null, so this shows whether a pop cleared the slot it took from.
    bool SlotIsNull(std::uint32_t slot) const { return this->mArray.GetAt(slot) == nullptr; }
    R& RingArray() { return this->mArray; }
};

// Pushes probes named by consecutive numbers, starting at next.
template <class Q>
void PushNumbered(Q& queue, int count, int& next, ProbeJournal* journal = nullptr)
{
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(queue.Push(ProbePtr(new CountedProbe(std::to_string(next++), journal))), 0);
}

// Pops count elements and checks that they are the numbers from expected on.
template <class Q>
void PopNumbered(Q& queue, int count, int& expected)
{
    for (int i = 0; i < count; ++i)
    {
        // Checked first because Pop on an empty queue throws.
        ASSERT_NE(queue.GetCount(), 0u);
        const ProbePtr popped = queue.Pop();
        ASSERT_NE(popped, nullptr);
        ASSERT_EQ(popped->Name(), std::to_string(expected++));
        EXPECT_EQ(popped->Count(), 1); // the queue's reference moved into the result
    }
}

} // namespace

TEST(RCPtrQueue, NewQueueIsEmptyAndPopThrows)
{
    // Built without a mutex. The ring already has 256 slots before the first push.
    InspectedQueue<> queue(nullptr);
    EXPECT_EQ(queue.GetCount(), 0u);
    EXPECT_FALSE(queue.IsFull());
    EXPECT_EQ(queue.Slots(), 256u);
    try
    {
        queue.Pop();
        ADD_FAILURE() << "no exception";
    }
    catch (const std::runtime_error& error)
    {
        // Pop on an empty queue throws std::runtime_error and leaves both indices at 0.
        EXPECT_STREQ(error.what(), "Runtime Error :  : QZFramework/Utilities/Storage/RCPtrQueue : Line 110");
    }
    EXPECT_EQ(queue.Read(), 0u);
    EXPECT_EQ(queue.Write(), 0u);

    int next = 0;
    int expected = 0;
    PushNumbered(queue, 1, next);
    PopNumbered(queue, 1, expected);
    // After one push and one pop, slot 0 is null again, so the ring keeps no reference to a popped
    // element.
    EXPECT_TRUE(queue.SlotIsNull(0));
}

TEST(RCPtrQueue, FullRingDoublesAndKeepsPushOrder)
{
    struct Step
    {
        bool push;
        int count;
    };
    struct Case
    {
        const char* name;
        bool startWithoutSlots;
        std::vector<Step> steps;
        // Expected ring size, read index, write index and element count after all steps.
        std::uint32_t slots, read, write, count;
    };
    // In the wrapped case, 255 pushes and 100 pops leave read at 100 and write at 255. The next
    // 100 pushes wrap write to 99 and fill the ring. The 101st push grows it to 512: elements from
    // read to the old end move up by 256, so read becomes 356, and the push then takes slot 99, so
    // write becomes 100. With read at 0, the new slots simply follow the last one and write
    // continues at 256.
    const Case cases[] = {
        {"255 pushes fill the new ring", false, {{true, 255}}, 256, 0, 255, 255},
        {"the 256th push: new slots after the last", false, {{true, 256}}, 512, 0, 256, 256},
        {"growth with the ring wrapped", false, {{true, 255}, {false, 100}, {true, 101}}, 512, 356, 100, 256},
        {"pushes after a growth while wrapped", false, {{true, 255}, {false, 100}, {true, 102}}, 512, 356, 101, 257},
        {"growth twice", false, {{true, 255}, {false, 100}, {true, 101 + 256}}, 1024, 868, 356, 512},
        {"a ring without slots starts with two", true, {{true, 1}}, 2, 0, 1, 1},
        {"a two-slot ring whose oldest is in slot 0", true, {{true, 2}}, 4, 0, 2, 2},
        {"a two-slot ring wrapped", true, {{true, 1}, {false, 1}, {true, 2}}, 4, 3, 1, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AssertionRecorder asserts;
        InspectedQueue<> queue(nullptr);
        if (c.startWithoutSlots)
        {
            // Removing every slot makes the first push create a two-slot ring, which then doubles
            // like the others.
            queue.RingArray().SetCount(0);
            EXPECT_EQ(queue.GetCount(), 0u);
        }
        int next = 0;
        int expected = 0;
        for (const Step& step : c.steps)
        {
            if (step.push)
                PushNumbered(queue, step.count, next);
            else
                PopNumbered(queue, step.count, expected);
        }
        EXPECT_EQ(queue.Slots(), c.slots);
        EXPECT_EQ(queue.Read(), c.read);
        EXPECT_EQ(queue.Write(), c.write);
        EXPECT_EQ(queue.GetCount(), c.count);
        // The write slot is empty after every push, including right after growth.
        EXPECT_TRUE(queue.SlotIsNull(queue.Write()));

        PopNumbered(queue, static_cast<int>(c.count), expected);
        EXPECT_EQ(expected, next);
        EXPECT_EQ(queue.GetCount(), 0u);
        EXPECT_EQ(queue.Slots(), c.slots); // the ring never shrinks
        // Every slot, including the ones added by growth, must be null once all elements are
        // popped.
        for (std::uint32_t slot = 0; slot < queue.Slots(); ++slot)
            EXPECT_TRUE(queue.SlotIsNull(slot)) << slot;
        // No framework assertion may fire along the way.
        EXPECT_EQ(asserts.Count(), 0u) << QZTest::Describe(asserts.Records());
    }
}

TEST(RCPtrQueue, HoldsOneReferencePerElementAndReleasesEachOnce)
{
    ProbeJournal journal;
    ProbePtr a(new CountedProbe("A", &journal));
    {
        QZ::RCPtrQueue<CountedProbe> queue(nullptr);
        EXPECT_EQ(queue.Push(a), 0);
        // The queue takes its own reference, so a is at 2: the test's reference plus the queue's.
        EXPECT_EQ(a->Count(), 2);
        // Null pointers can be queued and count as elements.
        EXPECT_EQ(queue.Push(ProbePtr()), 0);
        EXPECT_EQ(queue.GetCount(), 2u);
        {
            const ProbePtr popped = queue.Pop();
            EXPECT_EQ(popped.Get(), a.Get());
            // Pop moves the queue's reference into popped, so a stays at 2 until popped goes out
            // of scope.
            EXPECT_EQ(a->Count(), 2);
        }
        EXPECT_EQ(a->Count(), 1);
        // The queued null comes back as null.
        EXPECT_EQ(queue.Pop(), nullptr);
        EXPECT_EQ(queue.GetCount(), 0u);

        queue.Push(a);
        queue.Push(ProbePtr(new CountedProbe("B", &journal)));
        queue.Push(a);
        journal.Clear();
    }
    // Destroying the queue releases its elements from oldest to newest. B is deleted right after
    // its release because the queue held its last reference, while A lives on through a.
    EXPECT_EQ(journal.Entries(), (std::vector<std::string>{"release A", "release B", "delete B", "release A"}));
    EXPECT_EQ(a->Count(), 1);
}

TEST(RCPtrQueue, AGrowthThatFailsLeavesTheQueueIntact)
{
    ProbeJournal journal;
    InspectedQueue<FailingRing> queue(nullptr);
    int next = 0;
    int expected = 0;
    PushNumbered(queue, 255, next);
    PopNumbered(queue, 10, expected);
    PushNumbered(queue, 10, next);
    // 255 pushes, 10 pops and 10 more pushes leave read at 10 and write wrapped to 9, with 255 of
    // 256 slots used, so the ring is full.
    ASSERT_TRUE(queue.IsFull());

    queue.RingArray().mFail = true;
    ProbePtr refused(new CountedProbe("refused", &journal));
    // The failed growth takes no reference to the refused probe and leaves slots, indices and
    // count as they were.
    EXPECT_EQ(queue.Push(refused), QZ::kResultNoMemory);
    EXPECT_EQ(refused->Count(), 1);
    EXPECT_EQ(queue.Slots(), 256u);
    EXPECT_EQ(queue.Read(), 10u);
    EXPECT_EQ(queue.Write(), 9u);
    EXPECT_EQ(queue.GetCount(), 255u);

    queue.RingArray().mFail = false;
    PushNumbered(queue, 1, next);
    // With growth allowed again, the next push doubles the ring, and all 256 elements come out in
    // push order.
    EXPECT_EQ(queue.Slots(), 512u);
    PopNumbered(queue, 256, expected);
    EXPECT_EQ(expected, next);
}

TEST(RCPtrQueue, SeveralProducersOneConsumerKeepEachProducersOrder)
{
    constexpr int kProducers = 4;
    constexpr int kPerProducer = 3000;
    QZ::Mutex mutex;
    QZ::RCPtrQueue<CountedProbe> queue(&mutex);

    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&queue, p] {
            for (int i = 0; i < kPerProducer; ++i)
                queue.Push(ProbePtr(new CountedProbe(std::to_string(p) + ":" + std::to_string(i))));
        });

    std::vector<int> nextOf(kProducers, 0);
    int received = 0;
    // Only this thread pops, so a nonzero count seen here cannot drop to zero before the Pop
    // below. When the count is zero, it yields and polls again.
    while (received < kProducers * kPerProducer)
    {
        if (queue.GetCount() == 0)
        {
            std::this_thread::yield();
            continue;
        }
        const ProbePtr item = queue.Pop();
        ASSERT_NE(item, nullptr);
        const std::string& name = item->Name();
        const int producer = std::stoi(name.substr(0, name.find(':')));
        const int sequence = std::stoi(name.substr(name.find(':') + 1));
        // Producers may interleave, but each producer's items must arrive in its own push order.
        ASSERT_EQ(sequence, nextOf[producer]) << name;
        ++nextOf[producer];
        ++received;
    }
    for (std::thread& producer : producers)
        producer.join();
    EXPECT_EQ(queue.GetCount(), 0u);
    // Once every producer is joined and everything is received, nothing is left and Pop throws
    // again.
    EXPECT_THROW(queue.Pop(), std::runtime_error);
}

TEST(RCPtrQueue, OwnerMayCallWhileHoldingTheQueuesMutex)
{
    QZ::Mutex mutex;
    QZ::RCPtrQueue<CountedProbe> queue(&mutex);
    // The test thread holds the queue's mutex before calling in, so Push, GetCount and Pop must be
    // able to lock it again on the same thread.
    pthread_mutex_lock(&mutex.mMutex);
    queue.Push(ProbePtr(new CountedProbe("A")));
    EXPECT_EQ(queue.GetCount(), 1u);
    EXPECT_EQ(queue.Pop()->Name(), "A");
    EXPECT_THROW(queue.Pop(), std::runtime_error);
    pthread_mutex_unlock(&mutex.mMutex);

    // Every lock was given back, also the one held when Pop threw.
    std::thread other([&] {
        // Checked from another thread, because on the owning thread a re-entered lock would
        // succeed even while still held.
        EXPECT_EQ(pthread_mutex_trylock(&mutex.mMutex), 0);
        pthread_mutex_unlock(&mutex.mMutex);
    });
    other.join();
}

TEST(RCPtrQueue, TryPopLetsGoOfTheEarlierValueAfterTheLock)
{
    // The consumer pops into the same pointer again and again (a root window's key loop): the
    // element it held before may be the last reference to objects whose release takes other
    // locks, so it goes once the queue's lock is given back.
    QZ::Mutex mutex;
    QZ::RCPtrQueue<CountedProbe> queue(&mutex);
    // out already holds an element, so TryPop must release it when it puts the popped one in its
    // place.
    ProbePtr out(new CountedProbe("earlier"));
    bool released = false;
    bool lockFreeAtRelease = false;
    out->OnRelease([&](const CountedProbe&) {
        released = true;
        // Tested from a second thread, because the releasing thread could re-enter the mutex even
        // while holding it.
        std::thread other([&] {
            lockFreeAtRelease = pthread_mutex_trylock(&mutex.mMutex) == 0;
            if (lockFreeAtRelease)
                pthread_mutex_unlock(&mutex.mMutex);
        });
        other.join();
    });
    queue.Push(ProbePtr(new CountedProbe("next")));

    // TryPop reports true when it took an element and moves that element into out.
    ASSERT_TRUE(queue.TryPop(out));
    EXPECT_EQ(out->Name(), "next");
    EXPECT_TRUE(released);
    EXPECT_TRUE(lockFreeAtRelease) << "the earlier value went under the queue's lock";
}
