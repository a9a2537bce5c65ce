#pragma once
// LApplication: the factory test application's application object on the frame. It answers what
// the frame leaves to the program (version, main control, settings files, path ids, cursors, exit
// permission, the power key), owns the services the views and tests share (root-module engine,
// MIDI manager, system-bus client, Bluetooth service, the two test registries) and runs the
// program's start-up (ApplicationStartup.cpp). The frame makes it once (QZ::RunJuceFrameworkApp);
// everybody else reaches it through the frame's application singleton, the engines through
// QZ::ApplicationAccess, which start-up fills as it makes each service.
//
// The main window fills the screen: the program shows it with show command 3 once the frame has
// made it (OnMainWindowReady), on the board and on a PC alike.
//
// Overrides run on the message thread. The accessors may be called from any thread: they copy a
// counted pointer that does not change after start-up.

#include "Panel/Engine/TestAppCommon/MidiManager.h"
#include "Panel/Engine/TestAppCommon/RootModuleEngine.h"
#include "Panel/Engine/TestAppCommon/TestEngineFactory.h"
#include "Panel/Engine/TestAppCommon/TestFactory.h"
#include "Panel/Engine/VK20Common/Platform/VK20Bluetooth.h"
#include "Panel/Engine/VK20Common/Platform/VK20DBusClient.h"
#include "QZFramework/Application/ApplicationBaseJuce.h"

#include <cstdint>
#include <functional>

namespace ApplicationTexts {
constexpr const char* kSourcePath = "Panel/Main/Application";
constexpr const char* kVersion = "1_0_0";
constexpr const char* kMainControlName = "mainControl";
constexpr const char* kAppSettingsFile = "AppSettings.ini";
constexpr const char* kUserSettingsFile = "UserSettings.ini";
constexpr const char* kCursorUnimplemented = "LoadCursor unimplemented\n";
// The path ids this program adds: both answer the home folder (path id 4).
constexpr std::int32_t kHomePathId = 4;
constexpr std::int32_t kFirstHomeAliasPathId = 5;
constexpr std::int32_t kLastHomeAliasPathId = 6;
// The folders of the two settings files.
constexpr std::int32_t kCommonDataPathId = 2;
constexpr std::int32_t kUserDataPathId = 3;
// Assertion lines: the six cursor names without a cursor (split V, split H, rotate, magnifier,
// magnifier plus, magnifier minus), the settings files.
constexpr int kLineCursorSplitV = 122;
constexpr int kLineCursorSplitH = 127;
constexpr int kLineCursorRotate = 132;
constexpr int kLineCursorMag = 137;
constexpr int kLineCursorMagPlus = 142;
constexpr int kLineCursorMagMinus = 147;
constexpr int kLineAppSettingsNotOpened = 577;
constexpr int kLineUserSettingsNotOpened = 590;
constexpr int kLineBadIniFileIndex = 594;
// The power key without root window 0, main control or device view (our own lines).
constexpr int kLinePowerNoMainWindow = 620;
constexpr int kLinePowerNoMainControl = 625;
constexpr int kLinePowerNoDeviceView = 630;
constexpr const char* kTracePowerButton = "LApplication::OnPowerButtonPressed";
} // namespace ApplicationTexts

class LApplication : public QZ::LApplicationBase<LApplication>
{
public:
    using String = QZ::StringT<char, unsigned short>;
    // The start-up's pauses (microseconds); tests replace it so that start-up takes no 3 seconds.
    using SleepFunction = std::function<void(std::uint32_t microseconds)>;

    static constexpr std::int32_t kIniFileCount = 2;
    static constexpr std::int32_t kMainWindowShowCommand = 3;

    LApplication(const QZ::RCPtr<QZ::LControlFactory>& controlFactory,
                 const QZ::RCPtr<QZ::LStringTable>& frameworkStringTable, const String& commandLine);
    // Empties the application access first, then releases the services in the reverse order of
    // their making.
    ~LApplication() override;

    // The application object (the frame's singleton) made with the three arguments.
    static QZ::RCPtr<LApplication> Create(const QZ::RCPtr<QZ::LControlFactory>& controlFactory,
                                          const QZ::RCPtr<QZ::LStringTable>& frameworkStringTable,
                                          const String& commandLine);

    // New references to the services: null (after the frame's assertion) without an application
    // object, null before start-up made them. Any thread.
    static QZ::RCPtr<LRootModuleEngine> GetRootModuleEngine();
    static QZ::RCPtr<QZ::LMidiManager> GetMidiManager();
    static QZ::RCPtr<QZ::LTestEngineFactory> GetTestEngineFactory();
    static QZ::RCPtr<QZ::LTestFactory> GetTestFactory();
    static QZ::RCPtr<QZ::VK20::LIBluetooth> GetBluetooth();

    // --- the frame's questions ---
    std::int32_t ProcessCommandLine(const String& commandLine) override;
    void GetVersionString(QZ::String& text) override;
    void GetMainControlName(QZ::String& text) override;
    // The two drag-and-drop names give the cursor made last (and a line on standard error); the
    // split, rotate and magnifier names give none after an assertion; others as the frame has them.
    QZ::CursorHandle LoadCursor(const QZ::String& cursorName) override;
    // Path ids 5 and 6 are the home folder (4); the others as the frame answers them.
    void GetPath(QZ::String& path, std::int32_t pathId) override;
    // 0 "AppSettings.ini" in the common data folder, 1 "UserSettings.ini" in the user's folder,
    // each opened on its first request; null (asserted) for other indexes and for a file that
    // could not be opened.
    QZ::IniFileHandle GetIniFile(std::int32_t index) override;
    // 3: the toolkit renderer.
    std::int32_t GetRendererType() override;
    // 3: full screen.
    std::int32_t GetMainWindowShowCommand() const { return kMainWindowShowCommand; }
    // Shows the main window with the program's show command.
    void OnMainWindowReady() override;
    // The frame's start-up, then the program's (ApplicationStartup.cpp): the frame's result.
    std::int32_t RunApplicationStartup() override;
    // Always: "NID_APP_EXIT_REQ" is never refused.
    bool IsExitAllowed() override { return true; }
    // The power key: root window 0's main control hands it to its device view, which shows the
    // shutdown panel and powers the board off. Without one of them: a trace and an assertion.
    void OnPowerButtonPressed() override;

    // The start-up's pause (the thread's sleep unless replaced); null restores the real one.
    static void SetSleepFunction(SleepFunction sleep);

private:
    // The program's part of start-up, run after the frame's part succeeded.
    void RunProgramStartup();
    void RegisterLooks();
    void CreateTestRegistries();
    void CreateRootModuleEngine();
    void PrepareUSB();
    void CreateMidiManager();
    void TraceAudioDevices();
    void ClearRadioBlocks();
    void CreateBluetooth();
    void InitializeControlSurface();
    // The unit's maker id from "AppSettings.ini", the made-up default when it holds none (or one
    // that is not three MIDI data bytes).
    QZ::MidiByteArray ReadUnitManufacturerID();

    // The counted members in the order they are declared; start-up fills them, the destructor
    // releases them in reverse.
    QZ::RCPtr<LRootModuleEngine> mRootModuleEngineRCPtr;
    QZ::IniFileHandle mIniFiles[kIniFileCount] = {nullptr, nullptr};
    QZ::RCPtr<QZ::LMidiManager> mMidiManagerRCPtr;
    QZ::RCPtr<QZ::VK20::LDBusClient> mDBusClientRCPtr;
    QZ::RCPtr<QZ::VK20::LBluetooth> mBluetoothRCPtr;
    QZ::RCPtr<QZ::LTestEngineFactory> mTestEngineFactoryRCPtr;
    QZ::RCPtr<QZ::LTestFactory> mTestFactoryRCPtr;
    // The cursor the frame made last: what the drag-and-drop names answer.
    QZ::CursorHandle mLastCursor = nullptr;
};
