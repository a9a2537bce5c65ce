#pragma once
// Arrays of plain elements (numbers, flags, raw pointers) kept contiguously in a growable byte
// buffer: elements are moved with memmove and never constructed or destroyed one by one, and
// every element that growth or insertion adds reads as zero (Z). G and R are the growth
// granularity and the shrink slack in elements: the buffer reallocates to a multiple of G
// elements and keeps its block while at most R elements (or G - 1) stand empty.
//
// ArrayBuffer implements IArray; InsertAt and Append return the new count (not the index). A bad
// index or range asserts with this header's path and returns kResultInvalidArgument with the
// array unchanged; nothing throws. Pointer elements are not owned.
//
// ArrayBufferM keeps up to M elements inside the object and moves to the heap buffer only above
// M, so that short arrays (a MIDI message of a status byte and two data bytes) never allocate.

#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/Result.h"
#include "QZFramework/Utilities/Storage/Allocator.h"
#include "QZFramework/Utilities/Storage/Buffer.h"
#include "QZFramework/Utilities/Storage/Iterable.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace QZ {

namespace ArrayBufferAssertions {
constexpr const char* kSourcePath = "QZFramework/Utilities/Storage/ArrayBuffer";
constexpr int kLineInsertIndex = 118;       // InsertItems: index above the count
constexpr int kLineInsertResize = 129;      // InsertItems: the storage could not grow
constexpr int kLineRemoveRange = 157;       // RemoveItems: range beyond the count
constexpr int kLineInlineCount = 271;       // ArrayBufferM: inline count above M
constexpr int kLineSmallHeap = 276;         // ArrayBufferM: heap buffer holding 1 to M elements
constexpr int kLineHeapResizeInline = 317;  // ArrayBufferM: heap resize while an inline count is set
constexpr int kLineInlineBytesOffset = 332; // ArrayBufferM: inline byte fill to the end, offset beyond
constexpr int kLineInlineBytesRange = 338;  // ArrayBufferM: inline byte fill beyond the elements
constexpr int kLineInlineWordsOffset = 360; // ArrayBufferM: inline word fill to the end, offset beyond
constexpr int kLineInlineWordsOdd = 364;    // ArrayBufferM: inline word fill to the end over odd bytes
constexpr int kLineInlineWordsRange = 367;  // ArrayBufferM: inline word fill beyond the elements
} // namespace ArrayBufferAssertions

template <typename T, std::uint32_t G, std::uint32_t R, bool Z = true, std::uint32_t A = 8,
          AllocatorGetter Alloc = &GetSystemAllocator>
class ArrayBuffer : public IArray<T>
{
    static_assert(std::is_trivially_copyable<T>::value, "array buffers hold plain elements only");

public:
    using Storage = BufferT<G * sizeof(T), R * sizeof(T), A, T*, Alloc>;

    // Empty, owning no memory until the first growth.
    ArrayBuffer() : mBuffer(0, 0, true) {}

    // Starts empty and appends the other's elements in order.
    ArrayBuffer(const ArrayBuffer& other) : IArray<T>(), mBuffer(0, 0, true) { this->AppendArray(other); }

    ArrayBuffer& operator=(const ArrayBuffer& other)
    {
        this->Assign(other); // assignment to itself leaves the array as it is
        return *this;
    }

    virtual ~ArrayBuffer() = default;

    std::uint32_t GetCount() const override { return mBuffer.GetSize() / sizeof(T); }

    T* GetData() override { return mBuffer.GetTypedData(); }
    const T* GetData() const override { return mBuffer.GetTypedData(); }

    // Returns the new count, or kResultInvalidArgument (assertion) for an index past the count.
    QZRESULT InsertAt(std::uint32_t index, const T& value) override
    {
        const T copy = value; // value may be an element that the insertion moves
        const QZRESULT result = InsertItems(index, 1);
        if (result >= 0)
            this->GetData()[index] = copy;
        return result;
    }

    // Appends value and returns the new count: the one new element is written directly (no
    // zero fill first), and while the block has room that is all it costs. kResultNoMemory when
    // the storage could not grow. (ArrayBufferM has its own, for its inline room.)
    QZRESULT Append(const T& value) override
    {
        const std::uint32_t count = mBuffer.Storage::GetSize() / sizeof(T);
        if (count >= kMaxCount)
            return InsertAt(count, value); // refused there, with its assertion
        const std::uint32_t bytes = (count + 1) * sizeof(T);
        if (mBuffer.GrowWithinCapacity(bytes))
        {
            mBuffer.GetTypedData()[count] = value;
            return static_cast<QZRESULT>(count + 1);
        }
        const T copy = value; // value may be an element that the growth moves
        const QZRESULT grown = mBuffer.Storage::Resize(bytes);
        if (grown < 0)
            return grown;
        mBuffer.GetTypedData()[count] = copy;
        return static_cast<QZRESULT>(count + 1);
    }

    // A bad index is refused by RemoveItems before anything is read; out is then untouched.
    QZRESULT RemoveAt(std::uint32_t index, T& out) override
    {
        if (index < this->GetCount())
            out = this->GetData()[index];
        return RemoveItems(index, 1);
    }

    QZRESULT SetCount(std::uint32_t count) override
    {
        const std::uint32_t oldCount = this->GetCount();
        const QZRESULT result = ResizeStorage(count);
        if (count > oldCount && result >= 0)
            ZeroFill(oldCount * sizeof(T), -1);
        return result;
    }

    QZRESULT InsertItems(std::uint32_t index, std::uint32_t count) override
    {
        using namespace ArrayBufferAssertions;
        const std::uint32_t oldCount = this->GetCount();
        if (count == 0)
            return static_cast<QZRESULT>(oldCount);
        if (index > oldCount)
        {
            LogAssertion(ArrayBufferAssertions::kSourcePath, kLineInsertIndex);
            return kResultInvalidArgument;
        }
        if (std::uint64_t{oldCount} + count > kMaxCount)
        {
            LogAssertion(ArrayBufferAssertions::kSourcePath, kLineInsertResize);
            return kResultNoMemory;
        }
        const std::uint32_t newCount = oldCount + count;
        if (index == oldCount)
            return SetCount(newCount);
        const QZRESULT result = ResizeStorage(newCount);
        if (result < 0)
        {
            LogAssertion(ArrayBufferAssertions::kSourcePath, kLineInsertResize);
            return result;
        }
        T* data = this->GetData(); // read again: the resize may have moved the elements
        std::memmove(data + index + count, data + index, (oldCount - index) * sizeof(T));
        ZeroFill(index * sizeof(T), static_cast<std::int32_t>(count * sizeof(T)));
        return static_cast<QZRESULT>(newCount);
    }

    // The range test is made without wrap-around.
    QZRESULT RemoveItems(std::uint32_t index, std::uint32_t count) override
    {
        const std::uint32_t oldCount = this->GetCount();
        if (count == 0)
            return static_cast<QZRESULT>(oldCount);
        if (index > oldCount || count > oldCount - index)
        {
            LogAssertion(ArrayBufferAssertions::kSourcePath, ArrayBufferAssertions::kLineRemoveRange);
            return kResultInvalidArgument;
        }
        const std::uint32_t tail = oldCount - index - count;
        if (tail > 0)
        {
            T* data = this->GetData();
            std::memmove(data + index, data + index + count, tail * sizeof(T));
        }
        return ResizeStorage(oldCount - count);
    }

    // Sets the count to count elements, keeping the first ones; new elements are not initialised.
    // Returns count, or kResultNoMemory when the storage could not grow.
    virtual QZRESULT ResizeStorage(std::uint32_t count)
    {
        if (count > kMaxCount)
            return kResultNoMemory;
        const QZRESULT result = mBuffer.Resize(count * sizeof(T));
        if (result < 0)
            return result;
        return static_cast<QZRESULT>(static_cast<std::uint32_t>(result) / sizeof(T));
    }

protected:
    // The largest count whose byte size the buffer takes.
    static constexpr std::uint32_t kMaxCount = kMaxBufferSize / sizeof(T);

    // The fills by which added elements are zeroed, with the buffer's range rules; a class that
    // keeps elements elsewhere replaces them.
    virtual QZRESULT FillBytes(int value, std::uint32_t offset, std::int32_t count)
    {
        return mBuffer.FillBytes(value, offset, count);
    }

    virtual QZRESULT FillWords(std::uint16_t value, std::uint32_t offset, std::int32_t count)
    {
        return mBuffer.FillWords(value, offset, count);
    }

    Storage& GetStorage() { return mBuffer; }
    const Storage& GetStorage() const { return mBuffer; }

private:
    // Zeroes byteCount bytes from byteOffset (-1: to the end): byte fills for 1-byte elements,
    // word fills for elements of even size.
    void ZeroFill(std::uint32_t byteOffset, std::int32_t byteCount)
    {
        if (!Z)
            return;
        if (sizeof(T) % 2 == 0)
            FillWords(0, byteOffset, byteCount < 0 ? -1 : byteCount / 2);
        else
            FillBytes(0, byteOffset, byteCount);
    }

    Storage mBuffer;
};

template <typename T, std::uint32_t M, std::uint32_t G, std::uint32_t R, bool Z = true, std::uint32_t A = 8,
          AllocatorGetter Alloc = &GetSystemAllocator>
class ArrayBufferM : public ArrayBuffer<T, G, R, Z, A, Alloc>
{
    static_assert(M > 0, "the inline room holds at least one element");
    using Base = ArrayBuffer<T, G, R, Z, A, Alloc>;

public:
    static constexpr std::uint32_t kInlineCapacity = M;

    ArrayBufferM() = default;

    // Appends the other's elements; a copy of up to M elements allocates nothing.
    ArrayBufferM(const ArrayBufferM& other) : Base() { this->AppendArray(other); }

    // Assignment to itself leaves the array as it is.
    ArrayBufferM& operator=(const ArrayBufferM& other)
    {
        this->Assign(other);
        return *this;
    }

    ~ArrayBufferM() override = default;

    std::uint32_t GetCount() const override
    {
        using namespace ArrayBufferAssertions;
        if (mInlineCount != 0)
        {
            if (mInlineCount > M)
                LogAssertion(ArrayBufferAssertions::kSourcePath, kLineInlineCount);
            return mInlineCount;
        }
        const std::uint32_t heapCount = Base::GetCount();
        if (heapCount >= 1 && heapCount <= M)
            LogAssertion(ArrayBufferAssertions::kSourcePath, kLineSmallHeap);
        return heapCount;
    }

    // The inline room takes value at once while it has space; a heap array takes the base's
    // short path; only the move from the inline room to the heap goes the general way.
    QZRESULT Append(const T& value) override
    {
        const bool onHeap = mInlineCount == 0 && this->GetStorage().Base::Storage::GetSize() != 0;
        if (!onHeap && mInlineCount < M)
        {
            mInline[mInlineCount] = value;
            ++mInlineCount;
            return static_cast<QZRESULT>(mInlineCount);
        }
        if (onHeap)
            return Base::Append(value);
        return this->InsertAt(mInlineCount, value);
    }

    // The inline room while the count is at most M (also when it is 0), else the heap data.
    T* GetData() override { return GetCount() <= M ? mInline : Base::GetData(); }
    const T* GetData() const override { return GetCount() <= M ? mInline : Base::GetData(); }

    QZRESULT ResizeStorage(std::uint32_t count) override
    {
        const std::uint32_t oldCount = GetCount();
        if (count <= M && oldCount > M)
        {
            std::memcpy(mInline, Base::GetData(), count * sizeof(T));
            mInlineCount = count;
            this->GetStorage().Allocate(0);
        }
        else if (count > M && oldCount <= M)
        {
            if (count > Base::kMaxCount)
                return kResultNoMemory;
            const QZRESULT result = this->GetStorage().Allocate(count * sizeof(T));
            if (result < 0)
                return result; // the elements stay inline
            std::memcpy(Base::GetData(), mInline, oldCount * sizeof(T));
            mInlineCount = 0;
        }
        else if (count <= M)
        {
            mInlineCount = count;
        }
        else
        {
            if (mInlineCount != 0)
                LogAssertion(ArrayBufferAssertions::kSourcePath, ArrayBufferAssertions::kLineHeapResizeInline);
            const QZRESULT result = Base::ResizeStorage(count);
            if (result < 0)
                return result;
        }
        return static_cast<QZRESULT>(count);
    }

    // Byte and word fills over the elements, inline or on the heap, with the buffer's range rules.
    QZRESULT FillBytes(int value, std::uint32_t offset, std::int32_t count) override
    {
        using namespace ArrayBufferAssertions;
        const std::uint32_t elements = GetCount();
        if (elements > M)
            return this->GetStorage().FillBytes(value, offset, count);
        if (!FillRange::ResolveBytes(elements * sizeof(T), offset, count, ArrayBufferAssertions::kSourcePath,
                kLineInlineBytesOffset, kLineInlineBytesRange))
            return kResultInvalidArgument;
        if (count > 0)
            std::memset(InlineBytes() + offset, value & 0xFF, static_cast<std::size_t>(count));
        return kResultOk;
    }

    QZRESULT FillWords(std::uint16_t value, std::uint32_t offset, std::int32_t count) override
    {
        using namespace ArrayBufferAssertions;
        const std::uint32_t elements = GetCount();
        if (elements > M)
            return this->GetStorage().FillWords(value, offset, count);
        if (!FillRange::ResolveWords(elements * sizeof(T), offset, count, ArrayBufferAssertions::kSourcePath,
                kLineInlineWordsOffset, kLineInlineWordsOdd, kLineInlineWordsRange))
            return kResultInvalidArgument;
        if (count > 0)
            FillRange::StoreWords(InlineBytes() + offset, value, count);
        return kResultOk;
    }

private:
    unsigned char* InlineBytes() { return reinterpret_cast<unsigned char*>(mInline); }

    std::uint32_t mInlineCount = 0;
    T mInline[M] = {};
};

} // namespace QZ
