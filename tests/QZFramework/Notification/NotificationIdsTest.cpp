/*
 * Checks the table of predefined notification ids and how ids are matched. The array must hold
 * exactly kNotificationIdCount entries, 77, each starting with "NID_", no two with equal text, and
 * each interning to its own non-null pointer. The second test shows that registration goes by
 * exact text: a listener registered under a differently spelled text gets nothing, while a copy of
 * the same text in another buffer still matches.
 */
#include "QZFramework/Notification/NotificationIds.h"

#include "NotificationTestClients.h"
#include "QZFramework/Notification/Notification.h"
#include "QZFramework/Notification/NotificationDistributor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

using namespace QZ;

TEST(NotificationIds, SeventySevenDistinctIdsThatInternToDistinctPointers)
{
    // Array length divided by element size must equal the declared count, so an id added to the
    // array but not to the count, or the reverse, fails here.
    EXPECT_EQ(sizeof(kAllNotificationIds) / sizeof(kAllNotificationIds[0]), size_t(kNotificationIdCount));
    EXPECT_EQ(kNotificationIdCount, 77);
    std::set<std::string> texts;
    std::set<const char*> interned;
    for (const char* id : kAllNotificationIds) {
        EXPECT_EQ(std::strncmp(id, "NID_", 4), 0) << id;
        texts.insert(id);
        interned.insert(InternNotificationId(id));
    }
    EXPECT_EQ(texts.size(), 77u);
    EXPECT_EQ(interned.size(), 77u);
    EXPECT_EQ(interned.count(nullptr), 0u);
}

TEST(NotificationIds, KeepTheirSpellingsAndACorrectedSpellingIsAnotherId)
{
    EXPECT_STREQ(NID_VISIBLITY_CONDITION_CHANGE, "NID_VISIBLITY_CONDITION_CHANGE");
    EXPECT_STREQ(NID_SHOW_AUDIO_CONFIGURATION_DIAGLOG_REQ, "NID_SHOW_AUDIO_CONFIGURATION_DIAGLOG_REQ");

    // A listener under the corrected text never hears a control become visible.
    QZTest::DeliveryLog log;
    RCPtr<LNotificationDistributor> control = QZTest::Make<QZTest::TestDistributor>();
    RCPtr<QZTest::RecordingClient> listener = QZTest::Make<QZTest::RecordingClient>("listener", &log);
    listener->RegisterForNotification(control, "NID_VISIBILITY_CONDITION_CHANGE");
    // The listener's registration under the other spelling does not match this id, so nothing is
    // logged; the single log entry checked at the end comes from the second send.
    EXPECT_EQ(control->DistributeNotification(LNotification::Create(NID_VISIBLITY_CONDITION_CHANGE)), 1);

    // A copy of the text held elsewhere is the same id.
    const std::string copy = NID_VISIBLITY_CONDITION_CHANGE;
    // Registering with the std::string's own buffer still matches, because ids are compared by
    // their text and not by the pointer the caller passes.
    listener->RegisterForNotification(control, copy.c_str());
    EXPECT_EQ(
        control->DistributeNotification(LNotification::Create(NID_VISIBLITY_CONDITION_CHANGE)), kResultOk);
    EXPECT_EQ(log.Entries(), (std::vector<std::string> { "listener:NID_VISIBLITY_CONDITION_CHANGE" }));
}
