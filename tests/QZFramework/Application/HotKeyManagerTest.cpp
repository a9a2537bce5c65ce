// Hot-key tables loaded from string tables, the global hot-key manager and the stopwatch.

#include "QZFramework/Application/HotKeyManager.h"

#include "QZFramework/ControlBase/KeyParam.h"
#include "QZFramework/ControlBase/StringTable.h"
#include "QZFramework/Notification/Notification.h"
#include "QZFramework/Notification/NotificationClient.h"

#include "AssertionRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using QZ::KeyCode;
using QZ::RCPtr;
using QZ::String;

// Turns a text such as "Ctrl+VKEY_C" into a KeyCode, the same way the tables' values are read.
KeyCode Key(const char* text)
{
    return QZ::KeyCodeFromText(String(text));
}

// Builds a string table from key and value pairs. The map decides the order in which rows are
// read, not the order they are listed in.
RCPtr<QZ::LStringTable> Table(std::initializer_list<std::pair<const char*, const char*>> rows)
{
    QZ::StringMap strings;
    for (const auto& row : rows)
        strings.emplace(String(row.first), String(row.second));
    return QZ::LStringTable::Create(strings);
}

// Records the commands and keys handed to it.
class RecordingReceiver : public QZ::LNotificationClient
{
public:
    // The manager delivers with an empty distributor. A payload that is not an LKeyParam is
    // recorded as key -1 and fromOutside 0.
    QZ::NotificationHandlerResultCode ReceiveNotification(
        const RCPtr<QZ::LNotificationDistributor>& from, const QZ::ConstRCPtr<QZ::LNotification>& notification) override
    {
        EXPECT_FALSE(from);
        ids.emplace_back(notification->GetId());
        const auto* param = dynamic_cast<const QZ::LKeyParam*>(notification->GetPayload().Get());
        keys.push_back(param != nullptr ? param->mKey.mCode : -1);
        fromOutside.push_back(param != nullptr ? param->mFromOutside : 0);
        return 0;
    }
    std::vector<std::string> ids;
    std::vector<std::int32_t> keys;
    std::vector<int> fromOutside;
};

// With prefix "GHK", only keys that start with "GHK." are loaded, so "GHK2." and "XGHK." are
// skipped; the command is the text after the last dot, so "GHK.View.Sub.NID_SHOW_HELP" binds
// NID_SHOW_HELP.
TEST(HotKeyManagerTest, LoadsOnlyThePrefixRowsAndBindsTheTextAfterTheLastDot)
{
    QZ::HotKeyManager table;
    const auto strings = Table({{"GHK.NID_EDIT_COPY_REQ", "Ctrl+VKEY_C"},
                                {"GHK.View.Sub.NID_SHOW_HELP", "VKEY_F1"},
                                {"GHK2.NID_OTHER", "VKEY_F2"},
                                {"LHK.NID_LOCAL", "VKEY_F3"},
                                {"XGHK.NID_WRONG", "VKEY_F4"}});
    EXPECT_EQ(0, table.LoadHotKeys(strings, "GHK"));

    EXPECT_STREQ("NID_EDIT_COPY_REQ", table.GetCommandForKey(Key("Ctrl+VKEY_C")));
    EXPECT_STREQ("NID_SHOW_HELP", table.GetCommandForKey(Key("VKEY_F1")));
    // An unbound key gives an empty string rather than a null pointer, which EXPECT_STREQ compares
    // as text.
    for (const char* unbound : {"VKEY_F2", "VKEY_F3", "VKEY_F4"})
        EXPECT_STREQ("", table.GetCommandForKey(Key(unbound))) << unbound;
    // A skipped row does not even create its command.
    EXPECT_FALSE(table.HasHotKeys("NID_OTHER"));
    // A null table is refused with the same error code that the refusals in the next tests return.
    EXPECT_EQ(static_cast<QZ::QZRESULT>(0x80000003u), table.LoadHotKeys(RCPtr<QZ::LStringTable>(), "GHK"));
}

TEST(HotKeyManagerTest, AKeyBoundTwiceKeepsTheRowFirstInByteOrder)
{
    QZTest::AssertionRecorder asserts;
    QZ::HotKeyManager table;
    // NID_B is listed first, but NID_A wins, so rows are bound in the table's sorted order. The
    // refused command is not registered at all.
    table.LoadHotKeys(Table({{"GHK.NID_B", "VKEY_F5"}, {"GHK.NID_A", "VKEY_F5"}}), "GHK");
    EXPECT_STREQ("NID_A", table.GetCommandForKey(Key("VKEY_F5")));
    EXPECT_FALSE(table.HasHotKeys("NID_B"));
    EXPECT_TRUE(asserts.Fired(QZ::HotKeyTexts::kSourcePath, QZ::HotKeyTexts::kLineKeyRefused));

    // Loading again binds nothing new and refuses every key once more.
    asserts.Clear();
    // F5 is already bound to NID_A, so the reload is refused with one assertion, and NID_A keeps a
    // single key instead of a duplicate.
    table.LoadHotKeys(Table({{"GHK.NID_A", "VKEY_F5"}}), "GHK");
    EXPECT_EQ(1u, table.GetHotKeys("NID_A").size());
    EXPECT_EQ(1u, asserts.Count());
}

TEST(HotKeyManagerTest, CharacterKeysDifferingInCtrlOrShiftCannotBothBeBound)
{
    QZ::HotKeyManager table;
    const KeyCode plain(std::uint16_t('a'), 0);
    const KeyCode ctrl(std::uint16_t('a'), QZ::kModifierCtrl);
    const KeyCode alt(std::uint16_t('a'), QZ::kModifierAlt);
    // Once plain 'a' is bound, Ctrl+'a' is refused as the same key, while Alt+'a' counts as a
    // different key.
    EXPECT_EQ(0, table.AddHotKey(plain, "NID_ONE"));
    EXPECT_EQ(static_cast<QZ::QZRESULT>(0x80000003u), table.AddHotKey(ctrl, "NID_TWO"));
    EXPECT_EQ(0, table.AddHotKey(alt, "NID_TWO"));
    // An empty command name is refused, even for a free key.
    EXPECT_EQ(static_cast<QZ::QZRESULT>(0x80000003u), table.AddHotKey(Key("VKEY_F6"), ""));
}

TEST(HotKeyManagerTest, RemovingACommandsLastKeyKeepsTheCommand)
{
    QZ::HotKeyManager table;
    table.AddHotKey(Key("VKEY_F7"), "NID_ONLY");
    // The first removal returns 0 and the second returns 1, because the key is already gone. The
    // command stays registered with an empty key list until RemoveCommand.
    EXPECT_EQ(0, table.RemoveHotKey(Key("VKEY_F7")));
    EXPECT_EQ(1, table.RemoveHotKey(Key("VKEY_F7")));
    EXPECT_TRUE(table.HasHotKeys("NID_ONLY"));
    EXPECT_TRUE(table.GetHotKeys("NID_ONLY").empty());

    EXPECT_EQ(0, table.RemoveCommand("NID_ONLY"));
    EXPECT_EQ(1, table.RemoveCommand("NID_ONLY"));
    // A second RemoveCommand returns 1, and an empty name gives the error code.
    EXPECT_EQ(static_cast<QZ::QZRESULT>(0x80000003u), table.RemoveCommand(""));
    EXPECT_FALSE(table.HasHotKeys("NID_ONLY"));
}

TEST(GlobalHotKeyManagerTest, ABoundKeyReachesTheTargetAtOnceAnUnboundOneNothing)
{
    RCPtr<RecordingReceiver> target(new RecordingReceiver());
    RCPtr<QZ::LGlobalHotKeyManager> manager(new QZ::LGlobalHotKeyManager(RCPtr<QZ::LNotificationReceiver>(target)));
    manager->GetTable().AddHotKey(Key("Ctrl+VKEY_C"), "NID_EDIT_COPY_REQ");

    // An unbound key returns 1 and sends nothing.
    EXPECT_EQ(1, manager->ProcessKey(Key("VKEY_F8")));
    EXPECT_TRUE(target->ids.empty());

    // A bound key returns 0 and reaches the target during ProcessKey itself, with no pump; the
    // payload carries the key and fromOutside set to 1.
    EXPECT_EQ(0, manager->ProcessKey(Key("Ctrl+VKEY_C")));
    ASSERT_EQ(1u, target->ids.size());
    EXPECT_EQ("NID_EDIT_COPY_REQ", target->ids[0]);
    EXPECT_EQ(Key("Ctrl+VKEY_C").mCode, target->keys[0]);
    EXPECT_EQ(1, target->fromOutside[0]);
}

TEST(GlobalHotKeyManagerTest, WithoutTargetABoundKeyIsReportedAndCountsAsHandled)
{
    QZTest::AssertionRecorder asserts;
    RCPtr<QZ::LGlobalHotKeyManager> manager(new QZ::LGlobalHotKeyManager(RCPtr<QZ::LNotificationReceiver>()));
    manager->GetTable().AddHotKey(Key("VKEY_F9"), "NID_NOBODY");
    // Without a target the key still counts as handled (0), and the missing receiver is reported
    // as an assertion.
    EXPECT_EQ(0, manager->ProcessKey(Key("VKEY_F9")));
    EXPECT_TRUE(asserts.Fired(QZ::HotKeyTexts::kDistributorSourcePath, QZ::HotKeyTexts::kLineNoTarget));
}

TEST(StopwatchTest, ReportsMicrosecondsWhileRunningAndTheIntervalOnceStopped)
{
    QZ::LStopwatch watch;
    // A stopwatch that was never started reads 0.
    EXPECT_EQ(0, watch.GetElapsedMicroseconds());

    const std::int64_t before = QZ::GetMonotonicMicroseconds();
    watch.Start();
    // Spin until the monotonic clock has moved on by at least 2 ms.
    while (QZ::GetMonotonicMicroseconds() - before < 2000) {
    }
    const std::int64_t running = watch.GetElapsedMicroseconds();
    // The spin starts timing before Start, so the time since Start is a little under 2000 µs; only
    // 1000 is required.
    EXPECT_GE(running, 1000);
    watch.Stop();
    const std::int64_t stopped = watch.GetElapsedMicroseconds();
    EXPECT_GE(stopped, running);
    // After Stop the reading is frozen, so two reads give the same value.
    EXPECT_EQ(stopped, watch.GetElapsedMicroseconds());
    // The clock's count is well past 2^31 microseconds on any machine up for over 36 minutes; the
    // 64-bit arithmetic keeps the interval small and positive either way.
    EXPECT_LT(stopped, 10 * 1000 * 1000);
}

} // namespace
