// A burst of 10^4 log lines from a test body through its engine (each line appended to the log,
// traced at level 1 and posted as "NID_TEST_LOG_CHANGED") until the last notification is drained,
// beside plain references doing the bare part of that work in the same run: a thread posting the
// same number of bare notifications while this thread drains them, and the same with one trace
// line per notification. The standard error stream goes to /dev/null while they run, so the trace
// costs its formatting and its write, not a terminal.
//
// Memory: "heap_bytes_per_line" is the heap the engine's log keeps per line after a run (glibc's
// allocated-bytes count before Start and after the run); the references keep nothing.

#include "Panel/Engine/TestAppCommon/ApplicationAccess.h"
#include "Panel/Engine/TestAppCommon/TestEngine.h"
#include "Panel/Engine/TestAppCommon/TestFactory.h"
#include "QZFramework/Notification/Notification.h"
#include "QZFramework/Notification/NotificationCenter.h"
#include "QZFramework/Notification/NotificationClient.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/DebugTracer.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

constexpr int kLines = 10000;
using String = QZ::StringT<char, unsigned short>;

class BurstTest : public QZ::LThreadedTest
{
public:
    std::int32_t RunTest() override
    {
        for (int i = 0; i < kLines; ++i)
            LogMessage(String::Format("Dummy log message #%d", i));
        return kResultSucceeded;
    }
};

// Counts what the "application" center delivers.
class CountingClient : public QZ::LNotificationClient
{
public:
    QZ::NotificationHandlerResultCode ReceiveNotification(
        const QZ::RCPtr<QZ::LNotificationDistributor>&, const QZ::ConstRCPtr<QZ::LNotification>& notification) override
    {
        if (notification->GetId() == QZ::InternNotificationId(QZ::NID_TEST_COMPLETED))
            ++mCompleted;
        else
            ++mLines;
        return 1;
    }
    long mLines = 0;
    long mCompleted = 0;
};

// The application's set-up for one benchmark: recycled notifications, a counting client on the
// center, the standard error stream silenced.
class BenchSetUp
{
public:
    BenchSetUp()
        : mCenter(QZ::ApplicationAccess::GetApplicationNotificationCenter())
        , mClient(new CountingClient())
        , mSavedStderr(dup(2))
    {
        QZ::LNotification::SetRecyclingEnabled(true);
        const QZ::RCPtr<QZ::LNotificationDistributor> center(mCenter);
        for (const char* id : {QZ::NID_TEST_LOG_CHANGED, QZ::NID_TEST_STARTED, QZ::NID_TEST_COMPLETED})
            mClient->RegisterForNotification(center, id);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        close(null);
    }
    ~BenchSetUp()
    {
        dup2(mSavedStderr, 2);
        close(mSavedStderr);
        mClient->UnregisterAll();
        QZ::LNotification::SetRecyclingEnabled(false);
    }
    void DrainUntil(long lines, long completed)
    {
        while (mClient->mLines < lines || mClient->mCompleted < completed) {
            if (mCenter->DeliverQueuedNotifications(false) == 0)
                std::this_thread::yield();
        }
    }

    QZ::RCPtr<QZ::LNotificationCenter> mCenter;
    QZ::RCPtr<CountingClient> mClient;
    int mSavedStderr;
};

void BM_EngineLogBurst(benchmark::State& state)
{
    QZ::RCPtr<QZ::LTestFactory> tests = QZ::LTestFactory::Create();
    tests->RegisterTest(String("TID_BURST"), [] { return QZ::RCPtr<QZ::LThreadedTest>(new BurstTest()); });
    QZ::ApplicationAccess::SetTestFactory(tests);
    BenchSetUp setUp;
    QZ::RCPtr<QZ::LTestEngine> engine(new QZ::LTestEngine(String("TID_BURST")));

    // Per run: the Started and Completed lines and the "NID_TEST_STARTED" beside the body's lines.
    constexpr long kPerRun = kLines + 3;
    long runs = 0;
    std::size_t heapBefore = 0;
    for (auto _ : state) {
        state.PauseTiming();
        engine->ClearLog();
        heapBefore = mallinfo2().uordblks;
        state.ResumeTiming();
        engine->Start();
        ++runs;
        setUp.DrainUntil(runs * kPerRun, runs);
    }
    const std::size_t heapAfter = mallinfo2().uordblks;
    state.SetItemsProcessed(state.iterations() * kLines);
    state.counters["heap_bytes_per_line"]
        = heapAfter > heapBefore ? double(heapAfter - heapBefore) / kLines : 0.0;

    engine->Abort();
    QZ::ApplicationAccess::SetTestFactory(QZ::RCPtr<QZ::LTestFactory>());
}
BENCHMARK(BM_EngineLogBurst)->UseRealTime()->Unit(benchmark::kMillisecond);

// The references: a thread posts kLines bare notifications (with one trace line each when
// traced) while this thread drains them.
void RunReference(benchmark::State& state, bool traced)
{
    BenchSetUp setUp;
    long posted = 0;
    for (auto _ : state) {
        std::thread poster([&setUp, traced] {
            for (int i = 0; i < kLines; ++i) {
                if (traced)
                    QZ::gDebugTracer.TraceLine(1, "%s", String::Format("Dummy log message #%d", i).GetCString());
                setUp.mCenter->PostNewNotification(QZ::NID_TEST_LOG_CHANGED);
            }
        });
        posted += kLines;
        setUp.DrainUntil(posted, 0);
        poster.join();
    }
    state.SetItemsProcessed(state.iterations() * kLines);
    state.counters["heap_bytes_per_line"] = 0.0;
}

void BM_BareNotificationsReference(benchmark::State& state)
{
    RunReference(state, false);
}
BENCHMARK(BM_BareNotificationsReference)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_TracedNotificationsReference(benchmark::State& state)
{
    RunReference(state, true);
}
BENCHMARK(BM_TracedNotificationsReference)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
