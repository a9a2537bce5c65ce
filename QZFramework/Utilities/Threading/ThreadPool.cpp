#include "QZFramework/Utilities/Threading/ThreadPool.h"

#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/Result.h"
#include "QZFramework/Utilities/Storage/ReuseAllocator.h"

namespace QZ {
namespace {

constexpr const char* kThreadPoolSourcePath = "QZFramework/Utilities/Threading/ThreadPool";
constexpr int kLineRunWrongParam = 37;
constexpr int kLineRunBadWait = 42;
constexpr int kLineRunTriggerFailed = 49;
constexpr int kLineDispatchTriggerFailed = 51;
constexpr int kLineQueueEmptyAfterInsert = 78;
constexpr int kLineQueueTriggerFailed = 82;
constexpr int kLineQueueThreadIdle = 86;

constexpr const char* kQueueThreaderName = "LThreadPool::mQueueThreader";
constexpr const char* kUnnamed = "Unnamed ThreadPool";

// Made on first use and never destroyed: jobs may still be freed by threads that outlive the
// static objects at exit.
ReuseAllocator<LThreadPool::LWorkerParams, 1>& GetJobAllocator()
{
    return GetReusePool<LThreadPool::LWorkerParams, 1, true>();
}

} // namespace

LThreadPool::LWorkerParams::LWorkerParams(
    const RCPtr<LThreadWorker>& worker, const RCPtr<LRefCountedObject>& param, int priority)
    : mThreadWorkerRCPtr(worker)
    , mParamRCPtr(param)
    , mPriority(priority)
{
}

void* LThreadPool::LWorkerParams::operator new(std::size_t size)
{
    return GetJobAllocator().Allocate(size);
}

void LThreadPool::LWorkerParams::operator delete(void* block)
{
    GetJobAllocator().Free(block);
}

LThreadPool::LThreadPool(int threadCount, int queuePriority)
    : mQueueThreader(String())
{
    mThreadCount.Set(threadCount);
    const int count = threadCount > 0 ? threadCount : 0;
    mEventPool = std::make_unique<EventPool>(static_cast<std::uint32_t>(count));
    mThreaders.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        mThreaders.push_back(std::make_unique<RetriggerableThreader>(String()));
    mQueueDoneEventRCPtr = RCPtr<LEvent>(new LEvent(true));
    mQueueDoneEventRCPtr->Set();
    mQueuePriority = queuePriority;
    mQueueThreader.SetName(String(kQueueThreaderName));
}

LThreadPool::~LThreadPool()
{
    Shutdown();
    while (!mThreaders.empty())
        mThreaders.pop_back();
    mEventPool.reset();
}

int LThreadPool::GetWorkerCount() const
{
    const int count = mThreadCount.Get();
    const int built = static_cast<int>(mThreaders.size());
    return count < built ? count : built;
}

int LThreadPool::TryDispatch(const RCPtr<LThreadWorker>& worker, const RCPtr<LRefCountedObject>& param, int priority)
{
    for (int i = 0; i < GetWorkerCount(); ++i) {
        ScopedMutexLock lock(&mMutex);
        // Shut down since the loop test: the workers may be killed already.
        if (mThreadCount.Get() <= 0)
            return -1;
        if (mQueue.GetCount() != 0 && mThreadCount.Get() == 1)
            return -1;
        RetriggerableThreader& threader = *mThreaders[static_cast<std::size_t>(i)];
        if (!threader.IsBusy()) {
            // Copies the worker's text only when the thread changes hands (not per job).
            threader.NameAfter(worker.Get());
            if (threader.Trigger(worker, param, mEventPool->GetEvent(static_cast<std::uint32_t>(i)), priority) >= 0)
                return i;
            LogAssertion(kThreadPoolSourcePath, kLineDispatchTriggerFailed);
        }
    }
    return -1;
}

void LThreadPool::QueueWork(const RCPtr<LThreadWorker>& worker, const RCPtr<LRefCountedObject>& param, int priority)
{
    if (TryDispatch(worker, param, priority) >= 0)
        return;
    if (mThreadCount.Get() <= 0)
        return;

    RCPtr<LWorkerParams> job(new LWorkerParams(worker, param, priority));
    ScopedMutexLock lock(&mMutex);
    // Shut down since the test above: the queue thread may be gone, and waiting for it below
    // would never end.
    if (mThreadCount.Get() <= 0)
        return;

    const std::uint32_t count = mQueue.GetCount();
    std::uint32_t index = 0;
    while (index < count && mQueue.GetAt(index)->mPriority < priority)
        ++index;
    mQueue.InsertAt(index, job);
    if (mQueue.GetCount() == 0)
        LogAssertion(kThreadPoolSourcePath, kLineQueueEmptyAfterInsert);

    if (count == 0) {
        // The previous run of the queue thread has ended (or ends now, outside this lock).
        mQueueDoneEventRCPtr->Wait(kInfinite);
        const RCPtr<LThreadWorker> self(static_cast<LThreadWorker*>(this));
        const RCPtr<LRefCountedObject> selfParam(static_cast<LRefCountedObject*>(this));
        if (mQueueThreader.Trigger(self, selfParam, mQueueDoneEventRCPtr, mQueuePriority) < 0) {
            LogAssertion(kThreadPoolSourcePath, kLineQueueTriggerFailed);
            // No run will signal the end: give the signal back so the next caller does not wait for ever.
            mQueueDoneEventRCPtr->Set();
        }
    } else if (!mQueueThreader.IsBusy()) {
        LogAssertion(kThreadPoolSourcePath, kLineQueueThreadIdle);
    }
}

int LThreadPool::Run(const RCPtr<LRefCountedObject>& param)
{
    if (param.Get() != static_cast<LRefCountedObject*>(this))
        LogAssertion(kThreadPoolSourcePath, kLineRunWrongParam);

    for (;;) {
        const std::uint32_t index = mEventPool->WaitAny(kInfinite);
        if (index >= mEventPool->GetCount()) {
            LogAssertion(kThreadPoolSourcePath, kLineRunBadWait);
            if (index == kWaitTimeout)
                continue;
            return 0; // no worker events: nothing could ever be handed out
        }

        // Declared before the lock, so that the job goes after it on every path: it may hold the
        // last reference to its worker (the MIDI service is its own worker, and its destruction
        // shuts a pool down and waits for a thread) or to its parameter.
        RCPtr<LWorkerParams> job;
        ScopedMutexLock lock(&mMutex);
        if (mQueue.GetCount() == 0)
            return 0;
        RetriggerableThreader& threader = *mThreaders[index];
        if (threader.IsBusy())
            continue; // given a job directly meanwhile; its end signals again

        mQueue.RemoveLast(job);
        threader.NameAfter(job->mThreadWorkerRCPtr.Get());
        if (threader.Trigger(job->mThreadWorkerRCPtr, job->mParamRCPtr, mEventPool->GetEvent(index), job->mPriority) < 0)
            LogAssertion(kThreadPoolSourcePath, kLineRunTriggerFailed);
        if (mQueue.GetCount() == 0)
            return 0;
    }
}

void LThreadPool::Shutdown()
{
    mThreadCount.Set(0);
    {
        // The dropped jobs are let go of after the lock (see Run), before the threads are stopped.
        std::vector<RCPtr<LWorkerParams>> dropped;
        ScopedMutexLock lock(&mMutex);
        dropped.resize(mQueue.GetCount());
        for (RCPtr<LWorkerParams>& job : dropped)
            mQueue.RemoveLast(job);
    }
    // A queue thread waiting for a worker to finish wakes, finds the queue empty and ends, even when
    // a worker's job never returns.
    for (std::uint32_t i = 0; i < mEventPool->GetCount(); ++i)
        mEventPool->SetEvent(i);
    mQueueThreader.Kill();
    for (std::size_t i = mThreaders.size(); i-- > 0;)
        mThreaders[i]->Kill();
}

LThreadPool::String LThreadPool::ToString() const
{
    if (mName.IsEmpty())
        return String(kUnnamed);
    return mName;
}

std::uint32_t LThreadPool::GetQueuedCount()
{
    ScopedMutexLock lock(&mMutex);
    return mQueue.GetCount();
}

LThreadPool::String LThreadPool::GetWorkerName(int index) const
{
    return mThreaders[static_cast<std::size_t>(index)]->ToString();
}

LThreadPool::String LThreadPool::GetQueueThreaderName() const
{
    return mQueueThreader.ToString();
}

} // namespace QZ
