// LApplication's own answers: texts, path ids, settings files, cursors and the accessors.

#include "Panel/Main/Application.h"

#include "ApplicationFixture.h"
#include "AssertionRecorder.h"
#include "StderrCapture.h"

#include "QZFramework/Application/CursorNames.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

using QZ::RCPtr;
using QZ::String;

// Reads the whole file into a string. A missing file gives an empty string, so the find checks
// below fail instead of crashing.
std::string ReadWhole(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Fixed answers of the program: version "1_0_0", any command line is accepted with 0, renderer
// type 3, language id 9 and an empty application name.
TEST(ApplicationTest, TheProgramsTextsAndAnswers)
{
    QZTest::ApplicationHolder app;
    String text;
    app->GetVersionString(text);
    EXPECT_STREQ("1_0_0", text.GetCString());
    app->GetMainControlName(text);
    EXPECT_STREQ("mainControl", text.GetCString());
    EXPECT_EQ(0, app->ProcessCommandLine(String("--anything")));
    EXPECT_EQ(3, app->GetRendererType());
    EXPECT_TRUE(app->IsExitAllowed());
    // The name new settings files record, and the frame's remaining queries.
    app->GetApplicationName(text);
    EXPECT_STREQ("", text.GetCString());
    EXPECT_EQ(9, app->GetLanguageId());
}

TEST(ApplicationTest, PathIdsFiveAndSixAreTheHomeFolderAndSevenIsOutOfRange)
{
    QZTest::ApplicationHolder app;
    String home;
    // The qualified call skips FixtureApplication's override, so the program's own path answers
    // are tested, with id 4 as the home folder for reference.
    app->LApplication::GetPath(home, 4);
    for (std::int32_t id : {5, 6}) {
        String path;
        app->LApplication::GetPath(path, id);
        EXPECT_STREQ(home.GetCString(), path.GetCString()) << id;
    }
    // An id past the known range throws; FAIL only runs if GetPath returns normally.
    try {
        String path;
        app->LApplication::GetPath(path, 7);
        FAIL() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_STREQ(QZ::ApplicationBaseTexts::kUnknownPathId, e.what());
    }
}

TEST(ApplicationTest, EachSettingsFileIsOpenedOnceInItsFolder)
{
    QZTest::AssertionRecorder asserts;
    QZTest::ApplicationHolder app;
    // The fixture's GetPath puts index 0's file in "common" and index 1's in "user" inside the
    // fixture folder.
    QZ::IIniFileManager* manager = app->GetIniFileManager();
    struct
    {
        std::int32_t index;
        const char* file;
    } files[] = {{0, "common/AppSettings.ini"}, {1, "user/UserSettings.ini"}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        const QZ::IniFileHandle first = app->GetIniFile(f.index);
        ASSERT_NE(nullptr, first);
        // A second GetIniFile returns the cached handle rather than reopening the file.
        EXPECT_EQ(first, app->GetIniFile(f.index));
        // Opening the same path again finds it open: the application opened it, and only once.
        QZ::IniFileHandle again = nullptr;
        // Reopening the exact path reports kAlreadyOpen and hands back the same handle, which
        // shows the application opened that path.
        EXPECT_EQ(QZ::IIniFileManager::kAlreadyOpen,
                  manager->OpenIniFile(String((app.Dir() / f.file).c_str()), String("1_0_0"), String(), again));
        EXPECT_EQ(first, again);
        // Setting a value and saving forces the file onto disk so its XML text can be inspected.
        manager->SetInt(first, String("Probe"), 7);
        EXPECT_EQ(0, manager->SaveIniFile(first));
        // A new file records the empty application name and keeps its values under the version.
        const std::string written = ReadWhole(app.Dir() / f.file);
        EXPECT_NE(std::string::npos, written.find("<key>Application</key>")) << written;
        EXPECT_NE(std::string::npos, written.find("<string></string>")) << written;
        EXPECT_NE(std::string::npos, written.find("1_0_0")) << written;
    }
    EXPECT_EQ(0u, asserts.Count()) << QZTest::Describe(asserts.Records());
    // Indices outside 0 and 1 give null and record an assertion in Application's source; the
    // recorder is cleared so each index is checked on its own.
    for (std::int32_t index : {2, -1}) {
        EXPECT_EQ(nullptr, app->GetIniFile(index)) << index;
        EXPECT_TRUE(asserts.Fired("Panel/Main/Application", 594)) << index;
        asserts.Clear();
    }
}

TEST(ApplicationTest, TheThreeKindsOfCursorName)
{
    QZTest::AssertionRecorder asserts;
    QZTest::ApplicationHolder app;
    // Before any cursor was made the drag-and-drop names give none.
    {
        QZTest::StderrCapture stderrCapture;
        // Drag-and-drop names fall back to the arrow cursor; before any arrow exists there is
        // nothing to return, and the fallback prints its notice.
        EXPECT_EQ(nullptr, app->LoadCursor(QZ::GetCursorName(QZ::CursorId::DropCopy)));
        EXPECT_EQ("LoadCursor unimplemented\n", stderrCapture.Stop());
    }
    const QZ::CursorHandle arrow = app->LoadCursor(QZ::GetCursorName(QZ::CursorId::Arrow));
    ASSERT_NE(nullptr, arrow);
    {
        QZTest::StderrCapture stderrCapture;
        EXPECT_EQ(arrow, app->LoadCursor(QZ::GetCursorName(QZ::CursorId::DropMove)));
        EXPECT_EQ(arrow, app->LoadCursor(QZ::GetCursorName(QZ::CursorId::DropCopy)));
        EXPECT_EQ("LoadCursor unimplemented\nLoadCursor unimplemented\n", stderrCapture.Stop());
    }
    EXPECT_EQ(0u, asserts.Count());

    // Each unsupported cursor is paired with the Application source location of the assertion it
    // must fire, exactly one per call.
    const std::pair<QZ::CursorId, int> unsupported[] = {
        {QZ::CursorId::SplitV, 122}, {QZ::CursorId::SplitH, 127}, {QZ::CursorId::Rotate, 132},
        {QZ::CursorId::Mag, 137},    {QZ::CursorId::MagPlus, 142}, {QZ::CursorId::MagMinus, 147},
    };
    for (const auto& name : unsupported) {
        asserts.Clear();
        EXPECT_EQ(nullptr, app->LoadCursor(QZ::GetCursorName(name.first)));
        EXPECT_EQ((std::vector<QZTest::AssertionRecorder::Record>{{"Panel/Main/Application", name.second}}),
                  asserts.Records());
    }
    // The names are known by the frame's constants: the same text from elsewhere is the frame's.
    asserts.Clear();
    // The name is rebuilt from its text, so a match here shows the lookup compares text rather
    // than pointers.
    EXPECT_NE(nullptr, app->LoadCursor(String(QZ::GetCursorName(QZ::CursorId::SplitV).GetCString())));
    EXPECT_FALSE(asserts.Fired("Panel/Main/Application", 122));
}

TEST(ApplicationTest, AccessorsAnswerNullBeforeStartupAndAssertWithoutAnApplication)
{
    {
        QZTest::ApplicationHolder app;
        // While the holder lives but start-up has not run, every service accessor is null and no
        // assertion is expected.
        EXPECT_FALSE(LApplication::GetRootModuleEngine());
        EXPECT_FALSE(LApplication::GetMidiManager());
        EXPECT_FALSE(LApplication::GetTestEngineFactory());
        EXPECT_FALSE(LApplication::GetTestFactory());
        EXPECT_FALSE(LApplication::GetBluetooth());
    }
    // The recorder starts after the holder released the singleton, so it sees only the assertion
    // for a missing application.
    QZTest::AssertionRecorder asserts;
    EXPECT_FALSE(LApplication::GetTestFactory());
    EXPECT_TRUE(asserts.Fired(QZ::ApplicationBaseTexts::kSourcePath, QZ::ApplicationBaseTexts::kLineNoApplication));
}

} // namespace
