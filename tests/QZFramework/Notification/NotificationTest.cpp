/*
 * Tests interning of notification ids and the recycling pool of LNotification.
 * InternNotificationId copies a text into a shared name table read under the notification mutex
 * and returns the table's pointer, the same pointer for every equal text, so ids can be compared
 * by pointer. GetNotificationIdString maps such a pointer back to its text. LNotification::Create
 * interns its id and, while recycling is on, reuses notifications that were released into a pool.
 * Tests that switch recycling on hold a RecyclingOff, so that recycling is switched off and the
 * pool emptied when the test ends, whatever its outcome.
 */
#include "QZFramework/Notification/Notification.h"

#include "AssertionRecorder.h"
#include "NotificationTestClients.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace QZ;
using QZTest::AssertionRecorder;

namespace {

constexpr const char* kNotificationSource = "QZFramework/Notification/Notification";

// Reads the name table's size while holding the notification mutex, so the count is never read in
// the middle of an insert.
std::int32_t TableCount()
{
    ScopedMutexLock lock(&GetNotificationMutex());
    return GetNotificationNameTable().GetCount();
}

// Leaves recycling off whatever a test did, so the pool never outlives it.
class RecyclingOff
{
public:
    // Switching recycling off empties the pool, as SwitchingOffEmptiesThePool shows, so no test's
    // pooled notifications carry over into the next test.
    ~RecyclingOff() { LNotification::SetRecyclingEnabled(false); }
};

} // namespace

TEST(InternNotificationId, EqualTextsFromAnyBufferGiveTheTablesOwnPointer)
{
    char first[] = "NID_TEST_INTERN_A";
    std::string second = "NID_TEST_INTERN_A";
    const std::int32_t before = TableCount();

    // A new text adds one table entry; equal texts from other buffers, and the returned pointer
    // itself, add none.
    const char* interned = InternNotificationId(first);
    ASSERT_NE(interned, nullptr);
    EXPECT_EQ(TableCount(), before + 1);
    EXPECT_NE(interned, first);
    EXPECT_NE(interned, second.c_str());
    EXPECT_STREQ(interned, "NID_TEST_INTERN_A");

    EXPECT_EQ(InternNotificationId(second.c_str()), interned);
    EXPECT_EQ(InternNotificationId(interned), interned);
    EXPECT_EQ(TableCount(), before + 1);

    // The buffer the text came from may change; the id may not.
    first[4] = 'X';
    // The source buffer was changed after interning, yet the id keeps its text, so the table holds
    // its own copy.
    EXPECT_STREQ(interned, "NID_TEST_INTERN_A");
}

TEST(InternNotificationId, CaseMattersAndEmptyTextsDoNotIntern)
{
    // Texts that differ only in case intern to different pointers.
    EXPECT_NE(InternNotificationId("NID_TEST_CASE"), InternNotificationId("NID_Test_Case"));

    AssertionRecorder asserts;
    const std::int32_t before = TableCount();
    // Null and empty texts each raise an assertion, return nullptr and add nothing to the table,
    // which makes two asserts in all.
    EXPECT_EQ(InternNotificationId(nullptr), nullptr);
    EXPECT_EQ(InternNotificationId(""), nullptr);
    EXPECT_EQ(TableCount(), before);
    EXPECT_EQ(asserts.Count(), 2u);
    EXPECT_TRUE(asserts.Fired(kNotificationSource, 75));
}

TEST(InternNotificationId, InternedPointersSurviveTheTableGrowing)
{
    const char* early = InternNotificationId("NID_TEST_EARLY");
    std::vector<std::string> texts;
    // 2000 new texts make the table grow; pointers handed out before the growth must still point
    // at their text.
    for (int i = 0; i < 2000; ++i)
        texts.push_back("NID_TEST_GROWTH_" + std::to_string(i));
    std::vector<const char*> interned;
    for (const std::string& text : texts)
        interned.push_back(InternNotificationId(text.c_str()));

    EXPECT_STREQ(early, "NID_TEST_EARLY");
    EXPECT_EQ(InternNotificationId("NID_TEST_EARLY"), early);
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_STREQ(interned[i], texts[i].c_str());
        EXPECT_EQ(InternNotificationId(texts[i].c_str()), interned[i]);
    }
}

TEST(InternNotificationId, ThreadsInterningTheSameNewTextsAgreeOnOnePointer)
{
    constexpr int kThreads = 4;
    constexpr int kTexts = 200;
    std::vector<std::vector<const char*>> results(kThreads, std::vector<const char*>(kTexts));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread interns the same 200 texts, all new to the table; each text must end up with
        // one pointer shared by all four threads, not a separate entry per racing insert.
        threads.emplace_back([&results, t] {
            for (int i = 0; i < kTexts; ++i) {
                const std::string text = "NID_TEST_RACE_" + std::to_string(i);
                results[t][i] = InternNotificationId(text.c_str());
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < kTexts; ++i) {
        for (int t = 1; t < kThreads; ++t)
            EXPECT_EQ(results[t][i], results[0][i]);
    }
}

TEST(GetNotificationIdString, FindsOnlyInternedPointers)
{
    const char* interned = InternNotificationId("NID_TEST_REVERSE");
    EXPECT_TRUE(GetNotificationIdString(interned) == "NID_TEST_REVERSE");

    AssertionRecorder asserts;
    static const char literal[] = "NID_TEST_REVERSE";
    // A pointer to equal text that did not come from the table is not found, because the lookup
    // goes by pointer: it returns an empty string and asserts.
    EXPECT_TRUE(GetNotificationIdString(literal).IsEmpty());
    EXPECT_TRUE(asserts.Fired(kNotificationSource, 55));
}

TEST(LNotificationCreate, CarriesTheInternedIdAndOneReferenceOnThePayload)
{
    RCPtr<LRefCountedObject> payload(new QZTest::CountedProbe("payload"));
    std::string id = "NID_TEST_CREATE";
    // The id is built in a std::string, so the notification must carry the interned pointer rather
    // than the caller's buffer.
    RCPtr<LNotification> notification = LNotification::Create(id.c_str(), payload);
    ASSERT_TRUE(notification);
    EXPECT_EQ(notification->GetId(), InternNotificationId("NID_TEST_CREATE"));
    EXPECT_EQ(notification->GetPayload().Get(), payload.Get());
    // 2: the test's reference plus the one the notification holds.
    EXPECT_EQ(payload->RefCount.Get(), 2);
    EXPECT_FALSE(notification->IsPosted());

    EXPECT_EQ(notification->SetId("NID_TEST_RELABEL"), kResultOk);
    EXPECT_STREQ(notification->GetId(), "NID_TEST_RELABEL");
    // Clearing the payload drops the notification's reference, so the count goes back to 1.
    EXPECT_EQ(notification->SetPayload(RCPtr<LRefCountedObject>()), kResultOk);
    EXPECT_EQ(payload->RefCount.Get(), 1);

    AssertionRecorder asserts;
    // An empty id is refused with kResultInvalidArgument, and the previous id is kept.
    EXPECT_EQ(notification->SetId(""), kResultInvalidArgument);
    EXPECT_STREQ(notification->GetId(), "NID_TEST_RELABEL");
}

TEST(LNotificationCreate, RefusesEmptyIdsEvenWhenThePoolHoldsNotifications)
{
    RecyclingOff restore;
    LNotification::SetRecyclingEnabled(true);
    // The returned temporary is released at once, so with recycling on the pool holds 1.
    LNotification::Create("NID_TEST_POOLED"); // released at once: into the pool
    ASSERT_EQ(LNotification::GetRecyclePoolCount(), 1);

    AssertionRecorder asserts;
    EXPECT_FALSE(LNotification::Create(nullptr));
    EXPECT_FALSE(LNotification::Create(""));
    // Still 1: a refused id does not take the pooled notification.
    EXPECT_EQ(LNotification::GetRecyclePoolCount(), 1);
    EXPECT_TRUE(asserts.Fired(kNotificationSource, 75));
}

TEST(LNotificationRecycling, ReusesTheReleasedNotificationWithNewIdAndPayload)
{
    RecyclingOff restore;
    LNotification::SetRecyclingEnabled(true);
    QZTest::ProbeJournal journal;

    LNotification* firstObject = nullptr;
    {
        RCPtr<LNotification> first
            = LNotification::Create("NID_TEST_FIRST", QZTest::NumberedPayload(1, &journal));
        firstObject = first.Get();
        // While the notification is held, the pool stays empty.
        EXPECT_EQ(LNotification::GetRecyclePoolCount(), 0);
    }
    // Pooled: the payload went at once, the old id stays until it is handed out again.
    EXPECT_EQ(LNotification::GetRecyclePoolCount(), 1);
    EXPECT_TRUE(QZTest::WasDeleted(journal, "1"));
    // The pooled object is still valid and keeps its old id until it is handed out again.
    EXPECT_STREQ(firstObject->GetId(), "NID_TEST_FIRST");

    RCPtr<LRefCountedObject> payload(new QZTest::CountedProbe("payload"));
    RCPtr<LNotification> second = LNotification::Create("NID_TEST_SECOND", payload);
    // With one notification pooled, the next Create hands back that same object, with the new id,
    // the new payload and a single reference.
    EXPECT_EQ(second.Get(), firstObject);
    EXPECT_STREQ(second->GetId(), "NID_TEST_SECOND");
    EXPECT_EQ(second->GetPayload().Get(), payload.Get());
    EXPECT_EQ(second->RefCount.Get(), 1);
    EXPECT_EQ(LNotification::GetRecyclePoolCount(), 0);
}

TEST(LNotificationRecycling, SwitchingOffEmptiesThePoolAndReleasesDeleteAgain)
{
    RecyclingOff restore;
    LNotification::SetRecyclingEnabled(true);
    // Each round creates two notifications and releases both; later rounds reuse the two pooled
    // ones, so the pool ends with 2, not 6.
    for (int i = 0; i < 3; ++i) {
        RCPtr<LNotification> a = LNotification::Create("NID_TEST_A");
        RCPtr<LNotification> b = LNotification::Create("NID_TEST_B");
    }
    EXPECT_EQ(LNotification::GetRecyclePoolCount(), 2);
    LNotification::SetRecyclingEnabled(false);
    EXPECT_EQ(LNotification::GetRecyclePoolCount(), 0);

    // With recycling off, a released notification is deleted instead of pooled.
    LNotification::Create("NID_TEST_C");
    EXPECT_EQ(LNotification::GetRecyclePoolCount(), 0);
}

TEST(LNotificationRecycling, ConcurrentCreatorsNeverShareANotification)
{
    RecyclingOff restore;
    LNotification::SetRecyclingEnabled(true);
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    std::mutex liveMutex;
    std::set<const LNotification*> live;
    // Counts every sign that one notification reached two holders at once.
    std::atomic<int> shared { 0 };

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            RCPtr<LRefCountedObject> payload = QZTest::NumberedPayload(t);
            for (int i = 0; i < kRounds; ++i) {
                RCPtr<LNotification> notification = LNotification::Create("NID_TEST_CONCURRENT", payload);
                {
                    std::lock_guard<std::mutex> lock(liveMutex);
                    // A pointer that is already in live means another thread holds the same
                    // notification.
                    if (!live.insert(notification.Get()).second)
                        ++shared;
                }
                // A notification shared with another thread could carry that thread's payload
                // instead of this one's.
                if (notification->GetPayload().Get() != payload.Get())
                    ++shared;
                std::lock_guard<std::mutex> lock(liveMutex);
                live.erase(notification.Get());
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(shared.load(), 0);
    // Each thread holds at most one notification at a time, so no more than 4 can end up released
    // into the pool.
    EXPECT_LE(LNotification::GetRecyclePoolCount(), kThreads);
}
