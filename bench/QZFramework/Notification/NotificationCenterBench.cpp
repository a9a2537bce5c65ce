// Throughput of the path every user action and test result takes: worker threads post
// notifications to the "application" center while one draining thread delivers them to a
// registered client. Counts notifications posted, drained and delivered per second. Beside it,
// the plain reference: the same threads hand the same number of items (each holding a shared
// payload) to one drainer through a mutex, a condition variable and a deque.

#include "QZFramework/Notification/NotificationCenter.h"
#include "QZFramework/Notification/NotificationClient.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr const char* kWorkId = "NID_TEST_COMPLETED";
constexpr int kPerPoster = 25000;

class CountingClient : public QZ::LNotificationClient
{
public:
    QZ::NotificationHandlerResultCode ReceiveNotification(
        const QZ::RCPtr<QZ::LNotificationDistributor>&, const QZ::ConstRCPtr<QZ::LNotification>&) override
    {
        mDelivered.fetch_add(1, std::memory_order_relaxed);
        return 1;
    }
    std::atomic<long> mDelivered { 0 };
};

void BM_PostFromThreadsDrainOnOne(benchmark::State& state)
{
    const int posters = static_cast<int>(state.range(0));
    QZ::LNotification::SetRecyclingEnabled(true);
    QZ::RCPtr<QZ::LNotificationCenter> center
        = QZ::LNotificationCenterManager::GetInstance()->GetCenter(QZ::GetApplicationCenterName());
    QZ::RCPtr<CountingClient> client(new CountingClient());
    client->RegisterForNotification(center, kWorkId);
    const QZ::RCPtr<QZ::LRefCountedObject> payload(new QZ::LRefCountedObject());

    long total = 0;
    for (auto _ : state) {
        const long target = client->mDelivered.load() + long(posters) * kPerPoster;
        std::vector<std::thread> threads;
        for (int t = 0; t < posters; ++t) {
            threads.emplace_back([&center, &payload] {
                for (int i = 0; i < kPerPoster; ++i)
                    center->PostNewNotification(kWorkId, payload);
            });
        }
        while (client->mDelivered.load(std::memory_order_relaxed) < target) {
            if (QZ::LNotificationCenterManager::GetInstance()->DeliverAll(false) == 0)
                std::this_thread::yield();
        }
        for (std::thread& thread : threads)
            thread.join();
        total += long(posters) * kPerPoster;
    }
    state.SetItemsProcessed(total);

    client->UnregisterAll();
    QZ::LNotificationCenterManager::ReleaseInstance();
    QZ::LNotification::SetRecyclingEnabled(false);
}

// What a posted item carries in the reference: an id and a shared payload, made per post.
struct PlainItem
{
    const char* id;
    std::shared_ptr<int> payload;
};

void BM_PlainHandOverFromThreadsDrainOnOne(benchmark::State& state)
{
    const int posters = static_cast<int>(state.range(0));
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<std::unique_ptr<PlainItem>> queue;
    const auto payload = std::make_shared<int>(0);
    long delivered = 0;

    long total = 0;
    for (auto _ : state) {
        const long target = delivered + long(posters) * kPerPoster;
        std::vector<std::thread> threads;
        for (int t = 0; t < posters; ++t) {
            threads.emplace_back([&] {
                for (int i = 0; i < kPerPoster; ++i) {
                    auto item = std::make_unique<PlainItem>(PlainItem{kWorkId, payload});
                    {
                        std::lock_guard<std::mutex> lock(mutex);
                        queue.push_back(std::move(item));
                    }
                    ready.notify_one();
                }
            });
        }
        while (delivered < target) {
            std::unique_ptr<PlainItem> item;
            {
                std::unique_lock<std::mutex> lock(mutex);
                ready.wait(lock, [&] { return !queue.empty(); });
                item = std::move(queue.front());
                queue.pop_front();
            }
            benchmark::DoNotOptimize(item->id);
            ++delivered;
        }
        for (std::thread& thread : threads)
            thread.join();
        total += long(posters) * kPerPoster;
    }
    state.SetItemsProcessed(total);
}

} // namespace

BENCHMARK(BM_PlainHandOverFromThreadsDrainOnOne)->Arg(4)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostFromThreadsDrainOnOne)->Arg(4)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);
