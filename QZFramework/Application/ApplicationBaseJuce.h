#pragma once
// The application frame on the toolkit.
//
// QZ::LApplicationBaseJuce implements the application object's toolkit services: main and control
// windows, cursors, message boxes, time, paths, the settings-file manager and the exit handling
// that stops the toolkit's loop. QZ::LApplicationBase<T> (T the program's application class)
// adds only what depends on T: the process-wide pointer to the application and the exit
// permission the application class supplies.
//
// QZ::RunJuceFrameworkApp<T> is the program's whole life: it builds the toolkit application
// object QZ::JuceFrameworkApp<T>, whose initialise loads the resources, makes the application
// object T, its main window and root control, and starts the idle timer; then the run loop;
// then shutdown in a fixed order. A failed start-up shows the start-up alert and ends with a failure exit code.
// The idle timer (QZ::LIdleTimer) drains every notification queue on the message thread: every
// 10 ms, every 1 ms while the last pass left notifications queued, "NID_IDLE" only on 10 ms ticks.
//
// Everything here runs on the toolkit's message thread.

#include "QZFramework/Application/FrameworkApp.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/Utilities/Graphics/GraphicsEnvironment.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace QZ {

class OSWindow;

namespace ApplicationBaseTexts {
constexpr const char* kSourcePath = "QZFramework/Application/ApplicationBaseJuce";
constexpr const char* kUnknownPathId =
    "Out of Range : Unknown Path ID. :  : QZFramework/Application/ApplicationBaseJuce : Line 483";
constexpr const char* kInvalidControlName =
    "Runtime Error : Null Pointer : Invalid Control Name :  : QZFramework/Application/ApplicationBaseJuce : Line 1253";
constexpr const char* kNullDescriptor =
    "Runtime Error : Null Pointer : Control descriptor is null :  : QZFramework/Application/ApplicationBaseJuce : Line 915";
constexpr const char* kStartupErrorText = "The application encountered problems during startup and will now close.";
constexpr const char* kStartupErrorKey = "STARTUP_ERROR";
constexpr const char* kStartupErrorCaptionKey = "STARTUP_ERROR_CAPTION";
constexpr const char* kResourceFolderName = "Resources";
// The common application-data folder on this platform (settings files live below it).
constexpr const char* kCommonDataFolder = "/var";
constexpr const char* kPathTrace = "PathID %d: %s";
// Failed-result exception lines of initialise.
constexpr int kLineResourcesNotLoaded = 205;
constexpr int kLineMainWindowNotCreated = 224;
constexpr int kLineMainControlNotCreated = 228;
constexpr int kLineStartupFailed = 241;
// Assertion lines.
constexpr int kLineApplicationStillHeld = 267;
constexpr int kLineNoApplication = 354;
constexpr int kLineCommonFolderFirst = 458;
constexpr int kLineCommonFolderSecond = 461;
constexpr int kLineUserFolderFirst = 470;
constexpr int kLineUserFolderSecond = 473;
constexpr int kLineUnknownCursor = 863;
constexpr int kLineNoToolkitApplication = 873;
constexpr int kLineModalFailed = 887;
constexpr int kLineNoActiveHost = 966;
constexpr int kLineNoHost = 969;
constexpr int kLineNoActiveRendererHost = 1037;
constexpr int kLineNoRendererHost = 1040;
constexpr int kLinePositionRefX = 1280;
constexpr int kLinePositionRefY = 1281;
constexpr int kLineSizeRefX = 1282;
constexpr int kLineSizeRefY = 1283;
constexpr int kLineNotExitRequest = 1391;
// A control rectangle outside 32 bits (the system names no line for it).
constexpr int kLineRectangleSaturated = 0;
} // namespace ApplicationBaseTexts

// The buttons and icon of a message box, as the flags choose them.
struct MessageBoxStyle
{
    enum Buttons
    {
        kOk,
        kOkCancel,
        kYesNoCancel,
    };
    Buttons buttons;
    bool questionIcon;
};
// 0x30 question icon; bit 0: OK/Cancel; else bit 1: Yes/No/Cancel; else any of 0xF: OK/Cancel;
// else OK alone. (Yes and No both answer 0: nothing in the program asks a yes/no question.)
MessageBoxStyle GetMessageBoxStyle(std::uint32_t flags);

// The folder of a path id as the application object answers it (0 the executable's folder,
// 1 its "Resources", 2 the common data folder, 3 the user's configuration folder from
// XDG_CONFIG_HOME or else the home folder, 4 home); folders 2 and 3 are made when missing (0755,
// the user's 0700). Usable before the application object exists. Throws the out-of-range
// exception for other ids.
String GetFrameworkPath(std::int32_t pathId);
// Gives path id 2 another base folder than "/var": the program on a PC keeps its common data in a
// folder of its own (set by its start-up step before the application object exists); an empty
// text gives "/var" back. The board never sets it.
void SetCommonDataFolder(const std::string& folder);

class LApplicationBaseJuce : public LFrameworkApp, private IGraphicsEnvironment
{
public:
    LApplicationBaseJuce(const RCPtr<LControlFactory>& controlFactory, const RCPtr<LStringTable>& frameworkStringTable,
                         const StringT<char, unsigned short>& commandLine);
    // Writes every changed settings file, then releases cursors and the settings manager.
    ~LApplicationBaseJuce() override;

    NotificationHandlerResultCode ReceiveNotification(
        const RCPtr<LNotificationDistributor>& from, const ConstRCPtr<LNotification>& notification) override;

    void GetTitleString(String& text) override;
    void GetApplicationName(String& text) override;
    void GetCompanyName(String& text) override;
    void GetDescriptionString(String& text) override;
    CursorHandle LoadCursor(const String& cursorName) override;
    std::int32_t GetLanguageId() override;
    std::int32_t GetDefaultFont(String& name, float& height, std::int32_t& style) override;
    void GetScreenArea(RectT<int>& area) override;
    void GetPath(String& path, std::int32_t pathId) override;
    void GetRenderer(RCPtr<LRenderer>& renderer) override;
    double GetTimeSeconds() override;
    std::uint32_t GetMillisecondCounter() override;
    std::int32_t GetLocalTime(LocalTimeRecord& time) override;
    std::int32_t IsKeyDown(std::int32_t virtualKey, bool& down) override;
    std::int32_t MessageBox(const String& text, const String& caption, std::uint32_t flags) override;
    std::int32_t RemoveRootWindow(LRootWindow* rootWindow) override;
    IIniFileManager* GetIniFileManager() override;
    using LFrameworkApp::GetIniFileManager;
    void CreateControls(RCPtr<IControl>& control, const RCPtr<LControlDescriptor>& descriptor) override;
    std::int32_t RunControlModal(const RCPtr<LControl>& control, bool closeButton) override;
    std::int32_t OpenControlWindow(const RCPtr<LControl>& control, bool closeButton, bool minimiseButton,
                                   bool maximiseButton) override;
    std::int32_t HideCursor(bool hide) override;
    std::int32_t SetCursorPosition(const PointT<int>& screenPoint) override;
    std::int32_t CreateMainWindow(std::int32_t rendererType) override;
    std::int32_t RunApplicationStartup() override;
    void RunMessageLoop() override;
    std::int32_t Shutdown() override;
    void CreateIcon(juce::Image& image) override;
    // Supplied by the application class: whether an exit request may end the program now.
    virtual bool IsExitAllowed() = 0;

    // The main OS window, null before CreateMainWindow and after it closed.
    OSWindow* GetMainWindow() const { return mMainWindow; }

protected:
    PointT<int> GetToolkitMousePosition() override;

private:
    // The window for a control behind OpenControlWindow and RunControlModal: the new root
    // window's index, or 0x80000008 (no window left behind).
    std::int32_t OpenWindowForControl(const RCPtr<LControl>& control, bool checkDescriptor, bool closeButton,
                                      bool minimiseButton, bool maximiseButton, OSWindow** window);

    // The drawing layer's environment: root window 0's renderer measures; the millisecond
    // counter above times the renderer's caches.
    RCPtr<LMeasurementRenderer> GetMeasurementRenderer() override;

    OSWindow* mMainWindow = nullptr;
    std::uint32_t mTimeBaseMilliseconds;
    double mTimeSeconds = 0.0;
    RCPtr<LIniFileManager> mIniFileManagerRCPtr;
    std::unique_ptr<juce::MouseCursor> mCurrentCursor;
    std::map<std::string, juce::MouseCursor::StandardCursorType> mCursorTable;
};

template <class T>
class LApplicationBase : public LApplicationBaseJuce
{
public:
    using LApplicationBaseJuce::LApplicationBaseJuce;

    // The application object (set by initialise, cleared by shutdown). Never destroyed itself, so
    // a failed start-up may leave the application referenced until the process exits.
    static RCPtr<LApplicationBase<T>>& sApplication()
    {
        static auto* application = new RCPtr<LApplicationBase<T>>();
        return *application;
    }
};

// The notification pump: one toolkit timer on the message thread.
class LIdleTimer : public juce::Timer
{
public:
    static constexpr std::int32_t kIdlePeriod = 10;
    static constexpr std::int32_t kBacklogPeriod = 1;

    // application: the application object the ticks drain for, asked at every tick (null: the
    // tick does nothing).
    explicit LIdleTimer(std::function<LFrameworkApp*()> application);
    ~LIdleTimer() override;

    // One tick: drains the queues unless the exit was requested ("NID_IDLE" only when the
    // current period is 10 ms) and restarts the timer only when the period changes.
    void timerCallback() override;
    std::int32_t GetPeriod() const { return mPeriod; }

private:
    std::function<LFrameworkApp*()> mApplication;
    std::int32_t mPeriod = kIdlePeriod;
};

template <class T>
class IdleTimer : public LIdleTimer
{
public:
    IdleTimer()
        : LIdleTimer([] { return static_cast<LFrameworkApp*>(LApplicationBase<T>::sApplication().Get()); })
    {
    }
};

// The toolkit application object: the part that does not depend on the application class.
class LJuceFrameworkAppBase : public juce::JUCEApplication, public virtual LRefCountedObject
{
public:
    LJuceFrameworkAppBase();
    ~LJuceFrameworkAppBase() override;

    // The toolkit application object while the program runs (the run function sets it right
    // after construction and clears it at the end).
    static RCPtr<LJuceFrameworkAppBase>& sInstance();

    const juce::String getApplicationName() override { return {}; }
    const juce::String getApplicationVersion() override { return {}; }
    // One program at a time: the toolkit's single-instance lock applies.
    bool moreThanOneInstanceAllowed() override { return false; }
    void anotherInstanceStarted(const juce::String&) override {}

    // Start-up; throws on any failure (the run function shows the start-up alert).
    void initialise(const juce::String& commandLine) override;
    void shutdown() override;

    const RCPtr<LStringTable>& GetFrameworkStringTable() const { return mFrameworkStringTableRCPtr; }
    LIdleTimer& GetIdleTimer() { return *mIdleTimer; }

protected:
    // Makes the application object T and stores it where LApplicationBase<T>::sApplication
    // finds it.
    virtual RCPtr<LApplicationBaseJuce> CreateApplication(const RCPtr<LControlFactory>& factory,
                                                          const RCPtr<LStringTable>& frameworkStrings,
                                                          const StringT<char, unsigned short>& commandLine) = 0;
    virtual RCPtr<LApplicationBaseJuce> GetApplication() = 0;
    virtual void ClearApplication() = 0;

    RCPtr<LControlFactory> mControlFactoryRCPtr;
    RCPtr<LStringTable> mFrameworkStringTableRCPtr;
    std::unique_ptr<LIdleTimer> mIdleTimer;
};

template <class T>
class JuceFrameworkApp : public LJuceFrameworkAppBase
{
public:
    JuceFrameworkApp() { mIdleTimer = std::make_unique<IdleTimer<T>>(); }

protected:
    RCPtr<LApplicationBaseJuce> CreateApplication(const RCPtr<LControlFactory>& factory,
                                                  const RCPtr<LStringTable>& frameworkStrings,
                                                  const StringT<char, unsigned short>& commandLine) override
    {
        LApplicationBase<T>::sApplication() = RCPtr<LApplicationBase<T>>(new T(factory, frameworkStrings, commandLine));
        return RCPtr<LApplicationBaseJuce>(LApplicationBase<T>::sApplication());
    }
    RCPtr<LApplicationBaseJuce> GetApplication() override
    {
        return RCPtr<LApplicationBaseJuce>(LApplicationBase<T>::sApplication());
    }
    void ClearApplication() override { LApplicationBase<T>::sApplication() = RCPtr<LApplicationBase<T>>(); }
};

// The process exit code after a failed start-up (the start-up alert was shown), so that whoever
// started the program can tell it from a normal end (0).
constexpr std::int32_t kStartupFailedExitCode = 1;

// The run function's body: makes the toolkit application object with create, starts it, runs the
// application and shuts down. Returns 0 after a normal end (a second start that the toolkit's
// single-instance check ends included), kStartupFailedExitCode after a failed start-up.
std::int32_t RunFrameworkApplication(juce::JUCEApplicationBase* (*create)());

template <class T>
std::int32_t RunJuceFrameworkApp(int /*argumentCount*/, char** /*arguments*/)
{
    // The process arguments are not handed to the toolkit: the command line stays empty.
    return RunFrameworkApplication([]() -> juce::JUCEApplicationBase* { return new JuceFrameworkApp<T>(); });
}

} // namespace QZ
