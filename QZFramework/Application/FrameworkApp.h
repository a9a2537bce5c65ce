#pragma once
// QZ::LFrameworkApp: the framework's application object, one per process. It owns the root
// windows (index 0 is the main window's), the control factory with the skins and string tables,
// the default font, the global hot keys and the clipboard service, and it is the one place where
// queued notifications are delivered (ProcessNotifications, driven by the idle timer). It answers
// the exit request "NID_APP_EXIT_REQ", registers the framework's control classes at start-up and
// selects skins.
//
// The services that need the toolkit (windows, cursors, message boxes, time, paths, settings
// files) are pure here: QZ::LApplicationBase<T> (ApplicationBaseJuce.h) implements them on the
// toolkit, tests use tests/support/TestApplication.h. OS windows, root windows, controls and
// services reach the object through sFrameworkApp.
//
// Message thread only; other threads reach the application by posting notifications to its
// centers.

#include "QZFramework/ControlBase/WindowOSServices.h"
#include "QZFramework/Notification/NotificationClient.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/ObjectBase/Result.h"
#include "QZFramework/System/IniFileManager.h"
#include "QZFramework/Utilities/Graphics/CTTypes.h"
#include "QZFramework/Utilities/Storage/RCPtrArray.h"
#include "QZFramework/Utilities/Storage/StringT.h"

#include <chrono>
#include <cstdint>
#include <memory>

namespace juce {
class Image;
} // namespace juce

namespace QZ {

class IControl;
class IRootWindowApplication;
class IWindowOSServices;
class LClipboard;
class LControl;
class LControlDescriptor;
class LControlFactory;
class LFont;
class LGlobalHotKeyManager;
class LNotificationCenter;
class LRenderer;
class LRootWindow;
class LStatusBar;
class LStringTable;

// The local time as GetLocalTime gives it.
struct LocalTimeRecord
{
    std::int32_t year = 0;
    std::int32_t month = 0;     // 0 to 11
    std::int32_t dayOfWeek = 0; // 0 Sunday
    std::int32_t day = 0;       // day of the month
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    std::int32_t second = 0;
    std::int32_t millisecond = 0;
};

namespace FrameworkAppTexts {
constexpr const char* kSourcePath = "QZFramework/Application/FrameworkApp";
constexpr const char* kExitRequestId = "NID_APP_EXIT_REQ";
constexpr const char* kGlobalHotKeyPrefix = "GHK";
constexpr const char* kSkinIndexKey = "CurrentSkinIndex";
constexpr const char* kLoadingSkinText = "Loading Skin...";
constexpr const char* kErrorCaption = "Error";
// Assertion lines.
constexpr int kLineMissingString = 181;        // GetString: the key is not in the application table
constexpr int kLineNoRendererWindow = 207;     // GetRenderer without root windows
constexpr int kLineSkinIndexUnreadable = 221;  // GetCurrentSkinIndex: the settings file did not answer
constexpr int kLineNoDefaultFont = 234;        // LoadSkin: no default font (thrown)
constexpr int kLineApplySkinFailed = 251;      // LoadSkin: a root control refused the skin
constexpr int kLineSkinIndexNotStored = 263;   // LoadSkin: the index could not be written
constexpr int kLineClosingSecondaryWindow = 283; // exit request: a secondary root window is closed
constexpr int kLineBadStatusMode = 431;        // SetStatusText: a mode other than 0 and 1
constexpr int kLineBadResetStatusMode = 456;   // ResetStatusText: a mode other than 0 and 1
// How long a shutdown waits for deliveries on other threads to give back what they hold.
constexpr std::chrono::seconds kSettleDeliveriesLimit { 2 };
} // namespace FrameworkAppTexts

class LFrameworkApp : public LNotificationClient
{
public:
    // Sets sFrameworkApp; makes the global hot-key manager (its commands are queued in the
    // "application" center) and the clipboard service.
    LFrameworkApp(const RCPtr<LControlFactory>& controlFactory, const RCPtr<LStringTable>& frameworkStringTable,
                  const StringT<char, unsigned short>& commandLine);
    ~LFrameworkApp() override;

    // The one application object; null before it is made and after it is gone.
    static LFrameworkApp* sFrameworkApp;

    // The exit request "NID_APP_EXIT_REQ": sets the exit flag and asks every root window but
    // root window 0 to close (outside any lock). 0 for every other notification.
    NotificationHandlerResultCode ReceiveNotification(
        const RCPtr<LNotificationDistributor>& from, const ConstRCPtr<LNotification>& notification) override;

    // --- operations in slot order (after the notification client's) ---

    virtual std::int32_t ProcessCommandLine(const StringT<char, unsigned short>& commandLine);
    virtual std::int32_t ProcessCommandLineAfterStartup(const StringT<char, unsigned short>& commandLine);
    // Kept for applications; nothing in the framework calls it. 0.
    virtual std::int32_t ExtraHook();
    // The run loop: first paint, one drain, the toolkit's message loop with a catch-all (an
    // exception is shown and turned into an exit request), one last drain; its result.
    virtual std::int32_t Run();
    virtual bool IsExitRequested() const;
    virtual void GetTitleString(String& text) = 0;
    // The application name settings files are opened with.
    virtual void GetApplicationName(String& text) = 0;
    virtual void GetCompanyName(String& text) = 0;
    virtual void GetVersionString(String& text) = 0;
    virtual void GetDescriptionString(String& text) = 0;
    // The name of the skin's control that the main window shows.
    virtual void GetMainControlName(String& text) = 0;
    // The cursor of a "UI_CURSOR_..." name (CursorNames.h); unknown names give the arrow.
    virtual CursorHandle LoadCursor(const String& cursorName) = 0;
    // Always an empty pointer: this program has no status bar.
    virtual void GetStatusBar(RCPtr<LStatusBar>& statusBar);
    virtual std::int32_t GetLanguageId() = 0;
    // Typeface name, height and style bits (1 bold, 2 italic, 4 underlined); 0 or negative.
    virtual std::int32_t GetDefaultFont(String& name, float& height, std::int32_t& style) = 0;
    // The main display's area (x, y, width, height).
    virtual void GetScreenArea(RectT<int>& area) = 0;
    // Folder of id 0 the executable's, 1 its "Resources", 2 common data, 3 the user's
    // configuration, 4 home. Throws an out-of-range exception for other ids.
    virtual void GetPath(String& path, std::int32_t pathId) = 0;
    // The renderer of root window 0 (empty, asserted, without root windows).
    virtual void GetRenderer(RCPtr<LRenderer>& renderer) = 0;
    // The "CurrentSkinIndex" of the user settings file, 0 without one.
    virtual std::int32_t GetCurrentSkinIndex();
    // Selects the skin, makes the default font and re-applies the skin to every root window
    // under a wait cursor; stores the index in the user settings file. 0; throws the failed-result
    // exception when there is no default font.
    virtual std::int32_t LoadSkin(std::int32_t skinIndex);
    // Seconds since construction, accumulated from the millisecond counter (wrap-safe).
    virtual double GetTimeSeconds() = 0;
    // The toolkit's monotonic 32-bit millisecond counter.
    virtual std::uint32_t GetMillisecondCounter() = 0;
    virtual std::int32_t GetLocalTime(LocalTimeRecord& time) = 0;
    // Whether the virtual key (1 left, 2 right, 4 middle button, ... as the key codes name them)
    // is held now; 0.
    virtual std::int32_t IsKeyDown(std::int32_t virtualKey, bool& down) = 0;
    // A modal box. Flags: 0x30 question icon; bit 1: OK/Cancel; else bit 2: Yes/No/Cancel; else
    // any of 0xF: OK/Cancel; else OK. 0 for OK, Yes and No alike, -1 for Cancel.
    virtual std::int32_t MessageBox(const String& text, const String& caption, std::uint32_t flags) = 0;
    // The root window's index (appended when new).
    virtual std::int32_t AddRootWindow(LRootWindow* rootWindow);
    // Its former index, or a negative result when it is not in the list.
    virtual std::int32_t RemoveRootWindow(LRootWindow* rootWindow);
    virtual IIniFileManager* GetIniFileManager() = 0;
    virtual const IIniFileManager* GetIniFileManager() const;
    // The handle of settings file index (1 the user's), null when there is none.
    virtual IniFileHandle GetIniFile(std::int32_t index) = 0;
    // The control of the descriptor, created with no parent.
    virtual void CreateControls(RCPtr<IControl>& control, const RCPtr<LControlDescriptor>& descriptor) = 0;
    // Shows the control in a new modal window; the modal loop's result, or 0x80000008.
    virtual std::int32_t RunControlModal(const RCPtr<LControl>& control, bool closeButton) = 0;
    // Shows the control (which needs a descriptor) in a new window; the new root window's index,
    // or 0x80000008.
    virtual std::int32_t OpenControlWindow(const RCPtr<LControl>& control, bool closeButton, bool minimiseButton,
                                           bool maximiseButton) = 0;
    virtual std::int32_t HideCursor(bool hide) = 0;
    virtual std::int32_t SetCursorPosition(const PointT<int>& screenPoint) = 0;
    // The pointer in screen coordinates, from the active root window or the toolkit.
    virtual void GetCursorPos(PointT<int>& screenPoint);
    // Buttons held (1 left, 2 middle, 4 right), from the active root window or the key state.
    virtual std::int32_t GetMouseButtonState();
    // Drains every notification center, then every root window's pump from the last to the
    // first; true when anything is still queued. idle: each queue delivers "NID_IDLE" after.
    virtual bool ProcessNotifications(bool idle);
    virtual std::int32_t GetRendererType() = 0;
    // The unit's power key, from the main OS window; nothing here.
    virtual void OnPowerButtonPressed();
    // Makes the main OS window with its renderer and root window; its result.
    virtual std::int32_t CreateMainWindow(std::int32_t rendererType) = 0;
    // The framework's start-up: notification recycling, the control classes, the global hot
    // keys, the clipboard's handlers, the stored skin. 0, or 0x80000008 after a box showing the
    // exception that stopped it.
    virtual std::int32_t RunApplicationStartup();
    virtual void OnMainWindowReady();
    // The toolkit's dispatch loop; returns when the toolkit is told to quit.
    virtual void RunMessageLoop() = 0;
    // Releases the main window, the control factory, the global hot keys and the clipboard. 0.
    virtual std::int32_t Shutdown();
    // The window icon.
    virtual void CreateIcon(juce::Image& image) = 0;

    // --- non-virtual services ---

    // The root window of the index; a shared empty pointer for an index outside the list.
    const RCPtr<LRootWindow>& GetRootWindow(std::int32_t index) const;
    std::int32_t GetRootWindowCount() const;
    // The last root window whose OS window is the active window; empty when none.
    RCPtr<LRootWindow> GetActiveRootWindow() const;
    // The center "application", made on first use.
    static RCPtr<LNotificationCenter> GetApplicationNotificationCenter();
    // Without root window 0 or status bar (always in this program): 0x80000008.
    std::int32_t SetStatusText(const String& text, std::int32_t mode);
    std::int32_t ResetStatusText(std::int32_t mode);
    void GetStatusText(String& text);
    // The text of the key in the application string table; empty text (asserted) when missing.
    String GetString(const String& key) const;

    const RCPtr<LControlFactory>& GetControlFactory() const { return mControlFactoryRCPtr; }
    const StringT<char, unsigned short>& GetCommandLine() const { return mCommandLine; }
    const RCPtr<LStringTable>& GetFrameworkStringTable() const { return mFrameworkStringTableRCPtr; }
    const RCPtr<LStringTable>& GetApplicationStringTable() const { return mStringTableRCPtr; }
    // The default font LoadSkin made; empty before the first skin.
    const RCPtr<LFont>& GetDefaultFontObject() const { return mDefaultFontRCPtr; }
    const RCPtr<LGlobalHotKeyManager>& GetGlobalHotKeyManager() const { return mGlobalHotKeyManagerRCPtr; }
    const RCPtr<LClipboard>& GetClipboard() const { return mClipboardRCPtr; }

protected:
    // The framework's exit handling, behind ReceiveNotification (the application base's override
    // calls it after its own checks).
    NotificationHandlerResultCode HandleExitRequest(const ConstRCPtr<LNotification>& notification);
    // The id's text ("" with an assertion for an id not in the table); the name lock is held only
    // while the text is copied.
    static String GetNotificationIdText(const ConstRCPtr<LNotification>& notification);
    // Registers the framework's control classes with the factory, in the order of the class
    // table (FrameworkControls.cpp). Throws the failed-result exception on a refused class.
    void RegisterFrameworkControls();
    // For Shutdown, once the windows are gone and before the services go: runs the last releases
    // that deliveries on other threads hand over until none is under way (at most
    // kSettleDeliveriesLimit), so that every page let go of has gone on this thread.
    void SettleDeliveries();
    // For Shutdown: releases the control factory, the global hot keys and the clipboard.
    void ReleaseServices();
    // LoadSkin's window step: every root window's tree takes the current skin under a wait cursor.
    void ApplySkinToRootWindows();
    // The toolkit's main mouse position in screen coordinates, asked when no root window is
    // active (the application base asks the toolkit; the framework alone knows none: 0, 0).
    virtual PointT<int> GetToolkitMousePosition();

    RCPtr<LControlFactory> mControlFactoryRCPtr;
    StringT<char, unsigned short> mCommandLine;
    // What root windows ask of the application (installed while this object lives).
    std::unique_ptr<IRootWindowApplication> mRootWindowServices;
    RCPtrArray<LRootWindow, 1u, 0u> mRootWindows;
    RCPtr<LStringTable> mFrameworkStringTableRCPtr;
    RCPtr<LStringTable> mStringTableRCPtr;
    bool mExitRequested;
    RCPtr<LFont> mDefaultFontRCPtr;
    RCPtr<LGlobalHotKeyManager> mGlobalHotKeyManagerRCPtr;
    RCPtr<LClipboard> mClipboardRCPtr;
};

} // namespace QZ
