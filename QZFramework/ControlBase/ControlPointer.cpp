// QZ::LControl: pointer input, capture, clicks, the wheel chain, hit testing, the tool tip and
// the context menu.

#include "QZFramework/ControlBase/Control.h"
#include "QZFramework/ControlBase/RootWindow.h"
#include "QZFramework/ObjectBase/Assertion.h"

namespace QZ {

using namespace ControlTexts;

QZRESULT LControl::OnMouseEnter() { return 0; }
QZRESULT LControl::OnMouseMove(const RCPtr<LPointWithModifiersParam>&) { return 0; }
QZRESULT LControl::OnMouseDown(const RCPtr<LMouseButtonParam>&) { return 0; }
QZRESULT LControl::OnMouseUp(const RCPtr<LMouseButtonParam>&) { return 0; }
QZRESULT LControl::OnMouseLeave() { return 0; }
QZRESULT LControl::BeginMouseCapture(std::int32_t, const PointT<double>&) { return 1; }
QZRESULT LControl::EndMouseCapture() { return 1; }
QZRESULT LControl::OnMouseWheel(const RCPtr<LMouseWheelParam>&) { return 1; }
QZRESULT LControl::OnMouseWheelHorizontal(const RCPtr<LMouseWheelParam>&) { return 1; }
QZRESULT LControl::HandleClick(const RCPtr<LMouseButtonParam>&) { return 0; }
QZRESULT LControl::HandleLeftClick(const RCPtr<LMouseButtonParam>&) { return 0; }
QZRESULT LControl::HandleMiddleClick(const RCPtr<LMouseButtonParam>&) { return 0; }
QZRESULT LControl::HandleRightClick(const RCPtr<LMouseButtonParam>&) { return 0; }
bool LControl::ContainsPoint(const PointT<double>&) const { return false; }
LControl* LControl::HitTest(const PointT<double>&, bool, PointT<double>& outPoint, std::int32_t&)
{
    outPoint = PointT<double>();
    return nullptr;
}
std::int32_t LControl::GetEffectiveZOrder() const { return 0; }
QZRESULT LControl::SetDragThreshold(std::int32_t pixels)
{
    if (pixels < 0)
        return kResultInvalidArgument;
    mDragThreshold = pixels;
    return 0;
}
bool LControl::IsButtonDown(std::int32_t) const { return false; }
bool LControl::IsButtonDragging(std::int32_t) const { return false; }
QZRESULT LControl::ShowToolTip(bool, const PointT<double>&) { return 0; }
QZRESULT LControl::SetContextMenu(const RCPtr<LRefCountedObject>& menu)
{
    mContextMenu = menu;
    return 0;
}
LControl::PopupHooks& LControl::GetPopupHooks()
{
    static PopupHooks hooks;
    return hooks;
}
LRootWindow* LControl::FindRootWindow() { return GetRootWindow(); }
std::uint32_t LControl::NowMilliseconds() { return 0; }
double LControl::NowSeconds() { return 0.0; }

} // namespace QZ
