#pragma once
// Event pools: auto-reset events that share one wait state, event n owning bit n, so that one
// thread can wait for whichever is signalled first and learn which it was.
// QZ::EventPool has a fixed number of events; the thread pool keeps one per worker thread in one.
// QZ::LEventPoolEx has a thread of its own that calls a callback for every signalled event; its
// clients add and remove events at run time (event 0 is the pool's control event, 64 at most).

#include "QZFramework/ObjectBase/AtomicCounter.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/Utilities/Storage/RCPtrArray.h"
#include "QZFramework/Utilities/Threading/Event.h"
#include "QZFramework/Utilities/Threading/Thread.h"

#include <atomic>
#include <cstdint>

namespace QZ {

class EventPool
{
public:
    // count unsignalled events on bits 0 to count - 1 (events from bit 64 on have no bit and never
    // satisfy a wait).
    explicit EventPool(std::uint32_t count);
    virtual ~EventPool();
    EventPool(const EventPool&) = delete;
    EventPool& operator=(const EventPool&) = delete;

    // The index of a signalled event, whose signal it takes (the lowest index first); kWaitTimeout on
    // time-out; 0xFFFFFFFF at once for a pool without events. One waiting thread at a time.
    std::uint32_t WaitAny(std::uint32_t timeoutMs);
    // Event index; the index must be below the count.
    RCPtr<LEvent>& GetEvent(std::uint32_t index);
    void SetEvent(std::uint32_t index);
    std::uint32_t GetCount() const;

    struct Record;

private:
    Record* mRecord;
};

class LEventPoolEx : public virtual LRefCountedObject, private ThreadOwnerBase
{
public:
    // Called on the pool's thread for each signalled client event; the result is ignored.
    using Callback = int (*)(void* userData, RCPtr<LEvent>& event);

    // Starts the pool's thread with the control event (event 0) only.
    LEventPoolEx(Callback callback, void* userData);
    ~LEventPoolEx() override;

    // Adds an event to the pool and returns it, or a null pointer when the pool already has 64
    // events. Waits until the pool's thread has added it. One request at a time.
    const RCPtr<LEvent>& AddEvent();
    // Takes an event out of the pool; it keeps working on its own, unseen by the pool. The events
    // above it move down by one. 0x80000003 for the control event or an event not in the pool.
    // Waits until nobody waits on the event and the pool's thread has removed it.
    int RemoveEvent(const RCPtr<LEvent>& event);

    std::uint32_t GetCount() const;
    // Event index (0 is the control event); the index must be below the count.
    RCPtr<LEvent>& GetEvent(std::uint32_t index);

    struct Record;

private:
    int ThreadProc() override;
    void RequestStop() override;
    void ServeRequest(int index);
    void WaitUntilServed();

    Record* mRecord;
};

} // namespace QZ
