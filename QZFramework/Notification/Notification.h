#pragma once
// The unit the notification system carries: an interned "NID_" id and an optional counted payload.
// Controls, views, engines and services create one for every event they report; a distributor
// hands it to its clients at once, or a queue holds it until the message thread drains it.
//
// Ids are interned: one process-wide table keeps one copy of every id text, and everything in the
// notification system compares ids by the interned pointer, never by text.
//
// While recycling is on (the application frame switches it on at start-up and off at shutdown), a
// notification whose last holder lets go is not freed but kept in one process-wide pool, and the
// next Create hands it out again.

#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/ObjectBase/Result.h"
#include "QZFramework/Utilities/Storage/StringArrayT.h"
#include "QZFramework/Utilities/Storage/StringT.h"
#include "QZFramework/Utilities/Threading/Mutex.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace QZ {

class LNotification : public virtual LRefCountedObject
{
public:
    LNotification();
    ~LNotification() override;

    // A notification with the interned id and the payload (which gains one reference), taken from
    // the recycling pool when recycling is on and the pool holds one, else new. Empty when the id
    // is null or empty (the interning asserts). Any thread.
    static RCPtr<LNotification> Create(
        const char* id, const RCPtr<LRefCountedObject>& payload = RCPtr<LRefCountedObject>());

    // Relabels the notification: 0; 0x80000008 while it is posted; 0x80000003 when the text does
    // not intern. Nothing changes on failure.
    QZRESULT SetId(const char* id);
    // Replaces the payload: 0; 0x80000008 while the notification is posted.
    QZRESULT SetPayload(const RCPtr<LRefCountedObject>& payload);

    const char* GetId() const { return mId; }
    const RCPtr<LRefCountedObject>& GetPayload() const { return mPayloadRCPtr; }
    bool IsPosted() const { return mPosted.load(std::memory_order_acquire); }

    // Only notification queues mark a notification posted. Claiming succeeds for exactly one of
    // several threads posting the same notification; the loser gets false.
    bool ClaimPosted() { return !mPosted.exchange(true, std::memory_order_acq_rel); }
    void ClearPosted() { mPosted.store(false, std::memory_order_release); }

    // Switches recycling; switching it off empties the pool (every pooled notification is deleted).
    static void SetRecyclingEnabled(bool enabled);
    static bool IsRecyclingEnabled();
    // How many notifications wait in the pool (for diagnostics and tests).
    static std::int32_t GetRecyclePoolCount();

    // Puts a notification whose caller gives up the last reference back into the pool (payload
    // released first), then releases as every counted object does.
    std::int32_t Release() override;

    // A scope a draining thread opens around a batch of deliveries: the notifications this thread
    // puts back while it is open reach the pool together when it closes (or fills), so the drain
    // takes the pool's lock, which every posting thread takes too, once per batch instead of once
    // per notification. Scopes do not nest: an inner one on the same thread leaves the outer in
    // charge.
    class RecycleBatch
    {
    public:
        RecycleBatch();
        ~RecycleBatch();
        RecycleBatch(const RecycleBatch&) = delete;
        RecycleBatch& operator=(const RecycleBatch&) = delete;

    private:
        friend class LNotification;
        static constexpr std::size_t kCapacity = 64;
        void Add(LNotification* notification);
        void Flush();

        bool mActive;
        std::size_t mCount;
        RCPtr<LNotification> mHeld[kCapacity];
    };

private:
    void PutBack();

    const char* mId;
    RCPtr<LRefCountedObject> mPayloadRCPtr;
    std::atomic<bool> mPosted;
    // Set while the notification puts itself back, so that a nested release (from its payload)
    // does not recycle it a second time.
    std::atomic<bool> mRecycling;
};

// The one pointer the id table keeps for the text; the same pointer for every buffer holding the
// same characters (bytes, case-sensitive). Null, with an assertion, for a null or empty text. An
// interned pointer interns to itself. Any thread.
const char* InternNotificationId(const char* id);

// The id table. Entries are only ever appended; their character storage never moves. Callers hold
// GetNotificationMutex() while they read it.
StringArrayT<char, unsigned short>& GetNotificationNameTable();

// The table's string for an interned id; the shared empty string, with an assertion, for a pointer
// that did not come out of InternNotificationId (a literal with the same text included).
const StringT<char, unsigned short>& GetNotificationIdString(const char* internedId);

// The recursive lock of the id table and of the recycling pool. While it is held no other lock of
// the notification system is taken.
Mutex& GetNotificationMutex();

} // namespace QZ
