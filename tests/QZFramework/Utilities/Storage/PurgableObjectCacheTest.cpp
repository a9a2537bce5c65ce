#include "QZFramework/Utilities/Storage/PurgableObjectCache.h"

#include "AssertionRecorder.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

class CachedThing : public QZ::LRefCountedObject
{
public:
    explicit CachedThing(int value)
        : mValue(value)
    {
    }
    int mValue;
};

int KeyOf(const int& key)
{
    return key;
}

std::uint32_t Bucket(const int& key)
{
    return QZ::GetBits<8u, 4u, int>(key);
}

using Cache = QZ::PurgableObjectCache<CachedThing, int, int, &KeyOf, 8u, &Bucket>;

// Looks the key up and fills an empty slot with the key as value; returns the object.
CachedThing* Use(Cache& cache, int key)
{
    QZ::RCPtr<CachedThing>& slot = cache.GetEntry(key, false);
    if (!slot)
        slot = QZ::RCPtr<CachedThing>(new CachedThing(key));
    return slot.Get();
}

TEST(PurgableObjectCache, HandsOutEntriesInOrderAndFindsThemAgain)
{
    Cache cache(4);
    EXPECT_EQ(Use(cache, 100)->mValue, 100);
    EXPECT_EQ(Use(cache, 200)->mValue, 200);
    CachedThing* first = Use(cache, 100);
    EXPECT_EQ(first, cache.GetEntryAt(0).mObject.Get());
    EXPECT_EQ(cache.GetEntryAt(0).mUseCount, 2u);
    EXPECT_EQ(cache.GetEntryAt(0).mStamp, 3u);
    EXPECT_EQ(cache.GetKeyCount(), 2u);

    // a reset lookup drops the object; the caller makes a new one in the same entry
    EXPECT_FALSE(cache.GetEntry(100, true));
    EXPECT_EQ(cache.GetEntryAt(0).mUseCount, 1u);
    EXPECT_EQ(Use(cache, 100)->mValue, 100);
}

TEST(PurgableObjectCache, EvictsTheLeastRecentlyUsedThenTheLeastUsed)
{
    QZTest::AssertionRecorder asserts;
    Cache cache; // 256 entries
    for (int key = 0; key < 256; ++key)
        Use(cache, key * 16);
    for (int key = 1; key < 256; ++key)
        Use(cache, key * 16); // key 0 is now the oldest
    Use(cache, 5000);
    EXPECT_EQ(cache.GetKeyCount(), 256u);
    EXPECT_EQ(cache.GetEntryAt(0).mKey, 5000);
    EXPECT_EQ(cache.GetEntryAt(0).mObject->mValue, 5000);

    // a free entry (its object released) is taken before any eviction
    cache.GetEntry(100 * 16, true) = QZ::RCPtr<CachedThing>();
    Use(cache, 6000);
    EXPECT_EQ(cache.GetEntryAt(100).mKey, 6000);
    EXPECT_EQ(asserts.Count(), 0u) << QZTest::Describe(asserts.Records());
}

TEST(PurgableObjectCache, PurgeDropsWhatWasNotUsedSinceThePreviousPurge)
{
    Cache cache(8);
    Use(cache, 1);
    Use(cache, 2);
    Use(cache, 3);
    cache.Purge(); // nothing is older than the (never run) previous purge
    EXPECT_EQ(cache.GetObjectCount(), 3);
    Use(cache, 1);
    cache.Purge();
    // 1 was used since, 3 was the last use before the previous purge (its generation), 2 is older
    EXPECT_TRUE(cache.GetEntryAt(0).mObject);
    EXPECT_FALSE(cache.GetEntryAt(1).mObject);
    EXPECT_TRUE(cache.GetEntryAt(2).mObject);
    EXPECT_EQ(cache.GetKeyCount(), 3u);     // the key stays listed
    EXPECT_FALSE(cache.GetEntry(2, false)); // found again with an empty slot
}

} // namespace
