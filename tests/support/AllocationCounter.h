#pragma once
// Counts heap allocations made on any thread while a piece of work runs, through the sanitizer
// runtime's allocation hooks (the test build always runs under a sanitizer). Audio code that runs
// once per period must not allocate; tests check it with AllocationsDuring.

#include <atomic>
#include <cstddef>
#include <functional>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QZ_TEST_HAVE_ALLOCATION_HOOKS 1
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                                          void (*freeHook)(const volatile void*));
#endif

namespace QZTest {

namespace AllocationCounterDetail {
inline std::atomic<bool> counting{false};
inline std::atomic<int> allocations{0};
#ifdef QZ_TEST_HAVE_ALLOCATION_HOOKS
inline void OnMalloc(const volatile void*, size_t)
{
    if (counting.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
}
inline void OnFree(const volatile void*) {}
#endif
} // namespace AllocationCounterDetail

// Whether this build can count (installs the hooks once).
inline bool CanCountAllocations()
{
#ifdef QZ_TEST_HAVE_ALLOCATION_HOOKS
    static const int installed = __sanitizer_install_malloc_and_free_hooks(&AllocationCounterDetail::OnMalloc,
        &AllocationCounterDetail::OnFree);
    return installed != 0;
#else
    return false;
#endif
}

// Heap allocations made (on any thread) while work runs.
inline int AllocationsDuring(const std::function<void()>& work)
{
    AllocationCounterDetail::allocations = 0;
    AllocationCounterDetail::counting = true;
    work();
    AllocationCounterDetail::counting = false;
    return AllocationCounterDetail::allocations.load();
}

} // namespace QZTest
