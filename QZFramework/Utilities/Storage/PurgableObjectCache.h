#pragma once
// A fixed number of cache entries found through a hashed list by key: the toolkit renderer keeps
// its scaled bitmaps, paths and native font sizes in three of them. A lookup hands the caller the
// entry's object slot; the caller makes and stores the object when the slot is empty. A miss takes
// the next unused entry, then the first free one, then the least recently used one (ties: fewer
// uses, then the lower index). Entries are never freed one by one: a reset lookup, an eviction or
// a purge drops their object and their key stays listed until the entry is reused.
//
// No lock: the owner (the renderer, on the message thread) serialises every call.

#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/Utilities/Storage/HashedList.h"

#include <cstdint>
#include <memory>

namespace QZ {

namespace PurgableObjectCacheAssertions {
constexpr const char* kSourcePath = "QZFramework/Utilities/Storage/PurgableObjectCache";
constexpr int kLineFreeEntryKeyMissing = 163;
constexpr int kLineFreeEntryKeyNotRemoved = 164;
constexpr int kLineEvictedKeyMissing = 185;
constexpr int kLineEvictedKeyNotRemoved = 186;
constexpr int kLineEntryKeyMismatch = 203;
constexpr int kLineListedEntryMismatch = 204;
} // namespace PurgableObjectCacheAssertions

template <class T, class K>
class PurgableCacheEntry
{
public:
    virtual ~PurgableCacheEntry() = default;
    virtual bool IsFree() const { return !mObject; }

    void Reset()
    {
        mStamp = 0;
        mUseCount = 0;
        mObject = RCPtr<T>();
    }

    K mKey{};
    RCPtr<T> mObject;
    std::uint32_t mStamp = 0;    // the generation of the last use
    std::uint32_t mUseCount = 0; // stops at its maximum
};

template <class T, class D, class K, K (*KeyOf)(const D&), unsigned Bits, std::uint32_t (*Bucket)(const K&)>
class PurgableObjectCache
{
public:
    using Entry = PurgableCacheEntry<T, K>;

    explicit PurgableObjectCache(std::int32_t capacity = 256)
        : mCapacity(capacity)
        , mEntries(new Entry[static_cast<std::size_t>(capacity)])
    {
    }
    virtual ~PurgableObjectCache() = default;
    PurgableObjectCache(const PurgableObjectCache&) = delete;
    PurgableObjectCache& operator=(const PurgableObjectCache&) = delete;

    // The object slot of the descriptor's entry; reset drops a found entry's object first.
    RCPtr<T>& GetEntry(const D& descriptor, bool reset)
    {
        using namespace PurgableObjectCacheAssertions;
        const K key = KeyOf(descriptor);
        Entry* notFound = nullptr;
        Entry* entry = mIndex.Find(key, notFound);
        if (entry != nullptr)
        {
            if (reset)
                entry->Reset();
        }
        else
        {
            entry = ChooseEntry();
            entry->Reset();
            entry->mKey = key;
            mIndex.Add(entry);
        }
        if (!(entry->mKey == key))
            LogAssertion(PurgableObjectCacheAssertions::kSourcePath, kLineEntryKeyMismatch);
        if (mIndex.Find(key, notFound) != entry)
            LogAssertion(PurgableObjectCacheAssertions::kSourcePath, kLineListedEntryMismatch);
        if (entry->mUseCount != 0xFFFFFFFFu)
            ++entry->mUseCount;
        entry->mStamp = ++mGeneration;
        return entry->mObject;
    }

    // Drops the object of every entry not used since the previous purge.
    void Purge()
    {
        for (std::int32_t i = 0; i < mCapacity; ++i)
        {
            Entry& entry = mEntries[static_cast<std::size_t>(i)];
            if (static_cast<std::int32_t>(entry.mStamp - mPurgeGeneration) < 0)
                entry.Reset();
        }
        mPurgeGeneration = mGeneration;
    }

    std::int32_t GetCapacity() const { return mCapacity; }
    std::uint32_t GetKeyCount() const { return mIndex.GetCount(); }
    std::uint32_t GetGeneration() const { return mGeneration; }
    const Entry& GetEntryAt(std::int32_t index) const { return mEntries[static_cast<std::size_t>(index)]; }
    // The number of entries holding an object.
    std::int32_t GetObjectCount() const
    {
        std::int32_t count = 0;
        for (std::int32_t i = 0; i < mCapacity; ++i)
            count += mEntries[static_cast<std::size_t>(i)].IsFree() ? 0 : 1;
        return count;
    }

private:
    static K EntryKey(Entry* const& entry) { return entry->mKey; }

    Entry* ChooseEntry()
    {
        using namespace PurgableObjectCacheAssertions;
        const std::uint32_t listed = mIndex.GetCount();
        if (listed < static_cast<std::uint32_t>(mCapacity))
            return &mEntries[listed];
        Entry* chosen = nullptr;
        bool free = false;
        for (std::int32_t i = 0; i < mCapacity && !free; ++i)
        {
            Entry* candidate = &mEntries[static_cast<std::size_t>(i)];
            if (candidate->IsFree())
            {
                chosen = candidate;
                free = true;
            }
            else if (chosen == nullptr || IsOlder(*candidate, *chosen))
            {
                chosen = candidate;
            }
        }
        Entry* notFound = nullptr;
        if (mIndex.Find(chosen->mKey, notFound) != chosen)
            LogAssertion(PurgableObjectCacheAssertions::kSourcePath,
                free ? kLineFreeEntryKeyMissing : kLineEvictedKeyMissing);
        if (mIndex.Remove(chosen->mKey) == 0)
            LogAssertion(PurgableObjectCacheAssertions::kSourcePath,
                free ? kLineFreeEntryKeyNotRemoved : kLineEvictedKeyNotRemoved);
        return chosen;
    }

    // Greater age (generation - stamp, wrapping harmlessly), then fewer uses; the lower index wins
    // ties because candidates are met in index order.
    bool IsOlder(const Entry& candidate, const Entry& chosen) const
    {
        const std::uint32_t candidateAge = mGeneration - candidate.mStamp;
        const std::uint32_t chosenAge = mGeneration - chosen.mStamp;
        if (candidateAge != chosenAge)
            return candidateAge > chosenAge;
        return candidate.mUseCount < chosen.mUseCount;
    }

    std::int32_t mCapacity;
    std::uint32_t mGeneration = 0;
    std::uint32_t mPurgeGeneration = 0;
    std::unique_ptr<Entry[]> mEntries;
    HashedList<Entry*, K, &PurgableObjectCache::EntryKey, Bits, Bucket> mIndex;
};

} // namespace QZ
