// QZ::LLook: binding a look descriptor, laying the look out for a size (parts and text box), its
// text and font, its pixel queries and the drawing of its parts and text.
#include "QZFramework/ControlBase/Look.h"

#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/Exception.h"
#include "QZFramework/Renderer/Renderer.h"
#include "QZFramework/Utilities/Computation/MathUtils.h"
#include "QZFramework/Utilities/Storage/ConstRCPtrArray.h"
#include "QZFramework/Utilities/Storage/RCPtrArray.h"

#include <algorithm>
#include <cmath>

namespace QZ {

// Returns the visual part cached in the slot, and makes it afresh from the docked part's source
// part when the slot is empty or was filled from a different source. Returns null when there is no
// docked part or it has no source part.
LVisualPart* LLook::PartOf(PartSlot& slot, const LDockedPart* docked)
{
    if (docked == nullptr || !docked->mPart)
        return nullptr;
    // An empty slot asks again each time: a part whose image could not be made may come later.
    if (!slot.part || slot.source != docked->mPart.Get())
    {
        slot.part = docked->mPart->CreateVisualPart();
        slot.source = docked->mPart.Get();
    }
    return slot.part.Get();
}

RCPtr<LLook> LLook::Create(const RCPtr<LLookDescriptor>& descriptor, bool wrap)
{
    RCPtr<LLook> look(new LLook());
    look->SetLookDescriptor(descriptor, wrap);
    return look;
}

QZRESULT LLook::SetLookDescriptor(const RCPtr<LLookDescriptor>& descriptor, bool wrap)
{
    mDescriptor = descriptor;
    // The text foreground is made anew from each descriptor, or emptied when the descriptor has
    // none.
    mTextForeground = descriptor && descriptor->mTextForegroundPart ? descriptor->mTextForegroundPart->CreateVisualPart()
                                                                     : RCPtr<LVisualPart>();
    if (descriptor && descriptor->mHasText)
    {
        // An existing font text is kept across descriptors, so its text and font survive; only
        // wrap and alignment are set again.
        if (!mFontText)
            mFontText = RCPtr<LFontText>(new LFontText(String(), RCPtr<LFont>()));
        mFontText->SetWrap(wrap);
        mFontText->SetAlignment(descriptor->mText.mTextHAlign, descriptor->mText.mTextVAlign);
    }
    else
    {
        // Without text, SetText and SetFont do nothing and return 1, DrawText returns 1, and
        // TextBoxSizeFor answers zero.
        mFontText = RCPtr<LFontText>();
    }
    mNonClientRects.SetCount(0);
    // One rect per non-client part of the new descriptor. The part loops stop at the smaller of
    // the two counts, so rects and parts always pair by index.
    mNonClientRects.SetCount(descriptor ? descriptor->mNonClientParts.GetCount() : 0u);
    mClientSlot = PartSlot();
    // Reset slots make every visual part be created again from the new descriptor on its next use.
    mNonClientSlots.assign(descriptor ? descriptor->mNonClientParts.GetCount() : 0u, PartSlot());
    const PointT<int> previous = mSize;
    // Zeroing the size keeps SetSize's same-size check from skipping the layout. A look sized 100
    // by 20 is laid out again at 100 by 20, while a look still at 0 by 0 waits for its first
    // SetSize.
    mSize = PointT<int>(0, 0);
    if (previous.x != 0 || previous.y != 0)
        SetSize(previous.x, previous.y);
    return 0;
}

PointT<float> LLook::TextBoxSizeFor(float width, float height) const
{
    if (!mDescriptor || !mDescriptor->mHasText)
        return PointT<float>(0.0f, 0.0f);
    const LLookDescriptor::TextProperties& t = mDescriptor->mText;
    // Each edge is the size times its Rel plus its Abs. At width 200, with left Rel 0 Abs 4 and
    // right Rel 1 Abs -4, the edges are 4 and 196, so the box is 192 wide.
    const float left = width * t.mTextLeftRel + static_cast<float>(t.mTextLeftAbs);
    const float right = width * t.mTextRightRel + static_cast<float>(t.mTextRightAbs);
    const float top = height * t.mTextTopRel + static_cast<float>(t.mTextTopAbs);
    const float bottom = height * t.mTextBottomRel + static_cast<float>(t.mTextBottomAbs);
    return PointT<float>(right - left, bottom - top);
}

QZRESULT LLook::SetSize(std::int32_t width, std::int32_t height)
{
    // An unchanged size recomputes nothing and keeps the client clip stencil.
    if (width == mSize.x && height == mSize.y)
        return 1;
    mSize = PointT<int>(width, height);
    const LDockedPart* client = mDescriptor ? mDescriptor->mClientPart.Get() : nullptr;
    const int l = client ? client->mLeft : 0;
    const int t = client ? client->mTop : 0;
    const int r = client ? client->mRight : 0;
    const int b = client ? client->mBottom : 0;
    // Left and top insets are clamped into the look, and right and bottom are added to the
    // remaining extent. At width 100 with mLeft 5 and mRight -5, x is 5 and width is clamp(90, 0,
    // 95), which is 90. Without a client part the rect is the whole look.
    mClientRect.x = std::clamp(l, 0, std::max(width, 0));
    mClientRect.y = std::clamp(t, 0, std::max(height, 0));
    mClientRect.width = std::clamp(width - mClientRect.x + r, 0, std::max(width - mClientRect.x, 0));
    mClientRect.height = std::clamp(height - mClientRect.y + b, 0, std::max(height - mClientRect.y, 0));
    if (!mDescriptor)
        return 1;
    for (std::uint32_t i = 0; i < mDescriptor->mNonClientParts.GetCount() && i < mNonClientRects.GetCount(); ++i)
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
        // A docked edge sits at its offset from that side, and an undocked edge follows from the
        // opposite edge and the part's size. At width 100, a part 20 wide docked only right with
        // mRight -2 spans 78 to 98; docked on both sides it stretches from mLeft to width plus
        // mRight.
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
        // Docked on neither side, the part is centred. At width 100 a part 20 wide spans 40 to 60,
        // overriding the edges derived above.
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
        mNonClientRects.GetAt(i) = RectT<int>(left, top, right - left, bottom - top);
    }
    if (mFontText)
    {
        // The text box in single precision, its size rounded half away from zero.
        const LLookDescriptor::TextProperties& tp = mDescriptor->mText;
        const float w = static_cast<float>(width);
        const float h = static_cast<float>(height);
        const float left = w * tp.mTextLeftRel + static_cast<float>(tp.mTextLeftAbs);
        const float top = h * tp.mTextTopRel + static_cast<float>(tp.mTextTopAbs);
        const PointT<float> box = TextBoxSizeFor(w, h);
        mTextBoxSize = PointT<int>(static_cast<int>(std::round(box.x)), static_cast<int>(std::round(box.y)));
        mFontText->SetBoxSize(mTextBoxSize.x, mTextBoxSize.y);
        // The origin is truncated toward zero while the box size is rounded. A left edge of 4.6
        // gives an origin of 4, and a box 191.5 wide becomes 192.
        mTextOrigin = PointT<int>(static_cast<int>(left), static_cast<int>(top));
    }
    // A new size ends any stencil the control set for the old one.
    mClientClipStencil = RCPtr<LStencil>();
    return 1;
}

QZRESULT LLook::SetText(const String& text)
{
    if (!mFontText)
        return 1;
    // Returns 0 when the text is unchanged and 1 when it was set.
    if (mFontText->GetText() == text)
        return 0;
    mFontText->SetText(text);
    return 1;
}

QZRESULT LLook::SetFont(const RCPtr<LFont>& font)
{
    if (!mFontText)
        return 1;
    const RCPtr<LFont>& present = mFontText->GetFont();
    // Fonts count as different when either is null or their name, size or style differ. The result
    // is 1 for different and 0 for equal.
    const bool differs = !present || !font || !(present->GetName() == font->GetName()) ||
                         present->GetSize() != font->GetSize() || present->GetStyle() != font->GetStyle();
    // Set even when equal in value, so the font text always holds the given font object.
    mFontText->SetFont(font);
    return differs ? 1 : 0;
}

void LLook::SetWrap(bool wrap)
{
    if (mFontText)
        mFontText->SetWrap(wrap);
}

void LLook::SetOverlayPart(const RCPtr<LVisualPart>& part, bool replacesClient)
{
    mOverlayPart = part;
    // The replace flag holds only with a part, so clearing the overlay brings the client part's
    // drawing back.
    mOverlayReplacesClient = part && replacesClient;
}

// The stencil clips the client parts and the text until the next size change clears it in SetSize.
void LLook::SetClientClipStencil(const RCPtr<LStencil>& stencil) { mClientClipStencil = stencil; }

} // namespace QZ

// ---------------------------------------------------------------- pixels and drawing

namespace QZ {

namespace {
// A part's pixel counts as a hit only when it is above this value; GetPixelAt returns this value
// when nothing is hit.
constexpr std::uint32_t kLookNoPixel = 0xFFFFFFu;

PointT<float> SizeOf(const RectT<int>& r) { return PointT<float>(static_cast<float>(r.width), static_cast<float>(r.height)); }
} // namespace

// An empty part (neither image nor colour) draws nothing and answers no pixel.
std::uint32_t LLook::GetPixelAt(const PointT<int>& point) const
{
    if (!mDescriptor)
        return kLookNoPixel;
    // Non-client parts are asked first, in index order, each with the point moved into its own
    // rect; the first hit wins. Without a descriptor nothing is asked, not even the overlay.
    for (std::uint32_t i = 0; i < mDescriptor->mNonClientParts.GetCount() && i < mNonClientRects.GetCount(); ++i)
    {
        const LVisualPart* part = PartOf(mNonClientSlots[i], mDescriptor->mNonClientParts[i].Get());
        if (part == nullptr)
            continue;
        const RectT<int>& r = mNonClientRects.GetAt(i);
        const std::uint32_t pixel = part->GetPixelInSize(PointT<int>(point.x - r.x, point.y - r.y), SizeOf(r));
        if (pixel > kLookNoPixel)
            return pixel;
    }
    const PointT<int> inClient(point.x - mClientRect.x, point.y - mClientRect.y);
    if (mOverlayPart)
    {
        const std::uint32_t pixel = mOverlayPart->GetPixelInSize(inClient, SizeOf(mClientRect));
        if (pixel > kLookNoPixel)
            return pixel;
    }
    // The client part's answer is returned as it is, hit or not.
    const LVisualPart* client = PartOf(mClientSlot, mDescriptor->mClientPart.Get());
    if (client == nullptr)
        return kLookNoPixel;
    return client->GetPixelInSize(inClient, SizeOf(mClientRect));
}

template <class DrawFn>
void LLook::ForEachUpdateRect(const RCPtr<LRenderer>& renderer, const RgnLight& updateRegion, const RectT<int>& target,
                              const RectT<int>& area, const RCPtr<LStencil>& stencil, DrawFn draw) const
{
    LRenderContextInfo* context = renderer->GetCurrentContext();
    if (context == nullptr || target.width <= 0 || target.height <= 0)
        return;
    // The context origin, rounded, maps between update-region coordinates and look coordinates.
    const int ox = RoundToInt(context->mRenderState.mOrigin.x);
    const int oy = RoundToInt(context->mRenderState.mOrigin.y);
    Array<RectT<int>> rects;
    // With no drawing region, the whole update region is drawn. Otherwise the drawing region,
    // taken in look coordinates, is shifted by the origin and intersected with it.
    if (mDrawingRegion.IsEmpty())
    {
        updateRegion.GetRects(rects);
    }
    else
    {
        RgnLight limited;
        limited.CopyFrom(mDrawingRegion);
        limited.Offset(ox, oy);
        limited.IntersectRegion(updateRegion);
        limited.GetRects(rects);
    }
    const RectT<double>& current = context->mRenderState.mClipRect;
    for (std::uint32_t i = 0; i < rects.GetCount(); ++i)
    {
        const RectT<int>& u = rects.GetAt(i);
        // Each update rect is moved into look coordinates and cut to the target. With origin
        // (10,10), update rect (15,15,50,50) and target (0,0,20,20), the clip is (5,5,15,15).
        const int left = std::max(u.x - ox, target.x);
        const int top = std::max(u.y - oy, target.y);
        const int right = std::min(u.x + u.width - ox, target.x + target.width);
        const int bottom = std::min(u.y + u.height - oy, target.y + target.height);
        if (right <= left || bottom <= top)
            continue;
        // Rects wholly outside the render state's current clip rect are skipped, compared in look
        // coordinates.
        if (right <= current.x || left >= current.x + current.width || bottom <= current.y ||
            top >= current.y + current.height)
            continue;
        // For each remaining rect, one clip is pushed with the given area as its frame, the cut
        // rect as its clip and the stencil, and draw runs once inside it.
        ClipDescriptor clip;
        clip.mFlavor = 1;
        clip.mArea = RectT<double>(area.x, area.y, area.width, area.height);
        clip.mClipRect = RectT<double>(left, top, right - left, bottom - top);
        clip.mStencilRCPtr = stencil;
        clip.mRelative = true;
        ScopedClip scope(renderer, clip);
        draw();
    }
}

void LLook::DrawPart(const RCPtr<LRenderer>& renderer, const RgnLight& updateRegion, const RectT<int>& target,
                     LVisualPart& part, const RCPtr<LStencil>& stencil) const
{
    // Area and clip bound are both the part's rect, and the part is drawn at that rect's size.
    ForEachUpdateRect(renderer, updateRegion, target, target, stencil,
                      [&] { part.Draw(*renderer, SizeOf(target)); });
}

QZRESULT LLook::DrawNonClient(const RCPtr<LRenderer>& renderer, const RgnLight& updateRegion)
{
    if (!mDescriptor)
        return 0;
    // Parts are drawn in index order and without a stencil.
    for (std::uint32_t i = 0; i < mDescriptor->mNonClientParts.GetCount() && i < mNonClientRects.GetCount(); ++i)
    {
        LVisualPart* part = PartOf(mNonClientSlots[i], mDescriptor->mNonClientParts[i].Get());
        if (part != nullptr)
            DrawPart(renderer, updateRegion, mNonClientRects.GetAt(i), *part, RCPtr<LStencil>());
    }
    return 0;
}

QZRESULT LLook::DrawClient(const RCPtr<LRenderer>& renderer, const RgnLight& updateRegion)
{
    LVisualPart* part = mDescriptor ? PartOf(mClientSlot, mDescriptor->mClientPart.Get()) : nullptr;
    // The overlay is drawn after the client part, and both are clipped by the client stencil.
    if (part != nullptr && !mOverlayReplacesClient)
        DrawPart(renderer, updateRegion, mClientRect, *part, mClientClipStencil);
    if (mOverlayPart)
        DrawPart(renderer, updateRegion, mClientRect, *mOverlayPart, mClientClipStencil);
    return 0;
}

// A text foreground must be a solid colour. A bitmap or gradient foreground is a skin defect:
// it is reported and the text is not drawn, instead of failing every paint of the window.
QZRESULT LLook::DrawText(const RCPtr<LRenderer>& renderer, const RgnLight& updateRegion, const PointT<double>& offset)
{
    if (!mFontText)
        return 1;
    // The foreground checks run before the empty-text check, so a defective skin foreground is
    // reported even with no text.
    if (!mTextForeground)
        return 0;
    if (mTextForeground->GetBitmap())
    {
        LogAssertion(LookTexts::kSourcePath, LookTexts::kLineBitmapForeground);
        return 0;
    }
    if (!mTextForeground->GetColorizer())
    {
        LogAssertion(LookTexts::kSourcePath, LookTexts::kLineForegroundNoColor);
        return 0;
    }
    if (mTextForeground->GetColorizer()->GetColorType() != IColorizer::kSolid)
    {
        LogAssertion(LookTexts::kSourcePath, LookTexts::kLineGradientForeground);
        return 0;
    }
    if (!mFontText->GetFont() || mFontText->GetText().IsEmpty())
        return 0;
    // The foreground is solid here, so its pixel at (0,0) gives the colour for every line.
    const Color colour = Color::FromARGB(mTextForeground->GetPixel(PointT<int>(0, 0)));
    const RectT<int> box(mTextOrigin.x, mTextOrigin.y, mTextBoxSize.x, mTextBoxSize.y);
    const RectT<int> whole(0, 0, mSize.x, mSize.y);
    ForEachUpdateRect(renderer, updateRegion, box, whole, mClientClipStencil, [&] {
        ClipDescriptor inBox;
        inBox.mFlavor = 1;
        // The inner clip keeps lines inside the text box; the outer one limits drawing to the
        // update rects and the client stencil.
        inBox.mArea = RectT<double>(box.x, box.y, box.width, box.height);
        inBox.mClipRect = inBox.mArea;
        inBox.mRelative = true;
        ScopedClip scope(renderer, inBox);
        const std::uint32_t lines = mFontText->GetLineCount();
        for (std::uint32_t i = 0; i < lines; ++i)
        {
            const RectT<float> r = mFontText->GetLineRect(i);
            // Line positions are moved by the offset and rounded. A line at x 3.4 with offset 1 is
            // drawn at x 2.
            renderer->DrawText(mFontText->GetLine(i), mFontText->GetFont(),
                               PointT<int>(RoundToInt(r.x - offset.x), RoundToInt(r.y - offset.y)), colour);
        }
    });
    return 0;
}

// The counted-pointer arrays over looks (a control's looks) and the constant arrays over visual
// parts, compiled whole once here.
template class ConstRCPtrArray<LLook, 1u, 0u>;
template class RCPtrArray<LLook, 1u, 0u>;
template class ConstRCPtrArray<LVisualPart, 1u, 0u>;

} // namespace QZ
