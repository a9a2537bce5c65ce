#pragma once
// The base of every hardware test (storage, RAM, fan, USB-B, radios, network, MIDI loopback, audio
// quality, the dummy test). A QZ::LThreadedTest owns one worker thread for its whole life and runs
// its body (RunTest) on it once per Start; it keeps the result code, lets the body write log lines,
// and reports the start, every log line and the end to one QZ::IThreadedTestCallbacks object,
// which in the application is the test's engine. A test knows nothing of notifications or views.
//
// Threads: the owner (the engine, on the message thread) calls SetCallbacks, Start, Abort and
// GetResult; the body, LogMessage from the body and all three callbacks run on the worker thread.
// An exception that escapes the body is caught on the worker thread: it is logged, the run counts
// as failed and the test may be started again.

#include "QZFramework/ObjectBase/NonCopyable.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/Utilities/Storage/StringT.h"
#include "QZFramework/Utilities/Threading/Thread.h"
#include "QZFramework/Utilities/Threading/Threader.h"

#include <atomic>
#include <cstdint>

namespace QZ {

// What a running test reports, called on the test's worker thread: OnTestStarted once before the
// body, OnTestLogMessage once per logged line, OnTestCompleted once after the body's result is
// stored (read it there with GetResult).
class IThreadedTestCallbacks
{
public:
    virtual void OnTestStarted() = 0;
    virtual void OnTestCompleted() = 0;
    virtual void OnTestLogMessage(const StringT<char, unsigned short>& line) = 0;

protected:
    ~IThreadedTestCallbacks() = default;
};

class LIThreadedTestCallbacks : public virtual LRefCountedObject, public IThreadedTestCallbacks
{
};

class IThreadedTest : public NonCopyable
{
public:
    // Stores the callbacks (may be null; the test holds no reference). Meant for a test that is not
    // running: otherwise asserted, and stored all the same.
    virtual void SetCallbacks(IThreadedTestCallbacks* callbacks) = 0;
    // Starts one run: false while running, or when the worker thread has been stopped by Abort.
    virtual bool Start() = 0;
    // Stops the worker thread and waits for it (the thread stop time-out): false at once when not
    // running; else sets the result to Aborted and returns whether the thread ended in time.
    virtual bool Abort() = 0;
    virtual std::int32_t GetResult() const = 0;

protected:
    ~IThreadedTest() = default;
};

class LIThreadedTest : public virtual LRefCountedObject, public IThreadedTest
{
};

class LThreadedTest : public LIThreadedTest, public LThreadWorker
{
public:
    using String = StringT<char, unsigned short>;

    // The test result codes; the body returns one of them (any other value is kept as it is).
    static constexpr std::int32_t kResultSucceeded = 0;
    static constexpr std::int32_t kResultFailed = -1;
    static constexpr std::int32_t kResultAborted = -2;
    static constexpr std::int32_t kResultNotRun = -3;
    static constexpr std::int32_t kResultInProgress = -4;
    static constexpr std::int32_t kResultInconclusive = -5;

    // Starts the worker thread, which waits for the first Start.
    LThreadedTest();
    // Stops the worker thread and waits for it (a body in progress still ends with
    // OnTestCompleted). When the thread's own reference was the last one, the test is destroyed on
    // its worker thread, which then leaves on its own instead of waiting for itself.
    ~LThreadedTest() override;

    void SetCallbacks(IThreadedTestCallbacks* callbacks) override;
    bool Start() override;
    bool Abort() override;
    std::int32_t GetResult() const override;

    // The test body, on the worker thread; its return value becomes the result.
    virtual std::int32_t RunTest() = 0;
    // The worker thread's run: callbacks, body, result. Not called by anyone else.
    int Run(const RCPtr<LRefCountedObject>& param) override;

    // True from a successful Start until the worker thread has finished the run (a moment after
    // OnTestCompleted). Any thread.
    bool IsRunning();
    // True once Abort or the destructor has asked the worker thread to stop; looping bodies poll it.
    bool IsAbortRequested() const;
    // One log line: to the callbacks when set, else to the trace at level 1. The line is text, not
    // a format. Called by the body on the worker thread.
    void LogMessage(const String& line);
    // Sleeps the calling thread; does not wake early on Abort. Returns 0.
    std::int32_t Sleep(std::uint32_t milliseconds);
    IThreadedTestCallbacks* GetCallbacks() const;

    // "Succeeded", "Failed", "Aborted", "NotRun", "InProgress", "Inconclusive"; "<Unknown>" else.
    static String ResultToString(std::int32_t result);

private:
    RetriggerableThreader mThreader;
    std::atomic<IThreadedTestCallbacks*> mCallbacks{nullptr};
    std::atomic<std::int32_t> mResult{kResultNotRun};
    std::atomic<bool> mAbortRequested{false};
};

} // namespace QZ
