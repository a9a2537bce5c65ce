// QZ::LRootWindow: the tree, input dispatch, hover, capture and focus records, the pump and the
// window size.

#include "QZFramework/ControlBase/RootWindow.h"

#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/Renderer/Renderer.h"

namespace QZ {

using namespace RootWindowTexts;

namespace {
IRootWindowApplication* gApplication = nullptr;
}

void LRootWindow::SetApplication(IRootWindowApplication* application) { gApplication = application; }
IRootWindowApplication* LRootWindow::GetApplication() { return gApplication; }

LRootWindow::LRootWindow(const RCPtr<LRenderer>& renderer, IWindowOSServices* osWindow)
    : mRendererRCPtr(renderer)
    , mOSWindow(osWindow)
    , mWindowRect(0, 0, 1024, 768)
    , mKeyQueue(&mKeyQueueMutex)
    , mSizeSnapshot((std::uint64_t{1024} << 32) | 768u)
{
}

LRootWindow::~LRootWindow() = default;

QZRESULT LRootWindow::SetRootControl(const RCPtr<LControl>& control)
{
    mRootControlRCPtr = control;
    return 0;
}
QZRESULT LRootWindow::SetRootControlByName(const String&) { return 0; }
QZRESULT LRootWindow::RemoveContainedReferences() { return LRefCountedObject::RemoveContainedReferences(); }
QZRESULT LRootWindow::ProcessMouseEvent(std::int32_t, std::int32_t, std::uint32_t, const PointT<int>&, std::uint32_t)
{
    return 0;
}
QZRESULT LRootWindow::ProcessMouseMove(const PointT<int>&, std::uint32_t, std::uint32_t) { return 0; }
QZRESULT LRootWindow::ProcessMouseWheel(const PointT<int>&, std::uint32_t, std::int32_t) { return 0; }
QZRESULT LRootWindow::DeliverKey(const RCPtr<LKeyParam>&) { return 0; }
QZRESULT LRootWindow::PostKeyParam(const RCPtr<LKeyParam>& key) { return mKeyQueue.Push(key); }
QZRESULT LRootWindow::OnWindowMoved(const PointT<int>&) { return 0; }
std::int32_t LRootWindow::ConstrainWindowSize(PointT<int>&) { return 0; }
QZRESULT LRootWindow::OnCloseButtonPressed() { return RequestClose(0); }
RCPtr<LControl> LRootWindow::HitTest(const PointT<double>&, PointT<double>& controlPoint, bool)
{
    controlPoint = PointT<double>();
    return RCPtr<LControl>();
}
QZRESULT LRootWindow::SetHoverControl(const RCPtr<LControl>& control)
{
    mHoverControlRCPtr = control;
    return 0;
}
QZRESULT LRootWindow::SetCaptureControl(const RCPtr<LControl>& control)
{
    mCaptureControlRCPtr = control;
    return 0;
}
QZRESULT LRootWindow::ReleaseCapture(LControl*)
{
    mCaptureControlRCPtr = RCPtr<LControl>();
    return 0;
}
QZRESULT LRootWindow::EndCapture() { return 0; }
QZRESULT LRootWindow::SetFocusedControl(const RCPtr<LControl>& control)
{
    mCurFocusedControlRCPtr = control;
    return 0;
}
QZRESULT LRootWindow::OnControlUnfocused(LControl*) { return 0; }
QZRESULT LRootWindow::OnTabKey(const RCPtr<LKeyParam>&) { return 0; }
QZRESULT LRootWindow::ReleaseFocusAndHover() { return 0; }
QZRESULT LRootWindow::RestoreFocus() { return 0; }
QZRESULT LRootWindow::ProcessGlobalHotKey(const RCPtr<LKeyParam>&) { return 1; }
RectT<int> LRootWindow::GetWindowRect() { return mWindowRect; }
PointT<int> LRootWindow::GetWindowSize() { return PointT<int>(mWindowRect.width, mWindowRect.height); }
PointT<int> LRootWindow::ClientToScreen(const PointT<int>& point) { return point; }
QZRESULT LRootWindow::SetWindowBounds(const RectT<int>&) { return 0; }
PointT<int> LRootWindow::GetMousePosition() { return PointT<int>(); }
std::uint32_t LRootWindow::GetMouseButtonState() { return 0; }
std::int32_t LRootWindow::CountPointersWithButtons(std::uint32_t) const { return 0; }
std::uint32_t LRootWindow::GetKeyModifiers() { return 0; }
CursorHandle LRootWindow::SetCursor(CursorHandle) { return nullptr; }
CursorHandle LRootWindow::SetCursorById(const String&) { return nullptr; }
QZRESULT LRootWindow::Activate() { return kResultFailed; }
QZRESULT LRootWindow::SetTextInputActive(bool, LControl*) { return 0; }
QZRESULT LRootWindow::RequestClose(std::int32_t result)
{
    if (mOSWindow == nullptr)
        return kResultFailed;
    mCloseResult = result;
    mClosePending = true;
    return 0;
}
std::int32_t LRootWindow::ProcessNotifications(bool deliverIdle) { return DeliverQueuedNotifications(deliverIdle); }
PointT<double> LRootWindow::GetClientSize() const
{
    const std::uint64_t size = mSizeSnapshot.load(std::memory_order_acquire);
    return PointT<double>(static_cast<double>(static_cast<std::uint32_t>(size >> 32)),
                          static_cast<double>(static_cast<std::uint32_t>(size)));
}
std::int64_t LRootWindow::GetMilliseconds() const
{
    return gApplication != nullptr ? static_cast<std::int64_t>(gApplication->GetMillisecondCounter()) : 0;
}
void LRootWindow::InvalidateRootRect(const RectT<int>& rect) { InvalidateRect(rect.x, rect.y, rect.width, rect.height); }
RCPtr<LNotificationDistributor> LRootWindow::GetIdleDistributor() { return RCPtr<LNotificationDistributor>(this); }
LControl* LRootWindow::ResolveToolTipOwner(LControl* control) { return control; }
void LRootWindow::RefreshWindowRect() {}

} // namespace QZ
