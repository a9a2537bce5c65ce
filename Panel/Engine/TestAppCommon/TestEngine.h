#pragma once
// A test engine runs the hardware test registered under one test id and makes it visible to the
// user interface. Every Start creates a fresh test through the test registry, attaches the engine
// as the test's callbacks and starts it; the engine keeps the run's log lines and turns the
// callbacks, which arrive on the test's worker thread, into "NID_TEST_STARTED",
// "NID_TEST_LOG_CHANGED" and "NID_TEST_COMPLETED" posted to the "application" center, so views and
// sequence executers learn of them on the message thread. Engines come from the engine registry,
// one new engine per request.
//
// One run posts, in this order: "NID_TEST_LOG_CHANGED" (the "Started" line), "NID_TEST_STARTED",
// one "NID_TEST_LOG_CHANGED" per body line, "NID_TEST_LOG_CHANGED" (the "Completed" line),
// "NID_TEST_COMPLETED". The started and completed payloads carry, beside the test id, the identity
// of the engine and of the run, so that a receiver tells apart engines that share a test id.
//
// Threads: Start, Abort and GetLog on the message thread; the callbacks on the test's worker
// thread. The log is the only state both sides touch; its mutex is never held while posting or
// tracing.

#include "Panel/Engine/TestAppCommon/ThreadedTest.h"
#include "QZFramework/Notification/NotificationCenter.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/ObjectBase/Result.h"
#include "QZFramework/ObjectBase/Wrapper.h"
#include "QZFramework/Utilities/Storage/StringArrayT.h"
#include "QZFramework/Utilities/Storage/StringT.h"
#include "QZFramework/Utilities/Threading/Mutex.h"

#include <atomic>
#include <cstdint>

namespace QZ {

// Payload of "NID_TEST_STARTED".
struct TestStartedPayload
{
    StringT<char, unsigned short> mTestId;
    std::uint32_t mReserved = 0; // always 0
    std::uint64_t mEngineId = 0; // LTestEngine::GetEngineId of the sender
    std::uint32_t mRunId = 0;    // LTestEngine::GetRunId of the sender for this run
};

// Payload of "NID_TEST_COMPLETED".
struct TestCompletedPayload
{
    StringT<char, unsigned short> mTestId;
    std::uint32_t mReserved = 0;
    std::int32_t mResult = 0; // engine result: 0 succeeded, 1 failed, 2 aborted, 3 inconclusive
    std::uint64_t mEngineId = 0;
    std::uint32_t mRunId = 0;
};

// Payload of "NID_TEST_LOG_CHANGED"; receivers fetch the lines with GetLog.
struct TestLogChangedPayload
{
    StringT<char, unsigned short> mTestId;
};

class ITestEngine
{
public:
    virtual StringT<char, unsigned short> GetName() const = 0;
    virtual QZRESULT Start() = 0;
    virtual QZRESULT Abort() = 0;
    virtual StringArrayT<char, unsigned short> GetLog() const = 0;

protected:
    ~ITestEngine() = default;
};

class LITestEngine : public virtual LRefCountedObject, public ITestEngine
{
};

class LTestEngine : public LITestEngine, public LIThreadedTestCallbacks
{
public:
    using String = StringT<char, unsigned short>;
    using StartedPayloadRCPtr = RCPtr<LWrapper<TestStartedPayload, LRefCountedObject>>;
    using CompletedPayloadRCPtr = RCPtr<LWrapper<TestCompletedPayload, LRefCountedObject>>;
    using LogChangedPayloadRCPtr = RCPtr<LWrapper<TestLogChangedPayload, LRefCountedObject>>;

    // Engine results, carried by "NID_TEST_COMPLETED".
    static constexpr std::int32_t kEngineResultSucceeded = 0;
    static constexpr std::int32_t kEngineResultFailed = 1;
    static constexpr std::int32_t kEngineResultAborted = 2;
    static constexpr std::int32_t kEngineResultInconclusive = 3;

    // An engine for the test id; takes the "application" center once, here.
    explicit LTestEngine(const String& testId);
    // Aborts a test that still runs and detaches from it, so the test never calls a gone engine.
    ~LTestEngine() override;

    // A copy of the test id.
    String GetName() const override;
    // Aborts and drops the previous run's test, clears the log, creates a new test and starts it.
    // 0 when started; 0x80000008 when the registry gives no test (no notification, empty log) or
    // the test refuses to start.
    QZRESULT Start() override;
    // 1 when there is no test; else aborts it (waiting for its thread), detaches and drops it: 0.
    // The log remains.
    QZRESULT Abort() override;
    // A snapshot of the log, oldest line first.
    StringArrayT<char, unsigned short> GetLog() const override;

    void OnTestStarted() override;
    void OnTestCompleted() override;
    void OnTestLogMessage(const String& line) override;

    // New payload wrappers with an empty test id, and the fillers that set their fields.
    virtual StartedPayloadRCPtr CreateTestStartedPayload();
    virtual CompletedPayloadRCPtr CreateTestCompletedPayload();
    virtual LogChangedPayloadRCPtr CreateTestLogChangedPayload();
    virtual void FillTestStartedPayload(const StartedPayloadRCPtr& payload);
    virtual void FillTestCompletedPayload(const CompletedPayloadRCPtr& payload);
    virtual void FillTestLogChangedPayload(const LogChangedPayloadRCPtr& payload);

    // A new test from the application's test registry; empty (asserted) when the id is not
    // registered or there is no registry.
    virtual RCPtr<LThreadedTest> CreateTest(const String& testId);

    void ClearLog();
    RCPtr<LNotificationCenter> GetNotificationCenter() const;
    // Unique among the engines of the process; never 0.
    std::uint64_t GetEngineId() const { return mEngineId; }
    // Counts the starts of this engine; the payloads of a run carry the value it had then.
    std::uint32_t GetRunId() const { return mRunId.load(); }

    // Test result (ThreadedTest.h) to engine result: 0 to 0, -1 to 1, -2 to 2, -5 to 3; any other
    // value (asserted) to 1.
    static std::int32_t MapTestResult(std::int32_t testResult);
    // "succeeded", "failed", "aborted", "inconclusive"; "unknown" (asserted) else.
    static String ResultToString(std::int32_t engineResult);

private:
    void Post(const char* id, const RCPtr<LRefCountedObject>& payload);

    const String mName;
    RCPtr<LThreadedTest> mTestRCPtr;
    mutable Mutex mLogMutex;
    StringArrayT<char, unsigned short> mLog;
    RCPtr<LNotificationCenter> mCenterRCPtr;
    const std::uint64_t mEngineId;
    std::atomic<std::uint32_t> mRunId{0};
};

} // namespace QZ
