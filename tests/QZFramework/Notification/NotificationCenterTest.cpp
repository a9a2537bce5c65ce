/*
 * Tests for the notification queue and the center manager, run as gtest fixtures. QueueTest gives
 * each test a fresh queue with one TestDistributor attached, registers RecordingClients at that
 * distributor, posts notifications and then checks the shared DeliveryLog after each
 * DeliverQueuedNotifications call. The queue is closed when the fixture goes. CenterTest releases
 * the manager singleton before and after each test, so centers made through GetCenter never carry
 * over from one test to the next. The expectations cover delivery order, idle delivery,
 * latest-only coalescing, closing, refused posts and the counts that nested drains return, plus
 * threaded checks of posting order and of creating one shared center.
 */
#include "QZFramework/Notification/NotificationCenter.h"

#include "AssertionRecorder.h"
#include "NotificationTestClients.h"
#include "QZFramework/Notification/NotificationClient.h"
#include "QZFramework/Notification/NotificationIds.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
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

// Source name that AssertionRecorder stores for assertions raised by the notification center code.
// The tests compare it with what Records and Fired report.
constexpr const char* kCenterSource = "QZFramework/Notification/NotificationCenter";
using Lines = std::vector<std::string>;
using Name = StringT<char, unsigned short>;

// A queue with a distributor of its own attached, as a root window or the status bar has.
class QueueTest : public ::testing::Test
{
protected:
    // The distributor is attached before any test posts, because a queue without one refuses posts
    // and a second attach fails.
    QueueTest() { queue->AttachDistributor(distributor); }
    // Teardown closes the queue, which discards whatever a test left queued.
    // ClosingDiscardsWhatWaitsAndRefusesLaterPosts has already closed the queue by this point, so
    // a second close has to be tolerated.
    ~QueueTest() override { queue->CloseQueue(); }

    // Makes a client that writes to the fixture's log under name and registers it for one id at
    // the fixture's distributor. Further ids are registered on the returned client. Passing
    // kNotificationFlagLatestOnly as flags limits that registration to the newest queued copy.
    RCPtr<RecordingClient> AddClient(const std::string& name, const char* id, std::uint32_t flags = 0)
    {
        RCPtr<RecordingClient> client = Make<RecordingClient>(name, &log);
        client->RegisterForNotification(distributor, id, flags);
        return client;
    }

    // Each RecordingClient built with &log appends "name:ID" entries here in the order they are
    // delivered, for example "c:NID_TEST_A".
    DeliveryLog log;
    // Members are built before the constructor body attaches them. The queue is declared last, so
    // it is released first, after the destructor body has closed it.
    RCPtr<LNotificationDistributor> distributor = Make<TestDistributor>();
    RCPtr<LNotificationQueue> queue = Make<LNotificationQueue>();
};

// Every center test starts and ends without a center manager.
class CenterTest : public ::testing::Test
{
protected:
    // Releasing here drops any manager an earlier test left behind, so the first GetInstance makes
    // a manager with no centers. Releasing again in teardown shuts down the centers this test
    // made.
    CenterTest() { LNotificationCenterManager::ReleaseInstance(); }
    ~CenterTest() override { LNotificationCenterManager::ReleaseInstance(); }

    // GetCenter makes the named center on the first request and returns the same object
    // afterwards. The lookup is exact, so names that differ only in case give different centers.
    static RCPtr<LNotificationCenter> Center(const char* name)
    {
        return LNotificationCenterManager::GetInstance()->GetCenter(Name(name));
    }

    DeliveryLog log;
};

} // namespace

TEST_F(QueueTest, DeliversOldestFirstThenIdleWhenAsked)
{
    RCPtr<RecordingClient> client = AddClient("c", "NID_TEST_A");
    client->RegisterForNotification(distributor, "NID_TEST_B");
    client->RegisterForNotification(distributor, "NID_TEST_C");
    client->RegisterForNotification(distributor, NID_IDLE);

    // Posting only queues: nothing reaches the client until a drain runs.
    for (const char* id : { "NID_TEST_A", "NID_TEST_B", "NID_TEST_C" })
        EXPECT_EQ(queue->PostNewNotification(id), kResultOk);
    EXPECT_TRUE(log.Entries().empty());

    // With true, the drain delivers NID_IDLE after the three queued ids. It returns 0 because
    // nothing is left waiting.
    EXPECT_EQ(queue->DeliverQueuedNotifications(true), 0);
    EXPECT_EQ(log.Entries(), (Lines { "c:NID_TEST_A", "c:NID_TEST_B", "c:NID_TEST_C", "c:NID_IDLE" }));

    log.Clear();
    // Draining an empty queue with false delivers nothing at all, not even idle.
    EXPECT_EQ(queue->DeliverQueuedNotifications(false), 0);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(QueueTest, ANotificationIsQueuedOnceUntilItHasBeenDelivered)
{
    RCPtr<RecordingClient> client = AddClient("c", "NID_TEST_A");
    RCPtr<LNotification> notification = LNotification::Create("NID_TEST_A");
    // While a notification is posted it is locked, and changes to its id or payload fail until it
    // has been delivered.
    EXPECT_EQ(queue->PostNotification(notification), kResultOk);
    EXPECT_TRUE(notification->IsPosted());
    EXPECT_EQ(notification->SetId("NID_TEST_B"), kResultFailed);
    EXPECT_EQ(notification->SetPayload(RCPtr<LRefCountedObject>(new QZTest::CountedProbe("payload"))),
        kResultFailed);
    {
        AssertionRecorder asserts;
        // Posting the same object again while it is queued is refused, and so is posting null.
        // Each refusal raises one assertion.
        EXPECT_EQ(queue->PostNotification(notification), kResultInvalidArgument);
        EXPECT_EQ(queue->PostNotification(RCPtr<LNotification>()), kResultInvalidArgument);
        EXPECT_EQ(
            asserts.Records(), (std::vector<AssertionRecorder::Record> { { kCenterSource, 87 }, { kCenterSource, 87 } }));
    }

    // Delivery clears the posted mark, so the same object can be posted and delivered a second
    // time.
    queue->DeliverQueuedNotifications(false);
    EXPECT_EQ(client->mReceived.load(), 1);
    EXPECT_FALSE(notification->IsPosted());
    EXPECT_EQ(queue->PostNotification(notification), kResultOk);
    queue->DeliverQueuedNotifications(false);
    EXPECT_EQ(client->mReceived.load(), 2);
}

TEST_F(QueueTest, WhatHandlersPostWaitsForTheNextDrain)
{
    RCPtr<RecordingClient> client = AddClient("c", "NID_TEST_A");
    client->RegisterForNotification(distributor, "NID_TEST_B");
    // The handler posts B during the drain. B is not delivered in that drain, so the drain returns
    // 1 for B, which is still waiting.
    client->mReaction = [&](const RCPtr<LNotificationDistributor>&, const ConstRCPtr<LNotification>& n) {
        if (n->GetId() == InternNotificationId("NID_TEST_A"))
            queue->PostNewNotification("NID_TEST_B");
    };
    queue->PostNewNotification("NID_TEST_A");
    EXPECT_EQ(queue->DeliverQueuedNotifications(false), 1);
    EXPECT_EQ(log.Entries(), (Lines { "c:NID_TEST_A" }));
    // The next drain delivers B, finds nothing more, and returns 0.
    EXPECT_EQ(queue->DeliverQueuedNotifications(false), 0);
    EXPECT_EQ(log.Entries(), (Lines { "c:NID_TEST_A", "c:NID_TEST_B" }));
}

TEST_F(QueueTest, ADrainNestedInAHandlerDeliversOnlyIdle)
{
    RCPtr<RecordingClient> client = AddClient("c", "NID_TEST_A");
    client->RegisterForNotification(distributor, NID_IDLE);
    // nested stops the handler from draining again when the second A arrives.
    bool nested = false;
    client->mReaction = [&](const RCPtr<LNotificationDistributor>&, const ConstRCPtr<LNotification>& n) {
        if (!nested && n->GetId() == InternNotificationId("NID_TEST_A")) {
            nested = true;
            // The nested drain delivers only NID_IDLE. The second A is already held by the outer
            // drain, which delivers it after this handler returns, giving A, IDLE, A in the log.
            queue->DeliverQueuedNotifications(true);
        }
    };
    queue->PostNewNotification("NID_TEST_A");
    queue->PostNewNotification("NID_TEST_A");
    queue->DeliverQueuedNotifications(false);
    EXPECT_EQ(log.Entries(), (Lines { "c:NID_TEST_A", "c:NID_IDLE", "c:NID_TEST_A" }));
}

// A drain takes its notifications out a batch at a time; a drain nested in a handler still counts
// those the outer drain holds as waiting.
TEST_F(QueueTest, ADrainNestedInAHandlerReportsWhatTheOuterDrainStillHolds)
{
    RCPtr<RecordingClient> client = AddClient("c", NID_IDLE);
    std::map<int, std::int32_t> nestedResults;
    client->mReaction = [&](const RCPtr<LNotificationDistributor>&, const ConstRCPtr<LNotification>& n) {
        if (n->GetId() != InternNotificationId("NID_TEST_A"))
            return;
        const int number = QZTest::PayloadNumber(n);
        // Trace of the nested drains. At the third A, the outer drain still holds the fourth, so
        // the nested drain delivers idle and returns 1. At the fourth A nothing remains, so the
        // nested drain delivers idle and returns 0.
        if (number == 3 || number == 4)
            nestedResults[number] = queue->DeliverQueuedNotifications(true);
    };
    client->RegisterForNotification(distributor, "NID_TEST_A");
    for (int number : { 1, 2, 3, 4 })
        queue->PostNewNotification("NID_TEST_A", QZTest::NumberedPayload(number));

    EXPECT_EQ(queue->DeliverQueuedNotifications(false), 0);
    EXPECT_EQ(nestedResults, (std::map<int, std::int32_t> { { 3, 1 }, { 4, 0 } }));
    EXPECT_EQ(log.Entries(),
        (Lines { "c:NID_TEST_A", "c:NID_TEST_A", "c:NID_TEST_A", "c:NID_IDLE", "c:NID_TEST_A", "c:NID_IDLE" }));
    // The outer drain leaves nothing queued.
    EXPECT_EQ(queue->GetQueuedCount(), 0);
}

TEST_F(QueueTest, ALatestOnlyClientGetsOnlyTheNewestQueuedCopy)
{
    // latest gets only the newest of the copies queued together, while plain gets every copy.
    RCPtr<RecordingClient> latest = AddClient("latest", "NID_TEST_STATUS", kNotificationFlagLatestOnly);
    RCPtr<RecordingClient> plain = AddClient("plain", "NID_TEST_STATUS");
    std::vector<int> latestValues;
    latest->mReaction = [&](const RCPtr<LNotificationDistributor>&, const ConstRCPtr<LNotification>& n) {
        latestValues.push_back(QZTest::PayloadNumber(n));
    };
    for (int value : { 1, 2, 3 })
        queue->PostNewNotification("NID_TEST_STATUS", QZTest::NumberedPayload(value));

    // One drain over the three queued STATUS copies: plain sees 1, 2 and 3, and latest sees only
    // 3.
    queue->DeliverQueuedNotifications(false);
    EXPECT_EQ(plain->mReceived.load(), 3);
    EXPECT_EQ(latestValues, (std::vector<int> { 3 }));
}

TEST_F(QueueTest, ClosingDiscardsWhatWaitsAndRefusesLaterPosts)
{
    QZTest::ProbeJournal journal;
    RCPtr<LNotification> kept = LNotification::Create("NID_TEST_A");
    // The test keeps its own reference to kept so that the posted mark can be checked after close.
    // The second notification's payload is held only through the queue.
    queue->PostNotification(kept);
    queue->PostNewNotification("NID_TEST_B", QZTest::NumberedPayload(1, &journal));
    // The receiver is taken before close, because after close GetPostingReceiver returns null.
    RCPtr<LNotificationQueue::LPostingReceiver> receiver = queue->GetPostingReceiver();

    // Close releases both queued notifications. kept loses its posted mark, and the payload
    // numbered 1 is deleted, as the journal records.
    queue->CloseQueue();
    EXPECT_FALSE(kept->IsPosted());
    EXPECT_TRUE(QZTest::WasDeleted(journal, "1"));
    EXPECT_EQ(queue->GetQueuedCount(), 0);
    EXPECT_EQ(queue->PostNewNotification("NID_TEST_A"), kResultFailed);
    EXPECT_FALSE(queue->GetPostingReceiver());

    // After close, attaching a distributor fails, and a hand-over to the receiver taken earlier
    // raises an assertion. That makes one recorded assertion for each.
    AssertionRecorder asserts;
    EXPECT_EQ(queue->AttachDistributor(distributor), kResultFailed);
    receiver->ReceiveNotification(RCPtr<LNotificationDistributor>(), kept);
    EXPECT_EQ(
        asserts.Records(), (std::vector<AssertionRecorder::Record> { { kCenterSource, 55 }, { kCenterSource, 67 } }));
}

TEST(LNotificationQueue, RefusesPostsWithoutADistributorAndASecondDistributor)
{
    RCPtr<LNotificationQueue> queue = Make<LNotificationQueue>();
    RCPtr<LNotification> notification = LNotification::Create("NID_TEST_A");
    // A queue without a distributor refuses the post and leaves the notification unposted.
    EXPECT_EQ(queue->PostNotification(notification), kResultFailed);
    EXPECT_FALSE(notification->IsPosted());

    // The refused notification that PostNewNotification made goes back to the pool.
    LNotification::SetRecyclingEnabled(true);
    EXPECT_EQ(queue->PostNewNotification("NID_TEST_A"), kResultFailed);
    EXPECT_EQ(LNotification::GetRecyclePoolCount(), 1);
    LNotification::SetRecyclingEnabled(false);

    RCPtr<LNotificationDistributor> distributor = Make<TestDistributor>();
    EXPECT_EQ(queue->AttachDistributor(distributor), kResultOk);
    AssertionRecorder asserts;
    // A queue takes only one distributor, so a second attach fails and raises an assertion.
    EXPECT_EQ(queue->AttachDistributor(Make<TestDistributor>()), kResultFailed);
    EXPECT_TRUE(asserts.Fired(kCenterSource, 55));
    EXPECT_EQ(queue->DeliverQueuedNotifications(false), 0);
    queue->CloseQueue();
}

TEST_F(QueueTest, ThePostingReceiverTurnsAHandOverIntoAPost)
{
    RCPtr<RecordingClient> client = AddClient("c", "NID_TEST_A");
    RCPtr<LRefCountedObject> payload(new QZTest::CountedProbe("payload"));
    // Sending to the posting receiver queues the notification instead of delivering it: the client
    // has seen nothing yet and one notification waits.
    LNotificationDistributor::SendNotificationToClient(queue->GetPostingReceiver(), "NID_TEST_A", payload);
    EXPECT_EQ(client->mReceived.load(), 0);
    EXPECT_EQ(queue->GetQueuedCount(), 1);

    const LRefCountedObject* delivered = nullptr;
    client->mReaction = [&](const RCPtr<LNotificationDistributor>&, const ConstRCPtr<LNotification>& n) {
        delivered = n->GetPayload().Get();
    };
    queue->DeliverQueuedNotifications(false);
    // The payload reaches the handler as the same object, compared by address.
    EXPECT_EQ(delivered, payload.Get());
}

TEST_F(QueueTest, ManyThreadsPostWhileOneDrainsInPostingOrder)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 2000;
    // lastSeen holds, for each posting thread, the highest sequence delivered so far. Handlers run
    // inside the drains on this test's thread, so only that thread writes it.
    std::vector<int> lastSeen(kThreads, -1);
    std::atomic<int> outOfOrder { 0 };
    std::atomic<int> delivered { 0 };
    RCPtr<RecordingClient> plain = Make<RecordingClient>("plain", nullptr);
    plain->mReaction = [&](const RCPtr<LNotificationDistributor>&, const ConstRCPtr<LNotification>& n) {
        const int number = QZTest::PayloadNumber(n);
        // Each payload number encodes the posting thread and its sequence. For example, 4003 with
        // kPerThread 2000 gives thread 2 and sequence 3.
        const int thread = number / kPerThread;
        const int sequence = number % kPerThread;
        // A sequence no higher than the last one seen from the same thread means delivery broke
        // that thread's posting order.
        if (sequence <= lastSeen[thread])
            ++outOfOrder;
        lastSeen[thread] = sequence;
        ++delivered;
    };
    plain->RegisterForNotification(distributor, "NID_TEST_WORK");
    RCPtr<RecordingClient> latest = Make<RecordingClient>("latest", nullptr);
    // The latest-only client runs under contention. It may receive anything from one copy to all
    // of them, depending on how the posts fell into the drains.
    latest->RegisterForNotification(distributor, "NID_TEST_WORK", kNotificationFlagLatestOnly);

    LNotification::SetRecyclingEnabled(true);
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([this, t] {
            for (int i = 0; i < kPerThread; ++i) {
                RCPtr<LRefCountedObject> payload = QZTest::NumberedPayload(t * kPerThread + i);
                EXPECT_EQ(queue->PostNewNotification("NID_TEST_WORK", payload), kResultOk);
            }
        });
    }
    // This thread keeps draining, interleaved with the posting threads, until every post has been
    // delivered. yield gives the posters time to run.
    while (delivered.load() < kThreads * kPerThread) {
        queue->DeliverQueuedNotifications(true);
        std::this_thread::yield();
    }
    for (std::thread& poster : posters)
        poster.join();
    LNotification::SetRecyclingEnabled(false);

    EXPECT_EQ(outOfOrder.load(), 0);
    EXPECT_EQ(delivered.load(), kThreads * kPerThread);
    EXPECT_GE(latest->mReceived.load(), 1);
    EXPECT_LE(latest->mReceived.load(), kThreads * kPerThread);
    EXPECT_EQ(queue->GetQueuedCount(), 0);
}

TEST_F(CenterTest, CentersAreFoundByExactName)
{
    const RCPtr<LNotificationCenterManager>& manager = LNotificationCenterManager::GetInstance();
    // FindCenter does not create centers: before any GetCenter call the manager has none.
    EXPECT_FALSE(manager->FindCenter(Name("application")));
    EXPECT_EQ(manager->GetCenterCount(), 0);

    RCPtr<LNotificationCenter> application = Center("application");
    ASSERT_TRUE(application);
    EXPECT_EQ(Center("application").Get(), application.Get());
    // GetApplicationCenterName names the same center as "application".
    EXPECT_EQ(manager->FindCenter(GetApplicationCenterName()).Get(), application.Get());
    EXPECT_NE(Center("Application").Get(), application.Get());
    // There are two centers, "application" and "Application", because the lookup is case
    // sensitive.
    EXPECT_EQ(manager->GetCenterCount(), 2);

    AssertionRecorder asserts;
    // An empty name makes no center. GetCenter returns null and asserts, and the count stays at 2.
    EXPECT_FALSE(manager->GetCenter(Name("")));
    EXPECT_TRUE(asserts.Fired(kCenterSource, 153));
    EXPECT_EQ(manager->GetCenterCount(), 2);
}

TEST_F(CenterTest, PostedNotificationsArriveAtTheNextDrainLastCenterFirst)
{
    RCPtr<RecordingClient> client = Make<RecordingClient>("c", &log);
    RCPtr<LNotificationCenter> a = Center("a");
    RCPtr<LNotificationCenter> b = Center("b");
    for (const RCPtr<LNotificationCenter>& center : { a, b }) {
        client->RegisterForNotification(center, NID_IDLE);
        client->RegisterForNotification(center, "NID_TEST_A");
    }
    // RecordingClient logs its own entry before running this reaction, so each "from" line follows
    // the delivery it describes.
    client->mReaction = [&](const RCPtr<LNotificationDistributor>& from, const ConstRCPtr<LNotification>&) {
        log.Add(from.Get() == RCPtr<LNotificationDistributor>(a).Get() ? "from a" : "from b");
    };

    // A post may name its center or pass the center object itself. Either way it only queues.
    EXPECT_EQ(LNotificationClient::PostNotification("NID_TEST_A", RCPtr<LRefCountedObject>(), Name("a")),
        kResultOk);
    EXPECT_EQ(LNotificationClient::PostNotification("NID_TEST_A", RCPtr<LRefCountedObject>(), b), kResultOk);
    EXPECT_TRUE(log.Entries().empty());

    // DeliverAll drains b, which was made last, before a. Each center delivers its queued A and
    // then its idle, and the call returns 0 because nothing is left.
    EXPECT_EQ(LNotificationCenterManager::GetInstance()->DeliverAll(true), 0);
    EXPECT_EQ(log.Entries(),
        (Lines { "c:NID_TEST_A", "from b", "c:NID_IDLE", "from b", "c:NID_TEST_A", "from a", "c:NID_IDLE",
            "from a" }));
}

TEST_F(CenterTest, DeliverAllReportsWhatHandlersPosted)
{
    // "other" is made last, so it is drained before the handler on "application" posts to it.
    RCPtr<RecordingClient> client = Make<RecordingClient>("c", &log);
    client->RegisterForNotificationFromCenter(Name("application"), "NID_TEST_A");
    Center("other");
    client->mReaction = [](const RCPtr<LNotificationDistributor>&, const ConstRCPtr<LNotification>&) {
        LNotificationClient::PostNotification("NID_TEST_B", RCPtr<LRefCountedObject>(), Name("other"));
    };
    // The empty name posts to the application center.
    LNotificationClient::PostNotification("NID_TEST_A", RCPtr<LRefCountedObject>(), Name(""));
    // The first DeliverAll returns 1, because the B posted to "other" is still waiting: other was
    // drained before the handler ran. The second DeliverAll delivers B and returns 0.
    EXPECT_EQ(LNotificationCenterManager::GetInstance()->DeliverAll(false), 1);
    EXPECT_EQ(LNotificationCenterManager::GetInstance()->DeliverAll(false), 0);
}

TEST_F(CenterTest, PostingNamesTheApplicationCenterByDefault)
{
    RCPtr<RecordingClient> client = Make<RecordingClient>("c", &log);
    // Registering by center name makes that center, which is why exactly one center exists below.
    EXPECT_NE(
        client->RegisterForNotificationFromCenter(GetApplicationCenterName(), NID_APP_EXIT_REQ), nullptr);
    EXPECT_EQ(
        LNotificationClient::PostNotification(LNotification::Create(NID_APP_EXIT_REQ), Name("")), kResultOk);

    AssertionRecorder asserts;
    // An empty id and a null center are both refused as invalid arguments, and neither one makes a
    // center.
    EXPECT_EQ(LNotificationClient::PostNotification("", RCPtr<LRefCountedObject>(), Name("")),
        kResultInvalidArgument);
    EXPECT_EQ(
        LNotificationClient::PostNotification(LNotification::Create(NID_IDLE), RCPtr<LNotificationCenter>()),
        kResultInvalidArgument);
    EXPECT_EQ(LNotificationCenterManager::GetInstance()->GetCenterCount(), 1);

    LNotificationCenterManager::GetInstance()->DeliverAll(false);
    EXPECT_EQ(log.Entries(), (Lines { "c:NID_APP_EXIT_REQ" }));
    EXPECT_EQ(client->UnregisterForNotificationFromCenter(Name("application"), NID_APP_EXIT_REQ), kResultOk);
    // Unregistering at a center name that was never made returns 1, the result for an
    // unregistration that matched nothing.
    EXPECT_EQ(client->UnregisterForNotificationFromCenter(Name("nowhere"), NID_APP_EXIT_REQ), 1);
}

TEST_F(CenterTest, ReleasingTheManagerShutsEveryCenterDown)
{
    QZTest::ProbeJournal journal;
    RCPtr<RecordingClient> client = Make<RecordingClient>("c", &log);
    client->RegisterForNotificationFromCenter(Name("application"), "NID_TEST_A");
    client->RegisterForNotificationFromCenter(Name("other"), "NID_TEST_A");
    LNotificationClient::PostNotification(
        "NID_TEST_A", QZTest::NumberedPayload(1, &journal), Name("application"));

    // Releasing the manager shuts down both centers. The client loses every registration and
    // distributor, and the queued payload is deleted. Nothing is delivered on the way.
    LNotificationCenterManager::ReleaseInstance();
    EXPECT_EQ(client->GetRegistrationCount(), 0);
    EXPECT_EQ(client->GetDistributorCount(), 0);
    EXPECT_TRUE(QZTest::WasDeleted(journal, "1"));
    EXPECT_TRUE(log.Entries().empty());

    // A new manager starts without centers.
    EXPECT_EQ(LNotificationCenterManager::GetInstance()->GetCenterCount(), 0);
}

TEST_F(CenterTest, ThreadsAskingForTheSameNewCenterGetOne)
{
    constexpr int kThreads = 4;
    // Each of the 4 threads asks 50 times, and slot t*50+i keeps thread t's i-th answer, so no two
    // threads write the same element.
    std::vector<LNotificationCenter*> seen(kThreads * 50);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&seen, t] {
            for (int i = 0; i < 50; ++i)
                seen[t * 50 + i] = LNotificationCenterManager::GetInstance()->GetCenter(Name("shared")).Get();
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Every answer is the same center, and only one center was made, even though the threads raced
    // to create it.
    for (LNotificationCenter* center : seen)
        EXPECT_EQ(center, seen[0]);
    EXPECT_EQ(LNotificationCenterManager::GetInstance()->GetCenterCount(), 1);
}
