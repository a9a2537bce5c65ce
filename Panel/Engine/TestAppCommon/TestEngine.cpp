/*
 * Runs one registered test at a time and relays its progress. Start aborts any previous test,
 * clears the log, bumps the run counter, and attaches the engine as the callbacks of a newly
 * created test. The callbacks, arriving from the test's thread, append to the mutex-guarded log,
 * trace, and post payloads through Post to the center taken at construction. Payloads come from
 * virtual create and fill pairs. The completed payload turns the test's result into an engine
 * result with MapTestResult, which ResultToString then names for the log line.
 */
#include "Panel/Engine/TestAppCommon/TestEngine.h"

#include "Panel/Engine/TestAppCommon/ApplicationAccess.h"
#include "Panel/Engine/TestAppCommon/TestFactory.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/DebugTracer.h"

namespace QZ {
namespace {

constexpr const char* kTestEngineSourcePath = "Panel/Engine/TestAppCommon/TestEngine";
constexpr int kLineNoTest = 41;
constexpr int kLineCreateTestFailed = 171;
constexpr int kLineUnexpectedTestResult = 185;
constexpr int kLineUnknownEngineResult = 200;

constexpr int kTraceProgress = -1;
constexpr int kTestEngineTraceError = 1;

constexpr const char* kStartedFormat = "Started %s";
constexpr const char* kCompletedFormat = "Completed %s: %s";

// Pairs one test result with the engine result that MapTestResult returns for it.
struct ResultMapping
{
    std::int32_t testResult;
    std::int32_t engineResult;
};

constexpr ResultMapping kResultMappings[] = {
    {LThreadedTest::kResultSucceeded, LTestEngine::kEngineResultSucceeded},
    {LThreadedTest::kResultFailed, LTestEngine::kEngineResultFailed},
    {LThreadedTest::kResultAborted, LTestEngine::kEngineResultAborted},
    {LThreadedTest::kResultInconclusive, LTestEngine::kEngineResultInconclusive},
};

// Indexed by engine result.
constexpr const char* kEngineResultTexts[] = {"succeeded", "failed", "aborted", "inconclusive"};
constexpr const char* kUnknownEngineResultText = "unknown";

std::uint64_t NextEngineId()
{
    // The counter is shared by all engines. fetch_add returns the previous value, so the first
    // engine gets 1 and the second gets 2.
    static std::atomic<std::uint64_t> counter{0};
    return counter.fetch_add(1) + 1;
}

} // namespace

LTestEngine::LTestEngine(const String& testId)
    : mName(testId)
    , mCenterRCPtr(ApplicationAccess::GetApplicationNotificationCenter())
    , mEngineId(NextEngineId())
{
}

LTestEngine::~LTestEngine()
{
    // The test calls this engine through a plain pointer: end its run (its completion is still
    // reported, while this engine is whole) and detach before the engine goes.
    Abort();
}

LTestEngine::String LTestEngine::GetName() const
{
    return mName;
}

QZRESULT LTestEngine::Start()
{
    Abort();
    ClearLog();
    // Incremented before the test exists, so the started and completed payloads of this run carry
    // the new value.
    ++mRunId;
    RCPtr<LThreadedTest> test = CreateTest(mName);
    if (test.Get() == nullptr) {
        LogAssertion(kTestEngineSourcePath, kLineNoTest);
        // Abort has already emptied mTestRCPtr, so it stays empty and a following Abort returns 1.
        return kResultFailed;
    }
    mTestRCPtr = test;
    // The callbacks are set before Start so that the test's first callback, from its own thread,
    // already reaches this engine.
    test->SetCallbacks(this);
    // A test that refuses to start is still kept in mTestRCPtr, so the next Start or Abort aborts
    // and detaches it.
    return test->Start() ? kResultOk : kResultFailed;
}

QZRESULT LTestEngine::Abort()
{
    if (mTestRCPtr.Get() == nullptr)
        return 1;
    mTestRCPtr->Abort();
    // Detaching comes after the test's Abort, so callbacks made while it aborts still reach this
    // engine. Only then is the reference held here dropped.
    mTestRCPtr->SetCallbacks(nullptr);
    mTestRCPtr = RCPtr<LThreadedTest>();
    return kResultOk;
}

StringArrayT<char, unsigned short> LTestEngine::GetLog() const
{
    ScopedMutexLock lock(&mLogMutex);
    // Returns a copy taken under the lock, so the caller can read it while the worker thread keeps
    // appending.
    return mLog;
}

void LTestEngine::ClearLog()
{
    ScopedMutexLock lock(&mLogMutex);
    mLog.SetCount(0);
}

RCPtr<LNotificationCenter> LTestEngine::GetNotificationCenter() const
{
    return mCenterRCPtr;
}

void LTestEngine::OnTestStarted()
{
    const String text = String::Format(kStartedFormat, mName.GetCString());
    gDebugTracer.TraceLine(kTraceProgress, "%s", text.GetCString());
    // The started line goes through the log path first, so its log-changed notice is posted before
    // the started notice.
    OnTestLogMessage(text);

    StartedPayloadRCPtr payload = CreateTestStartedPayload();
    FillTestStartedPayload(payload);
    Post(NID_TEST_STARTED, payload);
}

void LTestEngine::OnTestCompleted()
{
    // Built before the text because the text names the result stored in the payload.
    CompletedPayloadRCPtr payload = CreateTestCompletedPayload();
    FillTestCompletedPayload(payload);

    const String text = String::Format(
        kCompletedFormat, mName.GetCString(), ResultToString(payload->mResult).GetCString());
    gDebugTracer.TraceLine(kTraceProgress, "%s", text.GetCString());
    OnTestLogMessage(text);

    Post(NID_TEST_COMPLETED, payload);
}

void LTestEngine::OnTestLogMessage(const String& line)
{
    {
        ScopedMutexLock lock(&mLogMutex);
        mLog.Append(line);
    }
    // Every log line is traced at level kTestEngineTraceError. The started and completed lines are
    // therefore traced twice, once at kTraceProgress by their caller.
    gDebugTracer.TraceLine(kTestEngineTraceError, "%s", line.GetCString());

    LogChangedPayloadRCPtr payload = CreateTestLogChangedPayload();
    FillTestLogChangedPayload(payload);
    Post(NID_TEST_LOG_CHANGED, payload);
}

LTestEngine::StartedPayloadRCPtr LTestEngine::CreateTestStartedPayload()
{
    return StartedPayloadRCPtr(new LWrapper<TestStartedPayload, LRefCountedObject>());
}

LTestEngine::CompletedPayloadRCPtr LTestEngine::CreateTestCompletedPayload()
{
    return CompletedPayloadRCPtr(new LWrapper<TestCompletedPayload, LRefCountedObject>());
}

LTestEngine::LogChangedPayloadRCPtr LTestEngine::CreateTestLogChangedPayload()
{
    return LogChangedPayloadRCPtr(new LWrapper<TestLogChangedPayload, LRefCountedObject>());
}

void LTestEngine::FillTestStartedPayload(const StartedPayloadRCPtr& payload)
{
    payload->mTestId = mName;
    payload->mReserved = 0;
    payload->mEngineId = mEngineId;
    payload->mRunId = mRunId.load();
}

// With no test the result handed over is kResultNotRun, which is not in kResultMappings, so
// MapTestResult asserts and reports failed.
void LTestEngine::FillTestCompletedPayload(const CompletedPayloadRCPtr& payload)
{
    payload->mTestId = mName;
    payload->mReserved = 0;
    // The test of this run: Start and Abort replace it only after its thread has finished.
    payload->mResult = MapTestResult(mTestRCPtr.Get() != nullptr ? mTestRCPtr->GetResult()
                                                                  : LThreadedTest::kResultNotRun);
    payload->mEngineId = mEngineId;
    payload->mRunId = mRunId.load();
}

void LTestEngine::FillTestLogChangedPayload(const LogChangedPayloadRCPtr& payload)
{
    payload->mTestId = mName;
}

RCPtr<LThreadedTest> LTestEngine::CreateTest(const String& testId)
{
    RCPtr<LTestFactory> factory = ApplicationAccess::GetTestFactory();
    RCPtr<LThreadedTest> test = factory.Get() != nullptr ? factory->CreateTest(testId) : RCPtr<LThreadedTest>();
    QZ_ASSERT(test.Get() != nullptr, kTestEngineSourcePath, kLineCreateTestFailed);
    return test;
}

std::int32_t LTestEngine::MapTestResult(std::int32_t testResult)
{
    for (const ResultMapping& mapping : kResultMappings) {
        if (mapping.testResult == testResult)
            return mapping.engineResult;
    }
    LogAssertion(kTestEngineSourcePath, kLineUnexpectedTestResult);
    return kEngineResultFailed;
}

LTestEngine::String LTestEngine::ResultToString(std::int32_t engineResult)
{
    // kCount is 4, so 2 gives "aborted" while 4 or -1 gives "unknown".
    constexpr auto kCount = static_cast<std::int32_t>(sizeof(kEngineResultTexts) / sizeof(kEngineResultTexts[0]));
    if (engineResult < 0 || engineResult >= kCount) {
        LogAssertion(kTestEngineSourcePath, kLineUnknownEngineResult);
        return String(kUnknownEngineResultText);
    }
    return String(kEngineResultTexts[engineResult]);
}

void LTestEngine::Post(const char* id, const RCPtr<LRefCountedObject>& payload)
{
    // Posting fails only for a closed center; the engine has nobody to tell.
    if (mCenterRCPtr.Get() != nullptr)
        mCenterRCPtr->PostNewNotification(id, payload);
}

} // namespace QZ
