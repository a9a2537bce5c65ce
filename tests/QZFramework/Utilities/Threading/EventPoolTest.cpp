/*
 * Tests EventPool and LEventPoolEx. EventPool holds a fixed set of events; WaitAny returns the
 * lowest signalled index, consuming that signal, or a timeout. LEventPoolEx calls a user callback
 * from another thread whenever one of its added events is set. CallbackLog records each callback's
 * event and thread under a mutex and then sets an auto-reset event, so a test waits on it before
 * reading the log. Events added to an extended pool take indices from 1 upward. Removing one
 * shifts the higher ones down, and the pool refuses index 0 and events it does not hold.
 */
#include "QZFramework/Utilities/Threading/EventPool.h"

#include "RecordingWorker.h"

#include "QZFramework/ObjectBase/Result.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace {

using QZ::EventPool;
using QZ::LEvent;
using QZ::LEventPoolEx;
using QZ::RCPtr;

using QZTest::kGenerousMs;

TEST(EventPoolTest, WaitAnyReportsEachSignalOnceLowestFirst)
{
    EventPool pool(3);
    ASSERT_EQ(3u, pool.GetCount());
    // Two signals are set out of order, and event 1 twice, to show that WaitAny returns the lower
    // index first and reports each event once.
    pool.SetEvent(2);
    pool.SetEvent(1);
    pool.GetEvent(1)->Set(); // a second signal of the same event counts once
    EXPECT_EQ(1u, pool.WaitAny(0));
    EXPECT_EQ(2u, pool.WaitAny(0));
    EXPECT_EQ(QZ::kWaitTimeout, pool.WaitAny(0));
}

TEST(EventPoolTest, PoolWithoutEventsReturnsAtOnce)
{
    EventPool pool(0);
    EXPECT_EQ(0u, pool.GetCount());
    // An empty pool returns 0xFFFFFFFF at once instead of waiting out the generous timeout.
    EXPECT_EQ(0xFFFFFFFFu, pool.WaitAny(kGenerousMs));
}

TEST(EventPoolTest, WaiterWakesForEventSetOnAnotherThread)
{
    EventPool pool(4);
    // The setter may run before or after WaitAny starts; either way the wait must return index 3.
    std::thread setter([&] { pool.SetEvent(3); });
    EXPECT_EQ(3u, pool.WaitAny(kGenerousMs));
    setter.join();
}

// Records the callbacks of an extended pool.
struct CallbackLog
{
    std::mutex lock;
    std::vector<LEvent*> events;
    std::vector<std::thread::id> threads;
    QZ::Event called{QZ::LEventData::kWaitAuto};

    // Records under the lock, then sets called after releasing it, so a test woken by called sees
    // the entry already stored.
    static int OnEvent(void* userData, RCPtr<LEvent>& event)
    {
        CallbackLog* log = static_cast<CallbackLog*>(userData);
        {
            std::lock_guard<std::mutex> guard(log->lock);
            log->events.push_back(event.Get());
            log->threads.push_back(std::this_thread::get_id());
        }
        log->called.Set();
        return 0;
    }

    std::vector<LEvent*> Events()
    {
        std::lock_guard<std::mutex> guard(lock);
        return events;
    }
};

TEST(LEventPoolExTest, AddedEventCallsBackOnThePoolThread)
{
    CallbackLog log;
    RCPtr<LEventPoolEx> pool(new LEventPoolEx(&CallbackLog::OnEvent, &log));
    // A new extended pool already counts one entry at index 0, so added events start at index 1.
    EXPECT_EQ(1u, pool->GetCount());
    RCPtr<LEvent> first = pool->AddEvent();
    RCPtr<LEvent> second = pool->AddEvent();
    ASSERT_EQ(3u, pool->GetCount());
    EXPECT_EQ(first.Get(), pool->GetEvent(1).Get());
    EXPECT_EQ(second.Get(), pool->GetEvent(2).Get());

    second->Set();
    ASSERT_EQ(0u, log.called.Wait(kGenerousMs));
    EXPECT_EQ(std::vector<LEvent*>{second.Get()}, log.Events());
    // The callback ran on a thread other than the test's.
    EXPECT_NE(std::this_thread::get_id(), log.threads[0]);
}

TEST(LEventPoolExTest, RemovingAnEventRenumbersTheOnesAbove)
{
    CallbackLog log;
    RCPtr<LEventPoolEx> pool(new LEventPoolEx(&CallbackLog::OnEvent, &log));
    RCPtr<LEvent> one = pool->AddEvent();
    RCPtr<LEvent> two = pool->AddEvent();
    RCPtr<LEvent> three = pool->AddEvent();

    // Removing index 1 moves the events at 2 and 3 down to 1 and 2, for a count of 3.
    EXPECT_EQ(QZ::kResultOk, pool->RemoveEvent(one));
    ASSERT_EQ(3u, pool->GetCount());
    EXPECT_EQ(two.Get(), pool->GetEvent(1).Get());
    EXPECT_EQ(three.Get(), pool->GetEvent(2).Get());
    // The remaining events share their state with index 0, while the removed event no longer does.
    EXPECT_EQ(pool->GetEvent(0)->GetEventData().Get(), three->GetEventData().Get());
    EXPECT_NE(pool->GetEvent(0)->GetEventData().Get(), one->GetEventData().Get());

    // The removed event works on its own, unseen by the pool.
    one->Set();
    EXPECT_EQ(0u, one->Wait(0));
    three->Set();
    ASSERT_EQ(0u, log.called.Wait(kGenerousMs));
    EXPECT_EQ(std::vector<LEvent*>{three.Get()}, log.Events());

    // The pool's events keep working after the renumbering, each reported as itself.
    two->Set();
    ASSERT_EQ(0u, log.called.Wait(kGenerousMs));
    EXPECT_EQ((std::vector<LEvent*>{three.Get(), two.Get()}), log.Events());
}

TEST(LEventPoolExTest, LimitsAndForeignEvents)
{
    CallbackLog log;
    RCPtr<LEventPoolEx> pool(new LEventPoolEx(&CallbackLog::OnEvent, &log));
    // Starting from the one built-in entry, this fills the pool to kMaximumWaitObjects entries,
    // which the next line expects to be 64.
    for (std::uint32_t n = 1; n < QZ::kMaximumWaitObjects; ++n)
        ASSERT_NE(nullptr, pool->AddEvent().Get()) << n;
    EXPECT_EQ(64u, pool->GetCount());
    // A full pool returns null and its count is unchanged.
    EXPECT_EQ(nullptr, pool->AddEvent().Get());
    EXPECT_EQ(64u, pool->GetCount());

    pool->GetEvent(63)->Set();
    ASSERT_EQ(0u, log.called.Wait(kGenerousMs));
    EXPECT_EQ(std::vector<LEvent*>{pool->GetEvent(63).Get()}, log.Events());

    RCPtr<LEvent> foreign(new LEvent(true));
    // Index 0 cannot be removed, nor can an event the pool never held; both give invalid argument
    // and change nothing.
    EXPECT_EQ(QZ::kResultInvalidArgument, pool->RemoveEvent(pool->GetEvent(0)));
    EXPECT_EQ(QZ::kResultInvalidArgument, pool->RemoveEvent(foreign));
    EXPECT_EQ(64u, pool->GetCount());
}

} // namespace
