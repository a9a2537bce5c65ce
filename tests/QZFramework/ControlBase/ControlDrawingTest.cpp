/*
 * Pixel tests of control drawing through the JUCE toolkit fixture. Each test builds controls from
 * sized descriptors carrying solid-colour or text looks, draws a region between RenderStart and
 * RenderFinish, and reads pixels back as ARGB. The tests cover: looks first, then visible children
 * clipped to the client area; look bitmaps and per-look drawing regions; an offscreen surface that
 * keeps its pixels and redraws only dirty or newly scrolled parts; repaints that skip untouched
 * controls but still collect unclipped descendants. The default font and the debug snapshot switch
 * are process-wide, so the tests that set them put them back before ending.
 */
#include "QZFramework/ControlBase/Control.h"

#include "QZFramework/Renderer/JUCE/JUCERenderContextInfo.h"
#include "QZFramework/Utilities/Graphics/Bitmap.h"
#include "QZFramework/Utilities/Graphics/Font.h"
#include "QZFramework/Utilities/Graphics/RgnLight.h"

#include "AssertionRecorder.h"

#include "../Renderer/JUCE/ToolkitDrawingFixture.h"
#include "ControlFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

using QZ::Color;
using QZ::LControl;
using QZ::PointT;
using QZ::RCPtr;
using QZ::RectT;
using QZ::String;

// A single-part look filled with one colour and docked in by the inset on every side, with
// negative offsets on the right and bottom. With inset 2, a 40 x 30 control has its client area at
// 2..38 by 2..28.
RCPtr<QZ::LLookDescriptor> SolidLook(const Color& colour, int inset = 0)
{
    RCPtr<QZ::LColorizer> colorizer(
        new QZ::LColorizer(String("c"), QZ::IColorizer::kSolid, colour, colour, PointT<float>(), PointT<float>()));
    RCPtr<QZ::LVisualPartDescriptor> part(new QZ::LVisualPartDescriptor(
        String("p"), String(), RectT<int>(), PointT<int>(4, 4), 0, colorizer, 1.0f, String(), RectT<int>()));
    RCPtr<QZ::LLookDescriptor> look(new QZ::LLookDescriptor(String("solid")));
    look->mClientPart = RCPtr<QZ::LDockedPart>(new QZ::LDockedPart(part, 0, inset, inset, -inset, -inset, false, 0, false, 0));
    return look;
}

class ControlDrawing : public QZTest::ToolkitDrawing
{
};

// A red root whose client area is inset by 2, a blue child at (10, 10) of 8 x 8 inside the
// client area, a hidden green child over it, and a child scrolled out of view.
TEST_F(ControlDrawing, LooksThenVisibleChildrenInsideTheClientArea)
{
    QZTest::ControlTestHost host(40, 30);
    RCPtr<LControl> root = QZTest::Create(QZTest::SizedDescriptor("root", 40, 30, {SolidLook(Color(1, 0, 0, 1), 2)}), nullptr);
    host.Adopt(root);
    RCPtr<LControl> blue = QZTest::Create(QZTest::SizedDescriptor("blue", 8, 8, {SolidLook(Color(0, 0, 1, 1))}), root.Get());
    RCPtr<LControl> green = QZTest::Create(QZTest::SizedDescriptor("green", 8, 8, {SolidLook(Color(0, 1, 0, 1))}), root.Get());
    RCPtr<LControl> edge = QZTest::Create(QZTest::SizedDescriptor("edge", 20, 20, {SolidLook(Color(1, 1, 0, 1))}), root.Get());
    QZTest::Place(*blue, 8, 8, 8, 8);
    QZTest::Place(*green, 8, 8, 8, 8);
    green->SetVisible(false);
    QZ::LLayoutDescriptor::PositionSpec position;
    QZ::LLayoutDescriptor::SizeSpec size;
    size.mAbs = 8;
    // In client coordinates the child spans 30..38, which is 32..40 on the root after the inset of
    // 2. Pixel 35 is therefore yellow, and 38 is cut off by the client edge.
    position.mAbs = 30; // reaches past the client area's right edge (38)
    edge->SetAxisPlacement(0, position, size);

    RCPtr<QZ::LRenderContextInfo> context = Context(40, 30);
    QZ::RgnLight region;
    region.AddArea(RectT<double>(0, 0, 40, 30));
    std::vector<LControl*> unclipped;
    mRenderer->RenderStart(context);
    // The false argument makes this the normal pass, which draws the root and then its visible
    // children.
    EXPECT_EQ(0, root->Draw(mRenderer, region, unclipped, false));
    mRenderer->RenderFinish(context);

    // Blue covers root pixels 10..17, so 18 is root red again. Green is hidden, so no expected
    // pixel is green.
    const struct
    {
        int x, y;
        std::uint32_t argb;
    } points[] = {
        {0, 0, 0x00000000u},   // outside the client part
        {3, 3, 0xFFFF0000u},   // the root's client
        {10, 10, 0xFF0000FFu}, // blue at client (8, 8) + inset 2
        {17, 17, 0xFF0000FFu},
        {18, 18, 0xFFFF0000u},
        {35, 12, 0xFFFFFF00u}, // edge child inside the client area
        {38, 12, 0x00000000u}, // clipped at the client area's right edge
    };
    for (const auto& p : points)
        EXPECT_EQ(p.argb, Pixel(context, p.x, p.y)) << p.x << "," << p.y;
    // Every child here clips to its parent, so nothing is handed on for the unclipped pass.
    EXPECT_TRUE(unclipped.empty());
    // Hit-testing follows the client part: (3,3) is covered by the look, while (0,0) lies in the
    // uncovered inset band.
    EXPECT_FALSE(root->IsTransparentAt(PointT<int>(3, 3)));
    EXPECT_TRUE(root->IsTransparentAt(PointT<int>(0, 0)));
}

TEST_F(ControlDrawing, ADrawInTheWrongPassIsRefused)
{
    RCPtr<LControl> root = QZTest::Create(QZTest::SizedDescriptor("root", 4, 4), nullptr);
    QZ::RgnLight region;
    std::vector<LControl*> unclipped;
    // Asking a lone root to draw in the unclipped pass answers the same error code the
    // out-of-range look calls below return.
    EXPECT_EQ(static_cast<QZ::QZRESULT>(0x80000003), root->Draw(mRenderer, region, unclipped, true));
}

} // namespace

namespace {

// A top-level control of the given looks adopted by a host of its size.
struct Drawn
{
    // The host is declared first, so it is built before the control it adopts and destroyed after
    // it.
    Drawn(const char* name, int width, int height, std::vector<RCPtr<QZ::LLookDescriptor>> looks)
        : host(width, height)
        , control(QZTest::Create(QZTest::SizedDescriptor(name, width, height, std::move(looks)), nullptr))
    {
        host.Adopt(control);
    }
    QZTest::ControlTestHost host;
    RCPtr<LControl> control;
};

// Draws the control's tree clipped to one area in a single render pass, ignoring both the result
// and the unclipped list.
void DrawAll(const RCPtr<QZ::LRenderer>& renderer, const RCPtr<QZ::LRenderContextInfo>& context, LControl& control,
             const RectT<double>& area)
{
    QZ::RgnLight region;
    region.AddArea(area);
    std::vector<LControl*> unclipped;
    renderer->RenderStart(context);
    control.Draw(renderer, region, unclipped, false);
    renderer->RenderFinish(context);
}

// A pixel counts as dark when it is more than half opaque and low in red.
bool IsDark(std::uint32_t argb) { return (argb >> 24) > 0x80u && ((argb >> 16) & 0xFFu) < 0x80u; }

// The text of the look is drawn in its foreground colour inside its text box and nowhere else:
// a text too long for the box is cut at the box's edge.
TEST_F(ControlDrawing, TextIsDrawnInsideItsBoxInTheForegroundColour)
{
    // Sets the process-wide default font, and the end of the test resets it so later tests do not
    // inherit it.
    LControl::DefaultFont() = QZ::LFont::Get(String("Sans"), 0, 14.0f);
    Drawn drawn("label", 80, 30, {QZTest::TextLook(Color(1, 1, 1, 1), Color(0, 0, 0, 1), 5)});
    drawn.control->SetText(String("WWWWWWWWWWWWWWWW"));
    RCPtr<QZ::LRenderContextInfo> context = Context(80, 30);
    DrawAll(mRenderer, context, *drawn.control, RectT<double>(0, 0, 80, 30));
    int inside = 0, outside = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 80; ++x)
        {
            // The text box is the 80 x 30 control inset by 5 on each side, so x runs 5..75 and y
            // runs 5..25.
            const bool inBox = x >= 5 && x < 75 && y >= 5 && y < 25;
            (inBox ? inside : outside) += IsDark(Pixel(context, x, y)) ? 1 : 0;
        }
    EXPECT_GT(inside, 40);
    EXPECT_EQ(0, outside);
    EXPECT_TRUE(drawn.control->IsTextClipped());
    LControl::DefaultFont() = RCPtr<QZ::LFont>();
}

TEST_F(ControlDrawing, ALookBitmapCoversTheClientPartUntilRemoved)
{
    Drawn drawn("pic", 20, 20, {SolidLook(Color(1, 0, 0, 1))});
    LControl& control = *drawn.control;
    RCPtr<QZ::LBitmap> blue = QZ::LBitmap::CreateFilled(PointT<int>(4, 4), Color(0, 0, 1, 1));
    // kResizeStretch spreads the 4 x 4 bitmap over the whole client part, so (10,10) reads blue
    // both from GetLookPixel and on screen.
    EXPECT_EQ(0, control.SetLookBitmap(blue, QZ::kResizeStretch, 0, false));
    EXPECT_EQ(blue.Get(), control.GetLookBitmap(0).Get());
    EXPECT_EQ(0xFF0000FFu, control.GetLookPixel(PointT<int>(10, 10), 0));
    RCPtr<QZ::LRenderContextInfo> context = Context(20, 20);
    DrawAll(mRenderer, context, control, RectT<double>(0, 0, 20, 20));
    EXPECT_EQ(0xFF0000FFu, Pixel(context, 10, 10));

    // After the bitmap is removed, the look's own red shows again at the same point.
    EXPECT_EQ(0, control.SetLookBitmap(RCPtr<QZ::LBitmap>(), QZ::kResizeStretch, 0, false));
    EXPECT_EQ(1, control.SetLookBitmap(RCPtr<QZ::LBitmap>(), QZ::kResizeStretch, 0, false)) << "nothing to remove";
    EXPECT_FALSE(control.GetLookBitmap(0));
    EXPECT_EQ(0xFFFF0000u, control.GetLookPixel(PointT<int>(10, 10), 0));
    QZTest::AssertionRecorder asserts;
    // Index 1 names a look this single-look control does not have, so the call fails with one
    // assertion.
    EXPECT_EQ(static_cast<QZ::QZRESULT>(0x80000003), control.SetLookBitmap(blue, QZ::kResizeStretch, 1, false));
    EXPECT_EQ(1u, asserts.Count());
}

// Look 1 (blue) draws only in the left half, look 0 (red) everywhere but there.
TEST_F(ControlDrawing, DrawingRegionsLimitWhereALookDraws)
{
    Drawn drawn("halves", 20, 10, {SolidLook(Color(1, 0, 0, 1)), SolidLook(Color(0, 0, 1, 1))});
    LControl& control = *drawn.control;
    QZ::RgnLight left;
    left.AddArea(RectT<double>(0, 0, 10, 10));
    EXPECT_EQ(0, control.SetLookDrawingRegion(1, left));
    // Look 0 gets everything outside look 1's region, so the two looks split the control without
    // overlapping.
    EXPECT_EQ(0, control.SetLookDrawingRegionExcluding(0, 1));
    control.SetLookAlpha(1, false, 1.0f);
    RCPtr<QZ::LRenderContextInfo> context = Context(20, 10);
    DrawAll(mRenderer, context, control, RectT<double>(0, 0, 20, 10));
    EXPECT_EQ(0xFF0000FFu, Pixel(context, 3, 5));
    EXPECT_EQ(0xFFFF0000u, Pixel(context, 15, 5));

    // Index -1 clears every look's region, so both looks draw everywhere and look 1 ends on top.
    EXPECT_EQ(0, control.ClearLookDrawingRegion(-1));
    RCPtr<QZ::LRenderContextInfo> cleared = Context(20, 10);
    DrawAll(mRenderer, cleared, control, RectT<double>(0, 0, 20, 10));
    EXPECT_EQ(0xFF0000FFu, Pixel(cleared, 15, 5)) << "look 1 drawn over look 0 everywhere";
    // Only looks 0 and 1 exist, so index 2 is refused.
    EXPECT_EQ(static_cast<QZ::QZRESULT>(0x80000003), control.SetLookDrawingRegion(2, left));
}

// A root with a red client area (inset 2) and a child that shows blue or, after SelectLook(1),
// green, drawn through the root's offscreen surface.
class OffscreenDrawing : public ControlDrawing
{
protected:
    // The host shares the fixture's renderer, and the root is adopted before its child is created
    // under it.
    void SetUp() override
    {
        mHost.mRenderer = mRenderer;
        mRoot = QZTest::Create(QZTest::SizedDescriptor("root", 40, 30, {SolidLook(Color(1, 0, 0, 1), 2)}), nullptr);
        mHost.Adopt(mRoot);
        mChild = QZTest::Create(
            QZTest::SizedDescriptor("child", 8, 8, {SolidLook(Color(0, 0, 1, 1)), SolidLook(Color(0, 1, 0, 1))}),
            mRoot.Get());
        // The child sits at client (8,8), which is root (10,10) to (18,18) after the inset of 2.
        QZTest::Place(*mChild, 8, 8, 8, 8);
    }

    RCPtr<QZ::LRenderContextInfo> Paint(const RectT<double>& area)
    {
        RCPtr<QZ::LRenderContextInfo> context = Context(40, 30);
        DrawAll(mRenderer, context, *mRoot, area);
        return context;
    }

    QZTest::ControlTestHost mHost{40, 30};
    RCPtr<LControl> mRoot;
    RCPtr<LControl> mChild;
};

TEST_F(OffscreenDrawing, TheSurfaceKeepsWhatWasDrawnAndRedrawsOnlyDirtyParts)
{
    EXPECT_EQ(0, mRoot->SetOffscreenRendering(true));
    // Switching on a second time answers 1 because nothing changes.
    EXPECT_EQ(1, mRoot->SetOffscreenRendering(true));
    ASSERT_TRUE(mRoot->GetOffscreenSurface());
    // The surface is the client area: 40 - 2*2 by 30 - 2*2 gives 36 x 26.
    EXPECT_EQ(RectT<int>(0, 0, 36, 26), mRoot->GetOffscreenSurface()->mBounds) << "the visible client area";
    RCPtr<QZ::LRenderContextInfo> first = Paint(RectT<double>(0, 0, 40, 30));
    EXPECT_EQ(0xFFFF0000u, Pixel(first, 3, 3));
    EXPECT_EQ(0xFF0000FFu, Pixel(first, 10, 10));
    EXPECT_EQ(0x00000000u, Pixel(first, 0, 0)) << "outside the client part";
    EXPECT_TRUE(mRoot->GetOffscreenDirtyRegion().IsEmpty());

    // Changing the child's look marks only its 8..16 square as dirty. The next paint redraws that
    // square and copies the rest of the kept surface.
    mChild->SelectLook(1);
    QZ::RgnEdges dirty{};
    ASSERT_TRUE(mRoot->GetOffscreenDirtyRegion().GetBounds(dirty));
    EXPECT_EQ((QZ::RgnEdges{8, 8, 16, 16}), dirty) << "the child's area in content coordinates";
    // A repaint of a corner copies the kept surface; the child's area is redrawn from the dirty part.
    RCPtr<QZ::LRenderContextInfo> second = Paint(RectT<double>(0, 0, 40, 30));
    EXPECT_EQ(0xFF00FF00u, Pixel(second, 10, 10));
    EXPECT_EQ(0xFFFF0000u, Pixel(second, 30, 20));
    EXPECT_TRUE(mRoot->GetOffscreenDirtyRegion().IsEmpty());

    // Switching off drops the surface, and drawing directly must then match the surface-based
    // paint pixel for pixel.
    EXPECT_EQ(0, mRoot->SetOffscreenRendering(false));
    EXPECT_FALSE(mRoot->GetOffscreenSurface());
    RCPtr<QZ::LRenderContextInfo> direct = Paint(RectT<double>(0, 0, 40, 30));
    for (const auto& p : {PointT<int>(3, 3), PointT<int>(10, 10), PointT<int>(30, 20), PointT<int>(0, 0)})
        EXPECT_EQ(Pixel(second, p.x, p.y), Pixel(direct, p.x, p.y)) << p.x << "," << p.y;
}

TEST_F(OffscreenDrawing, ScrollingMovesTheSurfaceAndDrawsWhatCameIntoView)
{
    ASSERT_EQ(0, mRoot->SetOffscreenRendering(true));
    Paint(RectT<double>(0, 0, 40, 30));
    // Scrolling down by 4 shifts the kept surface up by 4, so only content rows 26..30 are new.
    // The child moves to root y 6..14, and root y 27 (content 29) falls in the redrawn rows.
    mRoot->SetScrollOffset(PointT<double>(0, 4));
    QZ::RgnEdges dirty{};
    ASSERT_TRUE(mRoot->GetOffscreenDirtyRegion().GetBounds(dirty));
    EXPECT_EQ((QZ::RgnEdges{0, 26, 36, 30}), dirty) << "only the rows scrolled into view";
    RCPtr<QZ::LRenderContextInfo> context = Paint(RectT<double>(0, 0, 40, 30));
    EXPECT_EQ(0xFF0000FFu, Pixel(context, 10, 6)) << "the child moved up by 4";
    EXPECT_EQ(0xFFFF0000u, Pixel(context, 10, 14));
    EXPECT_EQ(0xFFFF0000u, Pixel(context, 20, 27));
}

TEST_F(OffscreenDrawing, ASurfaceLargerThanTheRendererAllowsSwitchesOff)
{
    QZ::LLayoutDescriptor::PositionSpec position;
    QZ::LLayoutDescriptor::SizeSpec size;
    // At 5000 wide the child's surface would exceed the renderer's limit, so switching on fails
    // and the flag stays off.
    size.mAbs = 5000;
    mChild->SetAxisPlacement(0, position, size);
    EXPECT_EQ(static_cast<QZ::QZRESULT>(0x80000008), mChild->SetOffscreenRendering(true));
    EXPECT_FALSE(mChild->IsOffscreenRendering());

    size.mAbs = 100;
    mChild->SetAxisPlacement(0, position, size);
    ASSERT_EQ(0, mChild->SetOffscreenRendering(true));
    // Growing past the limit after switching on turns the surface off and drops it.
    size.mAbs = 5000;
    mChild->SetAxisPlacement(0, position, size);
    EXPECT_FALSE(mChild->IsOffscreenRendering()) << "grown past the maximum after it was switched on";
    EXPECT_FALSE(mChild->GetOffscreenSurface());
}

TEST_F(OffscreenDrawing, SnapshotsNameTheControlPathCounterAndStep)
{
    // The folder is emptied before and after the test, so the listing holds only this paint's
    // files.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "qz_control_snapshots";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // The global snapshot switch is turned off again right after the paint so that no other test
    // writes files.
    QZ::SetDebugSnapshotsEnabled(true);
    ASSERT_EQ(0, mRoot->SetOffscreenRendering(true));
    mRoot->SetDebugDump(1 | 4, String(folder.string().c_str()));
    EXPECT_TRUE(mRoot->IsDebugDumpOn(4));
    Paint(RectT<double>(0, 0, 40, 30));
    QZ::SetDebugSnapshotsEnabled(false);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // Each file name is the control path, a six-digit counter, then the step name and its index,
    // with double underscores between them.
    EXPECT_EQ((std::vector<std::string>{"root__000000__ClearDirtyRegions_0.png", "root__000000__DrawChildren_1.png"}),
              names);
    std::filesystem::remove_all(folder);
}

} // namespace

namespace {

// A repaint of the top-left corner enters only the controls it touches; a control outside it that
// holds an unclipped descendant is not entered, yet that descendant is still handed on for the
// unclipped pass.
TEST_F(ControlDrawing, ARepaintEntersOnlyWhatItTouchesAndStillCollectsUnclipped)
{
    QZTest::ControlTestHost host(40, 40);
    RCPtr<LControl> root = QZTest::Create(QZTest::SizedDescriptor("root", 40, 40, {SolidLook(Color(1, 0, 0, 1))}), nullptr);
    host.Adopt(root);
    RCPtr<LControl> near = QZTest::Create(QZTest::SizedDescriptor("near", 10, 10, {SolidLook(Color(0, 0, 1, 1))}), root.Get());
    RCPtr<LControl> far = QZTest::Create(QZTest::SizedDescriptor("far", 10, 10, {SolidLook(Color(0, 1, 0, 1))}), root.Get());
    RCPtr<LControl> floating =
        QZTest::Create(QZTest::SizedDescriptor("floating", 4, 4, {SolidLook(Color(1, 1, 0, 1))}), far.Get());
    // "far" sits at 30..40 on both axes, well outside the 0..5 repaint, and its child "floating"
    // does not clip to it.
    QZTest::Place(*far, 30, 30, 10, 10);
    floating->SetClipToParent(false);

    RCPtr<QZ::LRenderContextInfo> context = Context(40, 40);
    QZ::RgnLight region;
    region.AddArea(RectT<double>(0, 0, 5, 5));
    std::vector<LControl*> unclipped;
    mRenderer->RenderStart(context);
    // The pushed clip limits drawing to the 0..5 repaint. The counts below show that only the root
    // and "near" were entered.
    mRenderer->PushClip(RectT<double>(0, 0, 40, 40), RectT<double>(0, 0, 5, 5), RCPtr<QZ::LStencil>(), false);
    EXPECT_EQ(0, root->Draw(mRenderer, region, unclipped, false));
    mRenderer->PopClip();
    mRenderer->RenderFinish(context);

    EXPECT_EQ(1, root->GetDrawCount());
    EXPECT_EQ(1, near->GetDrawCount());
    EXPECT_EQ(0, far->GetDrawCount());
    // "floating" is still collected for the unclipped pass even though its parent "far" was never
    // entered.
    EXPECT_EQ((std::vector<LControl*>{floating.Get()}), unclipped);
    EXPECT_EQ(0xFF0000FFu, Pixel(context, 2, 2));
    EXPECT_EQ(0x00000000u, Pixel(context, 35, 35)) << "outside the repaint";
}

} // namespace

namespace {

// A child docked on both axes stays where it is when its parent scrolls, whether it is drawn on
// screen beside the surface (the default) or into the surface with the rest.
TEST_F(OffscreenDrawing, DockedChildrenStayInPlaceOnScreenOrInTheSurface)
{
    // Both modes run on one fixture, so each round puts the scroll back to 0 and switches
    // offscreen drawing off before the next round.
    for (const bool keepOutside : {true, false})
    {
        QZ::LLayoutDescriptor::PositionSpec position;
        QZ::LLayoutDescriptor::SizeSpec size;
        position.mAbs = 8;
        // Docked at 8 with size 8 on both axes, the child stays at root 10..18 after scrolling by
        // 4, and root y 19 just below it shows the root's red.
        position.mIsDocked = true;
        size.mAbs = 8;
        mChild->SetAxisPlacement(0, position, size);
        mChild->SetAxisPlacement(1, position, size);
        mRoot->SetKeepDockedOutside(keepOutside);
        ASSERT_EQ(0, mRoot->SetOffscreenRendering(true));
        Paint(RectT<double>(0, 0, 40, 30));
        mRoot->SetScrollOffset(PointT<double>(0, 4));
        RCPtr<QZ::LRenderContextInfo> context = Paint(RectT<double>(0, 0, 40, 30));
        EXPECT_EQ(0xFF0000FFu, Pixel(context, 10, 10)) << keepOutside;
        EXPECT_EQ(0xFF0000FFu, Pixel(context, 17, 17)) << keepOutside;
        EXPECT_EQ(0xFFFF0000u, Pixel(context, 10, 19)) << keepOutside;
        mRoot->SetScrollOffset(PointT<double>(0, 0));
        mRoot->SetOffscreenRendering(false);
    }
}

} // namespace
