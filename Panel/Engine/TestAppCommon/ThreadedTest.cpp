#include "Panel/Engine/TestAppCommon/ThreadedTest.h"

#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/DebugTracer.h"

#include <chrono>
#include <exception>
#include <thread>

namespace QZ {
namespace {

constexpr const char* kThreadedTestSourcePath = "Panel/Engine/TestAppCommon/ThreadedTest";
constexpr int kLineCallbacksWhileRunning = 36;

constexpr int kThreadedTestTraceError = 1;

// The log line of a body that let an exception escape; the exception's text follows.
constexpr const char* kEscapedExceptionFormat = "Test body ended by an exception: %s";
constexpr const char* kUnknownExceptionText = "unknown exception";

struct ResultName
{
    std::int32_t result;
    const char* name;
};

constexpr ResultName kResultNames[] = {
    {LThreadedTest::kResultSucceeded, "Succeeded"},
    {LThreadedTest::kResultFailed, "Failed"},
    {LThreadedTest::kResultAborted, "Aborted"},
    {LThreadedTest::kResultNotRun, "NotRun"},
    {LThreadedTest::kResultInProgress, "InProgress"},
    {LThreadedTest::kResultInconclusive, "Inconclusive"},
};
constexpr const char* kUnknownResultName = "<Unknown>";

} // namespace

LThreadedTest::LThreadedTest()
    : mThreader(String())
{
}

LThreadedTest::~LThreadedTest()
{
    mAbortRequested = true;
    // Kill returns at once when called on the worker thread itself (the threader's reference was
    // the last one): that thread leaves its loop when this run returns.
    mThreader.Kill();
}

void LThreadedTest::SetCallbacks(IThreadedTestCallbacks* callbacks)
{
    QZ_ASSERT(!IsRunning(), kThreadedTestSourcePath, kLineCallbacksWhileRunning);
    mCallbacks = callbacks;
}

bool LThreadedTest::Start()
{
    if (IsRunning())
        return false;
    const std::int32_t previous = mResult.exchange(kResultInProgress);
    if (mThreader.Trigger(RCPtr<LThreadWorker>(this), RCPtr<LRefCountedObject>(), Thread::kPriorityNormal) < 0) {
        // Stopped by an earlier Abort: nothing will run, so the result must not claim a run.
        mResult = previous;
        return false;
    }
    return true;
}

bool LThreadedTest::Abort()
{
    if (!IsRunning())
        return false;
    mAbortRequested = true;
    // Sets the threader's stop flag, wakes its thread and waits for it; a wait that runs out is
    // traced and asserted there.
    mThreader.Kill();
    const bool ended = !mThreader.IsBusy();
    mResult = kResultAborted;
    return ended;
}

std::int32_t LThreadedTest::GetResult() const
{
    return mResult.load();
}

int LThreadedTest::Run(const RCPtr<LRefCountedObject>&)
{
    if (IThreadedTestCallbacks* callbacks = mCallbacks.load())
        callbacks->OnTestStarted();
    mResult = kResultInProgress;

    std::int32_t result = kResultFailed;
    try {
        result = RunTest();
    } catch (const std::exception& exception) {
        LogMessage(String::Format(kEscapedExceptionFormat, exception.what()));
    } catch (...) {
        LogMessage(String::Format(kEscapedExceptionFormat, kUnknownExceptionText));
    }
    mResult = result;

    if (IThreadedTestCallbacks* callbacks = mCallbacks.load())
        callbacks->OnTestCompleted();
    return 0;
}

bool LThreadedTest::IsRunning()
{
    return mThreader.IsBusy();
}

bool LThreadedTest::IsAbortRequested() const
{
    return mAbortRequested.load();
}

void LThreadedTest::LogMessage(const String& line)
{
    if (IThreadedTestCallbacks* callbacks = mCallbacks.load()) {
        callbacks->OnTestLogMessage(line);
        return;
    }
    gDebugTracer.TraceLine(kThreadedTestTraceError, "%s", line.GetCString());
}

std::int32_t LThreadedTest::Sleep(std::uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::microseconds(std::uint64_t(milliseconds) * 1000u));
    return 0;
}

IThreadedTestCallbacks* LThreadedTest::GetCallbacks() const
{
    return mCallbacks.load();
}

LThreadedTest::String LThreadedTest::ResultToString(std::int32_t result)
{
    for (const ResultName& entry : kResultNames) {
        if (entry.result == result)
            return String(entry.name);
    }
    return String(kUnknownResultName);
}

} // namespace QZ
