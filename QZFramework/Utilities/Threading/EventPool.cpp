/*
 * Two pools of auto-reset events that share one wait state, one bit per event. EventPool is a
 * fixed set that a caller waits on with WaitAny. LEventPoolEx runs its own thread, which waits for
 * any of its events and passes the signalled one to the callback. Bit 0 is a control event:
 * AddEvent and RemoveEvent store a request in mPendingIndex, set event 0, and poll until the
 * pool's thread has changed the event list and mask and cleared the request.
 */
#include "QZFramework/Utilities/Threading/EventPool.h"

#include "QZFramework/ObjectBase/Result.h"

#include <unistd.h>

namespace QZ {
namespace {

// Bit 64 or above gives an empty mask, so that event carries no bit.
std::uint64_t EventPoolMaskOfBit(std::uint32_t bit)
{
    return bit < kMaximumWaitObjects ? std::uint64_t{1} << bit : 0;
}

// ServeRequest ignores any negative index, so a control signal with this value changes nothing.
constexpr int kNoRequest = -1;

} // namespace

struct EventPool::Record
{
    RCPtrArray<LEvent, 1u, 0u> mEvents;
    AtomicCounter mWaiterCount;
    RCPtr<LEventData> mEventDataRCPtr;
    std::uint64_t mMask = 0;
};

// Event n gets bit n. For count 3 the mask is 0b111. Events past bit 63 get an empty mask, so
// waits on them return 0xFFFFFFFF and WaitAny never reports them.
EventPool::EventPool(std::uint32_t count)
    : mRecord(new Record())
{
    mRecord->mEventDataRCPtr = RCPtr<LEventData>(new LEventData());
    mRecord->mEvents.SetCount(count);
    for (std::uint32_t n = 0; n < count; ++n) {
        mRecord->mEvents.GetAt(n) = RCPtr<LEvent>(new LEvent(mRecord->mEventDataRCPtr, n));
        mRecord->mMask |= EventPoolMaskOfBit(n);
    }
}

EventPool::~EventPool()
{
    mRecord->mEvents.SetCount(0);
    mRecord->mEventDataRCPtr = RCPtr<LEventData>();
    delete mRecord;
}

std::uint32_t EventPool::WaitAny(std::uint32_t timeoutMs)
{
    mRecord->mWaiterCount.Increment();
    // kWaitAny clears the lowest signalled bit and returns its index. With bits 1 and 3 signalled
    // it returns 1, and bit 3 stays set for the next call. It returns kWaitTimeout (258) when the
    // time runs out.
    const std::uint32_t result = mRecord->mEventDataRCPtr->Wait(mRecord->mMask, LEventData::kWaitAny, timeoutMs);
    mRecord->mWaiterCount.Decrement();
    return result;
}

RCPtr<LEvent>& EventPool::GetEvent(std::uint32_t index)
{
    return mRecord->mEvents.GetAt(index);
}

void EventPool::SetEvent(std::uint32_t index)
{
    mRecord->mEvents.GetAt(index)->Set();
}

std::uint32_t EventPool::GetCount() const
{
    return mRecord->mEvents.GetCount();
}

struct LEventPoolEx::Record
{
    RCPtrArray<LEvent, 1u, 0u> mEvents; // changed only by the pool's thread
    Callback mCallback;
    void* mUserData;
    std::atomic<int> mPendingIndex{kNoRequest};
    AtomicCounter mWaiterCount;
    RCPtr<LEventData> mEventDataRCPtr;
    std::uint64_t mMask = 1; // read and changed only by the pool's thread

    Record(Callback callback, void* userData)
        : mCallback(callback)
        , mUserData(userData)
    {
    }
};

// Event 0 exists before the thread starts, so the thread's first wait already covers the control
// bit.
LEventPoolEx::LEventPoolEx(Callback callback, void* userData)
    : mRecord(new Record(callback, userData))
{
    mRecord->mEventDataRCPtr = RCPtr<LEventData>(new LEventData());
    mRecord->mEvents.Append(RCPtr<LEvent>(new LEvent(mRecord->mEventDataRCPtr, 0)));
    StartThread(Thread::kPriorityNormal);
}

LEventPoolEx::~LEventPoolEx()
{
    StopThread();
    mRecord->mEvents.SetCount(0);
    mRecord->mEventDataRCPtr = RCPtr<LEventData>();
    delete mRecord;
}

// Returns Null once 64 events exist. With events 0 to 2, the request is 3, and the thread appends
// an event on bit 3.
const RCPtr<LEvent>& LEventPoolEx::AddEvent()
{
    const std::uint32_t count = mRecord->mEvents.GetCount();
    if (count >= kMaximumWaitObjects)
        return RCPtr<LEvent>::Null;
    mRecord->mPendingIndex = static_cast<int>(count);
    mRecord->mEvents.GetAt(0)->Set();
    WaitUntilServed();
    return mRecord->mEvents.GetAt(count);
}

int LEventPoolEx::RemoveEvent(const RCPtr<LEvent>& event)
{
    const std::uint32_t count = mRecord->mEvents.GetCount();
    std::uint32_t index = 0;
    while (index < count && mRecord->mEvents.GetAt(index).Get() != event.Get())
        ++index;
    // Event 0 is the control event and cannot be removed. An event that is not in the pool is
    // rejected.
    if (index == count || index == 0 || event.Get() == nullptr)
        return kResultInvalidArgument;

    // The event's wait state is about to be replaced: nobody may be inside a wait on it.
    while (event->GetWaiterCount() != 0)
        usleep(0);
    mRecord->mPendingIndex = static_cast<int>(index);
    mRecord->mEvents.GetAt(0)->Set();
    WaitUntilServed();
    return kResultOk;
}

std::uint32_t LEventPoolEx::GetCount() const
{
    return mRecord->mEvents.GetCount();
}

RCPtr<LEvent>& LEventPoolEx::GetEvent(std::uint32_t index)
{
    return mRecord->mEvents.GetAt(index);
}

// Returns once the thread has cleared the request to kNoRequest, or once the thread is no longer
// running.
void LEventPoolEx::WaitUntilServed()
{
    // A pool whose thread is gone (or never started) would leave the caller polling for ever.
    while (mRecord->mPendingIndex.load() > 0 && !HasThreadEnded() && GetThreadState() == kRunning)
        usleep(0);
}

int LEventPoolEx::ThreadProc()
{
    Record& record = *mRecord;
    for (;;) {
        // The wait has no time limit, so only a set bit wakes the thread.
        const std::uint32_t signalled = record.mEventDataRCPtr->Wait(record.mMask, LEventData::kWaitAny, kInfinite);
        // The state is read after each wake-up, so a stop signal on bit 0 ends the loop without
        // serving a request.
        const bool stopping = GetThreadState() != kRunning;
        if (!stopping && signalled == 0)
            ServeRequest(record.mPendingIndex.load());
        else if (!stopping && signalled < kMaximumWaitObjects)
            record.mCallback(record.mUserData, record.mEvents.GetAt(signalled));
        if (stopping)
            return 0;
    }
}

void LEventPoolEx::ServeRequest(int index)
{
    Record& record = *mRecord;
    const std::uint32_t count = record.mEvents.GetCount();
    if (index < 0) {
        // a control signal without a request: nothing to do
    } else if (static_cast<std::uint32_t>(index) == count) {
        record.mEvents.SetCount(count + 1);
        record.mEvents.GetAt(count) = RCPtr<LEvent>(new LEvent(record.mEventDataRCPtr, count));
        record.mMask |= EventPoolMaskOfBit(count);
    } else if (static_cast<std::uint32_t>(index) < count) {
        const std::uint32_t removed = static_cast<std::uint32_t>(index);
        RCPtr<LEvent> leaving;
        record.mEvents.RemoveAt(removed, leaving);
        // From here, sets on the leaving event reach its own new wait state, not the shared one.
        leaving->ResetEventData();

        LEventData& shared = *record.mEventDataRCPtr;
        shared.Lock();
        const std::uint32_t newCount = record.mEvents.GetCount();
        // Events above the removed one move down a bit. Removing event 2 of events 0 to 4 gives
        // events 3 and 4 bits 2 and 3.
        for (std::uint32_t j = removed; j < newCount; ++j) {
            record.mEvents.GetAt(j)->SetMask(0);
            record.mEvents.GetAt(j)->SetMask(EventPoolMaskOfBit(j));
        }
        // The mask loses one bit, so 0b11111 becomes 0b1111.
        record.mMask = LEventData::RemoveBitFrom(record.mMask, removed);
        // Pending signals move down with their events, and the removed event's signal goes.
        shared.RemoveBit(removed);
        shared.Unlock();
    }
    // Releases the caller polling in WaitUntilServed.
    record.mPendingIndex = kNoRequest;
}

// Wakes the pool's thread through the control event; the thread returns if its state is no longer
// kRunning.
void LEventPoolEx::RequestStop()
{
    mRecord->mEvents.GetAt(0)->Set();
}

} // namespace QZ
