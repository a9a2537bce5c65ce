#include "QZFramework/ObjectBase/MessageThreadRelease.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using QZ::MessageThreadRelease;
using QZ::RCPtr;

namespace {

// Where the probes of one test were removed and deleted.
struct HandedEvents
{
    std::atomic<int> deleted{0};
    std::thread::id removalThread;
    std::thread::id deleteThread;
};

// An object that holds a registration of itself, as a page whose MIDI client keeps it as its
// receiver: its one contained reference, dropped by its removal.
class HandedProbe : public virtual QZ::LRefCountedObject
{
public:
    explicit HandedProbe(HandedEvents& events)
        : mEvents(events)
    {
    }
    ~HandedProbe() override
    {
        mEvents.deleteThread = std::this_thread::get_id();
        ++mEvents.deleted;
    }
    void Register()
    {
        mRegistration = RCPtr<HandedProbe>(this);
        AdjustContainedRefCount(1);
    }
    QZ::QZRESULT RemoveContainedReferences() override
    {
        mEvents.removalThread = std::this_thread::get_id();
        AdjustContainedRefCount(-1);
        mRegistration = RCPtr<HandedProbe>();
        return LRefCountedObject::RemoveContainedReferences();
    }

private:
    HandedEvents& mEvents;
    RCPtr<HandedProbe> mRegistration;
};

// Closes the hand-over when a test ends, whatever it left open.
struct HandOverScope
{
    ~HandOverScope() { MessageThreadRelease::Close(); }
};

// Gives back on another thread a reference taken for a delivery.
void ReleaseOnAnotherThread(RCPtr<HandedProbe>& delivery)
{
    std::thread([&delivery] { QZ::ReleaseAfterDelivery(delivery); }).join();
}

} // namespace

// A reference that is not the last outside one is given back at once, wherever; the last one goes
// where the message thread runs it, and only while a hand-over is open and another thread gives
// it back.
TEST(MessageThreadRelease, OnlyALastReleaseOnAnotherThreadWaitsForTheMessageThread)
{
    struct Case
    {
        const char* name;
        bool open;
        bool otherThread;
        bool ownerLetGo; // the delivery's reference is the last outside one
        bool handed;
    };
    const Case cases[] = {
        {"owner still holds it", true, true, false, false},
        {"last, hand-over open, another thread", true, true, true, true},
        {"last, on the message thread itself", true, false, true, false},
        {"last, no hand-over open", false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandOverScope scope;
        if (c.open)
            MessageThreadRelease::RunHanded();
        HandedEvents events;
        RCPtr<HandedProbe> owner(new HandedProbe(events));
        owner->Register();
        RCPtr<HandedProbe> delivery(owner);
        if (c.ownerLetGo)
            owner = RCPtr<HandedProbe>();
        ASSERT_EQ(events.deleted, 0);

        if (c.otherThread)
            ReleaseOnAnotherThread(delivery);
        else
            QZ::ReleaseAfterDelivery(delivery);
        EXPECT_EQ(delivery.Get(), nullptr);
        EXPECT_EQ(MessageThreadRelease::GetWaitingCount(), c.handed ? 1u : 0u);
        EXPECT_EQ(events.deleted, c.ownerLetGo && !c.handed ? 1 : 0);
        if (!c.ownerLetGo) {
            EXPECT_EQ(owner->RefCount.Get(), 2); // the owner's and the registration's
            owner = RCPtr<HandedProbe>();
        }

        // The message thread's next tick runs what waits: removal and delete on this thread.
        EXPECT_EQ(MessageThreadRelease::RunHanded(), c.handed ? 1u : 0u);
        EXPECT_EQ(events.deleted, 1);
        const bool here = c.handed || !c.otherThread || !c.ownerLetGo;
        EXPECT_EQ(events.removalThread == std::this_thread::get_id(), here);
        EXPECT_EQ(events.deleteThread == std::this_thread::get_id(), here);
    }
}

// Closing runs what waits there and then; afterwards a last release runs where it is given back,
// until a tick opens the hand-over again.
TEST(MessageThreadRelease, ClosingRunsWhatWaitsAndStopsTheHandOver)
{
    HandOverScope scope;
    MessageThreadRelease::RunHanded();
    HandedEvents events;
    RCPtr<HandedProbe> first(new HandedProbe(events));
    RCPtr<HandedProbe> second(new HandedProbe(events));
    ReleaseOnAnotherThread(first);
    ReleaseOnAnotherThread(second);
    EXPECT_EQ(MessageThreadRelease::GetWaitingCount(), 2u);
    EXPECT_EQ(events.deleted, 0);

    MessageThreadRelease::Close();
    EXPECT_EQ(events.deleted, 2);
    EXPECT_EQ(events.deleteThread, std::this_thread::get_id());
    EXPECT_EQ(MessageThreadRelease::GetWaitingCount(), 0u);

    RCPtr<HandedProbe> third(new HandedProbe(events));
    ReleaseOnAnotherThread(third);
    EXPECT_EQ(events.deleted, 3);
    EXPECT_NE(events.deleteThread, std::this_thread::get_id());
}

// Settling waits for a delivery on another thread that holds a reference it took, runs the last
// release that delivery hands over on the way out, and returns once none is in flight and nothing
// waits; a delivery that does not end within the limit makes it give up. A delivery of the
// settling thread itself is not waited for.
TEST(MessageThreadRelease, SettlingWaitsForDeliveriesInFlightAndRunsWhatTheyHandOver)
{
    HandOverScope scope;
    MessageThreadRelease::RunHanded();
    HandedEvents events;
    RCPtr<HandedProbe> owner(new HandedProbe(events));
    owner->Register();
    std::atomic<bool> taken{false};
    std::atomic<bool> release{false};
    std::thread delivery([&] {
        QZ::DeliveryReference<HandedProbe> reference;
        reference.Take(owner);
        taken.store(true);
        while (!release.load())
            std::this_thread::yield();
    });
    while (!taken.load())
        std::this_thread::yield();
    EXPECT_EQ(MessageThreadRelease::GetDeliveriesInFlight(), 1u);
    owner = RCPtr<HandedProbe>();

    EXPECT_FALSE(MessageThreadRelease::Settle(std::chrono::milliseconds(20))) << "no delivery ended";
    EXPECT_EQ(events.deleted, 0);
    release.store(true);
    EXPECT_TRUE(MessageThreadRelease::Settle(std::chrono::seconds(20)));
    delivery.join();
    EXPECT_EQ(events.deleted, 1);
    EXPECT_EQ(events.removalThread, std::this_thread::get_id());
    EXPECT_EQ(events.deleteThread, std::this_thread::get_id());
    EXPECT_EQ(MessageThreadRelease::GetDeliveriesInFlight(), 0u);

    RCPtr<HandedProbe> own(new HandedProbe(events));
    QZ::DeliveryReference<HandedProbe> ownDelivery;
    EXPECT_TRUE(ownDelivery.Take(own));
    EXPECT_TRUE(MessageThreadRelease::Settle(std::chrono::seconds(20)));
}

// A registration whose object is being removed gives no delivery reference, and counts none in
// flight.
TEST(MessageThreadRelease, ADeliveryTakesNothingFromAnEmptyOrReleasingRegistration)
{
    QZ::DeliveryReference<HandedProbe> reference;
    EXPECT_FALSE(reference.Take(RCPtr<HandedProbe>()));
    HandedEvents events;
    RCPtr<HandedProbe> owner(new HandedProbe(events));
    owner->Releasing.Set(1);
    EXPECT_FALSE(reference.Take(owner));
    EXPECT_EQ(reference.Get(), nullptr);
    EXPECT_EQ(MessageThreadRelease::GetDeliveriesInFlight(), 0u);
    owner->Releasing.Set(0);
}
