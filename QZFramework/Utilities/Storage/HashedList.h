#pragma once
// A map from keys to values through a fixed table of 2^Bits buckets held inside the object; each
// entry is a counted key and value pair (LPair) in its bucket's array of counted pointers. The
// renderer's object caches index their entry pools with it: the values are pointers into the
// pools, which the list never follows.
//
// GetKey gives a value's key; Hash gives a key's bucket (bits of the key, or 0 for every key).
// A lookup hashes once and scans one bucket from the newest entry to the oldest. No lock: the
// owner serialises every call.

#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/ObjectBase/TaggableObject.h"
#include "QZFramework/Utilities/Storage/Pair.h"
#include "QZFramework/Utilities/Storage/RCPtrArray.h"
#include "QZFramework/Utilities/Storage/StringT.h"

#include <cstdint>
#include <typeinfo>

namespace QZ {

// The bucket of a number: Bits bits of its 32-bit pattern from bit Shift on (a negative key
// takes the bits of its two's complement).
template <unsigned Bits, unsigned Shift, class K>
std::uint32_t GetBits(const K& key)
{
    static_assert(Bits < 32 && Shift < 32, "bits of a 32-bit pattern");
    return (static_cast<std::uint32_t>(key) >> Shift) & ((1u << Bits) - 1u);
}

template <class V, class K>
class IHashedList
{
public:
    virtual std::uint32_t GetCount() const = 0;
    // Removes every entry.
    virtual void Clear() = 0;
    // 1 when the value's key was new, 0 when the value of its entry was replaced;
    // kResultNoMemory (nothing added) when the bucket could not grow.
    virtual int Add(const V& value) = 0;
    // The value stored under key, writable while the entry is listed; notFound itself when the
    // key is absent.
    virtual V& Find(const K& key, V& notFound) = 0;
    // 1 when the key's entry was removed, 0 when the key was absent.
    virtual int Remove(const K& key) = 0;
    virtual ~IHashedList() = default;
};

template <class V, class K, K (*GetKey)(const V&), unsigned Bits, std::uint32_t (*Hash)(const K&)>
class HashedList : public IHashedList<V, K>
{
public:
    static constexpr std::uint32_t kBucketCount = 1u << Bits;

    // The name of the key type as the run-time type information gives it ("i" for int); the
    // key's value plays no part.
    static StringT<char, unsigned short> KeyToString(const K&)
    {
        return StringT<char, unsigned short>(TypeNameOf(typeid(K)));
    }

    using Entry = LPair<K, V, &HashedList::KeyToString, LTaggableObject>;
    // Growth 1, slack 0: a bucket keeps no spare room.
    using Bucket = RCPtrArray<Entry, 1u, 0u>;

    HashedList() = default;
    HashedList(const HashedList&) = delete;
    HashedList& operator=(const HashedList&) = delete;
    ~HashedList() override = default; // the buckets release their pairs, last bucket first

    std::uint32_t GetCount() const override { return mCount; }

    void Clear() override
    {
        for (Bucket& bucket : mBuckets)
            bucket.SetCount(0);
        mCount = 0;
    }

    int Add(const V& value) override
    {
        const K key = GetKey(value);
        Bucket& bucket = BucketOf(key);
        const std::int64_t found = Search(bucket, key);
        if (found >= 0)
        {
            bucket.GetData()[found]->mValue = value;
            return 0;
        }
        const RCPtr<Entry> pair(new Entry(key, value));
        if (bucket.Append(pair) < 0)
            return kResultNoMemory;
        ++mCount;
        return 1;
    }

    V& Find(const K& key, V& notFound) override
    {
        Bucket& bucket = BucketOf(key);
        const std::int64_t found = Search(bucket, key);
        return found >= 0 ? bucket.GetData()[found]->mValue : notFound;
    }

    int Remove(const K& key) override
    {
        Bucket& bucket = BucketOf(key);
        const std::int64_t found = Search(bucket, key);
        if (found < 0)
            return 0;
        bucket.RemoveItems(static_cast<std::uint32_t>(found), 1);
        --mCount;
        return 1;
    }

private:
    // Hash is meant to stay below the bucket count; its result is masked so that one that does
    // not can never index outside the table.
    Bucket& BucketOf(const K& key) { return mBuckets[Hash(key) & (kBucketCount - 1u)]; }

    // The position of key's pair in the bucket, newest first; -1 when absent.
    static std::int64_t Search(Bucket& bucket, const K& key)
    {
        const RCPtr<Entry>* pairs = bucket.GetData();
        for (std::uint32_t i = bucket.GetCount(); i > 0; --i)
            if (pairs[i - 1]->mKey == key)
                return static_cast<std::int64_t>(i - 1);
        return -1;
    }

    std::uint32_t mCount = 0;
    Bucket mBuckets[kBucketCount];
};

} // namespace QZ
