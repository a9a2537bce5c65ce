#include "QZFramework/Notification/NotificationClient.h"

#include "QZFramework/Notification/NotificationCenter.h"
#include "QZFramework/Notification/NotificationDistributor.h"
#include "QZFramework/ObjectBase/Assertion.h"

#include <chrono>
#include <utility>

namespace QZ {

namespace {

constexpr const char* kNotificationClientSourcePath = "QZFramework/Notification/NotificationClient";
constexpr int kLineRegisterEmptyDistributor = 24;
constexpr int kLineRegisterIdDoesNotIntern = 29;
constexpr int kLineRegistrationRefused = 33;
constexpr int kLineUnregisterEmptyDistributor = 65;
constexpr int kLineUnregisterNullId = 69;
constexpr int kLineUnregisterAllMiscounted = 116;

// How often a removal that waits for distributors' shutdown notices looks again, and how long it
// waits before it removes its registrations there itself.
constexpr std::chrono::milliseconds kNoticeRecheck { 1 };
constexpr std::chrono::seconds kNoticeWait { 2 };

// Gives back the reference a registration was made with. A client may register in its own
// constructor, before its maker holds it: its registrations alone hold it then, and this is not
// its last outside release (nothing is removed), as long as they hold it at all.
void ReleaseRegisteringReference(LRefCountedObject* client)
{
    std::uint64_t counts = client->RefCount.Load();
    while (CountedObjectCounts::References(counts) > 1) {
        if (client->RefCount.CompareExchange(counts, counts - 1))
            return;
    }
    client->Release();
}

} // namespace

LNotificationClient::LNotificationClient()
    : mRegistrationCount(0)
{
}

LNotificationClient::~LNotificationClient() = default;

NotificationHandlerResultCode LNotificationClient::ReceiveNotification(
    const RCPtr<LNotificationDistributor>&, const ConstRCPtr<LNotification>&)
{
    return 0;
}

const char* LNotificationClient::RegisterForNotification(
    const RCPtr<LNotificationDistributor>& from, const char* id, std::uint32_t flags)
{
    if (from.Get() == nullptr) {
        LogAssertion(kNotificationClientSourcePath, kLineRegisterEmptyDistributor);
        return nullptr;
    }
    const char* interned = InternNotificationId(id);
    if (interned == nullptr) {
        LogAssertion(kNotificationClientSourcePath, kLineRegisterIdDoesNotIntern);
        return nullptr;
    }

    // A new registration is counted by the distributor, under its lock (CountRegistrationLocked).
    RCPtr<LNotificationClient> self(this);
    const QZRESULT result = from->RegisterClient(self, interned, flags);
    ReleaseRegisteringReference(self.Exchange(nullptr));
    if (result < 0)
        LogAssertion(kNotificationClientSourcePath, kLineRegistrationRefused);
    return interned;
}

QZRESULT LNotificationClient::UnregisterForNotification(
    const RCPtr<LNotificationDistributor>& from, const char* id)
{
    if (GetRegistrationCount() == 0)
        return 1;
    if (from.Get() == nullptr) {
        LogAssertion(kNotificationClientSourcePath, kLineUnregisterEmptyDistributor);
        return kResultInvalidArgument;
    }
    if (id == nullptr) {
        LogAssertion(kNotificationClientSourcePath, kLineUnregisterNullId);
        return kResultInvalidArgument;
    }

    // Giving the registration back may leave only this reference; the client goes after the call.
    // The distributor uncounts the registration under its lock (UncountRegistrationLocked).
    RCPtr<LNotificationClient> self(this);
    return from->UnregisterClient(self, id);
}

std::int32_t LNotificationClient::UnregisterAll()
{
    std::int32_t count = 0;
    {
        std::lock_guard<std::mutex> lock(mDistributorsMutex);
        count = GetRegistrationCount() + static_cast<std::int32_t>(mHandedBack.size());
    }
    if (count <= 0)
        return 0;

    RCPtr<LNotificationClient> self(this);
    std::int32_t removed = 0;
    const auto waitingSince = std::chrono::steady_clock::now();
    for (;;) {
        // Both are let go of after the lock: the distributor's release may be its last outside one.
        RCPtr<LNotificationDistributor> distributor;
        std::vector<RCPtr<LNotificationClient>> handedBack;
        {
            std::unique_lock<std::mutex> lock(mDistributorsMutex);
            handedBack.swap(mHandedBack);
            // Their contained count falls before they go (after the lock).
            AdjustContainedRefCount(-static_cast<std::int32_t>(handedBack.size()));
            if (handedBack.empty()) {
                if (mDistributors.GetCount() == 0)
                    break;
                // A distributor whose last release is removing its registrations is not called: its
                // shutdown notice removes ours there and hands their references back. Should that
                // never come (a removal further up this thread's own calls), the listed
                // registration still keeps the distributor alive for a plain reference.
                const bool anyway = std::chrono::steady_clock::now() - waitingSince > kNoticeWait;
                distributor.Exchange(TakeDistributorLocked(anyway));
                if (distributor.Get() == nullptr)
                    mDistributorsChanged.wait_for(lock, kNoticeRecheck);
            }
        }
        removed += static_cast<std::int32_t>(handedBack.size());
        handedBack.clear();
        if (distributor.Get() != nullptr)
            removed += distributor->UnregisterClientFromAll(self);
    }
    if (removed != count)
        LogAssertion(kNotificationClientSourcePath, kLineUnregisterAllMiscounted);
    return removed;
}

QZRESULT LNotificationClient::RemoveContainedReferences()
{
    UnregisterAll();
    return LRefCountedObject::RemoveContainedReferences();
}

const char* LNotificationClient::RegisterForNotificationFromCenter(
    const StringT<char, unsigned short>& centerName, const char* id, std::uint32_t flags)
{
    RCPtr<LNotificationCenter> center = LNotificationCenterManager::GetInstance()->GetCenter(centerName);
    return RegisterForNotification(RCPtr<LNotificationDistributor>(center), id, flags);
}

QZRESULT LNotificationClient::UnregisterForNotificationFromCenter(
    const StringT<char, unsigned short>& centerName, const char* id)
{
    RCPtr<LNotificationCenter> center = LNotificationCenterManager::GetInstance()->FindCenter(centerName);
    return LNotificationClient::UnregisterForNotification(RCPtr<LNotificationDistributor>(center), id);
}

QZRESULT LNotificationClient::PostNotification(
    const RCPtr<LNotification>& notification, const RCPtr<LNotificationCenter>& center)
{
    if (center.Get() == nullptr)
        return kResultInvalidArgument;
    return center->PostNotification(notification);
}

QZRESULT LNotificationClient::PostNotification(
    const char* id, const RCPtr<LRefCountedObject>& payload, const RCPtr<LNotificationCenter>& center)
{
    if (center.Get() == nullptr)
        return kResultInvalidArgument;
    RCPtr<LNotification> notification = LNotification::Create(id, payload);
    if (notification.Get() == nullptr)
        return kResultInvalidArgument;
    return center->PostNotification(notification);
}

namespace {

RCPtr<LNotificationCenter> CenterForPosting(const StringT<char, unsigned short>& centerName)
{
    const RCPtr<LNotificationCenterManager> manager = LNotificationCenterManager::GetInstance();
    return manager->GetCenter(centerName.IsEmpty() ? GetApplicationCenterName() : centerName);
}

} // namespace

QZRESULT LNotificationClient::PostNotification(
    const RCPtr<LNotification>& notification, const StringT<char, unsigned short>& centerName)
{
    return PostNotification(notification, CenterForPosting(centerName));
}

QZRESULT LNotificationClient::PostNotification(
    const char* id, const RCPtr<LRefCountedObject>& payload, const StringT<char, unsigned short>& centerName)
{
    return PostNotification(id, payload, CenterForPosting(centerName));
}

std::int32_t LNotificationClient::GetDistributorCount() const
{
    std::lock_guard<std::mutex> lock(mDistributorsMutex);
    return static_cast<std::int32_t>(mDistributors.GetCount());
}

void LNotificationClient::CountRegistrationLocked(LNotificationDistributor* distributor)
{
    // The rise follows the reference it stands for (the distributor's entry holds this client).
    AdjustContainedRefCount(1);
    std::lock_guard<std::mutex> lock(mDistributorsMutex);
    mRegistrationCount.fetch_add(1, std::memory_order_acq_rel);
    for (std::uint32_t i = 0; i < mDistributors.GetCount(); ++i) {
        if (mDistributors.GetAt(i).distributor == distributor) {
            ++mDistributors.GetAt(i).registrations;
            return;
        }
    }
    mDistributors.Append(DistributorEntry { distributor, 1 });
}

void LNotificationClient::UncountRegistrationLocked(
    LNotificationDistributor* distributor, RCPtr<LNotificationClient>* handBack)
{
    // The fall comes before the reference goes (the distributor lets go of it after its lock). A
    // reference handed back stays contained: this client's own list holds it now, and the last
    // outside release, which may have just set its flag, must still find a contained reference to
    // remove (its removal collects it and lowers the count then).
    if (handBack == nullptr)
        AdjustContainedRefCount(-1);
    std::lock_guard<std::mutex> lock(mDistributorsMutex);
    mRegistrationCount.fetch_sub(1, std::memory_order_acq_rel);
    for (std::uint32_t i = 0; i < mDistributors.GetCount(); ++i) {
        if (mDistributors.GetAt(i).distributor == distributor) {
            if (--mDistributors.GetAt(i).registrations <= 0)
                mDistributors.RemoveItems(i, 1);
            break;
        }
    }
    // Within the same lock as the list entry: a removal that finds the list empty finds the
    // reference.
    if (handBack != nullptr)
        mHandedBack.push_back(std::move(*handBack));
    mDistributorsChanged.notify_all();
}

LNotificationDistributor* LNotificationClient::TakeDistributorLocked(bool anyway)
{
    for (std::uint32_t i = mDistributors.GetCount(); i-- > 0;) {
        LNotificationDistributor* distributor = mDistributors.GetAt(i).distributor;
        if (distributor->AddRefUnlessReleasing())
            return distributor;
    }
    if (!anyway || mDistributors.GetCount() == 0)
        return nullptr;
    LNotificationDistributor* last = mDistributors.GetAt(mDistributors.GetCount() - 1).distributor;
    last->AddRef();
    return last;
}

} // namespace QZ
