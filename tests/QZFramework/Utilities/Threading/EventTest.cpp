/*
 * Tests the event primitives: Event and LEvent in auto-reset and manual-reset modes, TrafficLight,
 * and the LEventData bit word that several events can share through a bit index each. Waiters on
 * shared state wait on a mask of bits, either for any bit or for all of them. Multi-thread cases
 * spin with sched_yield until waiters are registered before signalling, so a signal never lands
 * before its waiter. Also checks AddMilliseconds deadline arithmetic and
 * LEventData::RemoveBitFrom, which drops one bit and shifts the higher bits down.
 */
#include "QZFramework/Utilities/Threading/Event.h"

#include "RecordingWorker.h"

#include "QZFramework/ObjectBase/Result.h"
#include "QZFramework/Utilities/Threading/Deadline.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using QZ::Event;
using QZ::LEvent;
using QZ::LEventData;
using QZ::RCPtr;

// The value Wait returns at once when the event or mask has no bits to wait on.
constexpr std::uint32_t kEmptyMaskResult = 0xFFFFFFFFu;
using QZTest::kGenerousMs;

TEST(EventTest, ZeroTimeoutWaitDependsOnModeAndSignal)
{
    struct Case
    {
        int mode;
        bool signalled;
        std::uint32_t firstWait;
        // An auto event consumes its signal on a successful wait, so its second wait times out; a
        // manual event stays signalled.
        std::uint32_t secondWait; // tells whether the first wait cleared the event
    };
    const Case cases[] = {
        {LEventData::kWaitAuto, false, QZ::kWaitTimeout, QZ::kWaitTimeout},
        {LEventData::kWaitAuto, true, 0, QZ::kWaitTimeout},
        {LEventData::kWaitManual, false, QZ::kWaitTimeout, QZ::kWaitTimeout},
        {LEventData::kWaitManual, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " signalled " << c.signalled);
        Event event(c.mode);
        if (c.signalled) {
            // Set returns 1 here when it signals an event that has a bit.
            EXPECT_EQ(1, event.Set());
        }
        EXPECT_EQ(c.firstWait, event.Wait(0));
        EXPECT_EQ(c.secondWait, event.Wait(0));
    }
}

TEST(EventTest, AutoResetHoldsOneSignalAndResetClearsIt)
{
    Event event(LEventData::kWaitAuto);
    // A second Set before any wait adds nothing: one wait passes and the next times out.
    event.Set();
    event.Set();
    EXPECT_EQ(0u, event.Wait(0));
    EXPECT_EQ(QZ::kWaitTimeout, event.Wait(0));

    event.Set();
    // Reset clears a pending signal and returns 1.
    EXPECT_EQ(1, event.Reset());
    EXPECT_EQ(QZ::kWaitTimeout, event.Wait(0));
}

TEST(EventTest, TrafficLightAnswersWithoutChangingAndPassesUntilReset)
{
    QZ::TrafficLight light;
    // IsSignalled only reads the state; waits keep passing until Reset.
    EXPECT_FALSE(light.IsSignalled());
    light.Set();
    EXPECT_TRUE(light.IsSignalled());
    EXPECT_TRUE(light.IsSignalled());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(0u, light.Wait(0));
    light.Reset();
    EXPECT_FALSE(light.IsSignalled());
}

TEST(EventTest, TimedWaitRunsOut)
{
    Event event(LEventData::kWaitAuto);
    EXPECT_EQ(QZ::kWaitTimeout, event.Wait(20));
    // A waiter that times out must also deregister, leaving the count at 0.
    EXPECT_EQ(0, event.GetWaiterCount());
}

TEST(EventTest, ManualResetReleasesEveryWaiter)
{
    RCPtr<LEvent> gate(new LEvent(false));
    constexpr int kWaiters = 4;
    std::vector<std::uint32_t> results(kWaiters, 1234);
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; ++i)
        waiters.emplace_back([&, i] { results[i] = gate->Wait(kGenerousMs); });
    // Setting before all four are inside Wait would not test the release of blocked waiters.
    while (gate->GetWaiterCount() != kWaiters)
        sched_yield();
    gate->Set();
    for (std::thread& waiter : waiters)
        waiter.join();
    for (std::uint32_t result : results)
        EXPECT_EQ(0u, result);
}

TEST(EventTest, AutoResetLetsOneWaiterThroughPerSignal)
{
    RCPtr<LEvent> event(new LEvent(true));
    std::atomic<int> passed{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            if (event->Wait(kGenerousMs) == 0)
                ++passed;
        });
    // Each round gives one signal and waits until exactly one more waiter has passed, so a signal
    // cannot release two.
    for (int i = 0; i < 3; ++i) {
        event->Set();
        // One signal lets exactly one waiter through; the next is given once it has been taken.
        while (passed.load() != i + 1)
            sched_yield();
    }
    for (std::thread& waiter : waiters)
        waiter.join();
    EXPECT_EQ(3, passed.load());
    // All three signals were taken, so none is left pending.
    EXPECT_EQ(QZ::kWaitTimeout, event->Wait(0));
}

TEST(EventTest, WaitAnyOnSharedStateReportsLowestSignalledBit)
{
    RCPtr<LEventData> data(new LEventData());
    Event bit0(data, 0);
    Event bit5(data, 5);
    // Bits 0 and 5 of the same state word, each owned by one Event.
    const std::uint64_t both = (1u << 0) | (1u << 5);

    bit5.Set();
    // A kWaitAny wait returns the index of the bit it took and clears only that bit.
    EXPECT_EQ(5u, data->Wait(both, LEventData::kWaitAny, 0));
    EXPECT_EQ(QZ::kWaitTimeout, bit5.Wait(0));

    bit0.Set();
    bit5.Set();
    // With both set, the lower bit 0 is reported and cleared; bit 5 stays signalled.
    EXPECT_EQ(0u, data->Wait(both, LEventData::kWaitAny, 0));
    EXPECT_EQ(QZ::kWaitTimeout, bit0.Wait(0));
    EXPECT_EQ(0u, bit5.Wait(0));
}

TEST(EventTest, WaitAllNeedsEveryBit)
{
    RCPtr<LEventData> data(new LEventData());
    Event bit1(data, 1);
    Event bit2(data, 2);
    const std::uint64_t both = (1u << 1) | (1u << 2);
    bit1.Set();
    EXPECT_EQ(QZ::kWaitTimeout, data->Wait(both, LEventData::kWaitAll, 0));
    bit2.Set();
    // kWaitAll succeeds only once every masked bit is set, and the success clears them, so bit 1
    // alone then times out.
    EXPECT_EQ(0u, data->Wait(both, LEventData::kWaitAll, 0));
    EXPECT_EQ(QZ::kWaitTimeout, data->Wait(1u << 1, LEventData::kWaitManual, 0));
}

TEST(EventTest, EventWithoutBitsDoesNothing)
{
    RCPtr<LEventData> data(new LEventData());
    // Bit index 64 is beyond the 64-bit word, so this event has no bit. Set and Reset return 0 and
    // Wait returns kEmptyMaskResult at once.
    Event outside(data, 64);
    EXPECT_EQ(0, outside.Set());
    EXPECT_EQ(0, outside.Reset());
    EXPECT_EQ(kEmptyMaskResult, outside.Wait(kGenerousMs));
    EXPECT_EQ(kEmptyMaskResult, data->Wait(0, LEventData::kWaitAny, kGenerousMs));
}

TEST(EventTest, DestroyingEventWakesItsWaiter)
{
    Event* event = new Event(LEventData::kWaitAuto);
    std::atomic<std::uint32_t> result{1234};
    std::thread waiter([&] { result = event->Wait(QZ::kInfinite); });
    // Deleting before the waiter is inside Wait would not test waking it.
    while (!event->HasWaiters())
        sched_yield();
    delete event; // returns only once the waiter has left Wait
    waiter.join();
    EXPECT_EQ(0u, result.load());
}

TEST(EventTest, ResetEventDataMovesEventToFreshState)
{
    RCPtr<LEventData> shared(new LEventData());
    RCPtr<LEvent> event(new LEvent(shared, 3));
    event->Set();
    // After a Set, ResetEventData moves the event to a new state object, and that new state starts
    // unsignalled.
    event->ResetEventData();

    EXPECT_NE(shared.Get(), event->GetEventData().Get());
    EXPECT_EQ(QZ::kWaitTimeout, event->Wait(0)) << "the fresh state starts unsignalled";
    event->Set();
    EXPECT_EQ(0u, event->Wait(0));
    EXPECT_EQ(QZ::kWaitTimeout, shared->Wait(1u << 0, LEventData::kWaitAny, 0))
        << "bit 0 of the old state is not the event's any more";
}

TEST(EventTest, HandlesAreDistinctIdentities)
{
    Event a(LEventData::kWaitAuto);
    LEvent b(true);
    EXPECT_NE(nullptr, a.GetHandle());
    EXPECT_NE(nullptr, b.GetHandle());
    EXPECT_NE(a.GetHandle(), b.GetHandle());
}

TEST(DeadlineTest, CarriesNanosecondsIntoSeconds)
{
    struct Case
    {
        timespec now;
        std::uint32_t timeoutMs;
        timespec deadline;
    };
    // Nanoseconds carry into seconds. For example, {100 s, 600000000 ns} plus 999 ms gives 101 s
    // and 599000000 ns. The largest timeout of 4294967295 ms adds 4294967 s and 295000000 ns.
    const Case cases[] = {
        {{100, 600000000}, 999, {101, 599000000}},
        {{100, 0}, 0, {100, 0}},
        {{100, 999999999}, 1, {101, 999999}},
        {{5, 500000000}, 1500, {7, 0}},
        {{0, 0}, 0xFFFFFFFFu, {4294967, 295000000}},
    };
    for (const Case& c : cases) {
        const timespec deadline = QZ::AddMilliseconds(c.now, c.timeoutMs);
        EXPECT_EQ(c.deadline.tv_sec, deadline.tv_sec) << c.timeoutMs;
        EXPECT_EQ(c.deadline.tv_nsec, deadline.tv_nsec) << c.timeoutMs;
    }
}

TEST(EventDataTest, RemoveBitMovesHigherBitsDown)
{
    struct Case
    {
        std::uint64_t word;
        std::uint32_t index;
        std::uint64_t result;
    };
    // The bit at index is dropped and higher bits move down one place. For 0b1010 at index 1, bit
    // 3 moves to bit 2, giving 0b100. Index 64 is out of range and leaves the word unchanged.
    const Case cases[] = {
        {0b1111, 1, 0b111},
        {0b1010, 1, 0b100},
        {0b0101, 0, 0b010},
        {0x8000000000000001ull, 63, 0x1},
        {0x8000000000000000ull, 0, 0x4000000000000000ull},
        {0b1, 64, 0b1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, LEventData::RemoveBitFrom(c.word, c.index)) << c.word << " " << c.index;
}

} // namespace
