#pragma once
// The first-in, first-out queue of counted pointers through which counted objects cross from one
// thread to another: any number of threads push, one consuming thread pops (the notification
// queues, a root window's key events, the device-control values waiting for their worker).
//
// The elements lie in a ring of slots kept in an RCPtrArray with growth granularity and slack of
// 256: a new queue has 256 null slots and holds up to 255 elements before its ring first grows;
// one slot always stays free, so equal read and write indices mean empty. A push into a full ring
// inserts one null slot at the read index, which keeps push order across wrap-around; the ring
// never shrinks. Each queued element holds one reference, taken by the push; a pop moves that
// reference to its result. A null pointer is an element like any other.
//
// The owner may hand in a recursive Mutex (kept alive longer than the queue); every operation
// then holds it while it reads or changes the indices. Without one the queue serves one thread.
// Consumers test GetCount before Pop: Pop on an empty queue throws "Runtime Error".
//
// Ring is the array type of the ring; tests substitute one whose growth fails.

#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/Exception.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/ObjectBase/Result.h"
#include "QZFramework/Utilities/Storage/RCPtrArray.h"
#include "QZFramework/Utilities/Threading/Mutex.h"

#include <pthread.h>

#include <cstdint>

namespace QZ {

namespace RCPtrQueueTexts {
constexpr const char* kSourcePath = "QZFramework/Utilities/Storage/RCPtrQueue";
constexpr int kLineFullIndices = 83;    // a full ring whose write index is not just behind the read index
constexpr int kLineFreeSlotNotLast = 86; // oldest element in slot 0, but the free slot is not the last
constexpr int kLineStillFull = 92;       // the ring is still full after growing
// Pop on an empty queue.
constexpr const char* kPopEmpty = "Runtime Error :  : QZFramework/Utilities/Storage/RCPtrQueue : Line 110";
} // namespace RCPtrQueueTexts

template <class T, class Ring = RCPtrArray<T, 256u, 256u>>
class RCPtrQueue
{
public:
    // The slots of a new ring.
    static constexpr std::uint32_t kInitialSlots = 256;

    // mutex: the owner's lock of the queue, or null for a queue used by one thread.
    explicit RCPtrQueue(Mutex* mutex)
        : mArray(kInitialSlots, kInitialSlots)
        , mWriteIndex(0)
        , mReadIndex(0)
        , mMutex(mutex)
    {
    }

    RCPtrQueue(const RCPtrQueue&) = delete;
    RCPtrQueue& operator=(const RCPtrQueue&) = delete;

    // Destroying the queue releases every element still queued, once each, without delivering it.
    ~RCPtrQueue() = default;

    // Appends item (null allowed); the queue takes its own reference and the caller keeps its.
    // Returns 0, or kResultNoMemory when a full ring cannot grow (the item is not queued and the
    // queue is unchanged). Any thread.
    QZRESULT Push(const RCPtr<T, T*>& item)
    {
        Lock lock(mMutex);
        if (mArray.GetCount() == 0)
        {
            if (mArray.SetCount(2u) < 0)
                return kResultNoMemory;
            mReadIndex = 0;
            mWriteIndex = 0;
        }
        if (IsFullLocked())
        {
            const QZRESULT grown = GrowAtReadIndex();
            if (grown < 0)
                return grown;
        }
        QZ_ASSERT(!IsFullLocked(), RCPtrQueueTexts::kSourcePath, RCPtrQueueTexts::kLineStillFull);
        // The slot takes its reference before the index moves, so a copy-on-share that throws
        // leaves no half-queued element behind.
        mArray.GetAt(mWriteIndex) = item;
        mWriteIndex = (mWriteIndex + 1) % mArray.GetCount();
        return kResultOk;
    }

    // Removes the oldest element and hands its reference to the result (a null element comes back
    // as a null pointer). Throws "Runtime Error" on an empty queue, which stays unchanged. The
    // emptiness test and the removal are one locked step. The consuming thread only.
    RCPtr<T, T*> Pop()
    {
        Lock lock(mMutex);
        if (CountLocked() == 0)
            ThrowRuntimeError(RCPtrQueueTexts::kPopEmpty);
        RCPtr<T, T*> result;
        result.Exchange(mArray.GetAt(mReadIndex).Exchange(nullptr));
        mReadIndex = (mReadIndex + 1) % mArray.GetCount();
        return result;
    }

    // The number of queued elements. Any thread.
    std::uint32_t GetCount() const
    {
        Lock lock(mMutex);
        return CountLocked();
    }

    // True when the queue holds one element less than the ring has slots, so that the next push
    // grows the ring. Any thread.
    bool IsFull() const
    {
        Lock lock(mMutex);
        return IsFullLocked();
    }

protected:
    // The ring: its count is the number of slots; a slot holds a queued element or null.
    Ring mArray;
    // The slot that the next push fills; always null.
    std::uint32_t mWriteIndex;
    // The slot of the oldest queued element.
    std::uint32_t mReadIndex;
    // Not owned; null: no locking.
    Mutex* mMutex;

private:
    // Holds the queue's mutex, when it has one, for a scope; also left by an exception.
    class Lock
    {
    public:
        explicit Lock(Mutex* mutex)
            : mMutex(mutex)
        {
            if (mMutex != nullptr)
                pthread_mutex_lock(&mMutex->mMutex);
        }
        ~Lock()
        {
            if (mMutex != nullptr)
                pthread_mutex_unlock(&mMutex->mMutex);
        }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        Mutex* mMutex;
    };

    std::uint32_t CountLocked() const
    {
        const std::uint32_t slots = mArray.GetCount();
        if (slots == 0)
            return 0;
        const std::int32_t queued = static_cast<std::int32_t>(mWriteIndex - mReadIndex);
        return static_cast<std::uint32_t>(queued < 0 ? queued + static_cast<std::int32_t>(slots) : queued);
    }

    bool IsFullLocked() const { return mArray.GetCount() == CountLocked() + 1; }

    // Adds one null slot at the read index of a full ring: the oldest elements move up with it,
    // and the free slot stays just behind them. The indices change only once the slot exists, so
    // a growth that fails leaves the queue as it was.
    QZRESULT GrowAtReadIndex()
    {
        const std::uint32_t slots = mArray.GetCount();
        QZ_ASSERT(mReadIndex == mWriteIndex + 1 || (mReadIndex == 0 && mWriteIndex + 1 == slots),
                  RCPtrQueueTexts::kSourcePath, RCPtrQueueTexts::kLineFullIndices);
        // The oldest element is in slot 0 and the free slot is the last: the insertion moves the
        // free slot up by one.
        const bool freeSlotMoves = mWriteIndex > mReadIndex;
        if (freeSlotMoves)
            QZ_ASSERT(mWriteIndex + 1 == slots, RCPtrQueueTexts::kSourcePath, RCPtrQueueTexts::kLineFreeSlotNotLast);
        const QZRESULT inserted = mArray.InsertAt(mReadIndex, RCPtr<T, T*>());
        if (inserted < 0)
            return inserted;
        if (mArray.GetCount() != slots + 1)
            return kResultNoMemory;
        if (freeSlotMoves)
            ++mWriteIndex;
        mReadIndex = (mReadIndex + 1) % (slots + 1);
        return kResultOk;
    }
};

} // namespace QZ
