// QZ::LLook: binding a look descriptor, laying the look out for a size, its pixel queries and
// the drawing of its parts.
#include "QZFramework/ControlBase/Look.h"

#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/Renderer/Renderer.h"
#include "QZFramework/Utilities/Graphics/RgnLight.h"
#include "QZFramework/Utilities/Storage/QZArray.h"

#include "QZFramework/Utilities/Computation/MathUtils.h"

#include <algorithm>

namespace QZ {

RCPtr<LLook> LLook::Create(const RCPtr<LLookDescriptor>& descriptor, bool wrap)
{
    RCPtr<LLook> look(new LLook());
    look->SetLookDescriptor(descriptor, wrap);
    return look;
}

QZRESULT LLook::SetLookDescriptor(const RCPtr<LLookDescriptor>& descriptor, bool wrap)
{
    mDescriptor = descriptor;
    mWrap = wrap;
    mNonClientRects.assign(descriptor ? descriptor->mNonClientParts.GetCount() : 0u, RectT<int>());
    const PointT<int> previous = mSize;
    mSize = PointT<int>(0, 0);
    if (previous.x != 0 || previous.y != 0)
        SetSize(previous.x, previous.y);
    return 0;
}

QZRESULT LLook::SetSize(std::int32_t width, std::int32_t height)
{
    if (width == mSize.x && height == mSize.y)
        return 1;
    mSize = PointT<int>(width, height);
    const LDockedPart* client = mDescriptor ? mDescriptor->mClientPart.Get() : nullptr;
    const int l = client ? client->mLeft : 0;
    const int t = client ? client->mTop : 0;
    const int r = client ? client->mRight : 0;
    const int b = client ? client->mBottom : 0;
    mClientRect.x = std::clamp(l, 0, std::max(width, 0));
    mClientRect.y = std::clamp(t, 0, std::max(height, 0));
    mClientRect.width = std::clamp(width - mClientRect.x + r, 0, std::max(width - mClientRect.x, 0));
    mClientRect.height = std::clamp(height - mClientRect.y + b, 0, std::max(height - mClientRect.y, 0));
    if (!mDescriptor)
        return 1;
    for (std::uint32_t i = 0; i < mDescriptor->mNonClientParts.GetCount() && i < mNonClientRects.size(); ++i)
    {
        const LDockedPart* part = mDescriptor->mNonClientParts[i].Get();
        if (part == nullptr)
            continue;
        const std::uint32_t flags = part->mDockFlags;
        const bool dl = (flags & LDockedPart::kDockLeft) != 0;
        const bool dt = (flags & LDockedPart::kDockTop) != 0;
        const bool dr = (flags & LDockedPart::kDockRight) != 0;
        const bool db = (flags & LDockedPart::kDockBottom) != 0;
        const int pw = part->GetWidth();
        const int ph = part->GetHeight();
        int left = dl ? part->mLeft : 0;
        int top = dt ? part->mTop : 0;
        int right = dr ? width + part->mRight : width;
        int bottom = db ? height + part->mBottom : height;
        if (!dl)
            left = right - pw;
        if (!dt)
            top = bottom - ph;
        if (!dr)
            right = left + pw;
        if (!db)
            bottom = top + ph;
        if (!dl && !dr)
        {
            left = (width - pw) / 2;
            right = left + pw;
        }
        if (!dt && !db)
        {
            top = (height - ph) / 2;
            bottom = top + ph;
        }
        mNonClientRects[i] = RectT<int>(left, top, right - left, bottom - top);
    }
    return 1;
}

QZRESULT LLook::SetText(const String& text)
{
    if (!HasText())
        return 1;
    if (mText == text)
        return 0;
    mText = text;
    return 1;
}

} // namespace QZ

// ---------------------------------------------------------------- pixels and drawing

namespace QZ {

namespace {
constexpr std::uint32_t kNoPixel = 0xFFFFFFu;
}

RCPtr<LVisualPart> LLook::PartOf(const LDockedPart* docked)
{
    if (docked == nullptr || !docked->mPart)
        return RCPtr<LVisualPart>();
    return docked->mPart->CreateVisualPart();
}

std::uint32_t LLook::GetPixelAt(const PointT<int>& point) const
{
    if (!mDescriptor)
        return kNoPixel;
    for (std::uint32_t i = 0; i < mDescriptor->mNonClientParts.GetCount() && i < mNonClientRects.size(); ++i)
    {
        RCPtr<LVisualPart> part = PartOf(mDescriptor->mNonClientParts[i].Get());
        if (!part)
            continue;
        const RectT<int>& r = mNonClientRects[i];
        const std::uint32_t pixel = part->GetPixelInSize(PointT<int>(point.x - r.x, point.y - r.y),
                                                         PointT<float>(static_cast<float>(r.width), static_cast<float>(r.height)));
        if (pixel > kNoPixel)
            return pixel;
    }
    RCPtr<LVisualPart> client = PartOf(mDescriptor->mClientPart.Get());
    if (!client)
        return kNoPixel;
    return client->GetPixelInSize(PointT<int>(point.x - mClientRect.x, point.y - mClientRect.y),
                                  PointT<float>(static_cast<float>(mClientRect.width), static_cast<float>(mClientRect.height)));
}

void LLook::DrawPart(const RCPtr<LRenderer>& renderer, const RgnLight& updateRegion, const RectT<int>& target,
                     LVisualPart& part)
{
    LRenderContextInfo* context = renderer->GetCurrentContext();
    if (context == nullptr)
        return;
    const PointT<double> origin = context->mRenderState.mOrigin;
    Array<RectT<int>> rects;
    updateRegion.GetRects(rects);
    for (std::uint32_t i = 0; i < rects.GetCount(); ++i)
    {
        const RectT<int>& u = rects[i];
        const int left = std::max(u.x - RoundToInt(origin.x), target.x);
        const int top = std::max(u.y - RoundToInt(origin.y), target.y);
        const int right = std::min(u.x + u.width - RoundToInt(origin.x), target.x + target.width);
        const int bottom = std::min(u.y + u.height - RoundToInt(origin.y), target.y + target.height);
        if (right <= left || bottom <= top)
            continue;
        ClipDescriptor clip;
        clip.mFlavor = 1;
        clip.mArea = RectT<double>(target.x, target.y, target.width, target.height);
        clip.mClipRect = RectT<double>(left, top, right - left, bottom - top);
        clip.mRelative = true;
        ScopedClip scope(renderer, clip);
        part.Draw(*renderer, PointT<float>(static_cast<float>(target.width), static_cast<float>(target.height)));
    }
}

QZRESULT LLook::DrawNonClient(const RCPtr<LRenderer>& renderer, const RgnLight& updateRegion)
{
    if (!mDescriptor)
        return 0;
    for (std::uint32_t i = 0; i < mDescriptor->mNonClientParts.GetCount() && i < mNonClientRects.size(); ++i)
    {
        RCPtr<LVisualPart> part = PartOf(mDescriptor->mNonClientParts[i].Get());
        if (part)
            DrawPart(renderer, updateRegion, mNonClientRects[i], *part);
    }
    return 0;
}

QZRESULT LLook::DrawClient(const RCPtr<LRenderer>& renderer, const RgnLight& updateRegion)
{
    RCPtr<LVisualPart> part = mDescriptor ? PartOf(mDescriptor->mClientPart.Get()) : RCPtr<LVisualPart>();
    if (part)
        DrawPart(renderer, updateRegion, mClientRect, *part);
    return 0;
}

// A text foreground must be a solid colour. A bitmap or gradient foreground is a skin defect:
// it is reported and the text is not drawn, instead of failing every paint of the window.
QZRESULT LLook::DrawText(const RCPtr<LRenderer>&, const RgnLight&, const PointT<double>&)
{
    if (!HasText())
        return 1;
    RCPtr<LVisualPart> foreground =
        mDescriptor->mTextForegroundPart ? mDescriptor->mTextForegroundPart->CreateVisualPart() : RCPtr<LVisualPart>();
    if (!foreground)
        return 0;
    if (foreground->GetBitmap())
    {
        LogAssertion(LookTexts::kSourcePath, LookTexts::kLineBitmapForeground);
        return 0;
    }
    if (!foreground->GetColorizer())
    {
        LogAssertion(LookTexts::kSourcePath, LookTexts::kLineForegroundNoColor);
        return 0;
    }
    if (foreground->GetColorizer()->GetColorType() != IColorizer::kSolid)
    {
        LogAssertion(LookTexts::kSourcePath, LookTexts::kLineGradientForeground);
        return 0;
    }
    return 0;
}

} // namespace QZ
