#include "QZFramework/Notification/Notification.h"

#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/Utilities/Storage/RCPtrArray.h"

namespace QZ {

namespace {

constexpr const char* kSourcePath = "QZFramework/Notification/Notification";
constexpr int kLineIdNotInTable = 55;
constexpr int kLineIdDoesNotIntern = 75;

using RecyclePool = RCPtrArray<LNotification, 1u, 0u>;

// Process-wide objects are never destroyed: notifications may still be released by other threads
// while the program exits, and nothing here may depend on the order of static destruction.
RecyclePool& GetRecyclePool()
{
    static RecyclePool* pool = new RecyclePool();
    return *pool;
}

// Written only at application start-up and shutdown, read by every Create and release.
std::atomic<bool> gPoolingEnabled { false };

} // namespace

Mutex& GetNotificationMutex()
{
    static Mutex* mutex = new Mutex();
    return *mutex;
}

StringArrayT<char, unsigned short>& GetNotificationNameTable()
{
    static StringArrayT<char, unsigned short>* table = new StringArrayT<char, unsigned short>();
    return *table;
}

const char* InternNotificationId(const char* id)
{
    if (id == nullptr || id[0] == '\0') {
        LogAssertion(kSourcePath, kLineIdDoesNotIntern);
        return nullptr;
    }

    ScopedMutexLock lock(&GetNotificationMutex());
    StringArrayT<char, unsigned short>& table = GetNotificationNameTable();
    const auto count = static_cast<std::int32_t>(table.GetCount());

    // Most callers pass an id that is already interned: find it by address, newest first.
    for (std::int32_t i = count - 1; i >= 0; --i) {
        if (table.GetAt(i).GetCString() == id)
            return id;
    }
    // Only a text met for the first time, or a copy held elsewhere, is compared by content.
    for (std::int32_t i = 0; i < count; ++i) {
        if (table.GetAt(i) == id)
            return table.GetAt(i).GetCString();
    }
    table.Append(StringT<char, unsigned short>(id));
    return table.GetAt(table.GetCount() - 1).GetCString();
}

const StringT<char, unsigned short>& GetNotificationIdString(const char* internedId)
{
    ScopedMutexLock lock(&GetNotificationMutex());
    StringArrayT<char, unsigned short>& table = GetNotificationNameTable();
    for (std::uint32_t i = table.GetCount(); i-- > 0;) {
        if (table.GetAt(i).GetCString() == internedId)
            return table.GetAt(i);
    }
    LogAssertion(kSourcePath, kLineIdNotInTable);
    return StringT<char, unsigned short>::GetEmptyString();
}

LNotification::LNotification()
    : mId(nullptr)
    , mPosted(false)
    , mRecycling(false)
{
}

LNotification::~LNotification() = default;

RCPtr<LNotification> LNotification::Create(const char* id, const RCPtr<LRefCountedObject>& payload)
{
    // Interning first means a refused id never takes a notification out of the pool, so an empty
    // result can never carry an earlier id.
    const char* interned = InternNotificationId(id);
    if (interned == nullptr)
        return RCPtr<LNotification>();

    RCPtr<LNotification> result;
    if (gPoolingEnabled.load(std::memory_order_acquire)) {
        ScopedMutexLock lock(&GetNotificationMutex());
        RecyclePool& pool = GetRecyclePool();
        if (pool.GetCount() > 0)
            pool.RemoveLast(result);
    }
    if (result.Get() == nullptr)
        result = RCPtr<LNotification>(new LNotification());

    // The notification is held by the result alone here, and a pooled one is never posted.
    result->mId = interned;
    result->mPayloadRCPtr = payload;
    return result;
}

QZRESULT LNotification::SetId(const char* id)
{
    if (IsPosted())
        return kResultFailed;
    const char* interned = InternNotificationId(id);
    if (interned == nullptr)
        return kResultInvalidArgument;
    mId = interned;
    return kResultOk;
}

QZRESULT LNotification::SetPayload(const RCPtr<LRefCountedObject>& payload)
{
    if (IsPosted())
        return kResultFailed;
    mPayloadRCPtr = payload;
    return kResultOk;
}

void LNotification::SetRecyclingEnabled(bool enabled)
{
    gPoolingEnabled.store(enabled, std::memory_order_release);
    if (enabled)
        return;

    // Take the pooled notifications out under the lock, but let them go outside it: deleting one
    // must not run while other threads wait for the pool.
    RecyclePool drained;
    {
        ScopedMutexLock lock(&GetNotificationMutex());
        RecyclePool& pool = GetRecyclePool();
        while (pool.GetCount() > 0) {
            RCPtr<LNotification> item;
            pool.RemoveLast(item);
            drained.Append(item);
        }
    }
    drained.SetCount(0);
}

bool LNotification::IsRecyclingEnabled()
{
    return gPoolingEnabled.load(std::memory_order_acquire);
}

std::int32_t LNotification::GetRecyclePoolCount()
{
    ScopedMutexLock lock(&GetNotificationMutex());
    return GetRecyclePool().GetCount();
}

std::int32_t LNotification::Release()
{
    if (!mRecycling.load(std::memory_order_relaxed) && RefCount.Get() == 1) {
        mRecycling.store(true, std::memory_order_relaxed);
        PutBack();
    }
    return LRefCountedObject::Release();
}

void LNotification::PutBack()
{
    // The caller holds the last reference, so nobody else can reach this notification until the
    // pool hands it out again. A posted notification is held by its queue, so it never gets here.
    mPayloadRCPtr = RCPtr<LRefCountedObject>();
    mRecycling.store(false, std::memory_order_relaxed);
    if (!gPoolingEnabled.load(std::memory_order_acquire))
        return;

    ScopedMutexLock lock(&GetNotificationMutex());
    // The pool's own reference keeps the notification alive after the caller's release.
    GetRecyclePool().Append(RCPtr<LNotification>(this));
}

} // namespace QZ
