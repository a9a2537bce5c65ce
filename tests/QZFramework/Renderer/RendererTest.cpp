/*
 * Checks the renderer's context and state stacks through a toolkit renderer that owns one 800 by
 * 600 offscreen context per test. A context has to be started with RenderStart before state, clip
 * and origin pushes take effect. Misuse either raises an error, whose whole text is compared, or
 * only fires an assertion, which AssertionRecorder picks up by source and line. Pushed clips can
 * move the origin, snap to whole pixels and carry a stencil and an opacity, and each pop brings
 * back the state its push saved.
 */
#include "QZFramework/Renderer/Renderer.h"

#include "AssertionRecorder.h"
#include "GraphicsTestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using QZ::ClipDescriptor;
using QZ::LRenderContextInfo;
using QZ::LRenderer;
using QZ::PointT;
using QZ::RCPtr;
using QZ::RectT;

// Source name the assertion recorder is queried with; it matches the source part of the raised
// error texts below.
constexpr const char* kRendererSource = "QZFramework/Renderer/Renderer";

class RendererState : public ::testing::Test
{
protected:
    RendererState()
        : mRenderer(LRenderer::Create(QZ::kRendererTypeToolkit))
    {
        // The context is created but not started, so tests that need a current context call
        // RenderStart and RenderFinish themselves.
        mRenderer->CreateRenderContext(RectT<int>(0, 0, 800, 600), 0, true, mContext);
    }

    // Reads the fixture context's state directly, so checks work whether or not the context is
    // started.
    const QZ::RenderState& State() const { return mContext->mRenderState; }

    RCPtr<LRenderer> mRenderer;
    RCPtr<LRenderContextInfo> mContext;
};

TEST_F(RendererState, ContextStackRefusesMisuse)
{
    QZTest::AssertionRecorder asserts;
    // A null context is expected both to raise an error and to fire an assertion.
    EXPECT_EQ(QZTest::RaisedText([&] { mRenderer->RenderStart(RCPtr<LRenderContextInfo>()); }),
              "Runtime Error : Render context is NULL :  : QZFramework/Renderer/Renderer : Line 232");
    EXPECT_TRUE(asserts.Fired(kRendererSource, 230));

    mRenderer->RenderStart(mContext);
    // Starting the same context twice raises and leaves the depth at one, so the stack never holds
    // that context twice.
    EXPECT_EQ(QZTest::RaisedText([&] { mRenderer->RenderStart(mContext); }),
              "Runtime Error : Render context reentered. :  : QZFramework/Renderer/Renderer : Line 238");
    EXPECT_EQ(mRenderer->GetContextDepth(), 1u);

    RCPtr<LRenderContextInfo> other;
    mRenderer->CreateRenderContext(RectT<int>(0, 0, 10, 10), 0, true, other);
    // Finishing a context other than the current one raises and pops nothing.
    EXPECT_EQ(QZTest::RaisedText([&] { mRenderer->RenderFinish(other); }),
              "Runtime Error : RenderFinish context does not match RenderStart context :  : "
              "QZFramework/Renderer/Renderer : Line 251");
    EXPECT_EQ(mRenderer->GetCurrentContext(), mContext.Get()); // nothing popped
    mRenderer->RenderFinish(mContext);
    EXPECT_EQ(mRenderer->GetContextDepth(), 0u);

    asserts.Clear();
    // With the stack already empty, a further finish only asserts instead of raising.
    mRenderer->RenderFinish(mContext);
    EXPECT_TRUE(asserts.Fired(kRendererSource, 248));

    // An unsupported renderer type raises a domain error, while the fixture's renderer keeps its
    // toolkit type.
    EXPECT_EQ(QZTest::RaisedText([] { LRenderer::Create(1); }), "Domain Error :  : QZFramework/Renderer/Renderer : Line 129");
    EXPECT_EQ(mRenderer->GetRendererType(), 3);
}

TEST_F(RendererState, StateOperationsWithoutContextOnlyAssert)
{
    QZTest::AssertionRecorder asserts;
    // No context is started here, so each of these three calls only fires an assertion and changes
    // no state, as the unchanged origin shows.
    mRenderer->PushState();
    mRenderer->SetOrigin({5, 5});
    mRenderer->PopClip();
    EXPECT_EQ(asserts.Count(), 3u);
    EXPECT_TRUE(asserts.Fired(kRendererSource, 270));
    EXPECT_EQ(State().mOrigin, (PointT<double>(0, 0)));
}

TEST_F(RendererState, StartStateIsUnlimited)
{
    // The unlimited start clip is stored from float constants, so the expected values are widened
    // from float in the same way to compare exactly.
    EXPECT_EQ(State().mClipRect.x, static_cast<double>(-5.0e15f));
    EXPECT_EQ(State().mClipRect.width, static_cast<double>(1.0e16f));
    EXPECT_EQ(State().mOpacity, 1.0f);
    EXPECT_FALSE(State().mStencilActive);
}

TEST_F(RendererState, RelativeClipMovesTheOrigin)
{
    mRenderer->RenderStart(mContext);
    mRenderer->SetClipRect(RectT<double>(0, 0, 800, 600));
    // Relative moves the origin to the area's corner at 10,10. The clip 0,0,50,500 is cut to the
    // area 10..110 by 10..60, which leaves x 10..50 and y 10..60, and is expressed from the new
    // origin as 0,0,40,50.
    mRenderer->PushClip(RectT<double>(10, 10, 100, 50), RectT<double>(0, 0, 50, 500), RCPtr<QZ::LStencil>(), true);
    EXPECT_EQ(State().mOrigin, (PointT<double>(10, 10)));
    EXPECT_EQ(State().mClipRect, (RectT<double>(0, 0, 40, 50)));
    // The relative clip push counts as one pushed state.
    EXPECT_EQ(mRenderer->GetStateDepth(), 1u);

    // an origin push inside it
    mRenderer->PushOrigin({2.5, -3.4});
    // The offset lands the origin on whole pixels at 13,7, that is 3 right and 3 up, so the clip
    // shifts the opposite way to -3,3.
    EXPECT_EQ(State().mOrigin, (PointT<double>(13, 7)));
    EXPECT_EQ(State().mClipRect, (RectT<double>(-3, 3, 40, 50)));

    // Two pops undo the origin push and the clip push, returning to the clip set directly.
    mRenderer->PopClip();
    mRenderer->PopClip();
    EXPECT_EQ(State().mOrigin, (PointT<double>(0, 0)));
    EXPECT_EQ(State().mClipRect, (RectT<double>(0, 0, 800, 600)));
    EXPECT_EQ(mRenderer->GetStateDepth(), 0u);
    mRenderer->RenderFinish(mContext);
}

TEST_F(RendererState, ClipsSnapToWholePixels)
{
    mRenderer->RenderStart(mContext);
    const struct
    {
        RectT<double> clip;
        RectT<double> snapped;
    } cases[] = {
        {{0.2, 0.7, 10.5, 10.5}, {0, 0, 10, 11}},
        {{10, 10, -4, -6}, {6, 4, 4, 6}},                 // normalised first
        {{-0.5, 2.9999999999999996, 3, 1}, {-1, 3, 3, 1}}, // a rounding step below 3 counts as 3
    };
    for (const auto& c : cases)
    {
        // Area and clip are the same rectangle and the push is not relative, so only snapping
        // changes the stored clip.
        mRenderer->PushClip(c.clip, c.clip, RCPtr<QZ::LStencil>(), false);
        EXPECT_EQ(State().mClipRect, c.snapped) << c.clip.x << "," << c.clip.y;
        // The origin is the rounded corner of the clip as passed, not of its normalised form: the
        // second case gives an origin of 10,10 but a clip at 6,4.
        EXPECT_EQ(State().mOrigin, (PointT<double>(QZ::Round(c.clip.x), QZ::Round(c.clip.y))));
        mRenderer->PopClip();
    }
    mRenderer->RenderFinish(mContext);
}

TEST_F(RendererState, StencilsAndOpacityTravelWithTheState)
{
    mRenderer->RenderStart(mContext);
    const RCPtr<QZ::LStencil> stencil(new QZ::LStencil({20, 10}));
    const RectT<double> area(0, 0, 20, 10);
    // The first push installs the given stencil and marks it active.
    mRenderer->PushClip(area, area, stencil, true);
    EXPECT_TRUE(State().mStencilActive);
    EXPECT_EQ(State().mStencilRCPtr.Get(), stencil.Get());
    // Opacity is written into the pushed state directly, so the next push and pop can show that it
    // is saved and restored.
    mContext->mRenderState.mOpacity = 0.5f;

    // Pushing while a stencil is active gives the new state a fresh stencil sized to the area, 20
    // by 10, instead of sharing the given one.
    mRenderer->PushClip(area, area, stencil, true);
    EXPECT_TRUE(State().mStencilActive);
    EXPECT_NE(State().mStencilRCPtr.Get(), stencil.Get()); // a new stencil of that size
    EXPECT_EQ(State().mStencilRCPtr->mBounds, (RectT<int>(0, 0, 20, 10)));

    // Popping once restores the first stencil and the 0.5 opacity. Popping again returns to no
    // stencil and full opacity.
    mRenderer->PopClip();
    EXPECT_EQ(State().mStencilRCPtr.Get(), stencil.Get());
    EXPECT_EQ(State().mOpacity, 0.5f);
    mRenderer->PopClip();
    EXPECT_FALSE(State().mStencilActive);
    EXPECT_FALSE(State().mStencilRCPtr);
    EXPECT_EQ(State().mOpacity, 1.0f);
    mRenderer->RenderFinish(mContext);
}

TEST_F(RendererState, ScopedClipAndItsErrors)
{
    QZTest::AssertionRecorder asserts;
    mRenderer->RenderStart(mContext);

    // PushOrigin with no pushed state asserts and pushes nothing.
    mRenderer->PushOrigin({1, 1}); // needs a pushed state
    EXPECT_TRUE(asserts.Fired(kRendererSource, 207));
    EXPECT_EQ(mRenderer->GetStateDepth(), 0u);
    // PopClip with nothing pushed also asserts.
    mRenderer->PopClip();
    EXPECT_TRUE(asserts.Fired(kRendererSource, 234));

    ClipDescriptor bad;
    bad.mFlavor = 3;
    // An unknown flavor makes ScopedClip raise, and no state is left pushed behind.
    EXPECT_EQ(QZTest::RaisedText([&] { QZ::ScopedClip clip(mRenderer, bad); }),
              "Runtime Error : Unknown PushClip flavor :  : QZFramework/Renderer/Renderer : Line 405");
    EXPECT_EQ(mRenderer->GetStateDepth(), 0u);

    ClipDescriptor state;
    ClipDescriptor clip;
    clip.mFlavor = 1;
    clip.mArea = clip.mClipRect = RectT<double>(4, 4, 10, 10);
    clip.mRelative = true;
    ClipDescriptor origin;
    origin.mFlavor = 2;
    origin.mOffset = {3, 3};
    {
        // The default descriptor, the relative clip and the origin offset are pushed in that order
        // and popped in reverse order when the block ends.
        QZ::ScopedClip first(mRenderer, state);
        QZ::ScopedClip second(mRenderer, clip);
        QZ::ScopedClip third(mRenderer, origin);
        EXPECT_EQ(mRenderer->GetStateDepth(), 3u);
        // The relative clip puts the origin at 4,4 and the offset of 3,3 adds to it, giving 7,7.
        EXPECT_EQ(State().mOrigin, (PointT<double>(7, 7)));
    }
    EXPECT_EQ(mRenderer->GetStateDepth(), 0u);
    EXPECT_EQ(State().mOrigin, (PointT<double>(0, 0)));

    asserts.Clear();
    // A zero width asserts, yet the rectangle is stored unchanged.
    mRenderer->SetClipRect(RectT<double>(0, 0, 0, 5));
    EXPECT_TRUE(asserts.Fired(kRendererSource, 258));
    EXPECT_EQ(State().mClipRect, (RectT<double>(0, 0, 0, 5))); // stored all the same
    mRenderer->RenderFinish(mContext);
}

} // namespace
