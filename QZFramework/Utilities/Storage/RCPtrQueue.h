#pragma once
// The first-in, first-out queue of counted pointers through which counted objects cross from one
// thread to another: any number of threads push, one consuming thread pops (the notification
// queues, a root window's key events, the device-control values waiting for their worker).
//
// The elements lie in a ring of slots kept in an RCPtrArray with growth granularity and slack of
// 256: a new queue has 256 null slots and holds up to 255 elements before its ring first grows;
// one slot always stays free, so equal read and write indices mean empty. A push into a full ring
// doubles its slots, the new ones inserted at the read index (or added at the end when the oldest
// element is in slot 0), which keeps push order across wrap-around and costs one move of the
// backlog per doubling, not one per push; the ring never shrinks. Each queued element holds one reference, taken by the push; a pop moves that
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
#include <utility>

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

    // Destroying the queue releases every element still queued, once each and oldest first,
    // without delivering it. The emptied slots then go from the back, where the ring's array
    // drops them without moving the others (from the front it would move the whole ring per slot).
    ~RCPtrQueue()
    {
        while (mArray.GetCount() != 0 && mReadIndex != mWriteIndex)
        {
            RCPtr<T, T*> item;
            item.Exchange(mArray.GetAt(mReadIndex).Exchange(nullptr));
            mReadIndex = Next(mReadIndex, mArray.GetCount());
        }
        RCPtr<T, T*> slot;
        while (mArray.GetCount() != 0)
            mArray.RemoveLast(slot);
    }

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
        std::uint32_t slots = mArray.GetCount();
        if (Next(mWriteIndex, slots) == mReadIndex)
        {
            const QZRESULT grown = GrowRing();
            if (grown < 0)
                return grown;
            slots = mArray.GetCount();
            QZ_ASSERT(!IsFullLocked(), RCPtrQueueTexts::kSourcePath, RCPtrQueueTexts::kLineStillFull);
        }
        // The slot takes its reference before the index moves, so a copy-on-share that throws
        // leaves no half-queued element behind.
        mArray.GetAt(mWriteIndex) = item;
        mWriteIndex = Next(mWriteIndex, slots);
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
        mReadIndex = Next(mReadIndex, mArray.GetCount());
        return result;
    }

    // Moves the oldest element's reference into out and returns true, or returns false (out
    // untouched) on an empty queue: the test and the removal in one locked step. The consuming
    // thread only.
    bool TryPop(RCPtr<T, T*>& out)
    {
        // Declared before the lock: out's earlier value is swapped into it and let go of after the
        // lock (a consumer pops into the same pointer again and again, and that value may be the
        // last reference to objects whose release takes other locks).
        RCPtr<T, T*> taken;
        Lock lock(mMutex);
        if (mReadIndex == mWriteIndex || mArray.GetCount() == 0)
            return false;
        taken.Exchange(mArray.GetAt(mReadIndex).Exchange(nullptr));
        mReadIndex = Next(mReadIndex, mArray.GetCount());
        std::swap(out, taken);
        return true;
    }

    // Moves up to max of the oldest elements, oldest first, into out[0..] (null pointers there)
    // in one locked step and returns how many. The consuming thread only.
    std::uint32_t PopInto(RCPtr<T, T*>* out, std::uint32_t max)
    {
        Lock lock(mMutex);
        const std::uint32_t slots = mArray.GetCount();
        std::uint32_t taken = 0;
        for (; taken < max && slots != 0 && mReadIndex != mWriteIndex; ++taken)
        {
            out[taken].Exchange(mArray.GetAt(mReadIndex).Exchange(nullptr));
            mReadIndex = Next(mReadIndex, slots);
        }
        return taken;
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

    // The slot after index in a ring of that many slots.
    static std::uint32_t Next(std::uint32_t index, std::uint32_t slots)
    {
        return index + 1 == slots ? 0 : index + 1;
    }

    // Doubles the slots of a full ring, the new null slots inserted at the read index: the oldest
    // elements move up with it, and the free slot stays just behind them. When the oldest element
    // is in slot 0 (the free slot is then the last) the new slots simply follow it. The indices
    // change only once the slots exist, so a growth that fails leaves the queue as it was.
    QZRESULT GrowRing()
    {
        const std::uint32_t slots = mArray.GetCount();
        QZ_ASSERT(mReadIndex == mWriteIndex + 1 || (mReadIndex == 0 && mWriteIndex + 1 == slots),
                  RCPtrQueueTexts::kSourcePath, RCPtrQueueTexts::kLineFullIndices);
        const bool oldestInFirstSlot = mWriteIndex > mReadIndex;
        if (oldestInFirstSlot)
            QZ_ASSERT(mWriteIndex + 1 == slots, RCPtrQueueTexts::kSourcePath, RCPtrQueueTexts::kLineFreeSlotNotLast);
        const std::uint32_t added = slots;
        const QZRESULT inserted = mArray.InsertItems(oldestInFirstSlot ? slots : mReadIndex, added);
        if (inserted < 0)
            return inserted;
        if (mArray.GetCount() != slots + added)
            return kResultNoMemory;
        if (!oldestInFirstSlot)
            mReadIndex += added;
        return kResultOk;
    }
};

} // namespace QZ
