#pragma once
// Allocator getters for the buffer and array tests: one that counts every call and marks new
// memory with 0xCD (so that zero fills are observable), with a switch that makes growth fail; and
// one that hands out blocks at a different misalignment each time, to exercise aligned buffers.

#include "QZFramework/Utilities/Storage/Allocator.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>

namespace QZTest {

class CountingAllocator final : public QZ::IAllocator
{
public:
    void* Alloc(std::size_t size) override
    {
        ++allocs;
        lastSize = size;
        if (failGrowth)
            return nullptr;
        void* block = std::malloc(size == 0 ? 1 : size);
        std::memset(block, 0xCD, size);
        sizes[block] = size;
        return block;
    }

    void* AllocZeroed(std::size_t count, std::size_t size) override
    {
        ++allocs;
        lastSize = count * size;
        if (failGrowth)
            return nullptr;
        void* block = std::calloc(count == 0 ? 1 : count, size == 0 ? 1 : size);
        sizes[block] = count * size;
        return block;
    }

    void* Realloc(void* block, std::size_t size) override
    {
        ++reallocs;
        lastSize = size;
        const std::size_t oldSize = block != nullptr ? sizes[block] : 0;
        if (failGrowth && size > oldSize)
            return nullptr;
        void* moved = std::realloc(block, size == 0 ? 1 : size);
        sizes.erase(block);
        if (size > oldSize)
            std::memset(static_cast<unsigned char*>(moved) + oldSize, 0xCD, size - oldSize);
        sizes[moved] = size;
        return moved;
    }

    void Free(void* block) override
    {
        if (block == nullptr)
            return;
        ++frees;
        sizes.erase(block);
        std::free(block);
    }

    void Reset()
    {
        allocs = reallocs = frees = 0;
        lastSize = 0;
        failGrowth = false;
    }

    // Blocks handed out and not yet freed.
    std::size_t Live() const { return sizes.size(); }

    int allocs = 0;
    int reallocs = 0;
    int frees = 0;
    std::size_t lastSize = 0;
    bool failGrowth = false;
    std::map<void*, std::size_t> sizes;
};

inline CountingAllocator& Counting()
{
    static CountingAllocator* instance = new CountingAllocator(); // never destroyed
    return *instance;
}

inline QZ::IAllocator& GetCountingAllocator() noexcept
{
    return Counting();
}

// Hands out every block at an offset of 1 to 15 bytes from a 16-byte boundary, a different one
// each time, so that an aligned buffer's data lands at a new offset inside each new block.
class ShiftingAllocator final : public QZ::IAllocator
{
public:
    void* Alloc(std::size_t size) override { return Place(size); }

    void* AllocZeroed(std::size_t count, std::size_t size) override
    {
        void* block = Place(count * size);
        std::memset(block, 0, count * size);
        return block;
    }

    void* Realloc(void* block, std::size_t size) override
    {
        void* moved = Place(size);
        if (block != nullptr)
        {
            std::memcpy(moved, block, std::min(size, blocks[block].size));
            Free(block);
        }
        return moved;
    }

    void Free(void* block) override
    {
        if (block == nullptr)
            return;
        std::free(blocks[block].base);
        blocks.erase(block);
    }

private:
    struct Entry
    {
        void* base;
        std::size_t size;
    };

    void* Place(std::size_t size)
    {
        shift = shift % 15 + 1;
        auto* base = static_cast<unsigned char*>(std::aligned_alloc(16, (size + 16 + 15) / 16 * 16));
        void* block = base + shift;
        blocks[block] = Entry{base, size};
        return block;
    }

    unsigned shift = 0;
    std::map<void*, Entry> blocks;
};

inline QZ::IAllocator& GetShiftingAllocator() noexcept
{
    static ShiftingAllocator* instance = new ShiftingAllocator(); // never destroyed
    return *instance;
}

} // namespace QZTest
