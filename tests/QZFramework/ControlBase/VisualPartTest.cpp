/*
 * Checks how visual parts and looks answer pixel queries and lay out their parts. The static
 * LVisualPart::GetPixelOfBitmap is driven over each resize type against a 10 x 10 ramp whose pixel
 * values encode their own coordinates, so an expected value names the source pixel directly. Looks
 * are built from a look descriptor whose client part docks a part descriptor with insets; the
 * tests cover inset clamping, placement of non-client parts, sampling through the client part, the
 * look keeping its sampled part in the descriptor's cache, and a gradient text foreground being
 * reported instead of thrown. 0xFFFFFF, with zero alpha, is what every query outside a part or
 * without colour expects.
 */
#include "QZFramework/ControlBase/VisualPart.h"

#include "QZFramework/ControlBase/Look.h"
#include "QZFramework/Renderer/Renderer.h"
#include "QZFramework/Utilities/Graphics/Bitmap.h"
#include "QZFramework/Utilities/Graphics/RgnLight.h"

#include "AssertionRecorder.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using QZ::Color;
using QZ::LBitmap;
using QZ::LColorizer;
using QZ::LVisualPart;
using QZ::PointT;
using QZ::RCPtr;
using QZ::String;

// Both ends of the colorizer get the same colour; SolidPart passes kLinearGradient through type to
// make a gradient of one colour.
RCPtr<LColorizer> Solid(const Color& colour, std::int32_t type = QZ::IColorizer::kSolid)
{
    return RCPtr<LColorizer>(new LColorizer(String("c"), type, colour, colour, PointT<float>(), PointT<float>()));
}

// A 10 x 10 bitmap whose pixel (x, y) has red x * 20 and green y * 20, opaque; (0, 0) transparent.
RCPtr<LBitmap> Ramp()
{
    // The fill only fixes the size, because the loop below overwrites every pixel.
    RCPtr<LBitmap> bitmap = LBitmap::CreateFilled(PointT<int>(10, 10), Color(0, 0, 0, 1));
    // juce::Image copies share pixel data, so the writes below land in the bitmap itself.
    juce::Image image = bitmap->GetRootImage();
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            image.setPixelAt(x, y, juce::Colour(static_cast<juce::uint8>(x * 20), static_cast<juce::uint8>(y * 20), 0,
                                                static_cast<juce::uint8>(x == 0 && y == 0 ? 0 : 255)));
    return bitmap;
}

// Example: Argb(5, 5) = 0xFF000000 | (100 << 16) | (100 << 8) = 0xFF646400, the ramp's pixel at
// (5, 5).
std::uint32_t Argb(int x, int y) { return 0xFF000000u | (x * 20u << 16) | (y * 20u << 8); }

TEST(VisualPartPixels, ResizeTypesMapThePointIntoThePart)
{
    const RCPtr<LBitmap> ramp = Ramp();
    const struct
    {
        std::int32_t resizeType;
        PointT<int> point;
        PointT<float> size;
        std::uint32_t expected;
    } cases[] = {
        {1, {25, 5}, {30, 30}, Argb(5, 5)},        // tiled: modulo the part
        {2, {5, 5}, {30, 30}, 0xFFFFFFu},          // centred: (-5, -5) lies outside
        {2, {15, 12}, {30, 30}, Argb(5, 2)},
        {0, {20, 10}, {40, 40}, Argb(5, 2)},       // stretched up: truncated source point
        {0, {2, 3}, {10, 10}, Argb(2, 3)},         // own size
        {0, {10, 3}, {10, 10}, 0xFFFFFFu},         // outside its own size
        {0, {0, 0}, {5, 5}, Argb(0, 1)},           // shrunk: first pixel with alpha, column by column
        {1, {30, 0}, {30, 30}, 0xFFFFFFu},         // outside the drawn size
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, LVisualPart::GetPixelOfBitmap(ramp, c.resizeType, c.point, c.size))
            << c.resizeType << " " << c.point.x << "," << c.point.y;
}

TEST(VisualPartPixels, SolidFillsMultiplyTheAlphaAndAPartWithoutColourCannotBeSampled)
{
    // Colour alpha 0.5 times opacity 0.5 gives 0.25, about 64 of 255, hence alpha 0x40 over red.
    LVisualPart half(String("half"), RCPtr<LBitmap>(), PointT<int>(4, 4), 0, Solid(Color(1, 0, 0, 0.5f)), 0.5f,
                     RCPtr<LBitmap>());
    EXPECT_EQ(0x40FF0000u, half.GetPixel(PointT<int>(1, 1)));
    LVisualPart bare(String("bare"), RCPtr<LBitmap>(), PointT<int>(4, 4), 0, RCPtr<LColorizer>(), 1.0f, RCPtr<LBitmap>());
    // A part with neither bitmap nor colorizer throws when sampled inside its 4 x 4 size, yet (4,
    // 0) lies outside and answers 0xFFFFFF without throwing, so the bounds check comes first.
    EXPECT_THROW(bare.GetPixel(PointT<int>(0, 0)), std::exception);
    EXPECT_EQ(0xFFFFFFu, bare.GetPixel(PointT<int>(4, 0)));
}

// The look's only part is its client part, docking client with insets l, t, r, b; every other
// docking argument is zero or false.
RCPtr<QZ::LLookDescriptor> LookWith(const RCPtr<QZ::LVisualPartDescriptor>& client, int l, int t, int r, int b)
{
    RCPtr<QZ::LLookDescriptor> look(new QZ::LLookDescriptor(String("look")));
    look->mClientPart = RCPtr<QZ::LDockedPart>(new QZ::LDockedPart(client, 0, l, t, r, b, false, 0, false, 0));
    return look;
}

// A 4 x 4 part with no image that draws only its colorizer.
RCPtr<QZ::LVisualPartDescriptor> SolidPart(const Color& colour, std::int32_t type = QZ::IColorizer::kSolid)
{
    return RCPtr<QZ::LVisualPartDescriptor>(new QZ::LVisualPartDescriptor(
        String("p"), String(), QZ::RectT<int>(), PointT<int>(4, 4), 0, Solid(colour, type), 1.0f, String(), QZ::RectT<int>()));
}

TEST(LookLayout, ClientInsetsAreClampedAndNonClientPartsDock)
{
    const struct
    {
        int l, t, r, b;
        QZ::RectT<int> client;
    } clients[] = {{4, 4, -4, -4, {4, 4, 92, 32}}, {4, 4, 10, 10, {4, 4, 96, 36}}};
    for (const auto& c : clients)
    {
        RCPtr<QZ::LLook> look = QZ::LLook::Create(LookWith(RCPtr<QZ::LVisualPartDescriptor>(), c.l, c.t, c.r, c.b), false);
        look->SetSize(100, 40);
        EXPECT_EQ(c.client, look->GetClientRect());
    }

    RCPtr<QZ::LLookDescriptor> descriptor = LookWith(RCPtr<QZ::LVisualPartDescriptor>(), 0, 0, 0, 0);
    using D = QZ::LDockedPart;
    const struct
    {
        std::uint32_t flags;
        int right;
        QZ::RectT<int> rect;
    } parts[] = {
        {D::kDockLeft | D::kDockTop | D::kDockBottom, 0, {0, 0, 10, 40}},
        {D::kDockRight, -2, {88, 15, 10, 10}},
        {0, 0, {45, 15, 10, 10}},
    };
    for (const auto& p : parts)
        descriptor->mNonClientParts.Append(RCPtr<D>(new D(RCPtr<QZ::LVisualPartDescriptor>(), p.flags, 0, 0, p.right, 0, true, 10, true, 10)));
    RCPtr<QZ::LLook> look = QZ::LLook::Create(descriptor, false);
    look->SetSize(100, 40);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(parts[i].rect, look->GetNonClientRects()[i]) << i;
}

TEST(LookPixels, AnEmptyPartAnswersNoPixelAndASolidClientAnswersItsColour)
{
    RCPtr<QZ::LLook> empty = QZ::LLook::Create(LookWith(RCPtr<QZ::LVisualPartDescriptor>(), 0, 0, 0, 0), false);
    empty->SetSize(20, 20);
    // A look with no client part has nothing to sample.
    EXPECT_EQ(0xFFFFFFu, empty->GetPixelAt(PointT<int>(5, 5)));
    // Insets 2, 2, -2, -2 on 20 x 20 give the client {2, 2, 16, 16}, so (5, 5) is inside and (1,
    // 1) lies in the inset band.
    RCPtr<QZ::LLook> solid = QZ::LLook::Create(LookWith(SolidPart(Color(0, 0, 1, 1)), 2, 2, -2, -2), false);
    solid->SetSize(20, 20);
    EXPECT_EQ(0xFF0000FFu, solid->GetPixelAt(PointT<int>(5, 5)));
    EXPECT_EQ(0xFFFFFFu, solid->GetPixelAt(PointT<int>(1, 1)));
}

// Hit tests ask a look for pixels at every pointer move: the look keeps the part it samples
// instead of having it made again for every query, and follows a docked part that changes.
TEST(LookPixels, TheLookKeepsItsPartsAndFollowsAReplacedPart)
{
    const RCPtr<QZ::LVisualPartDescriptor> blue = SolidPart(Color(0, 0, 1, 1));
    RCPtr<QZ::LLookDescriptor> descriptor = LookWith(blue, 0, 0, 0, 0);
    RCPtr<QZ::LLook> look = QZ::LLook::Create(descriptor, false);
    look->SetSize(20, 20);
    EXPECT_EQ(0xFF0000FFu, look->GetPixelAt(PointT<int>(5, 5)));
    // After the first query the blue descriptor's cache holds the part the look sampled.
    const LVisualPart* made = blue->GetCachedVisualPart().Get();
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(0xFF0000FFu, look->GetPixelAt(PointT<int>(6, 6)));
    // The second query reuses the same part instead of building a new one.
    EXPECT_EQ(made, blue->GetCachedVisualPart().Get());

    // Swapping the docked part in the live descriptor is picked up on the next query without
    // creating the look again.
    descriptor->mClientPart->mPart = SolidPart(Color(1, 0, 0, 1));
    EXPECT_EQ(0xFFFF0000u, look->GetPixelAt(PointT<int>(5, 5)));
    // Once no look holds it, the old part goes with its descriptor's cache.
    look->SetLookDescriptor(LookWith(RCPtr<QZ::LVisualPartDescriptor>(), 0, 0, 0, 0), false);
    EXPECT_FALSE(blue->GetCachedVisualPart());
}

// A gradient or bitmap text foreground is reported and draws nothing; the paint goes on.
TEST(LookText, AForegroundThatIsNotSolidIsReportedInsteadOfThrown)
{
    RCPtr<QZ::LLookDescriptor> descriptor = LookWith(RCPtr<QZ::LVisualPartDescriptor>(), 0, 0, 0, 0);
    // A one-colour linear gradient as text foreground; it is rendered to a bitmap, which the look
    // reports.
    descriptor->mHasText = true;
    descriptor->mTextForegroundPart = SolidPart(Color(1, 1, 1, 1), QZ::IColorizer::kLinearGradient);
    RCPtr<QZ::LLook> look = QZ::LLook::Create(descriptor, false);
    look->SetSize(20, 20);
    QZTest::AssertionRecorder asserts;
    QZ::RgnLight region;
    // DrawText is called with an empty renderer and region, and still answers 0 without throwing.
    EXPECT_NO_THROW(EXPECT_EQ(0, look->DrawText(RCPtr<QZ::LRenderer>(), region, PointT<double>())));
    // The gradient part was rendered into a bitmap when it was made.
    EXPECT_TRUE(asserts.Fired(QZ::LookTexts::kSourcePath, QZ::LookTexts::kLineBitmapForeground));
}

} // namespace
