#include "QZFramework/Notification/NotificationDistributor.h"

#include "AssertionRecorder.h"
#include "CallOnAnotherThread.h"
#include "LetGoWhileDelivering.h"
#include "StressRounds.h"
#include "NotificationTestClients.h"
#include "QZFramework/Notification/NotificationClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace QZ;
using QZTest::AssertionRecorder;
using QZTest::DeliveryLog;
using QZTest::Make;
using QZTest::RecordingClient;
using QZTest::TestDistributor;

namespace {

constexpr const char* kDistributorSource = "QZFramework/Notification/NotificationDistributor";
constexpr const char* kId = "NID_TEST_EVENT";
using Lines = std::vector<std::string>;

class DistributorTest : public ::testing::Test
{
public:
    RCPtr<RecordingClient> AddClient(const std::string& name, const char* id = kId, std::uint32_t flags = 0)
    {
        RCPtr<RecordingClient> client = Make<RecordingClient>(name, &log);
        EXPECT_NE(client->RegisterForNotification(distributor, id, flags), nullptr);
        return client;
    }
    QZRESULT Distribute(const char* id = kId)
    {
        return distributor->DistributeNotification(LNotification::Create(id));
    }

    DeliveryLog log;
    RCPtr<LNotificationDistributor> distributor = Make<TestDistributor>();
};

} // namespace

TEST_F(DistributorTest, DeliversLastRegisteredFirst)
{
    RCPtr<RecordingClient> a = AddClient("A");
    RCPtr<RecordingClient> b = AddClient("B");
    RCPtr<RecordingClient> c = AddClient("C");
    RCPtr<RecordingClient> other = AddClient("other", "NID_TEST_OTHER");

    EXPECT_EQ(Distribute(), kResultOk);
    EXPECT_EQ(log.Entries(), (Lines { "C:NID_TEST_EVENT", "B:NID_TEST_EVENT", "A:NID_TEST_EVENT" }));
}

TEST_F(DistributorTest, RegistrationsMadeOrEndedDuringADeliveryKeepEveryoneElseServedOnce)
{
    struct Case
    {
        const char* name;
        // What client C does when it gets the notification (registration order A, B, C, D).
        std::function<void(DistributorTest&, RCPtr<RecordingClient>& a, RCPtr<RecordingClient>& c,
            RCPtr<RecordingClient>& late)>
            react;
        Lines expected;
    };
    const std::vector<Case> cases = {
        { "unregisters itself",
            [](DistributorTest& t, RCPtr<RecordingClient>&, RCPtr<RecordingClient>& c,
                RCPtr<RecordingClient>&) { c->UnregisterForNotification(t.distributor, kId); },
            { "D", "C", "B", "A" } },
        { "unregisters a client registered before it",
            [](DistributorTest& t, RCPtr<RecordingClient>& a, RCPtr<RecordingClient>&,
                RCPtr<RecordingClient>&) { a->UnregisterForNotification(t.distributor, kId); },
            { "D", "C", "B" } },
        { "registers a new client",
            [](DistributorTest& t, RCPtr<RecordingClient>&, RCPtr<RecordingClient>&,
                RCPtr<RecordingClient>& late) { late = t.AddClient("late"); },
            { "D", "C", "B", "A" } },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        DistributorTest& self = *this;
        distributor = Make<TestDistributor>();
        log.Clear();
        RCPtr<RecordingClient> a = AddClient("A");
        RCPtr<RecordingClient> b = AddClient("B");
        RCPtr<RecordingClient> c = AddClient("C");
        RCPtr<RecordingClient> d = AddClient("D");
        RCPtr<RecordingClient> late;
        bool reacted = false;
        c->mReaction = [&](const RCPtr<LNotificationDistributor>&, const ConstRCPtr<LNotification>&) {
            if (!reacted) {
                reacted = true;
                test.react(self, a, c, late);
            }
        };

        Distribute();
        Lines names;
        for (const std::string& line : log.Entries())
            names.push_back(line.substr(0, line.find(':')));
        EXPECT_EQ(names, test.expected);
        distributor->NotifyClientsOfShutdown();
    }
}

TEST_F(DistributorTest, ADeliveryOfTheSameIdNestedInAHandlerLeavesTheOuterDeliveryComplete)
{
    RCPtr<RecordingClient> a = AddClient("A");
    RCPtr<RecordingClient> b = AddClient("B");
    RCPtr<RecordingClient> c = AddClient("C");
    bool nested = false;
    c->mReaction = [&](const RCPtr<LNotificationDistributor>&, const ConstRCPtr<LNotification>&) {
        if (nested)
            return;
        nested = true;
        Distribute("NID_TEST_EVENT");
    };

    Distribute();
    // Outer C, the whole nested walk, then the rest of the outer walk.
    EXPECT_EQ(log.Entries(),
        (Lines { "C:NID_TEST_EVENT", "C:NID_TEST_EVENT", "B:NID_TEST_EVENT", "A:NID_TEST_EVENT",
            "B:NID_TEST_EVENT", "A:NID_TEST_EVENT" }));
}

TEST_F(DistributorTest, RegisteringAgainOnlyReplacesTheFlags)
{
    RCPtr<RecordingClient> client = Make<RecordingClient>("A", &log);
    EXPECT_EQ(distributor->RegisterClient(client, kId, 0), kResultOk);
    EXPECT_EQ(distributor->RegisterClient(client, kId, kNotificationFlagLatestOnly), 1);
    EXPECT_EQ(distributor->GetRegisteredClientCount(), 1);

    std::uint32_t flags = 0;
    EXPECT_EQ(distributor->GetClientFlags(client.Get(), kId, flags), kResultOk);
    EXPECT_EQ(flags, kNotificationFlagLatestOnly);
    EXPECT_EQ(
        distributor->FindClientPool(InternNotificationId(kId))->GetFlags(), kNotificationFlagLatestOnly);
    EXPECT_EQ(distributor->GetClientFlags(client.Get(), "NID_TEST_NEVER", flags), kResultFailed);

    EXPECT_EQ(distributor->UnregisterClient(client, kId), kResultOk);
    EXPECT_EQ(distributor->UnregisterClient(client, kId), 1);
}

TEST_F(DistributorTest, ReportsWhetherAnyoneWasThere)
{
    EXPECT_EQ(Distribute("NID_TEST_NOBODY"), 1);
    RCPtr<RecordingClient> client = AddClient("A");
    client->UnregisterForNotification(distributor, kId);
    EXPECT_EQ(Distribute(), 1);
    EXPECT_EQ(distributor->DistributeNotification(RCPtr<LNotification>()), kResultInvalidArgument);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(DistributorTest, ALatestOnlyClientNeverGetsANotificationThatWasNotPosted)
{
    RCPtr<RecordingClient> latest = AddClient("latest", kId, kNotificationFlagLatestOnly);
    RCPtr<RecordingClient> plain = AddClient("plain");
    Distribute();
    EXPECT_EQ(log.Entries(), (Lines { "plain:NID_TEST_EVENT" }));
}

TEST_F(DistributorTest, RegistrationsHoldOnlyContainedReferences)
{
    const std::int32_t refs = distributor->RefCount.Get();
    const std::int32_t contained = distributor->ContainedRefCount.Get();
    EXPECT_FALSE(LNotificationDistributor::IsActiveDistributor(distributor.Get()));

    RCPtr<RecordingClient> a = AddClient("A");
    RCPtr<RecordingClient> b = AddClient("B", "NID_TEST_OTHER");
    EXPECT_TRUE(LNotificationDistributor::IsActiveDistributor(distributor.Get()));
    EXPECT_EQ(distributor->RefCount.Get() - distributor->ContainedRefCount.Get(), refs - contained);
    EXPECT_EQ(a->RefCount.Get() - a->ContainedRefCount.Get(), 1);

    a->UnregisterForNotification(distributor, kId);
    EXPECT_TRUE(LNotificationDistributor::IsActiveDistributor(distributor.Get()));
    b->UnregisterForNotification(distributor, "NID_TEST_OTHER");
    EXPECT_FALSE(LNotificationDistributor::IsActiveDistributor(distributor.Get()));
    EXPECT_EQ(distributor->RefCount.Get(), refs);
    EXPECT_EQ(distributor->ContainedRefCount.Get(), contained);
}

TEST_F(DistributorTest, AShutdownNoticeEndsEveryRegistration)
{
    RCPtr<RecordingClient> a = AddClient("A");
    RCPtr<RecordingClient> b = AddClient("B");
    RCPtr<RecordingClient> c = AddClient("C", "NID_TEST_OTHER");
    a->RegisterForNotification(distributor, "NID_TEST_OTHER");

    EXPECT_EQ(distributor->NotifyClientsOfShutdown(), kResultOk);
    EXPECT_EQ(distributor->GetRegisteredClientCount(), 0);
    EXPECT_FALSE(LNotificationDistributor::IsActiveDistributor(distributor.Get()));
    for (const RCPtr<RecordingClient>& client : { a, b, c }) {
        EXPECT_EQ(client->GetRegistrationCount(), 0);
        EXPECT_EQ(client->GetDistributorCount(), 0);
        EXPECT_EQ(client->ContainedRefCount.Get(), 0);
    }
    EXPECT_EQ(Distribute(), 1);
}

TEST_F(DistributorTest, ADistributorHeldOnlyByRegistrationsShutsItsClientsOut)
{
    const std::int32_t activeBefore = LNotificationDistributor::GetActiveDistributorCount();
    RCPtr<RecordingClient> a = AddClient("A");
    RCPtr<RecordingClient> b = AddClient("B", "NID_TEST_OTHER");
    distributor = RCPtr<LNotificationDistributor>();
    EXPECT_EQ(a->GetRegistrationCount(), 0);
    EXPECT_EQ(b->GetRegistrationCount(), 0);
    EXPECT_EQ(LNotificationDistributor::GetActiveDistributorCount(), activeBefore);
}

TEST_F(DistributorTest, EmptyClientsAreRefusedWithAnAssertion)
{
    AssertionRecorder asserts;
    RCPtr<LNotificationClient> none;
    EXPECT_EQ(distributor->RegisterClient(none, kId, 0), kResultInvalidArgument);
    EXPECT_EQ(distributor->UnregisterClient(none, kId), kResultInvalidArgument);
    EXPECT_EQ(distributor->UnregisterClientFromAll(none), kResultInvalidArgument);
    EXPECT_EQ(asserts.Records(),
        (std::vector<AssertionRecorder::Record> { { kDistributorSource, 31 }, { kDistributorSource, 70 }, { kDistributorSource, 143 } }));
}

TEST(SendNotificationToClient, HandsANewNotificationToOneReceiverWithNoSender)
{
    DeliveryLog log;
    RCPtr<RecordingClient> client = Make<RecordingClient>("A", &log);
    bool senderWasEmpty = false;
    client->mReaction = [&](const RCPtr<LNotificationDistributor>& from, const ConstRCPtr<LNotification>&) {
        senderWasEmpty = from.Get() == nullptr;
    };
    LNotificationDistributor::SendNotificationToClient(client, "NID_TEST_DIRECT");
    EXPECT_EQ(log.Entries(), (Lines { "A:NID_TEST_DIRECT" }));
    EXPECT_TRUE(senderWasEmpty);

    AssertionRecorder asserts;
    LNotificationDistributor::SendNotificationToClient(RCPtr<LNotificationReceiver>(), "NID_TEST_DIRECT");
    LNotificationDistributor::SendNotificationToClient(client, "");
    EXPECT_TRUE(asserts.Fired(kDistributorSource, 63));
    EXPECT_TRUE(asserts.Fired(kDistributorSource, 72));
    EXPECT_EQ(log.Entries().size(), 1u);
}

// One thread walks the clients again and again while another unregisters and re-registers them
// (latest-only ones among them, which every walk here skips): no walk serves a client twice.
TEST_F(DistributorTest, AWalkServesEachClientAtMostOnceWhileOthersReRegister)
{
    constexpr int kClients = 12;
    constexpr long kWalks = QZTest::StressRounds(4000);
    AssertionRecorder asserts;
    std::atomic<long> walk { -1 };
    std::atomic<int> servedTwice { 0 };
    std::vector<std::unique_ptr<std::atomic<long>>> lastWalk;
    std::vector<RCPtr<RecordingClient>> clients;
    std::vector<std::uint32_t> flags;
    for (int i = 0; i < kClients; ++i) {
        lastWalk.push_back(std::make_unique<std::atomic<long>>(-1));
        flags.push_back(i % 3 == 2 ? kNotificationFlagLatestOnly : 0u);
        RCPtr<RecordingClient> client = AddClient("C" + std::to_string(i), kId, flags.back());
        std::atomic<long>* last = lastWalk.back().get();
        client->mLog = nullptr;
        client->mReaction = [&, last](const RCPtr<LNotificationDistributor>&, const ConstRCPtr<LNotification>&) {
            const long now = walk.load();
            if (last->exchange(now) == now)
                ++servedTwice;
            std::this_thread::yield(); // widens the gap between two steps of the walk
        };
        clients.push_back(client);
    }

    std::atomic<bool> done { false };
    std::thread churn([&] {
        for (int k = 0; !done.load(); k = (k + 5) % kClients) {
            clients[k]->UnregisterForNotification(distributor, kId);
            clients[k]->RegisterForNotification(distributor, kId, flags[k]);
        }
    });
    for (long w = 0; w < kWalks; ++w) {
        walk = w;
        distributor->DistributeNotification(LNotification::Create(kId));
    }
    done = true;
    churn.join();

    EXPECT_EQ(servedTwice.load(), 0);
    EXPECT_EQ(distributor->GetRegisteredClientCount(), kClients);
    EXPECT_EQ(asserts.Count(), 0u) << QZTest::Describe(asserts.Records());
    for (RCPtr<RecordingClient>& client : clients)
        client->UnregisterAll();
}

// A delivery on another thread that reaches a client while the client's last outside holder is
// removing its registrations passes it by: it takes no reference that the removal's check of the
// client's references would still find, and the client goes with that last release.
TEST_F(DistributorTest, ADeliveryDuringAClientsLastReleasePassesTheClientBy)
{
    class RemovalHookClient : public RecordingClient
    {
    public:
        using RecordingClient::RecordingClient;
        QZRESULT RemoveContainedReferences() override
        {
            if (mDuringRemoval)
                mDuringRemoval();
            const QZRESULT result = LNotificationClient::RemoveContainedReferences();
            mRemoved = true;
            return result;
        }
        std::function<void()> mDuringRemoval;
        std::atomic<bool> mRemoved { false };
    };

    AssertionRecorder asserts;
    bool destroyed = false;
    auto* raw = new RemovalHookClient("A", &log);
    RCPtr<RemovalHookClient> client(raw);
    client->mDestroyed = &destroyed;
    ASSERT_NE(client->RegisterForNotification(distributor, kId), nullptr);

    // While the removal runs, another thread delivers; the removal goes on once that delivery
    // has either reached the client (and waits there until the removal is done) or ended.
    std::atomic<bool> reached { false };
    std::atomic<bool> walkEnded { false };
    std::thread deliverer;
    client->mReaction = [&](const RCPtr<LNotificationDistributor>&, const ConstRCPtr<LNotification>&) {
        reached = true;
        while (!raw->mRemoved.load())
            std::this_thread::yield();
    };
    client->mDuringRemoval = [&] {
        deliverer = std::thread([&] {
            Distribute();
            walkEnded = true;
        });
        while (!reached.load() && !walkEnded.load())
            std::this_thread::yield();
    };

    client = RCPtr<RemovalHookClient>();
    deliverer.join();

    EXPECT_FALSE(reached.load()) << "the delivery took a reference from the registration being removed";
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(asserts.Count(), 0u) << QZTest::Describe(asserts.Records());
    EXPECT_EQ(distributor->GetRegisteredClientCount(), 0);
}

namespace {

// A client whose outside holder is the test: its distributor's registration is its one contained
// reference, given back by its removal (unregistering everywhere).
class LetGoClient : public LNotificationClient
{
public:
    explicit LetGoClient(QZTest::LetGoRecord& record)
        : mRecord(record)
    {
    }
    ~LetGoClient() override { mRecord.OnDelete(); }
    NotificationHandlerResultCode ReceiveNotification(
        const RCPtr<LNotificationDistributor>&, const ConstRCPtr<LNotification>&) override
    {
        mRecord.OnCall();
        return 0;
    }
    QZRESULT RemoveContainedReferences() override
    {
        mRecord.OnRemoval();
        return LNotificationClient::RemoveContainedReferences();
    }

private:
    QZTest::LetGoRecord& mRecord;
};

struct LetGoDistribution
{
    RCPtr<LNotificationDistributor> distributor = Make<TestDistributor>();
    RCPtr<LNotification> notification = LNotification::Create(kId);
    // Registers and unregisters over and over on a thread of its own, as the message thread does
    // while pages come and go: the distributor's lock, then a pool's.
    RCPtr<RecordingClient> bystander = Make<RecordingClient>("bystander", nullptr);
};

} // namespace

// Clients are let go of while delivery threads keep distributing to them and another thread keeps
// registering at the same distributor: the client goes on the message thread, and its removal
// (which takes the distributor's lock, then the pool's) never runs on the delivery thread under a
// pool's lock, where it would wait for the registering thread and that thread for it.
TEST(DistributorLetGo, AClientLetGoOfDuringDeliveriesGoesOnTheMessageThread)
{
    AssertionRecorder asserts;
    auto distribution = std::make_shared<LetGoDistribution>();
    // Any thread may distribute: three do.
    const auto deliver = [](LetGoDistribution& shared) { shared.distributor->DistributeNotification(shared.notification); };
    const QZTest::LetGoOutcome outcome = QZTest::LetGoWhileDelivering<LetGoDistribution>(distribution,
        QZTest::StressRounds(50000),
        [](LetGoDistribution& shared, QZTest::LetGoRecord& record) {
            RCPtr<LetGoClient> client(new LetGoClient(record));
            client->RegisterForNotification(shared.distributor, kId);
            return RCPtr<LRefCountedObject>(client);
        },
        {deliver, deliver, deliver,
            [](LetGoDistribution& shared) {
                shared.bystander->RegisterForNotification(shared.distributor, kId);
                shared.bystander->UnregisterForNotification(shared.distributor, kId);
            }});

    EXPECT_EQ(outcome.hungInRound, -1) << outcome.Describe();
    EXPECT_EQ(outcome.removalsElsewhere, 0) << outcome.Describe();
    EXPECT_EQ(outcome.deletesElsewhere, 0) << outcome.Describe();
    if (outcome.hungInRound < 0) {
        EXPECT_EQ(asserts.Count(), 0u) << QZTest::Describe(asserts.Records());
        EXPECT_EQ(distribution->distributor->GetRegisteredClientCount(), 0);
    }
}

// The shutdown notice lets go of the clients after the distributor's lock: a client whose last
// outside holder let go meanwhile is removed there, and its removal may wait for a thread that
// registers at the same distributor.
TEST_F(DistributorTest, AClientLetGoOfDuringTheShutdownNoticeIsRemovedAfterTheLock)
{
    class WaitingClient : public RecordingClient
    {
    public:
        using RecordingClient::RecordingClient;
        QZRESULT UnregisterForNotification(const RCPtr<LNotificationDistributor>& from, const char* id) override
        {
            if (mDuringUnregistration)
                mDuringUnregistration();
            return LNotificationClient::UnregisterForNotification(from, id);
        }
        QZRESULT RemoveContainedReferences() override
        {
            if (mDuringRemoval)
                mDuringRemoval();
            return LNotificationClient::RemoveContainedReferences();
        }
        std::function<void()> mDuringUnregistration;
        std::function<void()> mDuringRemoval;
    };

    AssertionRecorder asserts;
    bool destroyed = false;
    RCPtr<WaitingClient> client(new WaitingClient("A", &log));
    client->mDestroyed = &destroyed;
    ASSERT_NE(client->RegisterForNotification(distributor, kId), nullptr);
    // A registration elsewhere is what its removal gives back.
    RCPtr<LNotificationDistributor> elsewhere = Make<TestDistributor>();
    ASSERT_NE(client->RegisterForNotification(elsewhere, kId), nullptr);
    RCPtr<RecordingClient> bystander = Make<RecordingClient>("B", &log);

    // The owner lets go (on its own thread) while the notice reaches the client.
    client->mDuringUnregistration = [&client] {
        std::thread([&client] { client = RCPtr<WaitingClient>(); }).join();
    };
    // The removal waits for a thread that registers at the distributor.
    std::unique_ptr<QZTest::CallOnAnotherThread> registering;
    bool registeredInTime = false;
    client->mDuringRemoval = [&] {
        registering = std::make_unique<QZTest::CallOnAnotherThread>(
            [&] { bystander->RegisterForNotification(distributor, kId); });
        registeredInTime = registering->ReturnedWithin(std::chrono::seconds(5));
    };

    distributor->NotifyClientsOfShutdown();
    ASSERT_NE(registering, nullptr) << "the client was not removed";
    registering.reset();

    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(registeredInTime) << "the removal ran under the distributor's lock";
    EXPECT_EQ(distributor->GetRegisteredClientCount(), 1);
    EXPECT_EQ(elsewhere->GetRegisteredClientCount(), 0);
    EXPECT_EQ(asserts.Count(), 0u) << QZTest::Describe(asserts.Records());
    bystander->UnregisterAll();
}

// A latest-only registration may hold the last reference to its latest notification (its queue
// discarded it or closed meanwhile), and a notification's last release lets go of its payload, any
// counted object whose removal may register or unregister at this distributor (its lock, then a
// pool's). Whether a newer post replaces it or the registration goes, the notification goes after
// the pool's lock and the distributor's.
TEST_F(DistributorTest, ALatestNotificationLetGoOfLastGoesAfterTheLocks)
{
    struct Case
    {
        const char* name;
        std::function<void(DistributorTest&, LNotificationDistributor::LNotificationClientPool&,
            RCPtr<RecordingClient>& latest)>
            letGo;
    };
    const std::vector<Case> cases = {
        {"replaced by a newer post",
            [](DistributorTest&, LNotificationDistributor::LNotificationClientPool& pool, RCPtr<RecordingClient>&) {
                pool.SetLatestNotification(LNotification::Create(kId));
            }},
        {"its registration removed",
            [](DistributorTest& t, LNotificationDistributor::LNotificationClientPool&, RCPtr<RecordingClient>& latest) {
                EXPECT_EQ(latest->UnregisterForNotification(t.distributor, kId), kResultOk);
            }},
        {"every registration of its client removed",
            [](DistributorTest&, LNotificationDistributor::LNotificationClientPool&, RCPtr<RecordingClient>& latest) {
                EXPECT_EQ(latest->UnregisterAll(), 1);
            }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        AssertionRecorder asserts;
        distributor = Make<TestDistributor>();
        RCPtr<RecordingClient> latest = AddClient("latest", kId, kNotificationFlagLatestOnly);
        RCPtr<RecordingClient> bystander = Make<RecordingClient>("bystander", &log);
        const RCPtr<LNotificationDistributor::LNotificationClientPool> pool
            = distributor->FindClientPool(InternNotificationId(kId));
        ASSERT_NE(pool.Get(), nullptr);

        // The payload's last release registers the bystander for the same id on another thread.
        std::unique_ptr<QZTest::CallOnAnotherThread> registering;
        bool registeredInTime = false;
        {
            RCPtr<QZTest::CountedProbe> payload(new QZTest::CountedProbe("payload"));
            payload->OnRelease([&](const QZTest::CountedProbe& probe) {
                if (probe.Count() != 1)
                    return;
                registering = std::make_unique<QZTest::CallOnAnotherThread>(
                    [&] { bystander->RegisterForNotification(distributor, kId); });
                registeredInTime = registering->ReturnedWithin(std::chrono::seconds(5));
            });
            pool->SetLatestNotification(LNotification::Create(kId, RCPtr<LRefCountedObject>(payload)));
        }
        ASSERT_EQ(registering, nullptr) << "the registration does not hold the latest notification";

        test.letGo(*this, *pool, latest);
        ASSERT_NE(registering, nullptr) << "the latest notification was not let go of";
        registering.reset();

        EXPECT_TRUE(registeredInTime) << "the latest notification went under a lock";
        EXPECT_EQ(asserts.Count(), 0u) << QZTest::Describe(asserts.Records());
        bystander->UnregisterAll();
        latest->UnregisterAll();
    }
}
