#pragma once
// QZ::LVisualPart: the drawable form of a skin part: a bitmap (from an image file, optionally
// colorized and masked) drawn with a resize type, or a solid colour fill. Visual parts are made by
// their descriptors (QZ::LVisualPartDescriptor::CreateVisualPart), cached there and shared by
// every look that uses the part. This file holds the part's construction and its ownership by
// the descriptor's cache; drawing and pixel queries belong with the looks that use them.
// Message thread only.

#include "QZFramework/ControlBase/Colorizer.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/ObjectBase/Result.h"
#include "QZFramework/Utilities/Graphics/Bitmap.h"
#include "QZFramework/Utilities/Graphics/CTTypes.h"
#include "QZFramework/Utilities/Graphics/RgnLight.h"
#include "QZFramework/Utilities/Storage/StringT.h"

#include <cstdint>

namespace QZ {

class LVisualPartDescriptor;

namespace VisualPartTexts {
constexpr const char* kSourcePath = "QZFramework/ControlBase/VisualPart";
constexpr int kLineBitmapSize = 38;       // the bitmap's size differs from the part's size
constexpr int kLineGradientBitmap = 52;   // a gradient colorizer that cannot be rendered: start colour used
constexpr int kLineColorizeFailed = 57;   // colorizing the bitmap or mask failed: the part keeps it uncoloured
constexpr int kLineOwnerNotCaching = 131; // RemoveContainedReferences: the owner does not cache this part
constexpr int kLineNoOwner = 136;         // RemoveContainedReferences without an owner
} // namespace VisualPartTexts

class LVisualPart : public virtual LRefCountedObject
{
public:
    // With a bitmap, the bitmap's size becomes the part's size (a different size given is
    // reported). With a colorizer and a bitmap, a mask or a gradient colorizer, the bitmap is
    // replaced by the colorized one; a solid colorizer alone stays a fill. A skin defect here (a
    // gradient that cannot be rendered, a bitmap together with a mask) is reported and the part
    // falls back to the colorizer's start colour, so that a bad skin never stops the program.
    LVisualPart(const String& name, const RCPtr<LBitmap>& bitmap, const PointT<int>& size, std::int32_t resizeType,
                const RCPtr<LColorizer>& colorizer, float alphaModifier, const RCPtr<LBitmap>& mask);
    ~LVisualPart() override;

    // Records the descriptor whose cache holds this part; the cache's reference becomes a
    // contained one of the part.
    void SetOwnerDescriptor(const RCPtr<LVisualPartDescriptor>& descriptor);
    // When only the owner's cache holds the part: empties the cache, which frees the part.
    QZRESULT RemoveContainedReferences() override;

    const String& GetName() const { return mName; }
    const RCPtr<LBitmap>& GetBitmap() const { return mBitmap; }
    const PointT<int>& GetSize() const { return mSize; }
    std::int32_t GetResizeType() const { return mResizeType; }
    const RCPtr<LColorizer>& GetColorizer() const { return mColorizer; }
    float GetAlphaModifier() const { return mAlphaModifier; }
    const RCPtr<LBitmap>& GetMask() const { return mMask; }
    const RCPtr<LVisualPartDescriptor>& GetOwnerDescriptor() const { return mOwner; }

private:
    String mName;
    RCPtr<LBitmap> mBitmap;
    PointT<int> mSize;
    std::int32_t mResizeType;
    RCPtr<LColorizer> mColorizer;
    float mAlphaModifier;
    RCPtr<LBitmap> mMask;
    RgnLight mRegion;
    RCPtr<LVisualPartDescriptor> mOwner;
};

} // namespace QZ
