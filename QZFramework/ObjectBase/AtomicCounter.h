#pragma once
// A signed 32-bit counter whose every operation is one sequentially consistent atomic
// read-modify-write. It holds the two counts of every counted object and serves threads and
// events as an atomic flag. Any thread may call any operation at any time.

#include <atomic>
#include <cstdint>

namespace QZ {

class AtomicCounter
{
public:
    // Starts at 0; a counter whose address is not a multiple of 4 is reported and works on.
    AtomicCounter() noexcept;
    AtomicCounter(const AtomicCounter&) = delete;
    AtomicCounter& operator=(const AtomicCounter&) = delete;

    // The current value, read as an atomic add of 0 so that it is fenced like every other call.
    std::int32_t Get() const noexcept { return mValue.fetch_add(0, std::memory_order_seq_cst); }

    // Stores the value and returns the one it replaced, so Set(1) == 0 is a start-once test.
    std::int32_t Set(std::int32_t value) noexcept
    {
        std::int32_t expected = mValue.load(std::memory_order_seq_cst);
        while (!mValue.compare_exchange_weak(expected, value, std::memory_order_seq_cst))
        {
            // expected now holds the value read by the failed attempt
        }
        return expected;
    }

    // Both return the new value.
    std::int32_t Increment() noexcept { return mValue.fetch_add(1, std::memory_order_seq_cst) + 1; }
    std::int32_t Decrement() noexcept { return mValue.fetch_sub(1, std::memory_order_seq_cst) - 1; }

    void Add(std::int32_t delta) noexcept { mValue.fetch_add(delta, std::memory_order_seq_cst); }

    // Stores desired when the value equals expected and returns true; otherwise returns false
    // with expected set to the current value.
    bool CompareExchange(std::int32_t& expected, std::int32_t desired) noexcept
    {
        return mValue.compare_exchange_strong(expected, desired, std::memory_order_seq_cst);
    }

private:
    // mutable: a read is a read-modify-write of 0, which leaves the value as it is
    mutable std::atomic<std::int32_t> mValue;
};

} // namespace QZ
