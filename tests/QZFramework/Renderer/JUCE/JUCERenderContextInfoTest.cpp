/*
 * Tests the JUCE render context through the ToolkitDrawing fixture: how surfaces are sized across
 * render passes, how a window context copies its update region to its target graphics, which
 * misuses assert, how the front image is written to PNG, and how debug snapshots are named and
 * switched. Contexts come from the fixture's Context helper, and a false third argument makes a
 * window context that draws into the graphics given to SetTarget. RenderStart and RenderFinish
 * enclose all drawing. An AssertionRecorder collects assertions, which are checked by source name
 * and location.
 */
#include "QZFramework/Renderer/JUCE/JUCERenderContextInfo.h"

#include "AssertionRecorder.h"
#include "FixtureDir.h"
#include "ToolkitDrawingFixture.h"

#include <gtest/gtest.h>

namespace {

using QZ::LJUCERenderContextInfo;
using QZ::PointT;
using QZ::RCPtr;
using QZ::RectT;

// These are the source names that the recorder's Fired checks match, each paired with a location.
constexpr const char* kContextSource = "QZFramework/Renderer/JUCE/JUCERenderContextInfo";
constexpr const char* kSurfaceSource = "QZFramework/Renderer/JUCE/JUCERendererOffscreenSurface";

using RenderContext = QZTest::ToolkitDrawing;

// Downcasts a generic context to the JUCE one so that tests can reach its surfaces and target. It
// relies on every context from the fixture being an LJUCERenderContextInfo.
LJUCERenderContextInfo& Toolkit(const RCPtr<QZ::LRenderContextInfo>& context)
{
    return *static_cast<LJUCERenderContextInfo*>(context.Get());
}

TEST_F(RenderContext, SurfacesGrowButNeverShrink)
{
    const auto context = Context(128, 128);
    EXPECT_EQ(Toolkit(context).GetFrontSurface()->GetSize(), (PointT<int>(128, 128)));
    EXPECT_EQ(Toolkit(context).GetBackSurface()->GetSize(), (PointT<int>(128, 128)));
    EXPECT_EQ(Front(context).getPixelAt(5, 5).getARGB(), 0u); // cleared
    EXPECT_EQ(context->GetMaxSurfaceSize(), (PointT<int>(4096, 4096)));

    // Each step gives new bounds and the surface size expected afterwards. At 100 x 200 the
    // surfaces grow. At 50 x 50 the bounds fit inside, so they stay 100 x 200. At 120 x 10 the
    // width no longer fits, so they are rebuilt at exactly 120 x 10, even though the height drops.
    const struct
    {
        RectT<int> bounds;
        PointT<int> size;
    } steps[] = {{{0, 0, 100, 200}, {100, 200}}, {{0, 0, 50, 50}, {100, 200}}, {{0, 0, 120, 10}, {120, 10}}};
    for (const auto& step : steps)
    {
        mRenderer->RenderStart(context);
        mRenderer->SetRenderContextBounds(step.bounds);
        mRenderer->RenderFinish(context);
        mRenderer->RenderStart(context); // the surfaces follow the bounds at the next start
        mRenderer->RenderFinish(context);
        EXPECT_EQ(Toolkit(context).GetFrontSurface()->GetSize(), step.size) << step.bounds.width;
        EXPECT_EQ(Toolkit(context).GetBackSurface()->GetSize(), step.size) << step.bounds.width;
    }
}

TEST_F(RenderContext, WindowContextsCopyTheirUpdateRegion)
{
    juce::Image screen(juce::Image::ARGB, 60, 40, true);
    const auto window = Context(60, 40, false);
    // The first pass uses an empty update region and the second uses two rectangles. Both draw
    // into the same screen image, so the probes after the loop see only what the second pass
    // copied.
    for (bool withRegion : {false, true})
    {
        juce::Graphics target(screen);
        Toolkit(window).SetTarget(&target);
        window->mUpdateRegion.Clear();
        if (withRegion)
        {
            // The probes show each region rectangle running from its first corner to an exclusive
            // second corner. (14, 9) is copied, (15, 9) is not, and (29, 30) lies left of the
            // second rectangle.
            window->mUpdateRegion.AddRect({5, 5, 15, 10});
            window->mUpdateRegion.AddRect({30, 20, 40, 40});
        }
        mRenderer->RenderStart(window);
        mRenderer->FillRectangle(RectT<int>(0, 0, 60, 40), Argb(0xFF336699u), true);
        mRenderer->RenderFinish(window);
        Toolkit(window).SetTarget(nullptr);
        if (!withRegion)
        {
            EXPECT_EQ(screen.getPixelAt(10, 7).getARGB(), 0u) << "an empty update region copies nothing";
        }
    }
    // After both passes, only the two region rectangles reach the screen, and the pixels just
    // outside each stay clear.
    EXPECT_EQ(screen.getPixelAt(5, 5).getARGB(), 0xFF336699u);
    EXPECT_EQ(screen.getPixelAt(14, 9).getARGB(), 0xFF336699u);
    EXPECT_EQ(screen.getPixelAt(15, 9).getARGB(), 0u);
    EXPECT_EQ(screen.getPixelAt(39, 39).getARGB(), 0xFF336699u);
    EXPECT_EQ(screen.getPixelAt(29, 30).getARGB(), 0u);
}

TEST_F(RenderContext, MisuseAsserts)
{
    // Collects the assertions raised while it exists, for the Fired checks below.
    QZTest::AssertionRecorder asserts;
    juce::Image screen(juce::Image::ARGB, 4, 4, true);
    juce::Graphics target(screen);
    {
        const auto offscreen = Context(4, 4);
        // Giving an offscreen context a target asserts, yet the next check shows the target is
        // stored anyway.
        Toolkit(offscreen).SetTarget(&target);
        EXPECT_TRUE(asserts.Fired(kContextSource, 48));
        EXPECT_EQ(Toolkit(offscreen).GetTarget(), &target); // set all the same
        Toolkit(offscreen).SetTarget(nullptr);

        const auto window = Context(4, 4, false);
        mRenderer->RenderStart(window);
        mRenderer->RenderFinish(window); // no target
        // Finishing a window context that has no target to copy into asserts.
        EXPECT_TRUE(asserts.Fired(kContextSource, 89));
        Toolkit(window).SetTarget(&target);
        // Dropping the fixture's references leaves only the local one, so the window context is
        // destroyed at the end of the block with its target still set.
        mContexts.clear();
    } // destroyed with its target set
    EXPECT_TRUE(asserts.Fired(kContextSource, 38));

    // Resizing while drawing asserts, and so does beginning a second drawing. FreeImage here
    // asserts too, yet it still leaves a zero size and no image. Recreate then restores a surface
    // with graphics at the new size.
    QZ::LJUCERendererOffscreenSurface surface({8, 8}, 0);
    surface.BeginDrawing();
    surface.Resize({4, 4});
    EXPECT_TRUE(asserts.Fired(kSurfaceSource, 85));
    surface.BeginDrawing();
    EXPECT_TRUE(asserts.Fired(kSurfaceSource, 120));
    surface.EndDrawing();
    surface.FreeImage();
    EXPECT_EQ(surface.GetSize(), (PointT<int>(0, 0)));
    EXPECT_EQ(surface.GetImage(), nullptr);
    EXPECT_TRUE(asserts.Fired(kSurfaceSource, 62));
    surface.Recreate({3, 2});
    EXPECT_EQ(surface.GetSize(), (PointT<int>(3, 2)));
    EXPECT_NE(surface.GetGraphics(), nullptr);
}

TEST_F(RenderContext, ImageFilesArePNGNamedWithTheSuffix)
{
    QZTest::FixtureDir dir;
    const auto context = Context(20, 10);
    mRenderer->RenderStart(context);
    mRenderer->FillRectangle(RectT<int>(0, 0, 10, 10), Argb(0xFFFF8000u), true);
    mRenderer->RenderFinish(context);

    // WriteImageFile appends its own .png suffix to the path it is given, so frame.png is written
    // as frame.png.png.
    EXPECT_EQ(context->WriteImageFile((dir / "frame.png").c_str()), QZ::kResultOk);
    ASSERT_TRUE(dir.Exists("frame.png.png"));
    const juce::Image read = juce::ImageFileFormat::loadFrom(juce::File(dir / "frame.png.png"));
    ASSERT_TRUE(read.isValid());
    EXPECT_EQ(read.getWidth(), 20);
    EXPECT_EQ(read.getPixelAt(3, 3).getARGB(), 0xFFFF8000u);
    // Outside the filled 10 x 10 area the written pixels stay transparent, so alpha survives the
    // round trip through the file.
    EXPECT_EQ(read.getPixelAt(15, 3).getAlpha(), 0);

    // A parent folder that does not exist makes the write fail.
    EXPECT_EQ(context->WriteImageFile((dir / "no-such-folder/frame").c_str()), QZ::kResultFailed);
}

TEST_F(RenderContext, DebugSnapshotsAreOffUnlessSwitchedOnAndStayInTheirFolder)
{
    QZTest::FixtureDir dir;
    const auto context = Context(8, 8);
    const QZ::String folder((dir / "dumps").c_str());
    dir.MakeDir("dumps");
    // The name contains path separators, parent-folder steps and a colon. The expected file name
    // shows each separator and colon replaced by an underscore, which keeps the snapshot inside
    // the dumps folder.
    const QZ::String name("mainControl_../../etc_tab:1");
    // While snapshots are switched off, the call returns 1 and writes no file.
    EXPECT_EQ(QZ::WriteDebugSnapshot(*context, folder, name, 7, "DrawChildren", 4), 1);
    EXPECT_FALSE(dir.Exists("dumps/mainControl_.._.._etc_tab_1__000007__DrawChildren_4.png"));

    QZ::SetDebugSnapshotsEnabled(true);
    EXPECT_EQ(QZ::WriteDebugSnapshot(*context, folder, name, 7, "DrawChildren", 4), QZ::kResultOk);
    QZ::SetDebugSnapshotsEnabled(false);
    EXPECT_TRUE(dir.Exists("dumps/mainControl_.._.._etc_tab_1__000007__DrawChildren_4.png"));
    // The path is the folder, the cleaned name, a double underscore, the number padded to six
    // digits, another double underscore, the operation name and the last number. Here 12 becomes
    // 000012 and a/b becomes a_b.
    EXPECT_EQ(std::string(QZ::MakeDebugSnapshotPath("/f", "a/b", 12, "UNKNOWN", 0).GetCString()),
              "/f/a_b__000012__UNKNOWN_0");
}

} // namespace
