/*
 * Exercises the engine end to end: each test registers TID_X in fresh registries through the
 * fixture, starts an engine, then drains the application center on the test's own thread and
 * checks the posted notifications, the engine's log and the recorded assertions. Because bodies
 * are functions, a test decides what the worker does and when it ends, often holding it until an
 * abort is requested. The fixture's members are built in declaration order, so the registries are
 * installed before the recorder registers. They are torn down in reverse, so the recorder
 * unregisters and queued notifications are discarded before the registries are cleared.
 */
#include "Panel/Engine/TestAppCommon/TestEngine.h"

#include "AssertionRecorder.h"
#include "tests/Panel/Engine/TestAppCommon/TestEngineSupport.h"

#include <gtest/gtest.h>

namespace {

using QZ::LTestEngine;
using QZ::LThreadedTest;
using QZ::RCPtr;
using QZTest::Lines;
using QZTest::MakeScripted;
using QZTest::ScriptedTest;
using QZTest::String;

// Source names that Fired matches, each paired with the number given beside it in the checks
// below.
constexpr const char* kEngineSource = "Panel/Engine/TestAppCommon/TestEngine";
constexpr const char* kTestFactorySource = "Panel/Engine/TestAppCommon/TestFactory";

class TestEngineTest : public ::testing::Test
{
protected:
    // Registers "TID_X" with a test whose body is given.
    RCPtr<LTestEngine> EngineFor(ScriptedTest::Body body)
    {
        // The creator copies the body, so each CreateTest call makes a new ScriptedTest running
        // the same function; a body that captures by reference still sees values changed between
        // runs.
        registries.Register("TID_X", [body] { return RCPtr<LThreadedTest>(MakeScripted(body)); });
        // Engine builds a new engine on every call; the notification test relies on two calls
        // giving different engine ids.
        return registries.Engine("TID_X");
    }

    QZTest::TestRegistries registries;
    QZTest::RecorderScope recorder;
};

// Each body result through the engine: the completion's result, the closing log line and whether
// the mapping asserted.
TEST_F(TestEngineTest, MapsTheTestResultIntoTheCompletionAndTheClosingLine)
{
    struct Case
    {
        // Engine results 0 to 3 answer body results 0, -1, -2 and -5 with matching closing words;
        // any other body result, such as 1, -3 or -4, is reported as failed (1), and the mapping
        // asserts.
        std::int32_t bodyResult;
        std::int32_t engineResult;
        const char* closingLine;
        bool asserts;
    };
    const Case cases[] = {
        {0, 0, "Completed TID_X: succeeded", false},
        {-1, 1, "Completed TID_X: failed", false},
        {-2, 2, "Completed TID_X: aborted", false},
        {-5, 3, "Completed TID_X: inconclusive", false},
        {1, 1, "Completed TID_X: failed", true},
        {-3, 1, "Completed TID_X: failed", true},
        {-4, 1, "Completed TID_X: failed", true},
    };
    // The body reads this on the worker through its reference capture; each write happens before
    // Start, after the previous run's completion was delivered.
    std::int32_t bodyResult = 0;
    RCPtr<LTestEngine> engine = EngineFor([&](ScriptedTest&) { return bodyResult; });
    // All cases share one recorder and one engine, so the target grows by one per case and Last
    // picks this case's completion.
    std::size_t completions = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bodyResult);
        // Built inside the loop so its records cover only this case's run.
        QZTest::AssertionRecorder asserts;
        bodyResult = c.bodyResult;
        ASSERT_EQ(QZ::kResultOk, engine->Start());
        ASSERT_TRUE(recorder->DrainCompletions(++completions));
        EXPECT_EQ(c.engineResult, recorder->Last(QZ::NID_TEST_COMPLETED)->result);
        // The closing line's log change is posted before the completion, so the line is in place
        // once the completion has been drained.
        EXPECT_EQ(c.closingLine, Lines(engine->GetLog()).back());
        EXPECT_EQ(c.asserts, asserts.Fired(kEngineSource, 185)) << QZTest::Describe(asserts.Records());
    }

    // 4 is one past the last engine result and -1 is below the first; each yields "unknown" and
    // asserts at the same place, giving a count of 2.
    QZTest::AssertionRecorder asserts;
    EXPECT_STREQ("unknown", LTestEngine::ResultToString(4).GetCString());
    EXPECT_STREQ("unknown", LTestEngine::ResultToString(-1).GetCString());
    EXPECT_EQ(2u, asserts.Count());
    EXPECT_TRUE(asserts.Fired(kEngineSource, 200));
}

TEST_F(TestEngineTest, OneRunPostsItsNotificationsInOrderWithTheEngineAndRunInThePayloads)
{
    RCPtr<LTestEngine> engine = EngineFor([](ScriptedTest& test) {
        test.LogMessage(String("body line"));
        return 0;
    });
    ASSERT_EQ(QZ::kResultOk, engine->Start());
    ASSERT_TRUE(recorder->DrainCompletions(1));

    using QZ::NID_TEST_COMPLETED;
    using QZ::NID_TEST_LOG_CHANGED;
    using QZ::NID_TEST_STARTED;
    // Five notifications: the log change for "Started" comes before NID_TEST_STARTED, then one log
    // change each for the body's line and the closing line, then the completion.
    EXPECT_EQ(std::vector<std::string>({NID_TEST_LOG_CHANGED, NID_TEST_STARTED, NID_TEST_LOG_CHANGED,
                  NID_TEST_LOG_CHANGED, NID_TEST_COMPLETED}),
        recorder->Ids());
    for (const QZTest::Delivered& delivered : recorder->mDelivered) {
        EXPECT_EQ("TID_X", delivered.testId);
        // Log-change payloads carry only the test id, so the engine and run ids are checked on the
        // other two kinds.
        if (delivered.id != NID_TEST_LOG_CHANGED) {
            EXPECT_EQ(engine->GetEngineId(), delivered.engineId);
            // Run 1 is the first Start of this engine.
            EXPECT_EQ(1u, delivered.runId);
        }
    }
    EXPECT_EQ(std::vector<std::string>({"Started TID_X", "body line", "Completed TID_X: succeeded"}),
        Lines(engine->GetLog()));
    EXPECT_NE(engine->GetEngineId(), registries.Engine("TID_X")->GetEngineId());
}

TEST_F(TestEngineTest, AnUnregisteredIdStartsNothingAndPostsNothing)
{
    QZTest::AssertionRecorder asserts;
    // Made directly, without the engine registry; the test registry has no TID_UNKNOWN, so Start
    // finds no test to run.
    RCPtr<LTestEngine> engine(new LTestEngine(String("TID_UNKNOWN")));
    EXPECT_EQ(QZ::kResultFailed, engine->Start());
    // A failed Start writes no "Started" line and posts nothing.
    EXPECT_EQ(0u, engine->GetLog().GetCount());
    recorder->DrainOnce();
    EXPECT_TRUE(recorder->mDelivered.empty());
    EXPECT_TRUE(asserts.Fired(kTestFactorySource, 43));
    EXPECT_TRUE(asserts.Fired(kEngineSource, 171));
    EXPECT_TRUE(asserts.Fired(kEngineSource, 41));
    // Abort answers 1 when the engine holds no test, as it does before any Start.
    EXPECT_EQ(1, engine->Abort()) << "no test was kept";
}

TEST_F(TestEngineTest, AbortReportsTheRunOnceBeforeReturningAndKeepsTheLog)
{
    // Once abort is requested, the body returns its own failed result rather than an aborted one.
    RCPtr<LTestEngine> engine = EngineFor([](ScriptedTest& test) {
        test.LogMessage(String("waiting"));
        QZTest::WaitFor([&] { return test.IsAbortRequested(); });
        return LThreadedTest::kResultFailed;
    });
    EXPECT_EQ(1, engine->Abort()) << "nothing to abort yet";
    ASSERT_EQ(QZ::kResultOk, engine->Start());
    // Two lines ("Started" and "waiting") show that the body is running and held before Abort is
    // called.
    ASSERT_TRUE(QZTest::WaitFor([&] { return engine->GetLog().GetCount() == 2; }));

    // Abort waits for the run to end: the closing line is already logged and the completion is
    // queued, so a single DrainOnce delivers it.
    EXPECT_EQ(QZ::kResultOk, engine->Abort());
    const std::vector<std::string> log = {"Started TID_X", "waiting", "Completed TID_X: failed"};
    EXPECT_EQ(log, Lines(engine->GetLog())) << "completed with the body's own result before Abort returned";
    recorder->DrainOnce();
    ASSERT_EQ(1u, recorder->Count(QZ::NID_TEST_COMPLETED));
    EXPECT_EQ(LTestEngine::kEngineResultFailed, recorder->Last(QZ::NID_TEST_COMPLETED)->result);

    // A second Abort finds nothing to abort; the five deliveries are the whole run: three log
    // changes, the start and the completion.
    EXPECT_EQ(1, engine->Abort());
    recorder->DrainOnce();
    EXPECT_EQ(5u, recorder->mDelivered.size()) << "nothing more for that run";
    EXPECT_EQ(log, Lines(engine->GetLog()));
}

TEST_F(TestEngineTest, AbortOfAFinishedRunSendsNothingAndKeepsTheLog)
{
    RCPtr<LTestEngine> engine = EngineFor([](ScriptedTest&) { return 0; });
    ASSERT_EQ(QZ::kResultOk, engine->Start());
    ASSERT_TRUE(recorder->DrainCompletions(1));
    const std::size_t delivered = recorder->mDelivered.size();
    // Aborting an engine whose run has already ended answers kResultOk, not 1, and changes
    // nothing.
    EXPECT_EQ(QZ::kResultOk, engine->Abort());
    recorder->DrainOnce();
    EXPECT_EQ(delivered, recorder->mDelivered.size());
    // Only "Started" and the closing line, since the body logs nothing.
    EXPECT_EQ(2u, engine->GetLog().GetCount());
}

TEST_F(TestEngineTest, StartDuringARunAbortsItFirstAndStartsAfreshWithAClearedLog)
{
    // Counts across both runs, because each Start creates a new ScriptedTest whose own mRuns
    // starts from zero.
    std::atomic<int> runs{0};
    RCPtr<LTestEngine> engine = EngineFor([&](ScriptedTest& test) {
        const int run = ++runs;
        test.LogMessage(String::Format("run %d", run));
        if (run == 1)
            QZTest::WaitFor([&] { return test.IsAbortRequested(); });
        return LThreadedTest::kResultSucceeded;
    });
    ASSERT_EQ(QZ::kResultOk, engine->Start());
    ASSERT_TRUE(QZTest::WaitFor([&] { return engine->GetLog().GetCount() == 2; }));
    // This Start aborts the held first run, which returns succeeded; the log is then cleared and
    // run 2 starts.
    ASSERT_EQ(QZ::kResultOk, engine->Start());
    ASSERT_TRUE(recorder->DrainCompletions(2));

    std::vector<std::uint32_t> completedRuns;
    for (const QZTest::Delivered& delivered : recorder->mDelivered) {
        if (delivered.id == QZ::NID_TEST_COMPLETED)
            completedRuns.push_back(delivered.runId);
    }
    // The run ids follow the start order, and the first run's completion is delivered first.
    EXPECT_EQ(std::vector<std::uint32_t>({1u, 2u}), completedRuns) << "the first run's completion comes first";
    EXPECT_EQ(std::vector<std::string>({"Started TID_X", "run 2", "Completed TID_X: succeeded"}),
        Lines(engine->GetLog()));
}

TEST_F(TestEngineTest, GetLogIsASnapshot)
{
    // Holds the body between its two lines, so the copy is taken at a known point.
    QZ::TrafficLight release;
    RCPtr<LTestEngine> engine = EngineFor([&](ScriptedTest& test) {
        test.LogMessage(String("before"));
        release.Wait(QZTest::kPatienceMs);
        test.LogMessage(String("after"));
        return 0;
    });
    ASSERT_EQ(QZ::kResultOk, engine->Start());
    ASSERT_TRUE(QZTest::WaitFor([&] { return engine->GetLog().GetCount() == 2; }));
    const QZ::StringArrayT<char, unsigned short> snapshot = engine->GetLog();
    release.Set();
    ASSERT_TRUE(recorder->DrainCompletions(1));
    EXPECT_EQ(std::vector<std::string>({"Started TID_X", "before"}), Lines(snapshot));
    // The live log grew to four lines ("Started", "before", "after", closing) while the copy kept
    // two.
    EXPECT_EQ(4u, engine->GetLog().GetCount());
}

// An engine dropped while its test runs aborts the test and detaches from it, so the test's
// worker never calls the freed engine (the address sanitizer would see it).
TEST_F(TestEngineTest, AnEngineDestroyedDuringARunAbortsAndDetachesItsTest)
{
    // Receives the test that the creator builds, so it can be inspected after the engine has gone.
    RCPtr<ScriptedTest> kept;
    registries.Register("TID_X", [&kept] {
        kept = MakeScripted([](ScriptedTest& test) {
            QZTest::WaitFor([&] { return test.IsAbortRequested(); });
            test.LogMessage(String("after the abort"));
            return 0;
        });
        return RCPtr<LThreadedTest>(kept);
    });
    RCPtr<LTestEngine> engine = registries.Engine("TID_X");
    ASSERT_EQ(QZ::kResultOk, engine->Start());
    // mRuns reaching 1 shows that the body is running on the worker.
    ASSERT_TRUE(QZTest::WaitFor([&] { return kept->mRuns.load() == 1; }));

    // The checks below expect that releasing this reference has already aborted and stopped the
    // test by the time the assignment returns.
    engine = RCPtr<LTestEngine>();
    EXPECT_FALSE(kept->IsRunning());
    EXPECT_TRUE(kept->IsAbortRequested());
    // With no callbacks left, the worker has no path back to the freed engine.
    EXPECT_EQ(nullptr, kept->GetCallbacks());
    // Aborted, even though the body returned 0 after the abort.
    EXPECT_EQ(LThreadedTest::kResultAborted, kept->GetResult());
    recorder->DrainOnce();
    EXPECT_EQ(1u, recorder->Count(QZ::NID_TEST_COMPLETED)) << "the run still reported its end";
}

// Run under ThreadSanitizer: the worker appends and posts while this thread copies the log and
// drains the center. Every snapshot is a prefix of the final log.
TEST_F(TestEngineTest, LogSnapshotsWhileTheBodyLogsAreConsistent)
{
    // Many lines lengthen the window in which copies overlap appends.
    constexpr int kLines = 2000;
    RCPtr<LTestEngine> engine = EngineFor([](ScriptedTest& test) {
        for (int i = 0; i < kLines; ++i)
            test.LogMessage(String::Format("line %d", i));
        return 0;
    });
    ASSERT_EQ(QZ::kResultOk, engine->Start());
    std::vector<std::vector<std::string>> snapshots;
    // Each drain pass also copies the log, so the copies race the worker's appends until the
    // completion arrives.
    ASSERT_TRUE(recorder->DrainUntil([&] {
        snapshots.push_back(Lines(engine->GetLog()));
        return recorder->Count(QZ::NID_TEST_COMPLETED) == 1;
    }));
    const std::vector<std::string> final = Lines(engine->GetLog());
    // The body's lines plus "Started" and the closing line.
    ASSERT_EQ(std::size_t(kLines + 2), final.size());
    for (const std::vector<std::string>& snapshot : snapshots) {
        ASSERT_LE(snapshot.size(), final.size());
        EXPECT_TRUE(std::equal(snapshot.begin(), snapshot.end(), final.begin()));
    }
    // One log change per appended line, none merged.
    EXPECT_EQ(std::size_t(kLines + 2), recorder->Count(QZ::NID_TEST_LOG_CHANGED));
}

} // namespace
