#pragma once
// The framework's events: QZ::Event owns one bit (or more) of a wait state and is auto-reset or
// manual-reset; QZ::LEvent is the counted holder in which events are shared between objects and
// threads; QZ::TrafficLight is a manual-reset event. Waits take milliseconds, run on the monotonic
// clock and return QZ::kWaitTimeout (258) when the time runs out.

#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/Utilities/Threading/EventData.h"

#include <cstdint>

namespace QZ {

class LEvent;

class Event
{
public:
    struct State;

    // A new event on a wait state of its own, bit 0. waitMode: LEventData::kWaitAuto (auto-reset)
    // or LEventData::kWaitManual (manual-reset).
    explicit Event(int waitMode);
    // An auto-reset event on bit `bit` of a shared wait state; bit 64 or above gives an empty mask,
    // on which waits return 0xFFFFFFFF at once.
    Event(const RCPtr<LEventData>& eventData, std::uint32_t bit);
    // Wakes every thread still inside Wait on this event (they return 0) before it goes.
    virtual ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // 1 when the event's bits were signalled, 0 when it has no bits. Any thread.
    int Set();
    // 1 when the event's bits were cleared, 0 when it has no bits. Any thread.
    int Reset();
    // 0 when signalled (an auto-reset event is cleared by it), kWaitTimeout on time-out,
    // 0xFFFFFFFF for an event without bits.
    std::uint32_t Wait(std::uint32_t timeoutMs);

    // The event's opaque identity.
    void* GetHandle() const;
    // Threads inside Wait on this event right now.
    int GetWaiterCount() const;
    bool HasWaiters() const;

private:
    friend class LEvent;

    State* mState;
};

class LEvent : public virtual LRefCountedObject
{
public:
    // An event on a wait state of its own: auto-reset when autoReset, else manual-reset.
    explicit LEvent(bool autoReset);
    // An auto-reset event on bit `bit` of a shared wait state (the event pools).
    LEvent(const RCPtr<LEventData>& eventData, std::uint32_t bit);
    ~LEvent() override;

    int Set();
    int Reset();
    std::uint32_t Wait(std::uint32_t timeoutMs);
    void* GetHandle() const;
    int GetWaiterCount() const;

    // Replaces the event's bits in its wait state. The pools call it while they hold the wait
    // state's lock and nobody waits on the event.
    void SetMask(std::uint64_t mask);
    // Gives the event a fresh wait state of its own (bit 0, not signalled), for an event leaving a
    // shared pool. Nobody may wait on the event meanwhile.
    void ResetEventData();

    // The wait state the event's bits live in.
    const RCPtr<LEventData>& GetEventData() const;

private:
    Event* mEvent;
};

// A manual-reset event: once set, it lets every waiter through until it is reset.
class TrafficLight : private Event
{
public:
    TrafficLight();

    using Event::Reset;
    using Event::Set;
    using Event::Wait;

    // Whether the light is set; the check does not change it.
    bool IsSignalled();
};

} // namespace QZ
