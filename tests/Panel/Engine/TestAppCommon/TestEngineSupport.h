#pragma once
// Support for the tests of the threaded tests, engines and sequences: a test whose body is a
// function, the application's two registries filled for one test, and a recorder of what the
// "application" center delivers, drained by the test itself (no message loop).

#include "Panel/Engine/TestAppCommon/ApplicationAccess.h"
#include "Panel/Engine/TestAppCommon/TestEngine.h"
#include "Panel/Engine/TestAppCommon/TestEngineFactory.h"
#include "Panel/Engine/TestAppCommon/TestFactory.h"
#include "Panel/Engine/TestAppCommon/ThreadedTest.h"
#include "QZFramework/Notification/NotificationCenter.h"
#include "QZFramework/Notification/NotificationClient.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Wrapper.h"
#include "QZFramework/Utilities/Threading/Event.h"
#include "QZFramework/Utilities/Threading/Thread.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace QZTest {

using String = QZ::StringT<char, unsigned short>;

// Long enough never to run out in a test whose event does come.
constexpr std::uint32_t kPatienceMs = 20000;

// A threaded test whose body is a function of the test.
class ScriptedTest : public QZ::LThreadedTest
{
public:
    using Body = std::function<std::int32_t(ScriptedTest&)>;

    explicit ScriptedTest(Body body)
        : mBody(std::move(body))
    {
    }
    ~ScriptedTest() override
    {
        if (mDestroyedOn != nullptr)
            mDestroyedOn->store(std::this_thread::get_id());
    }

    std::int32_t RunTest() override
    {
        ++mRuns;
        return mBody(*this);
    }

    Body mBody;
    std::atomic<int> mRuns{0};
    std::atomic<std::thread::id>* mDestroyedOn = nullptr;
};

inline QZ::RCPtr<ScriptedTest> MakeScripted(ScriptedTest::Body body)
{
    return QZ::RCPtr<ScriptedTest>(new ScriptedTest(std::move(body)));
}

// Waits until the condition holds, up to kPatienceMs; returns the condition.
inline bool WaitFor(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Shortens the thread stop time-out (the join limit of Abort and destruction) for one test.
class ShortJoinLimit
{
public:
    explicit ShortJoinLimit(std::uint32_t timeoutMs) { QZ::Thread::SetStopTimeoutMs(timeoutMs); }
    ~ShortJoinLimit() { QZ::Thread::SetStopTimeoutMs(QZ::Thread::kStopTimeoutMs); }
    ShortJoinLimit(const ShortJoinLimit&) = delete;
    ShortJoinLimit& operator=(const ShortJoinLimit&) = delete;
};

// The application's registries for the length of one test. Register puts an id into both: the
// test creator given, and an engine creator that makes a plain engine for the id.
class TestRegistries
{
public:
    TestRegistries()
        : mTests(QZ::LTestFactory::Create())
        , mEngines(QZ::LTestEngineFactory::Create())
    {
        QZ::ApplicationAccess::SetTestFactory(mTests);
        QZ::ApplicationAccess::SetTestEngineFactory(mEngines);
    }
    ~TestRegistries()
    {
        QZ::ApplicationAccess::SetTestFactory(QZ::RCPtr<QZ::LTestFactory>());
        QZ::ApplicationAccess::SetTestEngineFactory(QZ::RCPtr<QZ::LTestEngineFactory>());
    }
    TestRegistries(const TestRegistries&) = delete;
    TestRegistries& operator=(const TestRegistries&) = delete;

    void Register(const std::string& id, const QZ::LTestFactory::Creator& creator)
    {
        mTests->RegisterTest(String(id.c_str()), creator);
        RegisterEngineOnly(id);
    }
    // An engine for the id whose test registry knows no test: its Start fails.
    void RegisterEngineOnly(const std::string& id)
    {
        mEngines->RegisterTestEngine(String(id.c_str()),
            [id] { return QZ::RCPtr<QZ::LTestEngine>(new QZ::LTestEngine(String(id.c_str()))); });
    }
    QZ::RCPtr<QZ::LTestEngine> Engine(const std::string& id) const
    {
        return mEngines->CreateTestEngine(String(id.c_str()));
    }

    QZ::RCPtr<QZ::LTestFactory> mTests;
    QZ::RCPtr<QZ::LTestEngineFactory> mEngines;
};

// One notification as the recorder saw it.
struct Delivered
{
    std::string id;
    std::string testId;
    std::int32_t result = -1; // "NID_TEST_COMPLETED" only
    std::uint64_t engineId = 0;
    std::uint32_t runId = 0;
};

// Registers with the "application" center for the three engine notifications, records them in
// delivery order and drains the center on the test's thread.
class CenterRecorder : public QZ::LNotificationClient
{
public:
    static QZ::RCPtr<CenterRecorder> Create()
    {
        QZ::RCPtr<CenterRecorder> recorder(new CenterRecorder());
        QZ::RCPtr<QZ::LNotificationCenter> center = QZ::ApplicationAccess::GetApplicationNotificationCenter();
        center->DiscardQueuedNotifications();
        for (const char* id : {QZ::NID_TEST_STARTED, QZ::NID_TEST_LOG_CHANGED, QZ::NID_TEST_COMPLETED})
            recorder->RegisterForNotification(QZ::RCPtr<QZ::LNotificationDistributor>(center), id);
        return recorder;
    }
    ~CenterRecorder() override = default;

    QZ::NotificationHandlerResultCode ReceiveNotification(const QZ::RCPtr<QZ::LNotificationDistributor>&,
        const QZ::ConstRCPtr<QZ::LNotification>& notification) override
    {
        Delivered delivered;
        delivered.id = notification->GetId();
        const QZ::RCPtr<QZ::LRefCountedObject>& payload = notification->GetPayload();
        if (auto* started = dynamic_cast<QZ::LWrapper<QZ::TestStartedPayload>*>(payload.Get())) {
            delivered.testId = started->mTestId.GetCString();
            delivered.engineId = started->mEngineId;
            delivered.runId = started->mRunId;
        } else if (auto* completed = dynamic_cast<QZ::LWrapper<QZ::TestCompletedPayload>*>(payload.Get())) {
            delivered.testId = completed->mTestId.GetCString();
            delivered.result = completed->mResult;
            delivered.engineId = completed->mEngineId;
            delivered.runId = completed->mRunId;
        } else if (auto* log = dynamic_cast<QZ::LWrapper<QZ::TestLogChangedPayload>*>(payload.Get())) {
            delivered.testId = log->mTestId.GetCString();
        }
        mDelivered.push_back(delivered);
        return 0;
    }

    // Drains the center until the condition holds (up to kPatienceMs); returns the condition.
    bool DrainUntil(const std::function<bool()>& condition)
    {
        return WaitFor([&] {
            QZ::ApplicationAccess::GetApplicationNotificationCenter()->DeliverQueuedNotifications(false);
            return condition();
        });
    }
    // Drains until that many "NID_TEST_COMPLETED" have been delivered in all.
    bool DrainCompletions(std::size_t count)
    {
        return DrainUntil([&] { return Count(QZ::NID_TEST_COMPLETED) >= count; });
    }
    // Delivers what waits now, once.
    void DrainOnce() { QZ::ApplicationAccess::GetApplicationNotificationCenter()->DeliverQueuedNotifications(false); }

    std::size_t Count(const std::string& id) const
    {
        std::size_t count = 0;
        for (const Delivered& delivered : mDelivered)
            count += delivered.id == id ? 1 : 0;
        return count;
    }
    std::vector<std::string> Ids() const
    {
        std::vector<std::string> ids;
        for (const Delivered& delivered : mDelivered)
            ids.push_back(delivered.id);
        return ids;
    }
    const Delivered* Last(const std::string& id) const
    {
        for (auto it = mDelivered.rbegin(); it != mDelivered.rend(); ++it) {
            if (it->id == id)
                return &*it;
        }
        return nullptr;
    }

    std::vector<Delivered> mDelivered;

private:
    CenterRecorder() = default;
};

// Lets go of the recorder's registrations at the end of a test.
struct RecorderScope
{
    QZ::RCPtr<CenterRecorder> recorder = CenterRecorder::Create();
    ~RecorderScope()
    {
        recorder->UnregisterAll();
        QZ::ApplicationAccess::GetApplicationNotificationCenter()->DiscardQueuedNotifications();
    }
    CenterRecorder* operator->() const { return recorder.Get(); }
};

// The lines of a log as standard strings.
inline std::vector<std::string> Lines(const QZ::StringArrayT<char, unsigned short>& log)
{
    std::vector<std::string> lines;
    for (std::uint32_t i = 0; i < log.GetCount(); ++i)
        lines.push_back(log.GetAt(i).GetCString());
    return lines;
}

} // namespace QZTest
