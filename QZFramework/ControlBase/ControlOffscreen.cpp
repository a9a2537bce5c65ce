// QZ::LControl: offscreen rendering (a control keeps the drawing of its visible content in a
// surface of its own, redraws only the parts of it that were invalidated, and copies it to the
// screen) and drawing snapshots of that surface for looking into drawing faults.
#include "QZFramework/ControlBase/Control.h"
#include "QZFramework/ControlBase/RootWindow.h"

#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/DebugTracer.h"
#include "QZFramework/Renderer/JUCE/JUCERenderContextInfo.h"
#include "QZFramework/Renderer/Renderer.h"
#include "QZFramework/Utilities/Computation/MathUtils.h"
#include "QZFramework/Utilities/Graphics/RgnLight.h"
#include "QZFramework/Utilities/Storage/QZArray.h"

#include <cmath>

namespace QZ {

using namespace ControlTexts;

namespace {

// Side of the square surface created only to reach the renderer and read its size limit;
// FitOffscreenSurface then sets the surface's bounds to the visible area, so this size is not
// kept.
constexpr std::int32_t kInitialSurfaceSide = 128;
// Debug dump flag bits, tested against mDumpFlags in WriteSnapshot: kDumpClear snapshots the
// surface after the dirty rectangles are cleared, kDumpChildren after the content is drawn into
// it.
constexpr std::uint32_t kDumpClear = 1;
constexpr std::uint32_t kDumpChildren = 4;

// Rounds the edges, not the size, so neighbouring rectangles meet on the same pixel; e.g. x 1.4,
// width 2.4 gives left 1, right RoundHalfAway(3.8) = 4, width 3, where rounding the width alone
// would give 2.
RectT<double> Rounded(const RectT<double>& r)
{
    const double x = RoundHalfAway(r.x);
    const double y = RoundHalfAway(r.y);
    return RectT<double>(x, y, RoundHalfAway(r.x + r.width) - x, RoundHalfAway(r.y + r.height) - y);
}

// Unions from into to one rectangle at a time, turning each x, y, width, height into the edge form
// AddRect takes (right = x + width); an empty from leaves to unchanged.
void AddRegion(RgnLight& to, const RgnLight& from)
{
    Array<RectT<int>> rects;
    from.GetRects(rects);
    for (std::uint32_t i = 0; i < rects.GetCount(); ++i)
    {
        const RectT<int>& r = rects.GetAt(i);
        to.AddRect(RgnEdges{r.x, r.y, r.x + r.width, r.y + r.height});
    }
}

} // namespace

// Prefers the root window's renderer; a control outside a root window falls back to its host's
// offscreen renderer, and with neither the empty pointer is returned, which callers test before
// use.
RCPtr<LRenderer> LControl::WindowRenderer()
{
    if (LRootWindow* root = GetRootWindow())
        return root->GetRenderer();
    IControlHost* host = GetHost();
    return host != nullptr ? host->GetOffscreenRenderer() : RCPtr<LRenderer>();
}

RectT<double> LControl::OffscreenArea()
{
    // The rounded visible rectangle, in the content coordinates that mOffscreenArea,
    // mOffscreenCovered and mOffscreenDirty all share.
    return Rounded(GetVisibleRect());
}

bool LControl::FitOffscreenSurface()
{
    const RectT<double> area = OffscreenArea();
    // The existing surface object is reused and only its bounds change, so an area over the
    // renderer's limit on either side drops the surface and reports false instead.
    if (!mOffscreenSurface || area.width > mOffscreenMaxSize.x || area.height > mOffscreenMaxSize.y)
    {
        mOffscreenSurface = RCPtr<LRenderContextInfo>();
        return false;
    }
    mOffscreenArea = area;
    mOffscreenSurface->mBounds = RectT<int>(0, 0, static_cast<int>(area.width), static_cast<int>(area.height));
    mOffscreenSurface->mRenderState.mOrigin = PointT<double>();
    // The whole new area becomes both covered and dirty, so the next DrawOffscreen redraws every
    // pixel of the resized surface.
    mOffscreenCovered.Clear();
    mOffscreenCovered.AddArea(area);
    mOffscreenDirty.Clear();
    mOffscreenDirty.AddArea(area);
    return true;
}

QZRESULT LControl::SetOffscreenRendering(bool on)
{
    // Returns 1 when already in the requested state, so a repeated call changes nothing and does
    // not invalidate.
    if (on == mOffscreenOn)
        return 1;
    if (on)
    {
        RCPtr<LRenderer> renderer = WindowRenderer();
        if (!mOffscreenAllowed || !renderer)
            return kResultFailed;
        RCPtr<LRenderContextInfo> surface;
        // A small surface is created first only to learn the maximum surface size;
        // mOffscreenMaxSize must be set before FitOffscreenSurface, which compares the area
        // against it.
        if (renderer->CreateRenderContext(RectT<int>(0, 0, kInitialSurfaceSide, kInitialSurfaceSide), 0, true, surface) < 0 ||
            !surface)
            return kResultFailed;
        const PointT<int> maximum = surface->GetMaxSurfaceSize();
        mOffscreenMaxSize = PointT<double>(maximum.x, maximum.y);
        mOffscreenSurface = surface;
        // On failure here FitOffscreenSurface has already dropped the surface and mOffscreenOn
        // stays false, so the control keeps drawing on screen.
        if (!FitOffscreenSurface())
            return kResultFailed;
        mOffscreenOn = true;
        InvalidateAll();
        return 0;
    }
    // Turning off drops the surface and both regions, and InvalidateAll makes the control redraw
    // fully on screen.
    mOffscreenOn = false;
    mOffscreenSurface = RCPtr<LRenderContextInfo>();
    mOffscreenCovered.Clear();
    mOffscreenDirty.Clear();
    InvalidateAll();
    return 0;
}

QZRESULT LControl::RecreateOffscreenSurface()
{
    // Returns 1 when offscreen rendering is off; when the new area no longer fits the renderer's
    // limit, it traces and switches offscreen rendering off instead of keeping a surface too small
    // for the content.
    if (!mOffscreenOn)
        return 1;
    if (FitOffscreenSurface())
    {
        InvalidateAll();
        return 0;
    }
    gDebugTracer.TraceLine(-1, "%s", kSurfaceTooLarge);
    gDebugTracer.TraceLine(-1, kSurfaceShutOff, mName.GetCString());
    SetOffscreenRendering(false);
    return kResultFailed;
}

void LControl::MarkOffscreenDirty(const RectT<double>& rect)
{
    // Own coordinates to content coordinates, limited to what the surface covers.
    const RectT<double> client = GetLookRect(-1);
    // E.g. client.x 10 and mScrollOffset.x 30 turn an own rect at x 15 into content x 35; parts
    // outside mOffscreenCovered are dropped, since the surface holds no pixels there.
    RgnLight dirty;
    dirty.AddArea(Rounded(RectT<double>(rect.x - client.x + mScrollOffset.x, rect.y - client.y + mScrollOffset.y,
                                        rect.width, rect.height)));
    dirty.IntersectRegion(mOffscreenCovered);
    AddRegion(mOffscreenDirty, dirty);
}

void LControl::BeginBoundsChange()
{
    // The look rectangle before the change; EndBoundsChange compares sizes against it, and
    // mInBoundsChange stops OnChildRectChanged from marking children meanwhile.
    mBoundsChangeLookRect = GetLookRect(-1);
    mInBoundsChange = true;
}

void LControl::EndBoundsChange()
{
    mInBoundsChange = false;
    if (!mOffscreenOn)
        return;
    const RectT<double> look = GetLookRect(-1);
    // Only a change of client size recreates the surface; a pure move keeps its pixels.
    if (look.width != mBoundsChangeLookRect.width || look.height != mBoundsChangeLookRect.height)
        RecreateOffscreenSurface();
}

void LControl::OnScrollOffsetChanged(const PointT<double>&, const PointT<double>&)
{
    // The surface's pixels are shifted rather than redrawn, so only the newly exposed strip
    // becomes dirty.
    if (!mOffscreenOn || !mOffscreenSurface)
        return;
    RCPtr<LRenderer> renderer = WindowRenderer();
    const RectT<double> previous = mOffscreenArea;
    const RectT<double> area = OffscreenArea();
    // A grown area cannot be scrolled into the surface; this asserts and returns without updating
    // mOffscreenArea or the regions.
    if (area.width > mOffscreenSurface->mBounds.width || area.height > mOffscreenSurface->mBounds.height)
    {
        LogAssertion(ControlTexts::kSourcePath, kLineSurfaceTooSmall);
        return;
    }
    if (renderer)
        renderer->ScrollRenderContext(mOffscreenSurface, PointT<int>(static_cast<int>(previous.x - area.x),
                                                                     static_cast<int>(previous.y - area.y)));
    mOffscreenArea = area;
    mOffscreenCovered.Clear();
    mOffscreenCovered.AddArea(area);
    // What scrolled into view was never drawn; what the surface still holds moved with it.
    RgnLight exposed;
    exposed.AddArea(area);
    RgnLight old;
    old.AddArea(previous);
    exposed.SubtractRegion(old);
    // Dirty parts that scrolled out of view are dropped; the remaining dirty region keeps content
    // coordinates, which scrolling does not change.
    mOffscreenDirty.IntersectRegion(mOffscreenCovered);
    AddRegion(mOffscreenDirty, exposed);
}

void LControl::OnChildRectChanged(LControl* child)
{
    if (!mOffscreenOn || child == nullptr)
        return;
    // Children docked with IsDocked(4) are always marked; other children are marked only outside a
    // scroll and outside a bounds change.
    if (child->IsDocked(4) || (!mScrolling && !mInBoundsChange))
        MarkOffscreenDirty(child->GetRectInParentClient());
}

void LControl::DrawOffscreen(const RCPtr<LRenderer>& renderer, const RgnLight& updateRegion,
                             std::vector<LControl*>& unclipped)
{
    const RectT<double> client = GetLookRect(-1);
    // The dirty parts inside the visible area, in surface pixels.
    RgnLight work;
    // The work region is taken out of mOffscreenDirty before drawing, so what is drawn now counts
    // as clean, while dirty parts outside the visible area stay marked.
    work.CopyFrom(mOffscreenDirty);
    RgnLight visible;
    visible.AddArea(mOffscreenArea);
    work.IntersectRegion(visible);
    mOffscreenDirty.SubtractRegion(work);
    // Content coordinates to surface pixels; e.g. mOffscreenArea.x 40 moves a dirty rect at x 50
    // to 10.
    work.Offset(-static_cast<std::int32_t>(mOffscreenArea.x), -static_cast<std::int32_t>(mOffscreenArea.y));
    if (!work.IsEmpty())
    {
        std::int32_t step = 0;
        renderer->RenderStart(mOffscreenSurface);
        Array<RectT<int>> rects;
        work.GetRects(rects);
        for (std::uint32_t i = 0; i < rects.GetCount(); ++i)
            mOffscreenSurface->ClearArea(rects.GetAt(i));
        WriteSnapshot(kDumpClear, step++);
        // The surface's pixel (0, 0) is the client area's top-left corner.
        renderer->PushState();
        renderer->PushOrigin(PointT<double>(-client.x, -client.y));
        std::vector<LControl*> ignored; // unclipped descendants are collected on screen below
        DrawLayers(renderer, work, ignored, 1, mKeepDockedOutside ? 1 : 3, false);
        // One PopClip for each of the two pushes above, restoring the renderer's state before the
        // surface is finished.
        renderer->PopClip();
        renderer->PopClip();
        renderer->RenderFinish(mOffscreenSurface);
        WriteSnapshot(kDumpChildren, step++);
    }
    // The control's whole rounded rectangle, used as the area of every update clip below.
    const RectT<double> whole(0.0, 0.0, RoundHalfAway(mRect.width), RoundHalfAway(mRect.height));
    const RectT<int> source(0, 0, mOffscreenSurface->mBounds.width, mOffscreenSurface->mBounds.height);
    // The surface's pixel (0, 0) lands on the client area's top-left corner on screen.
    const PointT<int> destination(RoundToInt(client.x), RoundToInt(client.y));
    LRenderContextInfo* screen = renderer->GetCurrentContext();
    const PointT<double> origin = screen->mRenderState.mOrigin;
    Array<RectT<int>> rects;
    updateRegion.GetRects(rects);
    // Runs draw once inside a clip of each update rectangle.
    const auto perUpdateRect = [&](const auto& draw) {
        for (std::uint32_t i = 0; i < rects.GetCount(); ++i)
        {
            const RectT<int>& u = rects.GetAt(i);
            ClipDescriptor clip;
            clip.mFlavor = 1;
            clip.mArea = whole;
            // Update rectangles are in screen pixels; subtracting the current origin makes the
            // clip relative, as mRelative states.
            clip.mClipRect = RectT<double>(u.x - origin.x, u.y - origin.y, u.width, u.height);
            clip.mRelative = true;
            ScopedClip scope(renderer, clip);
            draw();
        }
    };
    // The surface is copied to the screen only inside the update rectangles.
    perUpdateRect([&] { renderer->DrawRenderContext(mOffscreenSurface, destination, source); });
    // Non-client parts lie outside the surface; docked children stay on screen when kept outside.
    for (std::uint32_t i = 0; i < mLooks.GetCount(); ++i)
    {
        // Looks with an alpha of zero or less are skipped; the state's opacity is multiplied by
        // the look's alpha, e.g. 0.5 times 0.4 gives 0.2, and PopClip restores it.
        if (!mLooks[i] || !(mLookAlphas[i] > 0.0f))
            continue;
        renderer->PushState();
        renderer->GetCurrentContext()->mRenderState.mOpacity *= mLookAlphas[i];
        mLooks[i]->DrawNonClient(renderer, updateRegion);
        renderer->PopClip();
    }
    // The look layers drawn on screen also collect the unclipped descendants the surface pass
    // ignored.
    DrawLookLayers(renderer, updateRegion, unclipped, mKeepDockedOutside ? 2 : 4, 3, false);
    // The overlay is drawn last, above both the surface copy and the non-client parts.
    perUpdateRect([&] { DrawOverlay(renderer); });
}

void LControl::SetDebugDump(std::uint32_t flags, const String& folder)
{
    // The dump name joins the names from the topmost ancestor down to this control with
    // underscores, e.g. "Root_Panel_Button"; it is built once here, so later renames are not
    // reflected.
    mDumpFlags = flags;
    mDumpFolder = folder;
    std::string name;
    for (LControl* control = this; control != nullptr; control = control->mParent)
        name = std::string(control->mName.GetCString()) + (name.empty() ? "" : "_") + name;
    mDumpName = String(name.c_str());
}

void LControl::WriteSnapshot(std::uint32_t flag, std::int32_t step)
{
    // Nothing is written unless the flag is set in mDumpFlags and a surface exists; step is the
    // counter DrawOffscreen increases per snapshot.
    if ((mDumpFlags & flag) == 0 || !mOffscreenSurface)
        return;
    const char* stepName = flag == kDumpClear ? "ClearDirtyRegions" : flag == kDumpChildren ? "DrawChildren" : "UNKNOWN";
    WriteDebugSnapshot(*mOffscreenSurface, mDumpFolder, mDumpName, mDumpCounter, String(stepName), step);
}

} // namespace QZ
