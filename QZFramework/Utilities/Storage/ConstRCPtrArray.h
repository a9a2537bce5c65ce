#pragma once
// The array in which the framework keeps shared objects, seen through read-only counted pointers.
// Each element is one raw pointer to T that owns one reference to its object (or is null and owns
// nothing); the elements lie contiguously in a byte buffer, so the storage is at the same time an
// array of counted pointers (GetData, GetAt and positions point straight into it). RCPtrArray is
// the same array seen through modifiable counted pointers, and the queue of counted pointers keeps
// its ring in one.
//
// Reference bookkeeping: storing a pointer takes a reference (with the counted pointer's
// copy-on-share step); an element that leaves through an out parameter moves its reference to the
// caller without any count change; emptying or destroying the array, or removing a range, takes
// the elements out in one step and then releases them front to back, so an element's destructor
// may look at (and change) the array, which no longer holds any of them.
//
// G (growth granularity) and R (shrink slack) are counted in elements: the storage capacity is a
// multiple of G pointers and is given back only when more than max(R, G - 1) pointers would stand
// spare. In use: <1, 0> (exact fit, almost every array), <16, 16> (the thread pool's jobs) and
// <256, 256> (the rings of the queues).
//
// Failures: a bad index or range asserts and returns kResultInvalidArgument; removal at an index
// that is not below the count throws "Out of Range" (before anything changes); when memory runs
// out, growth returns kResultNoMemory and leaves the array as it was. No lock: one thread at a
// time uses an array; the reference counts themselves are atomic, so one object may sit in arrays
// of several threads.

#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/Exception.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/ObjectBase/Result.h"
#include "QZFramework/Utilities/Storage/Allocator.h"
#include "QZFramework/Utilities/Storage/Buffer.h"
#include "QZFramework/Utilities/Storage/Iterable.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace QZ {

namespace ConstRCPtrArrayTexts {
constexpr const char* kSourcePath = "QZFramework/Utilities/Storage/ConstRCPtrArray";
constexpr int kLineRemoveLastEmpty = 137;      // RemoveLast on an empty array
constexpr int kLineInsertBeyondCount = 152;    // InsertItems / InsertAt: index above the count
constexpr int kLineRemoveSlotsBeyondEnd = 257; // RemoveSlots: range past the end
// RemoveAt / RemoveItems: index (or range) not below the count.
constexpr const char* kRemoveOutOfRange = "Out of Range :  : QZFramework/Utilities/Storage/ConstRCPtrArray : Line 217";
} // namespace ConstRCPtrArrayTexts

template <class T, unsigned int G = 1u, unsigned int R = 0u>
class ConstRCPtrArray
    : public IArray<ConstRCPtr<T, T*>>
    , protected BufferT<static_cast<std::uint32_t>(sizeof(T*)) * G, static_cast<std::uint32_t>(sizeof(T*)) * R, 8u,
                        T**, &GetSystemAllocator>
{
public:
    using Element = ConstRCPtr<T, T*>;
    using Interface = IArray<Element>;
    using Storage = BufferT<static_cast<std::uint32_t>(sizeof(T*)) * G, static_cast<std::uint32_t>(sizeof(T*)) * R,
                            8u, T**, &GetSystemAllocator>;
    using typename Interface::ConstIterator;
    using typename Interface::Iterator;
    using typename Interface::Position;

    // A buffer of raw pointers is read and written in place as counted pointers.
    static_assert(sizeof(ConstRCPtr<T, T*>) == sizeof(T*) && sizeof(RCPtr<T, T*>) == sizeof(T*),
                  "a counted pointer must be exactly one raw pointer wide");

    // The bytes one element takes in the storage.
    static constexpr std::uint32_t kSlotSize = static_cast<std::uint32_t>(sizeof(T*));
    // The largest count whose storage the buffer can hold.
    static constexpr std::uint32_t kMaxSlots = kMaxBufferSize / kSlotSize;

    ConstRCPtrArray()
        : ConstRCPtrArray(0u, 0u)
    {
    }

    // count null elements. A reserve above the count is allocated first and kept only while it
    // fits the shrink slack (a <1, 0> array gives it back at once). When memory runs out the
    // array starts empty.
    explicit ConstRCPtrArray(std::uint32_t count, std::uint32_t reserve = 0u)
        : Interface()
        , Storage(count <= kMaxSlots ? count * kSlotSize : kUnservableSize,
                  reserve <= kMaxSlots ? reserve * kSlotSize : 0u, true)
    {
    }

    // Holds its own reference to every element of source, in source's order.
    explicit ConstRCPtrArray(const IIterable<Element>& source)
        : ConstRCPtrArray(0u, 0u)
    {
        this->Assign(source);
    }

    ConstRCPtrArray(const ConstRCPtrArray& other)
        : ConstRCPtrArray(0u, 0u)
    {
        this->AppendAll(other);
    }

    // Releases the current elements front to back, then takes a reference to each of other's.
    // Assigning an array to itself changes nothing.
    ConstRCPtrArray& operator=(const ConstRCPtrArray& other)
    {
        if (this != &other)
        {
            SetCount(0u);
            this->AppendAll(other);
        }
        return *this;
    }

    // Releases every element, lowest index first, then frees the storage.
    virtual ~ConstRCPtrArray() { ConstRCPtrArray::SetCount(0u); }

    using Interface::GetData;

    std::uint32_t GetCount() const override { return Storage::GetSize() / kSlotSize; }

    // Exchanges the two stored pointers; no reference count changes. kResultInvalidArgument (and
    // nothing changes) when an index is not below the count.
    QZRESULT Swap(std::uint32_t first, std::uint32_t second) override
    {
        const std::uint32_t count = GetCount();
        if (first >= count || second >= count)
            return kResultInvalidArgument;
        T* const held = Slot(first).Exchange(Slot(second).Get());
        Slot(second).Exchange(held);
        return kResultOk;
    }

    // Inserts before index (index equal to the count appends); the stored object gains one
    // reference. Returns the index, or the negative result of InsertItems (nothing stored).
    QZRESULT InsertAt(std::uint32_t index, const Element& value) override
    {
        Element held(value);
        return InsertHeld(index, held);
    }

    // Moves the element's reference into out (whose previous object is released first) and closes
    // the gap; returns the new count. Throws "Out of Range" when index is not below the count,
    // with the array and out unchanged.
    QZRESULT RemoveAt(std::uint32_t index, Element& out) override
    {
        return MoveOut(index, out, ConstRCPtrArrayTexts::kRemoveOutOfRange);
    }

    // Moves the last element into out; returns the new count. On an empty array out is emptied,
    // the assertion fires and the result is kResultFailed.
    QZRESULT RemoveLast(Element& out) override
    {
        return MoveOutLast(out, ConstRCPtrArrayTexts::kSourcePath, ConstRCPtrArrayTexts::kLineRemoveLastEmpty);
    }

    // Shrinking releases the removed tail front to back; growing adds null elements. Returns n,
    // or kResultNoMemory (the array unchanged).
    QZRESULT SetCount(std::uint32_t n) override
    {
        const std::uint32_t count = GetCount();
        if (n < count)
            return RemoveItems(n, count - n);
        if (n == count)
            return static_cast<QZRESULT>(n);
        if (n > kMaxSlots || Storage::Resize(n * kSlotSize) < 0)
            return kResultNoMemory;
        const std::uint32_t added = (n - count) * kSlotSize;
        if (unsigned char* fresh = Storage::template GetPointer<unsigned char>(count * kSlotSize))
            std::memset(fresh, 0, added);
        return static_cast<QZRESULT>(n);
    }

    // Opens n null elements before index (index equal to the count appends). Returns the new
    // count (the old one when n is 0, whatever the index), kResultInvalidArgument after the
    // assertion when index is above the count, or kResultNoMemory; on failure nothing changes.
    QZRESULT InsertItems(std::uint32_t index, std::uint32_t n) override
    {
        const std::uint32_t count = GetCount();
        if (n == 0)
            return static_cast<QZRESULT>(count);
        if (index > count)
        {
            LogAssertion(ConstRCPtrArrayTexts::kSourcePath, ConstRCPtrArrayTexts::kLineInsertBeyondCount);
            return kResultInvalidArgument;
        }
        if (n > kMaxSlots - count)
            return kResultNoMemory;
        if (index == count)
            return SetCount(count + n);
        if (Storage::Resize((count + n) * kSlotSize) < 0)
            return kResultNoMemory;
        unsigned char* bytes = Storage::GetBytes();
        std::memmove(bytes + (index + n) * kSlotSize, bytes + index * kSlotSize, (count - index) * kSlotSize);
        Storage::FillWords(0, index * kSlotSize, static_cast<std::int32_t>(n * kSlotSize / 2));
        return static_cast<QZRESULT>(count + n);
    }

    // Removes n elements from index: the whole range leaves the array at once (one move of the
    // tail, one resize), then the elements are released one at a time, lowest index first, so each
    // release runs after its element, and the rest of the range, has left the array. Returns the
    // count the removal left. A range that runs past the end throws "Out of Range" before
    // anything is removed (n = 0 returns the count).
    QZRESULT RemoveItems(std::uint32_t index, std::uint32_t n) override
    {
        if (n == 0)
            return static_cast<QZRESULT>(GetCount());
        if (!HoldsRange(index, n))
            ThrowOutOfRange(ConstRCPtrArrayTexts::kRemoveOutOfRange);
        // Removing element by element moved the tail once per element: emptying or destroying an
        // array of n elements cost n * n / 2 moves and, in a <1, 0> array, n reallocations.
        T* local[kLocalHeld];
        std::unique_ptr<T*[]> allocated;
        T** held = local;
        if (n > kLocalHeld)
        {
            allocated.reset(new (std::nothrow) T*[n]);
            held = allocated.get();
        }
        if (held == nullptr)
            return RemoveOneByOne(index, n); // no memory for the holder: the slow way, which needs none
        for (std::uint32_t i = 0; i < n; ++i)
            held[i] = Slot(index + i).Exchange(nullptr);
        RemoveSlots(index, n);
        const std::uint32_t count = GetCount();
        ReleaseHeld(held, n);
        return static_cast<QZRESULT>(count);
    }

    // The first element; null while nothing is allocated (a new empty array, and a <1, 0> array
    // whose count went back to 0).
    Element* GetData() override { return reinterpret_cast<Element*>(Storage::GetTypedData()); }

protected:
    // Closes a gap of n slots at index without touching any reference count (the caller has
    // moved the references out). Returns the new count, or kResultInvalidArgument after the
    // assertion when the range runs past the end.
    QZRESULT RemoveSlots(std::uint32_t index, std::uint32_t n)
    {
        const std::uint32_t count = GetCount();
        if (n == 0)
            return static_cast<QZRESULT>(count);
        if (!HoldsRange(index, n))
        {
            LogAssertion(ConstRCPtrArrayTexts::kSourcePath, ConstRCPtrArrayTexts::kLineRemoveSlotsBeyondEnd);
            return kResultInvalidArgument;
        }
        const std::uint32_t tail = count - index - n;
        if (tail > 0)
        {
            unsigned char* bytes = Storage::GetBytes();
            std::memmove(bytes + index * kSlotSize, bytes + (index + n) * kSlotSize, tail * kSlotSize);
        }
        // A shrink that the allocator refuses keeps the larger block; the size shrinks anyway.
        Storage::Resize((count - n) * kSlotSize);
        return static_cast<QZRESULT>(GetCount());
    }

    // The slot at index, seen as the counted pointer that owns its reference. No index test.
    RCPtr<T, T*>& Slot(std::uint32_t index) { return reinterpret_cast<RCPtr<T, T*>*>(Storage::GetTypedData())[index]; }

    // Opens a null slot before index and moves held's reference into it, leaving held null. On
    // failure held keeps its reference, so the caller's holder gives it back.
    QZRESULT InsertHeld(std::uint32_t index, Element& held)
    {
        // The reference is taken before the insertion moves the storage: the value may be an
        // element of this very array.
        const QZRESULT result = InsertItems(index, 1u);
        if (result < 0)
            return result;
        Slot(index).Exchange(held.Exchange(nullptr));
        return static_cast<QZRESULT>(index);
    }

    // RemoveAt's steps, with the text of the view through which it was called.
    template <class Out>
    QZRESULT MoveOut(std::uint32_t index, Out& out, const char* outOfRangeText)
    {
        if (index >= GetCount())
            ThrowOutOfRange(outOfRangeText);
        out = Out();
        // The release just made may have run code that changed this array.
        if (index >= GetCount())
            ThrowOutOfRange(outOfRangeText);
        out.Exchange(Slot(index).Exchange(nullptr));
        RemoveSlots(index, 1u);
        return static_cast<QZRESULT>(GetCount());
    }

    // RemoveLast's steps, with the assertion of the view through which it was called.
    template <class Out>
    QZRESULT MoveOutLast(Out& out, const char* sourcePath, int emptyLine)
    {
        out = Out();
        const std::uint32_t count = GetCount();
        if (count == 0)
        {
            LogAssertion(sourcePath, emptyLine);
            return kResultFailed;
        }
        out.Exchange(Slot(count - 1).Exchange(nullptr));
        return SetCount(count - 1);
    }

private:
    // A size that every buffer refuses, asked for when a count's storage cannot be held.
    static constexpr std::uint32_t kUnservableSize = 0xFFFFFFFFu;
    // Removed references RemoveItems holds on its stack; a longer range takes a block.
    static constexpr std::uint32_t kLocalHeld = 32u;

    // Gives back the references of n removed elements, front to back; a null one releases
    // nothing. A release that throws still lets the ones behind it go.
    static void ReleaseHeld(T** held, std::uint32_t n)
    {
        struct Rest
        {
            T** held;
            std::uint32_t next;
            std::uint32_t n;
            ~Rest()
            {
                while (next < n)
                {
                    Element released;
                    released.Exchange(held[next++]);
                }
            }
        } rest{held, 0u, n};
        while (rest.next < n)
        {
            Element released;
            released.Exchange(held[rest.next++]);
        }
    }

    // RemoveItems element by element: each removal moves the tail and releases the element
    // removed before it.
    QZRESULT RemoveOneByOne(std::uint32_t index, std::uint32_t n)
    {
        Element removed;
        for (std::uint32_t i = 0; i < n; ++i)
            ConstRCPtrArray::RemoveAt(index, removed); // releases the element removed before
        const std::uint32_t count = GetCount();
        removed = Element(); // the last removed element
        return static_cast<QZRESULT>(count);
    }

    bool HoldsRange(std::uint32_t index, std::uint32_t n) const
    {
        const std::uint32_t count = GetCount();
        return n <= count && index <= count - n;
    }
};

} // namespace QZ
