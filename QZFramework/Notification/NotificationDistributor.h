#pragma once
// An object others subscribe to. It keeps, per notification id, the clients registered for it and
// hands a notification to them synchronously on the calling thread, last registered first. Every
// control and view, test module, sequence executer, the MIDI communication interface, every root
// window and every notification center is a distributor.
//
// Registrations never keep anyone alive: each reference a registration takes (on the client, on
// the distributor, the active-distributor list's on the distributor) is matched by a contained
// reference on the object it points at, so an object held only by registrations is asked to
// remove them when its last outside holder lets go.
//
// Locks: the distributor's recursive mutex guards its pool list and registration count; each pool's
// recursive mutex guards its registrations, including the latest-only bookkeeping that posting
// threads write and the delivering thread reads. A distributor's mutex is always taken before a
// pool's. No lock is held while a client receives a notification, so a client may register,
// unregister or post from inside its handler. During a shutdown notice the distributor's mutex is
// held while clients unregister; their unregistration re-enters it on the same thread. A client's
// half of a registration (its count and list, under a lock of the client's own) changes in the same
// step under the distributor's mutex.

#include "QZFramework/Notification/Notification.h"
#include "QZFramework/Notification/NotificationReceiver.h"
#include "QZFramework/ObjectBase/MessageThreadRelease.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/ObjectBase/Result.h"
#include "QZFramework/Utilities/Storage/RCPtrArray.h"
#include "QZFramework/Utilities/Threading/Mutex.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace QZ {

class LNotificationClient;

// Delivery flag of a registration: of several queued notifications of the id, deliver only the
// most recently posted one.
constexpr std::uint32_t kNotificationFlagLatestOnly = 1u;

class LNotificationDistributor : public virtual LRefCountedObject
{
public:
    class LNotificationClientPool;

    // One client's registration for one id.
    class LNotificationRegisteredClientInfo : public LRefCountedObject
    {
    public:
        LNotificationRegisteredClientInfo(const RCPtr<LNotificationClient>& client, std::uint32_t flags);
        ~LNotificationRegisteredClientInfo() override;

        // Read these under the owning pool's mutex.
        const RCPtr<LNotificationClient>& GetClient() const { return mClientRCPtr; }
        std::uint32_t GetFlags() const { return mFlags; }

    private:
        friend class LNotificationClientPool;
        friend class LNotificationDistributor;
        RCPtr<LNotificationClient> mClientRCPtr;
        // Latest-only registrations: the most recently posted notification still to be received.
        RCPtr<LNotification> mLatestRCPtr;
        std::uint32_t mFlags;
    };

    // The registrations for one id, in registration order.
    class LNotificationClientPool : public LRefCountedObject
    {
    public:
        explicit LNotificationClientPool(const char* internedId);
        ~LNotificationClientPool() override;

        const char* GetId() const { return mId; }
        // The OR of the registrations' flags (not lowered when a registration goes).
        std::uint32_t GetFlags() const;
        std::int32_t GetRegistrationCount() const;
        // Empty for an index outside the registrations.
        RCPtr<LNotificationRegisteredClientInfo> GetRegistrationAt(std::int32_t index) const;
        // Held by code that walks the registrations itself (the MIDI service applying its filters).
        Mutex& GetMutex() const { return mMutex; }

        // Index of the client's registration, searching from the last; -1 when absent.
        std::int32_t FindClient(const LNotificationClient* client) const;
        // 0; 0x80000003 (with an assertion) for an empty client. Updates the flags of an existing
        // registration, else appends one.
        QZRESULT AddOrUpdateClient(const RCPtr<LNotificationClient>& client, std::uint32_t flags);
        // 0 when removed, 1 when absent. Deliveries in progress continue with the registration that
        // followed the removed one.
        QZRESULT RemoveClient(const LNotificationClient* client);
        // The same, handing the removed registration to the caller, who lets go of it after its own
        // locks (its previous value goes after this pool's lock).
        QZRESULT RemoveClient(const LNotificationClient* client, RCPtr<LNotificationRegisteredClientInfo>& removed);

        // Delivers to the registration at index (a latest-only one only when this notification is
        // its latest) and returns the index from which the caller continues downwards, or the
        // registration count when index is not below it.
        std::int32_t DeliverToClientAt(const RCPtr<LNotificationDistributor>& distributor, std::int32_t index,
            const RCPtr<LNotification>& notification);
        // Delivers to every registration present when the walk starts, each at most once, last
        // registered first. 1 when there is no registration, else 0.
        QZRESULT DeliverToAll(
            const RCPtr<LNotificationDistributor>& distributor, const RCPtr<LNotification>& notification);

        // Posting side: makes the notification the latest of every latest-only registration.
        void SetLatestNotification(const RCPtr<LNotification>& notification);

    private:
        // Where one delivery walk stands. Each walk has its own, so walks of the same id may nest
        // (a handler distributing the same id again) or overlap on different threads; removing a
        // registration below a walk's position moves that walk's position down with it.
        struct DeliveryCursor
        {
            std::int32_t index;
            DeliveryCursor* next;
        };
        class CursorLink;

        // Under the pool's lock: moves the cursor onto the registration just below it and gives its
        // client (none for a latest-only registration that this notification is not the latest
        // of, or for a client whose last outside release is removing its registrations: the walk
        // skips it); false when none is left below the cursor.
        bool SelectLocked(const RCPtr<LNotification>& notification, DeliveryCursor& cursor,
            DeliveryReference<LNotificationClient>& client);

        std::uint32_t mFlags;
        const char* mId;
        RCPtrArray<LNotificationRegisteredClientInfo, 1u, 0u> mRegistrations;
        DeliveryCursor* mCursors;
        mutable Mutex mMutex;
    };

    LNotificationDistributor();
    ~LNotificationDistributor() override;

    // 0 for a new registration; 1 when the client was registered already (its flags are replaced)
    // or the id does not intern; 0x80000003 (with an assertion) for an empty client.
    QZRESULT RegisterClient(const RCPtr<LNotificationClient>& client, const char* id, std::uint32_t flags);
    // 0 removed; 1 when there was no such registration; 0x80000003 for an empty client (with an
    // assertion) or an id that does not intern.
    QZRESULT UnregisterClient(const RCPtr<LNotificationClient>& client, const char* id);
    // The number of registrations removed; 0x80000003 (with an assertion) for an empty client.
    std::int32_t UnregisterClientFromAll(const RCPtr<LNotificationClient>& client);
    // 1 when the client is registered here for any id, else 0.
    std::int32_t IsClientRegistered(const LNotificationClient* client) const;
    // 0 with the registration's flags; 0x80000008 when the id does not intern or the client holds no
    // registration for it here.
    QZRESULT GetClientFlags(const LNotificationClient* client, const char* id, std::uint32_t& flags) const;
    // The pool of an interned id, or empty.
    RCPtr<LNotificationClientPool> FindClientPool(const char* internedId) const;
    std::int32_t GetRegisteredClientCount() const;
    // True once any client registered here with kNotificationFlagLatestOnly (never lowered, like
    // a pool's flags): posting needs the latest-only bookkeeping only then. Any thread, no lock.
    bool HasLatestOnlyRegistrations() const { return mAnyLatestOnly.load(std::memory_order_acquire); }

    // Delivers at once on the calling thread. 0 when the id's pool had a registration; 1 when there
    // is no pool or it is empty; 0x80000003 for an empty notification.
    QZRESULT DistributeNotification(const RCPtr<LNotification>& notification);
    // Asks every registered client to unregister itself (derived classes call it before they go).
    // A client whose last outside release is removing its registrations meanwhile is not asked:
    // its registrations here are taken out for it. Returns 0.
    QZRESULT NotifyClientsOfShutdown();

    // Creates a notification and hands it to one receiver at once, with an empty sender. Asserts
    // and delivers nothing when the notification cannot be made or the receiver is empty.
    static void SendNotificationToClient(const RCPtr<LNotificationReceiver>& receiver, const char* id,
        const RCPtr<LRefCountedObject>& payload = RCPtr<LRefCountedObject>());

    // Whether the distributor is in the process-wide list of distributors that hold at least one
    // registration, and how many are there (diagnostics and tests).
    static bool IsActiveDistributor(const LNotificationDistributor* distributor);
    static std::int32_t GetActiveDistributorCount();

private:
    RCPtr<LNotificationClientPool> FindPoolLocked(const char* internedId) const;
    // UnregisterClient's steps under this distributor's lock, for an interned id: both halves of
    // the registration go. What the removal lets go of (the registration, this distributor's
    // references) is added to letGo, which the outermost caller declared before its lock; with
    // handBack the registration's reference on the client goes to the client instead
    // (LNotificationClient::UncountRegistrationLocked).
    QZRESULT UnregisterClientLocked(LNotificationClient* client, const char* internedId,
        std::vector<RCPtr<LRefCountedObject>>& letGo, bool handBack);

    mutable Mutex mMutex;
    RCPtrArray<LNotificationClientPool, 1u, 0u> mPools;
    std::int32_t mRegistrationCount;
    std::atomic<bool> mAnyLatestOnly;
};

} // namespace QZ
