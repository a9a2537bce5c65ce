#pragma once
// Per-class notification handler tables. A class that reacts to particular notifications of
// particular senders does not decode ids in its receiving operation: each class level keeps an
// LNotificationHandler over itself, a table from (sender, interned id) to one of its member
// functions, and its receiving operation asks the table to dispatch (the chain across class levels
// is in NotificationReceiveChain.h, with the list of classes that own tables).
//
// Binding a pair also registers the owner with the sender for that id, so the sender starts to
// deliver it; the matching unbinding unregisters it. A ScopedHandlerSuspension takes one binding and
// its registration away for the length of a block, so an owner can change a child control's value
// without hearing the child's report of that change.
//
// Threads: bindings are usually made on the message thread, but the MIDI client binds on the thread
// that opens it while captured MIDI reaches the table on a thread-pool thread. The map therefore has
// a lock of its own, held only for a lookup, an insert or an erase (never while a bound member
// function runs, and never while another lock of the notification system is taken).

#include "QZFramework/Notification/Notification.h"
#include "QZFramework/Notification/NotificationClient.h"
#include "QZFramework/Notification/NotificationDistributor.h"
#include "QZFramework/Notification/NotificationReceiver.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/Exception.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/ObjectBase/Result.h"
#include "QZFramework/Utilities/Threading/Mutex.h"

#include <cstdint>
#include <exception>
#include <map>

namespace QZ {

namespace NotificationHandlerSource {
constexpr const char* kPath = "QZFramework/Notification/NotificationHandler";
constexpr int kLineKeyMismatchOnDispatch = 92;
constexpr int kLineKeyMismatchOnQuery = 181;
constexpr int kLineSuspendNotBound = 247;
constexpr int kLineSuspendUnregister = 248;
constexpr int kLineResumeRebind = 253;
} // namespace NotificationHandlerSource

// The key of a handler table: the sender's raw pointer (null for a direct binding; it only
// identifies the sender, it holds no reference) and the interned id. Ordered by the two addresses.
class Receivable
{
public:
    // Interns the id, so any buffer holding the text names the same key; an id that does not
    // intern gives a null id.
    Receivable(const RCPtr<LNotificationDistributor>& from, const char* id)
        : mDistributor(from.Get())
        , mNotificationId(InternNotificationId(id))
    {
    }
    Receivable(LNotificationDistributor* distributor, const char* internedId)
        : mDistributor(distributor)
        , mNotificationId(internedId)
    {
    }
    virtual ~Receivable() = default;
    Receivable(const Receivable&) = default;
    Receivable& operator=(const Receivable&) = default;

    bool operator==(const Receivable& other) const
    {
        return mDistributor == other.mDistributor && mNotificationId == other.mNotificationId;
    }
    bool operator<(const Receivable& other) const
    {
        const auto distributor = reinterpret_cast<std::uintptr_t>(mDistributor);
        const auto otherDistributor = reinterpret_cast<std::uintptr_t>(other.mDistributor);
        if (distributor != otherDistributor)
            return distributor < otherDistributor;
        return reinterpret_cast<std::uintptr_t>(mNotificationId)
            < reinterpret_cast<std::uintptr_t>(other.mNotificationId);
    }

    LNotificationDistributor* mDistributor;
    const char* mNotificationId;
};

template <class T> class ScopedHandlerSuspension;

// T is the owning class; it is always also an LNotificationClient.
template <class T> class LNotificationHandler : public virtual LRefCountedObject
{
public:
    // A member function of the owner; may be virtual, and is then called virtually.
    using HandlerMethod = NotificationHandlerResultCode (T::*)(
        const RCPtr<LNotificationDistributor>& from, const ConstRCPtr<LNotification>& notification);
    using ScopedSuspension = ScopedHandlerSuspension<T>;

    // The owner is not counted: it holds the table, never the reverse.
    explicit LNotificationHandler(T* owner)
        : mOwner(owner)
    {
    }
    // Drops every entry and unregisters nothing: the owner's registrations end through its own
    // client teardown or its unregistration override.
    ~LNotificationHandler() override { mOwner = nullptr; }

    // Registers the owner at the sender for the id (with the flags; bit 0 latest only), then binds
    // the member function. 0; 0x80000003 for an empty sender; 0x80000008 when the registration
    // gives no id. Binding a bound pair again keeps the first member function and only changes the
    // registration's flags.
    QZRESULT AddHandler(HandlerMethod method, const RCPtr<LNotificationDistributor>& from, const char* id,
        std::uint32_t flags = 0)
    {
        if (from.Get() == nullptr)
            return kResultInvalidArgument;
        const char* interned = Client()->RegisterForNotification(from, id, flags);
        if (interned == nullptr)
            return kResultFailed;
        ScopedMutexLock lock(&mMapMutex);
        mHandlerMap.emplace(Receivable(from.Get(), interned), method);
        return kResultOk;
    }

    // Binds the pair (no sender, id) and registers nothing: the entry answers only notifications
    // handed to the owner directly with an empty sender. 0; 0x80000008 when the id does not intern.
    QZRESULT AddDirectHandler(HandlerMethod method, const char* id)
    {
        const char* interned = InternNotificationId(id);
        if (interned == nullptr)
            return kResultFailed;
        ScopedMutexLock lock(&mMapMutex);
        mHandlerMap.emplace(Receivable(nullptr, interned), method);
        return kResultOk;
    }

    // Erases the entry only (the registration stays): 1 when one was erased, else 0.
    std::int32_t RemoveHandler(const RCPtr<LNotificationDistributor>& from, const char* id)
    {
        const Receivable key(from, id);
        ScopedMutexLock lock(&mMapMutex);
        return mHandlerMap.erase(key) != 0 ? 1 : 0;
    }

    // Unregisters the owner at the sender for the id (the client's own unregistration, so the
    // owner's other class levels keep their entries), then erases the entry. The unregistration's
    // result when an entry was erased, else 0x80000008.
    QZRESULT UnregisterHandler(const RCPtr<LNotificationDistributor>& from, const char* id)
    {
        const QZRESULT unregistered = Client()->LNotificationClient::UnregisterForNotification(from, id);
        return RemoveHandler(from, id) == 1 ? unregistered : kResultFailed;
    }

    // Calls the member function bound to (from, the notification's id) with both arguments as
    // received and returns its result; 0 when nothing is bound. The member function may bind or
    // remove entries of this table, its own included.
    NotificationHandlerResultCode HandleNotification(
        const RCPtr<LNotificationDistributor>& from, const ConstRCPtr<LNotification>& notification)
    {
        if (notification.Get() == nullptr)
            return 0;
        const Receivable key(from, notification->GetId());
        HandlerMethod method = nullptr;
        {
            ScopedMutexLock lock(&mMapMutex);
            const auto entry = mHandlerMap.find(key);
            if (entry == mHandlerMap.end())
                return 0;
            QZ_ASSERT(entry->first == key, NotificationHandlerSource::kPath,
                NotificationHandlerSource::kLineKeyMismatchOnDispatch);
            method = entry->second;
        }
        return (mOwner->*method)(from, notification);
    }

    // 1 bound, 0 not bound.
    std::int32_t HasHandler(const RCPtr<LNotificationDistributor>& from, const char* id) const
    {
        const Receivable key(from, id);
        ScopedMutexLock lock(&mMapMutex);
        return mHandlerMap.count(key) != 0 ? 1 : 0;
    }

    // 0 with the bound member function and the flags of the owner's registration at the sender;
    // 0x80000008 when the pair is not bound (outputs untouched) or the owner holds no registration
    // for it. A direct binding has no registration to ask: 0x80000008 with the member function.
    QZRESULT GetHandlerInfo(const RCPtr<LNotificationDistributor>& from, const char* id,
        HandlerMethod& method, std::uint32_t& flags) const
    {
        const Receivable key(from, id);
        {
            ScopedMutexLock lock(&mMapMutex);
            const auto entry = mHandlerMap.find(key);
            if (entry == mHandlerMap.end())
                return kResultFailed;
            QZ_ASSERT(entry->first == key, NotificationHandlerSource::kPath,
                NotificationHandlerSource::kLineKeyMismatchOnQuery);
            method = entry->second;
        }
        if (from.Get() == nullptr)
            return kResultFailed;
        return from->GetClientFlags(Client(), key.mNotificationId, flags);
    }
    // The same query under the name some callers use.
    QZRESULT GetHandler(const RCPtr<LNotificationDistributor>& from, const char* id, HandlerMethod& method,
        std::uint32_t& flags) const
    {
        return GetHandlerInfo(from, id, method, flags);
    }

    std::int32_t GetHandlerCount() const
    {
        ScopedMutexLock lock(&mMapMutex);
        return static_cast<std::int32_t>(mHandlerMap.size());
    }

private:
    LNotificationClient* Client() const { return static_cast<LNotificationClient*>(mOwner); }

    T* mOwner;
    std::map<Receivable, HandlerMethod> mHandlerMap;
    mutable Mutex mMapMutex;
};

// Takes one binding and the owner's registration at its sender away for the length of a scope and
// puts both back at its end, with the same member function and delivery flags. The restored
// registration is the sender's newest for the id, so the owner is then served first among its
// clients of that id. Throws "Failed Result" when the pair is not bound or the owner not registered
// (at construction, nothing changed), when the unregistration fails, or when re-binding fails (at
// the end; not while another exception is already unwinding the scope, which would end the program:
// that failure is reported as an assertion instead).
template <class T> class ScopedHandlerSuspension
{
public:
    using Handler = LNotificationHandler<T>;

    ScopedHandlerSuspension(
        const RCPtr<Handler>& table, const RCPtr<LNotificationDistributor>& from, const char* id)
        : mHandlerRCPtr(table)
        , mFromRCPtr(from)
        , mNotificationId(InternNotificationId(id))
        , mFlags(0)
        , mMethod(nullptr)
        , mUncaughtOnEntry(std::uncaught_exceptions())
    {
        ThrowIfFailed(mHandlerRCPtr->GetHandlerInfo(mFromRCPtr, mNotificationId, mMethod, mFlags),
            NotificationHandlerSource::kPath, NotificationHandlerSource::kLineSuspendNotBound);
        ThrowIfFailed(mHandlerRCPtr->UnregisterHandler(mFromRCPtr, mNotificationId),
            NotificationHandlerSource::kPath, NotificationHandlerSource::kLineSuspendUnregister);
    }

    // The members (the sender, then the table) are released after the body, also when it throws.
    ~ScopedHandlerSuspension() noexcept(false)
    {
        const QZRESULT result = mHandlerRCPtr->AddHandler(mMethod, mFromRCPtr, mNotificationId, mFlags);
        if (result >= 0)
            return;
        if (std::uncaught_exceptions() > mUncaughtOnEntry) {
            LogAssertion(NotificationHandlerSource::kPath, NotificationHandlerSource::kLineResumeRebind);
            return;
        }
        ThrowIfFailed(result, NotificationHandlerSource::kPath, NotificationHandlerSource::kLineResumeRebind);
    }

    ScopedHandlerSuspension(const ScopedHandlerSuspension&) = delete;
    ScopedHandlerSuspension& operator=(const ScopedHandlerSuspension&) = delete;

private:
    RCPtr<Handler> mHandlerRCPtr;
    RCPtr<LNotificationDistributor> mFromRCPtr;
    const char* mNotificationId;
    std::uint32_t mFlags;
    typename Handler::HandlerMethod mMethod;
    int mUncaughtOnEntry;
};

} // namespace QZ
