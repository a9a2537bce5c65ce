#pragma once
// Growable byte buffers. IBuffer is what owners of bytes see; BufferT is its one implementation,
// fixed at compile time by a capacity granularity G, a shrink slack S and a data alignment A (all
// in bytes), the pointer type P under which its owner views the bytes, and the allocator getter.
// Strings, counted byte buffers and the plain-element arrays keep their bytes in one.
//
// Granularity and slack decide when a size change reallocates: a growth beyond the capacity
// reallocates to the size rounded up to G; a shrink keeps the block while it leaves at most
// max(S, G - 1) bytes unused. Allocate discards the contents, Resize keeps them. With A above 8
// every block takes A - 1 extra bytes and the data starts at the first A-aligned address in it.
//
// A size change that the allocator cannot serve returns kResultNoMemory and leaves the buffer as
// it was (Allocate: empty); sizes above 0x7FFFFFFF bytes are refused the same way, so a size is
// always representable as a non-negative result.

#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/Result.h"
#include "QZFramework/Utilities/Storage/Allocator.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace QZ {

namespace BufferAssertions {
constexpr const char* kSourcePath = "QZFramework/Utilities/Storage/Buffer";
constexpr int kLinePointer = 43;          // GetPointer: element outside the data
constexpr int kLineConstPointer = 49;     // const GetPointer: element outside the data
constexpr int kLineBytesOffset = 104;     // FillBytes to the end: offset beyond the size
constexpr int kLineBytesRange = 110;      // FillBytes: range beyond the size
constexpr int kLineWordsOffset = 123;     // FillWords to the end: offset beyond the size
constexpr int kLineWordsOddRest = 127;    // FillWords to the end over an odd number of bytes
constexpr int kLineWordsRange = 130;      // FillWords: range beyond the size
} // namespace BufferAssertions

// Largest size a buffer takes, in bytes.
constexpr std::uint32_t kMaxBufferSize = 0x7FFFFFFFu;

// The range rules every fill shares: a negative count means "up to the end". Each returns false
// after asserting at the given line when the range leaves the size; the sums are computed without
// wrap-around, so no offset or count can slip past the test.
namespace FillRange {
// Resolves a byte count.
bool ResolveBytes(std::uint32_t size, std::uint32_t offset, std::int32_t& count, const char* path,
                  int lineOffset, int lineRange) noexcept;
// Resolves a count of 16-bit words; a rest of odd length asserts at lineOddRest and is filled as
// far as whole words reach.
bool ResolveWords(std::uint32_t size, std::uint32_t offset, std::int32_t& count, const char* path,
                  int lineOffset, int lineOddRest, int lineRange) noexcept;
// Stores value count times as 16-bit words in the machine's byte order from an address that
// need not be aligned.
void StoreWords(unsigned char* destination, std::uint16_t value, std::int32_t count) noexcept;
} // namespace FillRange

class IBuffer
{
public:
    virtual std::uint32_t GetSize() const = 0;
    // Sets the size to n bytes; the contents are not kept. Returns n, or kResultNoMemory.
    virtual QZRESULT Allocate(std::uint32_t size) = 0;
    // Sets the size to n bytes, keeping the contents up to the smaller size; bytes beyond the old
    // size are not initialised. Returns n, or kResultNoMemory (the buffer unchanged).
    virtual QZRESULT Resize(std::uint32_t size) = 0;
    // Sets count bytes from offset to the low 8 bits of value; a negative count fills to the end.
    // Returns 0, or kResultInvalidArgument after an assertion when the range leaves the data.
    virtual QZRESULT FillBytes(int value, std::uint32_t offset, std::int32_t count) = 0;
    // Stores value as count 16-bit words from the byte offset; a negative count fills to the end.
    virtual QZRESULT FillWords(std::uint16_t value, std::uint32_t offset, std::int32_t count) = 0;
    virtual std::uint32_t GetAllocatedSize() const = 0;
    // The first byte; null while nothing is allocated.
    virtual void* GetData() const = 0;

    // A typed pointer to the element at a byte offset; null after an assertion when the element
    // does not lie wholly inside the data.
    template <typename E>
    E* GetPointer(std::uint32_t offset)
    {
        if (!Holds(offset, sizeof(E)))
        {
            LogAssertion(BufferAssertions::kSourcePath, BufferAssertions::kLinePointer);
            return nullptr;
        }
        return reinterpret_cast<E*>(GetBytes() + offset);
    }

    template <typename E>
    const E* GetPointer(std::uint32_t offset) const
    {
        if (!Holds(offset, sizeof(E)))
        {
            LogAssertion(BufferAssertions::kSourcePath, BufferAssertions::kLineConstPointer);
            return nullptr;
        }
        return reinterpret_cast<const E*>(GetBytes() + offset);
    }

    unsigned char* GetBytes() const { return static_cast<unsigned char*>(GetData()); }

protected:
    IBuffer() = default;
    IBuffer(const IBuffer&) = default;
    IBuffer& operator=(const IBuffer&) = default;
    ~IBuffer() = default; // owners delete the concrete buffer, never through the interface

private:
    bool Holds(std::uint32_t offset, std::size_t length) const
    {
        return std::uint64_t{offset} + length <= GetSize();
    }
};

template <std::uint32_t G, std::uint32_t S, std::uint32_t A, typename P, AllocatorGetter Alloc>
class BufferT : public virtual IBuffer
{
    static_assert(G != 0 && (G & (G - 1)) == 0, "granularity must be a power of two");
    static_assert(A != 0 && (A & (A - 1)) == 0, "alignment must be a power of two");

public:
    static constexpr std::uint32_t kGranularity = G;
    static constexpr std::uint32_t kShrinkSlack = S;
    static constexpr std::uint32_t kAlignment = A;

    // size bytes in use; a reserve above the size is taken as the first block (kept while the
    // slack allows); zeroFill clears the size bytes.
    explicit BufferT(std::uint32_t size = 0, std::uint32_t reserve = 0, bool zeroFill = true)
    {
        if (size < reserve)
        {
            mAllocation = Alloc().Alloc(reserve);
            if (mAllocation != nullptr)
            {
                mAllocatedSize = reserve;
                mData = static_cast<P>(static_cast<void*>(Aligned(mAllocation)));
            }
        }
        Resize(size);
        if (zeroFill && mSize != 0)
            std::memset(GetData(), 0, mSize);
    }

    BufferT(const BufferT&) = delete;
    BufferT& operator=(const BufferT&) = delete;

    virtual ~BufferT() { Release(); }

    std::uint32_t GetSize() const override { return mSize; }
    std::uint32_t GetAllocatedSize() const override { return mAllocatedSize; }
    void* GetData() const override { return static_cast<void*>(mData); }

    // The data under its owner's pointer type.
    P GetTypedData() const { return mData; }

    QZRESULT Allocate(std::uint32_t size) override
    {
        if (size == 0)
        {
            Release();
            return 0;
        }
        std::uint32_t capacity = 0;
        if (!CapacityFor(size, capacity))
            return kResultNoMemory;
        if (capacity != mAllocatedSize)
        {
            Release();
            void* block = Alloc().Alloc(capacity);
            if (block == nullptr)
                return kResultNoMemory;
            mAllocation = block;
            mAllocatedSize = capacity;
            mData = static_cast<P>(static_cast<void*>(Aligned(block)));
        }
        mSize = size;
        return static_cast<QZRESULT>(size);
    }

    QZRESULT Resize(std::uint32_t size) override
    {
        if (mAllocatedSize == 0)
            return Allocate(size);
        if (size > kMaxBufferSize)
            return kResultNoMemory;

        const std::uint64_t request = std::uint64_t{size} + kExtra;
        const std::uint64_t keepLimit = std::max<std::uint64_t>(S, G - 1);
        if (mAllocatedSize < request || mAllocatedSize - request > keepLimit)
        {
            std::uint32_t capacity = 0;
            if (!CapacityFor(size, capacity))
                return kResultNoMemory;
            if (capacity == 0)
            {
                Release();
                return 0;
            }
            const std::size_t oldOffset = DataOffset();
            void* block = Alloc().Realloc(mAllocation, capacity);
            if (block == nullptr)
            {
                // A shrink that the allocator refuses keeps the larger block.
                if (capacity > mAllocatedSize)
                    return kResultNoMemory;
            }
            else
            {
                mAllocation = block;
                mAllocatedSize = capacity;
                unsigned char* aligned = Aligned(block);
                const std::size_t newOffset = static_cast<std::size_t>(aligned - static_cast<unsigned char*>(block));
                if (newOffset != oldOffset)
                    std::memmove(aligned, static_cast<unsigned char*>(block) + oldOffset, std::min(mSize, size));
                mData = static_cast<P>(static_cast<void*>(aligned));
            }
        }
        mSize = size;
        return static_cast<QZRESULT>(size);
    }

    // Sets the size to n bytes when the block already holds them (no call to the allocator, no
    // shrink); false, with nothing changed, when it does not. The fast step of appending owners.
    bool GrowWithinCapacity(std::uint32_t size) noexcept
    {
        if (mAllocatedSize == 0 || size > kMaxBufferSize || std::uint64_t{size} + kExtra > mAllocatedSize)
            return false;
        mSize = size;
        return true;
    }

    // Sets the size to n bytes keeping the contents; a block that is too small is replaced by one
    // of at least twice the capacity (or exactly n when that much is not available), a block
    // that is large enough is kept whatever it leaves unused. For owners that grow step by step.
    // Returns n, or kResultNoMemory (the buffer unchanged).
    QZRESULT ResizeGeometric(std::uint32_t size)
    {
        if (size > kMaxBufferSize)
            return kResultNoMemory;
        if (mAllocatedSize != 0 && std::uint64_t{size} + kExtra <= mAllocatedSize)
        {
            mSize = size;
            return static_cast<QZRESULT>(size);
        }
        const std::uint64_t doubled = std::uint64_t{mAllocatedSize} * 2;
        const std::uint32_t target =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(std::max<std::uint64_t>(size, doubled), kMaxBufferSize));
        if (Resize(target) < 0 && Resize(size) < 0)
            return kResultNoMemory;
        mSize = size;
        return static_cast<QZRESULT>(size);
    }

    QZRESULT FillBytes(int value, std::uint32_t offset, std::int32_t count) override
    {
        using namespace BufferAssertions;
        if (!FillRange::ResolveBytes(
                GetSize(), offset, count, BufferAssertions::kSourcePath, kLineBytesOffset, kLineBytesRange))
            return kResultInvalidArgument;
        unsigned char* p = GetPointer<unsigned char>(offset);
        if (p != nullptr && count > 0)
            std::memset(p, value & 0xFF, static_cast<std::size_t>(count));
        return kResultOk;
    }

    QZRESULT FillWords(std::uint16_t value, std::uint32_t offset, std::int32_t count) override
    {
        using namespace BufferAssertions;
        if (!FillRange::ResolveWords(GetSize(), offset, count, BufferAssertions::kSourcePath,
                kLineWordsOffset, kLineWordsOddRest, kLineWordsRange))
            return kResultInvalidArgument;
        std::uint16_t* p = GetPointer<std::uint16_t>(offset);
        if (p != nullptr)
            FillRange::StoreWords(reinterpret_cast<unsigned char*>(p), value, count);
        return kResultOk;
    }

private:
    // Extra bytes every block takes so that the data can start on an A boundary.
    static constexpr std::uint32_t kExtra = A > 8 ? A - 1 : 0;

    // The capacity for a size: rounded up to G, plus the alignment room. False when it does not
    // fit the buffer's 32-bit bookkeeping.
    static bool CapacityFor(std::uint32_t size, std::uint32_t& capacity)
    {
        if (size > kMaxBufferSize)
            return false;
        const std::uint64_t rounded = (std::uint64_t{size} + G - 1) & ~std::uint64_t{G - 1};
        const std::uint64_t total = rounded + kExtra;
        if (total > 0xFFFFFFFFu)
            return false;
        capacity = static_cast<std::uint32_t>(total);
        return true;
    }

    static unsigned char* Aligned(void* block)
    {
        auto* bytes = static_cast<unsigned char*>(block);
        if (A <= 8)
            return bytes;
        const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(block);
        return bytes + ((A - (address % A)) % A);
    }

    std::size_t DataOffset() const
    {
        return static_cast<std::size_t>(static_cast<const unsigned char*>(GetData()) -
                                        static_cast<const unsigned char*>(mAllocation));
    }

    void Release()
    {
        if (mAllocation != nullptr)
            Alloc().Free(mAllocation);
        mData = nullptr;
        mSize = 0;
        mAllocation = nullptr;
        mAllocatedSize = 0;
    }

    P mData = nullptr;
    std::uint32_t mSize = 0;
    void* mAllocation = nullptr;
    std::uint32_t mAllocatedSize = 0;
};

} // namespace QZ
