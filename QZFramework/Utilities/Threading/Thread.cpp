/*
 * Thread keeps its routine, argument and run status in a heap State that the Thread object and the
 * running thread share through a holder count, so either may outlive the other. Start creates the
 * thread on State::Entry, which runs the routine, flags its return and sets mFinished.
 * WaitForDeath waits on that event with a time-out and only then calls pthread_join, which has
 * none. ThreadOwnerBase hands its Thread the static ThreadEntry and moves through not started,
 * running, stopping and stopped as StartThread and StopThread are called.
 */
#include "QZFramework/Utilities/Threading/Thread.h"

#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/AtomicCounter.h"
#include "QZFramework/ObjectBase/DebugTracer.h"
#include "QZFramework/ObjectBase/Result.h"
#include "QZFramework/Utilities/Threading/Event.h"
#include "QZFramework/Utilities/Threading/Mutex.h"

#include <execinfo.h>

#include <cstdio>
#include <cstdlib>

namespace QZ {
namespace {

constexpr const char* kThreadSourcePath = "QZFramework/Utilities/Threading/Thread";
constexpr int kLineStopState = 107;
constexpr int kLineStopTimedOut = 117;
constexpr int kLineDestroyedRunning = 367;
constexpr int kLineCreateFailed = 449;

constexpr int kThreadTraceError = 1;
constexpr int kBacktraceDepth = 64;

// A function-local static, made on first use; it is atomic because owners on any thread read it
// while a test may change it.
std::atomic<std::uint32_t>& StopTimeout()
{
    static std::atomic<std::uint32_t> timeoutMs{Thread::kStopTimeoutMs};
    return timeoutMs;
}

// The call stack of the current thread on the standard error stream.
void WriteStackTrace()
{
    void* frames[kBacktraceDepth];
    const int count = backtrace(frames, kBacktraceDepth);
    std::fputs("stack trace:", stderr);
    if (count <= 0) {
        std::fputs(" not available\n", stderr);
        return;
    }
    std::fprintf(stderr, " (%d frames)\n", count);
    char** symbols = backtrace_symbols(frames, count);
    if (symbols != nullptr) {
        for (int i = 0; i < count; ++i)
            std::fprintf(stderr, "%s\n", symbols[i]);
        std::free(symbols);
    }
}

} // namespace

// Shared by the Thread object and its running thread, so that a Thread destroyed before its thread
// has ended does not pull the record from under the thread: whichever lets go last frees it.
struct Thread::State
{
    std::atomic<pthread_t> mHandle{pthread_t{}};
    std::atomic<int> mExitCode{-2};
    Routine mRoutine;
    void* mArgument;
    AtomicCounter mStarted;
    std::atomic<bool> mEnded{false};
    Mutex mMutex; // held while creating and while joining
    // Set when the routine has returned: joins wait on it, on the monotonic clock, and then join
    // a thread that is only leaving.
    Event mFinished{LEventData::kWaitManual};
    std::atomic<bool> mRoutineReturned{false};
    // One hold for the Thread object and, from Start on, one for the running thread. Example: the
    // Thread is destroyed while its detached thread runs, and 2 becomes 1; the thread's Release
    // then takes 1 to 0 and deletes the record.
    std::atomic<int> mHolders{1};

    State(Routine routine, void* argument)
        : mRoutine(routine)
        , mArgument(argument)
    {
    }

    void Release()
    {
        if (mHolders.fetch_sub(1) == 1)
            delete this;
    }

    static void* Entry(void* record)
    {
        State* state = static_cast<State*>(record);
        // Stored here as well as in Start, because the routine may call IsCurrentThread before
        // pthread_create has given Start the handle.
        state->mHandle = pthread_self();
        const std::intptr_t result = state->mRoutine(state->mArgument);
        state->mRoutineReturned = true;
        // The flag goes before the event, so a thread woken by mFinished already sees HasEnded
        // true. Release comes last because it may free the record, which is why the result is kept
        // in a local.
        state->mFinished.Set();
        state->Release();
        return reinterpret_cast<void*>(result);
    }
};

Thread::Thread(Routine routine, void* argument)
    : mState(new State(routine, argument))
{
}

Thread::~Thread()
{
    if (IsCurrentThread()) {
        // A thread that destroys its own Thread cannot join itself: it is left to end on its own.
        pthread_detach(mState->mHandle.load());
    } else if (!WaitForDeath(GetStopTimeoutMs())) {
        LogAssertion(kThreadSourcePath, kLineDestroyedRunning);
        pthread_detach(mState->mHandle.load());
    }
    mState->Release();
}

int Thread::SetPriority(int)
{
    return 0;
}

int Thread::SetAffinity(int)
{
    return 0;
}

bool Thread::Start()
{
    if (mState->mStarted.Set(1) != 0)
        return true;

    ScopedMutexLock lock(&mState->mMutex);
    mState->mExitCode = 0;
    // Taken before pthread_create, because the new thread may end and Release before Start goes
    // on; without this hold it would free the record that Start still uses.
    mState->mHolders.fetch_add(1); // the running thread's hold on the record
    pthread_t handle{};
    if (pthread_create(&handle, nullptr, &State::Entry, mState) == 0) {
        mState->mHandle = handle;
        return true;
    }
    mState->mHolders.fetch_sub(1);
    LogAssertion(kThreadSourcePath, kLineCreateFailed);
    mState->mHandle = pthread_t{};
    mState->mExitCode = -1;
    mState->mEnded = true;
    return false;
}

bool Thread::HasEnded() const
{
    if (mState->mStarted.Get() == 0)
        return false;
    // mRoutineReturned covers a thread that is leaving but not yet joined; mEnded covers one that
    // was joined or never created.
    return mState->mRoutineReturned.load() || mState->mEnded.load();
}

int Thread::GetExitCode() const
{
    return mState->mExitCode.load();
}

bool Thread::IsCurrentThread() const
{
    return mState->mStarted.Get() != 0 && !mState->mEnded.load()
        && pthread_equal(mState->mHandle.load(), pthread_self()) != 0;
}

bool Thread::WaitForDeath(std::uint32_t timeoutMs)
{
    if (mState->mStarted.Get() == 0) {
        gDebugTracer.TraceLine(kThreadTraceError, "WaitForDeath called on Thread that never executed.");
        WriteStackTrace();
        return true;
    }
    if (mState->mEnded.load())
        return true;

    ScopedMutexLock lock(&mState->mMutex);
    // Checked again under the lock, because another thread may have joined meanwhile, and a
    // pthread_t must not be joined twice.
    if (mState->mEnded.load())
        return true;
    if (IsCurrentThread())
        return false;

    const pthread_t handle = mState->mHandle.load();
    // pthread_join has no time-out, so the wait is on the event; once it is set the routine has
    // returned, and the join waits only for the thread's last steps.
    if (mState->mFinished.Wait(timeoutMs) == kWaitTimeout) {
        if (timeoutMs != 0)
            gDebugTracer.TraceLine(kThreadTraceError,
                "Thread 0x%x : pthread_timedjoin_np timed out after %u milliseconds",
                static_cast<unsigned>(handle), timeoutMs);
        return false;
    }
    void* result = nullptr;
    const int error = pthread_join(handle, &result);
    if (error == 0) {
        mState->mExitCode = static_cast<int>(reinterpret_cast<std::intptr_t>(result));
    } else {
        gDebugTracer.TraceLine(kThreadTraceError,
            "Thread 0x%x : pthread_timedjoin_np Exited with unexpected error code = %d",
            static_cast<unsigned>(handle), error);
    }
    // Set also after a failed join, so later calls return at once and do not join the handle
    // again.
    mState->mEnded = true;
    return true;
}

std::uint32_t Thread::GetStopTimeoutMs()
{
    return StopTimeout().load();
}

void Thread::SetStopTimeoutMs(std::uint32_t timeoutMs)
{
    StopTimeout() = timeoutMs;
}

ThreadOwnerBase::ThreadOwnerBase()
    : mThread(&ThreadOwnerBase::ThreadEntry, this)
{
}

ThreadOwnerBase::~ThreadOwnerBase()
{
    // This runs after the derived destructors, so the virtual RequestStop called inside StopThread
    // reaches only this base's empty one.
    StopThread();
}

void ThreadOwnerBase::StartThread(int priority)
{
    int expected = kNotStarted;
    // Only the caller that moves the state out of kNotStarted starts the thread, so a stopped
    // owner is never restarted.
    if (!mThreadState.compare_exchange_strong(expected, kRunning))
        return;
    mThread.SetPriority(priority);
    mThread.Start();
}

bool ThreadOwnerBase::StopThread()
{
    int state = mThreadState.load();
    switch (state) {
    case kNotStarted:
    case kStopped:
        return true;
    case kRunning:
        // Set before RequestStop, so a later StopThread, as after a time-out, finds kStopping,
        // skips RequestStop and only waits again.
        mThreadState = kStopping;
        RequestStop();
        break;
    case kStopping:
        break;
    default:
        LogAssertion(kThreadSourcePath, kLineStopState);
        return true;
    }
    if (mThread.WaitForDeath(Thread::GetStopTimeoutMs())) {
        mThreadState = kStopped;
        return true;
    }
    LogAssertion(kThreadSourcePath, kLineStopTimedOut);
    return false;
}

int ThreadOwnerBase::GetThreadState() const
{
    return mThreadState.load();
}

bool ThreadOwnerBase::HasThreadEnded() const
{
    return mThread.HasEnded();
}

void ThreadOwnerBase::OnThreadStart()
{
}

void ThreadOwnerBase::RequestStop()
{
}

// ThreadProc's int result becomes the routine's result, which WaitForDeath stores as the exit
// code.
std::intptr_t ThreadOwnerBase::ThreadEntry(void* owner)
{
    ThreadOwnerBase* self = static_cast<ThreadOwnerBase*>(owner);
    self->OnThreadStart();
    return self->ThreadProc();
}

} // namespace QZ
