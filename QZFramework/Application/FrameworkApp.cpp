// The framework application object: construction and teardown, the exit request, the notification
// pump, the root-window list, skins and the status-text services.

#include "QZFramework/Application/FrameworkApp.h"

#include "QZFramework/Application/ClipBoard.h"
#include "QZFramework/Application/CursorNames.h"
#include "QZFramework/Application/HotKeyManager.h"
#include "QZFramework/ControlBase/ControlFactory.h"
#include "QZFramework/ControlBase/StringTable.h"
#include "QZFramework/Notification/Notification.h"
#include "QZFramework/Notification/NotificationCenter.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/Exception.h"
#include "QZFramework/ObjectBase/MessageThreadRelease.h"
#include "QZFramework/Utilities/Graphics/Font.h"
#include "QZFramework/Utilities/Threading/Mutex.h"

#include "QZFramework/ControlBase/RootWindow.h"

#include "QZFramework/Controls/StatusBar.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace QZ {

// The application's root windows.
template class RCPtrArray<LRootWindow, 1u, 0u>;

// Set by the constructor and cleared by the destructor only while it still points at that object.
LFrameworkApp* LFrameworkApp::sFrameworkApp = nullptr;

namespace {

// The application as every root window asks it.
class RootWindowServices : public IRootWindowApplication
{
public:
    // Holds only a reference: the application's destructor uninstalls this object from LRootWindow
    // before the application is gone.
    explicit RootWindowServices(LFrameworkApp& app)
        : mApp(app)
    {
    }
    std::uint32_t GetMillisecondCounter() override { return mApp.GetMillisecondCounter(); }
    double GetTimeSeconds() override { return mApp.GetTimeSeconds(); }
    PointT<int> GetCursorPos() override
    {
        PointT<int> point;
        mApp.GetCursorPos(point);
        return point;
    }
    std::uint32_t GetMouseButtonState() override { return static_cast<std::uint32_t>(mApp.GetMouseButtonState()); }
    bool IsKeyDown(std::int32_t virtualKey) override
    {
        // Starts as "up", so a call that leaves it unwritten reads as not held; IsKeyDown's result
        // code is ignored.
        bool down = false;
        mApp.IsKeyDown(virtualKey, down);
        return down;
    }
    CursorHandle LoadCursor(const String& id) override { return mApp.LoadCursor(id); }
    std::int32_t GetRootWindowCount() override { return mApp.GetRootWindowCount(); }
    // A raw pointer; no reference is taken, so it stays valid only while the application's list
    // holds the window.
    LRootWindow* GetRootWindow(std::int32_t index) override { return mApp.GetRootWindow(index).Get(); }
    QZRESULT ProcessGlobalHotKey(const RCPtr<LKeyParam>& key) override
    {
        const RCPtr<LGlobalHotKeyManager>& manager = mApp.GetGlobalHotKeyManager();
        // Gives 1 without asking when the manager or the key is empty; otherwise gives the
        // manager's result for the key's code.
        return manager && key ? manager->ProcessKey(key->mKey) : 1;
    }
    RectT<double> GetScreenArea() override
    {
        RectT<int> area;
        mApp.GetScreenArea(area);
        // The integer area is widened field by field; no scaling happens.
        return RectT<double>(area.x, area.y, area.width, area.height);
    }
    // Window layouts refer to no named control outside their own tree: the origin.
    PointT<double> GetReferencePoint() override { return PointT<double>(); }

private:
    LFrameworkApp& mApp;
};

// Allocated once and never destroyed, so the reference GetRootWindow returns for a bad index stays
// valid even during static teardown; every out-of-range lookup shares it.
const RCPtr<LRootWindow>& EmptyRootWindow()
{
    static const RCPtr<LRootWindow>* empty = new RCPtr<LRootWindow>();
    return *empty;
}

} // namespace

LFrameworkApp::LFrameworkApp(const RCPtr<LControlFactory>& controlFactory,
                             const RCPtr<LStringTable>& frameworkStringTable,
                             const StringT<char, unsigned short>& commandLine)
    : mControlFactoryRCPtr(controlFactory)
    , mCommandLine(commandLine)
    , mFrameworkStringTableRCPtr(frameworkStringTable)
    , mStringTableRCPtr(controlFactory ? controlFactory->GetApplicationStringTable() : RCPtr<LStringTable>())
    , mExitRequested(false)
{
    // Published before the services below are made, so sFrameworkApp is already set while they are
    // created.
    sFrameworkApp = this;
    // From the first page made, the last release of one that a delivery on another thread gives
    // back runs on this thread: the hand-over opens here.
    MessageThreadRelease::RunHanded();
    mRootWindowServices = std::make_unique<RootWindowServices>(*this);
    LRootWindow::SetApplication(mRootWindowServices.get());
    // What the application's global hot keys send is queued in the "application" center.
    const RCPtr<LNotificationCenter> center = GetApplicationNotificationCenter();
    // Stays empty when there is no center manager or center; the hot-key manager is made with that
    // empty target anyway.
    RCPtr<LNotificationReceiver> target;
    if (center)
        target = RCPtr<LNotificationReceiver>(center->GetPostingReceiver());
    mGlobalHotKeyManagerRCPtr = RCPtr<LGlobalHotKeyManager>(new LGlobalHotKeyManager(target));
    LClipboard::Create(mClipboardRCPtr);
}

LFrameworkApp::~LFrameworkApp()
{
    // For a frame that was never shut down: what delivery threads handed over runs now.
    MessageThreadRelease::Close();
    // Teardown runs in reverse: handed-over releases first, then this client's registrations, the
    // center manager and recycling; the window services and sFrameworkApp are cleared only if they
    // are still this object's.
    UnregisterAll();
    LNotificationCenterManager::ReleaseInstance();
    LNotification::SetRecyclingEnabled(false);
    if (LRootWindow::GetApplication() == mRootWindowServices.get())
        LRootWindow::SetApplication(nullptr);
    if (sFrameworkApp == this)
        sFrameworkApp = nullptr;
}

String LFrameworkApp::GetNotificationIdText(const ConstRCPtr<LNotification>& notification)
{
    // A null notification gives empty text without taking the lock.
    if (!notification)
        return String();
    // The name lock is held only while the text is copied, never while windows are closed.
    ScopedMutexLock lock(&GetNotificationMutex());
    return GetNotificationIdString(notification->GetId());
}

NotificationHandlerResultCode LFrameworkApp::ReceiveNotification(const RCPtr<LNotificationDistributor>&,
                                                                 const ConstRCPtr<LNotification>& notification)
{
    return HandleExitRequest(notification);
}

NotificationHandlerResultCode LFrameworkApp::HandleExitRequest(const ConstRCPtr<LNotification>& notification)
{
    const String id = GetNotificationIdText(notification);
    // Any other id returns 0 without touching the exit flag or the windows.
    if (std::strcmp(id.GetCString(), FrameworkAppTexts::kExitRequestId) != 0)
        return 0;
    mExitRequested = true;
    // Root window 0 is never asked to close. Walking down means a window that leaves the list
    // during RequestClose shifts only indices already visited; with 3 windows, 2 then 1 are asked.
    // Each is held by a local pointer while asked.
    for (std::int32_t index = GetRootWindowCount() - 1; index >= 1; --index) {
        LogAssertion(FrameworkAppTexts::kSourcePath, FrameworkAppTexts::kLineClosingSecondaryWindow);
        const RCPtr<LRootWindow> rootWindow = GetRootWindow(index);
        if (rootWindow)
            rootWindow->RequestClose(0);
    }
    return 0;
}

std::int32_t LFrameworkApp::ProcessCommandLine(const StringT<char, unsigned short>&)
{
    return 0;
}

std::int32_t LFrameworkApp::ProcessCommandLineAfterStartup(const StringT<char, unsigned short>&)
{
    return 0;
}

std::int32_t LFrameworkApp::ExtraHook()
{
    return 0;
}

std::int32_t LFrameworkApp::Run()
{
    // The main window is invalidated both in the framework and in its OS window before
    // OnMainWindowReady and the first drain.
    if (const RCPtr<LRootWindow> main = GetRootWindow(0)) {
        main->InvalidateWindow();
        if (IWindowOSServices* services = main->GetOSWindow())
            services->Invalidate();
    }
    OnMainWindowReady();
    ProcessNotifications(true);
    try {
        RunMessageLoop();
    } catch (...) {
        String text("Unknown Exception");
        try {
            // Rethrowing inside a nested try picks the most specific text: the framework's
            // ExceptionBase first, then std::exception; anything else keeps "Unknown Exception".
            throw;
        } catch (const ExceptionBase& e) {
            text = String(e.What());
        } catch (const std::exception& e) {
            text = String(e.what());
        } catch (...) {
        }
        MessageBox(text, String("Exception"), 16);
        // The exit request is posted, not handled directly, so the final drain below delivers it
        // to this object's ReceiveNotification.
        LNotificationClient::PostNotification(FrameworkAppTexts::kExitRequestId, RCPtr<LRefCountedObject>(),
                                              GetApplicationCenterName());
    }
    // 1 when anything is still queued after the last drain, else 0.
    return ProcessNotifications(true) ? 1 : 0;
}

bool LFrameworkApp::IsExitRequested() const
{
    return mExitRequested;
}

void LFrameworkApp::GetStatusBar(RCPtr<LStatusBar>& statusBar)
{
    // The program has no status bar.
    statusBar = RCPtr<LStatusBar>();
}

std::int32_t LFrameworkApp::GetCurrentSkinIndex()
{
    IniFileHandle handle = GetIniFile(1);
    // No user settings file means skin 0.
    if (handle == nullptr)
        return 0;
    std::int32_t value = 0;
    if (GetIniFileManager()->GetInt(handle, String(FrameworkAppTexts::kSkinIndexKey), 0, value) < 0) {
        LogAssertion(FrameworkAppTexts::kSourcePath, FrameworkAppTexts::kLineSkinIndexUnreadable);
        return 0;
    }
    // Returned as stored, without range checks; RunApplicationStartup clamps it to the skin count.
    return value;
}

std::int32_t LFrameworkApp::LoadSkin(std::int32_t skinIndex)
{
    String fontName;
    float fontHeight = 0.0f;
    std::int32_t fontStyle = 0;
    // The default font is required even when the factory's skin font will override it, so a
    // failure throws before any skin is selected.
    ThrowIfFailed(GetDefaultFont(fontName, fontHeight, fontStyle), FrameworkAppTexts::kSourcePath,
                  FrameworkAppTexts::kLineNoDefaultFont);
    if (mControlFactoryRCPtr) {
        mControlFactoryRCPtr->SetCurrentSkinIndex(skinIndex);
        mControlFactoryRCPtr->GetCurrentSkinFont(fontName, fontHeight, fontStyle);
    }
    // Note the LFont constructor takes style before height, unlike GetDefaultFont's order.
    mDefaultFontRCPtr = RCPtr<LFont>(new LFont(fontName, fontStyle, fontHeight));
    ApplySkinToRootWindows();
    // Storing the index comes last and a failed write is only logged, so LoadSkin gives 0
    // regardless.
    if (IniFileHandle handle = GetIniFile(1)) {
        if (GetIniFileManager()->SetInt(handle, String(FrameworkAppTexts::kSkinIndexKey), skinIndex) < 0)
            LogAssertion(FrameworkAppTexts::kSourcePath, FrameworkAppTexts::kLineSkinIndexNotStored);
    }
    return 0;
}

void LFrameworkApp::ApplySkinToRootWindows()
{
    // The count is re-read on each pass. Each window gets its own WaitCursor, destroyed at the end
    // of the pass, so the cursor is restored between windows.
    for (std::int32_t index = 0; index < GetRootWindowCount(); ++index) {
        const RCPtr<LRootWindow> rootWindow = GetRootWindow(index);
        if (!rootWindow)
            continue;
        const WaitCursor wait{String(FrameworkAppTexts::kLoadingSkinText)};
        IWindowOSServices* window = rootWindow->GetOSWindow();
        const bool active = window != nullptr && window->IsActiveWindow();
        // Only the active window gives up focus and hover before its tree is re-skinned, and only
        // it gets focus back afterwards.
        if (active)
            rootWindow->ReleaseFocusAndHover();
        if (mControlFactoryRCPtr
            && mControlFactoryRCPtr->ApplyDescriptorTo(RCPtr<IControl>(rootWindow->GetRootControl())) < 0)
            LogAssertion(FrameworkAppTexts::kSourcePath, FrameworkAppTexts::kLineApplySkinFailed);
        // Invalidated even when applying the skin failed.
        rootWindow->InvalidateWindow();
        if (active)
            rootWindow->RestoreFocus();
    }
}

std::int32_t LFrameworkApp::AddRootWindow(LRootWindow* rootWindow)
{
    if (rootWindow == nullptr)
        return kResultInvalidArgument;
    // Adding a window already in the list returns its index and appends nothing; new windows go to
    // the end, so the first one added is index 0.
    for (std::uint32_t i = 0; i < mRootWindows.GetCount(); ++i)
        if (mRootWindows.GetAt(i).Get() == rootWindow)
            return static_cast<std::int32_t>(i);
    mRootWindows.Append(RCPtr<LRootWindow>(rootWindow));
    return static_cast<std::int32_t>(mRootWindows.GetCount() - 1);
}

std::int32_t LFrameworkApp::RemoveRootWindow(LRootWindow* rootWindow)
{
    for (std::uint32_t i = 0; i < mRootWindows.GetCount(); ++i) {
        if (mRootWindows.GetAt(i).Get() == rootWindow) {
            RCPtr<LRootWindow> removed;
            // The list's reference moves into the local pointer and is released at return, which
            // may be the window's last release; later windows move down one index.
            mRootWindows.RemoveAt(i, removed);
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

const IIniFileManager* LFrameworkApp::GetIniFileManager() const
{
    // The const overload forwards to the non-const pure virtual.
    return const_cast<LFrameworkApp*>(this)->GetIniFileManager();
}

void LFrameworkApp::GetCursorPos(PointT<int>& screenPoint)
{
    screenPoint = PointT<int>();
    if (const RCPtr<LRootWindow> active = GetActiveRootWindow()) {
        const PointT<int> local = active->GetMousePosition();
        // GetActiveRootWindow only returns windows whose OS window exists, so GetOSWindow is not
        // null here.
        screenPoint = active->GetOSWindow()->ClientToScreen(local);
        return;
    }
    screenPoint = GetToolkitMousePosition();
}

std::int32_t LFrameworkApp::GetMouseButtonState()
{
    if (const RCPtr<LRootWindow> active = GetActiveRootWindow())
        return active->GetMouseButtonState();
    // Virtual keys 1, 4 and 2 are the left, middle and right buttons.
    static constexpr std::int32_t kButtons[][2] = {{1, 1}, {4, 2}, {2, 4}};
    std::int32_t mask = 0;
    for (const auto& button : kButtons) {
        bool down = false;
        IsKeyDown(button[0], down);
        if (down)
            mask |= button[1];
    }
    return mask;
}

bool LFrameworkApp::ProcessNotifications(bool idle)
{
    // The last releases of pages and other objects that deliveries on other threads gave back.
    MessageThreadRelease::RunHanded();
    bool queued = false;
    if (const RCPtr<LNotificationCenterManager> manager = LNotificationCenterManager::GetInstance())
        queued = manager->DeliverAll(idle) != 0;
    for (std::int32_t index = GetRootWindowCount() - 1; index >= 0; --index) {
        // A pump may close windows: hold this one while it runs and re-check the index.
        if (index >= GetRootWindowCount())
            continue;
        const RCPtr<LRootWindow> rootWindow = GetRootWindow(index);
        if (rootWindow && rootWindow->ProcessNotifications(idle))
            queued = true;
    }
    return queued;
}

PointT<int> LFrameworkApp::GetToolkitMousePosition()
{
    return PointT<int>();
}

void LFrameworkApp::OnPowerButtonPressed()
{
}

std::int32_t LFrameworkApp::RunApplicationStartup()
{
    try {
        LNotification::SetRecyclingEnabled(true);
        RegisterFrameworkControls();
        if (mGlobalHotKeyManagerRCPtr)
            mGlobalHotKeyManagerRCPtr->GetTable().LoadHotKeys(mStringTableRCPtr, FrameworkAppTexts::kGlobalHotKeyPrefix);
        if (mClipboardRCPtr)
            mClipboardRCPtr->RegisterHandlers();
        // Clamped into 0 to skinCount-1: 3 skins and a stored 5 give 2, a stored -1 gives 0, and
        // no skins (count 0) give min(-1, x), then 0.
        const std::int32_t skinCount = mControlFactoryRCPtr ? static_cast<std::int32_t>(mControlFactoryRCPtr->GetSkins().GetCount()) : 0;
        LoadSkin(std::max(0, std::min(skinCount - 1, GetCurrentSkinIndex())));
    } catch (const std::exception& e) {
        MessageBox(String(e.what()), String(FrameworkAppTexts::kErrorCaption), 16);
        return kResultFailed;
    }
    return 0;
}

void LFrameworkApp::OnMainWindowReady()
{
}

std::int32_t LFrameworkApp::Shutdown()
{
    // Settling must come before ReleaseServices closes the hand-over.
    SettleDeliveries();
    ReleaseServices();
    return 0;
}

void LFrameworkApp::SettleDeliveries()
{
    // Deliveries on other threads go on until their owners stop them, after this frame: a page
    // let go of meanwhile would have its last release on their thread once the hand-over closes.
    MessageThreadRelease::Settle(FrameworkAppTexts::kSettleDeliveriesLimit);
}

void LFrameworkApp::ReleaseServices()
{
    // The pages are gone and settled: from now on last releases run where they are given back.
    MessageThreadRelease::Close();
    // The hand-over is closed before the factory, hot keys and clipboard go; the clipboard's
    // handlers are unregistered before it is dropped.
    mControlFactoryRCPtr = RCPtr<LControlFactory>();
    mGlobalHotKeyManagerRCPtr = RCPtr<LGlobalHotKeyManager>();
    if (mClipboardRCPtr)
        mClipboardRCPtr->UnregisterAll();
    mClipboardRCPtr = RCPtr<LClipboard>();
}

const RCPtr<LRootWindow>& LFrameworkApp::GetRootWindow(std::int32_t index) const
{
    // A negative index turns into a huge unsigned value, so -1 also gets the shared empty pointer.
    if (static_cast<std::uint32_t>(index) >= mRootWindows.GetCount())
        return EmptyRootWindow();
    return mRootWindows.GetAt(static_cast<std::uint32_t>(index));
}

std::int32_t LFrameworkApp::GetRootWindowCount() const
{
    return static_cast<std::int32_t>(mRootWindows.GetCount());
}

RCPtr<LRootWindow> LFrameworkApp::GetActiveRootWindow() const
{
    // Searching from the end makes the most recently added active window win; a copy is returned,
    // so the caller holds its own reference.
    for (std::int32_t index = GetRootWindowCount() - 1; index >= 0; --index) {
        const RCPtr<LRootWindow>& rootWindow = GetRootWindow(index);
        IWindowOSServices* services = rootWindow ? rootWindow->GetOSWindow() : nullptr;
        if (services != nullptr && services->IsActiveWindow())
            return rootWindow;
    }
    return RCPtr<LRootWindow>();
}

RCPtr<LNotificationCenter> LFrameworkApp::GetApplicationNotificationCenter()
{
    const RCPtr<LNotificationCenterManager> manager = LNotificationCenterManager::GetInstance();
    // Empty when the center manager has no instance.
    return manager ? manager->GetCenter(GetApplicationCenterName()) : RCPtr<LNotificationCenter>();
}

std::int32_t LFrameworkApp::SetStatusText(const String&, std::int32_t mode)
{
    // A bad mode is only logged; every mode gets the same failed result.
    if (mode != 0 && mode != 1)
        LogAssertion(FrameworkAppTexts::kSourcePath, FrameworkAppTexts::kLineBadStatusMode);
    // The program has no status bar (GetStatusBar gives none), so the text has nowhere to go.
    return kResultFailed;
}

std::int32_t LFrameworkApp::ResetStatusText(std::int32_t mode)
{
    if (mode != 0 && mode != 1)
        LogAssertion(FrameworkAppTexts::kSourcePath, FrameworkAppTexts::kLineBadResetStatusMode);
    return kResultFailed;
}

void LFrameworkApp::GetStatusText(String& text)
{
    text = String();
}

String LFrameworkApp::GetString(const String& key) const
{
    String value;
    // A missing table and a missing key both give an assertion and empty text.
    if (!mStringTableRCPtr || !mStringTableRCPtr->Lookup(key, value)) {
        LogAssertion(FrameworkAppTexts::kSourcePath, FrameworkAppTexts::kLineMissingString);
        return String();
    }
    return value;
}

} // namespace QZ
