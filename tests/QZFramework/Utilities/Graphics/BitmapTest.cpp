/*
 * Exercises LBitmap loading and caching, sub-bitmaps, colourising, pixel buffers and the errors
 * raised for unsupported requests, using images built with JUCE and written into a FixtureDir.
 * TwoColourImage supplies a 4 x 2 image whose halves differ in both colour and alpha, so a test
 * can tell which half a pixel came from and whether alpha survived. WriteImage puts an image on
 * disk for LBitmap::Load, and NearARGB absorbs premultiplication rounding on the translucent half.
 * SolidColorizer is a fixed IColorizer whose colour type picks the path a call takes. Reports and
 * raised errors are matched by source and position through AssertionRecorder and RaisedText.
 */
#include "QZFramework/Utilities/Graphics/Bitmap.h"

#include "AssertionRecorder.h"
#include "FixtureDir.h"
#include "GraphicsTestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace {

using QZ::Color;
using QZ::LBitmap;
using QZ::PointT;
using QZ::RCPtr;
using QZ::RectT;
using QZ::String;

// Source name that AssertionRecorder::Fired matches reports against in this file.
constexpr const char* kBitmapSource = "QZFramework/Utilities/Graphics/Bitmap";

// A 4 x 2 image: left half opaque red, right half half-transparent blue.
juce::Image TwoColourImage()
{
    juce::Image image(juce::Image::ARGB, 4, 2, true);
    image.clear({0, 0, 2, 2}, juce::Colour(0xFFFF0000u));
    image.clear({2, 0, 2, 2}, juce::Colour(0x800000FFu));
    return image;
}

std::string WriteImage(const QZTest::FixtureDir& dir, const std::string& name, const juce::Image& image,
                       juce::ImageFileFormat& format)
{
    const std::string path = dir / name;
    // The reload test writes part.png twice, and the second write only replaces the first because
    // of this delete.
    juce::File(path).deleteFile(); // the toolkit's file stream appends
    juce::FileOutputStream stream{juce::File(path)};
    EXPECT_TRUE(format.writeImageToStream(image, stream));
    return path;
}

// Translucent pixels pass through the toolkit's premultiplied storage: compare each channel within
// the rounding that costs.
::testing::AssertionResult NearARGB(std::uint32_t actual, std::uint32_t expected)
{
    // Walks the four 8-bit channels from blue at shift 0 up to alpha at shift 24. A channel more
    // than 6 away from the expected value fails; for example, alpha 0x7A against 0x80 differs by
    // exactly 6 and passes.
    for (int shift = 0; shift < 32; shift += 8)
    {
        const int a = static_cast<int>((actual >> shift) & 0xFFu);
        const int e = static_cast<int>((expected >> shift) & 0xFFu);
        if (a < e - 6 || a > e + 6)
            return ::testing::AssertionFailure() << std::hex << actual << " is not near " << expected;
    }
    return ::testing::AssertionSuccess();
}

// An IColorizer with fixed start and end colours and fixed points (0,0) and (1,1). Tests choose
// mType to steer the call into plain-fill or gradient handling.
class SolidColorizer : public QZ::IColorizer
{
public:
    SolidColorizer(std::int32_t type, Color start, Color end)
        : mType(type)
        , mStart(start)
        , mEnd(end)
    {
    }
    std::int32_t GetColorType() const override { return mType; }
    Color GetStartColor() const override { return mStart; }
    Color GetEndColor() const override { return mEnd; }
    PointT<float> GetStartPoint() const override { return {0, 0}; }
    PointT<float> GetEndPoint() const override { return {1, 1}; }

    std::int32_t mType;
    Color mStart;
    Color mEnd;
};

TEST(Bitmap, LoadSharesWhileHeldAndReadsAgainAfterwards)
{
    QZTest::FixtureDir dir;
    juce::PNGImageFormat png;
    const std::string path = WriteImage(dir, "part.png", TwoColourImage(), png);
    LBitmap* first = nullptr;
    {
        // Two loads of one path while a handle is held must give the same object, and the path
        // must count as cached. Once both handles leave the block, it no longer does.
        const RCPtr<LBitmap> a = LBitmap::Load(path.c_str());
        const RCPtr<LBitmap> b = LBitmap::Load(path.c_str());
        ASSERT_TRUE(a);
        EXPECT_EQ(a.Get(), b.Get());
        EXPECT_TRUE(LBitmap::IsCached(path.c_str()));
        EXPECT_EQ(a->GetRect(), (RectT<int>(0, 0, 4, 2)));
        EXPECT_EQ(a->GetPixel(0, 0).ToARGB(), 0xFFFF0000u);
        // Pixel (3,1) is in the translucent half, so premultiplied storage may shift it slightly.
        EXPECT_TRUE(NearARGB(a->GetPixel(3, 1).ToARGB(), 0x800000FFu));
        first = a.Get();
        (void)first;
    }
    EXPECT_FALSE(LBitmap::IsCached(path.c_str()));

    // the file changed on disk: the next load reads it
    juce::Image green(juce::Image::ARGB, 4, 2, true);
    green.clear(green.getBounds(), juce::Colour(0xFF00FF00u));
    WriteImage(dir, "part.png", green, png);
    // Expecting green proves the red bitmap from the first load was not reused after it was
    // released.
    const RCPtr<LBitmap> again = LBitmap::Load(path.c_str());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetPixel(0, 0).ToARGB(), 0xFF00FF00u);
}

TEST(Bitmap, UnreadablePathsGiveNothing)
{
    QZTest::AssertionRecorder asserts;
    QZTest::FixtureDir dir;
    const std::string notAnImage = dir.WriteFile("text.png", "no image");
    // Three failure kinds are tried: a '::'-prefixed path, a missing file and a file holding text.
    // Each must give a null pointer, raise the load report and leave nothing cached.
    for (const std::string& path : {std::string("::resource"), dir / "missing.png", notAnImage})
    {
        // Cleared per path, so each path must raise the report on its own.
        asserts.Clear();
        EXPECT_FALSE(LBitmap::Load(path.c_str())) << path;
        EXPECT_TRUE(asserts.Fired(kBitmapSource, 1081)) << path;
        EXPECT_FALSE(LBitmap::IsCached(path.c_str()));
    }
}

// A JPEG (no alpha) loads as ARGB like every bitmap, so its pixels can be reached directly.
TEST(Bitmap, ImagesWithoutAlphaBecomeARGB)
{
    QZTest::AssertionRecorder asserts;
    QZTest::FixtureDir dir;
    juce::Image grey(juce::Image::RGB, 8, 8, true);
    grey.clear(grey.getBounds(), juce::Colour(0xFF808080u));
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality(1.0f);
    // The RGB source has no alpha channel, so an alpha byte of 0xFF at (0,0) shows the loaded ARGB
    // image was made opaque rather than left clear.
    const RCPtr<LBitmap> bitmap = LBitmap::Load(WriteImage(dir, "photo.jpg", grey, jpeg).c_str());
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->GetRootImage().getFormat(), juce::Image::ARGB);
    const RCPtr<QZ::LBitmapData> pixels = bitmap->GetPixelBuffer();
    EXPECT_EQ(pixels->GetWidth(), 8);
    EXPECT_EQ(static_cast<std::uint32_t>(*pixels->GetPixelAddress(0, 0)) >> 24, 0xFFu);
    EXPECT_EQ(asserts.Count(), 0u) << QZTest::Describe(asserts.Records());
}

TEST(Bitmap, SubBitmapsNameTheRoot)
{
    QZTest::AssertionRecorder asserts;
    const RCPtr<LBitmap> root(new LBitmap(TwoColourImage()));
    // A zero-size rectangle asks for the whole root: the result covers 0,0,4,2 despite the offset
    // 5,5.
    const RCPtr<LBitmap> whole = LBitmap::CreateSubBitmap(root, RectT<int>(5, 5, 0, 0));
    EXPECT_EQ(whole->GetRect(), (RectT<int>(0, 0, 4, 2)));
    EXPECT_EQ(whole->GetParent().Get(), root.Get());

    const RCPtr<LBitmap> right = LBitmap::CreateSubBitmap(root, RectT<int>(1, 0, 3, 2));
    // A sub-bitmap of a sub-bitmap still names the root as its parent, and its rectangle is in
    // root coordinates. right starts at x 1, so the inner x 1 becomes 2.
    const RCPtr<LBitmap> inner = LBitmap::CreateSubBitmap(right, RectT<int>(1, 1, 2, 1));
    EXPECT_EQ(inner->GetParent().Get(), root.Get());
    EXPECT_EQ(inner->GetRect(), (RectT<int>(2, 1, 2, 1)));
    EXPECT_TRUE(inner->IsValid());
    EXPECT_TRUE(NearARGB(inner->GetPixel(0, 0).ToARGB(), 0x800000FFu));
    EXPECT_EQ(asserts.Count(), 0u);

    const struct
    {
        RCPtr<LBitmap> from;
        RectT<int> rect;
        int line;
    } bad[] = {{root, {2, 0, 3, 2}, 107}, {right, {0, 0, 4, 2}, 102}, {root, {-1, 0, 2, 2}, 93}};
    for (const auto& c : bad)
    {
        asserts.Clear();
        LBitmap::CreateSubBitmap(c.from, c.rect);
        EXPECT_TRUE(asserts.Fired(kBitmapSource, c.line)) << c.line;
    }
}

TEST(Bitmap, ColorizeMixesTowardTheColourKeepingAlpha)
{
    const SolidColorizer white(QZ::IColorizer::kSolid, Color(1, 1, 1, 1), Color(1, 1, 1, 1));
    const struct
    {
        float alphaModifier;
        std::uint32_t left, right;
    } cases[] = {{0.0f, 0xFFFF0000u, 0x800000FFu}, {1.0f, 0xFFFFFFFFu, 0x80FFFFFFu}, {-1.0f, 0xFFFF0000u, 0x800000FFu}};
    for (const auto& c : cases)
    {
        const RCPtr<LBitmap> bitmap(new LBitmap(TwoColourImage()));
        LBitmap::Colorize(bitmap, &white, c.alphaModifier);
        EXPECT_EQ(bitmap->GetPixel(0, 1).ToARGB(), c.left) << c.alphaModifier;
        EXPECT_TRUE(NearARGB(bitmap->GetPixel(3, 0).ToARGB(), c.right)) << c.alphaModifier;
    }

    // half way: red toward white
    const RCPtr<LBitmap> half(new LBitmap(TwoColourImage()));
    // At 0.5, red (1,0,0) moves half way to white, so green reads about 0.5 and alpha stays 1.
    LBitmap::Colorize(half, &white, 0.5f);
    const Color mixed = half->GetPixel(0, 0);
    EXPECT_NEAR(mixed.g, 0.5f, 0.01f);
    EXPECT_EQ(mixed.a, 1.0f);
}

TEST(Bitmap, ColorizedCopiesLeaveTheSourceAlone)
{
    QZTest::FixtureDir dir;
    juce::PNGImageFormat png;
    const RCPtr<LBitmap> loaded = LBitmap::Load(WriteImage(dir, "skin.png", TwoColourImage(), png).c_str());
    // part covers the opaque left half of a loaded, cached bitmap. Colourising it must make a copy
    // rather than write into the shared image.
    const RCPtr<LBitmap> part = LBitmap::CreateSubBitmap(loaded, RectT<int>(0, 0, 2, 2));
    const SolidColorizer green(QZ::IColorizer::kSolid, Color(0, 1, 0, 1), Color(0, 1, 0, 1));
    const RCPtr<LBitmap> coloured = LBitmap::CreateColorized(&green, {2, 2}, part, 1.0f, RCPtr<LBitmap>());
    EXPECT_EQ(coloured->GetPixel(0, 0).ToARGB(), 0xFF00FF00u);
    EXPECT_EQ(loaded->GetPixel(0, 0).ToARGB(), 0xFFFF0000u);
    EXPECT_EQ(coloured->GetRect(), (RectT<int>(0, 0, 2, 2)));
    // only the copy's rectangle is coloured
    EXPECT_TRUE(NearARGB(coloured->GetRootImage().getPixelAt(2, 0).getARGB(), 0x800000FFu));

    // with neither bitmap nor mask: a fill of the size with the alpha modified
    const SolidColorizer red(QZ::IColorizer::kSolid, Color(1, 0, 0, 1), Color(1, 0, 0, 1));
    // With no source bitmap and no mask, the result is a 3 x 2 fill whose alpha 0.5 becomes 0x80,
    // since 127.5 rounds up.
    const RCPtr<LBitmap> fill = LBitmap::CreateColorized(&red, {3, 2}, RCPtr<LBitmap>(), 0.5f, RCPtr<LBitmap>());
    EXPECT_EQ(fill->GetRect(), (RectT<int>(0, 0, 3, 2)));
    EXPECT_EQ(fill->GetPixel(2, 1).ToARGB() >> 24, 0x80u);
}

TEST(Bitmap, UnsupportedRequestsRaise)
{
    const RCPtr<LBitmap> bitmap(new LBitmap(TwoColourImage()));
    const SolidColorizer gradient(QZ::IColorizer::kLinearGradient, Color(1, 0, 0, 1), Color(0, 0, 1, 1));
    const SolidColorizer flat(QZ::IColorizer::kRadialGradient, Color(1, 0, 0, 1), Color(1, 0, 0, 1));
    // Each call must raise, and RaisedText returns the message naming the error kind and raising
    // position. A zero width or height raises a runtime error before the gradient type is looked
    // at, while a gradient at a real size raises a domain error.
    const auto text = QZTest::RaisedText;
    EXPECT_EQ(text([] { LBitmap::CreateFilled({0, 10}, Color(1, 1, 1, 1)); }),
              "Runtime Error :  : QZFramework/Utilities/Graphics/Bitmap : Line 1159");
    EXPECT_EQ(text([&] { LBitmap::CreateColorFill(&gradient, {0, 4}, 1.0f); }),
              "Runtime Error :  : QZFramework/Utilities/Graphics/Bitmap : Line 1130");
    EXPECT_EQ(text([&] { LBitmap::CreateColorFill(&gradient, {4, 4}, 1.0f); }),
              "Domain Error :  : QZFramework/Utilities/Graphics/Bitmap : Line 1178");
    EXPECT_EQ(text([&] { LBitmap::Colorize(bitmap, &gradient, 1.0f); }),
              "Domain Error :  : QZFramework/Utilities/Graphics/Bitmap : Line 1178");
    // The equal-colour radial colorizer that CreateColorFill accepts at the end of this test is
    // refused here when a mask bitmap is given.
    EXPECT_EQ(text([&] { LBitmap::CreateColorized(&flat, {4, 2}, bitmap, 1.0f, bitmap); }),
              "Domain Error :  : QZFramework/Utilities/Graphics/Bitmap : Line 1244");
    EXPECT_EQ(text([&] { LBitmap::Colorize(bitmap, nullptr, 1.0f); }),
              "Runtime Error :  : QZFramework/Utilities/Graphics/Bitmap : Line 1190");
    // Passing the bitmap itself as the owner argument raises a domain error.
    EXPECT_EQ(text([&] { bitmap->GetWritablePixelBuffer(RCPtr<QZ::LRefCountedObject>(bitmap)); }),
              "Domain Error :  : QZFramework/Utilities/Graphics/Bitmap : Line 1289");
    // a gradient whose colours are equal is a plain fill
    EXPECT_EQ(LBitmap::CreateColorFill(&flat, {2, 2}, 1.0f)->GetPixel(1, 1).ToARGB(), 0xFFFF0000u);
}

TEST(Bitmap, PixelBuffersCoverTheRectangle)
{
    const RCPtr<LBitmap> root(new LBitmap(TwoColourImage()));
    const RCPtr<LBitmap> right = LBitmap::CreateSubBitmap(root, RectT<int>(2, 0, 2, 2));
    {
        // The buffer of the right half is 2 x 2 pixels, but its stride is the root's row: 4 pixels
        // x 4 bytes = 16.
        const RCPtr<QZ::LBitmapData> pixels = right->GetWritablePixelBuffer();
        EXPECT_EQ(pixels->GetWidth(), 2);
        EXPECT_EQ(pixels->GetHeight(), 2);
        EXPECT_EQ(pixels->GetLineStride(), 16);
        *pixels->GetPixelAddress(1, 1) = static_cast<int>(0xFF00FF00u);
    }
    // Writing (1,1) of the buffer lands at root (3,1), so the buffer is a view into the root
    // image, not a copy.
    EXPECT_EQ(root->GetPixel(3, 1).ToARGB(), 0xFF00FF00u);

    // The root buffer spans the full 4-pixel width from the root's origin, whichever sub-bitmap it
    // is asked from.
    const RCPtr<QZ::LBitmapData> rootPixels = right->GetRootPixelBuffer();
    EXPECT_EQ(rootPixels->GetWidth(), 4);
    EXPECT_EQ(static_cast<std::uint32_t>(*rootPixels->GetPixelAddress(0, 0)), 0xFFFF0000u);

    // Copy gets its own pixel storage yet keeps the same rectangle as its source.
    const RCPtr<LBitmap> copy = LBitmap::Copy(right);
    EXPECT_NE(copy->GetRootImage().getPixelData(), root->GetRootImage().getPixelData());
    EXPECT_EQ(copy->GetRect(), right->GetRect());
}

} // namespace
