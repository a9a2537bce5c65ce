/*
 * Tests LNotificationHandler<Owner>, the table on an owner client that binds a (sender, id) pair
 * to one of the owner's member functions. Tests reach the table in three ways: by calling
 * HandleNotification on it, through the owner's ReceiveNotification, or by letting a distributor
 * deliver. Each handler writes a line to the shared DeliveryLog, so a test checks which function
 * ran and in what order by comparing log entries. Binding a pair also registers the owner at that
 * sender. Removing a binding erases only the entry, while unregistering ends both the entry and
 * the registration. A suspension takes a pair out for a scope and puts it back afterwards.
 */
#include "QZFramework/Notification/NotificationHandler.h"

#include "AssertionRecorder.h"
#include "NotificationTestClients.h"
#include "QZFramework/Notification/NotificationCenter.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/Notification/NotificationReceiveChain.h"

#include <gtest/gtest.h>

#include <atomic>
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

// The id most bindings use; "NID_TEST_OTHER" and "NID_TEST_UNBOUND" stand for a second binding and
// an id with no binding.
constexpr const char* kEventId = "NID_TEST_EVENT";
using Lines = std::vector<std::string>;

// An owner that is not a control: its table is made in its constructor and consulted while it
// accepts notifications.
class Owner : public LNotificationClient
{
public:
    explicit Owner(DeliveryLog* log)
        : mLog(log)
    {
        // The table is built here from the raw this pointer, so every Owner, DerivedOwner
        // included, has a table before any test binds.
        mNotificationHandlerRCPtr = RCPtr<LNotificationHandler<Owner>>(new LNotificationHandler<Owner>(this));
    }

    // mAccepting gates the table: with it false, Receive returns 0 and a distribution logs
    // nothing.
    QZ_NOTIFICATION_CHAIN_ROOT(Owner, mAccepting)

    NotificationHandlerResultCode OnFirst(
        const RCPtr<LNotificationDistributor>& from, const ConstRCPtr<LNotification>& notification)
    {
        // Stores raw, non-owning pointers, used only to compare identity with what the test passed
        // in.
        mLastFrom = from.Get();
        mLastNotification = notification.Get();
        mLog->Add(std::string("first:") + notification->GetId());
        // Lets a test check that the handler's result comes back unchanged, e.g. 5 from
        // HandleNotification.
        return mFirstResult;
    }
    NotificationHandlerResultCode OnSecond(
        const RCPtr<LNotificationDistributor>&, const ConstRCPtr<LNotification>& n)
    {
        mLog->Add(std::string("second:") + n->GetId());
        return 1;
    }
    // Virtual, so a binding made through &Owner::OnVirtual reaches an override on a DerivedOwner.
    virtual NotificationHandlerResultCode OnVirtual(
        const RCPtr<LNotificationDistributor>&, const ConstRCPtr<LNotification>&)
    {
        mLog->Add("owner");
        return 1;
    }
    NotificationHandlerResultCode OnRemoveSelf(
        const RCPtr<LNotificationDistributor>& from, const ConstRCPtr<LNotification>& n)
    {
        mLog->Add("remove-self");
        // Ends its own pair from inside the call; the test checks that the 7 still reaches the
        // caller and that later deliveries find nothing.
        mNotificationHandlerRCPtr->UnregisterHandler(from, n->GetId());
        return 7;
    }
    NotificationHandlerResultCode OnCount(
        const RCPtr<LNotificationDistributor>&, const ConstRCPtr<LNotification>&)
    {
        ++mCount;
        return 1;
    }

    RCPtr<LNotificationHandler<Owner>> mNotificationHandlerRCPtr;
    DeliveryLog* mLog;
    bool mAccepting = true;
    NotificationHandlerResultCode mFirstResult = 1;
    const LNotificationDistributor* mLastFrom = nullptr;
    const LNotification* mLastNotification = nullptr;
    // Atomic because OnCount runs on the delivering thread while the main thread binds and
    // unbinds.
    std::atomic<int> mCount { 0 };
};

class DerivedOwner : public Owner
{
public:
    using Owner::Owner;
    NotificationHandlerResultCode OnVirtual(
        const RCPtr<LNotificationDistributor>&, const ConstRCPtr<LNotification>&) override
    {
        mLog->Add("derived");
        return 2;
    }
};

class HandlerTest : public ::testing::Test
{
protected:
    // Valid only while mNotificationHandlerRCPtr is set; the table-destroying test stops using it
    // once the pointer is cleared.
    LNotificationHandler<Owner>& Table() { return *owner->mNotificationHandlerRCPtr; }
    NotificationHandlerResultCode Receive(const RCPtr<LNotificationDistributor>& from, const char* id = kEventId)
    {
        // Skips the distributor and hands the notification straight to the owner with from as
        // sender, so only the table lookup decides.
        return owner->ReceiveNotification(from, LNotification::Create(id));
    }

    DeliveryLog log;
    RCPtr<Owner> owner = Make<Owner>(&log);
    // Two distinct distributors, so keys that differ only by sender can be told apart.
    RCPtr<LNotificationDistributor> sender = Make<TestDistributor>();
    RCPtr<LNotificationDistributor> otherSender = Make<TestDistributor>();
};

} // namespace

TEST_F(HandlerTest, ABoundPairCallsItsMemberFunctionWithWhatWasDelivered)
{
    // Binding also registers the owner at sender, hence HasHandler and IsClientRegistered both
    // report 1.
    EXPECT_EQ(Table().AddHandler(&Owner::OnFirst, sender, kEventId), kResultOk);
    EXPECT_EQ(Table().HasHandler(sender, kEventId), 1);
    EXPECT_EQ(sender->IsClientRegistered(owner.Get()), 1);

    RCPtr<LNotification> notification = LNotification::Create(kEventId);
    owner->mFirstResult = 5;
    EXPECT_EQ(Table().HandleNotification(sender, notification), 5);
    EXPECT_EQ(owner->mLastFrom, sender.Get());
    EXPECT_EQ(owner->mLastNotification, notification.Get());

    // Through the sender: the registration the binding made delivers.
    sender->DistributeNotification(LNotification::Create(kEventId));
    // Two entries: one from the direct HandleNotification call, one from the registration made by
    // the binding.
    EXPECT_EQ(log.Entries(), (Lines { "first:NID_TEST_EVENT", "first:NID_TEST_EVENT" }));

    // An unbound id or another sender yields 0 and logs nothing, so the count stays 2.
    EXPECT_EQ(Receive(sender, "NID_TEST_UNBOUND"), 0);
    EXPECT_EQ(Receive(otherSender), 0);
    EXPECT_EQ(log.Entries().size(), 2u);
}

TEST_F(HandlerTest, KeysCompareInternedIdsAndSenders)
{
    // The copy has a different address but the same text; a Receive with the literal still
    // matches, so keys compare interned ids, not pointers.
    std::string copy = kEventId;
    Table().AddHandler(&Owner::OnFirst, sender, copy.c_str());
    Table().AddHandler(&Owner::OnSecond, otherSender, kEventId);
    EXPECT_EQ(Table().GetHandlerCount(), 2);

    EXPECT_EQ(Receive(sender), 1);
    EXPECT_EQ(Receive(otherSender), 1);
    EXPECT_EQ(log.Entries(), (Lines { "first:NID_TEST_EVENT", "second:NID_TEST_EVENT" }));
}

TEST_F(HandlerTest, BindingABoundPairAgainKeepsTheFirstFunctionAndTakesTheNewFlags)
{
    EXPECT_EQ(Table().AddHandler(&Owner::OnFirst, sender, kEventId, 0), kResultOk);
    // The second binding of the same pair returns kResultOk, but OnFirst still runs; only the
    // flags change, and one registration remains.
    EXPECT_EQ(Table().AddHandler(&Owner::OnSecond, sender, kEventId, kNotificationFlagLatestOnly), kResultOk);
    EXPECT_EQ(Receive(sender), 1);
    EXPECT_EQ(log.Entries(), (Lines { "first:NID_TEST_EVENT" }));

    LNotificationHandler<Owner>::HandlerMethod method = nullptr;
    std::uint32_t flags = 0;
    EXPECT_EQ(Table().GetHandlerInfo(sender, kEventId, method, flags), kResultOk);
    EXPECT_TRUE(method == &Owner::OnFirst);
    EXPECT_EQ(flags, kNotificationFlagLatestOnly);
    EXPECT_EQ(owner->GetRegistrationCount(), 1);
}

TEST_F(HandlerTest, BindingsThatCannotRegisterBindNothing)
{
    AssertionRecorder asserts;
    // An empty sender is refused without an assertion, while an empty id fails inside the client's
    // registration and fires its assertion.
    EXPECT_EQ(
        Table().AddHandler(&Owner::OnFirst, RCPtr<LNotificationDistributor>(), kEventId), kResultInvalidArgument);
    EXPECT_EQ(asserts.Count(), 0u);
    EXPECT_EQ(Table().AddHandler(&Owner::OnFirst, sender, ""), kResultFailed);
    EXPECT_TRUE(asserts.Fired("QZFramework/Notification/NotificationClient", 29));
    EXPECT_EQ(Table().AddDirectHandler(&Owner::OnFirst, nullptr), kResultFailed);
    EXPECT_EQ(Table().GetHandlerCount(), 0);
    EXPECT_EQ(owner->GetRegistrationCount(), 0);
}

TEST_F(HandlerTest, ADirectBindingAnswersOnlyAHandOverWithoutSender)
{
    // A direct binding makes no registration at any distributor.
    EXPECT_EQ(Table().AddDirectHandler(&Owner::OnFirst, NID_SIMULATE_CLICK), kResultOk);
    EXPECT_EQ(owner->GetRegistrationCount(), 0);

    LNotificationDistributor::SendNotificationToClient(owner, NID_SIMULATE_CLICK);
    EXPECT_EQ(log.Entries(), (Lines { "first:NID_SIMULATE_CLICK" }));

    // A registration plus a distribution of the same id calls nothing: a direct binding matches
    // only a hand-over that has no sender.
    owner->RegisterForNotification(sender, NID_SIMULATE_CLICK);
    sender->DistributeNotification(LNotification::Create(NID_SIMULATE_CLICK));
    EXPECT_EQ(log.Entries().size(), 1u);

    LNotificationHandler<Owner>::HandlerMethod method = nullptr;
    std::uint32_t flags = 0;
    EXPECT_EQ(Table().GetHandlerInfo(RCPtr<LNotificationDistributor>(), NID_SIMULATE_CLICK, method, flags),
        kResultFailed);
}

TEST_F(HandlerTest, AFunctionMayRemoveItsOwnEntryWhileItRuns)
{
    Table().AddHandler(&Owner::OnRemoveSelf, sender, kEventId);
    EXPECT_EQ(Receive(sender), 7);
    EXPECT_EQ(Table().HasHandler(sender, kEventId), 0);
    EXPECT_EQ(sender->IsClientRegistered(owner.Get()), 0);
    EXPECT_EQ(Receive(sender), 0);
    EXPECT_EQ(log.Entries(), (Lines { "remove-self" }));
}

TEST_F(HandlerTest, RemovingAndUnregistering)
{
    Table().AddHandler(&Owner::OnFirst, sender, kEventId);
    Table().AddHandler(&Owner::OnFirst, sender, "NID_TEST_OTHER");

    // Removing erases the entry only: the registration still brings the notification.
    EXPECT_EQ(Table().RemoveHandler(sender, kEventId), 1);
    // The entry is already gone, so the second removal reports 0 while both registrations remain.
    EXPECT_EQ(Table().RemoveHandler(sender, kEventId), 0);
    EXPECT_EQ(sender->IsClientRegistered(owner.Get()), 1);
    EXPECT_EQ(owner->GetRegistrationCount(), 2);

    EXPECT_EQ(Table().UnregisterHandler(sender, "NID_TEST_OTHER"), kResultOk);
    // The second call fails because its entry is gone.
    EXPECT_EQ(Table().UnregisterHandler(sender, "NID_TEST_OTHER"), kResultFailed);
    // Unregistering an unbound pair still ends the registration.
    EXPECT_EQ(Table().UnregisterHandler(sender, kEventId), kResultFailed);
    // Both registrations have ended, including the one whose entry was only removed.
    EXPECT_EQ(owner->GetRegistrationCount(), 0);
}

TEST_F(HandlerTest, ASenderShuttingDownTakesItsEntriesAlong)
{
    Table().AddHandler(&Owner::OnFirst, sender, kEventId);
    Table().AddHandler(&Owner::OnFirst, sender, "NID_TEST_OTHER");
    Table().AddHandler(&Owner::OnFirst, otherSender, kEventId);
    // The shutdown drops both of sender's entries; otherSender's entry and its one registration
    // remain.
    sender->NotifyClientsOfShutdown();
    EXPECT_EQ(Table().HasHandler(sender, kEventId), 0);
    EXPECT_EQ(Table().RemoveHandler(sender, "NID_TEST_OTHER"), 0);
    EXPECT_EQ(Table().HasHandler(otherSender, kEventId), 1);
    EXPECT_EQ(owner->GetRegistrationCount(), 1);
}

TEST_F(HandlerTest, AnOwnerThatDoesNotAcceptCallsNothing)
{
    Table().AddHandler(&Owner::OnFirst, sender, kEventId);
    owner->mAccepting = false;
    EXPECT_EQ(Receive(sender), 0);
    sender->DistributeNotification(LNotification::Create(kEventId));
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(HandlerTest, AVirtualMemberFunctionIsCalledVirtually)
{
    RCPtr<DerivedOwner> derived = Make<DerivedOwner>(&log);
    // Bound through the base member pointer, but the log shows the override ran.
    derived->mNotificationHandlerRCPtr->AddHandler(&Owner::OnVirtual, sender, kEventId);
    sender->DistributeNotification(LNotification::Create(kEventId));
    EXPECT_EQ(log.Entries(), (Lines { "derived" }));
}

TEST_F(HandlerTest, DestroyingTheTableLeavesTheRegistrations)
{
    Table().AddHandler(&Owner::OnFirst, sender, kEventId);
    // Clearing the table leaves the registration in place; with no table to consult, Receive
    // returns 0.
    owner->mNotificationHandlerRCPtr = RCPtr<LNotificationHandler<Owner>>();
    EXPECT_EQ(sender->IsClientRegistered(owner.Get()), 1);
    EXPECT_EQ(Receive(sender), 0);
}

TEST_F(HandlerTest, ASuspensionOfAnUnboundPairThrowsAndChangesNothing)
{
    Table().AddHandler(&Owner::OnFirst, sender, "NID_TEST_OTHER");
    try {
        // The pair is bound only for NID_TEST_OTHER, so constructing the suspension throws with
        // the exact message checked below.
        ScopedHandlerSuspension<Owner> suspension(owner->mNotificationHandlerRCPtr, sender, kEventId);
        FAIL() << "no exception";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(),
            "Failed Result : QZRESULT = 80000008 :  : QZFramework/Notification/NotificationHandler : Line "
            "247");
    }
    // Nothing changed: one entry, one registration, and no reference to the table left behind by
    // the failed suspension.
    EXPECT_EQ(Table().GetHandlerCount(), 1);
    EXPECT_EQ(owner->GetRegistrationCount(), 1);
    EXPECT_EQ(owner->mNotificationHandlerRCPtr->RefCount.Get(), 1);
}

TEST_F(HandlerTest, ASuspensionSilencesThePairAndRestoresItServedFirst)
{
    // A queue in front of the sender, so that the latest-only flag matters.
    RCPtr<LNotificationQueue> queue = Make<LNotificationQueue>();
    // Posts go through the queue, where a latest-only client is skipped when a newer post is
    // waiting.
    queue->AttachDistributor(sender);
    Table().AddHandler(&Owner::OnFirst, sender, kEventId, kNotificationFlagLatestOnly);
    RCPtr<RecordingClient> later = Make<RecordingClient>("later", &log);
    later->RegisterForNotification(sender, kEventId);

    {
        LNotificationHandler<Owner>::ScopedSuspension suspension(
            owner->mNotificationHandlerRCPtr, sender, kEventId);
        // While suspended, both the entry and the registration are gone, so the post reaches only
        // later.
        EXPECT_EQ(Table().HasHandler(sender, kEventId), 0);
        EXPECT_EQ(sender->IsClientRegistered(owner.Get()), 0);
        queue->PostNewNotification(kEventId);
        queue->DeliverQueuedNotifications(false);
        EXPECT_EQ(log.Entries(), (Lines { "later:NID_TEST_EVENT" }));
    }
    log.Clear();

    std::uint32_t flags = 0;
    // After the scope the registration is back with its latest-only flag.
    EXPECT_EQ(sender->GetClientFlags(owner.Get(), kEventId, flags), kResultOk);
    EXPECT_EQ(flags, kNotificationFlagLatestOnly);
    queue->PostNewNotification(kEventId);
    queue->PostNewNotification(kEventId);
    queue->DeliverQueuedNotifications(false);
    // The first post reaches only later because a newer one waits; the second reaches the owner
    // before later, since the last registered is served first.
    EXPECT_EQ(
        log.Entries(), (Lines { "later:NID_TEST_EVENT", "first:NID_TEST_EVENT", "later:NID_TEST_EVENT" }));
    // Closes the queue so that it stops delivering to the sender.
    queue->CloseQueue();
}

TEST_F(HandlerTest, BindingOnOneThreadWhileDeliveringOnAnother)
{
    std::atomic<bool> stop { false };
    std::thread deliverer([&] {
        while (!stop.load())
            sender->DistributeNotification(LNotification::Create(kEventId));
    });
    // Each bind and unbind round must succeed while deliveries run; afterwards no entry or
    // registration may remain.
    for (int i = 0; i < 2000; ++i) {
        EXPECT_EQ(Table().AddHandler(&Owner::OnCount, sender, kEventId), kResultOk);
        EXPECT_EQ(Table().UnregisterHandler(sender, kEventId), kResultOk);
    }
    stop = true;
    deliverer.join();
    EXPECT_EQ(owner->GetRegistrationCount(), 0);
    EXPECT_EQ(Table().GetHandlerCount(), 0);
}
