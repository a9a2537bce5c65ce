// The application base's own services: folders of the path ids, message-box styles, the exit
// permission, the seconds clock, cursors by name, and settings files written at shutdown.

#include "QZFramework/Application/ApplicationBaseJuce.h"

#include "QZFramework/Application/CursorNames.h"
#include "QZFramework/ControlBase/ControlFactory.h"
#include "QZFramework/Notification/Notification.h"
#include "QZFramework/Notification/NotificationDistributor.h"
#include "QZFramework/System/IniFileManager.h"

#include "AssertionRecorder.h"
#include "FixtureDir.h"
#include "ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

using QZ::RCPtr;
using QZTest::ScopedEnvironment;
using QZ::String;

// The smallest application class: the exit permission and a millisecond counter the test sets.
class TestJuceApplication : public QZ::LApplicationBase<TestJuceApplication>
{
public:
    TestJuceApplication()
        : QZ::LApplicationBase<TestJuceApplication>(RCPtr<QZ::LControlFactory>(new QZ::LControlFactory(String())),
                                                    RCPtr<QZ::LStringTable>(), QZ::StringT<char, unsigned short>())
    {
    }
    void GetVersionString(String& text) override { text = String("1"); }
    void GetMainControlName(String& text) override { text = String("mainControl"); }
    QZ::IniFileHandle GetIniFile(std::int32_t) override { return nullptr; }
    std::int32_t GetRendererType() override { return 3; }
    bool IsExitAllowed() override { return exitAllowed; }
    std::uint32_t GetMillisecondCounter() override { return now; }

    bool exitAllowed = true;
    std::uint32_t now = 0;
};

// Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
// bits, so a directory reported as 040700 compares as 0700. The stat result is not checked; on
// failure the zero-initialised struct yields 0.
mode_t ModeOf(const std::string& path)
{
    struct stat info{};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// Derives the folder of the running test binary from the /proc/self/exe link, e.g.
// "/build/tests/run" gives "/build/tests".
std::string ExecutableFolder()
{
    char buffer[4096] = {};
    // readlink writes no terminating NUL, so the length it returns bounds the string; one byte of
    // the buffer is held back.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    // On failure n is -1, the string is empty, rfind gives npos and substr(0, npos) returns the
    // empty string.
    std::string file(buffer, n > 0 ? static_cast<std::size_t>(n) : 0u);
    return file.substr(0, file.rfind('/'));
}

TEST(ApplicationBaseJuceTest, PathIdsAnswerTheProgramResourceUserAndHomeFolders)
{
    QZTest::FixtureDir dir;
    const ScopedEnvironment home("HOME", dir / "home");
    const ScopedEnvironment config("XDG_CONFIG_HOME", dir / "config/qz");
    // Only "home" is created; "config/qz" is left absent, so the mode checks below see folders
    // that asking for id 3 made.
    dir.MakeDir("home");

    EXPECT_EQ(ExecutableFolder(), QZ::GetFrameworkPath(0).GetCString());
    EXPECT_EQ(ExecutableFolder() + "/Resources", QZ::GetFrameworkPath(1).GetCString());
    // The common data folder exists already: nothing is made there.
    EXPECT_STREQ("/var////", QZ::GetFrameworkPath(2).GetCString());
    EXPECT_EQ(dir / "config/qz////", QZ::GetFrameworkPath(3).GetCString());
    EXPECT_EQ(dir / "home", QZ::GetFrameworkPath(4).GetCString());

    // The user's folder was made for the user alone, the folder above it for all to read.
    EXPECT_EQ(0700u, ModeOf(dir / "config/qz"));
    // umask has no read-only form: setting 0 returns the current mask, which is then put back at
    // once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // The expected mode is 0755 with the process mask removed, e.g. mask 022 gives 0755 and mask
    // 077 gives 0700.
    EXPECT_EQ(0755u & ~static_cast<unsigned>(mask), ModeOf(dir / "config"));
}

TEST(ApplicationBaseJuceTest, WithoutXdgConfigHomeTheUserFolderIsHome)
{
    QZTest::FixtureDir dir;
    dir.MakeDir("home");
    const ScopedEnvironment home("HOME", dir / "home");
    // An empty XDG_CONFIG_HOME is treated like an unset one, so id 3 falls back to the HOME
    // folder.
    const ScopedEnvironment config("XDG_CONFIG_HOME", "");
    EXPECT_EQ(dir / "home////", QZ::GetFrameworkPath(3).GetCString());
}

TEST(ApplicationBaseJuceTest, UnknownPathIdsThrowOutOfRange)
{
    // The ids cover the value just past the last known id (5), one further out (7) and a negative
    // one.
    for (std::int32_t id : {5, 7, -1}) {
        try {
            QZ::GetFrameworkPath(id);
            // Reached only when no exception was thrown; streaming the id shows which one slipped
            // through.
            ADD_FAILURE() << id;
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ("Out of Range : Unknown Path ID. :  : QZFramework/Application/ApplicationBaseJuce : Line 483",
                         e.what());
        }
    }
}

// Per the table, bits 0 and 1 choose the buttons, with bit 0 winning when both are set, and 0x10
// or 0x20 turns on the question icon. Bits 0x04 and 0x08 alone fall back to OK/Cancel, not plain
// OK.
TEST(ApplicationBaseJuceTest, MessageBoxFlagsChooseButtonsAndIcon)
{
    using Style = QZ::MessageBoxStyle;
    struct
    {
        std::uint32_t flags;
        Style::Buttons buttons;
        bool question;
    } rows[] = {
        {0x00, Style::kOk, false},       {0x30, Style::kOk, true},        {0x10, Style::kOk, true},
        {0x01, Style::kOkCancel, false}, {0x03, Style::kOkCancel, false}, // bit 0 before bit 1
        {0x02, Style::kYesNoCancel, false}, {0x06, Style::kYesNoCancel, false},
        {0x04, Style::kOkCancel, false}, {0x08, Style::kOkCancel, false}, {0x0C, Style::kOkCancel, false},
        {0x24, Style::kOkCancel, true},
    };
    // Each failure carries the row's flags so the offending entry can be found.
    for (const auto& row : rows) {
        const Style style = QZ::GetMessageBoxStyle(row.flags);
        EXPECT_EQ(row.buttons, style.buttons) << row.flags;
        EXPECT_EQ(row.question, style.questionIcon) << row.flags;
    }
}

TEST(ApplicationBaseJuceTest, AnExitRequestIsIgnoredWhileTheApplicationRefusesIt)
{
    RCPtr<TestJuceApplication> app(new TestJuceApplication());
    const QZ::ConstRCPtr<QZ::LNotification> request(QZ::LNotification::Create("NID_APP_EXIT_REQ"));
    // While the application refuses, the exit request arrives but leaves the exit flag clear.
    app->exitAllowed = false;
    app->ReceiveNotification(RCPtr<QZ::LNotificationDistributor>(), request);
    EXPECT_FALSE(app->IsExitRequested());
    app->exitAllowed = true;
    app->ReceiveNotification(RCPtr<QZ::LNotificationDistributor>(), request);
    EXPECT_TRUE(app->IsExitRequested());

    // The recorder captures framework assertions instead of letting them abort, so the unknown
    // notification id can be checked as reported.
    QZTest::AssertionRecorder asserts;
    app->ReceiveNotification(RCPtr<QZ::LNotificationDistributor>(),
                             QZ::ConstRCPtr<QZ::LNotification>(QZ::LNotification::Create("NID_OTHER")));
    EXPECT_TRUE(asserts.Fired("QZFramework/Application/ApplicationBaseJuce", 1391));
}

TEST(ApplicationBaseJuceTest, SecondsAccumulateAcrossAWrapOfTheMillisecondCounter)
{
    RCPtr<TestJuceApplication> app(new TestJuceApplication());
    // The time base was taken from the toolkit's counter at construction: start from there.
    app->now = 0xFFFFFF00u;
    const double start = app->GetTimeSeconds();
    // From 0xFFFFFF00 the counter needs 256 ms to wrap to 0 and then 256 more to reach 0x100,
    // giving 0.512 s.
    app->now = 0x00000100u; // 512 ms later, past the wrap
    EXPECT_NEAR(0.512, app->GetTimeSeconds() - start, 1e-9);
    // Another 1500 ms on top of the 512 already counted gives 2012 ms, so the wrap is only counted
    // once.
    app->now = 0x00000100u + 1500u;
    EXPECT_NEAR(2.012, app->GetTimeSeconds() - start, 1e-9);
}

TEST(ApplicationBaseJuceTest, AnUnknownCursorNameGivesTheArrowAndEveryLoadReplacesTheLastCursor)
{
    RCPtr<TestJuceApplication> app(new TestJuceApplication());
    QZTest::AssertionRecorder asserts;
    // The help cursor's name is not one the loader knows: it returns the normal arrow and fires an
    // assertion.
    QZ::CursorHandle help = app->LoadCursor(QZ::GetCursorName(QZ::CursorId::Help));
    ASSERT_NE(nullptr, help);
    EXPECT_TRUE(*static_cast<const juce::MouseCursor*>(help) == juce::MouseCursor(juce::MouseCursor::NormalCursor));
    EXPECT_TRUE(asserts.Fired("QZFramework/Application/ApplicationBaseJuce", 863));

    asserts.Clear();
    // The default arrow name loads without any assertion, which shows the first load's failure did
    // not stick.
    app->LoadCursor(QZ::GetDefaultCursorName());
    EXPECT_EQ(0u, asserts.Count());
}

TEST(CursorNamesTest, TheConstantsKeepTheirOrderAndIdentity)
{
    EXPECT_STREQ("UI_CURSOR_APP_STARTING", QZ::GetCursorName(QZ::CursorId::AppStarting).GetCString());
    EXPECT_STREQ("UI_CURSOR_WAIT", QZ::GetCursorName(QZ::CursorId::Wait).GetCString());
    EXPECT_STREQ("UI_CURSOR_MAG_MINUS", QZ::GetCursorName(QZ::CursorId::MagMinus).GetCString());
    // The same id yields the same object each time, so callers may compare names by address.
    EXPECT_EQ(&QZ::GetCursorName(QZ::CursorId::Hand), &QZ::GetCursorName(QZ::CursorId::Hand));
    // The default arrow is a constant of its own with the arrow's text.
    EXPECT_STREQ("UI_CURSOR_ARROW", QZ::GetDefaultCursorName().GetCString());
    // The default name has the arrow's text but is a separate object, so an address comparison
    // tells the two apart.
    EXPECT_NE(&QZ::GetDefaultCursorName(), &QZ::GetCursorName(QZ::CursorId::Arrow));
}

TEST(ApplicationBaseJuceTest, ChangedSettingsFilesAreWrittenWhenTheApplicationGoes)
{
    QZTest::FixtureDir dir;
    {
        // The application lives only inside this block; its destruction is what writes the changed
        // settings.
        RCPtr<TestJuceApplication> app(new TestJuceApplication());
        QZ::IniFileHandle handle = nullptr;
        // An application name with markup stays text in a new file's root.
        ASSERT_EQ(0, app->GetIniFileManager()->OpenIniFile(String((dir / "user.plist").c_str()), String("Test"),
                                                           String("A</string><key>x</key><string>"), handle));
        app->GetIniFileManager()->SetInt(handle, String("CurrentSkinIndex"), 4);
        // Setting a value writes nothing to disk while the application is still alive.
        EXPECT_FALSE(dir.Exists("user.plist"));
    }
    ASSERT_TRUE(dir.Exists("user.plist"));
    const std::string text = dir.ReadFile("user.plist");
    // The markup in the application name appears escaped as entities, and the raw key tags appear
    // nowhere, so no element was injected.
    EXPECT_NE(std::string::npos, text.find("A&lt;/string&gt;&lt;key&gt;x&lt;/key&gt;&lt;string&gt;")) << text;
    EXPECT_EQ(std::string::npos, text.find("<key>x</key>")) << text;
    EXPECT_NE(std::string::npos, text.find("4")) << text;
}

} // namespace
