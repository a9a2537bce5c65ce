#pragma once
// The framework's array of full objects: elements are constructed, copied, assigned and destroyed
// as T values in one contiguous standard vector, so any copyable type can be stored (numbers,
// raw pointers, strings, variants, counted pointers, records, arrays of arrays). An Array is a
// value: held by value, copied and assigned with all its elements; no lock, no reference count.
//
// Differences from the generic bodies of IArray: GetAt tests the index and throws
// std::out_of_range (so RemoveAt and RemoveLast throw before anything changes), InsertAt returns
// the index of the new element, and a bad index or range given to InsertAt, InsertItems or
// RemoveItems asserts and returns kResultInvalidArgument with the array unchanged. Raw pointer
// elements are not owned. A count that cannot be returned as a result (above 0x7FFFFFFF) throws
// std::length_error before anything changes.

#include "QZFramework/Utilities/Storage/Iterable.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace QZ {

namespace ArrayAssertions {
constexpr const char* kSourcePath = "QZFramework/Utilities/Storage/QZArray";
constexpr int kLineInsertItemsIndex = 109; // InsertItems: index above the count
constexpr int kLineInsertAtIndex = 125;    // InsertAt: index above the count
constexpr int kLineRemoveItemsRange = 136; // RemoveItems: range outside the array
} // namespace ArrayAssertions

template <typename T>
class Array : public IArray<T>
{
public:
    using IArray<T>::GetData;

    Array() = default;

    // An array holding one copy of item.
    explicit Array(const T& item) { InsertAt(0, item); }

    // An array holding copies of the elements of another collection, in its order.
    explicit Array(const IIterable<T>& source) { IArray<T>::Assign(source); }

    Array(const Array& other) : IArray<T>(), mItems(other.mItems) {}

    Array& operator=(const Array& other)
    {
        mItems = other.mItems; // the vector's assignment is safe against self-assignment
        return *this;
    }

    virtual ~Array() = default;

    std::uint32_t GetCount() const override { return static_cast<std::uint32_t>(mItems.size()); }

    const T& GetAt(std::uint32_t index) const override { return mItems.at(index); }
    T& GetAt(std::uint32_t index) override { return mItems.at(index); }

    QZRESULT InsertAt(std::uint32_t index, const T& value) override
    {
        if (index > GetCount())
        {
            LogAssertion(ArrayAssertions::kSourcePath, ArrayAssertions::kLineInsertAtIndex);
            return kResultInvalidArgument;
        }
        RefuseCount(std::uint64_t{GetCount()} + 1);
        mItems.insert(mItems.begin() + index, value);
        return static_cast<QZRESULT>(index);
    }

    // GetAt tests the index, so a bad one throws std::out_of_range and out stays untouched.
    QZRESULT RemoveAt(std::uint32_t index, T& out) override
    {
        out = GetAt(index);
        return RemoveItems(index, 1);
    }

    QZRESULT SetCount(std::uint32_t count) override
    {
        RefuseCount(count);
        mItems.resize(count);
        return static_cast<QZRESULT>(GetCount());
    }

    QZRESULT InsertItems(std::uint32_t index, std::uint32_t count) override
    {
        if (index > GetCount())
        {
            LogAssertion(ArrayAssertions::kSourcePath, ArrayAssertions::kLineInsertItemsIndex);
            return kResultInvalidArgument;
        }
        RefuseCount(std::uint64_t{GetCount()} + count);
        mItems.insert(mItems.begin() + index, count, T());
        return static_cast<QZRESULT>(GetCount());
    }

    // The range test is made without wrap-around: index + count above the count is refused
    // whatever the sum's width.
    QZRESULT RemoveItems(std::uint32_t index, std::uint32_t count) override
    {
        const std::uint32_t size = GetCount();
        if (index >= size || count > size - index)
        {
            LogAssertion(ArrayAssertions::kSourcePath, ArrayAssertions::kLineRemoveItemsRange);
            return kResultInvalidArgument;
        }
        mItems.erase(mItems.begin() + index, mItems.begin() + index + count);
        return static_cast<QZRESULT>(GetCount());
    }

    T* GetData() override { return mItems.empty() ? nullptr : &mItems.at(0); }
    const T* GetData() const override { return mItems.empty() ? nullptr : &mItems.at(0); }

    // Appends a copy of value and returns its index: straight onto the vector's end.
    QZRESULT Append(const T& value) override
    {
        RefuseCount(std::uint64_t{mItems.size()} + 1);
        mItems.push_back(value); // safe when value is an element of this array
        return static_cast<QZRESULT>(mItems.size() - 1);
    }

    // Appends a copy of value and returns the new count (Append returns the index).
    QZRESULT Add(const T& value)
    {
        Append(value);
        return static_cast<QZRESULT>(GetCount());
    }

private:
    static void RefuseCount(std::uint64_t count)
    {
        if (count > kMaxCollectionCount)
            throw std::length_error("Array: count exceeds the largest collection count");
    }

    std::vector<T> mItems;
};

} // namespace QZ
