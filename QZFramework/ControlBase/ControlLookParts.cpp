// QZ::LControl: what a control changes on its looks at run time: a bitmap over (or instead of) a
// look's client part, the region a look may draw in, the part that colours a look's text, and the
// child that shows a pixel at a point.
#include "QZFramework/ControlBase/Control.h"

#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/Utilities/Computation/MathUtils.h"
#include "QZFramework/Utilities/Graphics/RgnLight.h"

namespace QZ {

using namespace ControlTexts;

// Checks that index names an existing slot, and fails if that slot holds no look. A null bitmap
// removes the look's overlay part; if there is none, the method returns 1 and does no repaint.
// Otherwise it builds a new "overlay" part sized to the bitmap's pixel width and height, with no
// colorizer, alpha 1.0 and no second bitmap. The control is repainted only when the changed look
// is the active one.
QZRESULT LControl::SetLookBitmap(const RCPtr<LBitmap>& bitmap, std::int32_t resizeType, std::int32_t index,
                                 bool replacesClient)
{
    if (index < 0 || index >= static_cast<std::int32_t>(mLooks.GetCount()))
    {
        LogAssertion(ControlTexts::kSourcePath, kLineLookIndex);
        return kResultInvalidArgument;
    }
    LLook* look = mLooks[static_cast<std::uint32_t>(index)].Get();
    if (look == nullptr)
        return kResultFailed;
    QZRESULT result = 0;
    if (!bitmap)
    {
        if (!look->GetOverlayPart())
            return 1;
        look->SetOverlayPart(RCPtr<LVisualPart>(), false);
    }
    else
    {
        const PointT<int> size(bitmap->GetWidth(), bitmap->GetHeight());
        look->SetOverlayPart(RCPtr<LVisualPart>(new LVisualPart(String("overlay"), bitmap, size, resizeType,
                                                                RCPtr<LColorizer>(), 1.0f, RCPtr<LBitmap>())),
                             replacesClient);
    }
    if (GetActiveLookIndex() == index)
        InvalidateAll();
    return result;
}

// Walks the looks from last to first and stops at the first negative result. The return value is
// the result for the last look it visited. A 1 from a look with no overlay to remove does not stop
// the loop. With no looks, it returns 0.
QZRESULT LControl::SetAllLooksBitmap(const RCPtr<LBitmap>& bitmap, std::int32_t resizeType, bool replacesClient)
{
    QZRESULT result = 0;
    for (std::int32_t i = static_cast<std::int32_t>(mLooks.GetCount()) - 1; i >= 0; --i)
    {
        result = SetLookBitmap(bitmap, resizeType, i, replacesClient);
        if (result < 0)
            break;
    }
    return result;
}

RCPtr<LBitmap> LControl::GetLookBitmap(std::int32_t index)
{
    // Returns empty before calling GetLook, so a control with no looks does not log GetLook's
    // assertion. An out-of-range index falls back through GetLook to the active look or the first
    // non-null look.
    if (mLooks.GetCount() == 0)
        return RCPtr<LBitmap>();
    RCPtr<LLook> look = GetLook(index);
    if (!look || !look->GetOverlayPart())
        return RCPtr<LBitmap>();
    return look->GetOverlayPart()->GetBitmap();
}

// HasLook also rejects slots that hold a null look. The whole control is repainted whatever the
// region covers.
QZRESULT LControl::SetLookDrawingRegion(std::int32_t index, const RgnLight& region)
{
    if (!HasLook(index))
        return kResultInvalidArgument;
    mLooks[static_cast<std::uint32_t>(index)]->SetDrawingRegion(region);
    InvalidateAll();
    return 0;
}

// The region is the control's full local rect minus the other look's drawing region. For example,
// a 100x40 control whose other look draws in its left 50x40 gives this look the right half. If
// index equals otherIndex, the look gets the rect minus its own current region.
QZRESULT LControl::SetLookDrawingRegionExcluding(std::int32_t index, std::int32_t otherIndex)
{
    if (!HasLook(index) || !HasLook(otherIndex))
        return kResultInvalidArgument;
    RgnLight region;
    region.AddArea(RectT<double>(0.0, 0.0, mRect.width, mRect.height));
    region.SubtractRegion(mLooks[static_cast<std::uint32_t>(otherIndex)]->GetDrawingRegion());
    mLooks[static_cast<std::uint32_t>(index)]->SetDrawingRegion(region);
    InvalidateAll();
    return 0;
}

QZRESULT LControl::ClearLookDrawingRegion(std::int32_t index)
{
    // A negative index clears the region of every non-null look. A non-negative index must name an
    // existing non-null look.
    if (index < 0)
    {
        for (std::uint32_t i = 0; i < mLooks.GetCount(); ++i)
            if (mLooks[i])
                mLooks[i]->ClearDrawingRegion();
    }
    else if (HasLook(index))
    {
        mLooks[static_cast<std::uint32_t>(index)]->ClearDrawingRegion();
    }
    else
    {
        return kResultInvalidArgument;
    }
    InvalidateAll();
    return 0;
}

// A null part is an argument error. A missing or null look returns kResultFailed instead.
QZRESULT LControl::SetLookTextForeground(const RCPtr<LVisualPart>& part, std::int32_t index)
{
    if (!part)
    {
        LogAssertion(ControlTexts::kSourcePath, ControlTexts::kLineMissingPart);
        return kResultInvalidArgument;
    }
    if (!HasLook(index))
    {
        LogAssertion(ControlTexts::kSourcePath, kLineMissingLook);
        return kResultFailed;
    }
    mLooks[static_cast<std::uint32_t>(index)]->SetTextForegroundPart(part);
    InvalidateAll();
    return 0;
}

// The point is in this control's coordinates. Without an active look, the client offset comes from
// a default-constructed rect.
RCPtr<LControl> LControl::FindOpaqueChildAt(const PointT<int>& point)
{
    const std::int32_t active = GetActiveLookIndex();
    const RectT<int> client = active >= 0 ? mLooks[static_cast<std::uint32_t>(active)]->GetClientRect() : RectT<int>();
    // Children are tested from the last entry of mChildren to the first. The first child that is
    // not transparent at the point wins.
    for (std::int32_t i = static_cast<std::int32_t>(mChildList.GetCount()) - 1; i >= 0; --i)
    {
        LControl* child = mChildList.mChildren[static_cast<std::uint32_t>(i)].Get();
        // Maps the point into the child: add the rounded scroll offset, then subtract the active
        // look's client origin and the child's rounded origin. For example, point (30,20), scroll
        // (0,10), client (2,2) and child at (10,5) give (18,23).
        const PointT<int> inChild(point.x + RoundToInt(mScrollOffset.x) - client.x - RoundToInt(child->mRect.x),
                                  point.y + RoundToInt(mScrollOffset.y) - client.y - RoundToInt(child->mRect.y));
        if (!child->IsTransparentAt(inChild))
            return RCPtr<LControl>(child);
    }
    return RCPtr<LControl>();
}

} // namespace QZ
