// The board's message loop: posting from any thread, the alternation of device events and posted
// messages, keyboard breaks and hot-plug rescans.
#include <gtest/gtest.h>

#include "tests/modules/BoardEnvironment.h"

#include <csignal>
#include <mutex>
#include <thread>

using QZ::Simulation::FakeEventSource;
using QZTest::BoardEnvironment;

namespace
{

// Entries arrive from the thread that dispatches messages, from the source's callback and from
// several posting tests, so each addition takes the mutex.
struct Log
{
    std::mutex mutex;
    std::vector<std::string> entries;

    void add (const std::string& e)
    {
        std::lock_guard<std::mutex> lock (mutex);
        entries.push_back (e);
    }
};

class LoggedMessage : public juce::MessageManager::MessageBase
{
public:
    // Holds only a reference, so the log must outlive every posted message.
    LoggedMessage (Log& l, std::string n) : log (l), name (std::move (n)) {}
    void messageCallback() override  { log.add (name); }

private:
    Log& log;
    std::string name;
};

/** A queue on its own with a stand-in event source and no display (no DRM descriptors). */
struct QueueFixture
{
    QueueFixture()
    {
        // The raw pointer is taken before the queue takes ownership of the source.
        auto s = std::make_unique<FakeEventSource>();
        source = s.get();
        // Set before the event thread starts, so no input is taken unlogged.
        source->onInputTaken = [this] { log.add ("input"); };
        queue = std::make_unique<juce::InternalMessageQueue> (std::move (s));
        queue->startEventThread();
    }

    void pushInputAndWaitUntilPending()
    {
        source->push ({});

        // Pending alone is not enough: an event pushed just after the event thread's read would
        // still be waiting for the next read and split one turn's drain in two.
        while (! queue->isDeviceEventPending() || ! source->allPushedDispatched())
            juce::Thread::yield();
    }

    Log log;
    FakeEventSource* source = nullptr;
    std::unique_ptr<juce::InternalMessageQueue> queue;
};

} // namespace

// Passing true makes dispatchNextMessage return false at once when nothing is pending.
TEST (BoardMessageQueueTest, NothingPendingReturnsAtOnceWhenAskedTo)
{
    QueueFixture f;
    EXPECT_FALSE (f.queue->dispatchNextMessage (true));
    // Four polled sources, counted without a rotation engine.
    EXPECT_EQ (f.queue->getNumPolledSources(), 4);   // no rotation engine
}

TEST (BoardMessageQueueTest, DeviceEventsAndPostedMessagesAlternateDeviceEventsFirst)
{
    QueueFixture f;

    f.source->push ({});
    f.pushInputAndWaitUntilPending();   // two events queued: drained together in one turn
    // Three messages wait behind the two queued device events.
    f.queue->postMessage (new LoggedMessage (f.log, "m1"));
    f.queue->postMessage (new LoggedMessage (f.log, "m2"));
    f.queue->postMessage (new LoggedMessage (f.log, "m3"));

    EXPECT_TRUE (f.queue->dispatchNextMessage (true));    // turn 1: device events first
    EXPECT_TRUE (f.queue->dispatchNextMessage (true));    // turn 2: a posted message first
    f.pushInputAndWaitUntilPending();
    EXPECT_TRUE (f.queue->dispatchNextMessage (true));    // turn 3: device events again
    EXPECT_TRUE (f.queue->dispatchNextMessage (true));
    EXPECT_TRUE (f.queue->dispatchNextMessage (true));    // only messages left
    EXPECT_FALSE (f.queue->dispatchNextMessage (true));

    // Both first-turn events, then one message, the third event, and then the remaining messages
    // in post order.
    const std::vector<std::string> expected { "input", "input", "m1", "input", "m2", "m3" };
    EXPECT_EQ (f.log.entries, expected);
}

TEST (BoardMessageQueueTest, MessagePostedFromAnotherThreadWakesTheWaitingMessageThread)
{
    QueueFixture f;

    // The 20 ms sleep lets the message thread reach its blocking wait before the post arrives.
    std::thread poster ([&]
    {
        juce::Thread::sleep (20);
        f.queue->postMessage (new LoggedMessage (f.log, "late"));
    });

    EXPECT_TRUE (f.queue->dispatchNextMessage (false));   // blocks until the post arrives
    poster.join();
    EXPECT_EQ (f.log.entries, std::vector<std::string> { "late" });
}

TEST (BoardMessageQueueTest, ManyThreadsPostingKeepEachThreadsOrder)
{
    QueueFixture f;
    // 4 × 200 = 800 messages in all.
    constexpr int threads = 4, perThread = 200;
    std::vector<std::thread> posters;

    for (int t = 0; t < threads; ++t)
        posters.emplace_back ([&, t]
        {
            for (int i = 0; i < perThread; ++i)
                f.queue->postMessage (new LoggedMessage (f.log, std::to_string (t) + ":" + std::to_string (i)));
        });

    int delivered = 0;

    // With false each call waits for a message; only true returns count as delivered.
    while (delivered < threads * perThread)
        if (f.queue->dispatchNextMessage (false))
            ++delivered;

    for (auto& p : posters)
        p.join();

    // Each thread's next expected index, so messages must arrive in post order within a thread
    // while threads may interleave.
    std::vector<int> next (threads, 0);

    for (auto& e : f.log.entries)
    {
        // Entries read "thread:index".
        const int t = std::stoi (e.substr (0, e.find (':')));
        EXPECT_EQ (std::stoi (e.substr (e.find (':') + 1)), next[(size_t) t]++);
    }
}

TEST (BoardMessageQueueTest, ReadableSourceDoesNotSpinTheEventThreadUntilServed)
{
    QueueFixture f;

    // The hot-plug descriptor stays readable until the message thread receives the device.
    f.source->hotplug();

    // Wait until the event thread has reported the hot-plug.
    while (! f.queue->isDeviceEventPending())
        juce::Thread::yield();

    juce::Thread::sleep (50);
    // A single wake-up after 50 ms shows the event thread did not keep polling the still-readable
    // descriptor.
    EXPECT_EQ (f.queue->getNumPollWakeups(), 1);

    // Serving the device on the message thread clears the pending flag.
    EXPECT_TRUE (f.queue->dispatchNextMessage (true));
    EXPECT_FALSE (f.queue->isDeviceEventPending());
}

TEST (BoardMessageQueueTest, KeyboardBreakStopsPostingAndDispatchingWhenHosted)
{
    QueueFixture f;
    f.queue->postMessage (new LoggedMessage (f.log, "m1"));

    // Calling the handler directly stands for the break arriving.
    juce::InternalMessageQueue::keyboardBreakSignalHandler (SIGINT);

    // After the break nothing is dispatched, not even the message posted before it.
    EXPECT_FALSE (f.queue->dispatchNextMessage (true));
    EXPECT_TRUE (juce::LinuxFbMessaging::errorOccurred());
    // The failed post leaves ownership with the caller, so the pointer keeps the message alive.
    juce::MessageManager::MessageBase::Ptr rejected (new LoggedMessage (f.log, "m2"));   // the poster keeps it
    EXPECT_FALSE (f.queue->postMessage (rejected.get()));
    EXPECT_FALSE (f.queue->dispatchNextMessage (true));
    EXPECT_TRUE (f.log.entries.empty());
}

TEST (BoardMessageQueueTest, OtherSignalsAreIgnoredByTheBreakHandler)
{
    // Only SIGINT sets the flag; SIGTERM leaves it clear.
    juce::InternalMessageQueue::keyboardBreakSignalHandler (SIGTERM);
    EXPECT_FALSE (juce::LinuxFbMessaging::keyboardBreakOccurred());
}

TEST (BoardMessageLoopTest, EachHotplugDeviceRescansOnceAndRefreshesTheDisplays)
{
    BoardEnvironment env;
    env.settle();
    // Counts scans from here, after start-up has settled.
    const int scansBefore = env.drm->getResourcesCalls;

    env.drm->addPanel (7, 1920, 1080, DRM_MODE_CONNECTOR_HDMIA);
    env.events->hotplug();
    env.events->hotplug();
    // Two hot-plug events give exactly two rescans, and settling afterwards adds none.
    ASSERT_TRUE (env.pumpUntil ([&] { return env.drm->getResourcesCalls == scansBefore + 2; }));
    env.settle();
    EXPECT_EQ (env.drm->getResourcesCalls, scansBefore + 2);

    auto& displays = juce::Desktop::getInstance().getDisplays();
    ASSERT_EQ (displays.displays.size(), 2);
    // The new panel starts at x 1280 beside the first display, which stays the main one.
    EXPECT_EQ (displays.displays[1].totalArea, juce::Rectangle<int> (1280, 0, 1920, 1080));
    EXPECT_TRUE (displays.displays[0].isMain);
}

TEST (BoardMessageLoopTest, PostedToolkitMessagesAreDeliveredOnTheMessageThread)
{
    BoardEnvironment env;
    std::atomic<bool> onMessageThread { false }, ran { false };

    std::thread poster ([&]
    {
        // Posted from a thread other than the message thread, so delivery has to cross threads.
        juce::MessageManager::callAsync ([&]
        {
            onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
            ran = true;
        });
    });

    // The loop is pumped until the call has run, then the test checks which thread ran it.
    ASSERT_TRUE (env.pumpUntil ([&] { return ran.load(); }));
    poster.join();
    EXPECT_TRUE (onMessageThread);
}
