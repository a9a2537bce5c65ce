// QZ::LControl: drawing a control and its children through the renderer in the fixed order, and
// the look pixel queries that hit testing relies on.
#include "QZFramework/ControlBase/Control.h"

#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/Renderer/Renderer.h"
#include "QZFramework/Utilities/Computation/MathUtils.h"
#include "QZFramework/Utilities/Graphics/RgnLight.h"

#include <algorithm>

namespace QZ {

using namespace ControlTexts;

namespace {

constexpr QZRESULT kBadArgument = static_cast<QZRESULT>(0x80000003);
constexpr int kLineWrongPass = 900;

RectT<double> Intersect(const RectT<double>& a, const RectT<double>& b)
{
    const double left = std::max(a.x, b.x);
    const double top = std::max(a.y, b.y);
    const double right = std::min(a.x + a.width, b.x + b.width);
    const double bottom = std::min(a.y + a.height, b.y + b.height);
    return right > left && bottom > top ? RectT<double>(left, top, right - left, bottom - top) : RectT<double>();
}

bool IsEmpty(const RectT<double>& r) { return !(r.width > 0.0) || !(r.height > 0.0); }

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
        LogAssertion(kSourcePath, kLineWrongPass);
        return kBadArgument;
    }
    if (!IsVisible(false))
        return 0;
    LRenderContextInfo* context = renderer ? renderer->GetCurrentContext() : nullptr;
    if (context == nullptr)
        return 0;
    // The control's rectangle in the coordinates the renderer currently draws in.
    // Children are drawn inside their parent's content origin, so their own rectangle is in place.
    const RectT<double> inParent = mRect;
    RectT<double> target = unclippedPass ? GetAbsoluteRect() : inParent;
    if (!unclippedPass)
        target = Intersect(target, context->mRenderState.mClipRect);
    if (IsEmpty(target))
    {
        if (mUnclippedDescendants > 0)
            CollectUnclipped(unclipped, true, false);
        return 0;
    }
    const RectT<double> area = unclippedPass ? GetAbsoluteRect() : inParent;
    ClipDescriptor own;
    own.mFlavor = 1;
    own.mArea = RectT<double>(RoundHalfAway(area.x), RoundHalfAway(area.y), RoundHalfAway(area.width),
                              RoundHalfAway(area.height));
    own.mClipRect = target;
    own.mRelative = true;
    ScopedClip scope(renderer, own);
    context->mRenderState.mOpacity *= mOpacity;

    const PointT<double> origin = context->mRenderState.mOrigin;
    if (!updateRegion.IntersectsArea(RectT<double>(0.0, 0.0, mRect.width, mRect.height), origin))
    {
        if (mUnclippedDescendants > 0)
            CollectUnclipped(unclipped, true, false);
        return 0;
    }
    QZ_ASSERT(mLooks.GetCount() == mLookAlphas.size(), kSourcePath, kLineLookCount);
    for (int layer = 0; layer < 2; ++layer)
    {
        for (std::uint32_t i = 0; i < mLooks.GetCount(); ++i)
        {
            if (!mLooks[i] || !(mLookAlphas[i] > 0.0f))
                continue;
            renderer->PushState();
            renderer->GetCurrentContext()->mRenderState.mOpacity *= mLookAlphas[i];
            if (layer == 0)
                mLooks[i]->DrawClient(renderer, updateRegion);
            else
                mLooks[i]->DrawNonClient(renderer, updateRegion);
            renderer->PopClip();
        }
    }
    DrawContent(renderer);
    for (std::uint32_t i = 0; i < mLooks.GetCount(); ++i)
    {
        if (!(mLookAlphas[i] > 0.0f))
            continue;
        renderer->PushState();
        renderer->GetCurrentContext()->mRenderState.mOpacity *= mLookAlphas[i];
        if (mLooks[i])
            mLooks[i]->DrawText(renderer, updateRegion,
                                mTextScrollsWithContent ? mScrollOffset : PointT<double>());
        // The children, clipped ones only, in Z order: those docked on both axes are not clipped
        // to the scrolled content area, as their layout already keeps them in view.
        const RectT<double> look = GetLookRect(static_cast<std::int32_t>(i));
        for (std::uint32_t c = 0; c < mChildList.GetCount(); ++c)
        {
            LControl* child = mChildList.GetAt(c, kZOrder);
            if (child->mLayout && !child->mLayout->mClipToParent)
                break;
            ClipDescriptor content;
            if (child->IsDocked(3))
            {
                content.mFlavor = 2;
                content.mOffset = PointT<double>(look.x - mScrollOffset.x, look.y - mScrollOffset.y);
            }
            else
            {
                content.mFlavor = 1;
                content.mRelative = true;
                content.mArea = RectT<double>(look.x - mScrollOffset.x, look.y - mScrollOffset.y,
                                              mScrollOffset.x + look.width, mScrollOffset.y + look.height);
                content.mClipRect = RectT<double>(RoundHalfAway(look.x), RoundHalfAway(look.y),
                                                  RoundHalfAway(look.width), RoundHalfAway(look.height));
            }
            ScopedClip childScope(renderer, content);
            child->Draw(renderer, updateRegion, unclipped, false);
        }
        renderer->PopClip();
    }
    DrawOverlay(renderer);
    for (std::uint32_t c = 0; c < mChildList.GetCount(); ++c)
    {
        LControl* child = mChildList.GetAt(c, kZOrder);
        if (child->mLayout && !child->mLayout->mClipToParent && child->IsVisible(false))
            unclipped.push_back(child);
    }
    return 0;
}

} // namespace QZ
