#pragma once
// The one interface through which every framework collection is reached. IIterable offers
// counting, positions, iterators and element access (what a source of the bulk operations must
// offer); IIterableModifiable adds the changing operations; IArray supplies generic bodies for
// nearly all of them on top of five that each container implements (GetCount, SetCount,
// InsertItems, RemoveItems and the modifiable GetData), so that collections of different kinds
// copy into each other through AppendAll, Assign and AppendArray.
//
// A position is the address of an element in the container's contiguous data; besides the
// elements there are the end position (one past the last) and the before-first position (one
// before the first). An empty container has no positions: all four position operations give null.
// Any change of the count or of the storage invalidates earlier positions and iterators.
//
// Counts and indexes are unsigned 32-bit; results are signed 32-bit, negative on failure.

#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/Result.h"

#include <cstdint>

namespace QZ {

namespace IterableAssertions {
constexpr const char* kSourcePath = "QZFramework/Utilities/Storage/Iterable";
constexpr int kLineAppendAllShort = 465;   // AppendAll: SetCount did not reach the new count
constexpr int kLineAppendArrayShort = 622; // AppendArray: the same
} // namespace IterableAssertions

// The largest count any collection reports as its maximum (and the largest count a result can
// carry).
constexpr std::uint32_t kMaxCollectionCount = 0x7FFFFFFFu;

template <typename T>
class IIterable
{
public:
    using Position = T*;

    // {container, position, step}: +1 walks forward, -1 backward. Moves and element access go
    // through the container; the iterator holds no reference to it.
    class Iterator
    {
    public:
        Iterator(IIterable* container, Position position, std::int32_t step)
            : mContainer(container), mPosition(position), mStep(step)
        {
        }

        T& operator*() const { return mContainer->GetValueAt(mPosition); }
        T* operator->() const { return &mContainer->GetValueAt(mPosition); }
        Iterator& operator++()
        {
            mPosition = mContainer->MovePosition(mPosition, mStep);
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator before = *this;
            ++*this;
            return before;
        }
        Iterator& operator+=(std::int32_t count)
        {
            mPosition = mContainer->MovePosition(mPosition, mStep * count);
            return *this;
        }
        bool operator==(const Iterator& other) const { return mPosition == other.mPosition; }
        bool operator!=(const Iterator& other) const { return mPosition != other.mPosition; }

        IIterable* mContainer;
        Position mPosition;
        std::int32_t mStep;
    };

    // The read-only iterator: the same fields and moves, the element handed out read-only.
    class ConstIterator
    {
    public:
        ConstIterator(const IIterable* container, Position position, std::int32_t step)
            : mContainer(container), mPosition(position), mStep(step)
        {
        }

        const T& operator*() const { return mContainer->GetValueAt(mPosition); }
        const T* operator->() const { return &mContainer->GetValueAt(mPosition); }
        ConstIterator& operator++()
        {
            mPosition = mContainer->MovePosition(mPosition, mStep);
            return *this;
        }
        ConstIterator operator++(int)
        {
            ConstIterator before = *this;
            ++*this;
            return before;
        }
        ConstIterator& operator+=(std::int32_t count)
        {
            mPosition = mContainer->MovePosition(mPosition, mStep * count);
            return *this;
        }
        bool operator==(const ConstIterator& other) const { return mPosition == other.mPosition; }
        bool operator!=(const ConstIterator& other) const { return mPosition != other.mPosition; }

        const IIterable* mContainer;
        Position mPosition;
        std::int32_t mStep;
    };

    virtual std::uint32_t GetCount() const = 0;
    virtual std::uint32_t GetMaxCount() const = 0;
    virtual Iterator Begin() = 0;
    virtual ConstIterator Begin() const = 0;
    virtual Iterator End() = 0;
    virtual ConstIterator End() const = 0;
    virtual Iterator RBegin() = 0;
    virtual ConstIterator RBegin() const = 0;
    virtual Iterator REnd() = 0;
    virtual ConstIterator REnd() const = 0;
    virtual const T& GetValueAt(const Position& position) const = 0;
    virtual T& GetValueAt(const Position& position) = 0;
    virtual const T& GetAt(std::uint32_t index) const = 0;
    virtual T& GetAt(std::uint32_t index) = 0;
    // Exchanges two elements: 0, or kResultInvalidArgument (no assertion) for an index at or
    // past the count.
    virtual QZRESULT Swap(std::uint32_t first, std::uint32_t second) = 0;
    // position + delta elements, clamped to [before-first, end].
    virtual Position MovePosition(const Position& position, std::int32_t delta) const = 0;
    virtual Position GetFirstPosition() const = 0;
    virtual Position GetEndPosition() const = 0;
    virtual Position GetLastPosition() const = 0;
    virtual Position GetBeforeFirstPosition() const = 0;

protected:
    IIterable() = default;
    IIterable(const IIterable&) = default;
    IIterable& operator=(const IIterable&) = default;
    ~IIterable() = default; // containers are never deleted through the interface
};

template <typename T>
class IIterableModifiable : public IIterable<T>
{
public:
    // Empties the container: 0, or kResultFailed when elements remain.
    virtual QZRESULT Clear() = 0;
    // Inserts a copy of value before index (index equal to the count appends). The result is not
    // negative on success: the new element's index for arrays of full objects and of counted
    // pointers, the new count for the plain-element arrays; callers test only for a negative one.
    virtual QZRESULT InsertAt(std::uint32_t index, const T& value) = 0;
    // Copies the element at index into out and removes it; returns the new count.
    virtual QZRESULT RemoveAt(std::uint32_t index, T& out) = 0;
    // Appends every element of source; returns the new count.
    virtual QZRESULT AppendAll(const IIterable<T>& source) = 0;
    virtual QZRESULT Append(const T& value) = 0;
    virtual QZRESULT RemoveLast(T& out) = 0;
    // Replaces the elements by those of source; returns the new count.
    virtual QZRESULT Assign(const IIterable<T>& source) = 0;

protected:
    IIterableModifiable() = default;
    IIterableModifiable(const IIterableModifiable&) = default;
    IIterableModifiable& operator=(const IIterableModifiable&) = default;
    ~IIterableModifiable() = default;
};

template <typename T>
class IArray : public IIterableModifiable<T>
{
public:
    using typename IIterable<T>::Position;
    using typename IIterable<T>::Iterator;
    using typename IIterable<T>::ConstIterator;

    std::uint32_t GetMaxCount() const override { return kMaxCollectionCount; }

    Iterator Begin() override { return Iterator(this, GetFirstPosition(), +1); }
    ConstIterator Begin() const override { return ConstIterator(this, GetFirstPosition(), +1); }
    Iterator End() override { return Iterator(this, GetEndPosition(), +1); }
    ConstIterator End() const override { return ConstIterator(this, GetEndPosition(), +1); }
    Iterator RBegin() override { return Iterator(this, GetLastPosition(), -1); }
    ConstIterator RBegin() const override { return ConstIterator(this, GetLastPosition(), -1); }
    Iterator REnd() override { return Iterator(this, GetBeforeFirstPosition(), -1); }
    ConstIterator REnd() const override { return ConstIterator(this, GetBeforeFirstPosition(), -1); }

    const T& GetValueAt(const Position& position) const override { return *position; }
    T& GetValueAt(const Position& position) override
    {
        return const_cast<T&>(static_cast<const IArray&>(*this).GetValueAt(position));
    }

    // No index test: the caller keeps the index below the count.
    const T& GetAt(std::uint32_t index) const override { return GetData()[index]; }
    T& GetAt(std::uint32_t index) override { return GetData()[index]; }

    QZRESULT Swap(std::uint32_t first, std::uint32_t second) override
    {
        const std::uint32_t count = this->GetCount();
        if (first >= count || second >= count)
            return kResultInvalidArgument;
        T temporary(GetAt(first));
        GetAt(first) = GetAt(second);
        GetAt(second) = temporary;
        return kResultOk;
    }

    Position MovePosition(const Position& position, std::int32_t delta) const override
    {
        const std::uintptr_t moved = Address(position) + static_cast<std::uintptr_t>(
                                                             static_cast<std::intptr_t>(delta) *
                                                             static_cast<std::intptr_t>(sizeof(T)));
        const Position before = GetBeforeFirstPosition();
        const Position end = GetEndPosition();
        if (moved <= Address(before))
            return before;
        if (moved < Address(end))
            return reinterpret_cast<Position>(moved);
        return end;
    }

    Position GetFirstPosition() const override { return PositionAt(0); }
    Position GetEndPosition() const override { return PositionAt(static_cast<std::intptr_t>(this->GetCount())); }
    Position GetLastPosition() const override { return PositionAt(static_cast<std::intptr_t>(this->GetCount()) - 1); }
    Position GetBeforeFirstPosition() const override { return PositionAt(-1); }

    QZRESULT Clear() override { return SetCount(0) == 0 ? kResultOk : kResultFailed; }

    QZRESULT InsertAt(std::uint32_t index, const T& value) override
    {
        const T copy(value); // value may be an element that the insertion moves
        const QZRESULT result = InsertItems(index, 1);
        if (result >= 0)
            GetAt(index) = copy;
        return result;
    }

    // An index at or past the count is refused by RemoveItems before anything is read.
    QZRESULT RemoveAt(std::uint32_t index, T& out) override
    {
        if (index < this->GetCount())
            out = GetAt(index);
        return RemoveItems(index, 1);
    }

    QZRESULT AppendAll(const IIterable<T>& source) override
    {
        std::uint32_t oldCount = 0;
        std::uint32_t newCount = 0;
        const QZRESULT grown = GrowFor(source, IterableAssertions::kLineAppendAllShort, oldCount, newCount);
        if (grown <= 0)
            return grown == 0 ? static_cast<QZRESULT>(oldCount) : grown;
        ConstIterator from = source.Begin();
        Iterator to = Begin();
        to.mPosition = MovePosition(to.mPosition, to.mStep * static_cast<std::int32_t>(oldCount));
        for (std::uint32_t i = oldCount; i < newCount; ++i)
            *to++ = *from++;
        return static_cast<QZRESULT>(newCount);
    }

    QZRESULT Append(const T& value) override { return InsertAt(this->GetCount(), value); }

    QZRESULT RemoveLast(T& out) override { return RemoveAt(this->GetCount() - 1, out); }

    // Assigning a container to itself leaves it as it is.
    QZRESULT Assign(const IIterable<T>& source) override
    {
        if (static_cast<const IIterable<T>*>(this) == &source)
            return static_cast<QZRESULT>(this->GetCount());
        SetCount(0);
        return AppendAll(source);
    }

    // Grows or shrinks to count elements (new ones zero, null or default-constructed); returns the
    // new count or a negative result.
    virtual QZRESULT SetCount(std::uint32_t count) = 0;
    // Inserts count new elements before index; returns the new count or a negative result.
    virtual QZRESULT InsertItems(std::uint32_t index, std::uint32_t count) = 0;
    // Removes count elements from index; returns the new count or a negative result.
    virtual QZRESULT RemoveItems(std::uint32_t index, std::uint32_t count) = 0;
    // The first element of the contiguous data; may be null when empty.
    virtual T* GetData() = 0;
    virtual const T* GetData() const { return const_cast<IArray*>(this)->GetData(); }

    // As AppendAll, writing straight into the contiguous data.
    virtual QZRESULT AppendArray(const IIterable<T>& source)
    {
        std::uint32_t oldCount = 0;
        std::uint32_t newCount = 0;
        const QZRESULT grown = GrowFor(source, IterableAssertions::kLineAppendArrayShort, oldCount, newCount);
        if (grown <= 0)
            return grown == 0 ? static_cast<QZRESULT>(oldCount) : grown;
        T* to = GetData() + oldCount;
        ConstIterator from = source.Begin();
        for (std::uint32_t i = oldCount; i < newCount; ++i)
            *to++ = *from++;
        return static_cast<QZRESULT>(newCount);
    }

    // Unchecked element access without a virtual call.
    T& operator[](std::uint32_t index) { return GetData()[index]; }
    const T& operator[](std::uint32_t index) const { return GetData()[index]; }

protected:
    IArray() = default;
    IArray(const IArray&) = default;
    IArray& operator=(const IArray&) = default;
    ~IArray() = default;

private:
    static std::uintptr_t Address(Position position) { return reinterpret_cast<std::uintptr_t>(position); }

    // The address of element index (which may be -1 or the count); null when empty. Computed on
    // the integer address, as the before-first position lies outside the data.
    Position PositionAt(std::intptr_t index) const
    {
        if (this->GetCount() == 0)
            return nullptr;
        const std::uintptr_t first = Address(const_cast<Position>(GetData()));
        return reinterpret_cast<Position>(first + static_cast<std::uintptr_t>(index * static_cast<std::intptr_t>(sizeof(T))));
    }

    // The common first steps of AppendAll and AppendArray: 0 when the source is empty, 1 when the
    // container grew by the source's count, kResultFailed after the assertion when it did not.
    QZRESULT GrowFor(const IIterable<T>& source, int lineShort, std::uint32_t& oldCount, std::uint32_t& newCount)
    {
        oldCount = this->GetCount();
        const std::uint32_t added = source.GetCount();
        if (added == 0)
            return 0;
        const std::uint64_t total = std::uint64_t{oldCount} + added;
        if (total > kMaxCollectionCount || SetCount(static_cast<std::uint32_t>(total)) != static_cast<QZRESULT>(total))
        {
            LogAssertion(IterableAssertions::kSourcePath, lineShort);
            return kResultFailed;
        }
        newCount = static_cast<std::uint32_t>(total);
        return 1;
    }
};

} // namespace QZ
