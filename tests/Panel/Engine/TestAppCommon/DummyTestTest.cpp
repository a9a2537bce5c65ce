#include "Panel/Engine/TestAppCommon/DummyTest.h"

#include "AssertionRecorder.h"
#include "StderrCapture.h"
#include "tests/Panel/Engine/TestAppCommon/TestEngineSupport.h"

#include <gtest/gtest.h>

namespace {

using QZ::LDummyTest;
using QZ::LTestEngine;
using QZ::LThreadedTest;
using QZ::RCPtr;
using QZTest::Lines;

// The body's 67 lines for a given wait and result.
std::vector<std::string> BodyLines(int sleepMs, int result)
{
    std::vector<std::string> lines = {"This is dummy test message from dummy test",
        "Now I'm gonna sleep for " + std::to_string(sleepMs) + " milliseconds"};
    for (int i = 0; i < 64; ++i)
        lines.push_back("Dummy log message #" + std::to_string(i));
    lines.push_back("I'm returning the test result " + std::to_string(result));
    return lines;
}

// The whole path without hardware: registry, engine, worker thread, center, drained in order.
TEST(DummyTestTest, RunsThroughAnEngineWithItsLinesBetweenStartedAndCompleted)
{
    QZTest::TestRegistries registries;
    registries.Register("TID_DUMMY", [] { return RCPtr<LThreadedTest>(LDummyTest::Create(5, 0)); });
    QZTest::RecorderScope recorder;
    RCPtr<LTestEngine> engine = registries.Engine("TID_DUMMY");
    ASSERT_EQ(QZ::kResultOk, engine->Start());
    ASSERT_TRUE(recorder->DrainCompletions(1));

    std::vector<std::string> log = {"Started TID_DUMMY"};
    for (const std::string& line : BodyLines(5, 0))
        log.push_back(line);
    log.push_back("Completed TID_DUMMY: succeeded");
    EXPECT_EQ(log, Lines(engine->GetLog()));

    std::vector<std::string> ids = {QZ::NID_TEST_LOG_CHANGED, QZ::NID_TEST_STARTED};
    ids.insert(ids.end(), 67 + 1, QZ::NID_TEST_LOG_CHANGED);
    ids.push_back(QZ::NID_TEST_COMPLETED);
    EXPECT_EQ(ids, recorder->Ids());
    for (const QZTest::Delivered& delivered : recorder->mDelivered)
        EXPECT_EQ("TID_DUMMY", delivered.testId);
    EXPECT_EQ(LTestEngine::kEngineResultSucceeded, recorder->Last(QZ::NID_TEST_COMPLETED)->result);
}

// Without an engine the lines go to the trace; the result is returned as given, even one that
// no table names (an engine reports that one as failed, with an assertion).
TEST(DummyTestTest, ReturnsTheResultItWasMadeWith)
{
    for (const int result : {-1, 7}) {
        SCOPED_TRACE(result);
        QZTest::StderrCapture capture;
        RCPtr<LDummyTest> test = LDummyTest::Create(0, result);
        ASSERT_TRUE(test->Start());
        ASSERT_TRUE(QZTest::WaitFor([&] { return !test->IsRunning(); }));
        EXPECT_EQ(result, test->GetResult());
        const std::string text = capture.Stop();
        std::string expected;
        for (const std::string& line : BodyLines(0, result))
            expected += line + "\n";
        EXPECT_NE(std::string::npos, text.find(expected)) << text;
    }
    QZTest::AssertionRecorder asserts;
    EXPECT_EQ(LTestEngine::kEngineResultFailed, LTestEngine::MapTestResult(7));
    EXPECT_TRUE(asserts.Fired("Panel/Engine/TestAppCommon/TestEngine", 185));
}

} // namespace
