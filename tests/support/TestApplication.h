#pragma once
// A framework application object for tests, without the toolkit's windows: a manual millisecond
// clock, key state the test sets, message boxes recorded (and answered as the test says), paths
// that point into a fixture folder, a real settings-file manager, cursors recorded by name.
// Make one per test, held by a counted pointer (it is a notification client); it sets
// QZ::LFrameworkApp::sFrameworkApp while it lives.
//
//   QZTest::FixtureDir dir;
//   QZ::RCPtr<QZTest::TestApplication> app(new QZTest::TestApplication(dir.Path()));
//   app->AdvanceMilliseconds(10);

#include "QZFramework/Application/FrameworkApp.h"
#include "QZFramework/ControlBase/ControlFactory.h"
#include "QZFramework/ControlBase/ControlInterface.h"
#include "QZFramework/ControlBase/RootWindow.h"
#include "QZFramework/ControlBase/StringTable.h"
#include "QZFramework/ObjectBase/Exception.h"
#include "QZFramework/Renderer/Renderer.h"
#include "QZFramework/System/IniFileManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace QZTest {

class TestApplication : public QZ::LFrameworkApp
{
public:
    struct MessageBoxCall
    {
        std::string text;
        std::string caption;
        std::uint32_t flags;
    };

    // Paths: 0 the fixture folder, 1 its "Resources", 2 "<fixture>/common//", 3 "<fixture>/user//",
    // 4 "<fixture>/home" (the folders are not made). A null factory gets an empty one.
    explicit TestApplication(const std::string& fixtureFolder,
                             QZ::RCPtr<QZ::LControlFactory> factory = QZ::RCPtr<QZ::LControlFactory>(),
                             const QZ::RCPtr<QZ::LStringTable>& frameworkStrings = QZ::RCPtr<QZ::LStringTable>())
        : QZ::LFrameworkApp(factory ? factory : QZ::RCPtr<QZ::LControlFactory>(new QZ::LControlFactory(QZ::String())),
                            frameworkStrings, QZ::StringT<char, unsigned short>())
        , mIniFileManager(new QZ::LIniFileManager())
    {
        mIniFileManager->Initialize(QZ::String());
        mPaths[0] = fixtureFolder;
        mPaths[1] = fixtureFolder + "/Resources";
        mPaths[2] = fixtureFolder + "/common//";
        mPaths[3] = fixtureFolder + "/user//";
        mPaths[4] = fixtureFolder + "/home";
    }

    // --- what tests steer ---

    void SetMilliseconds(std::uint32_t now) { mNow = now; }
    void AdvanceMilliseconds(std::uint32_t step) { mNow += step; }
    void SetKeyDown(std::int32_t virtualKey, bool down)
    {
        if (down)
            mKeysDown.insert(virtualKey);
        else
            mKeysDown.erase(virtualKey);
    }
    // The result the next message boxes give (0 OK/Yes/No, -1 Cancel).
    void SetMessageBoxAnswer(std::int32_t answer) { mMessageBoxAnswer = answer; }
    void SetPath(std::int32_t pathId, const std::string& path) { mPaths[pathId] = path; }
    // Settings file index -> an open handle of GetIniFileManager(); null removes it.
    void SetIniFile(std::int32_t index, QZ::IniFileHandle handle) { mIniFiles[index] = handle; }
    // Opens (and makes when missing) the settings file at the path as file index.
    QZ::IniFileHandle OpenIniFile(std::int32_t index, const std::string& path)
    {
        QZ::IniFileHandle handle = nullptr;
        mIniFileManager->OpenIniFile(QZ::String(path.c_str()), QZ::String("Test"), QZ::String("Test"), handle);
        mIniFiles[index] = handle;
        return handle;
    }
    void SetRenderer(const QZ::RCPtr<QZ::LRenderer>& renderer) { mRenderer = renderer; }
    void SetDefaultFont(const std::string& name, float height, std::int32_t style, std::int32_t result = 0)
    {
        mFontName = name;
        mFontHeight = height;
        mFontStyle = style;
        mFontResult = result;
    }
    void SetScreenArea(const QZ::RectT<int>& area) { mScreenArea = area; }
    void SetToolkitMousePosition(const QZ::PointT<int>& point) { mMousePosition = point; }

    // --- what tests read ---

    std::vector<MessageBoxCall> mMessageBoxes;
    std::vector<std::string> mLoadedCursors;
    std::vector<bool> mHideCursorCalls;
    std::vector<QZ::PointT<int>> mCursorPositions;
    std::int32_t mRunMessageLoopCalls = 0;

    // --- the application's services ---

    void GetTitleString(QZ::String& text) override { text = QZ::String(); }
    void GetApplicationName(QZ::String& text) override { text = QZ::String("Test"); }
    void GetCompanyName(QZ::String& text) override { text = QZ::String(); }
    void GetVersionString(QZ::String& text) override { text = QZ::String("0.0"); }
    void GetDescriptionString(QZ::String& text) override { text = QZ::String(); }
    void GetMainControlName(QZ::String& text) override { text = QZ::String("mainControl"); }
    // Every name gets a cursor object of its own (all the normal arrow, which needs no display).
    QZ::CursorHandle LoadCursor(const QZ::String& cursorName) override
    {
        mLoadedCursors.emplace_back(cursorName.GetCString());
        std::unique_ptr<juce::MouseCursor>& cursor = mCursors[mLoadedCursors.back()];
        if (!cursor)
            cursor = std::make_unique<juce::MouseCursor>();
        return cursor.get();
    }
    std::int32_t GetLanguageId() override { return 9; }
    std::int32_t GetDefaultFont(QZ::String& name, float& height, std::int32_t& style) override
    {
        name = QZ::String(mFontName.c_str());
        height = mFontHeight;
        style = mFontStyle;
        return mFontResult;
    }
    void GetScreenArea(QZ::RectT<int>& area) override { area = mScreenArea; }
    void GetPath(QZ::String& path, std::int32_t pathId) override
    {
        const auto found = mPaths.find(pathId);
        if (found == mPaths.end())
            QZ::ThrowOutOfRange("Out of Range : Unknown Path ID. :  : QZFramework/Application/ApplicationBaseJuce : Line 483");
        path = QZ::String(found->second.c_str());
    }
    // The renderer the test set, else root window 0's.
    void GetRenderer(QZ::RCPtr<QZ::LRenderer>& renderer) override
    {
        renderer = mRenderer;
        if (!renderer && GetRootWindow(0))
            renderer = GetRootWindow(0)->GetRenderer();
    }
    double GetTimeSeconds() override { return mNow / 1000.0; }
    std::uint32_t GetMillisecondCounter() override { return mNow; }
    std::int32_t GetLocalTime(QZ::LocalTimeRecord& time) override
    {
        time = QZ::LocalTimeRecord();
        return 0;
    }
    std::int32_t IsKeyDown(std::int32_t virtualKey, bool& down) override
    {
        down = mKeysDown.count(virtualKey) != 0;
        return 0;
    }
    std::int32_t MessageBox(const QZ::String& text, const QZ::String& caption, std::uint32_t flags) override
    {
        mMessageBoxes.push_back({text.GetCString(), caption.GetCString(), flags});
        return mMessageBoxAnswer;
    }
    QZ::IIniFileManager* GetIniFileManager() override { return mIniFileManager.Get(); }
    using QZ::LFrameworkApp::GetIniFileManager;
    QZ::IniFileHandle GetIniFile(std::int32_t index) override
    {
        const auto found = mIniFiles.find(index);
        return found == mIniFiles.end() ? nullptr : found->second;
    }
    void CreateControls(QZ::RCPtr<QZ::IControl>& control, const QZ::RCPtr<QZ::LControlDescriptor>& descriptor) override
    {
        GetControlFactory()->CreateControl(control, descriptor, nullptr);
    }
    std::int32_t RunControlModal(const QZ::RCPtr<QZ::LControl>&, bool) override { return QZ::kResultFailed; }
    std::int32_t OpenControlWindow(const QZ::RCPtr<QZ::LControl>&, bool, bool, bool) override
    {
        return QZ::kResultFailed;
    }
    std::int32_t HideCursor(bool hide) override
    {
        mHideCursorCalls.push_back(hide);
        return 0;
    }
    std::int32_t SetCursorPosition(const QZ::PointT<int>& screenPoint) override
    {
        mCursorPositions.push_back(screenPoint);
        return 0;
    }
    std::int32_t GetRendererType() override { return 3; }
    std::int32_t CreateMainWindow(std::int32_t) override { return QZ::kResultFailed; }
    void RunMessageLoop() override { ++mRunMessageLoopCalls; }
    void CreateIcon(juce::Image&) override {}

protected:
    QZ::PointT<int> GetToolkitMousePosition() override { return mMousePosition; }

private:
    QZ::RCPtr<QZ::LIniFileManager> mIniFileManager;
    std::uint32_t mNow = 0;
    std::set<std::int32_t> mKeysDown;
    std::int32_t mMessageBoxAnswer = 0;
    std::map<std::int32_t, std::string> mPaths;
    std::map<std::int32_t, QZ::IniFileHandle> mIniFiles;
    std::map<std::string, std::unique_ptr<juce::MouseCursor>> mCursors;
    QZ::RCPtr<QZ::LRenderer> mRenderer;
    std::string mFontName = "Sans";
    float mFontHeight = 12.0f;
    std::int32_t mFontStyle = 0;
    std::int32_t mFontResult = 0;
    QZ::RectT<int> mScreenArea = QZ::RectT<int>(0, 0, 800, 480);
    QZ::PointT<int> mMousePosition;
};

} // namespace QZTest
