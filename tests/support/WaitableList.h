#pragma once
// A list that one thread fills (a receiver on a delivery thread) and a test waits on until it holds
// enough items. Thread-safe.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

namespace QZTest {

template <class T>
class WaitableList
{
public:
    void Add(T item)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mItems.push_back(std::move(item));
        mChanged.notify_all();
    }
    // True once the list holds count items; false when timeoutMs ran out first.
    bool WaitFor(std::size_t count, int timeoutMs = 5000)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        return mChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return mItems.size() >= count; });
    }
    std::vector<T> Items() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mItems;
    }

private:
    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    std::vector<T> mItems;
};

} // namespace QZTest
