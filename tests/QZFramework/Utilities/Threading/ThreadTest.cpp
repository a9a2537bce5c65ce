/*
 * Tests Thread, which runs a routine with a void pointer argument on a new thread, and
 * ThreadOwnerBase, which pairs a thread body with start and stop hooks. The tests cover a single
 * start from racing callers, exit codes through the lifecycle, join time-outs and what they write
 * to stderr, and a Thread destroyed before it starts, while its thread runs, or by that thread.
 * They also cover the stop handshake of an owner whose body does or does not heed the request.
 */
#include "QZFramework/Utilities/Threading/Thread.h"

#include "QZFramework/Utilities/Threading/Event.h"

#include "AssertionRecorder.h"
#include "RecordingWorker.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using QZ::Thread;
using QZ::ThreadOwnerBase;

constexpr const char* kThreadSource = "QZFramework/Utilities/Threading/Thread";
using QZTest::kGenerousMs;

// A routine that counts its runs, holds until released and returns 42.
struct HeldRoutine
{
    std::atomic<int> runs{0};
    QZ::TrafficLight release;
    QZ::TrafficLight finished;

    // Returns 42 so a test can tell the routine's own exit code from the -2 and 0 a Thread reports
    // before and during the run.
    static std::intptr_t Run(void* argument)
    {
        HeldRoutine* self = static_cast<HeldRoutine*>(argument);
        ++self->runs;
        self->release.Wait(kGenerousMs);
        self->finished.Set();
        return 42;
    }
};

TEST(ThreadTest, StartsOnceEvenWhenStartedFromSeveralThreads)
{
    HeldRoutine routine;
    Thread thread(&HeldRoutine::Run, &routine);
    std::vector<std::thread> starters;
    for (int i = 0; i < 4; ++i)
        starters.emplace_back([&] { EXPECT_TRUE(thread.Start()); });
    for (std::thread& starter : starters)
        starter.join();
    // A start after the thread is running still reports success without starting a second run.
    EXPECT_TRUE(thread.Start());
    routine.release.Set();
    EXPECT_TRUE(thread.WaitForDeath(kGenerousMs));
    EXPECT_EQ(1, routine.runs.load());
}

TEST(ThreadTest, ExitCodeAndEndFollowTheLifecycle)
{
    HeldRoutine routine;
    Thread thread(&HeldRoutine::Run, &routine);
    EXPECT_EQ(-2, thread.GetExitCode());
    EXPECT_FALSE(thread.HasEnded());

    ASSERT_TRUE(thread.Start());
    EXPECT_EQ(0, thread.GetExitCode());
    EXPECT_FALSE(thread.HasEnded());
    {
        QZTest::StderrCapture capture;
        EXPECT_FALSE(thread.WaitForDeath(0)) << "a zero time-out only polls";
        // Polling must not write the time-out trace that a real wait writes.
        EXPECT_EQ("", capture.Stop());
    }

    routine.release.Set();
    routine.finished.Wait(kGenerousMs);
    while (!thread.HasEnded())
        sched_yield();
    // A zero time-out joins the thread as soon as the system has let it go.
    while (!thread.WaitForDeath(0))
        sched_yield();
    EXPECT_EQ(42, thread.GetExitCode());
}

TEST(ThreadTest, JoinThatRunsOutIsTracedWithItsTimeout)
{
    HeldRoutine routine;
    Thread thread(&HeldRoutine::Run, &routine);
    thread.Start();
    QZTest::StderrCapture capture;
    EXPECT_FALSE(thread.WaitForDeath(30));
    const std::string text = capture.Stop();
    EXPECT_NE(std::string::npos, text.find(" : pthread_timedjoin_np timed out after 30 milliseconds\n")) << text;
    // The trace starts with the thread given in hex and names the time-out that was passed.
    EXPECT_EQ(0u, text.find("Thread 0x")) << text;
    routine.release.Set();
}

TEST(ThreadTest, NeverStartedThreadReportsWithStackTraceWhenDestroyed)
{
    QZTest::AssertionRecorder asserts;
    QZTest::StderrCapture capture;
    {
        // A null argument does no harm here because the routine is never started.
        Thread thread(&HeldRoutine::Run, nullptr);
    }
    const std::string text = capture.Stop();
    // The never-started case is written to stderr without firing an assertion.
    EXPECT_EQ(0u, text.find("WaitForDeath called on Thread that never executed.\nstack trace:")) << text;
    EXPECT_EQ(0u, asserts.Count()) << QZTest::Describe(asserts.Records());
}

TEST(ThreadTest, ThreadOutlivingItsObjectIsAssertedAndFinishesSafely)
{
    // The 20 ms time-out lets the destructor's join give up quickly while the routine is still
    // held.
    QZTest::ShortStopTimeout shortTimeout(20);
    QZTest::AssertionRecorder asserts;
    // routine lives outside the inner scope, so the thread may still use it after the Thread
    // object has gone.
    HeldRoutine routine;
    {
        QZTest::StderrCapture capture;
        Thread thread(&HeldRoutine::Run, &routine);
        thread.Start();
    }
    EXPECT_TRUE(asserts.Fired(kThreadSource, 367)) << QZTest::Describe(asserts.Records());
    // The thread still runs and lets go of what it shares with the destroyed object when it ends.
    routine.release.Set();
    EXPECT_EQ(0u, routine.finished.Wait(kGenerousMs));
}

TEST(ThreadTest, ThreadMayDestroyItsOwnThreadObject)
{
    struct SelfDestroying
    {
        Thread* thread = nullptr;
        QZ::TrafficLight started;
        QZ::TrafficLight done;
        static std::intptr_t Run(void* argument)
        {
            SelfDestroying* self = static_cast<SelfDestroying*>(argument);
            // Waiting for started keeps the delete from happening until the test's Start call has
            // returned on the main thread.
            self->started.Wait(kGenerousMs);
            delete self->thread;
            self->done.Set();
            return 0;
        }
    } routine;
    QZTest::AssertionRecorder asserts;
    routine.thread = new Thread(&SelfDestroying::Run, &routine);
    routine.thread->Start();
    routine.started.Set();
    EXPECT_EQ(0u, routine.done.Wait(kGenerousMs));
    EXPECT_EQ(0u, asserts.Count()) << QZTest::Describe(asserts.Records());
}

// An owner whose body waits until it is asked to stop.
class WaitingOwner : public ThreadOwnerBase
{
public:
    // Stops the thread here, while mStop still exists, since ThreadProc waits on it.
    ~WaitingOwner() override { StopThread(); }

    using ThreadOwnerBase::StartThread;

    std::atomic<int> startCalls{0};
    std::atomic<int> stopRequests{0};
    std::atomic<bool> startedBeforeBody{false};

protected:
    void OnThreadStart() override { ++startCalls; }
    int ThreadProc() override
    {
        // True only when OnThreadStart ran exactly once before the body began.
        startedBeforeBody = startCalls.load() == 1;
        mStop.Wait(kGenerousMs);
        return 7;
    }
    void RequestStop() override
    {
        ++stopRequests;
        mStop.Set();
    }

private:
    QZ::TrafficLight mStop;
};

TEST(ThreadOwnerBaseTest, StopWithoutStartDoesNotAskTheBody)
{
    WaitingOwner owner;
    EXPECT_TRUE(owner.StopThread());
    EXPECT_EQ(0, owner.stopRequests.load());
    EXPECT_EQ(ThreadOwnerBase::kNotStarted, owner.GetThreadState());
}

TEST(ThreadOwnerBaseTest, StopAsksOnceJoinsAndSecondStopReturnsAtOnce)
{
    WaitingOwner owner;
    owner.StartThread();
    // A second start on a running owner is ignored: startCalls stays at one.
    owner.StartThread();
    EXPECT_EQ(ThreadOwnerBase::kRunning, owner.GetThreadState());
    EXPECT_TRUE(owner.StopThread());
    EXPECT_EQ(ThreadOwnerBase::kStopped, owner.GetThreadState());
    EXPECT_TRUE(owner.StopThread());
    EXPECT_EQ(1, owner.stopRequests.load());
    EXPECT_EQ(1, owner.startCalls.load());
    EXPECT_TRUE(owner.startedBeforeBody.load());
}

TEST(ThreadOwnerBaseTest, StopThatRunsOutStaysStoppingAndWaitsAgainLater)
{
    class DeafOwner : public ThreadOwnerBase
    {
    public:
        ~DeafOwner() override { StopThread(); }
        using ThreadOwnerBase::StartThread;
        QZ::TrafficLight release;

    protected:
        // DeafOwner does not override RequestStop, so its body ends only when release is set.
        int ThreadProc() override
        {
            release.Wait(kGenerousMs);
            return 0;
        }
    };

    DeafOwner owner;
    owner.StartThread();
    {
        QZTest::ShortStopTimeout shortTimeout(20);
        QZTest::AssertionRecorder asserts;
        QZTest::StderrCapture capture;
        // With 20 ms and the body still waiting, the stop gives up, fires the assertion and leaves
        // the state at kStopping.
        EXPECT_FALSE(owner.StopThread());
        EXPECT_TRUE(asserts.Fired(kThreadSource, 117)) << QZTest::Describe(asserts.Records());
        EXPECT_EQ(ThreadOwnerBase::kStopping, owner.GetThreadState());
    }
    owner.release.Set();
    // The short time-out was put back when its scope ended, so this later stop waits long enough
    // for the now-released body.
    EXPECT_TRUE(owner.StopThread());
    EXPECT_EQ(ThreadOwnerBase::kStopped, owner.GetThreadState());
}

} // namespace
