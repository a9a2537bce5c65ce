#pragma once
// A pool of fixed-size blocks behind one class's own operator new and operator delete, for
// classes whose objects are made and released at a high rate (input and menu parameters, the
// captured MIDI payload, the thread pool's jobs). A request of exactly sizeof(T) bytes gets a
// block from the pool; a freed block goes on a free list (a stack: the last freed is reused
// first) and is never given back to the system while the pool lives. A request of any other size
// (a larger derived class) goes to the C heap.
//
// Every block starts with a header whose last 4 bytes hold the block's index in the block table;
// the object's storage follows at the alignment that operator new promises. Heap storage handed
// out for other sizes carries the same header with an index that names no block, so that Free and
// GetBufIndex tell the two apart without reading outside an allocation. Free and GetBufIndex take
// only storage that Allocate of the same pool handed out.
//
// A pool made thread-safe holds a LightMutex over its tables; one without may be used by one
// thread only. The program's pools come from GetReusePool: made on first use and never
// destroyed, so that objects released during exit still find their pool.

#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/Utilities/Storage/ArrayBuffer.h"
#include "QZFramework/Utilities/Threading/LightMutex.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace QZ {

namespace ReuseAllocatorAssertions {
constexpr const char* kSourcePath = "QZFramework/Utilities/Storage/ReuseAllocator";
constexpr int kLineIndexOutside = 70;     // Allocate: the block index is not below the block count
constexpr int kLineFreeListFull = 104;    // Free: as many free entries as blocks already
constexpr int kLineNotPoolStorage = 131;  // GetBufIndex: the storage is not one of the pool's blocks
} // namespace ReuseAllocatorAssertions

template <class T, std::uint32_t N>
class ReuseAllocator
{
public:
    // Bytes in front of the storage: the alignment operator new promises, index in the last 4.
    static constexpr std::size_t kHeaderSize = alignof(std::max_align_t);
    // The index written in front of storage that came from the C heap.
    static constexpr std::uint32_t kForeignIndex = 0xFFFFFFFFu;

    // One block: the header with its index, then room for one T.
    struct Buf
    {
        unsigned char mPadding[kHeaderSize - sizeof(std::uint32_t)];
        std::uint32_t mBufIndex;
        alignas(kHeaderSize) unsigned char mStorage[sizeof(T)];
    };

    // Both tables start empty with room for their first N entries.
    explicit ReuseAllocator(bool threadSafe)
    {
        mBufs.SetCount(1);
        mBufs.SetCount(0);
        mFreeList.SetCount(1);
        mFreeList.SetCount(0);
        mLock = threadSafe ? new LightMutex() : nullptr;
    }

    // Deletes every block, also those of objects still alive: no object of the pool may be used
    // or freed afterwards.
    virtual ~ReuseAllocator()
    {
        for (std::uint32_t i = mBufs.GetCount(); i > 0; --i)
            delete mBufs[i - 1];
        mBufs.SetCount(0);
        mFreeList.SetCount(0);
        delete mLock;
    }

    ReuseAllocator(const ReuseAllocator&) = delete;
    ReuseAllocator& operator=(const ReuseAllocator&) = delete;

    // Storage for one object of size bytes: a pool block when size is sizeof(T), else heap
    // storage. Throws std::bad_alloc when no memory is left (the pool stays consistent).
    void* Allocate(std::size_t size)
    {
        if (size != sizeof(T))
            return AllocateForeign(size);

        ScopedLightLock lock(mLock);
        std::uint32_t index = 0;
        const std::uint32_t freeCount = mFreeList.GetCount();
        if (freeCount > 0)
        {
            index = mFreeList[freeCount - 1];
            mFreeList.SetCount(freeCount - 1);
        }
        else
        {
            index = mBufs.GetCount();
            if (mBufs.SetCount(index + 1) != static_cast<QZRESULT>(index + 1))
                throw std::bad_alloc();
            Buf* block = new (std::nothrow) Buf;
            if (block == nullptr)
            {
                mBufs.SetCount(index);
                throw std::bad_alloc();
            }
            block->mBufIndex = index;
            mBufs[index] = block;
        }
        if (index >= mBufs.GetCount())
            LogAssertion(ReuseAllocatorAssertions::kSourcePath, ReuseAllocatorAssertions::kLineIndexOutside);
        return mBufs[index]->mStorage;
    }

    // Returns storage: a pool block goes on the free list, heap storage back to the heap. The
    // block's bytes are left as they are until it is handed out again.
    void Free(void* pointer)
    {
        if (pointer == nullptr)
            return;
        ScopedLightLock lock(mLock);
        std::uint32_t index = 0;
        if (!IsPoolBlock(pointer, index))
        {
            lock.Unlock();
            std::free(static_cast<unsigned char*>(pointer) - kHeaderSize);
            return;
        }
        const std::uint32_t freeCount = mFreeList.GetCount();
        if (freeCount >= mBufs.GetCount())
            LogAssertion(ReuseAllocatorAssertions::kSourcePath, ReuseAllocatorAssertions::kLineFreeListFull);
        // A free list that cannot grow leaves the block out of use rather than write past its end.
        if (mFreeList.SetCount(freeCount + 1) == static_cast<QZRESULT>(freeCount + 1))
            mFreeList[freeCount] = index;
    }

    // The block index of storage from this pool; -1 after an assertion for heap storage.
    int GetBufIndex(const void* pointer)
    {
        ScopedLightLock lock(mLock);
        std::uint32_t index = 0;
        if (IsPoolBlock(pointer, index))
            return static_cast<int>(index);
        LogAssertion(ReuseAllocatorAssertions::kSourcePath, ReuseAllocatorAssertions::kLineNotPoolStorage);
        return -1;
    }

    // Blocks ever made, and how many of them are free (for the owner's diagnostics and tests).
    std::uint32_t GetBlockCount()
    {
        ScopedLightLock lock(mLock);
        return mBufs.GetCount();
    }

    std::uint32_t GetFreeCount()
    {
        ScopedLightLock lock(mLock);
        return mFreeList.GetCount();
    }

    bool IsThreadSafe() const { return mLock != nullptr; }

private:
    static std::uint32_t HeaderIndex(const void* storage)
    {
        std::uint32_t index = 0;
        std::memcpy(&index, static_cast<const unsigned char*>(storage) - sizeof index, sizeof index);
        return index;
    }

    static void* AllocateForeign(std::size_t size)
    {
        if (size > SIZE_MAX - kHeaderSize)
            throw std::bad_alloc();
        auto* block = static_cast<unsigned char*>(std::malloc(kHeaderSize + size));
        if (block == nullptr)
            throw std::bad_alloc();
        std::memcpy(block + kHeaderSize - sizeof kForeignIndex, &kForeignIndex, sizeof kForeignIndex);
        return block + kHeaderSize;
    }

    // Called with the lock held: the index in front of the storage names a block of the table,
    // and that very block holds the storage.
    bool IsPoolBlock(const void* pointer, std::uint32_t& index)
    {
        index = HeaderIndex(pointer);
        return index < mBufs.GetCount() && mBufs[index]->mStorage == pointer;
    }

    ArrayBuffer<Buf*, N, 1600> mBufs;
    ArrayBuffer<unsigned int, N, 1600> mFreeList;
    LightMutex* mLock = nullptr;
};

// The process-wide pool of a pooled class: made on first use (thread-safe) and never destroyed,
// so objects that are released during exit, after other statics are gone, still find it. The
// class's operator new and operator delete forward to its Allocate and Free.
template <class T, std::uint32_t N, bool ThreadSafe>
ReuseAllocator<T, N>& GetReusePool()
{
    static ReuseAllocator<T, N>* const pool = new ReuseAllocator<T, N>(ThreadSafe);
    return *pool;
}

} // namespace QZ
