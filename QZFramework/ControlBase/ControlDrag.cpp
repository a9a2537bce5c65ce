// QZ::LControl: drag modes, drop targets, automatic edge scrolling and kinetic scrolling.

#include "QZFramework/ControlBase/Control.h"
#include "QZFramework/ControlBase/RootWindow.h"
#include "QZFramework/ObjectBase/Assertion.h"

namespace QZ {

using namespace ControlTexts;

QZRESULT LControl::SetDragMode(std::int32_t mode, std::int32_t flags)
{
    mDragMode = mode;
    mDragFlags = flags;
    return 0;
}
void LControl::OnDragStart() {}
void LControl::InitDragState() {}
void LControl::OnDrag(const RCPtr<LPointWithModifiersParam>&) {}
void LControl::OnDragEnd() {}
LControl* LControl::FindDropTarget(LControl*, const PointT<double>&) { return nullptr; }
RectT<double> LControl::GetDragLimits(LControl*) { return RectT<double>(0.0, 0.0, 4503599627370496.0, 4503599627370496.0); }
QZRESULT LControl::OnDrop(LControl*) { return kResultFailed; }
QZRESULT LControl::StartKineticScroll(std::int32_t, double, double, double, const RCPtr<LControl>&) { return 0; }
QZRESULT LControl::StopKineticScroll(std::int32_t) { return 1; }
void LControl::StepKineticScroll() {}
void LControl::FlickTest() {}
void LControl::AutoScroll(const PointT<double>&, const PointT<double>&, bool, bool, const RectT<double>&) {}

} // namespace QZ
