// QZ::LRootWindow: the tree, input dispatch, the hover, capture, focus and tool tip records, keys
// and their queue, the pump and the window size.

#include "QZFramework/ControlBase/RootWindow.h"

#include "QZFramework/Application/HotKeyManager.h"
#include "QZFramework/ControlBase/ControlFactory.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/DebugTracer.h"
#include "QZFramework/Renderer/Renderer.h"

#include <limits>

namespace QZ {

using namespace RootWindowTexts;

namespace {

// Set by SetApplication. Null until then, and null again when null is installed, which falls back
// to the framework's application object.
IRootWindowApplication* gInstalledApplication = nullptr;

// The answerer of the moment: the installed one, else the framework's application object.
IRootWindowApplication* RootWindowApp()
{
    return gInstalledApplication != nullptr ? gInstalledApplication : LRootWindow::GetFrameworkApplication();
}

// Virtual keys of the modifier query.
constexpr std::int32_t kRootWindowVirtualKeyShift = 0x10;
constexpr std::int32_t kVirtualKeyCtrl = 0x11;
constexpr std::int32_t kRootWindowVirtualKeyAlt = 0x12;
// The cursor id that SetCursor loads when it is handed no cursor.
constexpr const char* kDefaultCursor = "UI_CURSOR_ARROW";
// The name of the hot-key table read from the root control's create parameters in SetRootControl.
constexpr const char* kGlobalHotKeyTable = "GHK";
// Trace levels: focus mismatches are traced at level 1, every pointer move at level 6.
constexpr int kTraceLevelFocus = 1;
constexpr int kTraceLevelMove = 6;

// Only the single buttons 1 (left), 2 (middle) and 4 (right) count. A combined mask such as 3 is
// refused, so it reaches no control.
bool IsPointerButton(std::int32_t button)
{
    return button == 1 || button == 2 || button == 4;
}

// Width goes in the high 32 bits and height in the low ones, so one atomic store publishes both
// together. For example, 1024 x 768 packs to 0x0000040000000300, and GetClientSize splits it back.
std::uint64_t PackSize(std::int32_t width, std::int32_t height)
{
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(width)) << 32) | static_cast<std::uint32_t>(height);
}

// A window point in a control's coordinates, in whole pixels.
PointT<int> ToControl(const LControl* control, const PointT<double>& windowPoint)
{
    // Subtracts the control's root origin, then rounds half away from zero. For example, window x
    // 10.5 over origin 3.0 gives 7.5, which becomes 8.
    const PointT<double> origin = control->GetRootOrigin();
    return PointT<int>(static_cast<int>(RoundHalfAway(windowPoint.x - origin.x)),
                       static_cast<int>(RoundHalfAway(windowPoint.y - origin.y)));
}

// The holder keeps the name's string alive; the returned pointer is good only while the holder is
// unchanged.
const char* NameOf(const LControl* control, String& holder)
{
    if (control == nullptr)
        return "Null";
    holder = control->GetName();
    return holder.GetCString();
}

} // namespace

void LRootWindow::SetApplication(IRootWindowApplication* application)
{
    gInstalledApplication = application;
}

IRootWindowApplication* LRootWindow::GetApplication()
{
    return RootWindowApp();
}

// The window starts as 1024 x 768 at the origin until RefreshWindowRect reads the OS window. The
// key queue is guarded by mKeyQueueMutex, and the constructing thread is recorded as the message
// thread.
LRootWindow::LRootWindow(const RCPtr<LRenderer>& renderer, IWindowOSServices* osWindow)
    : mRendererRCPtr(renderer)
    , mOSWindow(osWindow)
    , mWindowRect(0, 0, 1024, 768)
    , mKeyQueue(&mKeyQueueMutex)
    , mSizeSnapshot(PackSize(1024, 768))
    , mMessageThread(std::this_thread::get_id())
{
    // The window's global hot-key commands are queued for the tree like its other notifications.
    mGlobalHotKeyManagerRCPtr = RCPtr<LGlobalHotKeyManager>(
        new LGlobalHotKeyManager(RCPtr<LNotificationReceiver>(GetPostingReceiver().Get())));
    QZ_ASSERT(mGlobalHotKeyManagerRCPtr, RootWindowTexts::kSourcePath, kLineNoHotKeyManager);
    // Takes the OS window's real size and position now, when there is an OS window.
    RefreshWindowRect();
}

LRootWindow::~LRootWindow() = default;

// ---------------------------------------------------------------- tree

QZRESULT LRootWindow::SetRootControl(const RCPtr<LControl>& control)
{
    // Holds the root window alive through Detach and the focus calls below, so nothing they
    // release can destroy it midway.
    RCPtr<LRootWindow> keep(this);
    // Every focus, hover, capture and tool tip record is cleared first, so none still points into
    // the old tree once it is detached.
    mCurFocusedControlRCPtr = RCPtr<LControl>();
    mPrevFocusedControlRCPtr = RCPtr<LControl>();
    mHoverControlRCPtr = RCPtr<LControl>();
    mCaptureControlRCPtr = RCPtr<LControl>();
    mToolTipControlRCPtr = RCPtr<LControl>();
    if (mRootControlRCPtr)
    {
        RCPtr<LControl> old = mRootControlRCPtr;
        // The member is cleared before Detach, so code run by Detach already sees no root control.
        mRootControlRCPtr = RCPtr<LControl>();
        old->Detach();
        // Hot keys loaded from the old root are dropped by replacing the table with an empty one.
        if (mGlobalHotKeyManagerRCPtr)
            mGlobalHotKeyManagerRCPtr->GetTable() = HotKeyManager();
    }
    // Null only clears the root; the result is 0.
    if (!control)
        return 0;
    mRootControlRCPtr = control;
    if (mGlobalHotKeyManagerRCPtr && control->GetCreateParams())
        mGlobalHotKeyManagerRCPtr->GetTable().LoadHotKeys(control->GetCreateParams(), kGlobalHotKeyTable);
    // Attaches only a control not yet on a root window; a control already attached keeps its root
    // window.
    if (control->GetRootWindow() == nullptr)
        control->AttachToRootWindow(this);
    RefreshWindowRect();
    // The root control fills the window's client area.
    if (control->GetLayout())
    {
        // Both axes (0 and 1) get the same spec: a position against the client and a size of the
        // client's full extent (relative 1.0).
        for (std::int32_t axis = 0; axis < 2; ++axis)
        {
            LLayoutDescriptor::PositionSpec position;
            position.mReference = LLayoutDescriptor::kPositionClient;
            LLayoutDescriptor::SizeSpec size;
            size.mReference = LLayoutDescriptor::kSizeClient;
            size.mRel = 1.0f;
            control->SetAxisPlacement(axis, position, size);
        }
    }
    // The focus record was cleared above, so this runs unless attaching or laying out set a focus.
    // With the OS window focused, the root takes focus now; otherwise the window is asked for
    // focus. Without an OS window this is only reported.
    if (!mCurFocusedControlRCPtr)
    {
        if (mOSWindow == nullptr)
            LogAssertion(RootWindowTexts::kSourcePath, kLineRootNoOSWindow);
        else if (mOSWindow->HasFocus())
            control->SetFocus(true);
        else
            mOSWindow->SetFocus();
    }
    // Repaints the whole window for the new tree.
    InvalidateWindow();
    return 0;
}

// An empty name removes the root control. Otherwise the control factory makes the named root
// control for this window. kResultFailed comes back when there is no factory or the result is not
// an LControl.
QZRESULT LRootWindow::SetRootControlByName(const String& name)
{
    if (name.IsEmpty())
        return SetRootControl(RCPtr<LControl>());
    LControlFactory* factory = LControl::Factory();
    if (factory == nullptr)
        return kResultFailed;
    RCPtr<IControl> created;
    factory->CreateRootControl(created, name, this);
    LControl* control = dynamic_cast<LControl*>(created.Get());
    return control != nullptr ? SetRootControl(RCPtr<LControl>(control)) : kResultFailed;
}

// Tears down in order. Clients hear of the shutdown, the OS window is forgotten so input and close
// requests stop, and the root control goes. Then pending repaints are dropped under their lock,
// and finally the hot-key manager and the notification queue go.
QZRESULT LRootWindow::RemoveContainedReferences()
{
    NotifyClientsOfShutdown();
    mOSWindow = nullptr;
    SetRootControlByName(String());
    {
        // Locked because pending repaints are guarded by mInvalidRegionMutex.
        ScopedMutexLock lock(&mInvalidRegionMutex);
        mPendingRepaint.Clear();
        mRepaintPending.store(false, std::memory_order_release);
    }
    mGlobalHotKeyManagerRCPtr = RCPtr<LGlobalHotKeyManager>();
    CloseQueue();
    // The queue's reference to the root window as its distributor went with the close.
    if (ContainedRefCount.Get() > 0)
        AdjustContainedRefCount(-1);
    return LRefCountedObject::RemoveContainedReferences();
}

// ---------------------------------------------------------------- pointer input

QZRESULT LRootWindow::ProcessMouseEvent(std::int32_t kind, std::int32_t button, std::uint32_t modifiers,
                                        const PointT<int>& point, std::uint32_t pointerIndex)
{
    // Input is ignored while the window has no OS window or is not active; the result is 0 either
    // way.
    if (mOSWindow == nullptr || !mOSWindow->IsActiveWindow())
        return 0;
    RCPtr<LRootWindow> keep(this);
    // A press or release at a new position is first delivered as a move, so the hover and the hit
    // test are current before the button goes out.
    if (!(GetMousePosition() == point))
        ProcessMouseMove(point, modifiers, pointerIndex);
    // Any button hides the showing tool tip. The pointer is copied into a temporary so the control
    // stays alive during the call.
    if (mToolTipControlRCPtr)
        RCPtr<LControl>(mToolTipControlRCPtr)->ShowToolTip(false, PointT<double>(point.x, point.y));
    // An unknown kind is reported and then treated as a double-click press.
    if (kind < kPress || kind > kDoubleClickPress)
    {
        LogAssertion(RootWindowTexts::kSourcePath, kLineMouseKind);
        kind = kDoubleClickPress;
    }
    // The button value doubles as its bit: 1, 2 or 4.
    const std::uint32_t bit = static_cast<std::uint32_t>(button);
    const PointT<double> windowPoint(point.x, point.y);
    if (kind == kRelease)
    {
        // The per-pointer button masks have kPointerSlots entries; a larger index is reported and
        // not recorded.
        if (pointerIndex < kPointerSlots)
            mPointerButtons[pointerIndex] &= ~bit;
        else
            LogAssertion(RootWindowTexts::kSourcePath, kLinePointerIndex);
        // A release goes only to the capturing control. Without a capture it is dropped, as is a
        // release of a non-pointer button, after the mask is updated.
        RCPtr<LControl> capture = mCaptureControlRCPtr;
        if (!capture || !IsPointerButton(button))
            return 0;
        const PointT<int> p = ToControl(capture.Get(), windowPoint);
        // The flag set at the double-click press travels with the matching release and is cleared
        // there. For example, a double-click press of button 1 sets bit 1, and the next release of
        // button 1 reports a double click and clears the bit.
        const bool doubleClick = (mDoubleClickButtons & bit) != 0;
        mDoubleClickButtons &= ~bit;
        capture->OnMouseUp(RCPtr<LMouseButtonParam>(new LMouseButtonParam(
            p.x, p.y, modifiers, pointerIndex, button, doubleClick, static_cast<std::int32_t>(GetMouseButtonState()))));
        return 0;
    }
    if (kind == kPress)
    {
        if (pointerIndex < kPointerSlots)
            mPointerButtons[pointerIndex] |= bit;
        else
            LogAssertion(RootWindowTexts::kSourcePath, kLinePointerIndex);
    }
    // Presses go to the capture when there is one, in its coordinates. Otherwise they go to the
    // control under the pointer, at the hit test's point, and that hit test also updates the
    // hover.
    RCPtr<LControl> target = mCaptureControlRCPtr;
    PointT<int> p;
    if (target)
    {
        p = ToControl(target.Get(), windowPoint);
    }
    else
    {
        PointT<double> hitPoint;
        target = HitTest(windowPoint, hitPoint, true);
        p = PointT<int>(static_cast<int>(RoundHalfAway(hitPoint.x)), static_cast<int>(RoundHalfAway(hitPoint.y)));
    }
    if (!target || !IsPointerButton(button))
        return 0;
    // A plain press clears the button's double-click bit and a double-click press sets it, for the
    // release to read.
    if (kind == kPress)
        mDoubleClickButtons &= ~bit;
    else
        mDoubleClickButtons |= bit;
    // buttonsDown comes from the OS or application button query, not from mPointerButtons.
    target->OnMouseDown(RCPtr<LMouseButtonParam>(new LMouseButtonParam(p.x, p.y, modifiers, pointerIndex, button,
                                                                       kind == kDoubleClickPress,
                                                                       static_cast<std::int32_t>(GetMouseButtonState()))));
    return 0;
}

QZRESULT LRootWindow::ProcessMouseMove(const PointT<int>& point, std::uint32_t modifiers, std::uint32_t pointerIndex)
{
    if (mOSWindow == nullptr || !mOSWindow->IsActiveWindow())
        return 0;
    RCPtr<LRootWindow> keep(this);
    // Below the tracer's threshold: the tracer drops it without taking its lock.
    gDebugTracer.Trace(kTraceLevelMove, kMoveTrace, point.x, point.y);
    const PointT<double> windowPoint(point.x, point.y);
    PointT<double> hitPoint;
    // The hit test runs even under capture so the hover is updated; SetHoverControl then keeps
    // only the capturing control as the hover.
    RCPtr<LControl> hit = HitTest(windowPoint, hitPoint, true);
    RCPtr<LControl> capture = mCaptureControlRCPtr;
    // A capturing control gets every move in its own coordinates, even outside its bounds.
    // Otherwise the hit control gets it, and a move over no control goes nowhere.
    if (capture)
    {
        const PointT<int> p = ToControl(capture.Get(), windowPoint);
        capture->OnMouseMove(RCPtr<LPointWithModifiersParam>(new LPointWithModifiersParam(p.x, p.y, modifiers, pointerIndex)));
    }
    else if (hit)
    {
        hit->OnMouseMove(RCPtr<LPointWithModifiersParam>(new LPointWithModifiersParam(
            static_cast<std::int32_t>(RoundHalfAway(hitPoint.x)), static_cast<std::int32_t>(RoundHalfAway(hitPoint.y)),
            modifiers, pointerIndex)));
    }
    return 0;
}

QZRESULT LRootWindow::ProcessMouseWheel(const PointT<int>& point, std::uint32_t modifiers, std::int32_t direction)
{
    if (mOSWindow == nullptr || !mOSWindow->IsActiveWindow())
        return 0;
    RCPtr<LRootWindow> keep(this);
    const PointT<double> windowPoint(point.x, point.y);
    // A wheel step hides the tool tip just as a button does.
    if (mToolTipControlRCPtr)
        RCPtr<LControl>(mToolTipControlRCPtr)->ShowToolTip(false, windowPoint);
    RCPtr<LControl> target = mCaptureControlRCPtr;
    if (!target)
    {
        PointT<double> ignored;
        target = HitTest(windowPoint, ignored, true);
    }
    if (!target)
        return 0;
    // An out-of-range direction is reported but still sent. Since it is neither 0 nor 1, it takes
    // the horizontal handler.
    if (direction < 0 || direction > 3)
        LogAssertion(RootWindowTexts::kSourcePath, kLineWheelDirection);
    const bool vertical = direction == 0 || direction == 1;
    // The parameter carries the window point, not a point in the target's coordinates.
    RCPtr<LMouseWheelParam> param(new LMouseWheelParam(point.x, point.y, modifiers, direction));
    QZRESULT result = vertical ? target->OnMouseWheel(param) : target->OnMouseWheelHorizontal(param);
    RCPtr<LControl> focused = mCurFocusedControlRCPtr;
    // If the target answers 1 and a control has focus, the focused control receives the same
    // parameter, even when it is the target itself. The function still returns 0.
    if (result == 1 && focused)
        result = vertical ? focused->OnMouseWheel(param) : focused->OnMouseWheelHorizontal(param);
    return 0;
}

// ---------------------------------------------------------------- hit test, hover and tool tip

RCPtr<LControl> LRootWindow::HitTest(const PointT<double>& windowPoint, PointT<double>& controlPoint, bool updateHover)
{
    // The output point is zeroed first, so a miss leaves (0, 0).
    controlPoint = PointT<double>();
    RCPtr<LControl> hit;
    if (mRootControlRCPtr)
    {
        const RectT<double>& rect = mRootControlRCPtr->GetRect();
        // The window point is made relative to the root control's rounded position before the
        // tree's own hit test.
        const PointT<double> p(windowPoint.x - RoundHalfAway(rect.x), windowPoint.y - RoundHalfAway(rect.y));
        // bestZ starts at the smallest int32 value and is passed by reference into the tree's hit
        // test.
        std::int32_t bestZ = std::numeric_limits<std::int32_t>::min();
        hit = RCPtr<LControl>(mRootControlRCPtr->HitTest(p, true, controlPoint, bestZ));
    }
    // The hover follows the result only when asked; a null hit then clears it.
    if (updateHover)
        SetHoverControl(hit);
    return hit;
}

// Walks up while a control has no tool-tip text and defers to its parent. It stops at the first
// control with text, at one that does not defer, or at a control without a parent, which is
// reported. The returned control may still have no text.
LControl* LRootWindow::ResolveToolTipOwner(LControl* control)
{
    LControl* owner = control;
    while (owner->GetToolTipText().IsEmpty() && owner->UsesParentToolTip())
    {
        if (owner->GetParent() == nullptr)
        {
            LogAssertion(RootWindowTexts::kSourcePath, kLineToolTipNoParent);
            break;
        }
        owner = owner->GetParent();
    }
    return owner;
}

QZRESULT LRootWindow::SetHoverControl(const RCPtr<LControl>& requested)
{
    RCPtr<LRootWindow> keep(this);
    RCPtr<LControl> control = requested;
    // While a control holds the capture only it can be under the pointer.
    if (mCaptureControlRCPtr && control.Get() != mCaptureControlRCPtr.Get())
        control = RCPtr<LControl>();
    // Same control as now: nothing changes, the tool tip included.
    if (control.Get() == mHoverControlRCPtr.Get())
        return 0;
    LControl* owner = nullptr;
    // The capturing control never gets a tool tip. Any other hovered control shows its own text or
    // the text found up its parent chain; otherwise there is no tip.
    if (control && control.Get() != mCaptureControlRCPtr.Get())
    {
        owner = ResolveToolTipOwner(control.Get());
        if (owner->GetToolTipText().IsEmpty())
            owner = nullptr;
    }
    // Only when the owner changes is the old tip hidden and the new one shown at the current
    // pointer position. Moving between controls with the same owner keeps its tip up.
    if (owner != mToolTipControlRCPtr.Get())
    {
        const PointT<int> pointer = GetMousePosition();
        RCPtr<LControl> old = mToolTipControlRCPtr;
        if (old)
            old->ShowToolTip(false, PointT<double>(pointer.x, pointer.y));
        mToolTipControlRCPtr = RCPtr<LControl>(owner);
        if (owner != nullptr)
            mToolTipControlRCPtr->ShowToolTip(true, PointT<double>(pointer.x, pointer.y));
    }
    RCPtr<LControl> old = mHoverControlRCPtr;
    // The record is set before OnMouseLeave and OnMouseEnter run, so those handlers already see
    // the new hover.
    mHoverControlRCPtr = control;
    // A control that left its tree meanwhile is only dropped.
    if (old && old->GetRootWindow() != nullptr)
        old->OnMouseLeave();
    // Enter is sent only if the leave handler did not change the hover meanwhile.
    if (control && control.Get() == mHoverControlRCPtr.Get())
        control->OnMouseEnter();
    return 0;
}

// ---------------------------------------------------------------- capture

QZRESULT LRootWindow::SetCaptureControl(const RCPtr<LControl>& control)
{
    // A null control is refused with kResultInvalidArgument; ReleaseCapture is the way to clear
    // the capture.
    if (!control)
    {
        LogAssertion(RootWindowTexts::kSourcePath, kLineCaptureNull);
        return kResultInvalidArgument;
    }
    RCPtr<LRootWindow> keep(this);
    RCPtr<LControl> old = mCaptureControlRCPtr;
    // The previous capturer is told to end its capture only when another control takes over.
    // Capturing the same control again just stores it.
    if (old && old.Get() != control.Get())
        old->EndMouseCapture();
    mCaptureControlRCPtr = control;
    return 0;
}

QZRESULT LRootWindow::ReleaseCapture(LControl* control)
{
    QZ_ASSERT(control == mCaptureControlRCPtr.Get(), RootWindowTexts::kSourcePath, kLineReleaseNotCapture);
    mCaptureControlRCPtr = RCPtr<LControl>();
    return 0;
}

// Asks the capturing control to end its capture; the record itself is not cleared here.
QZRESULT LRootWindow::EndCapture()
{
    RCPtr<LControl> capture = mCaptureControlRCPtr;
    if (capture)
        capture->EndMouseCapture();
    return 0;
}

// ---------------------------------------------------------------- focus and keys

QZRESULT LRootWindow::SetFocusedControl(const RCPtr<LControl>& control)
{
    QZ_ASSERT(control, RootWindowTexts::kSourcePath, kLineFocusNull);
    mCurFocusedControlRCPtr = control;
    return 0;
}

// Whatever control is passed, the current focus becomes the previous one and the focus record is
// cleared. A mismatch is only traced at level 1 with both names.
QZRESULT LRootWindow::OnControlUnfocused(LControl* control)
{
    if (control != mCurFocusedControlRCPtr.Get())
    {
        String passed;
        String current;
        gDebugTracer.TraceLine(kTraceLevelFocus, kUnfocusedTrace, NameOf(control, passed),
                               NameOf(mCurFocusedControlRCPtr.Get(), current));
    }
    mPrevFocusedControlRCPtr = mCurFocusedControlRCPtr;
    mCurFocusedControlRCPtr = RCPtr<LControl>();
    return 0;
}

QZRESULT LRootWindow::ReleaseFocusAndHover()
{
    RCPtr<LRootWindow> keep(this);
    // Clearing the hover first also hides any showing tool tip.
    SetHoverControl(RCPtr<LControl>());
    RCPtr<LControl> root = mRootControlRCPtr;
    if (root)
    {
        root->SetFocus(true);
        root->OnFocusLost();
    }
    return 0;
}

QZRESULT LRootWindow::RestoreFocus()
{
    RCPtr<LRootWindow> keep(this);
    RCPtr<LControl> previous = mPrevFocusedControlRCPtr;
    // With no focus now and a previous focus, that control gets it back only if its tree is still
    // on this window; otherwise nothing is focused. In every other case the root control takes the
    // focus.
    if (!mCurFocusedControlRCPtr && previous)
    {
        if (previous->GetTopLevelControl()->GetRootWindow() == this)
            previous->SetFocus(true);
        return 0;
    }
    RCPtr<LControl> root = mRootControlRCPtr;
    if (root)
        root->SetFocus(true);
    return 0;
}

QZRESULT LRootWindow::OnTabKey(const RCPtr<LKeyParam>& key)
{
    if (mOSWindow == nullptr || !mOSWindow->IsActiveWindow())
    {
        LogAssertion(RootWindowTexts::kSourcePath, kLineTabInactive);
        return 0;
    }
    if (mOSWindow->IsModal())
        return 0;
    RCPtr<LRootWindow> keep(this);
    // Shift held in the key's code means moving backward.
    const bool backward = key && (key->mKey.mCode & KeyCode::kShift) != 0;
    // Without an application, the window count is taken as 1.
    const std::int32_t count = RootWindowApp() != nullptr ? RootWindowApp()->GetRootWindowCount() : 1;
    if (count < 2)
    {
        // One window: the focus wraps around the whole tree.
        RCPtr<LControl> root = mRootControlRCPtr;
        if (root)
        {
            root->OnFocusLost();
            root->SetFocus(!backward);
        }
        return 0;
    }
    // Finds this window's index, searching from the end; it is -1 when the window is not listed.
    // With three windows, a forward tab at index 2 goes to 0 and a backward tab at index 0 goes to
    // 2. An unlisted window goes to 0 forward and to the last window backward.
    std::int32_t index = count - 1;
    while (index >= 0 && RootWindowApp()->GetRootWindow(index) != this)
        --index;
    std::int32_t next = backward ? index - 1 : index + 1;
    if (next < 0)
        next = count - 1;
    else if (next >= count)
        next = 0;
    // Only activates the other window; no focus changes are made here.
    if (LRootWindow* other = RootWindowApp()->GetRootWindow(next))
        other->Activate();
    return 0;
}

QZRESULT LRootWindow::ProcessGlobalHotKey(const RCPtr<LKeyParam>& key)
{
    // 1 means the key was not handled; a null key is passed back unhandled.
    if (!key)
        return 1;
    // The window's own table answers first. Anything but 1 from it counts as handled and ends
    // here; otherwise the application gets the key.
    if (mGlobalHotKeyManagerRCPtr && mGlobalHotKeyManagerRCPtr->ProcessKey(key->mKey) != 1)
        return 0;
    IRootWindowApplication* application = RootWindowApp();
    return application != nullptr ? application->ProcessGlobalHotKey(key) : 1;
}

// Hides the tool tip and hands the key to the focused control; with no focus the key is dropped.
QZRESULT LRootWindow::DeliverKey(const RCPtr<LKeyParam>& key)
{
    RCPtr<LRootWindow> keep(this);
    if (mToolTipControlRCPtr)
        RCPtr<LControl>(mToolTipControlRCPtr)->ShowToolTip(false, PointT<double>());
    RCPtr<LControl> focused = mCurFocusedControlRCPtr;
    if (focused)
        focused->OnKeyDown(key);
    return 0;
}

QZRESULT LRootWindow::PostKeyParam(const RCPtr<LKeyParam>& key)
{
    // Non-negative push results fold into 0; only failures come through.
    const QZRESULT result = mKeyQueue.Push(key);
    return result < 0 ? result : 0;
}

// ---------------------------------------------------------------- pump and close

std::int32_t LRootWindow::ProcessNotifications(bool deliverIdle)
{
    RCPtr<LRootWindow> keep(this);
    RCPtr<LKeyParam> key;
    // Queued keys are delivered first, then pending repaints are forwarded, then the other queued
    // notifications. A pending close runs last, after all of these.
    while (mKeyQueue.TryPop(key))
        DeliverKey(key);
    ForwardPendingRepaints();
    const std::int32_t result = DeliverQueuedNotifications(deliverIdle);
    if (mClosePending && mOSWindow != nullptr)
    {
        // Cleared first: the window's destruction may come back here before it returns.
        mClosePending = false;
        IWindowOSServices* window = mOSWindow;
        window->DestroyWindow(mCloseResult);
    }
    return result;
}

// Only records the request; the window is destroyed with this result on the next pass of
// ProcessNotifications. A later request before then replaces the result.
QZRESULT LRootWindow::RequestClose(std::int32_t result)
{
    if (mOSWindow == nullptr)
        return kResultFailed;
    mCloseResult = result;
    mClosePending = true;
    return 0;
}

QZRESULT LRootWindow::OnCloseButtonPressed()
{
    // A dialog ends itself with result 2 and asks for the close then; the dialog class hooks in
    // through the controls library.
    if (mRootControlRCPtr && CloseButtonHook() != nullptr && CloseButtonHook()(*mRootControlRCPtr) == 0)
        return 0;
    return RequestClose(0);
}

LRootWindow::CloseButtonHandler& LRootWindow::CloseButtonHook()
{
    // One handler for the whole process, null until something assigns it through this reference.
    static CloseButtonHandler handler = nullptr;
    return handler;
}

// ---------------------------------------------------------------- window

void LRootWindow::RefreshWindowRect()
{
    if (mOSWindow != nullptr)
    {
        RectT<int> rect;
        // A failed size query keeps the last known width and height. The position comes from the
        // client origin in screen coordinates.
        if (mOSWindow->GetWindowRect(rect) >= 0)
        {
            mWindowRect.width = rect.width;
            mWindowRect.height = rect.height;
        }
        const PointT<int> origin = mOSWindow->ClientToScreen(PointT<int>(0, 0));
        mWindowRect.x = origin.x;
        mWindowRect.y = origin.y;
    }
    // Republished on every call, even without an OS window, for GetClientSize, which reads it
    // without a lock.
    mSizeSnapshot.store(PackSize(mWindowRect.width, mWindowRect.height), std::memory_order_release);
}

// Both the rectangle and the size are refreshed from the OS window before answering.
RectT<int> LRootWindow::GetWindowRect()
{
    RefreshWindowRect();
    return mWindowRect;
}

PointT<int> LRootWindow::GetWindowSize()
{
    RefreshWindowRect();
    return PointT<int>(mWindowRect.width, mWindowRect.height);
}

PointT<int> LRootWindow::ClientToScreen(const PointT<int>& point)
{
    // Without an OS window, the point is returned unchanged.
    return mOSWindow != nullptr ? mOSWindow->ClientToScreen(point) : point;
}

QZRESULT LRootWindow::SetWindowBounds(const RectT<int>& rect)
{
    if (mOSWindow == nullptr)
        return 0;
    // Compared against a freshly read rectangle, so an unchanged request makes no OS call and no
    // repaint.
    if (rect == GetWindowRect())
        return 0;
    mOSWindow->SetWindowRect(rect);
    RefreshWindowRect();
    if (mRootControlRCPtr)
    {
        const RectT<double>& r = mRootControlRCPtr->GetRect();
        // After a resize, the whole root control is repainted, in its own coordinates.
        mRootControlRCPtr->Invalidate(RectT<double>(0.0, 0.0, r.width, r.height), false);
    }
    return 0;
}

QZRESULT LRootWindow::OnWindowMoved(const PointT<int>& windowSize)
{
    RefreshWindowRect();
    RCPtr<LControl> root = mRootControlRCPtr;
    if (!root)
        return 0;
    return root->OnWindowMoved(PointT<double>(windowSize.x, windowSize.y));
}

std::int32_t LRootWindow::ConstrainWindowSize(PointT<int>& size)
{
    // Only a root control with a layout constrains the size; otherwise the result is 0 and the
    // size is left as it was.
    if (!mRootControlRCPtr || !mRootControlRCPtr->GetLayout())
        return 0;
    const RectT<int> window = GetWindowRect();
    RectT<double> screen
        = RootWindowApp() != nullptr ? RootWindowApp()->GetScreenArea() : RectT<double>(0, 0, size.x, size.y);
    // The screen area is made relative to the window's position before the layout is computed.
    screen.x -= window.x;
    screen.y -= window.y;
    const PointT<double> reference
        = RootWindowApp() != nullptr ? RootWindowApp()->GetReferencePoint() : PointT<double>();
    RectT<double> out;
    // Failures in the layout or in the size limits are reported, and the computed result is still
    // used.
    if (LControl::CalcRectangle(mRootControlRCPtr->GetLayout().Get(), nullptr, screen, PointT<double>(size.x, size.y),
                                reference, out) < 0)
        LogAssertion(RootWindowTexts::kSourcePath, kLineConstrain);
    PointT<double> position(out.x, out.y);
    PointT<double> extent(out.width, out.height);
    if (mRootControlRCPtr->ApplyMinimumSize(position, extent) < 0 || mRootControlRCPtr->ApplyMaximumSize(position, extent) < 0)
        LogAssertion(RootWindowTexts::kSourcePath, kLineConstrain);
    // Rounded and kept at least 1 x 1. For example, an extent of 0.4 x 299.5 gives 1 x 300.
    // Returns 1 and writes the size only when it changed.
    const PointT<int> result(std::max(1, static_cast<int>(RoundHalfAway(extent.x))),
                             std::max(1, static_cast<int>(RoundHalfAway(extent.y))));
    if (result == size)
        return 0;
    size = result;
    return 1;
}

PointT<int> LRootWindow::GetMousePosition()
{
    if (mOSWindow == nullptr)
        return PointT<int>();
    // The active window reads its own cursor. Otherwise the application's screen position is
    // mapped into this window's client coordinates, or (0, 0) without an application.
    if (mOSWindow->IsActiveWindow())
        return mOSWindow->GetCursorPos();
    // The application answers from the active window or the toolkit, never from this one.
    return RootWindowApp() != nullptr ? mOSWindow->ScreenToClient(RootWindowApp()->GetCursorPos())
                                      : PointT<int>();
}

std::uint32_t LRootWindow::GetMouseButtonState()
{
    if (mOSWindow == nullptr)
        return 0;
    // As with the position: the active window asks its OS window, any other asks the application,
    // and the answer is 0 without one.
    if (mOSWindow->IsActiveWindow())
        return mOSWindow->GetMouseButtonState();
    return RootWindowApp() != nullptr ? RootWindowApp()->GetMouseButtonState() : 0;
}

// Counts pointer slots holding every bit of the mask; a zero mask counts every slot. For example,
// mask 5 counts pointers with both left and right down.
std::int32_t LRootWindow::CountPointersWithButtons(std::uint32_t mask) const
{
    std::int32_t count = 0;
    for (std::uint32_t buttons : mPointerButtons)
        if ((buttons & mask) == mask)
            ++count;
    return count;
}

// Ctrl, Shift and Alt are asked of the application by virtual key; without an application no
// modifier is set.
std::uint32_t LRootWindow::GetKeyModifiers()
{
    if (RootWindowApp() == nullptr)
        return 0;
    std::uint32_t modifiers = 0;
    if (RootWindowApp()->IsKeyDown(kVirtualKeyCtrl))
        modifiers |= kModifierCtrl;
    if (RootWindowApp()->IsKeyDown(kRootWindowVirtualKeyShift))
        modifiers |= kModifierShift;
    if (RootWindowApp()->IsKeyDown(kRootWindowVirtualKeyAlt))
        modifiers |= kModifierAlt;
    return modifiers;
}

CursorHandle LRootWindow::SetCursor(CursorHandle cursor)
{
    if (mOSWindow == nullptr)
        return nullptr;
    // A null cursor means the default cursor, loaded from the application; without an application,
    // null is passed on.
    if (cursor == nullptr && RootWindowApp() != nullptr)
        cursor = RootWindowApp()->LoadCursor(kDefaultCursor);
    return mOSWindow->SetCursor(cursor);
}

CursorHandle LRootWindow::SetCursorById(const String& id)
{
    return SetCursor(RootWindowApp() != nullptr ? RootWindowApp()->LoadCursor(id) : nullptr);
}

QZRESULT LRootWindow::Activate()
{
    // Returns kResultFailed without an OS window, 1 when the window is already active, and 0 after
    // asking the OS window for focus.
    if (mOSWindow == nullptr)
        return kResultFailed;
    if (mOSWindow->IsActiveWindow())
        return 1;
    mOSWindow->SetFocus();
    return 0;
}

QZRESULT LRootWindow::SetTextInputActive(bool active, LControl* control)
{
    // Turning text input on needs a control that has the focus, or the request is ignored; turning
    // it off needs no control.
    if (active && (control == nullptr || !control->HasFocus()))
        return 0;
    if (mOSWindow != nullptr)
        mOSWindow->SetTextInputActive(active);
    return 0;
}

// ---------------------------------------------------------------- host of the tree

PointT<double> LRootWindow::GetClientSize() const
{
    // Reads the size published by RefreshWindowRect; the int32 casts restore negative values that
    // were packed as unsigned.
    const std::uint64_t size = mSizeSnapshot.load(std::memory_order_acquire);
    return PointT<double>(static_cast<double>(static_cast<std::int32_t>(size >> 32)),
                          static_cast<double>(static_cast<std::int32_t>(size & 0xFFFFFFFFu)));
}

std::int64_t LRootWindow::GetMilliseconds() const
{
    // 0 without an application.
    return RootWindowApp() != nullptr ? static_cast<std::int64_t>(RootWindowApp()->GetMillisecondCounter())
                                      : 0;
}

void LRootWindow::InvalidateRootRect(const RectT<int>& rect)
{
    InvalidateRect(rect.x, rect.y, rect.width, rect.height);
}

RCPtr<LNotificationDistributor> LRootWindow::GetIdleDistributor()
{
    // The root window serves as its own idle distributor.
    return RCPtr<LNotificationDistributor>(this);
}

} // namespace QZ
