// LApplication: construction and release, the accessors and the frame's questions. Start-up is in
// ApplicationStartup.cpp.
#include "Panel/Main/Application.h"

#include "Panel/Engine/TestAppCommon/ApplicationAccess.h"
#include "Panel/Engine/TestAppCommon/AQT2ApplicationSettings.h"
#include "Panel/Engine/VK20Common/BluetoothTest2.h"
#include "Panel/UI/DriverCommon/MainControl.h"
#include "QZFramework/Application/CursorNames.h"
#include "QZFramework/ControlBase/RootWindow.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/DebugTracer.h"

#include <unistd.h>

#include <cstring>

using QZ::RCPtr;

namespace {

// The application object, asserted when there is none.
LApplication* FindApplication()
{
    // The static_cast assumes the registered application is an LApplication; a missing one asserts
    // and null is returned.
    auto* application = static_cast<LApplication*>(LApplication::sApplication().Get());
    if (application == nullptr)
        QZ::LogAssertion(QZ::ApplicationBaseTexts::kSourcePath, QZ::ApplicationBaseTexts::kLineNoApplication);
    return application;
}

// Cursor names are recognised by identity with the frame's constants (their shared text).
bool IsCursor(const QZ::String& name, QZ::CursorId id)
{
    // Compares the text pointers, not the characters, so an equal name built elsewhere does not
    // match.
    return name.GetCString() == QZ::GetCursorName(id).GetCString();
}

} // namespace

LApplication::LApplication(const RCPtr<QZ::LControlFactory>& controlFactory,
                           const RCPtr<QZ::LStringTable>& frameworkStringTable, const String& commandLine)
    : QZ::LApplicationBase<LApplication>(controlFactory, frameworkStringTable, commandLine)
{
}

LApplication::~LApplication()
{
    // Engines, tests and views ask the access, not this object: empty it (in the reverse order of
    // start-up) before the services go, so that nobody reaches a service being released.
    QZ::VK20::SetBluetoothProvider(nullptr);
    // Access entries are cleared only for services this object holds; the Bluetooth provider and
    // the settings are cleared unconditionally.
    if (mMidiManagerRCPtr)
        QZ::ApplicationAccess::SetMidiManager(RCPtr<QZ::LMidiManager>());
    if (mRootModuleEngineRCPtr)
        QZ::ApplicationAccess::SetRootModuleEngine(RCPtr<LRootModuleEngine>());
    if (mTestFactoryRCPtr)
        QZ::ApplicationAccess::SetTestFactory(RCPtr<QZ::LTestFactory>());
    if (mTestEngineFactoryRCPtr)
        QZ::ApplicationAccess::SetTestEngineFactory(RCPtr<QZ::LTestEngineFactory>());
    QZ::AQT2::SetApplicationSettings(nullptr);
    // The reverse of the declaration order.
    mTestFactoryRCPtr = RCPtr<QZ::LTestFactory>();
    mTestEngineFactoryRCPtr = RCPtr<QZ::LTestEngineFactory>();
    mBluetoothRCPtr = RCPtr<QZ::VK20::LBluetooth>();
    mDBusClientRCPtr = RCPtr<QZ::VK20::LDBusClient>();
    mMidiManagerRCPtr = RCPtr<QZ::LMidiManager>();
    mRootModuleEngineRCPtr = RCPtr<LRootModuleEngine>();
}

RCPtr<LApplication> LApplication::Create(const RCPtr<QZ::LControlFactory>& controlFactory,
                                         const RCPtr<QZ::LStringTable>& frameworkStringTable,
                                         const String& commandLine)
{
    return RCPtr<LApplication>(new LApplication(controlFactory, frameworkStringTable, commandLine));
}

RCPtr<LRootModuleEngine> LApplication::GetRootModuleEngine()
{
    LApplication* application = FindApplication();
    // Each getter hands out an empty pointer when there is no application, after FindApplication's
    // assertion.
    return application != nullptr ? application->mRootModuleEngineRCPtr : RCPtr<LRootModuleEngine>();
}

RCPtr<QZ::LMidiManager> LApplication::GetMidiManager()
{
    LApplication* application = FindApplication();
    return application != nullptr ? application->mMidiManagerRCPtr : RCPtr<QZ::LMidiManager>();
}

RCPtr<QZ::LTestEngineFactory> LApplication::GetTestEngineFactory()
{
    LApplication* application = FindApplication();
    return application != nullptr ? application->mTestEngineFactoryRCPtr : RCPtr<QZ::LTestEngineFactory>();
}

RCPtr<QZ::LTestFactory> LApplication::GetTestFactory()
{
    LApplication* application = FindApplication();
    return application != nullptr ? application->mTestFactoryRCPtr : RCPtr<QZ::LTestFactory>();
}

RCPtr<QZ::VK20::LIBluetooth> LApplication::GetBluetooth()
{
    LApplication* application = FindApplication();
    // Rewraps the raw object as its interface type; the result is empty when there is no
    // application.
    return application != nullptr ? RCPtr<QZ::VK20::LIBluetooth>(application->mBluetoothRCPtr.Get())
                                  : RCPtr<QZ::VK20::LIBluetooth>();
}

// The command line is ignored and 0 is returned.
std::int32_t LApplication::ProcessCommandLine(const String&)
{
    return 0;
}

void LApplication::GetVersionString(QZ::String& text)
{
    text = QZ::String(ApplicationTexts::kVersion);
}

void LApplication::GetMainControlName(QZ::String& text)
{
    text = QZ::String(ApplicationTexts::kMainControlName);
}

QZ::CursorHandle LApplication::LoadCursor(const QZ::String& cursorName)
{
    // The drop cursors write a notice to standard error and hand back the cursor from the last
    // successful load, not a new one.
    if (IsCursor(cursorName, QZ::CursorId::DropMove) || IsCursor(cursorName, QZ::CursorId::DropCopy)) {
        const char* text = ApplicationTexts::kCursorUnimplemented;
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text, std::strlen(text));
        return mLastCursor;
    }
    struct Unsupported
    {
        QZ::CursorId id;
        int line;
    };
    // Each unsupported cursor is paired with the assertion location it reports; all of them return
    // null.
    static constexpr Unsupported kUnsupported[] = {
        {QZ::CursorId::SplitV, ApplicationTexts::kLineCursorSplitV},
        {QZ::CursorId::SplitH, ApplicationTexts::kLineCursorSplitH},
        {QZ::CursorId::Rotate, ApplicationTexts::kLineCursorRotate},
        {QZ::CursorId::Mag, ApplicationTexts::kLineCursorMag},
        {QZ::CursorId::MagPlus, ApplicationTexts::kLineCursorMagPlus},
        {QZ::CursorId::MagMinus, ApplicationTexts::kLineCursorMagMinus},
    };
    for (const Unsupported& name : kUnsupported) {
        if (IsCursor(cursorName, name.id)) {
            QZ::LogAssertion(ApplicationTexts::kSourcePath, name.line);
            return nullptr;
        }
    }
    // Only cursors loaded by the base are remembered, and they are what the drop cursors fall back
    // on.
    mLastCursor = QZ::LApplicationBase<LApplication>::LoadCursor(cursorName);
    return mLastCursor;
}

void LApplication::GetPath(QZ::String& path, std::int32_t pathId)
{
    // Every id in the alias range, both ends included, is read as the home path before the base
    // resolves it.
    if (pathId >= ApplicationTexts::kFirstHomeAliasPathId && pathId <= ApplicationTexts::kLastHomeAliasPathId)
        pathId = ApplicationTexts::kHomePathId;
    QZ::LApplicationBase<LApplication>::GetPath(path, pathId);
}

QZ::IniFileHandle LApplication::GetIniFile(std::int32_t index)
{
    struct IniFile
    {
        std::int32_t pathId;
        const char* name;
        int failureLine;
    };
    static constexpr IniFile kIniFiles[kIniFileCount] = {
        {ApplicationTexts::kCommonDataPathId, ApplicationTexts::kAppSettingsFile, ApplicationTexts::kLineAppSettingsNotOpened},
        {ApplicationTexts::kUserDataPathId, ApplicationTexts::kUserSettingsFile, ApplicationTexts::kLineUserSettingsNotOpened},
    };
    // Indices outside the two-entry table assert and yield null.
    if (index < 0 || index >= kIniFileCount) {
        QZ::LogAssertion(ApplicationTexts::kSourcePath, ApplicationTexts::kLineBadIniFileIndex);
        return nullptr;
    }
    // Opened handles are cached per index, so each file is opened once; a failed open caches
    // nothing, and the next call tries again.
    if (mIniFiles[index] != nullptr)
        return mIniFiles[index];
    const IniFile& file = kIniFiles[index];
    QZ::String folder;
    GetPath(folder, file.pathId);
    QZ::String version;
    GetVersionString(version);
    QZ::String applicationName;
    GetApplicationName(applicationName);
    QZ::IniFileHandle handle = nullptr;
    // The path is the folder for the entry's path id with the file name appended; for example,
    // folder "/x" and name "a.ini" give "/x/a.ini".
    const QZ::String path = QZ::String::Format("%s/%s", folder.GetCString(), file.name);
    // A negative result and a null handle both count as failure and assert with the entry's own
    // location.
    if (GetIniFileManager()->OpenIniFile(path, version, applicationName, handle) < 0 || handle == nullptr) {
        QZ::LogAssertion(ApplicationTexts::kSourcePath, file.failureLine);
        return nullptr;
    }
    mIniFiles[index] = handle;
    return handle;
}

std::int32_t LApplication::GetRendererType()
{
    return 3;
}

void LApplication::OnPowerButtonPressed()
{
    QZ::gDebugTracer.TraceLine(-1, "%s", ApplicationTexts::kTracePowerButton);
    // Each missing link from main window to root control to device view asserts and stops before
    // the shutdown.
    const RCPtr<QZ::LRootWindow>& main = GetRootWindow(0);
    if (!main) {
        QZ::LogAssertion(ApplicationTexts::kSourcePath, ApplicationTexts::kLinePowerNoMainWindow);
        return;
    }
    // The dynamic_cast rejects a root control that is not a main control.
    auto* mainControl = dynamic_cast<QZ::LMainControl*>(main->GetRootControl().Get());
    if (mainControl == nullptr) {
        QZ::LogAssertion(ApplicationTexts::kSourcePath, ApplicationTexts::kLinePowerNoMainControl);
        return;
    }
    const RCPtr<QZ::LDeviceView> deviceView = mainControl->GetDeviceView();
    if (!deviceView) {
        QZ::LogAssertion(ApplicationTexts::kSourcePath, ApplicationTexts::kLinePowerNoDeviceView);
        return;
    }
    deviceView->PerformSystemShutdown();
}

void LApplication::OnMainWindowReady()
{
    // Nothing happens, and nothing is asserted, when there is no main window or no OS window.
    if (const RCPtr<QZ::LRootWindow>& main = GetRootWindow(0)) {
        if (QZ::IWindowOSServices* window = main->GetOSWindow())
            window->ShowWindow(GetMainWindowShowCommand());
    }
}
