/*
 * Tests RetriggerableThreader, which runs one worker with a parameter per trigger on its thread
 * and then signals a completion event. It also tests LEventGatedThreader, which runs its worker
 * each time a gate event is signalled or its wait times out. Workers from RecordingWorker.h log
 * their runs, can be held inside Run and report their destruction. This lets the tests check
 * refusals while busy, the order of release and completion, the trace limit, and stops that come
 * early, run out or are made from the worker itself.
 */
#include "QZFramework/Utilities/Threading/Threader.h"

#include "QZFramework/ObjectBase/Result.h"

#include "AssertionRecorder.h"
#include "RecordingWorker.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <memory>
#include <string>

namespace {

using QZ::LEvent;
using QZ::LRefCountedObject;
using QZ::LThreadWorker;
using QZ::RCPtr;
using QZ::RetriggerableThreader;
using QZTest::kGenerousMs;
using QZTest::RecordingWorker;
using String = QZ::StringT<char, unsigned short>;

constexpr const char* kThreaderSource = "QZFramework/Utilities/Threading/Threader";

TEST(RetriggerableThreaderTest, RefusesTriggerWhileBusyAndSignalsCompletionWhenIdle)
{
    QZ::TrafficLight hold;
    RCPtr<RecordingWorker> first(new RecordingWorker("first", nullptr, &hold));
    first->result = 17;
    RCPtr<RecordingWorker> second(new RecordingWorker("second"));
    RCPtr<LRefCountedObject> param(new RecordingWorker("param"));
    RCPtr<LEvent> completion(new LEvent(false));
    // Set beforehand so that the check below can tell that Trigger reset it.
    completion->Set();

    RetriggerableThreader threader(String("threader"));
    ASSERT_EQ(QZ::kResultOk, threader.Trigger(first, param, completion, 5));
    EXPECT_EQ(QZ::kWaitTimeout, completion->Wait(0)) << "a trigger resets its completion event";
    first->started.Wait(kGenerousMs);
    EXPECT_TRUE(threader.IsBusy());
    // Only one run at a time: a trigger while the first worker is held is refused rather than
    // queued, as second's single run at the end shows.
    EXPECT_EQ(QZ::kResultFailed, threader.Trigger(second, param, completion, 5));

    hold.Set();
    ASSERT_EQ(0u, completion->Wait(kGenerousMs));
    // The threader is already idle when it signals, so a trigger made right after the wait is
    // accepted, as the one below is.
    EXPECT_FALSE(threader.IsBusy()) << "idle before the completion event is signalled";
    EXPECT_EQ(17, threader.GetResult());
    EXPECT_EQ(param.Get(), first->lastParam.load());

    completion->Reset();
    EXPECT_EQ(QZ::kResultOk, threader.Trigger(second, RCPtr<LRefCountedObject>(), completion, 5));
    ASSERT_EQ(0u, completion->Wait(kGenerousMs));
    EXPECT_EQ(1, first->runs.load());
    EXPECT_EQ(1, second->runs.load());
    EXPECT_NE(std::this_thread::get_id(), second->runThread.load());
}

TEST(RetriggerableThreaderTest, ReleasesWorkerAndParameterBeforeCompletion)
{
    std::atomic<bool> workerGone{false};
    std::atomic<bool> paramGone{false};
    RCPtr<LEvent> completion(new LEvent(true));
    RetriggerableThreader threader{String()};
    {
        RCPtr<LThreadWorker> worker(new RecordingWorker("w", nullptr, nullptr, &workerGone));
        RCPtr<LRefCountedObject> param(new RecordingWorker("p", nullptr, nullptr, &paramGone));
        ASSERT_EQ(QZ::kResultOk, threader.Trigger(worker, param, completion, 5));
    }
    ASSERT_EQ(0u, completion->Wait(kGenerousMs));
    // Both were destroyed before completion was signalled, so the threader let go of them first.
    EXPECT_TRUE(workerGone.load());
    EXPECT_TRUE(paramGone.load());
}

TEST(RetriggerableThreaderTest, OnlyTheFirstElevenRunsAreTraced)
{
    // The count is reset through a static call, so it is class-wide; resetting it keeps earlier
    // tests' runs from using up the first eleven.
    RetriggerableThreader::ResetRunTraceCount();
    RetriggerableThreader threader{String()};
    RCPtr<RecordingWorker> worker(new RecordingWorker("traced"));
    RCPtr<LEvent> completion(new LEvent(true));
    QZTest::StderrCapture capture;
    for (int run = 0; run < 12; ++run) {
        ASSERT_EQ(QZ::kResultOk, threader.Trigger(worker, RCPtr<LRefCountedObject>(), completion, 5));
        // Each run is waited for; otherwise the next trigger would be refused while busy.
        ASSERT_EQ(0u, completion->Wait(kGenerousMs));
    }
    const std::string text = capture.Stop();
    // 12 runs but only 11 traces: tracing stops after the eleventh counted run.
    EXPECT_EQ(11u, QZTest::Occurrences(text, "Entering: traced\n")) << text;
    EXPECT_EQ(11u, QZTest::Occurrences(text, "Completed: traced\n")) << text;
    EXPECT_EQ(12, worker->runs.load());
}

TEST(RetriggerableThreaderTest, TriggerAfterKillIsRefused)
{
    RetriggerableThreader threader{String()};
    threader.Kill();
    RCPtr<RecordingWorker> worker(new RecordingWorker("late"));
    // This Trigger takes no completion event, unlike the four-argument form used elsewhere.
    EXPECT_EQ(QZ::kResultFailed, threader.Trigger(worker, RCPtr<LRefCountedObject>(), 5));
    EXPECT_FALSE(threader.IsBusy());
    // A second Kill must return without running the refused worker.
    threader.Kill();
    EXPECT_EQ(0, worker->runs.load());
}

TEST(RetriggerableThreaderTest, KillRightAfterTriggerLetsGoOfTheRunAndSignalsIt)
{
    // The thread may not have reached its first wait when the stop comes: the accepted trigger's
    // references must still be let go and its completion signalled.
    RCPtr<RecordingWorker> worker(new RecordingWorker("quick"));
    // Repeated 100 times because the race between the new thread's first wait and the stop only
    // sometimes comes out the other way.
    for (int round = 0; round < 100; ++round) {
        RCPtr<LEvent> completion(new LEvent(false));
        {
            RetriggerableThreader threader{String()};
            // The worker doubles as the parameter, so the count check below covers both references
            // the trigger took.
            ASSERT_EQ(QZ::kResultOk, threader.Trigger(worker, worker, completion, 5));
            threader.Kill();
        }
        ASSERT_EQ(0u, completion->Wait(0)) << round;
        // One reference is left, the test's own, once the threader is gone.
        ASSERT_EQ(1, worker->RefCount.Get()) << round;
    }
}

TEST(RetriggerableThreaderTest, RunWithoutWorkerIsReportedAndEndsIdle)
{
    QZTest::AssertionRecorder asserts;
    RetriggerableThreader threader(String("named"));
    RCPtr<LEvent> completion(new LEvent(true));
    RCPtr<LRefCountedObject> param(new RecordingWorker("the param"));
    QZTest::StderrCapture capture;
    // Trigger accepts a null worker; the thread then reports it, naming the parameter through its
    // ToString, and ends the run.
    ASSERT_EQ(QZ::kResultOk, threader.Trigger(RCPtr<LThreadWorker>(), param, completion, 5));
    ASSERT_EQ(0u, completion->Wait(kGenerousMs));
    const std::string text = capture.Stop();
    EXPECT_EQ(0u, text.find("RetriggerableThreader (named) Missing mThreadWorkerRCPtr!!!!\n  mParamRCPtr->ToString = the param\n"))
        << text;
    EXPECT_TRUE(asserts.Fired(kThreaderSource, 99)) << QZTest::Describe(asserts.Records());
    EXPECT_FALSE(threader.IsBusy());
}

TEST(RetriggerableThreaderTest, KillThatRunsOutIsReportedAndTheRunStillCompletes)
{
    // 20 ms is far shorter than the held worker's wait, so Kill's join runs out.
    QZTest::ShortStopTimeout shortTimeout(20);
    QZTest::AssertionRecorder asserts;
    QZ::TrafficLight hold;
    RCPtr<RecordingWorker> worker(new RecordingWorker("stuck", nullptr, &hold));
    RCPtr<LEvent> completion(new LEvent(false));
    std::string text;
    {
        // Held through unique_ptr so it can be destroyed at a chosen point inside the capture.
        auto threader = std::make_unique<RetriggerableThreader>(String("slow"));
        ASSERT_EQ(QZ::kResultOk, threader->Trigger(worker, RCPtr<LRefCountedObject>(), completion, 5));
        worker->started.Wait(kGenerousMs);
        QZTest::StderrCapture capture;
        threader->Kill();
        EXPECT_TRUE(asserts.Fired(kThreaderSource, 205)) << QZTest::Describe(asserts.Records());
        // Destroyed while its thread still runs the worker.
        threader.reset();
        text = capture.Stop();
    }
    EXPECT_NE(std::string::npos, text.find("RetriggerableThreader::Kill() WaitForDeath failed (name = slow)\n")) << text;
    hold.Set();
    // completion is still held by the test, so the late run can signal it after the threader is
    // gone.
    EXPECT_EQ(0u, completion->Wait(kGenerousMs)) << "the run's completion is still signalled";
}

// A worker that destroys the threader running it.
class ThreaderDestroyingWorker : public RecordingWorker
{
public:
    ThreaderDestroyingWorker()
        : RecordingWorker("destroyer")
    {
    }
    int Run(const RCPtr<LRefCountedObject>& param) override
    {
        RecordingWorker::Run(param);
        // exchange clears the pointer as it deletes, so the delete happens only once and the test
        // can see that it happened.
        delete threader.exchange(nullptr);
        return 0;
    }
    std::atomic<RetriggerableThreader*> threader{nullptr};
};

TEST(RetriggerableThreaderTest, WorkerMayDestroyItsThreader)
{
    QZTest::AssertionRecorder asserts;
    RCPtr<ThreaderDestroyingWorker> worker(new ThreaderDestroyingWorker());
    RCPtr<LEvent> completion(new LEvent(false));
    // Not owned by the test: the worker deletes it from inside its own run.
    auto* threader = new RetriggerableThreader(String("self"));
    worker->threader = threader;
    ASSERT_EQ(QZ::kResultOk, threader->Trigger(worker, RCPtr<LRefCountedObject>(), completion, 5));
    EXPECT_EQ(0u, completion->Wait(kGenerousMs));
    EXPECT_EQ(nullptr, worker->threader.load());
    EXPECT_EQ(0u, asserts.Count()) << QZTest::Describe(asserts.Records());
}

// A worker whose first run is held while the test fires the gate.
class GatedWorker : public QZ::LThreadWorker
{
public:
    int Run(const RCPtr<LRefCountedObject>&) override
    {
        // The run number decides which hold the run waits on: run 1 on firstHold, run 2 on
        // secondHold, and later runs return at once.
        const int run = ++runs;
        running.Set();
        if (run == 1)
            firstHold.Wait(kGenerousMs);
        if (run == 2)
            secondHold.Wait(kGenerousMs);
        return 0;
    }
    QZ::StringT<char, unsigned short> ToString() const override { return String("gated"); }

    std::atomic<int> runs{0};
    // Constructed with kWaitAuto; the second Wait on it below relies on the first Wait having
    // taken the first run's signal.
    QZ::Event running{QZ::LEventData::kWaitAuto};
    QZ::TrafficLight firstHold;
    QZ::TrafficLight secondHold;
};

TEST(LEventGatedThreaderTest, SignalsDuringARunCoalesceIntoOneMoreRun)
{
    RCPtr<LEvent> gate(new LEvent(true));
    RCPtr<GatedWorker> worker(new GatedWorker());
    QZTest::StderrCapture capture;
    {
        RCPtr<QZ::LEventGatedThreader> threader(
            new QZ::LEventGatedThreader(gate, worker, RCPtr<LRefCountedObject>(), QZ::kInfinite, 5));
        gate->Set();
        ASSERT_EQ(0u, worker->running.Wait(kGenerousMs));
        EXPECT_TRUE(threader->IsRunning());
        // Three signals during the first run, which the gate holds as one.
        for (int i = 0; i < 3; ++i)
            gate->Set();
        worker->firstHold.Set();
        ASSERT_EQ(0u, worker->running.Wait(kGenerousMs));
        // The second run took the one signal the gate held: none is left for a third.
        EXPECT_EQ(QZ::kWaitTimeout, gate->Wait(0));
        // 0 rather than kWaitTimeout: the wait before the second run ended on the gate's signal.
        EXPECT_EQ(0u, threader->GetLastWaitResult());
        // Releasing the second run before the scope ends lets the threader's destruction stop it
        // promptly.
        worker->secondHold.Set();
    }
    EXPECT_EQ(2, worker->runs.load());
    EXPECT_EQ("", capture.Stop()) << "a prompt stop traces nothing";
}

TEST(LEventGatedThreaderTest, RunsAfterEveryTimeoutToo)
{
    RCPtr<LEvent> gate(new LEvent(true));
    RCPtr<GatedWorker> worker(new GatedWorker());
    // Both holds are open, so every run returns at once.
    worker->firstHold.Set();
    worker->secondHold.Set();
    // A 5 ms wait on a gate that is never set; the worker is also its own parameter.
    RCPtr<QZ::LEventGatedThreader> threader(new QZ::LEventGatedThreader(gate, worker, worker, 5, 5));
    ASSERT_EQ(0u, worker->running.Wait(kGenerousMs));
    EXPECT_EQ(QZ::kWaitTimeout, threader->GetLastWaitResult());
}

TEST(LEventGatedThreaderTest, StopThatRunsOutIsReported)
{
    QZTest::ShortStopTimeout shortTimeout(20);
    QZTest::AssertionRecorder asserts;
    RCPtr<LEvent> gate(new LEvent(true));
    RCPtr<GatedWorker> worker(new GatedWorker());
    std::string text;
    {
        RCPtr<QZ::LEventGatedThreader> threader(
            new QZ::LEventGatedThreader(gate, worker, RCPtr<LRefCountedObject>(), QZ::kInfinite, 5));
        gate->Set();
        ASSERT_EQ(0u, worker->running.Wait(kGenerousMs));
        QZTest::StderrCapture capture;
        // Dropping the last reference destroys the threader and makes it stop while the worker is
        // still held in its first run.
        threader = RCPtr<QZ::LEventGatedThreader>();
        text = capture.Stop();
    }
    EXPECT_TRUE(asserts.Fired(kThreaderSource, 103)) << QZTest::Describe(asserts.Records());
    EXPECT_NE(std::string::npos, text.find("LEventGatedThreader::Kill() WaitForDeath failed (mThreadWorkerRCPtr = gated)\n"))
        << text;
    worker->firstHold.Set();
    // The thread lets go of the worker when it leaves; the worker runs no more after the stop.
    while (worker->RefCount.Get() != 1)
        sched_yield();
    EXPECT_EQ(1, worker->runs.load());
}

} // namespace
