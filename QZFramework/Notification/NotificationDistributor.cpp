#include "QZFramework/Notification/NotificationDistributor.h"

#include "QZFramework/Notification/NotificationClient.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/MessageThreadRelease.h"

#include <utility>
#include <vector>

namespace QZ {

namespace {

// The containers count in unsigned 32-bit; walks here run downwards with signed indices.
template <class Container> std::int32_t CountOf(const Container& container)
{
    return static_cast<std::int32_t>(container.GetCount());
}

constexpr const char* kNotificationDistributorSourcePath = "QZFramework/Notification/NotificationDistributor";
constexpr int kLineRegisterEmptyClient = 31;
constexpr int kLineAlreadyActive = 50;
constexpr int kLineUnregisterEmptyClient = 70;
constexpr int kLineNotActive = 91;
constexpr int kLineUnregisterAllEmptyClient = 143;
constexpr int kLinePoolWithoutId = 151;
constexpr int kLineAddEmptyClient = 228;
constexpr int kLineSendWithoutReceiver = 63;
constexpr int kLineSendWithoutNotification = 72;

using ActiveDistributors = RCPtrArray<LNotificationDistributor, 1u, 0u>;

// The distributors that hold at least one registration. Distributors on different threads may gain
// their first or lose their last registration at the same moment, so the list has a lock of its
// own, taken after a distributor's mutex and never before it. Never destroyed (see Notification).
struct ActiveDistributorList
{
    Mutex mutex;
    ActiveDistributors distributors;
};

ActiveDistributorList& GetActiveDistributors()
{
    static ActiveDistributorList* list = new ActiveDistributorList();
    return *list;
}

std::int32_t FindActive(const ActiveDistributors& list, const LNotificationDistributor* distributor)
{
    for (std::int32_t i = CountOf(list) - 1; i >= 0; --i) {
        if (list.GetAt(i).Get() == distributor)
            return i;
    }
    return -1;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Registrations

LNotificationDistributor::LNotificationRegisteredClientInfo::LNotificationRegisteredClientInfo(
    const RCPtr<LNotificationClient>& client, std::uint32_t flags)
    : mClientRCPtr(client)
    , mFlags(flags)
{
}

LNotificationDistributor::LNotificationRegisteredClientInfo::~LNotificationRegisteredClientInfo() = default;

// ---------------------------------------------------------------------------------------------
// Client pools

// Keeps a delivery walk's cursor in the pool's list for the length of the walk, also when a client
// throws out of its handler. Linking and unlinking happen under the pool's lock the caller holds,
// so a walk links itself in the same locked step that picks its first registration and unlinks in
// the step that finds none left.
class LNotificationDistributor::LNotificationClientPool::CursorLink
{
public:
    CursorLink(LNotificationClientPool& pool, DeliveryCursor& cursor)
        : mPool(pool)
        , mCursor(cursor)
    {
    }
    void LinkLocked()
    {
        mCursor.next = mPool.mCursors;
        mPool.mCursors = &mCursor;
        mLinked = true;
    }
    void UnlinkLocked()
    {
        for (DeliveryCursor** link = &mPool.mCursors; *link != nullptr; link = &(*link)->next) {
            if (*link == &mCursor) {
                *link = mCursor.next;
                break;
            }
        }
        mLinked = false;
    }
    ~CursorLink()
    {
        if (!mLinked)
            return;
        ScopedMutexLock lock(&mPool.mMutex);
        UnlinkLocked();
    }
    CursorLink(const CursorLink&) = delete;
    CursorLink& operator=(const CursorLink&) = delete;

private:
    LNotificationClientPool& mPool;
    DeliveryCursor& mCursor;
    bool mLinked = false;
};

LNotificationDistributor::LNotificationClientPool::LNotificationClientPool(const char* internedId)
    : mFlags(0)
    , mId(internedId)
    , mCursors(nullptr)
{
}

LNotificationDistributor::LNotificationClientPool::~LNotificationClientPool() = default;

std::uint32_t LNotificationDistributor::LNotificationClientPool::GetFlags() const
{
    ScopedMutexLock lock(&mMutex);
    return mFlags;
}

std::int32_t LNotificationDistributor::LNotificationClientPool::GetRegistrationCount() const
{
    ScopedMutexLock lock(&mMutex);
    return CountOf(mRegistrations);
}

RCPtr<LNotificationDistributor::LNotificationRegisteredClientInfo>
LNotificationDistributor::LNotificationClientPool::GetRegistrationAt(std::int32_t index) const
{
    ScopedMutexLock lock(&mMutex);
    if (index < 0 || index >= CountOf(mRegistrations))
        return RCPtr<LNotificationRegisteredClientInfo>();
    return mRegistrations.GetAt(index);
}

std::int32_t LNotificationDistributor::LNotificationClientPool::FindClient(
    const LNotificationClient* client) const
{
    ScopedMutexLock lock(&mMutex);
    for (std::int32_t i = CountOf(mRegistrations) - 1; i >= 0; --i) {
        if (mRegistrations.GetAt(i)->mClientRCPtr.Get() == client)
            return i;
    }
    return -1;
}

QZRESULT LNotificationDistributor::LNotificationClientPool::AddOrUpdateClient(
    const RCPtr<LNotificationClient>& client, std::uint32_t flags)
{
    if (client.Get() == nullptr) {
        LogAssertion(kNotificationDistributorSourcePath, kLineAddEmptyClient);
        return kResultInvalidArgument;
    }

    ScopedMutexLock lock(&mMutex);
    for (std::int32_t i = CountOf(mRegistrations) - 1; i >= 0; --i) {
        LNotificationRegisteredClientInfo* info = mRegistrations.GetAt(i).Get();
        if (info->mClientRCPtr.Get() != client.Get())
            continue;
        if (info->mFlags == flags)
            return kResultOk;
        info->mFlags = flags;
        std::uint32_t combined = 0;
        for (std::int32_t j = 0; j < CountOf(mRegistrations); ++j)
            combined |= mRegistrations.GetAt(j)->mFlags;
        mFlags = combined;
        return kResultOk;
    }
    mRegistrations.Append(
        RCPtr<LNotificationRegisteredClientInfo>(new LNotificationRegisteredClientInfo(client, flags)));
    mFlags |= flags;
    return kResultOk;
}

QZRESULT LNotificationDistributor::LNotificationClientPool::RemoveClient(const LNotificationClient* client)
{
    // Released after the lock: the registration's references go with it.
    RCPtr<LNotificationRegisteredClientInfo> removed;
    return RemoveClient(client, removed);
}

QZRESULT LNotificationDistributor::LNotificationClientPool::RemoveClient(
    const LNotificationClient* client, RCPtr<LNotificationRegisteredClientInfo>& removed)
{
    // Declared before the lock: removed's earlier value is swapped into it and goes after the lock.
    RCPtr<LNotificationRegisteredClientInfo> taken;
    ScopedMutexLock lock(&mMutex);
    for (std::int32_t i = CountOf(mRegistrations) - 1; i >= 0; --i) {
        if (mRegistrations.GetAt(i)->mClientRCPtr.Get() != client)
            continue;
        mRegistrations.RemoveAt(i, taken);
        std::swap(removed, taken);
        for (DeliveryCursor* cursor = mCursors; cursor != nullptr; cursor = cursor->next) {
            if (i < cursor->index)
                --cursor->index;
        }
        return kResultOk;
    }
    return 1;
}

bool LNotificationDistributor::LNotificationClientPool::SelectLocked(
    const RCPtr<LNotification>& notification, DeliveryCursor& cursor, DeliveryReference<LNotificationClient>& client)
{
    // The cursor is the walk's only position: it sits on the registration served last (or
    // skipped), and removals below it have moved it down with them while the lock was free.
    const std::int32_t count = CountOf(mRegistrations);
    const std::int32_t index = (cursor.index < count ? cursor.index : count) - 1;
    if (index < 0)
        return false;
    cursor.index = index;
    LNotificationRegisteredClientInfo* info = mRegistrations.GetAt(index).Get();
    if ((info->mFlags & kNotificationFlagLatestOnly) != 0) {
        // Only the most recently posted notification of the id reaches a latest-only client;
        // one that was never posted (distributed directly) is never its latest.
        if (info->mLatestRCPtr.Get() != notification.Get() || notification.Get() == nullptr)
            return true;
        info->mLatestRCPtr = RCPtr<LNotification>();
    }
    // A client whose last outside holder is removing its registrations (on another thread) gets
    // nothing more: a reference taken here would outlast that removal's check of its references.
    // Nothing is taken then, so nothing is given back under this lock; client was empty.
    client.Take(info->mClientRCPtr);
    return true;
}

std::int32_t LNotificationDistributor::LNotificationClientPool::DeliverToClientAt(
    const RCPtr<LNotificationDistributor>& distributor, std::int32_t index, const RCPtr<LNotification>& notification)
{
    DeliveryCursor cursor { index + 1, nullptr };
    CursorLink link(*this, cursor);
    DeliveryReference<LNotificationClient> client;
    {
        ScopedMutexLock lock(&mMutex);
        const std::int32_t count = CountOf(mRegistrations);
        if (index >= count)
            return count;
        link.LinkLocked();
        SelectLocked(notification, cursor, client);
    }
    if (client.Get() != nullptr)
        client->ReceiveNotification(distributor, notification);
    // The client goes before the lock: this may be its last reference (see DeliverToAll).
    client.GiveBack();
    ScopedMutexLock lock(&mMutex);
    link.UnlinkLocked();
    return cursor.index;
}

QZRESULT LNotificationDistributor::LNotificationClientPool::DeliverToAll(
    const RCPtr<LNotificationDistributor>& distributor, const RCPtr<LNotification>& notification)
{
    DeliveryCursor cursor { 0, nullptr };
    CursorLink link(*this, cursor);
    DeliveryReference<LNotificationClient> client;
    {
        // The walk starts above the registrations present now.
        ScopedMutexLock lock(&mMutex);
        cursor.index = CountOf(mRegistrations);
        if (cursor.index == 0)
            return 1;
        link.LinkLocked();
        SelectLocked(notification, cursor, client);
    }
    // Each step continues below the registration just served, so everyone registered when the walk
    // began gets the notification at most once, even while registrations come and go. One locked
    // step per registration: it picks the next client, or unlinks the walk when none is left.
    for (;;) {
        if (client.Get() != nullptr)
            client->ReceiveNotification(distributor, notification);
        // The client goes before the lock: this may be its last reference, whose removal
        // unregisters it here. On a thread other than the message thread, that last release (a
        // control's) goes to the message thread.
        client.GiveBack();
        ScopedMutexLock lock(&mMutex);
        if (!SelectLocked(notification, cursor, client)) {
            link.UnlinkLocked();
            return kResultOk;
        }
    }
}

void LNotificationDistributor::LNotificationClientPool::SetLatestNotification(
    const RCPtr<LNotification>& notification)
{
    // The notifications replaced go after the lock: a registration may hold the last reference to
    // its latest (its queue discarded it or closed), whose release lets go of the payload, any
    // counted object, whose removal may take a distributor's lock (taken before this one).
    std::vector<RCPtr<LNotification>> replaced;
    ScopedMutexLock lock(&mMutex);
    if ((mFlags & kNotificationFlagLatestOnly) == 0)
        return;
    for (std::int32_t i = CountOf(mRegistrations) - 1; i >= 0; --i) {
        LNotificationRegisteredClientInfo* info = mRegistrations.GetAt(i).Get();
        if ((info->mFlags & kNotificationFlagLatestOnly) == 0)
            continue;
        if (info->mLatestRCPtr.Get() != nullptr && info->mLatestRCPtr.Get() != notification.Get())
            replaced.push_back(std::move(info->mLatestRCPtr));
        info->mLatestRCPtr = notification;
    }
}

// ---------------------------------------------------------------------------------------------
// Distributor

LNotificationDistributor::LNotificationDistributor()
    : mRegistrationCount(0)
    , mAnyLatestOnly(false)
{
}

LNotificationDistributor::~LNotificationDistributor()
{
    // Every registration holds a reference on the distributor, so none can be left here; the pools
    // (and their empty registration lists) simply go.
    mPools.SetCount(0);
}

RCPtr<LNotificationDistributor::LNotificationClientPool> LNotificationDistributor::FindPoolLocked(
    const char* internedId) const
{
    for (std::int32_t i = CountOf(mPools) - 1; i >= 0; --i) {
        if (mPools.GetAt(i)->GetId() == internedId)
            return mPools.GetAt(i);
    }
    return RCPtr<LNotificationClientPool>();
}

RCPtr<LNotificationDistributor::LNotificationClientPool> LNotificationDistributor::FindClientPool(
    const char* internedId) const
{
    ScopedMutexLock lock(&mMutex);
    return FindPoolLocked(internedId);
}

std::int32_t LNotificationDistributor::GetRegisteredClientCount() const
{
    ScopedMutexLock lock(&mMutex);
    return mRegistrationCount;
}

QZRESULT LNotificationDistributor::RegisterClient(
    const RCPtr<LNotificationClient>& client, const char* id, std::uint32_t flags)
{
    if (client.Get() == nullptr) {
        LogAssertion(kNotificationDistributorSourcePath, kLineRegisterEmptyClient);
        return kResultInvalidArgument;
    }
    const char* interned = InternNotificationId(id);
    if (interned == nullptr)
        return 1;

    ScopedMutexLock lock(&mMutex);
    RCPtr<LNotificationClientPool> pool = FindPoolLocked(interned);
    QZRESULT result = 1;
    if (pool.Get() == nullptr || pool->FindClient(client.Get()) < 0) {
        // The registration's reference on the distributor is a contained one.
        AddRef();
        AdjustContainedRefCount(1);
        if (++mRegistrationCount == 1) {
            ActiveDistributorList& active = GetActiveDistributors();
            ScopedMutexLock activeLock(&active.mutex);
            if (FindActive(active.distributors, this) >= 0)
                LogAssertion(kNotificationDistributorSourcePath, kLineAlreadyActive);
            active.distributors.Append(RCPtr<LNotificationDistributor>(this));
            AdjustContainedRefCount(1);
        }
        result = kResultOk;
    }
    if (pool.Get() == nullptr) {
        pool = RCPtr<LNotificationClientPool>(new LNotificationClientPool(interned));
        mPools.Append(pool);
    }
    if ((flags & kNotificationFlagLatestOnly) != 0)
        mAnyLatestOnly.store(true, std::memory_order_release);
    pool->AddOrUpdateClient(client, flags);
    // The client's half of the registration, in the same locked step as this distributor's.
    if (result == kResultOk)
        client->CountRegistrationLocked(this);
    return result;
}

QZRESULT LNotificationDistributor::UnregisterClient(const RCPtr<LNotificationClient>& client, const char* id)
{
    if (client.Get() == nullptr) {
        LogAssertion(kNotificationDistributorSourcePath, kLineUnregisterEmptyClient);
        return kResultInvalidArgument;
    }
    const char* interned = InternNotificationId(id);
    if (interned == nullptr)
        return kResultInvalidArgument;

    // What the removal lets go of goes after the lock.
    std::vector<RCPtr<LRefCountedObject>> letGo;
    ScopedMutexLock lock(&mMutex);
    return UnregisterClientLocked(client.Get(), interned, letGo, false);
}

QZRESULT LNotificationDistributor::UnregisterClientLocked(LNotificationClient* client, const char* internedId,
    std::vector<RCPtr<LRefCountedObject>>& letGo, bool handBack)
{
    RCPtr<LNotificationClientPool> pool = FindPoolLocked(internedId);
    if (pool.Get() == nullptr)
        return 1;
    RCPtr<LNotificationRegisteredClientInfo> removed;
    if (pool->RemoveClient(client, removed) != kResultOk)
        return 1;
    // The client's half goes in the same locked step, its contained count before the
    // registration's reference on it (a reference handed back stays contained until the client's
    // removal takes it).
    client->UncountRegistrationLocked(this, handBack ? &removed->mClientRCPtr : nullptr);

    // The registration's latest notification may be its last reference, whose release lets go of
    // the payload (any counted object). Dropping the registration's reference on this distributor
    // may leave only the one taken here: the distributor never disappears while its own mutex is
    // held.
    letGo.emplace_back(removed);
    letGo.emplace_back(static_cast<LRefCountedObject*>(this));
    if (--mRegistrationCount == 0) {
        ActiveDistributorList& active = GetActiveDistributors();
        ScopedMutexLock activeLock(&active.mutex);
        const std::int32_t index = FindActive(active.distributors, this);
        if (index < 0) {
            LogAssertion(kNotificationDistributorSourcePath, kLineNotActive);
        } else {
            AdjustContainedRefCount(-1);
            RCPtr<LNotificationDistributor> activeReference;
            active.distributors.RemoveAt(index, activeReference);
            letGo.emplace_back(activeReference);
        }
    }
    AdjustContainedRefCount(-1);
    Release();
    return kResultOk;
}

std::int32_t LNotificationDistributor::UnregisterClientFromAll(const RCPtr<LNotificationClient>& client)
{
    if (client.Get() == nullptr) {
        LogAssertion(kNotificationDistributorSourcePath, kLineUnregisterAllEmptyClient);
        return kResultInvalidArgument;
    }

    // What the removals let go of goes after the lock (see UnregisterClientLocked).
    std::vector<RCPtr<LRefCountedObject>> letGo;
    ScopedMutexLock lock(&mMutex);
    std::int32_t removed = 0;
    for (std::int32_t i = CountOf(mPools) - 1; i >= 0; --i) {
        const char* poolId = mPools.GetAt(i)->GetId();
        if (poolId == nullptr) {
            LogAssertion(kNotificationDistributorSourcePath, kLinePoolWithoutId);
            continue;
        }
        if (UnregisterClientLocked(client.Get(), poolId, letGo, false) == kResultOk)
            ++removed;
    }
    return removed;
}

std::int32_t LNotificationDistributor::IsClientRegistered(const LNotificationClient* client) const
{
    ScopedMutexLock lock(&mMutex);
    for (std::int32_t i = CountOf(mPools) - 1; i >= 0; --i) {
        if (mPools.GetAt(i)->FindClient(client) >= 0)
            return 1;
    }
    return 0;
}

QZRESULT LNotificationDistributor::GetClientFlags(
    const LNotificationClient* client, const char* id, std::uint32_t& flags) const
{
    const char* interned = InternNotificationId(id);
    if (interned == nullptr)
        return kResultFailed;

    ScopedMutexLock lock(&mMutex);
    RCPtr<LNotificationClientPool> pool = FindPoolLocked(interned);
    if (pool.Get() == nullptr)
        return kResultFailed;
    ScopedMutexLock poolLock(&pool->GetMutex());
    const std::int32_t index = pool->FindClient(client);
    if (index < 0)
        return kResultFailed;
    flags = pool->GetRegistrationAt(index)->GetFlags();
    return kResultOk;
}

QZRESULT LNotificationDistributor::DistributeNotification(const RCPtr<LNotification>& notification)
{
    if (notification.Get() == nullptr)
        return kResultInvalidArgument;
    RCPtr<LNotificationClientPool> pool = FindClientPool(notification->GetId());
    if (pool.Get() == nullptr)
        return 1;
    return pool->DeliverToAll(RCPtr<LNotificationDistributor>(this), notification);
}

QZRESULT LNotificationDistributor::NotifyClientsOfShutdown()
{
    // The clients and their registrations are let go of after the lock: a client's last release
    // runs its removal, which may wait for a thread that registers here.
    std::vector<RCPtr<LRefCountedObject>> letGo;
    // A distributor without registrations may be in its destructor already: touch no count then.
    RCPtr<LNotificationDistributor> keepAlive;
    ScopedMutexLock lock(&mMutex);
    if (mRegistrationCount == 0)
        return kResultOk;
    keepAlive = RCPtr<LNotificationDistributor>(this);

    for (std::int32_t i = CountOf(mPools) - 1; i >= 0; --i) {
        RCPtr<LNotificationClientPool> pool = mPools.GetAt(i);
        for (std::int32_t j = pool->GetRegistrationCount() - 1; j >= 0; --j) {
            RCPtr<LNotificationRegisteredClientInfo> info = pool->GetRegistrationAt(j);
            if (info.Get() == nullptr) {
                // Clients unregistered more than their own registration: go on from the top.
                j = pool->GetRegistrationCount();
                continue;
            }
            letGo.emplace_back(info);
            // A client whose last outside holder is removing its registrations (on another thread)
            // is not asked, and no reference to it is taken: that removal would find it. Its
            // registration is taken out here, and the registration's reference on it goes back to
            // that removal, which waits for it before it checks its references.
            const RCPtr<LNotificationClient> client = CopyUnlessReleasing(info->GetClient());
            if (client.Get() == nullptr) {
                UnregisterClientLocked(info->GetClient().Get(), pool->GetId(), letGo, true);
                continue;
            }
            letGo.emplace_back(client);
            info = RCPtr<LNotificationRegisteredClientInfo>();
            // The client's unregistration comes back into UnregisterClient on this thread.
            client->UnregisterForNotification(keepAlive, pool->GetId());
        }
    }
    return kResultOk;
}

void LNotificationDistributor::SendNotificationToClient(
    const RCPtr<LNotificationReceiver>& receiver, const char* id, const RCPtr<LRefCountedObject>& payload)
{
    RCPtr<LNotification> notification = LNotification::Create(id, payload);
    if (notification.Get() == nullptr) {
        LogAssertion(kNotificationDistributorSourcePath, kLineSendWithoutNotification);
        return;
    }
    if (receiver.Get() == nullptr) {
        LogAssertion(kNotificationDistributorSourcePath, kLineSendWithoutReceiver);
        return;
    }
    receiver->ReceiveNotification(RCPtr<LNotificationDistributor>(), notification);
}

bool LNotificationDistributor::IsActiveDistributor(const LNotificationDistributor* distributor)
{
    ActiveDistributorList& active = GetActiveDistributors();
    ScopedMutexLock lock(&active.mutex);
    return FindActive(active.distributors, distributor) >= 0;
}

std::int32_t LNotificationDistributor::GetActiveDistributorCount()
{
    ActiveDistributorList& active = GetActiveDistributors();
    ScopedMutexLock lock(&active.mutex);
    return CountOf(active.distributors);
}

} // namespace QZ
