#pragma once
// The memory source of every byte buffer and plain-element array. Buffers take an allocator
// getter as a template argument, so the heap they use is fixed at compile time; the program's
// one getter is GetSystemAllocator, over the C library's heap.

#include <cstddef>

namespace QZ {

// Four operations in this order; results are not tested by the buffers beyond null.
class IAllocator
{
public:
    virtual void* Alloc(std::size_t size) = 0;
    virtual void* AllocZeroed(std::size_t count, std::size_t size) = 0;
    // Contents are kept up to the smaller size; the block may move. Null when it cannot grow.
    virtual void* Realloc(void* block, std::size_t size) = 0;
    virtual void Free(void* block) = 0; // null is allowed

protected:
    ~IAllocator() = default; // allocators are never deleted through the interface
};

// malloc, calloc, realloc and free, one to one. Stateless; callable from any thread.
class SystemAllocator final : public IAllocator
{
public:
    constexpr SystemAllocator() = default;

    void* Alloc(std::size_t size) override;
    void* AllocZeroed(std::size_t count, std::size_t size) override;
    void* Realloc(void* block, std::size_t size) override;
    void Free(void* block) override;
};

// The process-wide system allocator: constant-initialised and never destroyed, so buffers may
// use it from static constructors and destructors in any order.
IAllocator& GetSystemAllocator() noexcept;

// The type of an allocator getter, as buffers take it as a template argument.
using AllocatorGetter = IAllocator& (*)() noexcept;

} // namespace QZ
