#pragma once
// A receiver that subscribes: it registers per notification id with distributors, remembers where
// it is registered, and removes every registration by itself once only its registrations still
// hold it. Every control and view, the application frame, the clipboard, the sequence executer,
// the engines and the MIDI clients are clients.
//
// A client must be held by a counted pointer before it registers: the registration takes and
// gives back references on it.
//
// Threads: registering, unregistering and a distributor's shutdown notice may reach one client
// from different threads. A registration's two halves (the distributor's entry, which holds the
// client, and the client's count and list entry, which stand for its reference on the
// distributor) are made and removed together under the distributor's lock, so whoever removes a
// registration does both, once. The list of distributors has a lock of its own, taken inside a
// distributor's lock and never held while a distributor is called.

#include "QZFramework/Notification/Notification.h"
#include "QZFramework/Notification/NotificationReceiver.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/ObjectBase/Result.h"
#include "QZFramework/Utilities/Storage/QZArray.h"
#include "QZFramework/Utilities/Storage/StringT.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace QZ {

class LNotificationCenter;
class LNotificationDistributor;

class LNotificationClient : public LNotificationReceiver
{
public:
    LNotificationClient();
    ~LNotificationClient() override;

    // A client that handles nothing ignores every notification: 0.
    NotificationHandlerResultCode ReceiveNotification(
        const RCPtr<LNotificationDistributor>& from, const ConstRCPtr<LNotification>& notification) override;

    // The client's own unregistration (classes with handler tables override it and call this one
    // qualified, LNotificationClient::UnregisterForNotification, after clearing their tables).
    // 0 removed; 1 when the client holds no registration at all or none for that id there;
    // 0x80000003 (with an assertion) for an empty distributor or a null id.
    QZRESULT UnregisterForNotification(const RCPtr<LNotificationDistributor>& from, const char* id) override;

    // Removes every registration, then the object base's check: 0 when only the releasing caller's
    // reference is left, else an assertion and 0x80000008.
    QZRESULT RemoveContainedReferences() override;

    // Registers this client; returns the interned id, or null (with an assertion) when the
    // distributor is empty or the id does not intern. Registering again only replaces the flags.
    const char* RegisterForNotification(
        const RCPtr<LNotificationDistributor>& from, const char* id, std::uint32_t flags = 0);
    // Removes every registration at every distributor, without calling the receiver operation;
    // returns the number removed. A distributor whose own last release is removing its
    // registrations (its shutdown notice, on another thread) removes this client's there itself:
    // the call waits for that and counts them among those removed.
    std::int32_t UnregisterAll();

    // Registration at the center of that name, made when there is none (an empty name gives an
    // empty center: assertion and null).
    const char* RegisterForNotificationFromCenter(
        const StringT<char, unsigned short>& centerName, const char* id, std::uint32_t flags = 0);
    // Unregistration at the center of that name, which is looked up and never made.
    QZRESULT UnregisterForNotificationFromCenter(
        const StringT<char, unsigned short>& centerName, const char* id);

    // Posting to a center: the queue's result (0, 0x80000003, 0x80000008), or 0x80000003 for an
    // empty center or a notification that cannot be made. The named forms take the center of that
    // name, made when there is none, or the "application" center for an empty name. Any thread.
    static QZRESULT PostNotification(
        const RCPtr<LNotification>& notification, const RCPtr<LNotificationCenter>& center);
    static QZRESULT PostNotification(
        const char* id, const RCPtr<LRefCountedObject>& payload, const RCPtr<LNotificationCenter>& center);
    static QZRESULT PostNotification(
        const RCPtr<LNotification>& notification, const StringT<char, unsigned short>& centerName);
    static QZRESULT PostNotification(const char* id, const RCPtr<LRefCountedObject>& payload,
        const StringT<char, unsigned short>& centerName);

    std::int32_t GetRegistrationCount() const { return mRegistrationCount.load(std::memory_order_acquire); }
    // The distributors this client holds a registration at (diagnostics and tests).
    std::int32_t GetDistributorCount() const;

private:
    friend class LNotificationDistributor;

    // A distributor this client is registered at, with the number of its registrations there.
    // The entry goes with the last of them, in the same step under the distributor's lock, so
    // while it is listed the registrations' references keep the distributor alive.
    struct DistributorEntry
    {
        LNotificationDistributor* distributor; // the registrations hold the references
        std::int32_t registrations;
    };

    // Under the distributor's lock, right after its entry for a new registration holds this
    // client: a contained reference more, the registration counted and the distributor listed.
    void CountRegistrationLocked(LNotificationDistributor* distributor);
    // Under the distributor's lock, right after it took out a registration of this client and
    // before it lets go of the registration's reference: the contained reference, the count and
    // (with the last registration there) the list entry go. handBack, when given, is that
    // reference: a shutdown notice took the registration out while this client's last outside
    // release was removing them, and the reference comes here, in the same step, for that removal
    // to give back before it checks its references. It stays counted as contained until the
    // removal takes it, so that a release that looks at the contained count after the notice
    // still runs the removal.
    void UncountRegistrationLocked(LNotificationDistributor* distributor, RCPtr<LNotificationClient>* handBack);
    // A reference to a listed distributor whose last release is not removing its registrations,
    // or empty when every listed one is (or the list is empty). Under mDistributorsMutex; with
    // anyway, a plain reference to the last listed one.
    LNotificationDistributor* TakeDistributorLocked(bool anyway);

    std::atomic<std::int32_t> mRegistrationCount;
    Array<DistributorEntry> mDistributors;
    // References handed back by shutdown notices (see UncountRegistrationLocked), each still
    // counted as contained.
    std::vector<RCPtr<LNotificationClient>> mHandedBack;
    mutable std::mutex mDistributorsMutex;
    // Told when a registration goes or a reference is handed back.
    std::condition_variable mDistributorsChanged;
};

} // namespace QZ
