// QZ::LVisualPart: drawing a part with its resize type and the pixel queries hit testing uses.
#include "QZFramework/ControlBase/VisualPart.h"

#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/Exception.h"
#include "QZFramework/Renderer/Renderer.h"
#include "QZFramework/Utilities/Computation/MathUtils.h"

#include <cmath>

namespace QZ {

using namespace VisualPartTexts;

namespace {

// Returned for points outside the part. Because it is below 0x1000000, the shrunk search treats it
// as a pixel without alpha.
constexpr std::uint32_t kVisualPartDrawingNoPixel = 0xFFFFFFu;
// Requested sizes within this of the part's own size are treated as the unscaled size.
constexpr float kSizeTolerance = 1.1920929e-6f;

// Same values as LVisualPartDescriptor::ResizeType.
enum ResizeType : std::int32_t
{
    kStretch = 0,
    kTile = 1,
    kCenter = 2,
};

} // namespace

// A bitmap is handed to the renderer with the resize type. Otherwise the colorizer's start colour,
// scaled by the alpha modifier, fills the area, and a fill that ends up with no alpha draws
// nothing.
QZRESULT LVisualPart::Draw(LRenderer& renderer, const PointT<float>& size)
{
    if (mBitmap)
    {
        renderer.DrawBitmap(mBitmap, RectT<int>(0, 0, RoundToInt(size.x), RoundToInt(size.y)), mResizeType);
        return 0;
    }
    if (!mColorizer)
        ThrowRuntimeError(kNoColorizerToDraw);
    if (mColorizer->GetColorType() != IColorizer::kSolid)
        LogAssertion(VisualPartTexts::kSourcePath, kLineGradientFill);
    Color colour = mColorizer->GetStartColor();
    colour.a *= mAlphaModifier;
    if (colour.a <= 0.0f)
        return 0;
    // Centred fills keep the part's own size: with size 100 by 40 and a 20 by 10 part, the
    // rectangle is (40, 15, 20, 10).
    if (mResizeType == kCenter)
    {
        const int w = static_cast<int>(size.x);
        const int h = static_cast<int>(size.y);
        renderer.FillRectangle(RectT<int>((w - mSize.x) / 2, (h - mSize.y) / 2, mSize.x, mSize.y), colour, true);
    }
    else
    {
        renderer.FillRectangle(RectT<int>(0, 0, RoundToInt(size.x), RoundToInt(size.y)), colour, true);
    }
    return 0;
}

// Sampled in the part's own size. A solid fill answers its colour with the alpha modifier applied,
// while gradients cannot be sampled and throw.
std::uint32_t LVisualPart::GetPixel(const PointT<int>& point) const
{
    if (point.x < 0 || point.y < 0 || point.x >= mSize.x || point.y >= mSize.y)
        return kVisualPartDrawingNoPixel;
    if (mBitmap)
        return mBitmap->GetPixel(point.x, point.y).ToARGB();
    if (!mColorizer)
        ThrowRuntimeError(kNoColorizerToSample);
    switch (mColorizer->GetColorType())
    {
    case IColorizer::kSolid:
    {
        Color colour = mColorizer->GetStartColor();
        colour.a *= mAlphaModifier;
        return colour.ToARGB();
    }
    case IColorizer::kLinearGradient:
        ThrowRuntimeError(kLinearSampled);
    case IColorizer::kRadialGradient:
        ThrowRuntimeError(kRadialSampled);
    default:
        LogAssertion(VisualPartTexts::kSourcePath, kLineOtherColorType);
        ThrowRuntimeError(kRadialSampled);
    }
}

// Maps a point in a drawn size back onto the part according to the resize type. Tiles wrap, so a
// 10 by 10 part tiled over 40 by 40 answers point (23, 7) with its pixel (3, 7). Centring shifts
// the point by half the size difference, and stretching scales it.
std::uint32_t LVisualPart::GetPixelInSize(const PointT<int>& point, const PointT<float>& size) const
{
    const float pw = static_cast<float>(mSize.x);
    const float ph = static_cast<float>(mSize.y);
    if (std::fabs(size.x - pw) <= kSizeTolerance && std::fabs(size.y - ph) <= kSizeTolerance)
        return GetPixel(point);
    if (point.x < 0 || point.y < 0 || static_cast<float>(point.x) >= size.x || static_cast<float>(point.y) >= size.y)
        return kVisualPartDrawingNoPixel;
    if (mResizeType == kTile)
    {
        const int mx = static_cast<int>(pw + 0.5f);
        const int my = static_cast<int>(ph + 0.5f);
        int x = static_cast<int>(static_cast<float>(point.x) + 0.5f);
        int y = static_cast<int>(static_cast<float>(point.y) + 0.5f);
        if (mx != 0)
            x %= mx;
        if (my != 0)
            y %= my;
        return GetPixel(PointT<int>(x, y));
    }
    if (mResizeType == kCenter)
    {
        const double x = point.x - (size.x - pw) * 0.5;
        const double y = point.y - (size.y - ph) * 0.5;
        return GetPixel(PointT<int>(RoundToInt(x), RoundToInt(y)));
    }
    // Stretch example: a part 10 wide drawn 40 wide maps point 20 to source 5.
    const double sx = pw / size.x;
    const double sy = ph / size.y;
    const double srcX = point.x * sx;
    const double srcY = point.y * sy;
    if (size.x >= pw && size.y >= ph)
        return GetPixel(PointT<int>(static_cast<int>(srcX), static_cast<int>(srcY)));
    // Shrunk: the first pixel with alpha in the block of source pixels that maps onto the point,
    // so that thin opaque lines still hit.
    const int x0 = static_cast<int>(std::floor(srcX));
    const int y0 = static_cast<int>(std::floor(srcY));
    // Shrunk example: a 40 by 40 part drawn 10 by 10 gives scale 4. Point (2, 2) then starts at
    // (8, 8), and n is 4, so a 4 by 4 block is scanned.
    const int n = static_cast<int>(std::floor(srcY + std::max(1.0, sy)) - std::floor(srcY));
    std::uint32_t last = kVisualPartDrawingNoPixel;
    for (int dx = 0; dx < n; ++dx)
    {
        for (int dy = 0; dy < n; ++dy)
        {
            last = GetPixel(PointT<int>(x0 + dx, y0 + dy));
            if (last >= 0x1000000u)
                return last;
        }
    }
    // When no pixel in the block has alpha, the last one sampled is returned.
    return last;
}

// Hit tests a bare bitmap by wrapping it in a temporary part with no colorizer or mask. A null
// bitmap gives a 0 by 0 part, which answers no pixel for every point.
std::uint32_t LVisualPart::GetPixelOfBitmap(const RCPtr<LBitmap>& bitmap, std::int32_t resizeType,
                                            const PointT<int>& point, const PointT<float>& size)
{
    const PointT<int> bitmapSize = bitmap ? PointT<int>(bitmap->GetRect().width, bitmap->GetRect().height) : PointT<int>();
    LVisualPart part(String(), bitmap, bitmapSize, resizeType, RCPtr<LColorizer>(), 1.0f, RCPtr<LBitmap>());
    return part.GetPixelInSize(point, size);
}

} // namespace QZ
