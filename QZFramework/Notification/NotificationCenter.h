#pragma once
// Notification queues, notification centers and the center manager.
//
// A queue is where notifications wait between the thread that posts them (any thread) and the
// message thread, which drains it on the idle tick: each waiting notification, oldest first, goes
// to the distributor attached to the queue, and "NID_IDLE" follows when the tick asks for it. A
// center is a named bus: a distributor and a queue in one object, the queue attached to the center
// itself. The manager makes centers on demand and finds them by name; the center named
// "application" is the program's common bus.
//
// Locks: one process-wide recursive mutex guards every queue's ring and its attached distributor
// and posting receiver; it is held only for those few steps, never while a distributor or a client
// runs. The manager's own mutex guards its creation and its list of centers.

#include "QZFramework/Notification/Notification.h"
#include "QZFramework/Notification/NotificationDistributor.h"
#include "QZFramework/Notification/NotificationReceiver.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/ObjectBase/Result.h"
#include "QZFramework/Utilities/Storage/RCPtrArray.h"
#include "QZFramework/Utilities/Storage/RCPtrQueue.h"
#include "QZFramework/Utilities/Storage/StringT.h"
#include "QZFramework/Utilities/Threading/Mutex.h"

#include <atomic>
#include <cstdint>

namespace QZ {

// The one lock of every notification queue.
Mutex& GetNotificationQueueMutex();
// "application": the center used when a caller names none.
const StringT<char, unsigned short>& GetApplicationCenterName();

class LNotificationQueue : public virtual LRefCountedObject
{
public:
    // A receiver that posts into its queue a new notification with the id and payload of whatever it
    // is handed, so a queue can stand wherever a receiver is expected.
    class LPostingReceiver : public LNotificationReceiver
    {
    public:
        explicit LPostingReceiver(const RCPtr<LNotificationQueue>& queue);
        ~LPostingReceiver() override;

        NotificationHandlerResultCode ReceiveNotification(const RCPtr<LNotificationDistributor>& from,
            const ConstRCPtr<LNotification>& notification) override;
        // Not a client: there is nothing to unregister. 0x80000008.
        QZRESULT UnregisterForNotification(
            const RCPtr<LNotificationDistributor>& from, const char* id) override;

    private:
        friend class LNotificationQueue;
        // Under the queue mutex; empty once the queue is closed.
        RCPtr<LNotificationQueue> mQueueRCPtr;
    };

    LNotificationQueue();
    ~LNotificationQueue() override;

    // Any thread. 0 queued; 0x80000003 (with an assertion) for an empty or already posted
    // notification; 0x80000008 when no distributor is attached (the queue is new or closed);
    // 0x80000002 when the queue has no room and cannot grow. A notification that was not queued
    // is not left marked posted.
    QZRESULT PostNotification(const RCPtr<LNotification>& notification);
    // Creates the notification and posts it; the post's result, 0x80000003 when it cannot be made.
    QZRESULT PostNewNotification(
        const char* id, const RCPtr<LRefCountedObject>& payload = RCPtr<LRefCountedObject>());

    // The draining thread. Delivers the notifications that wait when the drain starts (those posted
    // meanwhile wait for the next drain); a drain nested in a handler of the same queue delivers
    // none. Then "NID_IDLE" when asked. 1 when notifications wait afterwards, else 0.
    std::int32_t DeliverQueuedNotifications(bool deliverIdle);
    // Empties the queue without delivering; 1 when notifications wait afterwards, else 0.
    std::int32_t DiscardQueuedNotifications();
    // 0; 0x80000008 (with an assertion) when a distributor is attached already or the queue is
    // closed.
    QZRESULT AttachDistributor(const RCPtr<LNotificationDistributor>& distributor);
    // Discards what waits, detaches the distributor and lets go of the posting receiver; afterwards
    // posts and attachments are refused. Owners call it when they drop their contained references.
    void CloseQueue();

    // What waits for a drain: the ring, and what a running drain has taken out and not yet handed on.
    std::int32_t GetQueuedCount() const;
    // The receiver that re-posts into this queue; empty once the queue is closed.
    RCPtr<LPostingReceiver> GetPostingReceiver() const;
    const RCPtr<LNotification>& GetIdleNotification() const { return mIdleNotificationRCPtr; }

private:
    RCPtr<LNotificationDistributor> GetDistributor() const;
    // Under the queue mutex: queues a claimed notification, or un-claims it when the ring cannot
    // grow.
    QZRESULT PushLocked(const RCPtr<LNotification>& notification);

    std::atomic<bool> mBusy;
    // Counts the discards, so that a drain delivering a batch it took sees one that came after.
    std::atomic<std::uint32_t> mDiscards;
    // What the running drain has taken out of the ring with its batch and not yet handed on: still
    // waiting as far as a nested drain's answer is concerned.
    std::atomic<std::uint32_t> mHeldByDrain;
    mutable RCPtrQueue<LNotification> mQueue;
    RCPtr<LNotificationDistributor> mDistributorRCPtr;
    RCPtr<LPostingReceiver> mPostingReceiverRCPtr;
    RCPtr<LNotification> mIdleNotificationRCPtr;
};

class LNotificationCenter : public LNotificationDistributor, public LNotificationQueue
{
public:
    // Made by the center manager, which also attaches the center to its own queue.
    explicit LNotificationCenter(const StringT<char, unsigned short>& name);
    ~LNotificationCenter() override;

    const StringT<char, unsigned short>& GetName() const { return mName; }

    // Runs when the manager lets go: the clients unregister, the queue is discarded and closed.
    QZRESULT RemoveContainedReferences() override;

private:
    StringT<char, unsigned short> mName;
};

class LNotificationCenterManager : public virtual LRefCountedObject
{
public:
    LNotificationCenterManager();
    ~LNotificationCenterManager() override;

    // The process-wide manager, made on the first call (from any thread). Returned by value: a
    // caller's pointer keeps the manager alive even when ReleaseInstance runs meanwhile.
    static RCPtr<LNotificationCenterManager> GetInstance();
    // Lets go of the manager and with it of every center nobody else holds; the application frame
    // calls it at shutdown, when no other thread uses the manager any more.
    static void ReleaseInstance();

    // The center of that name, made when there is none; empty, with an assertion, for an empty
    // name. Returned by value so that it stays valid while other threads add centers.
    RCPtr<LNotificationCenter> GetCenter(const StringT<char, unsigned short>& name);
    // The center of that name or empty; never makes one.
    RCPtr<LNotificationCenter> FindCenter(const StringT<char, unsigned short>& name) const;
    // The draining thread: drains every center, the last made first. 1 when any center still has
    // notifications waiting afterwards, else 0.
    std::int32_t DeliverAll(bool deliverIdle);
    std::int32_t GetCenterCount() const;

private:
    RCPtr<LNotificationCenter> FindCenterLocked(const StringT<char, unsigned short>& name) const;

    mutable Mutex mMutex;
    RCPtrArray<LNotificationCenter, 1u, 0u> mCenters;
};

} // namespace QZ
