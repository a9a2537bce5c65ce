/*
 * Checks that a visual part descriptor builds its part from an image rectangle, from a colorizer
 * alone, or from a colorizer over a mask, and builds none when there is neither image nor
 * colorizer or the image file cannot be read. SetUp writes two small single-colour PNG files into
 * a fixture directory, and Describe turns paths, rectangles, size and colorizer into a
 * stretch-resized descriptor. An AssertionRecorder in each test captures skin defects, so a test
 * can tell which source line reported a fallback instead of throwing. The last test traces the
 * reference counts linking a descriptor, its cached part and the caller.
 */
#include "QZFramework/ControlBase/VisualPartDescriptor.h"
#include "QZFramework/ControlBase/VisualPart.h"

#include "AssertionRecorder.h"
#include "FixtureDir.h"
#include "SkinFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using QZ::Color;
using QZ::LColorizer;
using QZ::LVisualPart;
using QZ::LVisualPartDescriptor;
using QZ::PointT;
using QZ::RCPtr;
using QZ::RectT;
using QZ::String;
using QZTest::AssertionRecorder;
namespace PartTexts = QZ::VisualPartTexts;

// The case labels below use type 0 for a solid colour and types 1 and 2 for linear and radial
// gradients; start and end are ARGB words, and the gradient runs from (0, 0) to (1, 1).
RCPtr<LColorizer> MakeColorizer(std::int32_t type, std::uint32_t start, std::uint32_t end)
{
    return RCPtr<LColorizer>(new LColorizer(String("c"), type, Color::FromARGB(start), Color::FromARGB(end),
                                            PointT<float>(0, 0), PointT<float>(1, 1)));
}

// Every descriptor is named "part", stretches, and has opacity 1; an empty std::string gives an
// empty image or mask path, and maskRect defaults to an empty rectangle.
RCPtr<LVisualPartDescriptor> Describe(const std::string& image, RectT<int> imageRect, PointT<int> size,
                                      const RCPtr<LColorizer>& colorizer, const std::string& mask = "",
                                      RectT<int> maskRect = RectT<int>())
{
    return RCPtr<LVisualPartDescriptor>(new LVisualPartDescriptor(String("part"), String(image.c_str()), imageRect,
                                                                  size, LVisualPartDescriptor::kStretch, colorizer,
                                                                  1.0f, String(mask.c_str()), maskRect));
}

class VisualParts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The strip is 8 x 4, so the rectangle {4, 0, 4, 4} used below selects its right half; the
        // mask is 4 x 4.
        QZTest::WritePng(mDir, "strip.png", 8, 4, juce::Colour(0xFF0000FFu));
        QZTest::WritePng(mDir, "mask.png", 4, 4, juce::Colour(0xFFFFFFFFu));
    }
    std::string Path(const char* name) const { return mDir / name; }

    QZTest::FixtureDir mDir;
};

TEST_F(VisualParts, MadeFromImageColourOrNothing)
{
    AssertionRecorder asserts;
    // An image rectangle: the part is that much of the file.
    RCPtr<LVisualPart> image = Describe(Path("strip.png"), {4, 0, 4, 4}, {4, 4}, nullptr)->CreateVisualPart();
    ASSERT_TRUE(image);
    ASSERT_TRUE(image->GetBitmap());
    EXPECT_EQ(RectT<int>(4, 0, 4, 4), image->GetBitmap()->GetRect());
    // Pixel (0, 0) is the first pixel of the window, not of the file, so sampling is relative to
    // the part.
    EXPECT_EQ(0xFF0000FFu, image->GetBitmap()->GetPixel(0, 0).ToARGB());
    // A solid colour alone is a fill; with a mask it colours the mask.
    RCPtr<LVisualPart> fill =
        Describe("", {}, {5, 6}, MakeColorizer(0, 0xFFFF0000u, 0xFFFF0000u))->CreateVisualPart();
    ASSERT_TRUE(fill);
    // A fill has no bitmap; its size comes from the descriptor's size field, here 5 x 6.
    EXPECT_FALSE(fill->GetBitmap());
    EXPECT_EQ(PointT<int>(5, 6), fill->GetSize());
    RCPtr<LVisualPart> masked = Describe("", {}, {4, 4}, MakeColorizer(0, 0xFF00FF00u, 0xFF00FF00u),
                                         Path("mask.png"), {0, 0, 4, 4})
                                    ->CreateVisualPart();
    ASSERT_TRUE(masked && masked->GetBitmap() && masked->GetMask());
    // Over a mask the colorizer's colour lands in a real bitmap that has the mask beside it.
    EXPECT_EQ(0xFF00FF00u, masked->GetBitmap()->GetPixel(1, 1).ToARGB());
    // The valid cases must report nothing; this runs before the two failing cases so their reports
    // do not count against it.
    EXPECT_EQ(0u, asserts.Count()) << QZTest::Describe(asserts.Records());
    // Neither image nor colorizer, or an image that cannot be read: no part.
    EXPECT_FALSE(Describe("", {}, {4, 4}, nullptr)->CreateVisualPart());
    EXPECT_FALSE(Describe(Path("missing.png"), {0, 0, 4, 4}, {4, 4}, nullptr)->CreateVisualPart());
}

TEST_F(VisualParts, ImageSizeWinsOverAMismatchedSize)
{
    AssertionRecorder asserts;
    // The descriptor's size 3 x 3 disagrees with the 8 x 4 image rectangle; the descriptor reports
    // it and keeps the image's size.
    RCPtr<LVisualPartDescriptor> descriptor = Describe(Path("strip.png"), {0, 0, 8, 4}, {3, 3}, nullptr);
    EXPECT_TRUE(asserts.Fired(QZ::VisualPartDescriptorTexts::kSourcePath, QZ::VisualPartDescriptorTexts::kLineImageSize));
    EXPECT_EQ(PointT<int>(8, 4), descriptor->mSize);
}

// A skin defect in a part's colours is reported and drawn in the start colour; it never stops
// the program.
TEST_F(VisualParts, SkinDefectsFallBackInsteadOfThrowing)
{
    // line is the source line expected to report the defect; pixel is the expected ARGB at (0, 0),
    // with 0 meaning the bitmap is not checked.
    struct Case
    {
        const char* what;
        std::string image;
        RectT<int> imageRect;
        PointT<int> size;
        RCPtr<LColorizer> colorizer;
        std::string mask;
        int line;
        std::uint32_t pixel; // at (0, 0) of the part's bitmap
    };
    // Gradients fall back to their start colour; the image-plus-mask case keeps the strip's own
    // colour; the zero-size gradient only has to yield a part.
    const Case cases[] = {
        {"linear gradient fill", "", {}, {4, 4}, MakeColorizer(1, 0xFFFF0000u, 0xFF0000FFu), "",
         PartTexts::kLineGradientBitmap, 0xFFFF0000u},
        {"radial gradient over an image", Path("strip.png"), {0, 0, 4, 4}, {4, 4},
         MakeColorizer(2, 0xFF00FF00u, 0xFFFFFFFFu), "", PartTexts::kLineGradientBitmap, 0xFF00FF00u},
        {"image and mask together", Path("strip.png"), {0, 0, 4, 4}, {4, 4},
         MakeColorizer(0, 0xFFFF0000u, 0xFFFF0000u), Path("mask.png"), PartTexts::kLineColorizeFailed, 0xFF0000FFu},
        {"gradient of no size", "", {}, {0, 0}, MakeColorizer(1, 0xFFFF0000u, 0xFF0000FFu), "",
         PartTexts::kLineColorizeFailed, 0},
    };
    for (const Case& c : cases)
    {
        AssertionRecorder asserts;
        RCPtr<LVisualPart> part;
        // Every case passes the mask rectangle {0, 0, 4, 4}; only the image-plus-mask case names a
        // mask file.
        EXPECT_NO_THROW(part = Describe(c.image, c.imageRect, c.size, c.colorizer, c.mask, {0, 0, 4, 4})
                                   ->CreateVisualPart())
            << c.what;
        ASSERT_TRUE(part) << c.what;
        EXPECT_TRUE(asserts.Fired(PartTexts::kSourcePath, c.line)) << c.what;
        // The zero-size gradient has pixel 0, so its bitmap is not sampled.
        if (c.pixel != 0)
        {
            ASSERT_TRUE(part->GetBitmap()) << c.what;
            EXPECT_EQ(c.pixel, part->GetBitmap()->GetPixel(0, 0).ToARGB()) << c.what;
        }
    }
}

TEST_F(VisualParts, CacheLetsThePartGoWithItsLastUser)
{
    RCPtr<LVisualPartDescriptor> descriptor = Describe(Path("strip.png"), {0, 0, 4, 4}, {4, 4}, nullptr);
    RCPtr<LVisualPart> part = descriptor->CreateVisualPart();
    ASSERT_TRUE(part);
    // A second call while a part is alive returns the cached object rather than a new one.
    EXPECT_EQ(part, descriptor->CreateVisualPart());
    EXPECT_EQ(descriptor, part->GetOwnerDescriptor());
    EXPECT_EQ(2, part->RefCount.Get()); // ours and the cache's
    EXPECT_EQ(2, descriptor->RefCount.Get()); // ours and the part's owner link
    // Dropping the only outside reference destroys the part even though the cache held one; the
    // part's owner link to the descriptor goes with it, leaving the descriptor's count at 1.
    part = nullptr;
    EXPECT_FALSE(descriptor->GetCachedVisualPart());
    EXPECT_EQ(1, descriptor->RefCount.Get());
    // With the cache empty, CreateVisualPart builds a fresh part.
    part = descriptor->CreateVisualPart(); // made again on the next use
    EXPECT_TRUE(part);
}

} // namespace
