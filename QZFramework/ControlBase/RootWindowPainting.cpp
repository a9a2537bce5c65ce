// QZ::LRootWindow: the invalid region and the paint pass.

#include "QZFramework/ControlBase/RootWindow.h"

#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/Renderer/Renderer.h"

namespace QZ {

using namespace RootWindowTexts;

QZRESULT LRootWindow::InvalidateRect(std::int32_t, std::int32_t, std::int32_t, std::int32_t) { return 0; }
QZRESULT LRootWindow::InvalidateRegion(const RgnLight&) { return 0; }
QZRESULT LRootWindow::InvalidateWindow() { return 0; }
void LRootWindow::TakeInvalidRegion(RgnLight& out)
{
    ScopedMutexLock lock(&mInvalidRegionMutex);
    out.CopyFrom(mInvalidRegion);
    mInvalidRegion.Clear();
}
QZRESULT LRootWindow::Paint(const RgnLight&) { return 0; }
QZRESULT LRootWindow::DrawControlTree(LControl*, const RgnLight&, bool) { return 0; }

} // namespace QZ
