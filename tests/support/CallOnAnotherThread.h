#pragma once
// A call made on a thread of its own while the test's thread holds something (a lock, a step in the
// middle of a close): ReturnedWithin tells whether the call came back in time, which a call that
// waits for what the test's thread holds does not. The destructor waits for the call to return,
// so it must run after the test's thread has let go.

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace QZTest {

class CallOnAnotherThread
{
public:
    explicit CallOnAnotherThread(std::function<void()> call)
        : mThread([this, call] {
            call();
            mReturned.store(true);
        })
    {
    }
    ~CallOnAnotherThread() { mThread.join(); }
    CallOnAnotherThread(const CallOnAnotherThread&) = delete;
    CallOnAnotherThread& operator=(const CallOnAnotherThread&) = delete;

    bool ReturnedWithin(std::chrono::milliseconds timeout) const
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!mReturned.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        return mReturned.load();
    }

private:
    std::atomic<bool> mReturned{false};
    std::thread mThread;
};

} // namespace QZTest
