#pragma once
// QZ::Thread wraps one POSIX thread: a routine and its argument, started at most once, joined with
// a time-out on the monotonic clock. QZ::ThreadOwnerBase is the base of objects that run their own
// body on a thread they own; QZ::LThreadWorker is the one-operation unit of work that the threaders
// and the thread pool run. Threads end by returning from their routine; nothing cancels them.

#include "QZFramework/ObjectBase/RefCountedObject.h"

#include <atomic>
#include <cstdint>

namespace QZ {

class Thread
{
public:
    using Routine = std::intptr_t (*)(void* argument);

    // The priority framework code passes when it has no other; priorities have no effect.
    static constexpr int kPriorityNormal = 5;
    // How long owners wait for their thread to end when they stop it.
    static constexpr std::uint32_t kStopTimeoutMs = 60000;

    // Does not start the thread.
    Thread(Routine routine, void* argument);
    // Joins the thread, waiting up to the stop time-out (asserted when it does not end). A thread
    // that is still running then, or that destroys its own Thread, is detached and keeps what it
    // needs of the Thread until it ends.
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Both do nothing and return 0.
    int SetPriority(int priority);
    int SetAffinity(int affinity);

    // Creates the thread on the first call; later calls return true and do nothing. False when the
    // thread could not be created (asserted); it is then never retried and counts as ended.
    bool Start();
    // True once the started thread has returned from its routine (or could not be created).
    // Any thread; no lock.
    bool HasEnded() const;
    // -2 before Start, 0 while running, the routine's result once joined, -1 when creation failed.
    int GetExitCode() const;
    // Joins the thread: true when it has ended (or never ran), false when it is still running after
    // timeoutMs (traced unless timeoutMs is 0) or when called on the thread itself.
    bool WaitForDeath(std::uint32_t timeoutMs);
    // True when called on this thread.
    bool IsCurrentThread() const;

    // The stop time-out that owners use: kStopTimeoutMs unless a test has shortened it.
    static std::uint32_t GetStopTimeoutMs();
    static void SetStopTimeoutMs(std::uint32_t timeoutMs);

    struct State;

private:
    State* mState;
};

// Base of objects that own a thread and run their own body (ThreadProc) on it.
class ThreadOwnerBase
{
public:
    enum ThreadState : int { kNotStarted = -1, kRunning = 0, kStopping = 1, kStopped = 2 };

    ThreadOwnerBase();
    // Stops the thread if a derived destructor has not; derived classes stop it in their own
    // destructors, while their RequestStop and data still exist.
    virtual ~ThreadOwnerBase();
    ThreadOwnerBase(const ThreadOwnerBase&) = delete;
    ThreadOwnerBase& operator=(const ThreadOwnerBase&) = delete;

    // Starts the thread once (only from the not-started state); derived constructors call it last.
    void StartThread(int priority = Thread::kPriorityNormal);
    // Asks the body to end (RequestStop) and joins it within the stop time-out. True when the
    // thread has ended or never started; false (asserted) when it did not end in time, and a
    // later call waits again.
    bool StopThread();

    int GetThreadState() const;

protected:
    // Runs first on the new thread.
    virtual void OnThreadStart();
    // The thread's body; its result is the thread's exit code.
    virtual int ThreadProc() = 0;
    // Called by StopThread on the stopping thread after the state has become kStopping.
    virtual void RequestStop();
    // True once the thread has returned from its body or could not be started.
    bool HasThreadEnded() const;

private:
    static std::intptr_t ThreadEntry(void* owner);

    std::atomic<int> mThreadState{kNotStarted};
    Thread mThread;
};

// One unit of work with a counted parameter, run by the threaders and the thread pool.
class LThreadWorker : public virtual LRefCountedObject
{
public:
    virtual int Run(const RCPtr<LRefCountedObject>& param) = 0;
};

} // namespace QZ
