/*
 * Exercises QZ::HashedList, a keyed list that stores values, reads each value's key through a
 * function given as a template argument and picks a bucket with a bucket function. PathIndex
 * stores entry pointers under int keys bucketed by QZ::GetBits<8u, 4u, int>; FontIndex uses
 * QZ::String keys with a bucket function that returns 0 for every key, so all its entries collide
 * and lookups must compare the text. The tests cover Add, Find, Remove and Clear across shared
 * buckets, plus the reference-counted Entry pair and QZ::Pair ordering.
 */
#include "QZFramework/Utilities/Storage/HashedList.h"

#include "AssertionRecorder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// A cache entry as the renderer's caches keep them: the list's value is a pointer to the entry,
// and the entry's key is stored in it.
struct CacheEntry
{
    int key;
};

// Reads the key from the stored pointer, so every value added must be non-null.
int EntryKey(CacheEntry* const& entry)
{
    return entry->key;
}

using PathIndex = QZ::HashedList<CacheEntry*, int, &EntryKey, 8, &QZ::GetBits<8u, 4u, int>>;

struct FontEntry
{
    QZ::String key;
};

QZ::String FontKey(FontEntry* const& entry)
{
    return entry->key;
}

// Puts every key in bucket 0, forcing all font keys to collide.
std::uint32_t FirstBucket(const QZ::String&)
{
    return 0;
}

using FontIndex = QZ::HashedList<FontEntry*, QZ::String, &FontKey, 8, &FirstBucket>;

// A miss hands back the very reference passed as the default, and Remove reports 0 removed.
TEST(HashedList, EmptyListFindsNothing)
{
    PathIndex list;
    CacheEntry* notFound = nullptr;
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(&list.Find(5, notFound), &notFound); // the caller's very reference
    EXPECT_EQ(list.Remove(5), 0);
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0u);
}

// Bucket is (key >> 4) & 0xFF: 4112 is 0x1010 and lands in bucket 1 like 16, since bit 12 is
// dropped; -1 and -16 keep only set bits and give 255.
TEST(HashedList, BucketsAreBitsFourToElevenOfTheKey)
{
    const struct
    {
        int key;
        std::uint32_t bucket;
    } cases[] = {{0, 0}, {15, 0}, {16, 1}, {4112, 1}, {4095, 255}, {-1, 255}, {-16, 255}, {0x7FFFFFFF, 255}};
    for (const auto& c : cases)
        EXPECT_EQ((QZ::GetBits<8u, 4u, int>(c.key)), c.bucket) << c.key;
}

TEST(HashedList, AddReplacesTheValueOfAnExistingKey)
{
    PathIndex list;
    CacheEntry first{16};
    CacheEntry second{16};
    CacheEntry* notFound = nullptr;
    // Add returns 1 for a new key and 0 when it replaces the value under an existing key.
    EXPECT_EQ(list.Add(&first), 1);
    EXPECT_EQ(list.Add(&second), 0);
    EXPECT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list.Find(16, notFound), &second);

    // The reference into the list may be written through.
    CacheEntry third{16};
    list.Find(16, notFound) = &third;
    EXPECT_EQ(list.Find(16, notFound), &third);
}

TEST(HashedList, KeysSharingABucketStayFoundAcrossRemovals)
{
    PathIndex list;
    // 16, 4112 and 8208 (0x2010) share bucket 1; -1 goes to 255 and 15 to 0.
    std::vector<CacheEntry> entries = {{16}, {4112}, {8208}, {-1}, {15}};
    for (CacheEntry& entry : entries)
        EXPECT_EQ(list.Add(&entry), 1);
    EXPECT_EQ(list.GetCount(), 5u);

    CacheEntry* notFound = nullptr;
    EXPECT_EQ(list.Remove(4112), 1); // the middle one of three in bucket 1
    EXPECT_EQ(list.Remove(4112), 0);
    EXPECT_EQ(list.GetCount(), 4u);
    EXPECT_EQ(list.Find(16, notFound), &entries[0]);
    EXPECT_EQ(list.Find(8208, notFound), &entries[2]);
    EXPECT_EQ(list.Find(4112, notFound), nullptr);
    EXPECT_EQ(list.Find(-1, notFound), &entries[3]);
    EXPECT_EQ(list.Find(15, notFound), &entries[4]);

    list.Clear();
    EXPECT_EQ(list.GetCount(), 0u);
    for (const CacheEntry& entry : entries)
        EXPECT_EQ(list.Find(entry.key, notFound), nullptr) << entry.key;
    EXPECT_EQ(list.Add(&entries[0]), 1); // usable again after Clear
}

TEST(HashedList, StringKeysInOneBucketCompareByText)
{
    FontIndex list;
    // Both keys fall in bucket 0 and differ only in the last character.
    FontEntry regular{"Sans, Size:12.000, Style:0x00000000"};
    FontEntry bold{"Sans, Size:12.000, Style:0x00000001"};
    FontEntry* notFound = nullptr;
    EXPECT_EQ(list.Add(&regular), 1);
    EXPECT_EQ(list.Add(&bold), 1);
    EXPECT_EQ(list.Find(QZ::String("Sans, Size:12.000, Style:0x00000001"), notFound), &bold);
    EXPECT_EQ(list.Remove(QZ::String("Sans, Size:12.000, Style:0x00000000")), 1);
    EXPECT_EQ(list.Find(QZ::String("Sans, Size:12.000, Style:0x00000001"), notFound), &bold);
    EXPECT_EQ(list.GetCount(), 1u);
}

TEST(HashedList, PairsPrintTheirKeyTypeAndAreCounted)
{
    QZ::RCPtr<PathIndex::Entry> pair(new PathIndex::Entry(42, nullptr));
    EXPECT_TRUE(pair->ToString() == "i");
    EXPECT_EQ(pair->mKey, 42);
    // Held by the one RCPtr; the new entry is shareable and untagged.
    EXPECT_EQ(pair->RefCount.Get(), 1);
    EXPECT_TRUE(pair->Shareable.load());
    EXPECT_FALSE(pair->mTag);

    QZ::Pair<QZ::String, QZ::String> a{"k", "b"};
    QZ::Pair<QZ::String, QZ::String> b{"k", "c"};
    QZ::Pair<QZ::String, QZ::String> upper{"K", "z"};
    // Pairs compare by key first, then by value.
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_TRUE(upper < a); // byte order: upper case first
}

} // namespace
