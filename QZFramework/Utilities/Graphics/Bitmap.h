#pragma once
// QZ::LBitmap: the framework's image, a rectangle of pixels inside a 32-bit ARGB toolkit image.
// Skins load their part images and masks by path, looks make coloured variants of them and the
// renderer draws them. A root bitmap owns its image; a sub-bitmap names a rectangle of its root
// (its parent is always the root itself). Bitmaps loaded from files are shared through a
// process-wide cache keyed by the path, whose reference counts as a contained one: the cache alone
// does not keep a bitmap alive, and the next load after the last holder let go reads the file again.
//
// QZ::LBitmapData gives direct access to the pixels of a bitmap's rectangle through
// QZ::IPixelBuffer<int> (one 32-bit ARGB pixel, premultiplied as the toolkit keeps it, per int).
// Message thread only: the cache takes no lock.

#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/ObjectBase/Result.h"
#include "QZFramework/Utilities/Graphics/CTTypes.h"
#include "QZFramework/Utilities/Graphics/Colorizer.h"
#include "QZFramework/Utilities/Storage/StringT.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <memory>

namespace QZ {

namespace BitmapTexts {
constexpr const char* kSourcePath = "QZFramework/Utilities/Graphics/Bitmap";
constexpr int kLineRemoveWithoutPath = 69;
constexpr int kLineRemoveWithParent = 71;
constexpr int kLineRemoveNotCached = 73;
constexpr int kLineSubBitmapInvalid = 85;
constexpr int kLineSubBitmapNegative = 93;
constexpr int kLineSubBitmapOutsideParent = 102;
constexpr int kLineSubBitmapOutsideRoot = 107;
constexpr int kLineSubBitmapResultInvalid = 109;
constexpr int kLineRootImageOwnerHasParent = 195; // header
constexpr int kLineLoadFailed = 1081;
constexpr int kLineColorFillEmptySize = 1130;
constexpr int kLineFilledEmptySize = 1159;
constexpr int kLineGradient = 1178;
constexpr int kLineColorizeMissing = 1190;
constexpr int kLineColorizedBitmapAndMask = 1244;
constexpr int kLineRootPixelBufferInvalid = 1250;
constexpr int kLineDataNoImage = 1282;
constexpr int kLineDataNotARGB = 1283;
constexpr int kLineWritableWithSource = 1289;
constexpr int kLineAddressNoRecord = 1323;
constexpr int kLineAddressNotARGB = 1324;
} // namespace BitmapTexts

template <class T>
class IPixelBuffer
{
public:
    virtual std::int32_t GetWidth() const = 0;
    virtual std::int32_t GetHeight() const = 0;
    // Bytes from one row to the next.
    virtual std::int32_t GetLineStride() const = 0;
    virtual T* GetPixelAddress(std::int32_t x, std::int32_t y) = 0;
    virtual const T* GetPixelAddress(std::int32_t x, std::int32_t y) const = 0;

protected:
    ~IPixelBuffer() = default;
};

class LBitmapData;

class LBitmap : public virtual LRefCountedObject
{
public:
    // Loads the file (PNG, JPEG or GIF) unless the path begins with "::". A path that cannot be
    // read asserts and leaves the bitmap without image (invalid).
    LBitmap(const String& path, const String& key);
    // A root bitmap over the whole image, converted to ARGB when it is not.
    explicit LBitmap(const juce::Image& image);
    ~LBitmap() override;

    // The cached bitmap of the path, else a new one read from the file and cached; empty when the
    // file cannot be read.
    static RCPtr<LBitmap> Load(const String& path);
    // The rectangle (relative to the bitmap) of the bitmap; an empty rectangle stands for the whole
    // bitmap. The result names the root as its parent.
    static RCPtr<LBitmap> CreateSubBitmap(const RCPtr<LBitmap>& bitmap, const RectT<int>& rectangle);
    // A new root bitmap owning a duplicate of the whole root image, with the same rectangle.
    static RCPtr<LBitmap> Copy(const RCPtr<LBitmap>& bitmap);
    // Raises a "Runtime Error" for a width or height not above 0.
    static RCPtr<LBitmap> CreateFilled(const PointT<int>& size, const Color& colour);
    static RCPtr<LBitmap> CreateColorFill(const IColorizer* colorizer, const PointT<int>& size, float alphaModifier);
    // Gradients are not drawn: raises a "Domain Error".
    static RCPtr<LBitmap> CreateGradient(const PointT<int>& size, const Color& start, const Color& end,
                                         const PointT<float>& startPoint, const PointT<float>& endPoint, bool radial);
    // A coloured copy of the bitmap or, without one, of the mask; with neither a colour fill of the
    // size. Both a bitmap and a mask raise a "Domain Error".
    static RCPtr<LBitmap> CreateColorized(const IColorizer* colorizer, const PointT<int>& size,
                                          const RCPtr<LBitmap>& bitmap, float alphaModifier, const RCPtr<LBitmap>& mask);
    // Mixes every pixel of the bitmap's rectangle toward the colorizer's colour by the alpha
    // modifier, keeping each pixel's alpha. Changes the root image in place.
    static void Colorize(const RCPtr<LBitmap>& bitmap, const IColorizer* colorizer, float alphaModifier);

    // Exactly one of image and parent is set.
    bool IsValid() const;
    // The image of the first bitmap on the parent chain that owns one (a null image without).
    juce::Image GetRootImage() const;
    // The non-premultiplied colour at (x, y) of the bitmap's rectangle.
    Color GetPixel(std::int32_t x, std::int32_t y) const;
    RCPtr<LBitmapData> GetPixelBuffer();
    RCPtr<LBitmapData> GetWritablePixelBuffer();
    // Raises a "Domain Error" for a source that is not empty.
    RCPtr<LBitmapData> GetWritablePixelBuffer(const RCPtr<LRefCountedObject>& source);
    // Read-only, over the rectangle of the root bitmap.
    RCPtr<LBitmapData> GetRootPixelBuffer();

    const RectT<int>& GetRect() const { return mRect; }
    std::int32_t GetWidth() const { return mRect.width; }
    std::int32_t GetHeight() const { return mRect.height; }
    const RCPtr<LBitmap>& GetParent() const { return mParent; }
    const String& GetPath() const { return mPath; }
    const String& GetKey() const { return mKey; }
    // Whether the cache holds a bitmap under the key.
    static bool IsCached(const String& key);

    QZRESULT RemoveContainedReferences() override;

private:
    LBitmap() = default;

    RectT<int> mRect;
    RCPtr<LBitmap> mParent;
    String mPath;
    String mKey;
    juce::Image mImage;
};

class LBitmapData : public IPixelBuffer<int>, public virtual LRefCountedObject
{
public:
    LBitmapData(const RCPtr<LBitmap>& bitmap, juce::Image::BitmapData::ReadWriteMode mode,
                const RCPtr<LRefCountedObject>& source);
    ~LBitmapData() override;

    std::int32_t GetWidth() const override;
    std::int32_t GetHeight() const override;
    std::int32_t GetLineStride() const override;
    int* GetPixelAddress(std::int32_t x, std::int32_t y) override;
    const int* GetPixelAddress(std::int32_t x, std::int32_t y) const override;

private:
    RCPtr<LBitmap> mBitmap;
    std::unique_ptr<juce::Image::BitmapData> mData;
    RCPtr<LRefCountedObject> mSource;
};

} // namespace QZ
