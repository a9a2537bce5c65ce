#include "QZFramework/Notification/NotificationClient.h"

#include "AssertionRecorder.h"
#include "StressRounds.h"
#include "NotificationTestClients.h"
#include "QZFramework/Notification/NotificationDistributor.h"

#include <gtest/gtest.h>

#include <atomic>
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
