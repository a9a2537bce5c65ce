// Throughput of the path every user action and test result takes: worker threads post
// notifications to the "application" center while one draining thread delivers them to a
// registered client. Counts notifications posted, drained and delivered per second.

#include "QZFramework/Notification/NotificationCenter.h"
#include "QZFramework/Notification/NotificationClient.h"

#include <benchmark/benchmark.h>

#include <atomic>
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

} // namespace

BENCHMARK(BM_PostFromThreadsDrainOnOne)->Arg(4)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);
