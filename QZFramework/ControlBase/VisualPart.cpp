/*
 * Builds a visual part, folding the colorizer into one colorized bitmap when there is a bitmap, a
 * mask or a gradient, and ties the part's lifetime to the descriptor that caches it. The
 * descriptor's reference is counted as a contained one through AdjustContainedRefCount.
 * RemoveContainedReferences breaks the part–descriptor cycle by emptying that cache when it holds
 * this part.
 */
#include "QZFramework/ControlBase/VisualPart.h"

#include "QZFramework/ControlBase/VisualPartDescriptor.h"
#include "QZFramework/ObjectBase/Assertion.h"

#include <exception>

namespace QZ {

using namespace VisualPartTexts;

namespace {

// The solid colour that stands in for a gradient the bitmaps cannot render: its start colour.
class StartColorColorizer : public IColorizer
{
public:
    explicit StartColorColorizer(const IColorizer& gradient)
        : mColor(gradient.GetStartColor())
    {
    }
    std::int32_t GetColorType() const override { return kSolid; }
    Color GetStartColor() const override { return mColor; }
    Color GetEndColor() const override { return mColor; }
    PointT<float> GetStartPoint() const override { return PointT<float>(); }
    PointT<float> GetEndPoint() const override { return PointT<float>(); }

private:
    Color mColor;
};

// A gradient type whose start and end colours match counts as solid here, so it is passed to
// CreateColorized unchanged instead of being replaced by its start colour.
bool IsGradient(const IColorizer& colorizer)
{
    return colorizer.GetColorType() != IColorizer::kSolid && colorizer.GetStartColor() != colorizer.GetEndColor();
}

} // namespace

LVisualPart::LVisualPart(const String& name, const RCPtr<LBitmap>& bitmap, const PointT<int>& size,
                         std::int32_t resizeType, const RCPtr<LColorizer>& colorizer, float alphaModifier,
                         const RCPtr<LBitmap>& mask)
    : mName(name)
    , mBitmap(bitmap)
    , mSize(size)
    , mResizeType(resizeType)
    , mColorizer(colorizer)
    , mAlphaModifier(alphaModifier)
    , mMask(mask)
{
    if (mBitmap)
    {
        if (mBitmap->GetWidth() != mSize.x || mBitmap->GetHeight() != mSize.y)
            LogAssertion(VisualPartTexts::kSourcePath, kLineBitmapSize);
        // The size is taken from the bitmap even after a mismatch is reported, so mSize matches
        // any given bitmap.
        mSize = PointT<int>(mBitmap->GetWidth(), mBitmap->GetHeight());
    }
    if (!mColorizer)
        return;
    const bool gradient = mColorizer->GetColorType() != IColorizer::kSolid;
    if (!mBitmap && !mMask && !gradient)
        return; // a solid colour alone is drawn as a fill
    // Built in every case, since colours may point at it and must stay valid through
    // CreateColorized.
    const StartColorColorizer startColor(*mColorizer);
    const IColorizer* colours = mColorizer.Get();
    if (IsGradient(*mColorizer))
    {
        LogAssertion(VisualPartTexts::kSourcePath, kLineGradientBitmap);
        colours = &startColor;
    }
    try
    {
        mBitmap = LBitmap::CreateColorized(colours, mSize, mBitmap, mAlphaModifier, mMask);
    }
    catch (const std::exception&)
    {
        // A part of no size, or a bitmap together with a mask: the part keeps what it has.
        LogAssertion(VisualPartTexts::kSourcePath, kLineColorizeFailed);
    }
}

LVisualPart::~LVisualPart() = default;

// The old owner's contained count is removed before the new owner is set, so there is one count
// per owner. Passing the current owner again nets zero, and a null descriptor only removes the
// count.
void LVisualPart::SetOwnerDescriptor(const RCPtr<LVisualPartDescriptor>& descriptor)
{
    if (mOwner)
        AdjustContainedRefCount(-1);
    mOwner = descriptor;
    if (mOwner)
        AdjustContainedRefCount(1);
}

QZRESULT LVisualPart::RemoveContainedReferences()
{
    if (!mOwner)
    {
        LogAssertion(VisualPartTexts::kSourcePath, kLineNoOwner);
    }
    else if (mOwner->GetCachedVisualPart().Get() != this)
    {
        LogAssertion(VisualPartTexts::kSourcePath, kLineOwnerNotCaching);
    }
    else
    {
        AdjustContainedRefCount(-1);
        mOwner->ClearVisualPart(); // releases the cache's reference
    }
    return LRefCountedObject::RemoveContainedReferences();
}

} // namespace QZ
