#include "QZFramework/Utilities/Storage/Allocator.h"

#include <cstdlib>

namespace QZ {
namespace {

// Constant initialisation (constexpr constructor, trivial destructor): no start-up code, no
// destruction at exit.
SystemAllocator gSystemAllocator;

} // namespace

void* SystemAllocator::Alloc(std::size_t size)
{
    return std::malloc(size);
}

void* SystemAllocator::AllocZeroed(std::size_t count, std::size_t size)
{
    return std::calloc(count, size);
}

void* SystemAllocator::Realloc(void* block, std::size_t size)
{
    return std::realloc(block, size);
}

void SystemAllocator::Free(void* block)
{
    std::free(block);
}

IAllocator& GetSystemAllocator() noexcept
{
    return gSystemAllocator;
}

} // namespace QZ
