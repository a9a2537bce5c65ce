// The path of every captured MIDI message: the MIDI input thread queues a job on a one-worker pool
// and the pool's worker thread starts running it. Beside it, the plain reference: a bare
// condition-variable hand-over of a job to one idle thread.

#include "QZFramework/Utilities/Storage/StringT.h"
#include "QZFramework/Utilities/Threading/Event.h"
#include "QZFramework/Utilities/Threading/ThreadPool.h"

#include <benchmark/benchmark.h>

#include <sched.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Notes when each run starts and ends; the first run of a burst can be held.
class TimingWorker : public QZ::LThreadWorker
{
public:
    int Run(const QZ::RCPtr<QZ::LRefCountedObject>&) override
    {
        const std::int64_t start = NowNs();
        const int run = runs.load(std::memory_order_relaxed);
        if (run < static_cast<int>(starts.size()))
            starts[static_cast<std::size_t>(run)] = start;
        lastStart.store(start, std::memory_order_release);
        if (hold != nullptr && run == 0)
            hold->Wait(QZ::kInfinite);
        if (run < static_cast<int>(ends.size()))
            ends[static_cast<std::size_t>(run)] = NowNs();
        runs.store(run + 1, std::memory_order_release);
        return 0;
    }
    QZ::StringT<char, unsigned short> ToString() const override { return QZ::StringT<char, unsigned short>("midi"); }

    std::atomic<int> runs{0};
    std::atomic<std::int64_t> lastStart{0};
    std::vector<std::int64_t> starts;
    std::vector<std::int64_t> ends;
    QZ::TrafficLight* hold = nullptr;
};

// A message arrives while the worker thread is idle (the usual case): the job goes straight to the
// worker. Time from the queueing call to the start of Run on the worker thread.
void BM_QueueToStartOnIdleWorker(benchmark::State& state)
{
    QZ::RCPtr<QZ::LThreadPool> pool(new QZ::LThreadPool(1, 7));
    QZ::RCPtr<TimingWorker> worker(new TimingWorker());
    QZ::RCPtr<QZ::LRefCountedObject> param(new TimingWorker());
    for (auto _ : state) {
        const int before = worker->runs.load(std::memory_order_acquire);
        std::int64_t queued = 0;
        // The first step of QueueWork; retried only in the moment the worker thread is still
        // finishing the previous run, so every timed call takes the direct path.
        do {
            queued = NowNs();
        } while (pool->TryDispatch(worker, param, 5) < 0);
        while (worker->runs.load(std::memory_order_acquire) == before)
            sched_yield();
        state.SetIterationTime(static_cast<double>(worker->lastStart.load(std::memory_order_acquire) - queued) * 1e-9);
    }
    pool = QZ::RCPtr<QZ::LThreadPool>();
}
BENCHMARK(BM_QueueToStartOnIdleWorker)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The reference for the one above: a thread waits on a condition variable for a job; the caller
// stores the job under the mutex and notifies. Time from the hand-over call to the job's start.
void BM_PlainConditionVariableHandOver(benchmark::State& state)
{
    std::mutex mutex;
    std::condition_variable wake;
    bool pending = false;
    bool stop = false;
    std::atomic<int> runs{0};
    std::atomic<std::int64_t> lastStart{0};
    std::thread thread([&] {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return pending || stop; });
            if (stop)
                return;
            pending = false;
            lastStart.store(NowNs(), std::memory_order_release);
            runs.fetch_add(1, std::memory_order_release);
        }
    });
    for (auto _ : state) {
        const int before = runs.load(std::memory_order_acquire);
        const std::int64_t queued = NowNs();
        {
            std::lock_guard<std::mutex> lock(mutex);
            pending = true;
        }
        wake.notify_one();
        while (runs.load(std::memory_order_acquire) == before)
            sched_yield();
        state.SetIterationTime(static_cast<double>(lastStart.load(std::memory_order_acquire) - queued) * 1e-9);
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
    }
    wake.notify_one();
    thread.join();
}
BENCHMARK(BM_PlainConditionVariableHandOver)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A burst arrives while the worker thread is busy: the jobs wait in the queue and the queue thread
// hands each to the worker when it finishes the one before. Time from the end of one run to the
// start of the next, averaged over the burst.
void BM_QueuedHandOver(benchmark::State& state)
{
    const int burst = static_cast<int>(state.range(0));
    QZ::RCPtr<QZ::LThreadPool> pool(new QZ::LThreadPool(1, 7));
    QZ::RCPtr<QZ::LRefCountedObject> param(new TimingWorker());
    for (auto _ : state) {
        QZ::TrafficLight hold;
        QZ::RCPtr<TimingWorker> worker(new TimingWorker());
        worker->starts.assign(static_cast<std::size_t>(burst) + 1, 0);
        worker->ends.assign(static_cast<std::size_t>(burst) + 1, 0);
        worker->hold = &hold;
        pool->QueueWork(worker, param, 5);
        while (worker->lastStart.load(std::memory_order_acquire) == 0)
            sched_yield();
        for (int i = 0; i < burst; ++i)
            pool->QueueWork(worker, param, 5);
        hold.Set();
        while (worker->runs.load(std::memory_order_acquire) != burst + 1)
            sched_yield();
        std::int64_t gaps = 0;
        for (int i = 1; i <= burst; ++i)
            gaps += worker->starts[static_cast<std::size_t>(i)] - worker->ends[static_cast<std::size_t>(i) - 1];
        state.SetIterationTime(static_cast<double>(gaps) / burst * 1e-9);
    }
    pool = QZ::RCPtr<QZ::LThreadPool>();
}
BENCHMARK(BM_QueuedHandOver)->Arg(64)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
