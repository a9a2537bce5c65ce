#include "QZFramework/Utilities/Threading/Event.h"

#include "QZFramework/ObjectBase/AtomicCounter.h"
#include "QZFramework/ObjectBase/Result.h"

#include <sched.h>

#include <atomic>

namespace QZ {

struct Event::State
{
    State* mHandle = this;
    AtomicCounter mWaiterCount;
    RCPtr<LEventData> mEventDataRCPtr;
    // Read by any thread that sets or waits; changed only by the pools under the wait state's lock.
    std::atomic<std::uint64_t> mMask{0};
    std::atomic<int> mWaitMode{LEventData::kWaitAuto};
};

namespace {

std::uint64_t EventMaskOfBit(std::uint32_t bit)
{
    return bit < kMaximumWaitObjects ? std::uint64_t{1} << bit : 0;
}

} // namespace

Event::Event(int waitMode)
    : mState(new State())
{
    mState->mEventDataRCPtr = RCPtr<LEventData>(new LEventData());
    mState->mMask = 1;
    mState->mWaitMode = waitMode;
}

Event::Event(const RCPtr<LEventData>& eventData, std::uint32_t bit)
    : mState(new State())
{
    mState->mEventDataRCPtr = eventData;
    mState->mMask = EventMaskOfBit(bit);
    mState->mWaitMode = LEventData::kWaitAuto;
}

Event::~Event()
{
    // Each Set wakes the waiters; an auto-reset waiter clears the bit as it leaves, so the bit is
    // set again until the last one has left Wait.
    while (mState->mWaiterCount.Get() != 0) {
        Set();
        sched_yield();
    }
    delete mState;
}

int Event::Set()
{
    // Under the wait state's lock, so that a pool renumbering its events is not seen halfway.
    // Held to the end: once the lock is given back, a waiter may return and destroy this event,
    // and the wake-up below must still find the wait state.
    const RCPtr<LEventData> eventData = mState->mEventDataRCPtr;
    eventData->Lock();
    const std::uint64_t mask = mState->mMask.load();
    if (mask == 0) {
        eventData->Unlock();
        return 0;
    }
    eventData->SetBitsLocked(mask);
    eventData->Unlock();
    // Waiters re-test their bits under the lock, so waking them after it is given back loses
    // none; waking them while it is held would make each one sleep again on the lock.
    eventData->WakeWaiters();
    return 1;
}

int Event::Reset()
{
    LEventData& eventData = *mState->mEventDataRCPtr;
    eventData.Lock();
    const int result = eventData.Reset(mState->mMask.load());
    eventData.Unlock();
    return result;
}

std::uint32_t Event::Wait(std::uint32_t timeoutMs)
{
    mState->mWaiterCount.Increment();
    const std::uint32_t result =
        mState->mEventDataRCPtr->Wait(mState->mMask.load(), mState->mWaitMode.load(), timeoutMs);
    mState->mWaiterCount.Decrement();
    return result;
}

void* Event::GetHandle() const
{
    return mState->mHandle;
}

int Event::GetWaiterCount() const
{
    return mState->mWaiterCount.Get();
}

bool Event::HasWaiters() const
{
    return GetWaiterCount() != 0;
}

LEvent::LEvent(bool autoReset)
    : mEvent(new Event(LEventData::kWaitAuto))
{
    if (!autoReset)
        mEvent->mState->mWaitMode = LEventData::kWaitManual;
}

LEvent::LEvent(const RCPtr<LEventData>& eventData, std::uint32_t bit)
    : mEvent(new Event(eventData, bit))
{
}

LEvent::~LEvent()
{
    delete mEvent;
}

int LEvent::Set()
{
    return mEvent->Set();
}

int LEvent::Reset()
{
    return mEvent->Reset();
}

std::uint32_t LEvent::Wait(std::uint32_t timeoutMs)
{
    return mEvent->Wait(timeoutMs);
}

void* LEvent::GetHandle() const
{
    return mEvent->GetHandle();
}

int LEvent::GetWaiterCount() const
{
    return mEvent->GetWaiterCount();
}

void LEvent::SetMask(std::uint64_t mask)
{
    mEvent->mState->mMask = mask;
}

void LEvent::ResetEventData()
{
    Event::State& state = *mEvent->mState;
    RCPtr<LEventData> previous = state.mEventDataRCPtr;
    previous->Lock();
    state.mMask = 0;
    state.mEventDataRCPtr = RCPtr<LEventData>(new LEventData());
    state.mMask = 1;
    previous->Unlock();
}

const RCPtr<LEventData>& LEvent::GetEventData() const
{
    return mEvent->mState->mEventDataRCPtr;
}

TrafficLight::TrafficLight()
    : Event(LEventData::kWaitManual)
{
}

bool TrafficLight::IsSignalled()
{
    return Wait(0) != kWaitTimeout;
}

} // namespace QZ
