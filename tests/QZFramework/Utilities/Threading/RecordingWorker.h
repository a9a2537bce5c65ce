#pragma once
// Workers for the threader and thread pool tests: each records its runs in a shared log, can be
// held inside Run until the test releases it, and reports its destruction.

#include "QZFramework/Utilities/Storage/StringT.h"
#include "QZFramework/Utilities/Threading/Event.h"
#include "QZFramework/Utilities/Threading/Thread.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace QZTest {

// Long enough never to run out in a test whose signal does come.
constexpr std::uint32_t kGenerousMs = 20000;

class RunLog
{
public:
    void Add(const std::string& name)
    {
        std::lock_guard<std::mutex> guard(mLock);
        mNames.push_back(name);
    }
    std::vector<std::string> Names() const
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mNames;
    }
    std::size_t Count() const
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mNames.size();
    }

private:
    mutable std::mutex mLock;
    std::vector<std::string> mNames;
};

class RecordingWorker : public QZ::LThreadWorker
{
public:
    explicit RecordingWorker(std::string name, RunLog* log = nullptr, QZ::TrafficLight* hold = nullptr,
        std::atomic<bool>* destroyed = nullptr)
        : mName(std::move(name))
        , mLog(log)
        , mHold(hold)
        , mDestroyed(destroyed)
    {
    }
    ~RecordingWorker() override
    {
        if (mDestroyed != nullptr)
            *mDestroyed = true;
    }

    int Run(const QZ::RCPtr<QZ::LRefCountedObject>& param) override
    {
        ++runs;
        lastParam = param.Get();
        runThread = std::this_thread::get_id();
        if (mLog != nullptr)
            mLog->Add(mName);
        started.Set();
        if (mHold != nullptr)
            mHold->Wait(kGenerousMs);
        return result;
    }

    QZ::StringT<char, unsigned short> ToString() const override
    {
        return QZ::StringT<char, unsigned short>(mName.c_str());
    }

    std::atomic<int> runs{0};
    std::atomic<QZ::LRefCountedObject*> lastParam{nullptr};
    std::atomic<std::thread::id> runThread{};
    QZ::TrafficLight started;
    int result = 0;

private:
    std::string mName;
    RunLog* mLog;
    QZ::TrafficLight* mHold;
    std::atomic<bool>* mDestroyed;
};

// Shortens the thread stop time-out for one test and puts it back.
class ShortStopTimeout
{
public:
    explicit ShortStopTimeout(std::uint32_t timeoutMs) { QZ::Thread::SetStopTimeoutMs(timeoutMs); }
    ~ShortStopTimeout() { QZ::Thread::SetStopTimeoutMs(QZ::Thread::kStopTimeoutMs); }
    ShortStopTimeout(const ShortStopTimeout&) = delete;
    ShortStopTimeout& operator=(const ShortStopTimeout&) = delete;
};

} // namespace QZTest
