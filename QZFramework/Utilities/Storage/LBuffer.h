#pragma once
// Counted byte buffers: a byte buffer that is also a counted object, so that one block of bytes
// can be shared by several holders (strings, variants, files read whole, audio sample blocks) and
// copied when one of them needs its own. They are always held through RCPtr<LIBuffer>. A counted
// pointer that takes a buffer whose shareable flag is clear, or detaches one that others hold,
// replaces it by the buffer's own CreateCopy.
//
// Shared buffers are read-only: a holder writes only while it holds the only reference. The
// reference counts are atomic; the bytes have no lock.

#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/Utilities/Storage/Allocator.h"
#include "QZFramework/Utilities/Storage/Buffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace QZ {

class LIBuffer : public virtual IBuffer, public virtual LRefCountedObject
{
public:
    // A new buffer of the same size and bytes, with one reference and shareable.
    RCPtr<LRefCountedObject> CreateCopy() const override = 0;
    // A new buffer of size bytes holding this buffer's bytes from offset on, as many as fit, the
    // rest zero.
    virtual RCPtr<LIBuffer> CreateRangeCopy(std::uint32_t size, std::uint32_t offset) const = 0;
    // Sets the size to n bytes as Resize does, for a holder that grows its bytes step by step
    // (text appended piece by piece): a block that is too small grows to at least twice its
    // capacity, and a larger block is kept, so n appends cost amortised constant time each.
    // Returns the data (moved when the block grew), or null when there is no memory (the buffer
    // unchanged).
    virtual void* ResizeForAppend(std::uint32_t size) = 0;
    // ResizeForAppend to the size plus added bytes, with the size before in oldSize: one virtual
    // call where an appending holder would otherwise ask the size and then resize. Null when the
    // sum exceeds the largest buffer or there is no memory (the buffer unchanged).
    virtual void* GrowForAppend(std::uint32_t added, std::uint32_t& oldSize) = 0;
};

template <std::uint32_t G, std::uint32_t S, std::uint32_t A, typename P, AllocatorGetter Alloc>
class LBufferT : public BufferT<G, S, A, P, Alloc>, public LIBuffer
{
    using Storage = BufferT<G, S, A, P, Alloc>;

public:
    // size bytes (zeroed when zeroFill is set); a reserve above the size is the first block. The
    // new buffer has no references and is shareable.
    explicit LBufferT(std::uint32_t size = 0, std::uint32_t reserve = 0, bool zeroFill = true)
        : LRefCountedObject(), Storage(size, reserve, zeroFill)
    {
    }

    // Makes a new buffer and stores it in out, which then holds the only reference.
    static RCPtr<LIBuffer>& Create(RCPtr<LIBuffer>& out, std::uint32_t size, std::uint32_t reserve = 0,
                                   bool zeroFill = true)
    {
        out = RCPtr<LIBuffer>(new LBufferT(size, reserve, zeroFill));
        return out;
    }

    // Sized exactly (no slack), whatever the capacity of this buffer; shareable whatever this
    // buffer's flag.
    RCPtr<LRefCountedObject> CreateCopy() const override
    {
        const std::uint32_t size = this->GetSize();
        RCPtr<LIBuffer> copy(new LBufferT(size, 0, true));
        CopyInto(*copy, 0, std::min(size, copy->GetSize()));
        return RCPtr<LRefCountedObject>(copy);
    }

    RCPtr<LIBuffer> CreateRangeCopy(std::uint32_t size, std::uint32_t offset) const override
    {
        RCPtr<LIBuffer> copy(new LBufferT(size, 0, true));
        if (offset < this->GetSize())
            CopyInto(*copy, offset, std::min(copy->GetSize(), this->GetSize() - offset));
        return copy;
    }

    void* ResizeForAppend(std::uint32_t size) override
    {
        if (!Storage::GrowWithinCapacity(size) && Storage::ResizeGeometric(size) < 0)
            return nullptr;
        return Storage::GetData();
    }

    void* GrowForAppend(std::uint32_t added, std::uint32_t& oldSize) override
    {
        oldSize = Storage::GetSize();
        const std::uint64_t size = std::uint64_t{oldSize} + added;
        if (size > kMaxBufferSize)
            return nullptr;
        return LBufferT::ResizeForAppend(static_cast<std::uint32_t>(size));
    }

private:
    void CopyInto(IBuffer& target, std::uint32_t offset, std::uint32_t count) const
    {
        if (count == 0)
            return;
        const unsigned char* from = static_cast<const IBuffer&>(*this).GetPointer<unsigned char>(offset);
        if (from != nullptr && target.GetData() != nullptr)
            std::memcpy(target.GetData(), from, count);
    }
};

// The program's instances: string storage (shrinks only beyond 128 spare bytes), byte blocks,
// 16-byte aligned audio sample blocks and page-aligned memory-test blocks.
using LStringBuffer = LBufferT<1, 128, 8, char*, &GetSystemAllocator>;
using LByteBuffer = LBufferT<1, 0, 8, char*, &GetSystemAllocator>;
using LSampleBuffer = LBufferT<1, 0, 16, float*, &GetSystemAllocator>;
using LPageBuffer = LBufferT<1, 0, 4096, char*, &GetSystemAllocator>;

} // namespace QZ
