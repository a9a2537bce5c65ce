#include "QZFramework/Utilities/Threading/Threader.h"

#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/DebugTracer.h"
#include "QZFramework/ObjectBase/Result.h"
#include "QZFramework/Utilities/Threading/Mutex.h"

#include <atomic>

namespace QZ {
namespace {

constexpr const char* kThreaderSourcePath = "QZFramework/Utilities/Threading/Threader";
constexpr int kLineCompletionLeftOver = 33;
constexpr int kLineMissingWorker = 99;
constexpr int kLineGatedKillFailed = 103;
constexpr int kLineGatedMissingWorker = 163;
constexpr int kLineKillFailed = 205;

constexpr int kThreaderTraceError = 1;
// Only this many runs of the whole process trace their start and end.
constexpr unsigned kTracedRuns = 11;

std::atomic<unsigned>& RunCounter()
{
    static std::atomic<unsigned> counter{0};
    return counter;
}

} // namespace

// What the retriggerable thread works with. The thread holds the record for as long as it runs.
struct RetriggerableThreader::Core
{
    Event mTriggerEvent{LEventData::kWaitAuto};
    Mutex mLock; // the hand-over of a run: worker, parameter, completion event; the name
    RCPtr<LEvent> mCompletionEventRCPtr;
    std::atomic<bool> mBusy{false};
    std::atomic<bool> mStop{false};
    RCPtr<LThreadWorker> mThreadWorkerRCPtr;
    RCPtr<LRefCountedObject> mParamRCPtr;
    std::atomic<int> mResult{0};
    String mName;
    // The worker whose text mName holds (compared only, never followed).
    std::atomic<const LThreadWorker*> mNamedAfter{nullptr};
    std::shared_ptr<Core> mThreadHold; // the thread's reference, taken over by the thread when it starts

    explicit Core(const String& name)
        : mName(name)
    {
    }

    String GetName()
    {
        ScopedMutexLock lock(&mLock);
        return mName;
    }

    void Loop()
    {
        while (!mStop.load()) {
            mTriggerEvent.Wait(kInfinite);
            TakeRun(true);
        }
        // A trigger accepted before the stop whose wake-up this thread never waited for (it was
        // stopped before it first waited): its references are let go and its completion signalled.
        TakeRun(false);
    }

    // Takes over the run handed over by Trigger, runs it when allowed and not stopping, then
    // lets go of it and goes idle.
    void TakeRun(bool mayRun)
    {
        RCPtr<LThreadWorker> worker;
        RCPtr<LRefCountedObject> param;
        RCPtr<LEvent> completion;
        {
            ScopedMutexLock lock(&mLock);
            worker = mThreadWorkerRCPtr;
            param = mParamRCPtr;
            completion = mCompletionEventRCPtr;
            mParamRCPtr = RCPtr<LRefCountedObject>();
            mThreadWorkerRCPtr = RCPtr<LThreadWorker>();
            mCompletionEventRCPtr = RCPtr<LEvent>();
        }

        if (mayRun && !mStop.load()) {
            if (worker.Get() != nullptr)
                RunWorker(worker, param);
            else
                ReportMissingWorker(param);
        }

        // Releasing the worker may destroy the threader (and its owner); this record stays.
        param = RCPtr<LRefCountedObject>();
        worker = RCPtr<LThreadWorker>();
        // Idle before the completion event, so that whoever it wakes may trigger again at once.
        mBusy = false;
        if (completion.Get() != nullptr)
            completion->Set();
    }

    void RunWorker(const RCPtr<LThreadWorker>& worker, const RCPtr<LRefCountedObject>& param)
    {
        if (RunCounter().fetch_add(1) + 1 <= kTracedRuns)
            gDebugTracer.Trace(kThreaderTraceError, "Entering: %s\n", worker->ToString().GetCString());
        mResult = worker->Run(param);
        if (RunCounter().load() <= kTracedRuns)
            gDebugTracer.Trace(kThreaderTraceError, "Completed: %s\n", worker->ToString().GetCString());
    }

    void ReportMissingWorker(const RCPtr<LRefCountedObject>& param)
    {
        gDebugTracer.Trace(kThreaderTraceError, "RetriggerableThreader (%s) Missing mThreadWorkerRCPtr!!!!\n",
            GetName().GetCString());
        if (param.Get() != nullptr)
            gDebugTracer.Trace(
                kThreaderTraceError, "  mParamRCPtr->ToString = %s\n", param->ToString().GetCString());
        LogAssertion(kThreaderSourcePath, kLineMissingWorker);
    }
};

RetriggerableThreader::RetriggerableThreader(const String& name)
    : mCore(std::make_shared<Core>(name))
    , mThread(&RetriggerableThreader::ThreadEntry, mCore.get())
{
    mCore->mThreadHold = mCore;
    mThread.SetAffinity(0);
    if (!mThread.Start())
        mCore->mThreadHold.reset(); // never runs: nothing will take the thread's reference
}

RetriggerableThreader::~RetriggerableThreader()
{
    Kill();
}

std::intptr_t RetriggerableThreader::ThreadEntry(void* core)
{
    std::shared_ptr<Core> hold = std::move(static_cast<Core*>(core)->mThreadHold);
    hold->Loop();
    return 0;
}

RetriggerableThreader::String RetriggerableThreader::ToString() const
{
    return mCore->GetName();
}

void RetriggerableThreader::SetName(const String& name)
{
    ScopedMutexLock lock(&mCore->mLock);
    mCore->mName = name;
    mCore->mNamedAfter.store(nullptr, std::memory_order_relaxed);
}

void RetriggerableThreader::NameAfter(const LThreadWorker* worker)
{
    if (worker == nullptr || mCore->mNamedAfter.load(std::memory_order_acquire) == worker)
        return;
    String name = worker->ToString();
    ScopedMutexLock lock(&mCore->mLock);
    mCore->mName = name;
    mCore->mNamedAfter.store(worker, std::memory_order_release);
}

int RetriggerableThreader::Trigger(
    const RCPtr<LThreadWorker>& worker, const RCPtr<LRefCountedObject>& param, int priority)
{
    return StartRun(worker, param, nullptr, priority);
}

int RetriggerableThreader::Trigger(const RCPtr<LThreadWorker>& worker, const RCPtr<LRefCountedObject>& param,
    const RCPtr<LEvent>& completionEvent, int priority)
{
    return StartRun(worker, param, &completionEvent, priority);
}

int RetriggerableThreader::StartRun(const RCPtr<LThreadWorker>& worker, const RCPtr<LRefCountedObject>& param,
    const RCPtr<LEvent>* completionEvent, int priority)
{
    Core& core = *mCore;
    {
        ScopedMutexLock lock(&core.mLock);
        if (!HandOverLocked(worker, param, completionEvent, priority))
            return kResultFailed;
    }
    // Woken after the hand-over's lock is given back: the thread takes that lock first thing, and
    // would otherwise sleep on it again at once.
    return core.mTriggerEvent.Set() != 0 ? kResultOk : kResultFailed;
}

bool RetriggerableThreader::HandOverLocked(const RCPtr<LThreadWorker>& worker, const RCPtr<LRefCountedObject>& param,
    const RCPtr<LEvent>* completionEvent, int priority)
{
    Core& core = *mCore;
    if (core.mStop.load() || IsBusy())
        return false;
    // A thread that never started (or has gone) would never run the job nor signal its completion.
    if (mThread.HasEnded())
        return false;

    mThread.SetPriority(priority);
    core.mThreadWorkerRCPtr = worker;
    core.mParamRCPtr = param;
    if (completionEvent != nullptr) {
        core.mCompletionEventRCPtr = *completionEvent;
        if (completionEvent->Get() != nullptr)
            (*completionEvent)->Reset();
    } else if (core.mCompletionEventRCPtr.Get() != nullptr) {
        LogAssertion(kThreaderSourcePath, kLineCompletionLeftOver);
        core.mCompletionEventRCPtr = RCPtr<LEvent>();
    }
    core.mBusy = true;
    return true;
}

bool RetriggerableThreader::IsBusy()
{
    if (mCore->mBusy.load() && mThread.HasEnded())
        mCore->mBusy = false;
    return mCore->mBusy.load();
}

void RetriggerableThreader::Kill()
{
    mCore->mStop = true;
    mCore->mTriggerEvent.Set();
    // Destroyed from inside its own worker: the thread cannot wait for itself; it leaves its loop
    // when the worker returns.
    if (mThread.IsCurrentThread())
        return;
    if (!mThread.WaitForDeath(Thread::GetStopTimeoutMs())) {
        gDebugTracer.TraceLine(kThreaderTraceError,
            "RetriggerableThreader::Kill() WaitForDeath failed (name = %s)", mCore->GetName().GetCString());
        LogAssertion(kThreaderSourcePath, kLineKillFailed);
    }
}

int RetriggerableThreader::GetResult() const
{
    return mCore->mResult.load();
}

void RetriggerableThreader::ResetRunTraceCount()
{
    RunCounter() = 0;
}

// What the gated thread works with. The thread holds the record for as long as it runs.
struct LEventGatedThreader::Core
{
    RCPtr<LEvent> mGateEventRCPtr;
    std::atomic<bool> mStop{false};
    RCPtr<LThreadWorker> mThreadWorkerRCPtr;
    RCPtr<LRefCountedObject> mParamRCPtr;
    std::uint32_t mTimeoutMs;
    std::atomic<std::uint32_t> mLastWaitResult{0};
    std::atomic<bool> mRunning{false};
    std::shared_ptr<Core> mThreadHold;

    Core(const RCPtr<LEvent>& gate, const RCPtr<LThreadWorker>& worker, const RCPtr<LRefCountedObject>& param,
        std::uint32_t timeoutMs)
        : mGateEventRCPtr(gate)
        , mThreadWorkerRCPtr(worker)
        , mParamRCPtr(param)
        , mTimeoutMs(timeoutMs)
    {
    }

    void Loop()
    {
        while (!mStop.load()) {
            mLastWaitResult = mGateEventRCPtr->Wait(mTimeoutMs);
            if (mStop.load())
                break;
            if (mThreadWorkerRCPtr.Get() != nullptr) {
                mRunning = true;
                mThreadWorkerRCPtr->Run(mParamRCPtr);
                mRunning = false;
            } else {
                LogAssertion(kThreaderSourcePath, kLineGatedMissingWorker);
            }
        }
    }
};

LEventGatedThreader::LEventGatedThreader(const RCPtr<LEvent>& gate, const RCPtr<LThreadWorker>& worker,
    const RCPtr<LRefCountedObject>& param, std::uint32_t timeoutMs, int priority)
    : mCore(std::make_shared<Core>(gate, worker, param, timeoutMs))
    , mThread(&LEventGatedThreader::ThreadEntry, mCore.get())
{
    mCore->mThreadHold = mCore;
    mThread.SetPriority(priority);
    mThread.SetAffinity(0);
    if (!mThread.Start())
        mCore->mThreadHold.reset();
}

LEventGatedThreader::~LEventGatedThreader()
{
    Core& core = *mCore;
    core.mStop = true;
    core.mGateEventRCPtr->Set();
    if (mThread.IsCurrentThread())
        return; // destroyed from inside its worker: the thread lets go of the record when it leaves
    if (!mThread.WaitForDeath(Thread::GetStopTimeoutMs())) {
        LogAssertion(kThreaderSourcePath, kLineGatedKillFailed);
        gDebugTracer.TraceLine(kThreaderTraceError,
            "LEventGatedThreader::Kill() WaitForDeath failed (mThreadWorkerRCPtr = %s)",
            core.mThreadWorkerRCPtr.Get() != nullptr ? core.mThreadWorkerRCPtr->ToString().GetCString() : "");
        return; // the thread still uses the worker: the record releases it when the thread lets go
    }
    RCPtr<LThreadWorker> worker = core.mThreadWorkerRCPtr;
    core.mThreadWorkerRCPtr = RCPtr<LThreadWorker>();
    worker = RCPtr<LThreadWorker>();
    core.mParamRCPtr = RCPtr<LRefCountedObject>();
    core.mGateEventRCPtr = RCPtr<LEvent>();
}

std::intptr_t LEventGatedThreader::ThreadEntry(void* core)
{
    std::shared_ptr<Core> hold = std::move(static_cast<Core*>(core)->mThreadHold);
    hold->Loop();
    return 0;
}

std::uint32_t LEventGatedThreader::GetLastWaitResult() const
{
    return mCore->mLastWaitResult.load();
}

bool LEventGatedThreader::IsRunning() const
{
    return mCore->mRunning.load();
}

} // namespace QZ
