#include "QZFramework/Notification/NotificationClient.h"

#include "AssertionRecorder.h"
#include "LetGoWhileDelivering.h"
#include "StressRounds.h"
#include "NotificationTestClients.h"
#include "QZFramework/Notification/NotificationDistributor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace QZ;
using QZTest::AssertionRecorder;
using QZTest::Make;
using QZTest::RecordingClient;
using QZTest::TestDistributor;

namespace {

constexpr const char* kClientSource = "QZFramework/Notification/NotificationClient";

class ClientTest : public ::testing::Test
{
protected:
    RCPtr<RecordingClient> client = Make<RecordingClient>("client", nullptr);
    RCPtr<LNotificationDistributor> first = Make<TestDistributor>();
    RCPtr<LNotificationDistributor> second = Make<TestDistributor>();
};

// An object of Base that counts its deletion.
template <class Base, class Count>
class DeletionCounted : public Base
{
public:
    explicit DeletionCounted(std::atomic<Count>& deleted)
        : mDeleted(deleted)
    {
    }
    ~DeletionCounted() override { mDeleted.fetch_add(1); }

private:
    std::atomic<Count>& mDeleted;
};

// A distributor that sends its shutdown notice as it goes.
using CountedDistributor = DeletionCounted<TestDistributor, int>;
using CountedClient = DeletionCounted<LNotificationClient, long>;

} // namespace

TEST_F(ClientTest, RegisteringTwiceCountsOnceAndListsTheDistributorOnce)
{
    std::string copy = "NID_TEST_ONE";
    const char* interned = client->RegisterForNotification(first, "NID_TEST_ONE");
    EXPECT_EQ(client->RegisterForNotification(first, copy.c_str(), kNotificationFlagLatestOnly), interned);
    EXPECT_EQ(interned, InternNotificationId("NID_TEST_ONE"));
    EXPECT_EQ(client->GetRegistrationCount(), 1);
    EXPECT_EQ(client->ContainedRefCount.Get(), 1);
    EXPECT_EQ(client->GetDistributorCount(), 1);
}

TEST_F(ClientTest, TheDistributorLeavesTheListWithItsLastRegistration)
{
    client->RegisterForNotification(first, "NID_TEST_ONE");
    client->RegisterForNotification(first, "NID_TEST_TWO");
    EXPECT_EQ(client->GetDistributorCount(), 1);

    EXPECT_EQ(client->UnregisterForNotification(first, "NID_TEST_ONE"), kResultOk);
    EXPECT_EQ(client->GetDistributorCount(), 1);
    EXPECT_EQ(client->UnregisterForNotification(first, "NID_TEST_ONE"), 1);
    EXPECT_EQ(client->UnregisterForNotification(first, "NID_TEST_NEVER"), 1);
    EXPECT_EQ(client->UnregisterForNotification(first, "NID_TEST_TWO"), kResultOk);
    EXPECT_EQ(client->GetDistributorCount(), 0);
    EXPECT_EQ(client->GetRegistrationCount(), 0);
    EXPECT_EQ(client->ContainedRefCount.Get(), 0);
}

TEST_F(ClientTest, UnregisteringWithoutRegistrationsChecksNothing)
{
    AssertionRecorder asserts;
    EXPECT_EQ(client->UnregisterForNotification(RCPtr<LNotificationDistributor>(), nullptr), 1);
    EXPECT_EQ(asserts.Count(), 0u);

    client->RegisterForNotification(first, "NID_TEST_ONE");
    EXPECT_EQ(client->UnregisterForNotification(RCPtr<LNotificationDistributor>(), "NID_TEST_ONE"),
        kResultInvalidArgument);
    EXPECT_EQ(client->UnregisterForNotification(first, nullptr), kResultInvalidArgument);
    EXPECT_EQ(
        asserts.Records(), (std::vector<AssertionRecorder::Record> { { kClientSource, 65 }, { kClientSource, 69 } }));
}

TEST_F(ClientTest, RegistrationsThatCannotBeMadeReturnNull)
{
    AssertionRecorder asserts;
    EXPECT_EQ(client->RegisterForNotification(RCPtr<LNotificationDistributor>(), "NID_TEST_ONE"), nullptr);
    EXPECT_TRUE(asserts.Fired(kClientSource, 24));
    EXPECT_EQ(client->RegisterForNotification(first, ""), nullptr);
    EXPECT_TRUE(asserts.Fired(kClientSource, 29));
    EXPECT_EQ(client->GetRegistrationCount(), 0);
}

TEST_F(ClientTest, UnregisterAllEndsEveryRegistration)
{
    client->RegisterForNotification(first, "NID_TEST_ONE");
    client->RegisterForNotification(first, "NID_TEST_TWO");
    client->RegisterForNotification(second, "NID_TEST_ONE");
    const std::int32_t contained = client->ContainedRefCount.Get();

    EXPECT_EQ(client->UnregisterAll(), 3);
    EXPECT_EQ(client->GetRegistrationCount(), 0);
    EXPECT_EQ(client->GetDistributorCount(), 0);
    EXPECT_EQ(client->ContainedRefCount.Get(), contained - 3);
    EXPECT_EQ(first->GetRegisteredClientCount(), 0);
    EXPECT_EQ(second->GetRegisteredClientCount(), 0);
    EXPECT_EQ(client->UnregisterAll(), 0);
}

TEST_F(ClientTest, AClientHeldOnlyByItsRegistrationsGoesWithItsLastOutsideHolder)
{
    bool destroyed = false;
    client->mDestroyed = &destroyed;
    client->RegisterForNotification(first, "NID_TEST_ONE");
    client->RegisterForNotification(second, "NID_TEST_TWO");

    client = RCPtr<RecordingClient>();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(first->GetRegisteredClientCount(), 0);
    EXPECT_EQ(second->GetRegisteredClientCount(), 0);
}

TEST(LNotificationClientDefault, IgnoresEveryNotification)
{
    RCPtr<LNotificationClient> client(new LNotificationClient());
    EXPECT_EQ(
        client->ReceiveNotification(RCPtr<LNotificationDistributor>(), LNotification::Create("NID_TEST_ONE")),
        0);
}

// A client may register in its own constructor, before its maker holds it: the registrations
// alone do not make the reference it registered with its last one, and its maker's release is.
TEST_F(ClientTest, AClientThatRegistersInItsConstructorLivesUntilItsMakerLetsGo)
{
    class SelfRegistering : public RecordingClient
    {
    public:
        SelfRegistering(const RCPtr<LNotificationDistributor>& first, const RCPtr<LNotificationDistributor>& second)
            : RecordingClient("self", nullptr)
        {
            RegisterForNotification(first, "NID_TEST_ONE");
            RegisterForNotification(second, "NID_TEST_ONE");
            RegisterForNotification(second, "NID_TEST_TWO");
        }
    };
    AssertionRecorder asserts;
    bool destroyed = false;
    RCPtr<SelfRegistering> made(new SelfRegistering(first, second));
    made->mDestroyed = &destroyed;
    EXPECT_EQ(made->GetRegistrationCount(), 3);
    EXPECT_EQ(made->RefCount.Get(), 4);
    EXPECT_EQ(made->ContainedRefCount.Get(), 3);

    made = RCPtr<SelfRegistering>();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(first->GetRegisteredClientCount(), 0);
    EXPECT_EQ(second->GetRegisteredClientCount(), 0);
    EXPECT_EQ(asserts.Count(), 0u) << QZTest::Describe(asserts.Records());
}

// Threads register and remove their own ids at one distributor while the test does the same with
// another id there: while the second thread holds its registration, the client still lists the
// distributor (so that UnregisterAll finds it), and nothing is miscounted at the end.
TEST_F(ClientTest, ARegistrationAndARemovalAtOneDistributorKeepItListed)
{
    constexpr long kRounds = QZTest::StressRounds(20000);
    AssertionRecorder asserts;
    std::atomic<bool> done { false };
    std::vector<std::thread> others;
    for (const char* id : { "NID_TEST_ONE", "NID_TEST_THREE", "NID_TEST_FOUR" })
        others.emplace_back([&, id] {
            while (!done.load()) {
                client->RegisterForNotification(first, id);
                client->UnregisterForNotification(first, id);
            }
        });
    int unlisted = 0;
    for (long r = 0; r < kRounds; ++r) {
        client->RegisterForNotification(first, "NID_TEST_TWO");
        for (int look = 0; look < 4; ++look)
            unlisted += client->GetDistributorCount() == 1 ? 0 : 1;
        client->UnregisterForNotification(first, "NID_TEST_TWO");
    }
    done = true;
    for (std::thread& other : others)
        other.join();

    EXPECT_EQ(unlisted, 0) << "the distributor left the list while a registration there remained";
    EXPECT_EQ(client->GetRegistrationCount(), 0);
    EXPECT_EQ(client->GetDistributorCount(), 0);
    EXPECT_EQ(client->ContainedRefCount.Get(), 0);
    EXPECT_EQ(first->GetRegisteredClientCount(), 0);
    EXPECT_EQ(asserts.Count(), 0u) << QZTest::Describe(asserts.Records());
}

namespace {

// Worker threads that each let go of one object per round at the moment the test's own thread
// lets go of its own: each waits for the round's number and lets go as soon as it sees it. The
// state is shared with the workers, so that a worker stuck in a removal can be left behind with
// everything it may touch.
class LetGoTogether
{
public:
    explicit LetGoTogether(int workers)
        : mShared(std::make_shared<Shared>(workers))
    {
        for (int i = 0; i < workers; ++i)
            mThreads.emplace_back([shared = mShared, i] { shared->Work(i); });
    }
    ~LetGoTogether()
    {
        mShared->stop.store(true);
        for (std::thread& thread : mThreads) {
            if (mHung)
                thread.detach();
            else
                thread.join();
        }
    }
    LetGoTogether(const LetGoTogether&) = delete;
    LetGoTogether& operator=(const LetGoTogether&) = delete;

    // The object worker lets go of in the next round.
    void Hand(int worker, RCPtr<LRefCountedObject> object) { mShared->objects[worker] = std::move(object); }

    // Starts the round, lets go of own here and waits for every worker to have let go of its
    // object; false when one has not within limit (it is left behind when this goes).
    bool LetGo(RCPtr<LRefCountedObject>& own, std::chrono::seconds limit)
    {
        const long round = mShared->started.load() + 1;
        const long finished = round * static_cast<long>(mThreads.size());
        mShared->started.store(round);
        own = RCPtr<LRefCountedObject>();
        const auto done = [this, finished] { return mShared->finished.load() == finished; };
        mHung = !QZTest::LetGoWaitUntil(done, std::chrono::steady_clock::now() + limit);
        return !mHung;
    }

private:
    struct Shared
    {
        explicit Shared(int workers)
            : objects(static_cast<size_t>(workers))
        {
        }

        // Spins (yielding) without sleeping between rounds, so that it lets go within
        // nanoseconds of the test's thread.
        void Work(int worker)
        {
            for (long done = 0; !stop.load();) {
                if (started.load() == done) {
                    std::this_thread::yield();
                    continue;
                }
                objects[static_cast<size_t>(worker)] = RCPtr<LRefCountedObject>();
                ++done;
                finished.fetch_add(1);
            }
        }

        std::vector<RCPtr<LRefCountedObject>> objects;
        std::atomic<long> started { 0 };
        std::atomic<long> finished { 0 };
        std::atomic<bool> stop { false };
    };

    std::shared_ptr<Shared> mShared;
    std::vector<std::thread> mThreads;
    bool mHung = false;
};

} // namespace

// A client's last outside holder lets go of it on one thread while a distributor it is registered
// at sends its shutdown notice and goes on another. Whichever side removes a registration, each is
// removed once: no assertion (a contained count lowered twice, a reference found by a removal), no
// distributor used after it went (the sanitizers), both objects and the client's registration
// elsewhere gone at the end of every round.
TEST(ClientRemovalRace, AClientLetGoOfWhileADistributorItIsAtShutsDownIsRemovedOnce)
{
    constexpr long kRounds = QZTest::StressRounds(20000);
    const auto budget = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    AssertionRecorder asserts;
    std::atomic<int> distributorsDeleted { 0 };
    RCPtr<LNotificationDistributor> elsewhere = Make<TestDistributor>();
    // The client's holder lets go on a thread of its own.
    auto letGo = std::make_unique<LetGoTogether>(1);

    long rounds = 0;
    long hungInRound = -1;
    long clientsLeft = 0;
    for (; rounds < kRounds && std::chrono::steady_clock::now() < budget; ++rounds) {
        bool clientDeleted = false;
        RCPtr<LNotificationDistributor> distributor(new CountedDistributor(distributorsDeleted));
        RCPtr<RecordingClient> client = Make<RecordingClient>("client", nullptr);
        client->mDestroyed = &clientDeleted;
        for (const char* id : { "NID_TEST_ONE", "NID_TEST_TWO", "NID_TEST_THREE" })
            client->RegisterForNotification(distributor, id);
        client->RegisterForNotification(elsewhere, "NID_TEST_ONE");
        letGo->Hand(0, RCPtr<LRefCountedObject>(client));
        client = RCPtr<RecordingClient>();
        RCPtr<LRefCountedObject> own(distributor);
        distributor = RCPtr<LNotificationDistributor>();

        if (!letGo->LetGo(own, std::chrono::seconds(20))) {
            hungInRound = rounds;
            break;
        }
        clientsLeft += clientDeleted ? 0 : 1;
    }
    if (hungInRound >= 0) // the holder is stuck in a removal: what it may touch stays alive
        new RCPtr<LNotificationDistributor>(elsewhere);
    letGo.reset();

    EXPECT_EQ(hungInRound, -1) << "after " << rounds << " rounds";
    EXPECT_EQ(asserts.Count(), 0u) << "in " << rounds << " rounds: " << QZTest::Describe(asserts.Records());
    EXPECT_EQ(distributorsDeleted.load(), rounds);
    EXPECT_EQ(clientsLeft, 0);
    EXPECT_EQ(elsewhere->GetRegisteredClientCount(), 0);
}

namespace {

class ClientRemovalRaceAtGoingDistributors : public ::testing::TestWithParam<int>
{
};

} // namespace

// A client registered only at distributors that send their shutdown notices as they go, let go of
// at the same moment as they go, each on a thread of its own (the test's thread lets go of the
// first distributor). A notice may take out the client's last registration just after the client's
// last release has begun; that release still finds the reference handed back to it. In every round
// the client and the distributors are deleted, once, with no assertion.
TEST_P(ClientRemovalRaceAtGoingDistributors, AClientRegisteredOnlyThereIsDeletedOnce)
{
    const int distributors = GetParam();
    constexpr long kRounds = QZTest::StressRounds(3000000);
    const auto budget = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    AssertionRecorder asserts;
    struct Deletions
    {
        std::atomic<long> clients { 0 };
        std::atomic<int> distributors { 0 };
    };
    auto deleted = std::make_shared<Deletions>();
    auto letGo = std::make_unique<LetGoTogether>(distributors);

    long rounds = 0;
    bool hung = false;
    for (; rounds < kRounds && std::chrono::steady_clock::now() < budget; ++rounds) {
        RCPtr<LNotificationClient> client(new CountedClient(deleted->clients));
        RCPtr<LRefCountedObject> own;
        for (int i = 0; i < distributors; ++i) {
            RCPtr<LNotificationDistributor> distributor(new CountedDistributor(deleted->distributors));
            client->RegisterForNotification(distributor, "NID_TEST_ONE");
            if (i == 0)
                own = RCPtr<LRefCountedObject>(distributor);
            else
                letGo->Hand(i - 1, RCPtr<LRefCountedObject>(distributor));
        }
        letGo->Hand(distributors - 1, RCPtr<LRefCountedObject>(client));
        client = RCPtr<LNotificationClient>();
        if (!letGo->LetGo(own, std::chrono::seconds(20))) {
            hung = true;
            break;
        }
    }
    if (hung) // a stuck worker's objects may still count their deletions
        new std::shared_ptr<Deletions>(deleted);
    letGo.reset();

    EXPECT_FALSE(hung) << "a removal hung after " << rounds << " rounds";
    EXPECT_EQ(asserts.Count(), 0u) << "in " << rounds << " rounds: " << QZTest::Describe(asserts.Records());
    EXPECT_EQ(rounds - deleted->clients.load(), 0) << "clients never deleted in " << rounds << " rounds";
    EXPECT_EQ(deleted->distributors.load(), rounds * distributors);
}

INSTANTIATE_TEST_SUITE_P(, ClientRemovalRaceAtGoingDistributors, ::testing::Values(1, 2),
    [](const ::testing::TestParamInfo<int>& info) {
        return info.param == 1 ? std::string("OneDistributor") : std::string("TwoDistributorsOnTwoThreads");
    });
