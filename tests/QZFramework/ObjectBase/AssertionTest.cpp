/*
 * Tests assertion reporting. Each failure prints a line with the last part of the source path and
 * the line number. While an AssertionRecorder lives, it also keeps the full path and line of every
 * failure, from any thread.
 */
#include "QZFramework/ObjectBase/Assertion.h"

#include "AssertionRecorder.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using QZTest::AssertionRecorder;
using QZTest::StderrCapture;

TEST(Assertion, PrintsToolkitLineWithBaseNameAndLine)
{
    StderrCapture err;
    // Only the last path part, RefCountedObject, appears in the printed line.
    QZ::LogAssertion("QZFramework/ObjectBase/RefCountedObject", 251);
    EXPECT_EQ(err.Stop(), "JUCE Assertion failure in RefCountedObject:251\n");
}

TEST(Assertion, RecorderSeesPathAndLineAndPrintingGoesOn)
{
    StderrCapture err;
    AssertionRecorder asserts;
    // A true condition records and prints nothing; only the false one, at 129, does.
    QZ_ASSERT(1 + 1 == 2, "QZFramework/Utilities/Storage/ArrayBuffer", 118);
    QZ_ASSERT(1 + 1 == 3, "QZFramework/Utilities/Storage/ArrayBuffer", 129);

    ASSERT_EQ(asserts.Count(), 1u) << QZTest::Describe(asserts.Records());
    EXPECT_TRUE(asserts.Fired("QZFramework/Utilities/Storage/ArrayBuffer", 129));
    EXPECT_FALSE(asserts.Fired("QZFramework/Utilities/Storage/ArrayBuffer", 118));
    EXPECT_EQ(err.Stop(), "JUCE Assertion failure in ArrayBuffer:129\n");
}

TEST(Assertion, RecordsFromManyThreadsAndStopsWhenRecorderGoes)
{
    StderrCapture err;
    {
        AssertionRecorder asserts;
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([t] {
                for (int i = 0; i < 50; ++i)
                    QZ::LogAssertion("QZFramework/Utilities/Threading/Thread", t);
            });
        for (auto& thread : threads)
            thread.join();
        // 8 threads times 50 calls gives 400, so every call from every thread was recorded and
        // none was lost.
        EXPECT_EQ(asserts.Count(), 400u);
        for (int t = 0; t < 8; ++t)
            EXPECT_TRUE(asserts.Fired("QZFramework/Utilities/Threading/Thread", t));
    }
    // With the recorder destroyed, the failure is still printed but not recorded anywhere.
    QZ::LogAssertion("QZFramework/Utilities/Threading/Thread", 99); // no recorder: only printed
    EXPECT_NE(err.Stop().find("Thread:99"), std::string::npos);
}
