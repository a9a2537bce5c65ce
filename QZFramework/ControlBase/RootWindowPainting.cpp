// QZ::LRootWindow: the region of the window waiting to be repainted, and the paint pass that
// draws the tree into the renderer's current context.

#include "QZFramework/ControlBase/RootWindow.h"

#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/Renderer/Renderer.h"

#include <algorithm>

namespace QZ {

using namespace RootWindowTexts;

namespace {

constexpr double kSmallestExtent = 2.220446049250313e-16; // 2^-52

bool SameState(const RenderState& a, const RenderState& b)
{
    return a.mOrigin == b.mOrigin && a.mClipRect == b.mClipRect && a.mOpacity == b.mOpacity &&
           a.mStencilActive == b.mStencilActive && a.mStencilRCPtr.Get() == b.mStencilRCPtr.Get();
}

} // namespace

// Clips the rectangle to the window and adds it to the invalid region. A rectangle that is empty
// after clipping records nothing. For example, in a 100 by 50 window, (90, 40, 20, 20) becomes
// left 90, top 40, right 100, bottom 50, which is a 10 by 10 rectangle.
QZRESULT LRootWindow::InvalidateRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    // On the message thread the size is read afresh; other threads take the message thread's
    // last snapshot and never call into the OS window.
    const bool messageThread = std::this_thread::get_id() == mMessageThread;
    const PointT<double> size = messageThread ? PointT<double>(GetWindowSize().x, GetWindowSize().y) : GetClientSize();
    const std::int32_t left = std::max(x, 0);
    const std::int32_t top = std::max(y, 0);
    const std::int32_t right = std::min(x + width, static_cast<std::int32_t>(size.x));
    const std::int32_t bottom = std::min(y + height, static_cast<std::int32_t>(size.y));
    if (right - left <= 0 || bottom - top <= 0)
        return 0;
    const RgnEdges edges{left, top, right, bottom};
    {
        ScopedMutexLock lock(&mInvalidRegionMutex);
        mInvalidRegion.AddRect(edges);
        // Off the message thread the OS window is never touched; the rectangle waits in the
        // pending region until ForwardPendingRepaints passes it on.
        if (!messageThread)
        {
            mPendingRepaint.AddRect(edges);
            mRepaintPending.store(true, std::memory_order_release);
        }
    }
    if (messageThread && mOSWindow != nullptr)
        mOSWindow->InvalidateRect(RectT<int>(left, top, right - left, bottom - top));
    return 0;
}

// Passes the rectangles that other threads invalidated on to the OS window. The flag is read
// without the lock as a cheap early exit. It is cleared under the same lock that empties the
// pending region, so a rectangle added afterwards sets it again and is not lost. The OS calls are
// made after the lock is released.
void LRootWindow::ForwardPendingRepaints()
{
    if (!mRepaintPending.load(std::memory_order_acquire))
        return;
    RgnLight pending;
    {
        ScopedMutexLock lock(&mInvalidRegionMutex);
        pending.CopyFrom(mPendingRepaint);
        mPendingRepaint.Clear();
        mRepaintPending.store(false, std::memory_order_release);
    }
    if (mOSWindow == nullptr)
        return;
    for (const RgnLight::RectNode* node = pending.GetHead(); node != nullptr; node = node->next)
        mOSWindow->InvalidateRect(RectT<int>(node->left, node->top, node->right - node->left, node->bottom - node->top));
}

// InvalidateRect clips and records each rectangle on its own, and the result is 0 whatever those
// calls return.
QZRESULT LRootWindow::InvalidateRegion(const RgnLight& region)
{
    for (const RgnLight::RectNode* node = region.GetHead(); node != nullptr; node = node->next)
        InvalidateRect(node->left, node->top, node->right - node->left, node->bottom - node->top);
    return 0;
}

QZRESULT LRootWindow::InvalidateWindow()
{
    const PointT<int> size = GetWindowSize();
    return InvalidateRect(0, 0, size.x, size.y);
}

// Hands the accumulated invalid region to the caller and starts a new, empty one; whatever out
// held before is discarded.
void LRootWindow::TakeInvalidRegion(RgnLight& out)
{
    ScopedMutexLock lock(&mInvalidRegionMutex);
    out.Clear();
    out.CopyFrom(mInvalidRegion);
    mInvalidRegion.Clear();
}

// Draws the tree into the current context, clipped to the root's rectangle cut by the bounding box
// of region. A missing root, renderer or context, or an empty region, draws nothing and returns 0.
QZRESULT LRootWindow::Paint(const RgnLight& region)
{
    // The local reference keeps the root alive for the whole pass, even if the window's root is
    // replaced meanwhile.
    RCPtr<LControl> root = mRootControlRCPtr;
    if (!root || region.IsEmpty() || !mRendererRCPtr)
        return 0;
    if (mRendererRCPtr->GetStateDepth() > 0)
    {
        // A paint is under way: draw nothing now and have the whole window painted again.
        if (mOSWindow != nullptr)
            mOSWindow->RefreshBounds();
        return 0;
    }
    RgnEdges bounds{0, 0, 0, 0};
    region.GetBounds(bounds);
    RectT<double> clip = root->GetRect();
    RectT<double>::GetIntersection(clip, RectT<double>(bounds.left, bounds.top, bounds.right - bounds.left,
                                                       bounds.bottom - bounds.top), clip);
    LRenderContextInfo* context = mRendererRCPtr->GetCurrentContext();
    if (context == nullptr)
        return 0;
    QZ_ASSERT(context->mBounds.width > kSmallestExtent && context->mBounds.height > kSmallestExtent,
        RootWindowTexts::kSourcePath, kLinePaintContextSize);
    const PointT<int> size = GetWindowSize();
    mRendererRCPtr->PushClip(RectT<double>(0.0, 0.0, size.x, size.y), clip, RCPtr<LStencil>(), false);
    // The state is compared after drawing: the tree must restore every field that SameState
    // checks, and only this pass's clip may remain on the stack.
    const RenderState before = context->mRenderState;
    DrawControlTree(root.Get(), region, false);
    QZ_ASSERT(SameState(before, context->mRenderState), RootWindowTexts::kSourcePath, kLinePaintStateChanged);
    QZ_ASSERT(context->mRenderStateStack.size() == 1, RootWindowTexts::kSourcePath, kLinePaintStackDepth);
    mRendererRCPtr->PopClip();
    return 0;
}

// Draws control in the normal pass, then the controls it deferred, each with its own clip and
// opacity. This recurses, so a deferred control's own deferred controls follow it. A control
// without a layout sorts with z-order 0, and stable_sort keeps the order Draw deferred them in
// among entries that compare equal.
QZRESULT LRootWindow::DrawControlTree(LControl* control, const RgnLight& region, bool deferredPass)
{
    std::vector<LControl*> deferred;
    const QZRESULT result = control->Draw(mRendererRCPtr, region, deferred, deferredPass);
    QZ_ASSERT(result >= 0, RootWindowTexts::kSourcePath, kLinePaintDraw);
    if (deferred.empty())
        return result;
    std::vector<SortControl> order;
    order.reserve(deferred.size());
    for (std::uint32_t i = 0; i < deferred.size(); ++i)
    {
        const RCPtr<LLayoutDescriptor>& layout = deferred[i]->GetLayout();
        order.push_back({i, layout ? layout->mZOrder : 0});
    }
    std::stable_sort(order.begin(), order.end());
    const PointT<int> size = GetWindowSize();
    for (const SortControl& entry : order)
    {
        LControl* floating = deferred[entry.mIndex];
        // The deferred pass draws a control at its position in the window, so its clip lies in
        // window coordinates; it takes its own opacity, not its ancestors'.
        mRendererRCPtr->PushClip(RectT<double>(0.0, 0.0, size.x, size.y), floating->GetAbsoluteRect(), RCPtr<LStencil>(),
                                 false);
        if (LRenderContextInfo* context = mRendererRCPtr->GetCurrentContext())
        {
            context->mRenderState.mOpacity = floating->mOpacity;
            context->mRenderState.mStencilActive = false;
        }
        DrawControlTree(floating, region, true);
        mRendererRCPtr->PopClip();
    }
    return result;
}

} // namespace QZ
