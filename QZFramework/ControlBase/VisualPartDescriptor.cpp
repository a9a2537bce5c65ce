/*
 * Describes a skin part and makes its visual part on first use, cutting the image and mask
 * rectangles out of their files. The result is cached until the part clears it. The sizes given
 * for the image and mask are checked against the part's size.
 */
#include "QZFramework/ControlBase/VisualPartDescriptor.h"

#include "QZFramework/ControlBase/VisualPart.h"
#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/Utilities/Graphics/Bitmap.h"

namespace QZ {

using namespace VisualPartDescriptorTexts;

namespace {

bool SameSize(const RectT<int>& rect, const PointT<int>& size)
{
    return rect.width == size.x && rect.height == size.y;
}

// The rectangle cut out of the bitmap loaded from path; empty when the file cannot be read.
RCPtr<LBitmap> LoadRectangle(const String& path, const RectT<int>& rect)
{
    RCPtr<LBitmap> file = LBitmap::Load(path);
    if (!file)
        return RCPtr<LBitmap>();
    return LBitmap::CreateSubBitmap(file, rect);
}

} // namespace

LVisualPartDescriptor::LVisualPartDescriptor(const String& name, const String& imagePath, const RectT<int>& imageRect,
                                             const PointT<int>& size, std::int32_t resizeType,
                                             const RCPtr<LColorizer>& colorizer, float alphaModifier,
                                             const String& maskPath, const RectT<int>& maskRect)
    : mName(name)
    , mImagePath(imagePath)
    , mImageRect(imageRect)
    , mSize(size)
    , mResizeType(resizeType)
    , mColorizer(colorizer)
    , mAlphaModifier(alphaModifier)
    , mMaskPath(maskPath)
    , mMaskRect(maskRect)
{
    if (!mImagePath.IsEmpty())
    {
        if (!SameSize(mImageRect, mSize))
            LogAssertion(VisualPartDescriptorTexts::kSourcePath, kLineImageSize);
        // An image rectangle decides the size, so the mask check below compares against the image
        // rectangle's size.
        mSize = PointT<int>(mImageRect.width, mImageRect.height);
    }
    if (!mMaskPath.IsEmpty() && !SameSize(mMaskRect, mSize))
        LogAssertion(VisualPartDescriptorTexts::kSourcePath, kLineMaskSize);
}

LVisualPartDescriptor::~LVisualPartDescriptor() = default;

RCPtr<LVisualPart> LVisualPartDescriptor::CreateVisualPart()
{
    if (mVisualPart)
        return mVisualPart;
    RCPtr<LBitmap> mask;
    if (!mMaskPath.IsEmpty())
        mask = LoadRectangle(mMaskPath, mMaskRect);
    RCPtr<LVisualPart> part;
    if (mImagePath.IsEmpty())
    {
        // Without an image or a colorizer nothing is cached, so each later call tries again; the
        // same holds when the image fails to load.
        if (!mColorizer)
            return RCPtr<LVisualPart>();
        part = new LVisualPart(mName, RCPtr<LBitmap>(), mSize, mResizeType, mColorizer, mAlphaModifier, mask);
    }
    else
    {
        RCPtr<LBitmap> bitmap = LoadRectangle(mImagePath, mImageRect);
        if (!bitmap)
            return RCPtr<LVisualPart>();
        // The part's size is the loaded rectangle's size, so the part's constructor reports no
        // size mismatch here.
        part = new LVisualPart(mName, bitmap, PointT<int>(bitmap->GetWidth(), bitmap->GetHeight()), mResizeType,
                               mColorizer, mAlphaModifier, mask);
    }
    // The cache is set before the owner is recorded, so the cache's reference already exists when
    // SetOwnerDescriptor counts it as contained.
    mVisualPart = part;
    part->SetOwnerDescriptor(RCPtr<LVisualPartDescriptor>(this));
    return part;
}

void LVisualPartDescriptor::ClearVisualPart()
{
    mVisualPart = nullptr;
}

} // namespace QZ
