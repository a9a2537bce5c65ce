#include "QZFramework/Utilities/Threading/ThreadPool.h"

#include "AssertionRecorder.h"
#include "CallOnAnotherThread.h"
#include "CountedProbe.h"
#include "RecordingWorker.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using QZ::LRefCountedObject;
using QZ::LThreadPool;
using QZ::LThreadWorker;
using QZ::RCPtr;
using QZTest::kGenerousMs;
using QZTest::RecordingWorker;
using QZTest::RunLog;
using Names = std::vector<std::string>;

constexpr const char* kThreaderSource = "QZFramework/Utilities/Threading/Threader";

void WaitForCount(const RunLog& log, std::size_t count)
{
    while (log.Count() < count)
        sched_yield();
}

void WaitUntil(const std::atomic<bool>& flag)
{
    while (!flag.load())
        sched_yield();
}

// A one-worker pool whose worker is kept busy by the job "busy" until the test sets hold.
class OneBusyWorkerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        pool->QueueWork(busy, RCPtr<LRefCountedObject>(), 5);
        busy->started.Wait(kGenerousMs);
    }
    void TearDown() override { hold.Set(); }

    QZTest::AssertionRecorder asserts;
    RunLog log;
    QZ::TrafficLight hold;
    RCPtr<LThreadPool> pool{new LThreadPool(1, 7)};
    RCPtr<RecordingWorker> busy{new RecordingWorker("busy", &log, &hold)};
};

TEST_F(OneBusyWorkerTest, QueuedJobsRunByPriorityThenInOrder)
{
    const std::pair<const char*, int> jobs[] = {{"A", 5}, {"B", 5}, {"C", 7}, {"D", 5}, {"E", 9}};
    for (const auto& job : jobs)
        pool->QueueWork(RCPtr<LThreadWorker>(new RecordingWorker(job.first, &log)), RCPtr<LRefCountedObject>(), job.second);
    EXPECT_EQ(5u, pool->GetQueuedCount());
    EXPECT_EQ(-1, pool->TryDispatch(RCPtr<LThreadWorker>(new RecordingWorker("X", &log)), RCPtr<LRefCountedObject>(), 9))
        << "with one worker thread a job never overtakes queued jobs";

    hold.Set();
    WaitForCount(log, 6);
    EXPECT_EQ((Names{"busy", "E", "C", "A", "B", "D"}), log.Names());
    EXPECT_EQ(0u, pool->GetQueuedCount());
    EXPECT_EQ(0u, asserts.Count()) << QZTest::Describe(asserts.Records());
}

TEST(ThreadPoolTest, IdleWorkersTakeJobsDirectlyAndInParallel)
{
    // Each job waits on its hold until the test has seen both running at once. The holds outlive
    // the pool, whose destruction joins the workers still returning from their waits.
    QZ::TrafficLight firstHold;
    QZ::TrafficLight secondHold;
    RCPtr<LThreadPool> pool(new LThreadPool(2, 7));
    RCPtr<RecordingWorker> first(new RecordingWorker("first", nullptr, &firstHold));
    RCPtr<RecordingWorker> second(new RecordingWorker("second", nullptr, &secondHold));
    RCPtr<LRefCountedObject> param(new RecordingWorker("param"));

    EXPECT_EQ(0, pool->TryDispatch(first, param, 5));
    EXPECT_EQ(1, pool->TryDispatch(second, param, 5));
    EXPECT_EQ(0u, first->started.Wait(kGenerousMs));
    EXPECT_EQ(0u, second->started.Wait(kGenerousMs));
    EXPECT_NE(first->runThread.load(), second->runThread.load());
    EXPECT_EQ(param.Get(), first->lastParam.load());
    EXPECT_EQ(-1, pool->TryDispatch(first, param, 5)) << "both workers are busy";
    EXPECT_EQ(0u, pool->GetQueuedCount());
    EXPECT_EQ("first", std::string(pool->GetWorkerName(0).GetCString()));
    EXPECT_EQ("second", std::string(pool->GetWorkerName(1).GetCString()));
    firstHold.Set();
    secondHold.Set();
}

TEST(ThreadPoolTest, Names)
{
    RCPtr<LThreadPool> pool(new LThreadPool(1, 7));
    EXPECT_EQ("Unnamed ThreadPool", std::string(pool->ToString().GetCString()));
    EXPECT_EQ("LThreadPool::mQueueThreader", std::string(pool->GetQueueThreaderName().GetCString()));
    EXPECT_EQ("", std::string(pool->GetWorkerName(0).GetCString()));
}

TEST(ThreadPoolTest, JobsAfterShutdownAreDropped)
{
    RCPtr<LThreadPool> pool(new LThreadPool(2, 7));
    pool->Shutdown();
    std::atomic<bool> destroyed{false};
    {
        RCPtr<RecordingWorker> late(new RecordingWorker("late", nullptr, nullptr, &destroyed));
        pool->QueueWork(late, RCPtr<LRefCountedObject>(), 5);
        EXPECT_EQ(-1, pool->TryDispatch(late, RCPtr<LRefCountedObject>(), 5));
        EXPECT_EQ(0u, pool->GetQueuedCount());
        EXPECT_EQ(0, late->runs.load());
    }
    EXPECT_TRUE(destroyed.load()) << "the pool keeps no reference to a dropped job";
}

TEST_F(OneBusyWorkerTest, ShutdownReleasesQueuedJobsWithoutRunningThem)
{
    std::atomic<bool> firstGone{false};
    std::atomic<bool> secondGone{false};
    pool->QueueWork(RCPtr<LThreadWorker>(new RecordingWorker("A", &log, nullptr, &firstGone)), RCPtr<LRefCountedObject>(), 5);
    pool->QueueWork(RCPtr<LThreadWorker>(new RecordingWorker("B", &log, nullptr, &secondGone)), RCPtr<LRefCountedObject>(), 5);
    ASSERT_EQ(2u, pool->GetQueuedCount());

    // The running job may end once the queued ones have been let go.
    std::thread releaser([&] {
        WaitUntil(firstGone);
        WaitUntil(secondGone);
        hold.Set();
    });
    pool->Shutdown();
    releaser.join();
    EXPECT_EQ((Names{"busy"}), log.Names());
    EXPECT_EQ(0u, pool->GetQueuedCount());
    EXPECT_EQ(0u, asserts.Count()) << QZTest::Describe(asserts.Records());
}

TEST_F(OneBusyWorkerTest, ShutdownEndsTheQueueThreadEvenWhenAJobNeverReturns)
{
    QZTest::ShortStopTimeout shortTimeout(30);
    // Starts the queue thread, which waits for the busy worker.
    pool->QueueWork(RCPtr<LThreadWorker>(new RecordingWorker("queued")), RCPtr<LRefCountedObject>(), 5);

    pool->Shutdown();
    // Only the busy worker thread failed to end; the queue thread did.
    const auto records = asserts.Records();
    ASSERT_EQ(1u, records.size()) << QZTest::Describe(records);
    EXPECT_TRUE(asserts.Fired(kThreaderSource, 205));
}

// A job that holds the last reference to its own pool and lets go of it while it runs, so that
// the pool is destroyed on its worker thread.
class PoolReleasingWorker : public RecordingWorker
{
public:
    explicit PoolReleasingWorker(QZ::TrafficLight* hold)
        : RecordingWorker("releaser", nullptr, hold)
    {
    }
    int Run(const RCPtr<LRefCountedObject>& param) override
    {
        RecordingWorker::Run(param);
        pool = RCPtr<LThreadPool>();
        released = true;
        return 0;
    }
    RCPtr<LThreadPool> pool;
    std::atomic<bool> released{false};
};

TEST(ThreadPoolTest, PoolMayBeDestroyedByItsOwnJob)
{
    QZTest::AssertionRecorder asserts;
    QZ::TrafficLight hold;
    QZ::TrafficLight releaseHold;
    RCPtr<PoolReleasingWorker> worker(new PoolReleasingWorker(&releaseHold));
    {
        RCPtr<LThreadPool> pool(new LThreadPool(2, 7));
        worker->pool = pool;
        RCPtr<RecordingWorker> other(new RecordingWorker("other", nullptr, &hold));
        pool->QueueWork(other, RCPtr<LRefCountedObject>(), 5);
        other->started.Wait(kGenerousMs);
        hold.Set();
        pool->QueueWork(worker, RCPtr<LRefCountedObject>(), 5);
        worker->started.Wait(kGenerousMs);
    }
    releaseHold.Set(); // the job's reference is now the pool's last
    WaitUntil(worker->released);
    EXPECT_EQ(0u, asserts.Count()) << QZTest::Describe(asserts.Records());
}

// Counts its own destruction, so that the test can tell every job was let go.
class CountedParam : public LRefCountedObject
{
public:
    explicit CountedParam(std::atomic<int>* alive)
        : mAlive(alive)
    {
        ++*mAlive;
    }
    ~CountedParam() override { --*mAlive; }

private:
    std::atomic<int>* mAlive;
};

TEST(ThreadPoolTest, ProducersRacingShutdownNeitherHangNorLeak)
{
    QZTest::AssertionRecorder asserts;
    std::atomic<int> alive{0};
    RCPtr<RecordingWorker> worker(new RecordingWorker("job"));
    {
        RCPtr<LThreadPool> pool(new LThreadPool(2, 7));
        std::atomic<int> queued{0};
        std::vector<std::thread> producers;
        for (int p = 0; p < 4; ++p)
            producers.emplace_back([&, p] {
                for (int i = 0; i < 300; ++i) {
                    pool->QueueWork(worker, RCPtr<LRefCountedObject>(new CountedParam(&alive)), (i + p) % 3);
                    ++queued;
                }
            });
        while (queued.load() < 200)
            sched_yield();
        pool->Shutdown();
        for (std::thread& producer : producers)
            producer.join();
    }
    EXPECT_EQ(0, alive.load()) << "every job's parameter is released";
    EXPECT_LE(worker->runs.load(), 1200);
    EXPECT_EQ(0u, asserts.Count()) << QZTest::Describe(asserts.Records());
}

// The parameter of a queued job, watching its own releases: at each one, another thread asks the
// pool for its queue length. A release made under the pool's lock keeps that question waiting for
// as long as the releasing thread waits here for the answer, so it does not come back in time.
class PoolLockWitness
{
public:
    explicit PoolLockWitness(LThreadPool& pool)
        : mPool(pool)
    {
        param->OnRelease([this](const QZTest::CountedProbe&) { Witness(); });
    }
    // The questions still waiting are waited for; the witness's own release is not watched.
    ~PoolLockWitness()
    {
        param->OnRelease(nullptr);
        std::lock_guard<std::mutex> guard(mCallsLock);
        mCalls.clear();
    }
    PoolLockWitness(const PoolLockWitness&) = delete;
    PoolLockWitness& operator=(const PoolLockWitness&) = delete;

    // Until the pool and its threads hold the parameter no more.
    void WaitUntilLetGo() const
    {
        while (param->Count() > 1)
            sched_yield();
    }

    const RCPtr<QZTest::CountedProbe> param{new QZTest::CountedProbe("param")};
    std::atomic<int> releases{0};
    std::atomic<int> releasesUnderLock{0};

private:
    void Witness()
    {
        LThreadPool* pool = &mPool;
        auto asking = std::make_unique<QZTest::CallOnAnotherThread>([pool] { pool->GetQueuedCount(); });
        ++releases;
        if (!asking->ReturnedWithin(std::chrono::seconds(5)))
            ++releasesUnderLock;
        std::lock_guard<std::mutex> guard(mCallsLock);
        mCalls.push_back(std::move(asking));
    }

    LThreadPool& mPool;
    std::mutex mCallsLock;
    std::vector<std::unique_ptr<QZTest::CallOnAnotherThread>> mCalls;
};

// A queued job may hold the last reference to its worker (the MIDI service is its own worker, and
// its destruction shuts a pool down and waits for a thread) or to its parameter: whichever way it
// leaves the queue, the pool lets go of it after its lock.
TEST(ThreadPoolTest, AQueuedJobIsLetGoOfAfterThePoolsLock)
{
    struct Case
    {
        const char* name;
        bool shutDown;
    };
    for (const Case& test : {Case{"handed to a worker thread", false}, Case{"dropped by the shutdown", true}}) {
        SCOPED_TRACE(test.name);
        QZTest::AssertionRecorder asserts;
        QZ::TrafficLight hold;
        RCPtr<LThreadPool> pool(new LThreadPool(1, 7));
        RCPtr<RecordingWorker> busy(new RecordingWorker("busy", nullptr, &hold));
        pool->QueueWork(busy, RCPtr<LRefCountedObject>(), 5);
        busy->started.Wait(kGenerousMs);
        PoolLockWitness witness(*pool);
        pool->QueueWork(RCPtr<LThreadWorker>(new RecordingWorker("queued")), witness.param, 5);
        ASSERT_EQ(1u, pool->GetQueuedCount());

        if (test.shutDown) {
            // The busy job may end once the queued one has been let go.
            std::thread releaser([&] {
                witness.WaitUntilLetGo();
                hold.Set();
            });
            pool->Shutdown();
            releaser.join();
        } else {
            hold.Set();
            witness.WaitUntilLetGo();
        }

        EXPECT_GT(witness.releases.load(), 0);
        EXPECT_EQ(0, witness.releasesUnderLock.load()) << "the job was let go of under the pool's lock";
        EXPECT_EQ(0u, asserts.Count()) << QZTest::Describe(asserts.Records());
    }
}

} // namespace
