#pragma once
// QZ::LVisualPartDescriptor: one part of the skin (an image rectangle of a file, or a colorizer
// fill, with an optional mask), registered by name and docked into looks. The visual part that
// draws it is made on first use and cached here; the cache's reference is a contained one of the
// part, so the pair goes when no look uses the part any more. Message thread only.

#include "QZFramework/ControlBase/Colorizer.h"
#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/Utilities/Graphics/CTTypes.h"
#include "QZFramework/Utilities/Storage/StringT.h"

#include <cstdint>

namespace QZ {

namespace VisualPartDescriptorTexts {
constexpr const char* kSourcePath = "QZFramework/ControlBase/VisualPartDescriptor";
constexpr int kLineImageSize = 42; // the image rectangle's size differs from the part's size
constexpr int kLineMaskSize = 47;  // the mask rectangle's size differs from the part's size
} // namespace VisualPartDescriptorTexts

class LVisualPart;

class LVisualPartDescriptor : public virtual LRefCountedObject
{
public:
    enum ResizeType : std::int32_t
    {
        kStretch = 0,
        kTile = 1,
        kCenter = 2,
    };

    // An image or mask rectangle whose size differs from the size is reported; the image's size
    // then becomes the size.
    LVisualPartDescriptor(const String& name, const String& imagePath, const RectT<int>& imageRect,
                          const PointT<int>& size, std::int32_t resizeType, const RCPtr<LColorizer>& colorizer,
                          float alphaModifier, const String& maskPath, const RectT<int>& maskRect);
    ~LVisualPartDescriptor() override;

    // The part's name.
    String ToString() const override { return mName; }

    // The cached visual part, made on the first call; empty when the image cannot be loaded or
    // the part has neither image nor colorizer.
    RCPtr<LVisualPart> CreateVisualPart();
    // The cache, without making anything.
    const RCPtr<LVisualPart>& GetCachedVisualPart() const { return mVisualPart; }
    // Empties the cache (the cached part's own removal of its contained references calls it).
    void ClearVisualPart();

    String mName;
    String mImagePath;
    RectT<int> mImageRect;
    PointT<int> mSize;
    std::int32_t mResizeType;
    RCPtr<LColorizer> mColorizer;
    float mAlphaModifier;
    String mMaskPath;
    RectT<int> mMaskRect;

private:
    RCPtr<LVisualPart> mVisualPart;
};

} // namespace QZ
