// Bitmaps: loading and the path cache, sub-bitmaps, copies, fills, colorizing and pixel access.

#include "QZFramework/Utilities/Graphics/Bitmap.h"

#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/Exception.h"
#include "QZFramework/Utilities/Graphics/ToolkitText.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>

namespace QZ {

using namespace BitmapTexts;

namespace {

// The process-wide cache, by key in byte order. Never destroyed: bitmaps held by other
// process-wide objects may be released during exit.
std::map<std::string, RCPtr<LBitmap>>& Cache()
{
    // A function-local static, so the map is created on its first use, even when that use comes
    // from another static object while it is being constructed.
    static auto* cache = new std::map<std::string, RCPtr<LBitmap>>();
    return *cache;
}

// Builds the message from the kind, the source path and the number, then throws a domain error for
// kDomainErrorKind and a runtime error for any other kind; [[noreturn]] lets CreateGradient end
// without a return statement.
[[noreturn]] void Raise(const char* kind, int line)
{
    const std::string text = ExceptionText(kind, kSourcePath, line);
    // Compares the text, not the pointers, so an equal kind string from elsewhere still picks the
    // domain error.
    if (std::string(kind) == kDomainErrorKind)
        ThrowDomainError(text.c_str());
    ThrowRuntimeError(text.c_str());
}

juce::Colour ToToolkit(const Color& colour)
{
    // ToARGB clamps each channel to a byte and puts alpha in the top byte, the layout the 32-bit
    // juce::Colour constructor reads.
    return juce::Colour(colour.ToARGB());
}

juce::File FileOf(const String& path)
{
    const juce::String text = ToolkitText(path.GetCString());
    // A relative path is resolved against the current working directory at load time, while the
    // cache key stays the raw path text.
    return juce::File::isAbsolutePath(text) ? juce::File(text) : juce::File::getCurrentWorkingDirectory().getChildFile(text);
}

juce::Image AsARGB(const juce::Image& image)
{
    // An image already in ARGB is returned as is; JUCE image copies share their pixel data.
    return image.getFormat() == juce::Image::ARGB ? image : image.convertedToFormat(juce::Image::ARGB);
}

// Rectangles come from skin files, where a position plus a size may pass the int range: edges
// are measured in 64 bits.
std::int64_t RightOf(const RectT<int>& rect)
{
    // Example: x = 2147483000 and width = 1000 give 2147484000, which a 32-bit sum could not hold.
    return static_cast<std::int64_t>(rect.x) + rect.width;
}

std::int64_t BottomOf(const RectT<int>& rect)
{
    return static_cast<std::int64_t>(rect.y) + rect.height;
}

// a + b, held at the int range's ends (such a rectangle lies outside its parent anyway).
int SaturatedSum(int a, int b)
{
    const std::int64_t sum = static_cast<std::int64_t>(a) + b;
    // Example: SaturatedSum(2147483000, 1000) is 2147483647, and SaturatedSum(-2147483000, -1000)
    // is -2147483648.
    return static_cast<int>(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX));
}

} // namespace

LBitmap::LBitmap(const String& path, const String& key)
    : mPath(path)
    , mKey(key)
{
    const char* text = path.GetCString();
    // Testing text[0] first means an empty or one-character path never reads past its terminator.
    const bool special = text != nullptr && text[0] == ':' && text[1] == ':';
    // Empty and "::" paths are not read, so they end here with no image.
    if (!special && !path.IsEmpty())
    {
        const juce::File file = FileOf(path);
        if (file.existsAsFile())
            mImage = juce::ImageFileFormat::loadFrom(file);
    }
    // On failure mRect stays zero-sized and no parent is set, so IsValid is false and Load does
    // not cache the bitmap.
    if (!mImage.isValid())
    {
        LogAssertion(kSourcePath, kLineLoadFailed);
        return;
    }
    // The conversion comes before the rectangle is taken, so LBitmapData's ARGB check and its
    // 4-byte pixel stepping hold for loaded files.
    mImage = AsARGB(mImage);
    mRect = RectT<int>(0, 0, mImage.getWidth(), mImage.getHeight());
}

LBitmap::LBitmap(const juce::Image& image)
    : mImage(AsARGB(image))
{
    mRect = RectT<int>(0, 0, mImage.getWidth(), mImage.getHeight());
}

LBitmap::~LBitmap() = default;

bool LBitmap::IsValid() const
{
    // Works as an exclusive or. A loaded root has an image and no parent, so it is valid. A
    // default-constructed bitmap has neither, so it is invalid.
    return mImage.isValid() != static_cast<bool>(mParent);
}

juce::Image LBitmap::GetRootImage() const
{
    const LBitmap* bitmap = this;
    // Climbs parents until one owns an image; because CreateSubBitmap always points at the root,
    // this is normally a single step.
    while (bitmap != nullptr && !bitmap->mImage.isValid())
        bitmap = bitmap->mParent.Get();
    if (bitmap == nullptr)
        return {};
    if (bitmap->mParent)
        LogAssertion(kSourcePath, kLineRootImageOwnerHasParent);
    return bitmap->mImage;
}

bool LBitmap::IsCached(const String& key)
{
    // Looks up the key's raw bytes, the same text Load stores under.
    return Cache().count(key.GetCString()) != 0;
}

RCPtr<LBitmap> LBitmap::Load(const String& path)
{
    auto& cache = Cache();
    const std::string key = path.GetCString();
    const auto found = cache.find(key);
    // A hit returns the shared bitmap without touching the file again.
    if (found != cache.end())
        return found->second;
    // The path serves as both path and key, so RemoveContainedReferences later finds the entry
    // under mKey.
    RCPtr<LBitmap> bitmap(new LBitmap(path, path));
    // An unreadable file is not cached, so the next Load of the path tries the file again.
    if (!bitmap->IsValid())
        return RCPtr<LBitmap>();
    cache.emplace(key, bitmap);
    // The cache's reference is marked as contained only once the entry exists;
    // RemoveContainedReferences undoes this in the reverse order.
    bitmap->AdjustContainedRefCount(1);
    return bitmap;
}

QZRESULT LBitmap::RemoveContainedReferences()
{
    if (mPath.IsEmpty())
        LogAssertion(kSourcePath, kLineRemoveWithoutPath);
    if (mParent)
        LogAssertion(kSourcePath, kLineRemoveWithParent);
    auto& cache = Cache();
    const auto found = cache.find(mKey.GetCString());
    // Requires the entry to be this very object, because another bitmap may have been constructed
    // directly with the same key.
    if (found == cache.end() || found->second.Get() != this)
    {
        LogAssertion(kSourcePath, kLineRemoveNotCached);
    }
    else
    {
        // An empty path marks the bitmap as removed; a second call asserts both here and at the
        // lookup.
        mPath.Empty();
        // The contained count is dropped before the erase, because the erase releases the cache's
        // reference.
        AdjustContainedRefCount(-1);
        cache.erase(found); // releases the cache's reference
    }
    return LRefCountedObject::RemoveContainedReferences();
}

RCPtr<LBitmap> LBitmap::CreateSubBitmap(const RCPtr<LBitmap>& bitmap, const RectT<int>& rectangle)
{
    // An invalid but non-null bitmap asserts and is still cut; only a null bitmap returns empty.
    if (!bitmap || !bitmap->IsValid())
    {
        LogAssertion(kSourcePath, kLineSubBitmapInvalid);
        if (!bitmap)
            return RCPtr<LBitmap>();
    }
    RectT<int> rect = rectangle;
    // A width or height of 0 or less discards the given x and y too. Example: (5, 5, 0, 10)
    // becomes (0, 0, width, height).
    if (rect.width <= 0 || rect.height <= 0)
        rect = RectT<int>(0, 0, bitmap->mRect.width, bitmap->mRect.height);
    // Offsets by the bitmap's own origin so the result is in root coordinates. Example: a
    // sub-bitmap at (10, 20) cut at (3, 4) gives (13, 24).
    rect.x = SaturatedSum(rect.x, bitmap->mRect.x);
    rect.y = SaturatedSum(rect.y, bitmap->mRect.y);
    if (rect.x < 0 || rect.y < 0)
        LogAssertion(kSourcePath, kLineSubBitmapNegative);
    RCPtr<LBitmap> result(new LBitmap());
    result->mRect = rect;
    // A sub-bitmap of a sub-bitmap takes its parent, which is the root, so the chain never grows
    // past one step.
    result->mParent = bitmap->mParent ? bitmap->mParent : bitmap;
    const RectT<int>& parent = result->mParent->mRect;
    // The edges are compared in 64 bits, and only the right and bottom ones; negative origins are
    // reported above.
    if (RightOf(rect) > RightOf(parent) || BottomOf(rect) > BottomOf(parent))
        LogAssertion(kSourcePath, bitmap->mParent ? kLineSubBitmapOutsideParent : kLineSubBitmapOutsideRoot);
    if (!result->IsValid())
        LogAssertion(kSourcePath, kLineSubBitmapResultInvalid);
    return result;
}

RCPtr<LBitmap> LBitmap::Copy(const RCPtr<LBitmap>& bitmap)
{
    RCPtr<LBitmap> copy(new LBitmap());
    // Duplicates the whole root image but keeps the source's rectangle, so the copy's pixels sit
    // at the same place. Colorize writing into the copy leaves the source, and the cache,
    // untouched.
    copy->mImage = bitmap->GetRootImage().createCopy();
    copy->mRect = bitmap->mRect;
    return copy;
}

RCPtr<LBitmap> LBitmap::CreateFilled(const PointT<int>& size, const Color& colour)
{
    if (size.x <= 0 || size.y <= 0)
        Raise(kRuntimeErrorKind, kLineFilledEmptySize);
    // The pixel data is not cleared here, because the next line overwrites the whole bounds.
    juce::Image image(juce::Image::ARGB, size.x, size.y, false);
    image.clear(image.getBounds(), ToToolkit(colour));
    return RCPtr<LBitmap>(new LBitmap(image));
}

RCPtr<LBitmap> LBitmap::CreateColorFill(const IColorizer* colorizer, const PointT<int>& size, float alphaModifier)
{
    if (size.x <= 0 || size.y <= 0)
        Raise(kRuntimeErrorKind, kLineColorFillEmptySize);
    Color start = colorizer->GetStartColor();
    Color end = colorizer->GetEndColor();
    // A gradient whose two colours are equal is treated as a solid fill, so it never reaches
    // CreateGradient's raise.
    if (colorizer->GetColorType() == IColorizer::kSolid || start == end)
    {
        // Only alpha is scaled. Example: alpha 0.8 with modifier 0.5 gives 0.4.
        start.a *= alphaModifier;
        return CreateFilled(size, start);
    }
    start.a *= alphaModifier;
    end.a *= alphaModifier;
    const PointT<float> from = colorizer->GetStartPoint();
    const PointT<float> to = colorizer->GetEndPoint();
    // The colorizer's points are fractions of the size. Example: (0.5, 0) over 200 by 100 gives
    // (100, 0).
    return CreateGradient(size, start, end, PointT<float>(size.x * from.x, size.y * from.y),
                          PointT<float>(size.x * to.x, size.y * to.y),
                          colorizer->GetColorType() == IColorizer::kRadialGradient);
}

RCPtr<LBitmap> LBitmap::CreateGradient(const PointT<int>&, const Color&, const Color&, const PointT<float>&,
                                       const PointT<float>&, bool)
{
    Raise(kDomainErrorKind, kLineGradient);
}

RCPtr<LBitmap> LBitmap::CreateColorized(const IColorizer* colorizer, const PointT<int>& size,
                                        const RCPtr<LBitmap>& bitmap, float alphaModifier, const RCPtr<LBitmap>& mask)
{
    if (bitmap && mask)
        Raise(kDomainErrorKind, kLineColorizedBitmapAndMask);
    // Binds to whichever of bitmap and mask is set; the case where both are set was rejected
    // above.
    const RCPtr<LBitmap>& source = bitmap ? bitmap : mask;
    if (!source)
        return CreateColorFill(colorizer, size, alphaModifier);
    // Colorize writes the root image in place, so it works on a copy rather than on a possibly
    // cached source.
    RCPtr<LBitmap> copy = Copy(source);
    Colorize(copy, colorizer, alphaModifier);
    return copy;
}

void LBitmap::Colorize(const RCPtr<LBitmap>& bitmap, const IColorizer* colorizer, float alphaModifier)
{
    if (!bitmap || colorizer == nullptr)
        Raise(kRuntimeErrorKind, kLineColorizeMissing);
    // For a gradient with two different colours, CreateColorFill reaches CreateGradient and
    // raises, so only solid colours get past this point.
    if (colorizer->GetColorType() != IColorizer::kSolid && colorizer->GetStartColor() != colorizer->GetEndColor())
        CreateColorFill(colorizer, PointT<int>(bitmap->mRect.width, bitmap->mRect.height), alphaModifier); // raises
    // Only the start colour is used; its alpha is not applied, because each pixel keeps its own
    // alpha.
    const juce::Colour colour(colorizer->GetStartColor().ToARGB());
    juce::Image image = bitmap->GetRootImage();
    // Only the pixels the image has: a rectangle reaching beyond it (asserted when it was cut)
    // would otherwise be walked pixel by pixel for nothing, 0xFFFF by 0xFFFF of them from a skin.
    const RectT<int>& r = bitmap->mRect;
    // Clamps to the image's bounds. Example: a rectangle (-5, 0, 0xFFFF, 0xFFFF) over a 100 by 50
    // image visits x 0 to 99 and y 0 to 49.
    const int left = std::max(r.x, 0);
    const int top = std::max(r.y, 0);
    const int right = static_cast<int>(std::min<std::int64_t>(RightOf(r), image.getWidth()));
    const int bottom = static_cast<int>(std::min<std::int64_t>(BottomOf(r), image.getHeight()));
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
        {
            const juce::Colour pixel = image.getPixelAt(x, y);
            // A modifier of 0 keeps the pixel and 1 gives the colour; 0.25 moves each channel a
            // quarter of the way. The root image shares its pixels, so every bitmap over that root
            // sees the change.
            image.setPixelAt(x, y, pixel.interpolatedWith(colour, alphaModifier).withAlpha(pixel.getAlpha()));
        }
}

Color LBitmap::GetPixel(std::int32_t x, std::int32_t y) const
{
    // (x, y) is relative to the rectangle's origin and is shifted into root coordinates before the
    // read.
    const juce::Colour pixel = GetRootImage().getPixelAt(mRect.x + x, mRect.y + y);
    return Color::FromARGB(pixel.getARGB());
}

RCPtr<LBitmapData> LBitmap::GetPixelBuffer()
{
    return RCPtr<LBitmapData>(new LBitmapData(RCPtr<LBitmap>(this), juce::Image::BitmapData::readOnly, nullptr));
}

RCPtr<LBitmapData> LBitmap::GetWritablePixelBuffer()
{
    return RCPtr<LBitmapData>(new LBitmapData(RCPtr<LBitmap>(this), juce::Image::BitmapData::readWrite, nullptr));
}

RCPtr<LBitmapData> LBitmap::GetWritablePixelBuffer(const RCPtr<LRefCountedObject>& source)
{
    // Only an empty source is accepted; the call then behaves like the overload without a source.
    if (source)
        Raise(kDomainErrorKind, kLineWritableWithSource);
    return GetWritablePixelBuffer();
}

RCPtr<LBitmapData> LBitmap::GetRootPixelBuffer()
{
    if (!IsValid())
        LogAssertion(kSourcePath, kLineRootPixelBufferInvalid);
    // The root's rectangle covers its whole image, so the buffer spans the full image. With every
    // parent being a root, this is one step.
    RCPtr<LBitmap> root = mParent ? mParent : RCPtr<LBitmap>(this);
    return root->GetPixelBuffer();
}

LBitmapData::LBitmapData(const RCPtr<LBitmap>& bitmap, juce::Image::BitmapData::ReadWriteMode mode,
                         const RCPtr<LRefCountedObject>& source)
    : mBitmap(bitmap)
    , mSource(source)
{
    juce::Image image = bitmap->GetRootImage();
    // Without an image, mData stays null: the size getters then answer 0 and GetPixelAddress
    // answers null.
    if (!image.isValid())
    {
        LogAssertion(kSourcePath, kLineDataNoImage);
        return;
    }
    if (image.getFormat() != juce::Image::ARGB)
        LogAssertion(kSourcePath, kLineDataNotARGB);
    const RectT<int>& r = bitmap->GetRect();
    // The record starts at the rectangle's origin inside the root image, so buffer coordinates are
    // relative to the bitmap.
    mData = std::make_unique<juce::Image::BitmapData>(image, r.x, r.y, r.width, r.height, mode);
}

LBitmapData::~LBitmapData() = default;

std::int32_t LBitmapData::GetWidth() const
{
    return mData ? mData->width : 0;
}

std::int32_t LBitmapData::GetHeight() const
{
    return mData ? mData->height : 0;
}

std::int32_t LBitmapData::GetLineStride() const
{
    return mData ? mData->lineStride : 0;
}

const int* LBitmapData::GetPixelAddress(std::int32_t x, std::int32_t y) const
{
    if (!mData)
    {
        LogAssertion(kSourcePath, kLineAddressNoRecord);
        return nullptr;
    }
    if (mData->pixelFormat != juce::Image::ARGB)
        LogAssertion(kSourcePath, kLineAddressNotARGB);
    // Example: with x = 3, y = 2, a pixel stride of 4 and a line stride of 400, the address is
    // data + 812. x and y are not checked against the width and height.
    return reinterpret_cast<const int*>(mData->data + x * mData->pixelStride + y * mData->lineStride);
}

int* LBitmapData::GetPixelAddress(std::int32_t x, std::int32_t y)
{
    // Forwards to the const overload, so the null and format assertions live in one place.
    return const_cast<int*>(static_cast<const LBitmapData&>(*this).GetPixelAddress(x, y));
}

} // namespace QZ
