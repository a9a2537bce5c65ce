#pragma once
// QZ::LThreadPool runs jobs (a worker and a parameter) on a fixed set of worker threads. A job goes
// straight to an idle worker thread when there is one; otherwise it waits in a queue ordered by
// priority (higher first, equal priorities in the order queued), and the queue thread
// "LThreadPool::mQueueThreader" hands queued jobs to worker threads as they become free. The MIDI
// communication queues every captured MIDI message on one.

#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/Utilities/Storage/RCPtrArray.h"
#include "QZFramework/Utilities/Storage/StringT.h"
#include "QZFramework/Utilities/Threading/Event.h"
#include "QZFramework/Utilities/Threading/EventPool.h"
#include "QZFramework/Utilities/Threading/Mutex.h"
#include "QZFramework/Utilities/Threading/Thread.h"
#include "QZFramework/Utilities/Threading/Threader.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace QZ {

class LThreadPool : public virtual LRefCountedObject, private LThreadWorker
{
public:
    using String = StringT<char, unsigned short>;

    // One queued job. Jobs come from a process-wide block pool, so that making and freeing them on
    // the MIDI input thread costs no trip to the heap once the pool has warmed up.
    class LWorkerParams : public LRefCountedObject
    {
    public:
        LWorkerParams(const RCPtr<LThreadWorker>& worker, const RCPtr<LRefCountedObject>& param, int priority);

        static void* operator new(std::size_t size);
        static void operator delete(void* block);

        RCPtr<LThreadWorker> mThreadWorkerRCPtr;
        RCPtr<LRefCountedObject> mParamRCPtr; // released first
        int mPriority;
    };

    // Starts threadCount worker threads (idle) and the queue threader; queuePriority is the priority
    // the queue thread's runs are triggered with.
    LThreadPool(int threadCount, int queuePriority);
    // Shutdown, then the threads go.
    ~LThreadPool() override;

    // Runs the job now on an idle worker thread or queues it. After Shutdown the job is dropped.
    // Any thread.
    void QueueWork(const RCPtr<LThreadWorker>& worker, const RCPtr<LRefCountedObject>& param, int priority);
    // Gives the job to an idle worker thread: its index, or -1 when none took it (with one worker
    // thread, also while jobs are queued, so that a job never overtakes queued ones).
    int TryDispatch(const RCPtr<LThreadWorker>& worker, const RCPtr<LRefCountedObject>& param, int priority);
    // Drops the queued jobs without running them and stops every thread; a running job is waited for
    // (the thread stop time-out). Later jobs are dropped.
    void Shutdown();

    // "Unnamed ThreadPool" unless the pool has a name.
    String ToString() const override;

    // Jobs waiting in the queue.
    std::uint32_t GetQueuedCount();
    // The name of worker thread index (the text of the worker of its last job).
    String GetWorkerName(int index) const;
    String GetQueueThreaderName() const;

private:
    // The queue thread's body: hands queued jobs to workers as they finish.
    int Run(const RCPtr<LRefCountedObject>& param) override;
    int GetWorkerCount() const;

    AtomicCounter mThreadCount;
    std::vector<std::unique_ptr<RetriggerableThreader>> mThreaders;
    std::unique_ptr<EventPool> mEventPool;
    String mName;
    RetriggerableThreader mQueueThreader;
    RCPtr<LEvent> mQueueDoneEventRCPtr;
    RCPtrArray<LWorkerParams, 16u, 16u> mQueue; // ascending priority; the queue thread takes from the end
    Mutex mMutex;                                // the queue and every dispatch decision
    int mQueuePriority = 0;
};

} // namespace QZ
