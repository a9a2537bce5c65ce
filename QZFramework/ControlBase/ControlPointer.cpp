// QZ::LControl: pointer input, capture, clicks, the wheel chain, hit testing, the tool tip and
// the context menu.

#include "QZFramework/Application/FrameworkApp.h"
#include "QZFramework/ControlBase/Control.h"
#include "QZFramework/ControlBase/RootWindow.h"
#include "QZFramework/Notification/NotificationIds.h"
#include "QZFramework/ObjectBase/Assertion.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

namespace QZ {

using namespace ControlTexts;

namespace {

// Assertion lines of the pointer code.
constexpr int kLineEnterTwice = 1010;       // entered while already marked under the pointer
constexpr int kLineLeaveTwice = 1016;       // left while not marked under the pointer
constexpr int kLineBadButton = 1024;        // null parameter or a button other than 1, 2, 4
constexpr int kLineNoFocusTaker = 1040;     // a press on a not focusable control without parent
constexpr int kLineCaptureState = 1062;     // a down or dragging byte was left set at a new capture
constexpr int kLineNoCapture = 1090;        // EndMouseCapture without the capture
constexpr int kLineNullMove = 1104;         // OnMouseMove without parameter
constexpr int kLineNullWheel = 1160;        // the wheel without parameter
constexpr int kLineEmptyToolTip = 1190;     // a tool tip shown without text
constexpr int kLineNoMenu = 1268;           // RegisterMenuCommands without a menu
constexpr int kLineUnknownMenuCommand = 1300; // a bound menu command no global hot key knows any more

// The z order of a control that neither floats nor has a floating ancestor; HitTest and
// GetEffectiveZOrder treat it as below every real z order.
constexpr std::int32_t kSmallestZ = std::numeric_limits<std::int32_t>::min();

// The index of a button's byte (1 left, 2 middle, 4 right), -1 for any other value.
int ButtonIndex(std::int32_t button)
{
    switch (button)
    {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    default: return -1;
    }
}

bool Inside(const PointT<double>& p, const RectT<double>& r)
{
    // Half-open test: the left and top edges are inside, the right and bottom are not; for x 0 and
    // width 10, 9.99 is inside and 10 outside.
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

} // namespace

// ---------------------------------------------------------------- clock and root window

LRootWindow* LControl::FindRootWindow()
{
    return GetRootWindow();
}

std::uint32_t LControl::NowMilliseconds()
{
    IControlHost* host = GetHost();
    // Without a host the clock reads 0; the 32-bit value wraps after 2^32 ms, about 49.7 days.
    return host != nullptr ? static_cast<std::uint32_t>(host->GetMilliseconds()) : 0u;
}

double LControl::NowSeconds()
{
    IControlHost* host = GetHost();
    // Without a host this is 0.0; e.g. 1500 ms gives 1.5 seconds.
    return host != nullptr ? static_cast<double>(host->GetMilliseconds()) / 1000.0 : 0.0;
}

// ---------------------------------------------------------------- enter and leave

QZRESULT LControl::OnMouseEnter()
{
    // Enter and leave must alternate; keep holds a reference so the control stays alive while
    // UpdateConditions runs, even if something it triggers drops the last other reference.
    QZ_ASSERT(!mPointerOver, ControlTexts::kSourcePath, kLineEnterTwice);
    RCPtr<LControl> keep(this);
    mPointerOver = true;
    UpdateConditions();
    return 0;
}

QZRESULT LControl::OnMouseLeave()
{
    QZ_ASSERT(mPointerOver, ControlTexts::kSourcePath, kLineLeaveTwice);
    RCPtr<LControl> keep(this);
    mPointerOver = false;
    UpdateConditions();
    return 0;
}

bool LControl::IsButtonDown(std::int32_t button) const
{
    // Any value other than 1, 2 or 4 reads as not down instead of indexing outside the three
    // bytes.
    const int i = ButtonIndex(button);
    return i >= 0 && mButtonDown[i];
}

bool LControl::IsButtonDragging(std::int32_t button) const
{
    const int i = ButtonIndex(button);
    return i >= 0 && mButtonDragging[i];
}

// ---------------------------------------------------------------- press, capture, move, release

QZRESULT LControl::OnMouseDown(const RCPtr<LMouseButtonParam>& param)
{
    // A null param or a button other than 1, 2 or 4 is rejected before anything changes.
    const int index = param ? ButtonIndex(param->mButton) : -1;
    if (index < 0)
    {
        LogAssertion(ControlTexts::kSourcePath, kLineBadButton);
        return kResultInvalidArgument;
    }
    RCPtr<LControl> keep(this);
    if (!mCapture)
    {
        // A press on an invisible or disabled control without capture returns 1 and does nothing;
        // a focusable control takes the focus itself, otherwise its parent is asked to.
        if (!IsVisible(true) || !IsEnabled(true))
            return 1;
        if (!IsNotFocusableRecursive())
            SetFocus(true);
        else if (mParent != nullptr)
            mParent->RequestFocus(this);
        else
            LogAssertion(ControlTexts::kSourcePath, kLineNoFocusTaker);
    }
    switch (index)
    {
    case 0:
        // Only the left press is kept; EndMouseCapture clears it.
        mLastLeftPress = param;
        OnLeftButtonDown(param);
        break;
    case 1: OnMiddleButtonDown(param); break;
    default: OnRightButtonDown(param); break;
    }
    DeliverNow(NID_MOUSE_DOWN, RCPtr<LRefCountedObject>(param.Get()));
    // A second button pressed during a capture does not start a new one; the first capture goes
    // on.
    if (!mCapture)
        BeginMouseCapture(param->mButton, PointT<double>(param->mX, param->mY));
    return 0;
}

QZRESULT LControl::BeginMouseCapture(std::int32_t button, const PointT<double>& point)
{
    // Returns 1 for an invisible or disabled control or one already capturing; button 0 captures
    // without a button, so no press point or down byte is set.
    if (!IsVisible(true) || !IsEnabled(true) || mCapture)
        return 1;
    const int index = ButtonIndex(button);
    if (button != 0)
    {
        if (index < 0)
        {
            LogAssertion(ControlTexts::kSourcePath, kLineBadButton);
            return 1;
        }
        // The press may already be over by the time the capture is asked for.
        LRootWindow* root = FindRootWindow();
        // E.g. button 4 with a root button state of 1 means the right button is already up, so no
        // capture starts.
        if (root != nullptr && (root->GetMouseButtonState() & static_cast<std::uint32_t>(button)) == 0)
            return 1;
    }
    RCPtr<LControl> keep(this);
    for (int i = 0; i < 3; ++i)
    {
        QZ_ASSERT(!mButtonDown[i], ControlTexts::kSourcePath, kLineCaptureState);
        QZ_ASSERT(!mButtonDragging[i], ControlTexts::kSourcePath, kLineCaptureState);
    }
    if (button != 0)
    {
        // The press point is stored in parent coordinates; OnMouseMove subtracts the current mRect
        // origin again to measure the distance.
        mPressPoint = PointT<double>(mRect.x + point.x, mRect.y + point.y);
        mDragOffset = PointT<double>();
    }
    // Only flicked kinetic scrolls stop on a new capture; other running ones go on.
    for (std::int32_t axis = 0; axis < 2; ++axis)
        if (mKinetic[axis].running && mKinetic[axis].flicked)
            StopKineticScroll(axis);
    mCapture = true;
    mPressTime = NowMilliseconds();
    mLastMoveTime = mPressTime;
    mDragSpeed = PointT<double>();
    if (LRootWindow* root = FindRootWindow())
        root->SetCaptureControl(RCPtr<LControl>(this));
    if (index >= 0)
        mButtonDown[index] = true;
    if (index == 0)
        mDragMode = 0;
    UpdateConditions();
    // With a non-zero threshold the button stays down until the pointer moves that far; with
    // threshold 0 the press turns into a drag at once, and a left drag with a drag mode gets
    // OnDrag at the press point.
    if (mDragThreshold != 0 || index < 0)
        return 0;
    mButtonDown[index] = false;
    mButtonDragging[index] = true;
    UpdateConditions();
    if (index == 0 && mDragMode != 0)
        OnDrag(RCPtr<LPointWithModifiersParam>(new LPointWithModifiersParam(
            static_cast<std::int32_t>(point.x), static_cast<std::int32_t>(point.y), 0u, 0u)));
    return 0;
}

QZRESULT LControl::OnMouseMove(const RCPtr<LPointWithModifiersParam>& param)
{
    // The move time is taken before the null check, so even a rejected call updates mMoveTime.
    mMoveTime = NowMilliseconds();
    if (!param)
    {
        LogAssertion(ControlTexts::kSourcePath, kLineNullMove);
        return kResultInvalidArgument;
    }
    RCPtr<LControl> keep(this);
    // The first down button in the order left, middle, right decides the drag.
    const int down = mButtonDown[0] ? 0 : mButtonDown[1] ? 1 : mButtonDown[2] ? 2 : -1;
    if (down >= 0)
    {
        const double px = RoundHalfAway(mPressPoint.x - mRect.x);
        const double py = RoundHalfAway(mPressPoint.y - mRect.y);
        // The larger of the two axis distances; e.g. press at (10, 10) and pointer at (13, 16)
        // gives max(3, 6) = 6, which starts a drag at a threshold of 5.
        const double distance = std::max(std::fabs(param->mX - px), std::fabs(param->mY - py));
        // A threshold of 0 never reaches here, since BeginMouseCapture already set dragging; with
        // a threshold of at least 1 the nested call below measures distance 0 and does not recurse
        // again.
        if (distance >= mDragThreshold)
        {
            // The drag starts from the press point: the control first sees the pointer there.
            OnMouseMove(RCPtr<LPointWithModifiersParam>(new LPointWithModifiersParam(
                static_cast<std::int32_t>(px), static_cast<std::int32_t>(py), param->mModifiers, 0u)));
            mButtonDragging[down] = true;
            // All down bytes are cleared, so a later button no longer counts as a press that could
            // click.
            mButtonDown[0] = mButtonDown[1] = mButtonDown[2] = false;
            UpdateConditions();
        }
    }
    mLastPointer = PointT<double>(param->mX, param->mY);
    OnMouseMoved(param);
    DeliverNow(NID_MOUSE_MOVE, RCPtr<LRefCountedObject>(param.Get()));
    // OnDrag is sent only for a left drag of a control with a drag mode.
    if (mButtonDragging[0] && mDragMode != 0)
        OnDrag(param);
    // Updated after the handlers, so during this call they still see the previous move's time in
    // mLastMoveTime.
    mLastMoveTime = mMoveTime;
    return 0;
}

QZRESULT LControl::OnMouseUp(const RCPtr<LMouseButtonParam>& param)
{
    const int index = param ? ButtonIndex(param->mButton) : -1;
    if (index < 0)
    {
        LogAssertion(ControlTexts::kSourcePath, kLineBadButton);
        return kResultInvalidArgument;
    }
    // While capturing, a release is handled even if the control became invisible or disabled
    // meanwhile.
    if (!mCapture && (!IsVisible(true) || !IsEnabled(true)))
        return 1;
    RCPtr<LControl> keep(this);
    switch (index)
    {
    case 0: OnLeftButtonUp(param); break;
    case 1: OnMiddleButtonUp(param); break;
    default: OnRightButtonUp(param); break;
    }
    // A drag that moves something never ends in a click; a drag of a control without drag mode
    // moved nothing and still clicks.
    const bool click = mPointerOver && (mButtonDown[index] || (mButtonDragging[index] && mDragMode == 0));
    if (index == 0 && mButtonDragging[0] && mDragMode == 6)
        FlickTest();
    DeliverNow(NID_MOUSE_UP, RCPtr<LRefCountedObject>(param.Get()));
    // Capture ends only when no button remains down, so releasing one of two pressed buttons keeps
    // it.
    if (mCapture && param->mButtonsDown == 0)
        EndMouseCapture();
    // The click is handled after the capture is released.
    if (click && IsEnabled(true))
        HandleClick(param);
    return 0;
}

QZRESULT LControl::EndMouseCapture()
{
    // Clears all down and dragging bytes, releases the root window's capture and returns its
    // result, or 0 without a root window.
    if (!mCapture)
    {
        LogAssertion(ControlTexts::kSourcePath, kLineNoCapture);
        return 1;
    }
    RCPtr<LControl> keep(this);
    mCapture = false;
    for (int i = 0; i < 3; ++i)
        mButtonDown[i] = mButtonDragging[i] = false;
    QZRESULT result = 0;
    if (LRootWindow* root = FindRootWindow())
        result = root->ReleaseCapture(this);
    UpdateConditions();
    mLastLeftPress = RCPtr<LMouseButtonParam>();
    return result;
}

void LControl::RehitHover()
{
    LRootWindow* root = FindRootWindow();
    if (root == nullptr)
        return;
    // The root window's hit test runs at the pointer's current position with hitAnyway true; the
    // returned control and point are discarded.
    const PointT<int> pointer = root->GetMousePosition();
    PointT<double> ignored;
    root->HitTest(PointT<double>(pointer.x, pointer.y), ignored, true);
}

// ---------------------------------------------------------------- clicks

QZRESULT LControl::HandleClick(const RCPtr<LMouseButtonParam>& param)
{
    // A null param is treated as button 0 and ends in the assertion.
    switch (param ? param->mButton : 0)
    {
    case 1: return HandleLeftClick(param);
    case 2: return HandleMiddleClick(param);
    case 4: return HandleRightClick(param);
    default: LogAssertion(ControlTexts::kSourcePath, kLineBadButton); return kResultInvalidArgument;
    }
}

// One click: the control's own click hook first, then the click notification.
QZRESULT LControl::DeliverClick(const RCPtr<LMouseButtonParam>& param,
                                void (LControl::*hook)(const RCPtr<LMouseButtonParam>&), const char* id)
{
    if (!param)
    {
        LogAssertion(ControlTexts::kSourcePath, kLineBadButton);
        return kResultInvalidArgument;
    }
    RCPtr<LControl> keep(this);
    (this->*hook)(param);
    // The notification follows the control's own hook.
    DeliverNow(id, RCPtr<LRefCountedObject>(param.Get()));
    return 0;
}

QZRESULT LControl::HandleLeftClick(const RCPtr<LMouseButtonParam>& param)
{
    return DeliverClick(param, &LControl::OnLeftClick, NID_LEFT_CLICK);
}

QZRESULT LControl::HandleMiddleClick(const RCPtr<LMouseButtonParam>& param)
{
    return DeliverClick(param, &LControl::OnMiddleClick, NID_MIDDLE_CLICK);
}

QZRESULT LControl::HandleRightClick(const RCPtr<LMouseButtonParam>& param)
{
    const QZRESULT result =
        DeliverClick(param, &LControl::OnRightClick, NID_RIGHT_CLICK);
    // The context menu is shown only after a successful right click, and only when both a menu and
    // a show hook exist; a missing menu still returns 0.
    if (result < 0)
        return result;
    RCPtr<LControl> keep(this);
    const RCPtr<LRefCountedObject> menu = GetContextMenu();
    if (menu && GetPopupHooks().showContextMenu != nullptr)
        GetPopupHooks().showContextMenu(*this, menu);
    return 0;
}

// ---------------------------------------------------------------- wheel

namespace {

// The wheel chain shared by both wheel operations: offered to the control and then upwards; a
// floating control passes it to whatever lies beneath it instead of to its parent.
QZRESULT RunWheelChain(LControl* start, const RCPtr<LMouseWheelParam>& param, int line)
{
    if (!param)
    {
        LogAssertion(ControlTexts::kSourcePath, line);
        return -1;
    }
    RCPtr<LControl> current(start);
    std::vector<RCPtr<LControl>> skipped;
    while (current)
    {
        // A direction of 1 or less is vertical, any other is horizontal; a result other than 1
        // ends the chain and is returned.
        const QZRESULT result = param->mDirection <= 1 ? current->OnMouseWheelVertical(param)
                                                      : current->OnMouseWheelHorizontalHook(param);
        if (result != 1)
            return result;
        bool floating = false;
        // A control counts as floating when it or any ancestor has a layout that does not clip to
        // its parent.
        for (const LControl* c = current.Get(); c != nullptr && !floating; c = c->GetParent())
            floating = c->GetLayout() && !c->GetLayout()->mClipToParent;
        if (!floating)
        {
            // At the top the parent is null, the loop ends and the wheel is reported unhandled
            // with 1.
            current = RCPtr<LControl>(current->GetParent());
            continue;
        }
        LRootWindow* root = current->GetRootWindow();
        if (root == nullptr)
            return 1;
        // Every floating control tried so far is hidden during the hit test, so the test finds
        // what lies beneath them instead of one of them again; all are shown again afterwards, and
        // a null result ends the loop.
        skipped.push_back(current);
        for (const RCPtr<LControl>& c : skipped)
            c->SetHiddenFromHitTest(true);
        PointT<double> ignored;
        current = root->HitTest(PointT<double>(param->mX, param->mY), ignored, true);
        for (const RCPtr<LControl>& c : skipped)
            c->SetHiddenFromHitTest(false);
    }
    return 1;
}

} // namespace

QZRESULT LControl::OnMouseWheel(const RCPtr<LMouseWheelParam>& param)
{
    // Both entry points run the same chain; the direction in param, not the entry point, picks the
    // vertical or horizontal handler.
    return RunWheelChain(this, param, kLineNullWheel);
}

QZRESULT LControl::OnMouseWheelHorizontal(const RCPtr<LMouseWheelParam>& param)
{
    return RunWheelChain(this, param, kLineNullWheel);
}

// ---------------------------------------------------------------- hit testing

bool LControl::ContainsPoint(const PointT<double>& point) const
{
    // The point, given in own coordinates, is shifted into parent coordinates with the rounded
    // origin and tested half-open against mRect.
    const PointT<double> p(point.x + RoundHalfAway(mRect.x), point.y + RoundHalfAway(mRect.y));
    return Inside(p, mRect);
}

std::int32_t LControl::GetEffectiveZOrder() const
{
    // E.g. a clipping control under a floating parent of z 5 and a floating grandparent of z 3
    // gets 5, the largest floating z on its path.
    std::int32_t z = (mLayout && !mLayout->mClipToParent) ? mLayout->mZOrder : kSmallestZ;
    for (const LControl* a = mParent; a != nullptr; a = a->mParent)
        if (a->mLayout && !a->mLayout->mClipToParent)
            z = std::max(z, a->mLayout->mZOrder);
    return z;
}

LControl* LControl::HitTest(const PointT<double>& point, bool hitAnyway, PointT<double>& outPoint, std::int32_t& bestZ)
{
    // bestZ is in and out: it carries the highest z order found so far across the whole walk.
    outPoint = PointT<double>();
    if (!mLayout || !IsVisible(false))
        return nullptr;
    const bool inside = ContainsPoint(point);
    // A point outside the control can still hit descendants that do not clip to their parents.
    if (!inside && mUnclippedDescendants == 0)
        return nullptr;
    const std::int32_t ownZ = GetEffectiveZOrder();
    LControl* hit = nullptr;
    std::int32_t hitZ = kSmallestZ;
    const std::uint32_t count = mChildList.GetCount();
    if (count > 0)
    {
        const std::int32_t lookCount = std::max<std::int32_t>(GetLookCount(), 1);
        for (std::int32_t look = 0; look < lookCount; ++look)
        {
            // A control without looks has its whole rectangle as its one client area.
            if (GetLookCount() > 0 && !(GetLookAlpha(look) > 0.0f))
                continue;
            const RectT<double> area = GetLookCount() > 0 ? GetLookRect(look) : RectT<double>(0.0, 0.0, mRect.width, mRect.height);
            // The point in the look's client coordinates: minus the look area's origin, plus the
            // scroll offset.
            const PointT<double> client(point.x - area.x + mScrollOffset.x, point.y - area.y + mScrollOffset.y);
            const bool inArea = Inside(point, area);
            // Children are tried from the top of the z order downwards; a clipping child is tried
            // only while nothing is hit and either this control has a z order or hitAnyway holds
            // for a point inside this control and inside the area or on a child docked with
            // IsDocked(3).
            for (std::uint32_t k = count; k-- > 0;)
            {
                LControl* child = mChildList.GetAt(k, kZOrder);
                const bool clips = !child->mLayout || child->mLayout->mClipToParent;
                const bool tried = !clips || child->mUnclippedDescendants > 0 ||
                                   (hit == nullptr && (ownZ != kSmallestZ ||
                                                       (hitAnyway && inside && (inArea || child->IsDocked(3)))));
                if (!tried)
                    continue;
                PointT<double> childPoint;
                LControl* found = child->HitTest(PointT<double>(client.x - child->mRect.x, client.y - child->mRect.y),
                                                 hitAnyway && inside, childPoint, bestZ);
                if (found == nullptr)
                    continue;
                const std::int32_t foundZ = found->GetEffectiveZOrder();
                // The higher effective z order wins; on equal z the earlier find, higher in the
                // child order, is kept.
                if (hit == nullptr || foundZ > hitZ)
                {
                    hit = found;
                    hitZ = foundZ;
                    outPoint = childPoint;
                }
            }
        }
    }
    if (hit != nullptr)
    {
        bestZ = hitZ;
        return hit;
    }
    // The control itself is hit only if it is not hidden from hit tests and the point is inside
    // it.
    if (mHiddenFromHitTest || !inside)
        return nullptr;
    // A clipping, non-docked child must also have the point inside its parent's client rectangle.
    if (mLayout->mClipToParent && !IsDocked(3) && mParent != nullptr)
    {
        const RectT<double> inParent = GetRectInParentClient();
        if (!Inside(PointT<double>(point.x + inParent.x, point.y + inParent.y), mParent->GetLookRect(-1)))
            return nullptr;
    }
    // A control without z order is hit only when hitAnyway is set; one with a z order must beat
    // bestZ.
    if (!((ownZ == kSmallestZ && hitAnyway) || ownZ > bestZ))
        return nullptr;
    // Transparent pixels let the point fall through to whatever lies beneath.
    if (IsTransparentAt(PointT<int>(static_cast<int>(RoundHalfAway(point.x)), static_cast<int>(RoundHalfAway(point.y)))))
        return nullptr;
    outPoint = point;
    bestZ = ownZ;
    return this;
}

QZRESULT LControl::SetDragThreshold(std::int32_t pixels)
{
    // Negative values are rejected; 0 makes every capture start dragging at once.
    if (pixels < 0)
        return kResultInvalidArgument;
    mDragThreshold = pixels;
    return 0;
}

// ---------------------------------------------------------------- tool tip and context menu

LControl::PopupHooks& LControl::GetPopupHooks()
{
    // One set of hooks shared by all controls; a hook left null turns its feature off.
    static PopupHooks hooks;
    return hooks;
}

QZRESULT LControl::ShowToolTip(bool show, const PointT<double>& position)
{
    // Showing without text asserts and returns 0 without calling the hook; hiding always reaches
    // the hook.
    if (show && GetToolTipText().IsEmpty())
    {
        LogAssertion(ControlTexts::kSourcePath, kLineEmptyToolTip);
        return 0;
    }
    if (GetPopupHooks().showToolTip != nullptr)
        GetPopupHooks().showToolTip(*this, show, position);
    return 0;
}

QZRESULT LControl::SetContextMenu(const RCPtr<LRefCountedObject>& menu)
{
    // The old menu's commands are unbound before the new menu's are bound; setting the same menu
    // again unbinds and rebinds it, and a null menu only unbinds.
    if (mContextMenu)
        RegisterMenuCommands(mContextMenu, false);
    mContextMenu = menu;
    if (mContextMenu)
        RegisterMenuCommands(mContextMenu, true);
    return 0;
}

QZRESULT LControl::RegisterMenuCommands(const RCPtr<LRefCountedObject>& menu, bool add)
{
    if (!menu)
    {
        // Without a registering hook this returns 0 and binds nothing.
        LogAssertion(ControlTexts::kSourcePath, kLineNoMenu);
        return kResultInvalidArgument;
    }
    // The menu's items are the controls library's; it walks them and binds each command here.
    if (GetPopupHooks().registerMenuCommands != nullptr)
        return GetPopupHooks().registerMenuCommands(*this, menu, add);
    return 0;
}

namespace {

// The global hot keys that know the command: the root window's first, then the application's.
LGlobalHotKeyManager* HotKeysKnowing(LRootWindow* root, const char* command)
{
    // Null when neither the root window's nor the application's hot key table knows the command.
    if (root != nullptr && root->GetGlobalHotKeyManager() &&
        root->GetGlobalHotKeyManager()->GetTable().HasHotKeys(command))
        return root->GetGlobalHotKeyManager().Get();
    LFrameworkApp* app = LFrameworkApp::sFrameworkApp;
    if (app != nullptr && app->GetGlobalHotKeyManager() && app->GetGlobalHotKeyManager()->GetTable().HasHotKeys(command))
        return app->GetGlobalHotKeyManager().Get();
    return nullptr;
}

} // namespace

QZRESULT LControl::BindMenuCommand(const String& command, bool add)
{
    // Returns 1 and binds nothing for an empty command, a missing notification handler or a
    // command no hot key table knows.
    if (command.IsEmpty() || !mNotificationHandlerRCPtr || HotKeysKnowing(GetRootWindow(), command.GetCString()) == nullptr)
        return 1;
    // The menu hands its command to this control directly, so the entry has no sender.
    if (add)
        mNotificationHandlerRCPtr->AddDirectHandler(&LControl::ForwardMenuCommand, command.GetCString());
    else
        mNotificationHandlerRCPtr->RemoveHandler(RCPtr<LNotificationDistributor>(), command.GetCString());
    return 0;
}

NotificationHandlerResultCode LControl::ForwardMenuCommand(const RCPtr<LNotificationDistributor>&,
                                                           const ConstRCPtr<LNotification>& notification)
{
    // The hot keys are looked up again when the command arrives, so a command removed from every
    // table since binding only asserts.
    const char* command = notification->GetId();
    LGlobalHotKeyManager* hotKeys = HotKeysKnowing(GetRootWindow(), command);
    if (hotKeys == nullptr || !hotKeys->GetTarget())
    {
        LogAssertion(ControlTexts::kSourcePath, kLineUnknownMenuCommand);
        return 1;
    }
    // A new notification with the same id goes to the hot key target without a sender; 1 is
    // returned on both paths.
    const RCPtr<LNotification> forwarded = LNotification::Create(command);
    if (forwarded)
        hotKeys->GetTarget()->ReceiveNotification(RCPtr<LNotificationDistributor>(), ConstRCPtr<LNotification>(forwarded));
    return 1;
}

std::int32_t LControl::BuildMenusFromCreateParams(std::vector<RCPtr<LRefCountedObject>>& menus)
{
    // Without create params or a menu building hook nothing is appended and 1 is returned.
    const RCPtr<LStringTable> params = mDescriptor ? mDescriptor->mCreateParams : RCPtr<LStringTable>();
    const auto buildMenu = GetPopupHooks().buildMenu;
    if (!params || buildMenu == nullptr)
        return 1;
    static constexpr char kPrefix[] = "CONTEXT_MENU";
    // The prefix length without the terminating zero, 12 characters.
    static constexpr std::size_t kPrefixLength = sizeof(kPrefix) - 1;
    // The keys of one group: the group's name and dot removed, in the table's key order.
    std::map<String, PopupHooks::MenuPairs, StringByteLess> groups;
    PopupHooks::MenuPairs single;
    for (const auto& entry : params->GetStrings())
    {
        const char* key = entry.first.GetCString();
        if (std::strncmp(key, kPrefix, kPrefixLength) != 0)
            continue;
        // The first dot after the prefix splits the key; e.g. "CONTEXT_MENU.Copy" goes to the
        // single menu as "Copy", "CONTEXT_MENU2.Copy" to group "CONTEXT_MENU2", and a key without
        // a dot is skipped.
        const char* dot = std::strchr(key + kPrefixLength, '.');
        if (dot == nullptr)
            continue;
        if (dot == key + kPrefixLength)
            single.emplace_back(String(dot + 1), entry.second);
        else
            groups[String(entry.first, 0, static_cast<std::uint32_t>(dot - key))].emplace_back(String(dot + 1), entry.second);
    }
    // Any key of the single form builds exactly one menu from those keys, and all grouped keys are
    // ignored.
    if (!single.empty())
    {
        menus.push_back(buildMenu(single));
        return 1;
    }
    // Otherwise one menu per group is appended, in the map's byte order of group names.
    for (const auto& group : groups)
        menus.push_back(buildMenu(group.second));
    return 1;
}

} // namespace QZ
