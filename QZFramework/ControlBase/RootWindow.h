#pragma once
// QZ::LRootWindow: the top of one control tree and its link to the OS window that hosts it. Every
// pointer event and key of the tree passes through it: it picks the control that gets the event,
// keeps the tree's hover, capture, focus and tool tip references, queues keys posted from other
// threads, owns the tree's notification queue (drained by its pump at every idle tick), collects
// the window areas to repaint and paints the tree through the renderer.
//
// The OS window makes one root window for itself with its services (QZ::IWindowOSServices) and
// registers it with the application. The root window is also the host of its tree
// (QZ::IControlHost): controls read the window size, the clock and the idle distributor through it.
//
// Threads: everything runs on the message thread, except PostKeyParam (any thread, under the
// key-queue lock) and the invalidation operations (any thread, under the invalid-region lock).
//
// Sources: RootWindow.cpp (tree, input dispatch, focus, pump, window size),
// RootWindowPainting.cpp (invalidation and painting).

#include "QZFramework/ControlBase/Control.h"
#include "QZFramework/ControlBase/KeyParam.h"
#include "QZFramework/ControlBase/PointParam.h"
#include "QZFramework/ControlBase/WindowOSServices.h"
#include "QZFramework/Notification/NotificationCenter.h"
#include "QZFramework/Notification/NotificationDistributor.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/ObjectBase/Result.h"
#include "QZFramework/Utilities/Graphics/CTTypes.h"
#include "QZFramework/Utilities/Graphics/RgnLight.h"
#include "QZFramework/Utilities/Storage/RCPtrQueue.h"
#include "QZFramework/Utilities/Storage/StringT.h"
#include "QZFramework/Utilities/Threading/Mutex.h"

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace QZ {

class LGlobalHotKeyManager;
class LRenderer;
class LRootWindow;

namespace RootWindowTexts {
constexpr const char* kSourcePath = "QZFramework/ControlBase/RootWindow";
constexpr int kLineNoHotKeyManager = 98;     // the global hot-key manager could not be made
constexpr int kLineCaptureNull = 402;        // SetCaptureControl with no control
constexpr int kLineReleaseNotCapture = 418;  // ReleaseCapture by a control without the capture
constexpr int kLineFocusNull = 436;          // SetFocusedControl with no control
constexpr int kLinePointerIndex = 471;       // a pointer index of 10 or more
constexpr int kLineMouseKind = 512;          // an event kind other than 0, 1, 2
constexpr int kLineWheelDirection = 560;     // a wheel direction other than 0 to 3
constexpr int kLineTabInactive = 604;        // a Tab reached an inactive window
constexpr int kLineRootNoOSWindow = 652;     // a root control set without an OS window
constexpr int kLineToolTipNoParent = 690;    // uses the parent's tool tip but has no parent
constexpr int kLineConstrain = 731;          // the size constraint could not be evaluated
constexpr int kLinePaintContextSize = 802;   // the render context has no size
constexpr int kLinePaintDraw = 815;          // a tree drew with a negative result
constexpr int kLinePaintStateChanged = 823;  // a control left the render state changed
constexpr int kLinePaintStackDepth = 827;    // the render-state stack does not hold one state
// The trace line of a focus loss by a control that was not the recorded focused control.
constexpr const char* kUnfocusedTrace = "LRootWindow::OnControlUnfocused: passed control: %s  mCurFocusedControlRCPtr: %s";
constexpr const char* kMoveTrace = "location - %d, %d - ";
} // namespace RootWindowTexts

// What root windows and the control input ask of the application object: its clocks, the
// pointer and key state of the whole screen, its cursors, its list of root windows and its global
// hot keys. The application object implements it; tests hand in a scripted one.
class IRootWindowApplication
{
public:
    virtual ~IRootWindowApplication() = default;
    virtual std::uint32_t GetMillisecondCounter() = 0;
    virtual double GetTimeSeconds() = 0;
    // The pointer position in screen coordinates and the buttons held (1, 2, 4), answered from
    // the active root window or the toolkit, never from an inactive root window.
    virtual PointT<int> GetCursorPos() = 0;
    virtual std::uint32_t GetMouseButtonState() = 0;
    // Virtual-key state (0x10 Shift, 0x11 Ctrl, 0x12 Alt).
    virtual bool IsKeyDown(std::int32_t virtualKey) = 0;
    virtual CursorHandle LoadCursor(const String& id) = 0;
    virtual std::int32_t GetRootWindowCount() = 0;
    virtual LRootWindow* GetRootWindow(std::int32_t index) = 0;
    // The application's global hot keys: 1 when no command is bound to the key.
    virtual QZRESULT ProcessGlobalHotKey(const RCPtr<LKeyParam>& key) = 0;
    // The screen area that window sizes are constrained to, and the layout's reference point.
    virtual RectT<double> GetScreenArea() = 0;
    virtual PointT<double> GetReferencePoint() = 0;
};

class LRootWindow : public LNotificationDistributor, public LNotificationQueue, public IControlHost
{
public:
    // Pointer event kinds of ProcessMouseEvent.
    enum MouseEventKind : std::int32_t
    {
        kPress = 0,
        kRelease = 1,
        kDoubleClickPress = 2,
    };
    static constexpr std::uint32_t kPointerSlots = 10;

    // The element of the deferred-control ordering while painting: index into the deferred list
    // and the control's Z order, compared by Z order alone.
    struct SortControl
    {
        std::uint32_t mIndex;
        std::int32_t mZOrder;
        bool operator<(const SortControl& other) const { return mZOrder < other.mZOrder; }
    };

    // Called by the OS window only.
    LRootWindow(const RCPtr<LRenderer>& renderer, IWindowOSServices* osWindow);
    ~LRootWindow() override;

    // The application every root window asks: the one set here, else the framework's
    // application object while it exists, else none.
    static void SetApplication(IRootWindowApplication* application);
    static IRootWindowApplication* GetApplication();
    // The framework application object's answers; null while there is none.
    static IRootWindowApplication* GetFrameworkApplication();

    // --- tree ---
    QZRESULT SetRootControl(const RCPtr<LControl>& control);
    QZRESULT SetRootControlByName(const String& name);
    const RCPtr<LControl>& GetRootControl() const { return mRootControlRCPtr; }
    QZRESULT RemoveContainedReferences() override;

    // --- input from the OS window ---
    QZRESULT ProcessMouseEvent(std::int32_t kind, std::int32_t button, std::uint32_t modifiers,
                               const PointT<int>& point, std::uint32_t pointerIndex);
    QZRESULT ProcessMouseMove(const PointT<int>& point, std::uint32_t modifiers, std::uint32_t pointerIndex);
    // direction 0 down, 1 up, 2 and 3 horizontal.
    QZRESULT ProcessMouseWheel(const PointT<int>& point, std::uint32_t modifiers, std::int32_t direction);
    QZRESULT DeliverKey(const RCPtr<LKeyParam>& key);
    // Queues a key for the next pump; any thread; 0.
    QZRESULT PostKeyParam(const RCPtr<LKeyParam>& key);
    QZRESULT OnWindowMoved(const PointT<int>& windowSize);
    // 1 when the size was changed, 0 when not.
    std::int32_t ConstrainWindowSize(PointT<int>& size);
    QZRESULT OnCloseButtonPressed();
    // The dialog class ends a dialog root control with result 2 when the close button is
    // pressed: its handler answers 0 when the root control was a dialog it ended, non-zero when
    // not. The controls library installs it; without one the close is requested with result 0.
    using CloseButtonHandler = QZRESULT (*)(LControl& rootControl);
    static CloseButtonHandler& CloseButtonHook();

    // --- services for controls ---
    // The deepest control under a window point and the point in its coordinates; null for none.
    virtual RCPtr<LControl> HitTest(const PointT<double>& windowPoint, PointT<double>& controlPoint, bool updateHover);
    QZRESULT SetHoverControl(const RCPtr<LControl>& control);
    const RCPtr<LControl>& GetHoverControl() const { return mHoverControlRCPtr; }
    const RCPtr<LControl>& GetToolTipControl() const { return mToolTipControlRCPtr; }
    // 0, or 0x80000003 for a null control.
    QZRESULT SetCaptureControl(const RCPtr<LControl>& control);
    QZRESULT ReleaseCapture(LControl* control);
    QZRESULT EndCapture();
    const RCPtr<LControl>& GetCaptureControl() const { return mCaptureControlRCPtr; }
    QZRESULT SetFocusedControl(const RCPtr<LControl>& control);
    QZRESULT OnControlUnfocused(LControl* control);
    const RCPtr<LControl>& GetFocusedControl() const { return mCurFocusedControlRCPtr; }
    const RCPtr<LControl>& GetPreviousFocusedControl() const { return mPrevFocusedControlRCPtr; }
    QZRESULT OnTabKey(const RCPtr<LKeyParam>& key);
    QZRESULT ReleaseFocusAndHover();
    QZRESULT RestoreFocus();
    // The root window's global hot keys, then the application's: 1 when no command is bound.
    QZRESULT ProcessGlobalHotKey(const RCPtr<LKeyParam>& key);

    // --- invalidation and painting (any thread for the three invalidations) ---
    QZRESULT InvalidateRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    QZRESULT InvalidateRegion(const RgnLight& region);
    QZRESULT InvalidateWindow();
    // Message thread: hands over the region waiting to be painted and empties it.
    void TakeInvalidRegion(RgnLight& out);
    // Message thread: paints the region's bounding box of the tree into the renderer's context.
    QZRESULT Paint(const RgnLight& region);
    QZRESULT DrawControlTree(LControl* control, const RgnLight& region, bool deferredPass);

    // --- window ---
    RectT<int> GetWindowRect();
    PointT<int> GetWindowSize();
    PointT<int> ClientToScreen(const PointT<int>& point);
    QZRESULT SetWindowBounds(const RectT<int>& rect);
    PointT<int> GetMousePosition();
    std::uint32_t GetMouseButtonState();
    std::int32_t CountPointersWithButtons(std::uint32_t mask) const;
    // Ctrl 0x01, Shift 0x08, Alt 0x40.
    std::uint32_t GetKeyModifiers();
    CursorHandle SetCursor(CursorHandle cursor);
    CursorHandle SetCursorById(const String& id);
    // 1 already active, 0 asked to take the focus, 0x80000008 without an OS window.
    QZRESULT Activate();
    QZRESULT SetTextInputActive(bool active, LControl* control);
    // 0x80000008 without an OS window.
    QZRESULT RequestClose(std::int32_t result);
    bool IsClosePending() const { return mClosePending; }
    // The pump: queued keys, queued notifications, then a requested close.
    std::int32_t ProcessNotifications(bool deliverIdle);
    // The services of the hosting OS window; null once the root window is torn down.
    IWindowOSServices* GetOSWindow() const { return mOSWindow; }
    IWindowOSServices* GetOSServices() const { return mOSWindow; }
    const RCPtr<LRenderer>& GetRenderer() const { return mRendererRCPtr; }
    const RCPtr<LGlobalHotKeyManager>& GetGlobalHotKeyManager() const { return mGlobalHotKeyManagerRCPtr; }

    // --- IControlHost ---
    PointT<double> GetClientSize() const override;
    std::int64_t GetMilliseconds() const override;
    void InvalidateRootRect(const RectT<int>& rect) override;
    RCPtr<LNotificationDistributor> GetIdleDistributor() override;

protected:
    // The control whose tool tip a hover over control shows, or none.
    LControl* ResolveToolTipOwner(LControl* control);
    // Refreshes the window rectangle from the OS window (message thread) and the snapshot that
    // other threads clip invalidations against.
    void RefreshWindowRect();
    // Message thread: hands the repaints that other threads marked to the OS window.
    void ForwardPendingRepaints();

private:
    RCPtr<LRenderer> mRendererRCPtr;
    IWindowOSServices* mOSWindow;
    RectT<int> mWindowRect;
    RCPtr<LControl> mRootControlRCPtr;
    RgnLight mInvalidRegion;
    Mutex mInvalidRegionMutex;
    std::uint32_t mDoubleClickButtons = 0;
    RCPtr<LGlobalHotKeyManager> mGlobalHotKeyManagerRCPtr;
    RCPtr<LControl> mCurFocusedControlRCPtr;
    RCPtr<LControl> mPrevFocusedControlRCPtr;
    RCPtr<LControl> mHoverControlRCPtr;
    RCPtr<LControl> mToolTipControlRCPtr;
    RCPtr<LControl> mCaptureControlRCPtr;
    bool mClosePending = false;
    std::int32_t mCloseResult = 0;
    Mutex mKeyQueueMutex;
    RCPtrQueue<LKeyParam> mKeyQueue;
    std::uint32_t mPointerButtons[kPointerSlots] = {};
    // The client size as last read on the message thread, for invalidations from other threads
    // (width in the high half, height in the low half, so one load reads both).
    std::atomic<std::uint64_t> mSizeSnapshot;
    // Other threads never call into the OS window (its repaint takes the message-manager lock,
    // which a message thread waiting for them would never give up): they mark their rectangles
    // here, under mInvalidRegionMutex, and the next pump on the message thread forwards them.
    std::thread::id mMessageThread;
    RgnLight mPendingRepaint;
    std::atomic<bool> mRepaintPending{false};
};

} // namespace QZ
