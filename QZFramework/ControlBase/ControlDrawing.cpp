// QZ::LControl: drawing a control and its children through the renderer in the fixed order, and
// the look pixel queries that hit testing relies on.
#include "QZFramework/ControlBase/Control.h"

#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/Renderer/Renderer.h"
#include "QZFramework/Utilities/Computation/MathUtils.h"
#include "QZFramework/Utilities/Graphics/RgnLight.h"
#include "QZFramework/Utilities/Storage/QZArray.h"

#include <algorithm>

namespace QZ {

using namespace ControlTexts;

namespace {

constexpr QZRESULT kControlDrawingBadArgument = static_cast<QZRESULT>(0x80000003);
constexpr int kLineWrongPass = 900;

RectT<double> Intersect(const RectT<double>& a, const RectT<double>& b)
{
    const double left = std::max(a.x, b.x);
    const double top = std::max(a.y, b.y);
    const double right = std::min(a.x + a.width, b.x + b.width);
    const double bottom = std::min(a.y + a.height, b.y + b.height);
    return right > left && bottom > top ? RectT<double>(left, top, right - left, bottom - top) : RectT<double>();
}

bool ControlDrawingIsEmpty(const RectT<double>& r) { return !(r.width > 0.0) || !(r.height > 0.0); }

// A render state whose opacity is multiplied by a look's alpha for the length of a scope. A look at
// full alpha leaves the state as it is, so nothing is pushed (each push and pop costs the toolkit
// renderer a state change).
class LookAlphaState
{
public:
    LookAlphaState(const RCPtr<LRenderer>& renderer, float alpha)
        : mRenderer(alpha != 1.0f ? renderer.Get() : nullptr)
    {
        if (mRenderer == nullptr)
            return;
        mRenderer->PushState();
        mRenderer->GetCurrentContext()->mRenderState.mOpacity *= alpha;
    }
    ~LookAlphaState()
    {
        if (mRenderer != nullptr)
            mRenderer->PopClip();
    }
    LookAlphaState(const LookAlphaState&) = delete;
    LookAlphaState& operator=(const LookAlphaState&) = delete;

private:
    LRenderer* mRenderer;
};

} // namespace

std::uint32_t LControl::GetLookPixel(const PointT<int>& point, std::int32_t index)
{
    if (!HasLook(index))
        return 0xFFFFFFu;
    return mLooks[static_cast<std::uint32_t>(index)]->GetPixelAt(point);
}

bool LControl::IsTransparentAt(const PointT<int>& point)
{
    for (std::uint32_t i = 0; i < mLooks.GetCount(); ++i)
    {
        if (!mLooks[i] || !(mLookAlphas[i] > 0.0f))
            continue;
        if (GetLookPixel(point, static_cast<std::int32_t>(i)) >= 0x1000000u)
            return false;
    }
    return true;
}

QZRESULT LControl::Draw(const RCPtr<LRenderer>& renderer, const RgnLight& updateRegion, std::vector<LControl*>& unclipped,
                        bool unclippedPass)
{
    const bool clipped = !mLayout || mLayout->mClipToParent;
    if (clipped == unclippedPass)
    {
        LogAssertion(ControlTexts::kSourcePath, kLineWrongPass);
        return kControlDrawingBadArgument;
    }
    if (!IsVisible(false))
        return 0;
    LRenderContextInfo* context = renderer ? renderer->GetCurrentContext() : nullptr;
    if (context == nullptr)
        return 0;
    // The control's rectangle in the coordinates the renderer currently draws in: its parent's
    // content coordinates in the normal pass, root coordinates in the unclipped pass.
    const RectT<double> area = unclippedPass ? GetAbsoluteRect() : mRect;
    RectT<double> target = area;
    if (!unclippedPass)
        target = Intersect(target, context->mRenderState.mClipRect);
    if (ControlDrawingIsEmpty(target))
    {
        if (mUnclippedDescendants > 0)
            CollectUnclipped(unclipped, true, false);
        return 0;
    }
    ClipDescriptor own;
    own.mFlavor = 1;
    own.mArea = RectT<double>(RoundHalfAway(area.x), RoundHalfAway(area.y), RoundHalfAway(area.width),
                              RoundHalfAway(area.height));
    own.mClipRect = target;
    own.mRelative = true;
    ScopedClip scope(renderer, own);
    renderer->GetCurrentContext()->mRenderState.mOpacity *= mOpacity;

    const PointT<double> origin = renderer->GetCurrentContext()->mRenderState.mOrigin;
    if (updateRegion.IntersectsArea(RectT<double>(0.0, 0.0, mRect.width, mRect.height), origin))
    {
        if (mOffscreenOn && mOffscreenSurface)
            DrawOffscreen(renderer, updateRegion, unclipped);
        else
            DrawLayers(renderer, updateRegion, unclipped, 1, 3, true);
        for (std::uint32_t c = 0; c < mChildList.GetCount(); ++c)
        {
            LControl* child = mChildList.GetAt(c, kZOrder);
            if (child->mLayout && !child->mLayout->mClipToParent && child->IsVisible(false))
                unclipped.push_back(child);
        }
    }
    else if (mUnclippedDescendants > 0)
    {
        CollectUnclipped(unclipped, true, false);
    }
    ++mDumpCounter;
    return 0;
}

// Pushes, for every rectangle of the update region that meets the renderer's clip, a clip of that
// rectangle (in the control's own coordinates) and calls draw inside it.
template <class DrawFn>
static void ForEachUpdateRect(const RCPtr<LRenderer>& renderer, const RgnLight& updateRegion,
                              const RectT<double>& ownArea, DrawFn draw)
{
    LRenderContextInfo* context = renderer->GetCurrentContext();
    const PointT<double> origin = context->mRenderState.mOrigin;
    const RectT<double> current = context->mRenderState.mClipRect;
    Array<RectT<int>> rects;
    updateRegion.GetRects(rects);
    for (std::uint32_t i = 0; i < rects.GetCount(); ++i)
    {
        const RectT<int>& u = rects.GetAt(i);
        const RectT<double> local = Intersect(RectT<double>(u.x - origin.x, u.y - origin.y, u.width, u.height), current);
        if (ControlDrawingIsEmpty(local))
            continue;
        // A rectangle that holds the whole clip in force would clip nothing further.
        if (local == current && ownArea.x == 0.0 && ownArea.y == 0.0)
        {
            draw();
            continue;
        }
        ClipDescriptor clip;
        clip.mFlavor = 1;
        clip.mArea = ownArea;
        clip.mClipRect = local;
        clip.mRelative = true;
        ScopedClip scope(renderer, clip);
        draw();
    }
}

void LControl::DrawLayers(const RCPtr<LRenderer>& renderer, const RgnLight& updateRegion, std::vector<LControl*>& unclipped,
                          int firstRun, int lastRun, bool overlay)
{
    QZ_ASSERT(mLooks.GetCount() == mLookAlphas.size(), ControlTexts::kSourcePath, kLineLookCount);
    for (int layer = 0; layer < 2; ++layer)
    {
        for (std::uint32_t i = 0; i < mLooks.GetCount(); ++i)
        {
            if (!mLooks[i] || !(mLookAlphas[i] > 0.0f))
                continue;
            const LookAlphaState alpha(renderer, mLookAlphas[i]);
            if (layer == 0)
                mLooks[i]->DrawClient(renderer, updateRegion);
            else
                mLooks[i]->DrawNonClient(renderer, updateRegion);
        }
    }
    const RectT<double> whole(0.0, 0.0, RoundHalfAway(mRect.width), RoundHalfAway(mRect.height));
    ForEachUpdateRect(renderer, updateRegion, whole, [&] { DrawContent(renderer); });
    DrawLookLayers(renderer, updateRegion, unclipped, firstRun, lastRun);
    if (overlay)
        ForEachUpdateRect(renderer, updateRegion, whole, [&] { DrawOverlay(renderer); });
}

void LControl::DrawLookLayers(const RCPtr<LRenderer>& renderer, const RgnLight& updateRegion,
                              std::vector<LControl*>& unclipped, int firstRun, int lastRun, bool text)
{
    for (std::uint32_t i = 0; i < mLooks.GetCount(); ++i)
    {
        if (!(mLookAlphas[i] > 0.0f))
            continue;
        const LookAlphaState alpha(renderer, mLookAlphas[i]);
        if (mLooks[i] && text)
            mLooks[i]->DrawText(renderer, updateRegion, mTextScrollsWithContent ? mScrollOffset : PointT<double>());
        if (mChildList.GetCount() > 0)
            DrawChildrenOfLook(renderer, updateRegion, i, unclipped, firstRun, lastRun);
    }
}

// The clipped children in Z order, in three runs by their number of docked axes (0, 1, 2). Runs 1
// and 2 are clipped to the look's client area and scrolled with the content; run 3 (docked on both
// axes) only takes the content origin, its layout already keeps it in view. Runs outside
// [firstRun, lastRun] step over their children without drawing them. A child whose rectangle misses
// the clip or the update region is stepped over without a call: only its unclipped descendants are
// collected.
void LControl::DrawChildrenOfLook(const RCPtr<LRenderer>& renderer, const RgnLight& updateRegion, std::uint32_t look,
                                  std::vector<LControl*>& unclipped, int firstRun, int lastRun)
{
    const RectT<double> client = GetLookRect(static_cast<std::int32_t>(look));
    const RectT<double> clientClip(RoundHalfAway(client.x), RoundHalfAway(client.y), RoundHalfAway(client.width),
                                   RoundHalfAway(client.height));
    const RCPtr<LStencil> stencil = mLooks[look] ? mLooks[look]->GetClientClipStencil() : RCPtr<LStencil>();
    const std::uint32_t count = mChildList.GetCount();
    std::uint32_t index = 0;
    for (int run = 1; run <= 3 && index < count; ++run)
    {
        const std::int32_t dockedAxes = run - 1;
        const auto inRun = [&](LControl* child) {
            if (child->mLayout && !child->mLayout->mClipToParent)
                return false;
            return static_cast<std::int32_t>(child->IsDocked(0)) + static_cast<std::int32_t>(child->IsDocked(1)) ==
                   dockedAxes;
        };
        const auto skipRun = [&] {
            for (; index < count; ++index)
            {
                LControl* child = mChildList.GetAt(index, kZOrder);
                if (!inRun(child))
                    break;
                if (child->mUnclippedDescendants > 0 && child->IsVisible(false))
                    child->CollectUnclipped(unclipped, true, false);
            }
        };
        if (run < firstRun || run > lastRun)
        {
            skipRun();
            continue;
        }
        ClipDescriptor clip;
        if (run == 3)
        {
            clip.mFlavor = 2;
            clip.mOffset = PointT<double>(client.x - mScrollOffset.x, client.y - mScrollOffset.y);
        }
        else
        {
            const RectT<double>& current = renderer->GetCurrentContext()->mRenderState.mClipRect;
            if (ControlDrawingIsEmpty(clientClip) || ControlDrawingIsEmpty(Intersect(clientClip, current)))
            {
                skipRun();
                continue;
            }
            clip.mFlavor = 1;
            clip.mRelative = true;
            clip.mArea = RectT<double>(client.x - mScrollOffset.x, client.y - mScrollOffset.y,
                                       mScrollOffset.x + client.width, mScrollOffset.y + client.height);
            clip.mClipRect = clientClip;
            clip.mStencilRCPtr = stencil;
        }
        ScopedClip scope(renderer, clip);
        const RenderState& state = renderer->GetCurrentContext()->mRenderState;
        const RectT<double> visible = state.mClipRect;
        const PointT<double> origin = state.mOrigin;
        for (; index < count; ++index)
        {
            LControl* child = mChildList.GetAt(index, kZOrder);
            if (!inRun(child))
                break;
            // A child that misses the clip or the update region would draw nothing: it is not
            // entered, so a small repaint only walks down the branches it touches.
            if (ControlDrawingIsEmpty(Intersect(child->mRect, visible)) || !child->IsVisible(false) ||
                !updateRegion.IntersectsArea(child->mRect, origin))
            {
                if (child->mUnclippedDescendants > 0 && child->IsVisible(false))
                    child->CollectUnclipped(unclipped, true, false);
                continue;
            }
            child->Draw(renderer, updateRegion, unclipped, false);
        }
    }
}

} // namespace QZ
