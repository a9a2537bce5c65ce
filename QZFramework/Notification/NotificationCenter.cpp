#include "QZFramework/Notification/NotificationCenter.h"

#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"

namespace QZ {

namespace {

constexpr const char* kNotificationCenterSourcePath = "QZFramework/Notification/NotificationCenter";
constexpr int kLineAttachRefused = 55;
constexpr int kLinePostingReceiverClosed = 67; // in the header's posting receiver
constexpr int kLineDiscardEmptyEntry = 79;
constexpr int kLinePostRefused = 87;
constexpr int kLineDrainEmptyEntry = 129;
constexpr int kLineEmptyCenterName = 153;

constexpr const char* kApplicationCenterName = "application";
// How many notifications a drain takes out of its queue in one locked step.
constexpr std::uint32_t kDrainBatch = 64;

// Never destroyed (see Notification): queues may still be used by other threads at exit.
struct CenterManagerInstance
{
    Mutex mutex;
    RCPtr<LNotificationCenterManager> manager;
};

CenterManagerInstance& GetCenterManagerInstance()
{
    static CenterManagerInstance* instance = new CenterManagerInstance();
    return *instance;
}

// Clears a drain's busy mark and the count of what it holds also when a handler throws out of the
// drain.
class BusyScope
{
public:
    BusyScope(std::atomic<bool>& busy, std::atomic<std::uint32_t>& held)
        : mBusy(busy)
        , mHeld(held)
    {
    }
    ~BusyScope()
    {
        mHeld.store(0, std::memory_order_release);
        mBusy.store(false, std::memory_order_release);
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    std::atomic<bool>& mBusy;
    std::atomic<std::uint32_t>& mHeld;
};

} // namespace

Mutex& GetNotificationQueueMutex()
{
    static Mutex* mutex = new Mutex();
    return *mutex;
}

const StringT<char, unsigned short>& GetApplicationCenterName()
{
    static const StringT<char, unsigned short>* name
        = new StringT<char, unsigned short>(kApplicationCenterName);
    return *name;
}

// ---------------------------------------------------------------------------------------------
// Posting receiver

LNotificationQueue::LPostingReceiver::LPostingReceiver(const RCPtr<LNotificationQueue>& queue)
    : mQueueRCPtr(queue)
{
}

LNotificationQueue::LPostingReceiver::~LPostingReceiver() = default;

NotificationHandlerResultCode LNotificationQueue::LPostingReceiver::ReceiveNotification(
    const RCPtr<LNotificationDistributor>&, const ConstRCPtr<LNotification>& notification)
{
    RCPtr<LNotificationQueue> queue;
    {
        ScopedMutexLock lock(&GetNotificationQueueMutex());
        queue = mQueueRCPtr;
    }
    if (queue.Get() == nullptr) {
        LogAssertion(kNotificationCenterSourcePath, kLinePostingReceiverClosed);
        return 0;
    }
    if (notification.Get() != nullptr)
        queue->PostNewNotification(notification->GetId(), notification->GetPayload());
    return 0;
}

QZRESULT LNotificationQueue::LPostingReceiver::UnregisterForNotification(
    const RCPtr<LNotificationDistributor>&, const char*)
{
    return kResultFailed;
}

// ---------------------------------------------------------------------------------------------
// Queue

LNotificationQueue::LNotificationQueue()
    : mBusy(false)
    , mDiscards(0)
    , mHeldByDrain(0)
    , mQueue(&GetNotificationQueueMutex())
{
    mPostingReceiverRCPtr = RCPtr<LPostingReceiver>(new LPostingReceiver(RCPtr<LNotificationQueue>(this)));
    // The receiver's reference on this queue must not keep it alive.
    AdjustContainedRefCount(1);
    mIdleNotificationRCPtr = LNotification::Create(NID_IDLE);
}

LNotificationQueue::~LNotificationQueue()
{
    DiscardQueuedNotifications();
}

RCPtr<LNotificationDistributor> LNotificationQueue::GetDistributor() const
{
    ScopedMutexLock lock(&GetNotificationQueueMutex());
    return mDistributorRCPtr;
}

RCPtr<LNotificationQueue::LPostingReceiver> LNotificationQueue::GetPostingReceiver() const
{
    ScopedMutexLock lock(&GetNotificationQueueMutex());
    return mPostingReceiverRCPtr;
}

std::int32_t LNotificationQueue::GetQueuedCount() const
{
    return static_cast<std::int32_t>(mQueue.GetCount() + mHeldByDrain.load(std::memory_order_acquire));
}

QZRESULT LNotificationQueue::PostNotification(const RCPtr<LNotification>& notification)
{
    if (notification.Get() == nullptr || !notification->ClaimPosted()) {
        LogAssertion(kNotificationCenterSourcePath, kLinePostRefused);
        return kResultInvalidArgument;
    }

    {
        // The common case takes one lock: a distributor without latest-only registrations needs
        // no bookkeeping before the push.
        ScopedMutexLock lock(&GetNotificationQueueMutex());
        if (mDistributorRCPtr.Get() == nullptr) {
            notification->ClearPosted();
            return kResultFailed;
        }
        if (!mDistributorRCPtr->HasLatestOnlyRegistrations())
            return PushLocked(notification);
    }

    RCPtr<LNotificationDistributor> distributor = GetDistributor();
    if (distributor.Get() == nullptr) {
        notification->ClearPosted();
        return kResultFailed;
    }

    // Latest-only clients of the id will take only this one of the copies waiting before it.
    RCPtr<LNotificationDistributor::LNotificationClientPool> pool
        = distributor->FindClientPool(notification->GetId());
    if (pool.Get() != nullptr && (pool->GetFlags() & kNotificationFlagLatestOnly) != 0)
        pool->SetLatestNotification(notification);

    ScopedMutexLock lock(&GetNotificationQueueMutex());
    if (mDistributorRCPtr.Get() == nullptr) {
        // Closed while this post was on its way.
        notification->ClearPosted();
        return kResultFailed;
    }
    return PushLocked(notification);
}

QZRESULT LNotificationQueue::PushLocked(const RCPtr<LNotification>& notification)
{
    const QZRESULT pushed = mQueue.Push(notification);
    if (pushed < 0) {
        notification->ClearPosted();
        return pushed;
    }
    return kResultOk;
}

QZRESULT LNotificationQueue::PostNewNotification(const char* id, const RCPtr<LRefCountedObject>& payload)
{
    // A refused id has raised the interning's assertion already.
    RCPtr<LNotification> notification = LNotification::Create(id, payload);
    if (notification.Get() == nullptr)
        return kResultInvalidArgument;
    return PostNotification(notification);
}

std::int32_t LNotificationQueue::DeliverQueuedNotifications(bool deliverIdle)
{
    RCPtr<LNotificationDistributor> distributor = GetDistributor();
    if (!mBusy.exchange(true, std::memory_order_acq_rel)) {
        BusyScope busy(mBusy, mHeldByDrain);
        // Declared before the batch array, so that it closes after the last notification of the
        // drain has been let go.
        LNotification::RecycleBatch recycled;
        // Only what waits now: a drain ends even while other threads keep posting. Notifications
        // leave the queue a batch at a time (one lock per batch, not per notification); a discard
        // while a batch is delivered discards the rest of the batch too, as if it still waited.
        RCPtr<LNotification> batch[kDrainBatch];
        for (std::uint32_t waiting = mQueue.GetCount(); waiting > 0;) {
            const std::uint32_t discards = mDiscards.load(std::memory_order_acquire);
            const std::uint32_t taken = mQueue.PopInto(batch, waiting < kDrainBatch ? waiting : kDrainBatch);
            if (taken == 0)
                break;
            waiting -= taken;
            for (std::uint32_t i = 0; i < taken; ++i) {
                // Each notification is let go here, never under the queue's lock.
                RCPtr<LNotification> notification = std::move(batch[i]);
                const bool discarded = mDiscards.load(std::memory_order_acquire) != discards;
                mHeldByDrain.store(discarded ? 0 : taken - i - 1, std::memory_order_release);
                if (notification.Get() == nullptr) {
                    LogAssertion(kNotificationCenterSourcePath, kLineDrainEmptyEntry);
                    continue;
                }
                if (distributor.Get() != nullptr && !discarded)
                    distributor->DistributeNotification(notification);
                notification->ClearPosted();
            }
        }
    }
    if (deliverIdle && distributor.Get() != nullptr)
        distributor->DistributeNotification(mIdleNotificationRCPtr);
    return GetQueuedCount() != 0 ? 1 : 0;
}

std::int32_t LNotificationQueue::DiscardQueuedNotifications()
{
    mDiscards.fetch_add(1, std::memory_order_acq_rel);
    mHeldByDrain.store(0, std::memory_order_release);
    for (std::uint32_t waiting = mQueue.GetCount(); waiting > 0; --waiting) {
        RCPtr<LNotification> notification;
        if (!mQueue.TryPop(notification))
            break;
        if (notification.Get() == nullptr) {
            LogAssertion(kNotificationCenterSourcePath, kLineDiscardEmptyEntry);
            continue;
        }
        notification->ClearPosted();
    }
    return mQueue.GetCount() != 0 ? 1 : 0;
}

QZRESULT LNotificationQueue::AttachDistributor(const RCPtr<LNotificationDistributor>& distributor)
{
    ScopedMutexLock lock(&GetNotificationQueueMutex());
    if (mDistributorRCPtr.Get() != nullptr || mPostingReceiverRCPtr.Get() == nullptr) {
        LogAssertion(kNotificationCenterSourcePath, kLineAttachRefused);
        return kResultFailed;
    }
    mDistributorRCPtr = distributor;
    return kResultOk;
}

void LNotificationQueue::CloseQueue()
{
    DiscardQueuedNotifications();

    // The references are let go after the lock: dropping them may run the last release of this
    // queue's owner.
    RCPtr<LNotificationDistributor> distributor;
    RCPtr<LPostingReceiver> receiver;
    RCPtr<LNotificationQueue> receiverReference;
    {
        ScopedMutexLock lock(&GetNotificationQueueMutex());
        if (mPostingReceiverRCPtr.Get() == nullptr)
            return;
        distributor = mDistributorRCPtr;
        mDistributorRCPtr = RCPtr<LNotificationDistributor>();
        receiver = mPostingReceiverRCPtr;
        mPostingReceiverRCPtr = RCPtr<LPostingReceiver>();
        receiverReference = receiver->mQueueRCPtr;
        receiver->mQueueRCPtr = RCPtr<LNotificationQueue>();
    }
    // The receiver's reference was a contained one; it goes with receiverReference below.
    AdjustContainedRefCount(-1);
}

// ---------------------------------------------------------------------------------------------
// Center

LNotificationCenter::LNotificationCenter(const StringT<char, unsigned short>& name)
    : mName(name)
{
}

LNotificationCenter::~LNotificationCenter() = default;

QZRESULT LNotificationCenter::RemoveContainedReferences()
{
    NotifyClientsOfShutdown();
    CloseQueue();
    // The queue's reference on the center as its distributor went with the close.
    AdjustContainedRefCount(-1);
    return LRefCountedObject::RemoveContainedReferences();
}

// ---------------------------------------------------------------------------------------------
// Center manager

LNotificationCenterManager::LNotificationCenterManager() = default;

LNotificationCenterManager::~LNotificationCenterManager()
{
    // The centers go in the order they were made, each shutting its clients out first.
    mCenters.SetCount(0);
}

RCPtr<LNotificationCenterManager> LNotificationCenterManager::GetInstance()
{
    CenterManagerInstance& instance = GetCenterManagerInstance();
    ScopedMutexLock lock(&instance.mutex);
    if (instance.manager.Get() == nullptr)
        instance.manager = RCPtr<LNotificationCenterManager>(new LNotificationCenterManager());
    return instance.manager;
}

void LNotificationCenterManager::ReleaseInstance()
{
    RCPtr<LNotificationCenterManager> released;
    CenterManagerInstance& instance = GetCenterManagerInstance();
    {
        ScopedMutexLock lock(&instance.mutex);
        released = instance.manager;
        instance.manager = RCPtr<LNotificationCenterManager>();
    }
}

RCPtr<LNotificationCenter> LNotificationCenterManager::FindCenterLocked(
    const StringT<char, unsigned short>& name) const
{
    for (std::uint32_t i = 0; i < mCenters.GetCount(); ++i) {
        const StringT<char, unsigned short>& centerName = mCenters.GetAt(i)->GetName();
        if (centerName.GetCString() == name.GetCString() || centerName == name.GetCString())
            return mCenters.GetAt(i);
    }
    return RCPtr<LNotificationCenter>();
}

RCPtr<LNotificationCenter> LNotificationCenterManager::FindCenter(
    const StringT<char, unsigned short>& name) const
{
    ScopedMutexLock lock(&mMutex);
    return FindCenterLocked(name);
}

RCPtr<LNotificationCenter> LNotificationCenterManager::GetCenter(const StringT<char, unsigned short>& name)
{
    if (name.IsEmpty()) {
        LogAssertion(kNotificationCenterSourcePath, kLineEmptyCenterName);
        return RCPtr<LNotificationCenter>();
    }

    ScopedMutexLock lock(&mMutex);
    RCPtr<LNotificationCenter> center = FindCenterLocked(name);
    if (center.Get() != nullptr)
        return center;

    center = RCPtr<LNotificationCenter>(new LNotificationCenter(name));
    center->AttachDistributor(RCPtr<LNotificationDistributor>(center));
    // The queue's reference on its own center must not keep the center alive.
    center->AdjustContainedRefCount(1);
    mCenters.Append(center);
    return center;
}

std::int32_t LNotificationCenterManager::DeliverAll(bool deliverIdle)
{
    std::int32_t waiting = 0;
    for (std::int32_t i = GetCenterCount() - 1; i >= 0; --i) {
        RCPtr<LNotificationCenter> center;
        {
            ScopedMutexLock lock(&mMutex);
            center = mCenters.GetAt(i);
        }
        // Centers are never removed while the manager lives, so the index stays good; no lock is
        // held while the center's clients run.
        waiting |= center->DeliverQueuedNotifications(deliverIdle);
    }
    // A handler may have posted to a center drained before it, or to one made during the walk; the
    // idle tick has to know about those too.
    for (std::int32_t i = GetCenterCount() - 1; i >= 0 && waiting == 0; --i) {
        RCPtr<LNotificationCenter> center;
        {
            ScopedMutexLock lock(&mMutex);
            center = mCenters.GetAt(i);
        }
        waiting = center->GetQueuedCount() != 0 ? 1 : 0;
    }
    return waiting;
}

std::int32_t LNotificationCenterManager::GetCenterCount() const
{
    ScopedMutexLock lock(&mMutex);
    return static_cast<std::int32_t>(mCenters.GetCount());
}

} // namespace QZ
