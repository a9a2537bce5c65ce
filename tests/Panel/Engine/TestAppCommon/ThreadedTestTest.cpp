/*
 * Exercises the threaded test base through scripted bodies: a new test's state, repeated runs on
 * one worker thread, refused starts, result names, logging without callbacks, aborts that finish
 * or run out of time, exceptions escaping the body, and destruction on the worker thread.
 * RecordingCallbacks stores each callback with its thread id under a mutex, because callbacks
 * arrive on the worker while the test thread reads them. Attached pairs a test with such a
 * recorder; its destructor aborts the test before clearing the callbacks. Traffic lights hold
 * bodies so a test controls when a run ends.
 */
#include "Panel/Engine/TestAppCommon/ThreadedTest.h"

#include "Panel/Engine/TestAppCommon/AQT2AWeightingFilter.h"

#include "AssertionRecorder.h"
#include "StderrCapture.h"
#include "tests/Panel/Engine/TestAppCommon/TestEngineSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using QZ::LThreadedTest;
using QZ::RCPtr;
using QZTest::MakeScripted;
using QZTest::ScriptedTest;
using QZTest::String;

constexpr const char* kThreadedTestSource = "Panel/Engine/TestAppCommon/ThreadedTest";
// Source of the threader whose assertion fires when an Abort runs out of time.
constexpr const char* kThreaderSource = "QZFramework/Utilities/Threading/Threader";

// Records the callbacks in order, with the thread each came on and the result seen on completion.
class RecordingCallbacks : public QZ::LIThreadedTestCallbacks
{
public:
    explicit RecordingCallbacks(LThreadedTest* test)
        : mTest(test)
    {
    }
    void OnTestStarted() override { Add("started"); }
    // Reads the result at completion time, so the event carries the run's code, e.g. "completed
    // -5" for Inconclusive.
    void OnTestCompleted() override { Add("completed " + std::to_string(mTest->GetResult())); }
    void OnTestLogMessage(const String& line) override { Add(std::string("log ") + line.GetCString()); }

    std::vector<std::string> Events() const
    {
        std::lock_guard<std::mutex> lock(mLock);
        return mEvents;
    }
    std::vector<std::thread::id> Threads() const
    {
        std::lock_guard<std::mutex> lock(mLock);
        return mThreads;
    }
    std::size_t Completions() const
    {
        std::size_t count = 0;
        for (const std::string& event : Events())
            count += event.rfind("completed", 0) == 0 ? 1 : 0;
        return count;
    }

private:
    void Add(const std::string& event)
    {
        std::lock_guard<std::mutex> lock(mLock);
        mEvents.push_back(event);
        // Each event and its thread id share an index, so Threads()[i] is the thread of
        // Events()[i].
        mThreads.push_back(std::this_thread::get_id());
    }

    LThreadedTest* mTest;
    mutable std::mutex mLock;
    std::vector<std::string> mEvents;
    std::vector<std::thread::id> mThreads;
};

// A test with recording callbacks attached.
struct Attached
{
    explicit Attached(ScriptedTest::Body body)
        : test(MakeScripted(std::move(body)))
        , callbacks(new RecordingCallbacks(test.Get()))
    {
        // Callbacks are attached before any Start; attaching while running asserts, as a later
        // test shows.
        test->SetCallbacks(callbacks.Get());
    }
    ~Attached()
    {
        // Abort comes first so any running body has ended before the callbacks are cleared; it is
        // harmless on a test that is not running.
        test->Abort();
        test->SetCallbacks(nullptr);
    }
    bool WaitForCompletions(std::size_t count) const
    {
        // Requires the completion count and an idle test, so a following Start or check sees the
        // run fully over.
        return QZTest::WaitFor([&] { return callbacks->Completions() >= count && !test->IsRunning(); });
    }

    RCPtr<ScriptedTest> test;
    RCPtr<RecordingCallbacks> callbacks;
};

TEST(ThreadedTestTest, NewTestHasNotRunAndCannotBeAborted)
{
    RCPtr<ScriptedTest> test = MakeScripted([](ScriptedTest&) { return 0; });
    EXPECT_EQ(LThreadedTest::kResultNotRun, test->GetResult());
    EXPECT_FALSE(test->IsRunning());
    // Abort on a test that never started returns false and does not change the result or set the
    // abort request.
    EXPECT_FALSE(test->Abort());
    EXPECT_EQ(LThreadedTest::kResultNotRun, test->GetResult());
    EXPECT_FALSE(test->IsAbortRequested());
}

TEST(ThreadedTestTest, EachStartRunsTheBodyOnceOnTheWorkerThreadWithCallbacksInOrder)
{
    Attached attached([](ScriptedTest& test) {
        test.LogMessage(String("first"));
        test.LogMessage(String("second"));
        return LThreadedTest::kResultInconclusive;
    });
    // -5 is the Inconclusive code, per the names checked in ResultNames.
    const std::vector<std::string> run = {"started", "log first", "log second", "completed -5"};

    ASSERT_TRUE(attached.test->Start());
    ASSERT_TRUE(attached.WaitForCompletions(1));
    EXPECT_EQ(run, attached.callbacks->Events());
    EXPECT_EQ(LThreadedTest::kResultInconclusive, attached.test->GetResult());

    // A test that finished normally accepts another Start; the body runs again and mRuns counts
    // both runs.
    ASSERT_TRUE(attached.test->Start()) << "a finished test starts again";
    ASSERT_TRUE(attached.WaitForCompletions(2));
    std::vector<std::string> twice = run;
    twice.insert(twice.end(), run.begin(), run.end());
    EXPECT_EQ(twice, attached.callbacks->Events());
    EXPECT_EQ(2, attached.test->mRuns.load());

    const std::vector<std::thread::id> threads = attached.callbacks->Threads();
    // Every callback of both runs came on the first one's thread, and none on the test thread.
    for (const std::thread::id& id : threads) {
        EXPECT_EQ(threads.front(), id) << "one worker thread for every run";
        EXPECT_NE(std::this_thread::get_id(), id);
    }
}

TEST(ThreadedTestTest, StartIsRefusedWhileRunningAndSetCallbacksThenAsserts)
{
    QZ::TrafficLight hold;
    Attached attached([&](ScriptedTest&) {
        hold.Wait(QZTest::kPatienceMs);
        return 0;
    });
    ASSERT_TRUE(attached.test->Start());
    // While the body is held, the result reads InProgress and a second Start is refused.
    EXPECT_EQ(LThreadedTest::kResultInProgress, attached.test->GetResult());
    EXPECT_TRUE(attached.test->IsRunning());
    EXPECT_FALSE(attached.test->Start());
    {
        QZTest::AssertionRecorder asserts;
        attached.test->SetCallbacks(attached.callbacks.Get());
        EXPECT_TRUE(asserts.Fired(kThreadedTestSource, 36)) << QZTest::Describe(asserts.Records());
    }
    hold.Set();
    ASSERT_TRUE(attached.WaitForCompletions(1));
    EXPECT_EQ(1, attached.test->mRuns.load());
}

TEST(ThreadedTestTest, ResultNames)
{
    const std::vector<std::pair<std::int32_t, std::string>> cases = {
        {0, "Succeeded"}, {-1, "Failed"}, {-2, "Aborted"}, {-3, "NotRun"}, {-4, "InProgress"},
        {-5, "Inconclusive"}, {7, "<Unknown>"}, {-6, "<Unknown>"},
    };
    // Codes 0 through -5 have names; any other, above or below, such as 7 or -6, gives
    // "<Unknown>".
    for (const auto& [code, name] : cases)
        EXPECT_STREQ(name.c_str(), LThreadedTest::ResultToString(code).GetCString()) << code;
}

TEST(ThreadedTestTest, WithoutCallbacksALogLineGoesToTheTraceAsText)
{
    QZTest::StderrCapture capture;
    RCPtr<ScriptedTest> test = MakeScripted([](ScriptedTest& self) {
        // The percent signs come out literally, so the line is written as text and not used as a
        // format.
        self.LogMessage(String("copied 100% of %s %d"));
        return 0;
    });
    ASSERT_TRUE(test->Start());
    ASSERT_TRUE(QZTest::WaitFor([&] { return !test->IsRunning(); }));
    const std::string text = capture.Stop();
    EXPECT_NE(std::string::npos, text.find("copied 100% of %s %d\n")) << text;
}

// Abort of a body that polls for it and of one that does not: either way the body's own result
// is reported once, the result becomes Aborted afterwards, and the test never runs again.
TEST(ThreadedTestTest, AbortWaitsForTheBodyReportsItsResultAndStopsTheTestForGood)
{
    struct Case
    {
        const char* name;
        bool polls;
        std::int32_t bodyResult;
    };
    // The polling body returns Aborted itself and the other returns 0; either way the test's
    // result ends as Aborted.
    for (const Case& c : {Case{"polling", true, LThreadedTest::kResultAborted}, Case{"not polling", false, 0}}) {
        SCOPED_TRACE(c.name);
        QZ::TrafficLight entered;
        QZ::TrafficLight release;
        std::atomic<bool> sawAbort{false};
        Attached attached([&](ScriptedTest& test) {
            entered.Set();
            if (c.polls) {
                QZTest::WaitFor([&] { return test.IsAbortRequested(); });
                sawAbort = true;
            } else {
                release.Wait(QZTest::kPatienceMs);
            }
            return c.bodyResult;
        });
        ASSERT_TRUE(attached.test->Start());
        // Wait returns 0 once the light is set, i.e. the body has begun.
        ASSERT_EQ(0u, entered.Wait(QZTest::kPatienceMs));
        // The body that does not poll ends only when released, while Abort waits for it.
        std::thread releaser([&] {
            // The delay lets Abort begin waiting before the non-polling body can return.
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            release.Set();
        });
        EXPECT_TRUE(attached.test->Abort());
        releaser.join();

        EXPECT_EQ(c.polls, sawAbort.load());
        EXPECT_EQ(std::vector<std::string>({"started", "completed " + std::to_string(c.bodyResult)}),
            attached.callbacks->Events())
            << "completed before Abort returned, with the body's own result";
        EXPECT_EQ(LThreadedTest::kResultAborted, attached.test->GetResult());
        EXPECT_TRUE(attached.test->IsAbortRequested());

        // Once aborted, Start is refused and the body's run count stays at one.
        EXPECT_FALSE(attached.test->Start()) << "an aborted test does not run again";
        EXPECT_EQ(LThreadedTest::kResultAborted, attached.test->GetResult());
        EXPECT_EQ(1, attached.test->mRuns.load());
    }
}

TEST(ThreadedTestTest, AbortThatRunsOutOfTimeIsReportedAndReturnsFalse)
{
    // Shortens the wait Abort makes for the worker, so a body held on release outlasts it.
    QZTest::ShortJoinLimit limit(20);
    QZ::TrafficLight entered;
    QZ::TrafficLight release;
    Attached attached([&](ScriptedTest&) {
        entered.Set();
        release.Wait(QZTest::kPatienceMs);
        return 0;
    });
    ASSERT_TRUE(attached.test->Start());
    ASSERT_EQ(0u, entered.Wait(QZTest::kPatienceMs));
    QZTest::AssertionRecorder asserts;
    QZTest::StderrCapture capture;
    EXPECT_FALSE(attached.test->Abort());
    const std::string text = capture.Stop();
    EXPECT_TRUE(asserts.Fired(kThreaderSource, 205)) << QZTest::Describe(asserts.Records());
    EXPECT_NE(std::string::npos, text.find("RetriggerableThreader::Kill() WaitForDeath failed (name = )")) << text;
    // The result reads Aborted even though Abort returned false.
    EXPECT_EQ(LThreadedTest::kResultAborted, attached.test->GetResult());
    // Releasing the body lets the run complete before Attached's destructor aborts again.
    release.Set();
    ASSERT_TRUE(attached.WaitForCompletions(1));
}

// An exception that escapes the body ends the run as failed, with a log line carrying its text;
// the worker thread survives and the test runs again.
TEST(ThreadedTestTest, AnEscapingExceptionFailsTheRunAndTheTestRunsAgain)
{
    struct Case
    {
        const char* name;
        std::function<void()> thrower;
        std::string expectedLine;
    };
    // Three kinds of escape: a framework exception thrown by a filter built at a rate it rejects,
    // a standard exception, and a thrown int; each is logged with the same prefix.
    const Case cases[] = {
        {"A-weighting filter at an unsupported rate", [] { QZ::AQT2::AWeightingFilter filter(1, 22050.0); },
            "log Test body ended by an exception: Runtime Error : Sample rate is not suppoerted :  : "
            "Panel/Engine/TestAppCommon/AQT2AWeightingFilter : Line 169"},
        {"standard exception", [] { throw std::runtime_error("plain failure"); },
            "log Test body ended by an exception: plain failure"},
        {"not an exception class", [] { throw 42; }, "log Test body ended by an exception: unknown exception"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<int> runs{0};
        Attached attached([&](ScriptedTest&) {
            // Throws only on the first run; the second returns Succeeded, showing the worker
            // survived.
            if (++runs == 1)
                c.thrower();
            return LThreadedTest::kResultSucceeded;
        });
        ASSERT_TRUE(attached.test->Start());
        ASSERT_TRUE(attached.WaitForCompletions(1));
        // -1 is the Failed code given to a run ended by an exception.
        EXPECT_EQ(std::vector<std::string>({"started", c.expectedLine, "completed -1"}), attached.callbacks->Events());
        EXPECT_EQ(LThreadedTest::kResultFailed, attached.test->GetResult());

        ASSERT_TRUE(attached.test->Start());
        ASSERT_TRUE(attached.WaitForCompletions(2));
        EXPECT_EQ(LThreadedTest::kResultSucceeded, attached.test->GetResult());
    }
}

// When the worker thread holds the last reference, the test is destroyed on that thread, which
// must not wait for itself (that wait would fail and be asserted).
TEST(ThreadedTestTest, ATestWhoseLastReferenceIsItsThreadsIsDestroyedThereWithoutWaitingForItself)
{
    QZTest::AssertionRecorder asserts;
    QZ::TrafficLight release;
    std::atomic<std::thread::id> destroyedOn{};
    RCPtr<ScriptedTest> test = MakeScripted([&](ScriptedTest&) {
        release.Wait(QZTest::kPatienceMs);
        return 0;
    });
    // The scripted test stores its destroying thread's id here, read below once it is set.
    test->mDestroyedOn = &destroyedOn;
    ASSERT_TRUE(test->Start());
    // Dropping this reference while the body is held leaves the worker thread as the last holder.
    test = RCPtr<ScriptedTest>();
    release.Set();
    ASSERT_TRUE(QZTest::WaitFor([&] { return destroyedOn.load() != std::thread::id(); }));
    // Destruction happened on the worker, and no assertion fired from it waiting for itself.
    EXPECT_NE(std::this_thread::get_id(), destroyedOn.load());
    EXPECT_EQ(0u, asserts.Count()) << QZTest::Describe(asserts.Records());
}

} // namespace
