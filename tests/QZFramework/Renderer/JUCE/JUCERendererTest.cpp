/*
 * Tests the JUCE renderer's drawing through the ToolkitDrawing fixture, comparing exact 32-bit
 * ARGB pixels of a context's front image after RenderStart and RenderFinish. It covers rectangle
 * fills and outlines, nested clips and their origins, offsets that move a drawing but not the
 * clip, text baselines, font fallback, malformed UTF-8, and the font, path and scaled-bitmap
 * caches. It also covers bitmap resize types and sub-bitmaps, scrolling and copying between
 * contexts, assertions on misuse, and the time-based purge of scaled bitmaps. Each case uses a
 * fresh context, so pixels never carry over between cases.
 */
#include "QZFramework/Renderer/JUCE/JUCERenderer.h"

#include "AssertionRecorder.h"
#include "GraphicsTestEnvironment.h"
#include "ToolkitDrawingFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using QZ::Color;
using QZ::LBitmap;
using QZ::PointT;
using QZ::RCPtr;
using QZ::RectT;
using QZTest::ToolkitDrawing;

constexpr const char* kToolkitSource = "QZFramework/Renderer/JUCE/JUCERenderer";
// kNone is fully transparent, the state of a freshly cleared context.
constexpr std::uint32_t kNone = 0x00000000u;
constexpr std::uint32_t kRed = 0xFFFF0000u;
constexpr std::uint32_t kGreen = 0xFF00FF00u;
constexpr std::uint32_t kBlue = 0xFF0000FFu;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

// 10 x 10: left half red, right half green, with a blue pixel at (2, 2) and a white one at (9, 9).
RCPtr<LBitmap> PatternBitmap()
{
    juce::Image image(juce::Image::ARGB, 10, 10, true);
    image.clear({0, 0, 5, 10}, juce::Colour(kRed));
    image.clear({5, 0, 5, 10}, juce::Colour(kGreen));
    image.setPixelAt(2, 2, juce::Colour(kBlue));
    image.setPixelAt(9, 9, juce::Colour(kWhite));
    return RCPtr<LBitmap>(new LBitmap(image));
}

using ToolkitRenderer = ToolkitDrawing;

TEST_F(ToolkitRenderer, RectanglesFillAndOutlineInside)
{
    const auto plain = Context(40, 20);
    const auto flagged = Context(40, 20);
    // The same drawing goes to two contexts that differ only in the fill's last flag. The pixel
    // loop then demands identical results, so that flag must not change how the fill looks.
    for (const auto& context : {plain, flagged})
    {
        mRenderer->RenderStart(context);
        mRenderer->FillRectangle(RectT<int>(2, 2, 10, 10), Argb(kRed), context == flagged);
        // The outline stays inside its rectangle. With thickness 2.9, (20, 2) and (21, 3) are blue
        // while (22, 4) is clear, and (29, 11) is the last blue pixel before the clear (30, 2).
        mRenderer->DrawRectangle(RectT<int>(20, 2, 10, 10), Argb(kBlue), 2.9f);
        // The second colour has zero alpha, and the probe at (33, 3) inside the 4 x 4 rectangle is
        // green.
        mRenderer->DrawFilledRectangle(RectT<int>(32, 2, 4, 4), Argb(kGreen), Argb(0x00FFFFFFu), 1.0f);
        mRenderer->RenderFinish(context);
    }
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(Pixel(plain, x, y), Pixel(flagged, x, y)) << x << "," << y;
    const struct
    {
        int x, y;
        std::uint32_t argb;
    } probes[] = {{1, 1, kNone},  {2, 2, kRed},   {11, 11, kRed}, {12, 12, kNone}, {20, 2, kBlue}, {21, 21 - 20, kNone},
                  {21, 3, kBlue}, {22, 4, kNone}, {29, 11, kBlue}, {30, 2, kNone}, {33, 3, kGreen}};
    for (const auto& p : probes)
        EXPECT_EQ(Pixel(plain, p.x, p.y), p.argb) << p.x << "," << p.y;
}

TEST_F(ToolkitRenderer, ClipsAndOriginsPlaceTheDrawing)
{
    const auto context = Context(80, 60);
    mRenderer->RenderStart(context);
    // Clip and origin both start at (10, 10). Later fills are placed relative to that origin and
    // cut to the 30 x 20 area, so the huge red fill covers exactly that area.
    mRenderer->PushClip(RectT<double>(10, 10, 30, 20), RectT<double>(10, 10, 30, 20), RCPtr<QZ::LStencil>(), true);
    mRenderer->FillRectangle(RectT<int>(-100, -100, 500, 500), Argb(kRed), true);
    // a child drawn and popped; what the parent draws next is in the parent's coordinates again
    mRenderer->PushClip(RectT<double>(5, 5, 10, 10), RectT<double>(5, 5, 10, 10), RCPtr<QZ::LStencil>(), true);
    // The child's clip is relative to the parent, so it starts at (15, 15). Its 3 x 3 green
    // therefore covers 15 to 17 on both axes, with red at (18, 18).
    mRenderer->FillRectangle(RectT<int>(0, 0, 3, 3), Argb(kGreen), true);
    mRenderer->PopClip();
    // After PopClip the parent's origin applies again, so this 2 x 2 lands at (10, 10).
    mRenderer->FillRectangle(RectT<int>(0, 0, 2, 2), Argb(kBlue), true);
    // Relative to the origin this starts at (38, 28), and the clip ends it at x 40 and y 30,
    // leaving (39, 29) white.
    mRenderer->FillRectangle(RectT<int>(28, 18, 100, 100), Argb(kWhite), true); // cut by the parent's clip
    mRenderer->PopClip();
    // back in the unlimited start state
    mRenderer->FillRectangle(RectT<int>(70, 50, 5, 5), Argb(kGreen), true);
    mRenderer->RenderFinish(context);

    const struct
    {
        int x, y;
        std::uint32_t argb;
    } probes[] = {{9, 9, kNone},    {10, 10, kBlue}, {11, 11, kBlue}, {12, 12, kRed},   {15, 15, kGreen},
                  {17, 17, kGreen}, {18, 18, kRed},  {39, 29, kWhite}, {40, 29, kNone}, {39, 30, kNone},
                  {0, 0, kNone},    {72, 52, kGreen}};
    for (const auto& p : probes)
        EXPECT_EQ(Pixel(context, p.x, p.y), p.argb) << p.x << "," << p.y;
}

// Drawing with an offset moves only that drawing: the clip in force stays where it was.
TEST_F(ToolkitRenderer, OffsetDrawingsLeaveTheClipInPlace)
{
    const auto context = Context(60, 60);
    mRenderer->RenderStart(context);
    // Clip and origin start at (10, 10) again.
    mRenderer->PushClip(RectT<double>(10, 10, 30, 20), RectT<double>(10, 10, 30, 20), RCPtr<QZ::LStencil>(), true);
    QZ::ColoredRectList list;
    list.mRects.Add(RectT<float>(0, 0, 2, 2));
    list.mRects.Add(RectT<float>(4, 0, 2, 2));
    list.mColors.Add(kGreen);
    list.mColors.Add(kBlue);
    // mScaleX doubles each rectangle's x position and width. The offset (5, 5) then adds to the
    // clip origin, so the first rectangle spans x 15 to 18 and the second, at x 4, lands at 10 + 5
    // + 8 = 23.
    list.mScaleX = 2.0f;
    mRenderer->FillColoredRects(list, {5, 5});
    QZ::PolylineT<float> triangle;
    triangle.AddPoint({0, 0}, 0);
    triangle.AddPoint({4, 0}, 0);
    triangle.AddPoint({0, 4}, 0);
    // Offset (20, 10) plus the origin puts the triangle's corner at (30, 20), so (31, 21) lies
    // inside it.
    mRenderer->FillPolygon(triangle, Argb(kWhite), {20, 10}, {1, 1}, true);
    // below the small drawings: a fill that the clip must cut where it was before them
    mRenderer->FillRectangle(RectT<int>(-100, 15, 500, 100), Argb(kRed), true);
    mRenderer->PopClip();
    mRenderer->RenderFinish(context);

    EXPECT_EQ(Pixel(context, 15, 15), kGreen) << "first rectangle, scaled to 4 x 2 at the offset";
    EXPECT_EQ(Pixel(context, 18, 16), kGreen);
    EXPECT_EQ(Pixel(context, 19, 16), kNone);
    EXPECT_EQ(Pixel(context, 23, 15), kBlue) << "second rectangle at x 8";
    EXPECT_EQ(Front(context).getPixelAt(31, 21).getAlpha(), 0xFF) << "the triangle";
    // Relative to the origin the red starts at y 15, which is y 25 on the image. The clip still
    // ends it at x 40 and y 30.
    EXPECT_EQ(Pixel(context, 12, 27), kRed);
    EXPECT_EQ(Pixel(context, 39, 29), kRed);
    EXPECT_EQ(Pixel(context, 40, 27), kNone);
    EXPECT_EQ(Pixel(context, 39, 30), kNone);
}

TEST_F(ToolkitRenderer, TextSitsOnItsBaseline)
{
    // The baseline below uses the ascent's absolute value, so the check holds whichever sign
    // GetAscent returns.
    const RCPtr<QZ::LFont> font = QZ::LFont::Get("DejaVu Sans", 0, 18.0f);
    const std::int32_t ascent = font->GetAscent();
    const auto context = Context(160, 90);
    mRenderer->RenderStart(context);
    mRenderer->DrawText("HHH", font, {5, 5}, Argb(kWhite));
    // The newline starts a second line, so within three rows past the baseline only the first
    // line's ink may appear.
    mRenderer->DrawText("HH\nHH", font, {80, 5}, Argb(kWhite));
    mRenderer->RenderFinish(context);

    // the lowest inked row of a capital H is the baseline row: y + |ascent| - 1 (with anti-aliasing
    // spilling into at most one more row)
    auto lowestInk = [&](int x0, int x1, int y0, int y1) {
        int lowest = -1;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (Front(context).getPixelAt(x, y).getAlpha() > 128)
                    lowest = y;
        return lowest;
    };
    const int baseline = 5 + std::abs(ascent) - 1;
    EXPECT_NEAR(lowestInk(0, 75, 0, 40), baseline, 1);
    // This window stops three rows below the baseline, so it sees only the first line. The next
    // call looks below that and requires ink more than ten rows under the baseline.
    EXPECT_NEAR(lowestInk(80, 160, 0, baseline + 3), baseline, 1);
    EXPECT_GT(lowestInk(80, 160, baseline + 3, 90), baseline + 10) << "the second line of the multi-line text";
}

TEST_F(ToolkitRenderer, MissingFontsFallBackToTheDefaultFace)
{
    const RCPtr<QZ::LFont> font = QZ::LFont::Get("No Such Family On This Machine", 0, 14.0f);
    const auto context = Context(120, 40);
    mRenderer->RenderStart(context);
    mRenderer->DrawText("Fallback", font, {2, 2}, Argb(kWhite));
    mRenderer->RenderFinish(context);
    int inked = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x)
            inked += Front(context).getPixelAt(x, y).getAlpha() > 0 ? 1 : 0;
    // An unknown family must still ink more than 50 pixels and measure wider than 40, so text is
    // drawn with some face rather than skipped.
    EXPECT_GT(inked, 50);
    EXPECT_GT(mToolkit->MeasureText("Fallback", *font).width, 40.0f);
}

// Texts reach the renderer from skins, settings and devices: a byte sequence that is not valid
// UTF-8 (a lead byte cut off at the end, a stray continuation byte, a byte UTF-8 never uses) is
// measured and drawn with a replacement mark for each bad byte, and never read past its end.
TEST_F(ToolkitRenderer, TextThatIsNotUtf8IsDrawnWithReplacementMarks)
{
    const RCPtr<QZ::LFont> font = QZ::LFont::Get("DejaVu Sans", 0, 14.0f);
    // This is the width of A followed by one replacement mark, which the final check compares with
    // A alone.
    const float mark = mToolkit->MeasureText("A\xEF\xBF\xBD", *font).width;
    const struct
    {
        const char* bytes;
        const char* same;
    } cases[] = {{"A\xE2", "A\xEF\xBF\xBD"},
                 {"A\xF0\x9F", "A\xEF\xBF\xBD\xEF\xBF\xBD"},
                 {"A\x80", "A\xEF\xBF\xBD"},
                 {"A\xFF", "A\xEF\xBF\xBD"},
                 {"Caf\xC3\xA9", "Caf\xC3\xA9"}};
    // Each case pairs raw bytes with well-formed text that must measure the same width. The last
    // case is already well-formed and is compared with itself.
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ(mToolkit->MeasureText(c.same, *font).width, mToolkit->MeasureText(c.bytes, *font).width)
            << c.same;
        const auto context = Context(80, 30);
        mRenderer->RenderStart(context);
        // Drawing each text must simply finish. Only the measured widths are compared, and no
        // pixel is probed.
        mRenderer->DrawText(c.bytes, font, {2, 2}, Argb(kWhite));
        mRenderer->RenderFinish(context);
    }
    // The mark must add width, so bad bytes are replaced rather than dropped.
    EXPECT_GT(mark, mToolkit->MeasureText("A", *font).width);
}

TEST_F(ToolkitRenderer, MeasuringAndTheFontCache)
{
    const RCPtr<QZ::LFont> font = QZ::LFont::Get("DejaVu Sans", QZ::LFont::kBold, 12.0f);
    // Empty text measures as the empty rectangle and, as the next check shows, adds no key to the
    // font cache.
    EXPECT_EQ(mToolkit->MeasureText("", *font), (RectT<float>()));
    EXPECT_EQ(mToolkit->GetFontCache().GetKeyCount(), 0u); // an empty text touches no font

    const RectT<float> m = mToolkit->MeasureText("Wide text", *font);
    // A measurement starts at x 0 and takes its y from the font's ascent and its height from the
    // font's height. Only the width depends on the text.
    EXPECT_EQ(m.x, 0.0f);
    EXPECT_EQ(m.y, static_cast<float>(font->GetAscent()));
    EXPECT_EQ(m.height, static_cast<float>(font->GetHeight()));
    EXPECT_GT(m.width, mToolkit->MeasureText("Wide", *font).width);

    // sizes that differ only after the third decimal share one key and one native height
    const RCPtr<QZ::LFont> near1 = QZ::LFont::Get("DejaVu Sans", 0, 10.0001f);
    const RCPtr<QZ::LFont> near2 = QZ::LFont::Get("DejaVu Sans", 0, 10.0002f);
    // Two distinct font objects are compared, yet the key rounds the size to three decimals, so
    // both map to the one key shown.
    EXPECT_NE(near1.Get(), near2.Get());
    EXPECT_EQ(std::string(QZ::LJUCERenderer::LCachedNativeFont::GetFontKey(*near1).GetCString()),
              "DejaVu Sans, Size:10.000, Style:0x00000000");
    // Asking both fonts for their height adds exactly one cache key for the pair.
    const std::uint32_t keys = mToolkit->GetFontCache().GetKeyCount();
    near1->GetHeight();
    near2->GetHeight();
    EXPECT_EQ(mToolkit->GetFontCache().GetKeyCount(), keys + 1);
}

TEST_F(ToolkitRenderer, BitmapsByResizeType)
{
    const RCPtr<LBitmap> bitmap = PatternBitmap();
    // Each case draws the 10 x 10 pattern into a fresh 40 x 40 context and probes pixels whose
    // pattern colour is known. Type 1 repeats the pattern, type 2 centres it and crops or leaves a
    // margin, and type 0 scales it.
    const struct
    {
        RectT<int> destination;
        std::int32_t type;
        std::vector<std::pair<PointT<int>, std::uint32_t>> probes;
    } cases[] = {
        {{5, 5, 10, 10}, 1, {{{5, 5}, kRed}, {{7, 7}, kBlue}, {{14, 14}, kWhite}, {{4, 4}, kNone}}},
        {{5, 5, 10, 10}, 7, {{{7, 7}, kBlue}}}, // its own size: the type is not looked at
        // three tiles drawn one by one, the third cut at 25
        {{0, 0, 25, 10}, 1, {{{2, 2}, kBlue}, {{12, 2}, kBlue}, {{22, 2}, kBlue}, {{24, 9}, kRed}, {{25, 0}, kNone}}},
        // four repetitions: one tiled fill
        {{0, 0, 40, 10}, 1, {{{32, 2}, kBlue}, {{39, 9}, kWhite}}},
        {{0, 0, 40, 40}, 1, {{{32, 32}, kBlue}, {{9, 39}, kWhite}}},
        // the middle 6 x 6, drawn at (-2, -2)
        {{0, 0, 6, 6}, 2, {{{0, 0}, kBlue}, {{2, 0}, kRed}, {{3, 0}, kGreen}, {{5, 5}, kGreen}}},
        // centred in a larger box, the rest left clear
        {{0, 0, 20, 20}, 2, {{{5, 5}, kRed}, {{4, 4}, kNone}, {{14, 14}, kWhite}, {{15, 15}, kNone}}},
        // stretched twice: probes away from the pattern's edges, where resampling mixes colours
        {{0, 0, 20, 20}, 0, {{{2, 7}, kRed}, {{17, 7}, kGreen}}},
    };
    for (const auto& c : cases)
    {
        const auto context = Context(40, 40);
        mRenderer->RenderStart(context);
        mRenderer->DrawBitmap(bitmap, c.destination, c.type);
        mRenderer->RenderFinish(context);
        for (const auto& probe : c.probes)
            EXPECT_EQ(Pixel(context, probe.first.x, probe.first.y), probe.second)
                << c.destination.width << "x" << c.destination.height << " type " << c.type << " at " << probe.first.x
                << "," << probe.first.y;
    }
}

// A sub-bitmap draws its own rectangle of the root image, at its size and tiled.
TEST_F(ToolkitRenderer, SubBitmapsDrawTheirRectangle)
{
    // Columns 5 to 9 of the pattern are green except for the white pixel, which sits at (4, 9) in
    // the sub-bitmap.
    const RCPtr<LBitmap> right = LBitmap::CreateSubBitmap(PatternBitmap(), RectT<int>(5, 0, 5, 10));
    const auto context = Context(40, 20);
    mRenderer->RenderStart(context);
    // Drawn at its own size, so (5, 0) just to its right stays clear.
    mRenderer->DrawBitmap(right, RectT<int>(0, 0, 5, 10), QZ::kResizeStretch);
    // Tiles of 5 x 10 start at x 10. Because 30 and 20 divide evenly, both (14, 9) in the first
    // tile and (39, 19) in the last show the white pixel.
    mRenderer->DrawBitmap(right, RectT<int>(10, 0, 30, 20), QZ::kResizeTile);
    mRenderer->RenderFinish(context);
    const struct
    {
        int x, y;
        std::uint32_t argb;
    } probes[] = {{0, 0, kGreen}, {4, 9, kWhite}, {5, 0, kNone}, {10, 0, kGreen}, {14, 9, kWhite}, {39, 19, kWhite}, {16, 12, kGreen}};
    for (const auto& p : probes)
        EXPECT_EQ(Pixel(context, p.x, p.y), p.argb) << p.x << "," << p.y;
}

// One bitmap stretched and tiled to the same size gives two different pictures.
TEST_F(ToolkitRenderer, ScaledBitmapCacheKeepsTheResizeTypesApart)
{
    const RCPtr<LBitmap> bitmap = PatternBitmap();
    const auto context = Context(20, 40);
    mRenderer->RenderStart(context);
    mRenderer->DrawBitmap(bitmap, RectT<int>(0, 0, 20, 10), QZ::kResizeStretch);
    mRenderer->DrawBitmap(bitmap, RectT<int>(0, 20, 20, 10), QZ::kResizeTile);
    mRenderer->DrawBitmap(bitmap, RectT<int>(0, 20, 20, 10), QZ::kResizeTile); // from the cache
    mRenderer->RenderFinish(context);
    EXPECT_EQ(Pixel(context, 12, 5), kGreen); // stretched: x 12 shows source x 6
    EXPECT_EQ(Pixel(context, 12, 25), kRed);  // tiled: x 12 is source x 2
    EXPECT_EQ(Pixel(context, 12, 22), kBlue);
    // Stretch and tile at the same size are separate entries, and the repeated tile adds none.
    EXPECT_EQ(mToolkit->GetBitmapCache().GetObjectCount(), 2);
}

TEST_F(ToolkitRenderer, BitmapErrors)
{
    QZTest::AssertionRecorder asserts;
    const RCPtr<LBitmap> bitmap = PatternBitmap();
    // Drawing without RenderStart both asserts and raises a runtime error, whose text the helper
    // returns for comparison.
    EXPECT_EQ(QZTest::RaisedText([&] { mRenderer->DrawBitmap(bitmap, RectT<int>(0, 0, 10, 10), 0); }),
              "Runtime Error :  : QZFramework/Renderer/JUCE/JUCERenderer : Line 729");
    EXPECT_TRUE(asserts.Fired(kToolkitSource, 597));

    const auto context = Context(20, 20);
    mRenderer->RenderStart(context);
    // Type 3 at a size other than the bitmap's own raises an invalid-argument error. At its own
    // size the type is ignored, as the type 7 case shows.
    EXPECT_EQ(QZTest::RaisedText([&] { mRenderer->DrawBitmap(bitmap, RectT<int>(0, 0, 12, 12), 3); }),
              "Invalid Argument : Invalid ResizeType passed to DrawBitmap. :  : "
              "QZFramework/Renderer/JUCE/JUCERenderer : Line 716");
    mRenderer->RenderFinish(context);
}

TEST_F(ToolkitRenderer, PathsAndTheirCache)
{
    QZ::PolylineT<float> square;
    square.AddPoint({2, 2}, 0);
    square.AddPoint({12, 2}, 0);
    square.AddPoint({12, 12}, 0);
    square.AddPoint({2, 12}, 0);
    const auto context = Context(60, 40);
    mRenderer->RenderStart(context);
    mRenderer->FillPolygon(square, Argb(kRed), {0, 0}, {1, 1}, false);
    EXPECT_EQ(mToolkit->GetPathCache().GetObjectCount(), 0); // not kept
    // With the last flag true the built path is kept. Scale 2 and offset (20, 0) put the square at
    // x 24 to 44 and y 4 to 24, covering the probes (30, 10) and (43, 22).
    mRenderer->FillPolygon(square, Argb(kGreen), {20, 0}, {2, 2}, true);
    ASSERT_EQ(mToolkit->GetPathCache().GetObjectCount(), 1);
    // held here, so that a rebuilt path cannot take the old one's address
    using Path = RCPtr<QZ::LJUCERenderer::LGraphicsPath>;
    auto cached = [&] { return Path(mToolkit->GetPathCache().GetEntryAt(0).mObject); };
    Path kept = cached();
    mRenderer->DrawPolygon(square, Argb(kBlue), {0, 20}, {1, 1}, true);
    EXPECT_EQ(cached().Get(), kept.Get()) << "filled and outlined polygons share one path";
    mRenderer->DrawPolyline(square, Argb(kBlue), {0, 20}, {1, 1}, true);
    EXPECT_NE(cached().Get(), kept.Get()) << "a path built for another operation is built anew";
    kept = cached();
    mRenderer->DrawPolyline(square, Argb(kBlue), {0, 20}, {1, 1}, true);
    EXPECT_EQ(cached().Get(), kept.Get()) << "unchanged: reused";
    // Moving one point changes the polyline, so the cached path no longer matches and is replaced.
    square.SetPointAt(0, {3, 3});
    mRenderer->DrawPolyline(square, Argb(kBlue), {0, 20}, {1, 1}, true);
    EXPECT_NE(cached().Get(), kept.Get()) << "changed: rebuilt";

    QZ::PolylineT<float> segments;
    // The segment from (40, 30) to (58, 30) is drawn 4 thick, reaching up to (45, 28). The
    // unpaired third point draws nothing, so (50, 21) stays clear.
    segments.SetThickness(4.0f);
    segments.AddPoint({40, 30}, 0);
    segments.AddPoint({58, 30}, 0);
    segments.AddPoint({50, 20}, 0); // an odd last point is left out
    mRenderer->DrawLineSegments(segments, Argb(kWhite), {0, 0}, {1, 1}, false);
    mRenderer->RenderFinish(context);

    EXPECT_EQ(Pixel(context, 7, 7), kRed);
    EXPECT_EQ(Pixel(context, 13, 7), kNone);
    EXPECT_EQ(Pixel(context, 30, 10), kGreen); // scaled by 2 from the offset
    EXPECT_EQ(Pixel(context, 43, 22), kGreen);
    EXPECT_EQ(Pixel(context, 7, 27), kNone) << "an outline only";
    EXPECT_NE(Pixel(context, 45, 28), kNone) << "the outline of the thick segment";
    EXPECT_EQ(Pixel(context, 50, 21), kNone);
}

TEST_F(ToolkitRenderer, ScrollMovesTheOffscreenImage)
{
    const auto context = Context(100, 100);
    mRenderer->RenderStart(context);
    mRenderer->FillRectangle(RectT<int>(0, 0, 100, 100), Argb(kRed), true);
    mRenderer->FillRectangle(RectT<int>(50, 50, 1, 1), Argb(kBlue), true);
    mRenderer->RenderFinish(context);
    // Scrolling by (0, -10) moves the image up ten rows. The blue pixel goes from y 50 to y 40,
    // and the bottom ten rows are cleared.
    EXPECT_EQ(mRenderer->ScrollRenderContext(context, {0, -10}), QZ::kResultOk);
    EXPECT_EQ(Pixel(context, 50, 40), kBlue);
    EXPECT_EQ(Pixel(context, 50, 50), kRed);
    EXPECT_EQ(Pixel(context, 0, 89), kRed);
    for (int y = 90; y < 100; ++y)
        EXPECT_EQ(Pixel(context, 20, y), kNone) << y;

    // drawn into another context
    const auto window = Context(120, 120);
    mRenderer->RenderStart(window);
    // Copies the 20 x 20 area at (40, 30) of the scrolled context to (10, 10) in the window. The
    // blue pixel at (50, 40) lands at (20, 20), and nothing is drawn past (29, 29).
    EXPECT_EQ(mRenderer->DrawRenderContext(context, {10, 10}, RectT<int>(40, 30, 20, 20)), QZ::kResultOk);
    mRenderer->RenderFinish(window);
    EXPECT_EQ(Pixel(window, 20, 20), kBlue);
    EXPECT_EQ(Pixel(window, 9, 9), kNone);
    EXPECT_EQ(Pixel(window, 29, 29), kRed);
    EXPECT_EQ(Pixel(window, 30, 30), kNone);
}

TEST_F(ToolkitRenderer, ContextOperationsNeedOffscreenContexts)
{
    QZTest::AssertionRecorder asserts;
    const auto onScreen = Context(10, 10, false);
    // Copying from or scrolling an on-screen context asserts and returns an invalid-argument
    // result.
    EXPECT_EQ(mRenderer->DrawRenderContext(onScreen, {0, 0}, RectT<int>(0, 0, 1, 1)), QZ::kResultInvalidArgument);
    EXPECT_TRUE(asserts.Fired(kToolkitSource, 739));
    EXPECT_EQ(mRenderer->ScrollRenderContext(onScreen, {0, 1}), QZ::kResultInvalidArgument);
    EXPECT_TRUE(asserts.Fired(kToolkitSource, 768));

    // Each of the three drawing calls below is made without RenderStart, and a distinct assertion
    // is expected for each.
    asserts.Clear();
    mRenderer->FillRectangle(RectT<int>(0, 0, 1, 1), Argb(kRed), true);
    mRenderer->DrawText("x", QZ::LFont::Get("DejaVu Sans", 0, 10.0f), {0, 0}, Argb(kRed));
    QZ::PolylineT<float> line;
    mRenderer->DrawPolyline(line, Argb(kRed), {0, 0}, {1, 1}, false);
    EXPECT_TRUE(asserts.Fired(kToolkitSource, 293));
    EXPECT_TRUE(asserts.Fired(kToolkitSource, 234));
    EXPECT_TRUE(asserts.Fired(kToolkitSource, 406));
}

TEST_F(ToolkitRenderer, BitmapCachePurgesWhatWasNotDrawnForFiveMinutes)
{
    const RCPtr<LBitmap> bitmap = PatternBitmap();
    const auto context = Context(40, 40);
    // Sets the fixture's clock before the frame. The first size is drawn every frame, while the 30
    // x 30 size is drawn only when both is true.
    auto frame = [&](bool both, std::uint32_t now) {
        mEnvironment.mMilliseconds = now;
        mRenderer->RenderStart(context);
        mRenderer->DrawBitmap(bitmap, RectT<int>(0, 0, 20, 20), 0);
        if (both)
            mRenderer->DrawBitmap(bitmap, RectT<int>(0, 0, 30, 30), 0);
        mRenderer->RenderFinish(context);
    };
    // At 1000, both the 20 x 20 and the 30 x 30 scaled copies are created.
    frame(true, 1000);
    EXPECT_EQ(mToolkit->GetBitmapCache().GetObjectCount(), 2);
    frame(false, 1000 + 300000); // not yet above five minutes
    frame(false, 1001 + 300000); // purge: everything was used since the (never run) last purge
    EXPECT_EQ(mToolkit->GetBitmapCache().GetObjectCount(), 2);
    // This frame comes 301001 ms after the purge at 301001, and the 30 x 30 entry was last drawn
    // at 1000, so it is the one removed.
    frame(false, 2002 + 600000); // the 30 x 30 entry was not drawn since
    EXPECT_EQ(mToolkit->GetBitmapCache().GetObjectCount(), 1);
    EXPECT_EQ(mToolkit->GetBitmapCache().GetKeyCount(), 2u); // its key stays listed
}

} // namespace
