#include "QZFramework/Notification/Notification.h"

#include "QZFramework/ObjectBase/Assertion.h"

#include <cstring>
#include <thread>
#include <vector>

namespace QZ {

namespace {

constexpr const char* kNotificationSourcePath = "QZFramework/Notification/Notification";
constexpr int kLineIdNotInTable = 55;
constexpr int kLineIdDoesNotIntern = 75;

// A stack that keeps its capacity: an array resized to the exact count on every put-back and
// take-out moved the whole pool each time once it held thousands (a burst of posts).
using RecyclePool = std::vector<RCPtr<LNotification>>;

// Process-wide objects are never destroyed: notifications may still be released by other threads
// while the program exits, and nothing here may depend on the order of static destruction.
RecyclePool& GetRecyclePool()
{
    static RecyclePool* pool = new RecyclePool();
    return *pool;
}

// Written only at application start-up and shutdown, read by every Create and release.
std::atomic<bool> gPoolingEnabled { false };
// The pool's size, written under the pool's lock: Create skips the lock while the pool is empty
// (posting threads outrunning the drain), so they do not queue up on it for nothing.
std::atomic<std::size_t> gPoolSize { 0 };

// The pool's lock. Every post takes it and every delivery's release, for a few instructions
// each: a waiter spins briefly (then yields) rather than sleeping in the kernel and waking the
// drain late.
class PoolLock
{
public:
    PoolLock() { Held().Lock(); }
    ~PoolLock() { Held().Unlock(); }
    PoolLock(const PoolLock&) = delete;
    PoolLock& operator=(const PoolLock&) = delete;

private:
    struct SpinLock
    {
        std::atomic<bool> held { false };
        void Lock()
        {
            for (int spins = 0; held.exchange(true, std::memory_order_acquire);) {
                while (held.load(std::memory_order_relaxed)) {
                    if (++spins > kSpinsBeforeYield)
                        std::this_thread::yield();
                }
            }
        }
        void Unlock() { held.store(false, std::memory_order_release); }
    };
    static constexpr int kSpinsBeforeYield = 100;

    static SpinLock& Held()
    {
        static SpinLock* lock = new SpinLock();
        return *lock;
    }
};

// The batch open on this thread, if any.
thread_local LNotification::RecycleBatch* tOpenBatch = nullptr;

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
        LogAssertion(kNotificationSourcePath, kLineIdDoesNotIntern);
        return nullptr;
    }

    // Posting threads intern the same few ids over and over: each thread remembers its last
    // answer. Interned texts never move or go; the text is compared because a caller's buffer may
    // hold another text at the same address next time.
    thread_local const char* lastInterned = nullptr;
    if (lastInterned != nullptr && (id == lastInterned || std::strcmp(id, lastInterned) == 0))
        return lastInterned;

    ScopedMutexLock lock(&GetNotificationMutex());
    StringArrayT<char, unsigned short>& table = GetNotificationNameTable();
    const auto count = static_cast<std::int32_t>(table.GetCount());

    const char* interned = nullptr;
    // Most callers pass an id that is already interned: find it by address, newest first.
    for (std::int32_t i = count - 1; i >= 0 && interned == nullptr; --i) {
        if (table.GetAt(i).GetCString() == id)
            interned = id;
    }
    // Only a text met for the first time, or a copy held elsewhere, is compared by content.
    for (std::int32_t i = 0; i < count && interned == nullptr; ++i) {
        if (table.GetAt(i) == id)
            interned = table.GetAt(i).GetCString();
    }
    if (interned == nullptr) {
        table.Append(StringT<char, unsigned short>(id));
        interned = table.GetAt(table.GetCount() - 1).GetCString();
    }
    lastInterned = interned;
    return interned;
}

const StringT<char, unsigned short>& GetNotificationIdString(const char* internedId)
{
    ScopedMutexLock lock(&GetNotificationMutex());
    StringArrayT<char, unsigned short>& table = GetNotificationNameTable();
    for (std::uint32_t i = table.GetCount(); i-- > 0;) {
        if (table.GetAt(i).GetCString() == internedId)
            return table.GetAt(i);
    }
    LogAssertion(kNotificationSourcePath, kLineIdNotInTable);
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
    if (gPoolingEnabled.load(std::memory_order_acquire) && gPoolSize.load(std::memory_order_relaxed) != 0) {
        PoolLock lock;
        RecyclePool& pool = GetRecyclePool();
        if (!pool.empty()) {
            result = std::move(pool.back());
            pool.pop_back();
            gPoolSize.store(pool.size(), std::memory_order_relaxed);
        }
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
        PoolLock lock;
        drained.swap(GetRecyclePool());
        gPoolSize.store(0, std::memory_order_relaxed);
    }
    drained.clear();
}

bool LNotification::IsRecyclingEnabled()
{
    return gPoolingEnabled.load(std::memory_order_acquire);
}

std::int32_t LNotification::GetRecyclePoolCount()
{
    PoolLock lock;
    return static_cast<std::int32_t>(GetRecyclePool().size());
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

    if (tOpenBatch != nullptr) {
        tOpenBatch->Add(this);
        return;
    }
    PoolLock lock;
    // The pool's own reference keeps the notification alive after the caller's release.
    RecyclePool& pool = GetRecyclePool();
    pool.push_back(RCPtr<LNotification>(this));
    gPoolSize.store(pool.size(), std::memory_order_relaxed);
}

LNotification::RecycleBatch::RecycleBatch()
    : mActive(tOpenBatch == nullptr)
    , mCount(0)
{
    if (mActive)
        tOpenBatch = this;
}

LNotification::RecycleBatch::~RecycleBatch()
{
    if (!mActive)
        return;
    Flush();
    tOpenBatch = nullptr;
}

void LNotification::RecycleBatch::Add(LNotification* notification)
{
    // The batch's reference keeps the notification alive after the caller's release, as the
    // pool's would.
    if (mCount == kCapacity)
        Flush();
    mHeld[mCount++] = RCPtr<LNotification>(notification);
}

void LNotification::RecycleBatch::Flush()
{
    if (mCount == 0)
        return;
    if (gPoolingEnabled.load(std::memory_order_acquire)) {
        PoolLock lock;
        RecyclePool& pool = GetRecyclePool();
        for (std::size_t i = 0; i < mCount; ++i)
            pool.push_back(std::move(mHeld[i]));
        gPoolSize.store(pool.size(), std::memory_order_relaxed);
        mCount = 0;
        return;
    }
    // Recycling went off meanwhile: the held notifications go for good. Releasing them must not
    // come back into this batch.
    tOpenBatch = nullptr;
    for (std::size_t i = 0; i < mCount; ++i)
        mHeld[i] = RCPtr<LNotification>();
    mCount = 0;
    tOpenBatch = this;
}

} // namespace QZ
