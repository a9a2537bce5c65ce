#pragma once
// Threaders: one long-lived thread that runs a QZ::LThreadWorker each time it is woken.
// QZ::RetriggerableThreader runs its worker once per Trigger and refuses triggers while busy; the
// hardware tests, the root-module engine and the thread pool run on them.
// QZ::LEventGatedThreader runs its worker every time a shared gate event fires; the device
// communication and the audio devices run their loops on them.
// Both stop by a stop flag and a wake-up of their thread, then wait (the thread stop time-out) for
// it to end. What the thread uses lives in a record it shares with the threader, so a threader that
// is destroyed while its thread still runs a worker (or from inside that worker) leaves the thread
// valid data to finish with.

#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/ObjectBase/Stringable.h"
#include "QZFramework/Utilities/Storage/StringT.h"
#include "QZFramework/Utilities/Threading/Event.h"
#include "QZFramework/Utilities/Threading/Thread.h"

#include <cstdint>
#include <memory>

namespace QZ {

class RetriggerableThreader : public IStringable
{
public:
    using String = StringT<char, unsigned short>;

    // Starts the thread, which waits for the first trigger. The framework passes an empty name.
    explicit RetriggerableThreader(const String& name);
    // Kill, then the thread's own wait.
    virtual ~RetriggerableThreader();
    RetriggerableThreader(const RetriggerableThreader&) = delete;
    RetriggerableThreader& operator=(const RetriggerableThreader&) = delete;

    // The threader's name.
    String ToString() const override;
    // The thread pool names a worker thread after the worker of its job. Any thread.
    void SetName(const String& name);
    // Names the thread after the worker (its ToString), unless it already bears the name of that
    // same worker object: the pool calls it per job, and a worker's text is copied only when the
    // thread changes hands. Any thread.
    void NameAfter(const LThreadWorker* worker);

    // Runs worker->Run(param) once on the threader's thread. 0 when started; 0x80000008 while a
    // run is pending or running, after Kill, or when the thread is not running.
    int Trigger(const RCPtr<LThreadWorker>& worker, const RCPtr<LRefCountedObject>& param, int priority);
    // The same, resetting completionEvent now and signalling it when the run has ended (after
    // IsBusy has turned false).
    int Trigger(const RCPtr<LThreadWorker>& worker, const RCPtr<LRefCountedObject>& param,
        const RCPtr<LEvent>& completionEvent, int priority);
    // True from a successful Trigger until its run has ended.
    bool IsBusy();
    // Stops the thread: a run in progress finishes, a pending trigger is not run (its completion
    // event is still signalled). Waits for the thread; traced and asserted when it does not end.
    void Kill();

    // The result of the last run.
    int GetResult() const;

    // Only the first runs of the process trace their start and end; tests start the count again.
    static void ResetRunTraceCount();

    struct Core;

private:
    static std::intptr_t ThreadEntry(void* core);
    int StartRun(const RCPtr<LThreadWorker>& worker, const RCPtr<LRefCountedObject>& param,
        const RCPtr<LEvent>* completionEvent, int priority);
    // StartRun's steps under the hand-over lock; false when the run cannot be handed over.
    bool HandOverLocked(const RCPtr<LThreadWorker>& worker, const RCPtr<LRefCountedObject>& param,
        const RCPtr<LEvent>* completionEvent, int priority);

    std::shared_ptr<Core> mCore;
    Thread mThread;
};

class LEventGatedThreader : public virtual LRefCountedObject
{
public:
    // Starts the thread: it waits on gate for up to timeoutMs, then runs worker->Run(param), again
    // and again. The framework passes kInfinite; owners pass themselves as param.
    LEventGatedThreader(const RCPtr<LEvent>& gate, const RCPtr<LThreadWorker>& worker,
        const RCPtr<LRefCountedObject>& param, std::uint32_t timeoutMs, int priority);
    // Sets the stop flag, fires the gate and waits for the thread (traced and asserted when it does
    // not end in time).
    ~LEventGatedThreader() override;

    // The result of the last gate wait (0, or kWaitTimeout when the time-out ran out).
    std::uint32_t GetLastWaitResult() const;
    // True while the worker runs.
    bool IsRunning() const;

    struct Core;

private:
    static std::intptr_t ThreadEntry(void* core);

    std::shared_ptr<Core> mCore;
    Thread mThread;
};

} // namespace QZ
