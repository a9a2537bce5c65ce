#include "QZFramework/Notification/NotificationClient.h"

#include "QZFramework/Notification/NotificationCenter.h"
#include "QZFramework/Notification/NotificationDistributor.h"
#include "QZFramework/ObjectBase/Assertion.h"

namespace QZ {

namespace {

constexpr const char* kNotificationClientSourcePath = "QZFramework/Notification/NotificationClient";
constexpr int kLineRegisterEmptyDistributor = 24;
constexpr int kLineRegisterIdDoesNotIntern = 29;
constexpr int kLineRegistrationRefused = 33;
constexpr int kLineUnregisterEmptyDistributor = 65;
constexpr int kLineUnregisterNullId = 69;
constexpr int kLineUnregisterAllMiscounted = 116;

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

    const QZRESULT result = from->RegisterClient(RCPtr<LNotificationClient>(this), interned, flags);
    if (result < 0) {
        LogAssertion(kNotificationClientSourcePath, kLineRegistrationRefused);
        return interned;
    }
    if (result == kResultOk) {
        // The distributor's reference on this client must not keep it alive.
        AdjustContainedRefCount(1);
        mRegistrationCount.fetch_add(1, std::memory_order_acq_rel);
        AddDistributor(from.Get());
    }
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
    RCPtr<LNotificationClient> self(this);
    // The contained count goes down before the distributor lets its reference go, so that it never
    // counts more contained references than there are (a release would take itself for the last).
    AdjustContainedRefCount(-1);
    const QZRESULT result = from->UnregisterClient(self, id);
    if (result == kResultOk) {
        mRegistrationCount.fetch_sub(1, std::memory_order_acq_rel);
        RemoveDistributor(from.Get());
    } else {
        AdjustContainedRefCount(1);
    }
    return result;
}

std::int32_t LNotificationClient::UnregisterAll()
{
    const std::int32_t count = GetRegistrationCount();
    if (count <= 0)
        return 0;

    AdjustContainedRefCount(-count);
    RCPtr<LNotificationClient> self(this);
    std::int32_t removed = 0;
    for (LNotificationDistributor* raw = TakeLastDistributor(); raw != nullptr; raw = TakeLastDistributor()) {
        // Our registrations there keep the distributor alive until this call gives them back.
        RCPtr<LNotificationDistributor> distributor(raw);
        removed += distributor->UnregisterClientFromAll(self);
    }
    if (removed != count)
        LogAssertion(kNotificationClientSourcePath, kLineUnregisterAllMiscounted);
    mRegistrationCount.store(0, std::memory_order_release);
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
    ScopedMutexLock lock(&mDistributorsMutex);
    return static_cast<std::int32_t>(mDistributors.GetCount());
}

void LNotificationClient::AddDistributor(LNotificationDistributor* distributor)
{
    ScopedMutexLock lock(&mDistributorsMutex);
    for (std::uint32_t i = 0; i < mDistributors.GetCount(); ++i) {
        if (mDistributors.GetAt(i).distributor == distributor) {
            ++mDistributors.GetAt(i).registrations;
            return;
        }
    }
    mDistributors.Append(DistributorEntry { distributor, 1 });
}

void LNotificationClient::RemoveDistributor(LNotificationDistributor* distributor)
{
    ScopedMutexLock lock(&mDistributorsMutex);
    for (std::uint32_t i = 0; i < mDistributors.GetCount(); ++i) {
        if (mDistributors.GetAt(i).distributor == distributor) {
            if (--mDistributors.GetAt(i).registrations <= 0)
                mDistributors.RemoveItems(i, 1);
            return;
        }
    }
}

LNotificationDistributor* LNotificationClient::TakeLastDistributor()
{
    ScopedMutexLock lock(&mDistributorsMutex);
    const std::uint32_t count = mDistributors.GetCount();
    if (count == 0)
        return nullptr;
    LNotificationDistributor* last = mDistributors.GetAt(count - 1).distributor;
    mDistributors.RemoveItems(count - 1, 1);
    return last;
}

} // namespace QZ
