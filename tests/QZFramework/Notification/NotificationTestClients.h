#pragma once
// Small clients and payloads shared by the notification tests.

#include "QZFramework/Notification/Notification.h"
#include "QZFramework/Notification/NotificationClient.h"
#include "QZFramework/Notification/NotificationDistributor.h"

#include "CountedProbe.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace QZTest {

// The shared journals of tests/support serve as delivery logs ("<client>:<id>" lines) and as the
// record of which payload probes were deleted.
using DeliveryLog = ProbeJournal;

// A payload probe named after a number, and the number back from a delivered notification.
inline QZ::RCPtr<QZ::LRefCountedObject> NumberedPayload(int value, ProbeJournal* journal = nullptr)
{
    return QZ::RCPtr<QZ::LRefCountedObject>(new CountedProbe(std::to_string(value), journal));
}
inline int PayloadNumber(const QZ::ConstRCPtr<QZ::LNotification>& notification)
{
    return std::stoi(dynamic_cast<const CountedProbe*>(notification->GetPayload().Get())->Name());
}
inline bool WasDeleted(const ProbeJournal& journal, const std::string& name)
{
    for (const std::string& entry : journal.Entries()) {
        if (entry == "delete " + name)
            return true;
    }
    return false;
}

// A client that logs every notification it receives and then runs an optional reaction.
class RecordingClient : public QZ::LNotificationClient
{
public:
    using Reaction = std::function<void(
        const QZ::RCPtr<QZ::LNotificationDistributor>&, const QZ::ConstRCPtr<QZ::LNotification>&)>;

    RecordingClient(std::string name, DeliveryLog* log)
        : mName(std::move(name))
        , mLog(log)
    {
    }
    ~RecordingClient() override
    {
        if (mDestroyed != nullptr)
            *mDestroyed = true;
    }

    QZ::NotificationHandlerResultCode ReceiveNotification(const QZ::RCPtr<QZ::LNotificationDistributor>& from,
        const QZ::ConstRCPtr<QZ::LNotification>& notification) override
    {
        ++mReceived;
        if (mLog != nullptr)
            mLog->Add(mName + ":" + notification->GetId());
        if (mReaction)
            mReaction(from, notification);
        return 0;
    }

    std::string mName;
    DeliveryLog* mLog;
    Reaction mReaction;
    std::atomic<int> mReceived { 0 };
    bool* mDestroyed = nullptr;
};

// A distributor that shuts its clients out when only their registrations still hold it, as
// centers, controls and root windows do.
class TestDistributor : public QZ::LNotificationDistributor
{
public:
    QZ::QZRESULT RemoveContainedReferences() override
    {
        NotifyClientsOfShutdown();
        return QZ::LRefCountedObject::RemoveContainedReferences();
    }
};

template <class T, class... Args> QZ::RCPtr<T> Make(Args&&... args)
{
    return QZ::RCPtr<T>(new T(std::forward<Args>(args)...));
}

} // namespace QZTest
