// The renderer's context stack and render-state handling, shared by every implementation.

#include "QZFramework/Renderer/Renderer.h"

#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/Exception.h"
#include "QZFramework/Renderer/JUCE/JUCERenderer.h"

namespace QZ {

namespace {

using namespace RendererTexts;

// Builds the runtime-error text from the kind, the detail and this source's path, then throws
// through ThrowRuntimeError. Being noreturn, it needs no return after it in callers such as
// ScopedClip's default case.
[[noreturn]] void RaiseRuntimeError(const char* detail, int line)
{
    ThrowRuntimeError(ExceptionText(kRuntimeErrorKind, detail, RendererTexts::kSourcePath, line).c_str());
}

// The start clip: -5e15 and 1e16 as the nearest 32-bit floats, widened again.
constexpr double kUnlimitedClipStart = static_cast<double>(static_cast<float>(-5.0e15));
constexpr double kUnlimitedClipSize = static_cast<double>(static_cast<float>(1.0e16));

} // namespace

// A fresh state has no origin offset and the unlimited clip, so nothing is clipped until a
// PushClip narrows it.
RenderState::RenderState()
    : mOrigin(0.0, 0.0)
    , mClipRect(kUnlimitedClipStart, kUnlimitedClipStart, kUnlimitedClipSize, kUnlimitedClipSize)
{
}

LRenderContextInfo::LRenderContextInfo(const RectT<int>& bounds, std::int32_t nativeHandle, bool offscreen)
    : mNativeHandle(nativeHandle)
    , mOffscreen(offscreen)
    , mBounds(bounds)
{
    // Makes room for seven saved states, so ordinary nesting does not reallocate. Deeper nesting
    // still grows the vector.
    mRenderStateStack.reserve(7);
}

LRenderContextInfo::~LRenderContextInfo() = default;

RCPtr<LRenderer> LRenderer::Create(std::int32_t type)
{
    // Any type but the toolkit type throws a domain error before a renderer is made.
    if (type != kRendererTypeToolkit)
        ThrowDomainError(
            ExceptionText(kDomainErrorKind, RendererTexts::kSourcePath, kLineCreateUnknownType).c_str());
    return RCPtr<LRenderer>(new LJUCERenderer());
}

LRenderer::~LRenderer() = default;

LRenderContextInfo* LRenderer::GetCurrentContext() const
{
    const std::uint32_t count = mRenderContextStack.GetCount();
    // Contexts are appended at the end, so the last entry is the current one. An empty stack gives
    // null instead of reading before the array.
    return count == 0 ? nullptr : mRenderContextStack.GetData()[count - 1].Get();
}

std::uint32_t LRenderer::GetStateDepth() const
{
    LRenderContextInfo* context = GetCurrentContext();
    // Counts saved states only: one PushState makes it 1, and its PopClip brings it back to 0.
    return context == nullptr ? 0u : static_cast<std::uint32_t>(context->mRenderStateStack.size());
}

LRenderContextInfo* LRenderer::RequireContext() const
{
    LRenderContextInfo* context = GetCurrentContext();
    // Only logs. The null is still returned, and every caller does nothing without a context.
    if (context == nullptr)
        LogAssertion(RendererTexts::kSourcePath, kLineNoCurrentContext);
    return context;
}

QZRESULT LRenderer::SetRenderContextBounds(const RectT<int>& bounds)
{
    if (LRenderContextInfo* context = RequireContext())
        context->mBounds = bounds;
    // Reports kResultOk even when there was no context and the bounds were dropped.
    return kResultOk;
}

QZRESULT LRenderer::SetStencil(const RCPtr<LStencil>& stencil)
{
    if (LRenderContextInfo* context = RequireContext())
        context->mRenderState.mStencilRCPtr = stencil;
    return kResultOk;
}

// The scan compares raw pointers with every entry. Both a null context and one already on the
// stack log an assertion and then throw, so nothing is appended.
QZRESULT LRenderer::RenderStart(const RCPtr<LRenderContextInfo>& context)
{
    if (!context)
    {
        LogAssertion(RendererTexts::kSourcePath, kLineRenderStartNullAssert);
        RaiseRuntimeError(kRenderContextNull, kLineRenderStartNull);
    }
    for (std::uint32_t i = 0; i < mRenderContextStack.GetCount(); ++i)
    {
        if (mRenderContextStack.GetData()[i].Get() == context.Get())
        {
            LogAssertion(RendererTexts::kSourcePath, kLineRenderStartReenteredAssert);
            RaiseRuntimeError(kRenderContextReentered, kLineRenderStartReentered);
        }
    }
    mRenderContextStack.Append(context);
    return kResultOk;
}

QZRESULT LRenderer::RenderFinish(const RCPtr<LRenderContextInfo>& context)
{
    LRenderContextInfo* current = GetCurrentContext();
    if (current == nullptr)
    {
        // An empty stack only asserts and still reports success.
        LogAssertion(RendererTexts::kSourcePath, kLineRenderFinishEmptyStack);
        return kResultOk;
    }
    if (current != context.Get())
    {
        LogAssertion(RendererTexts::kSourcePath, kLineRenderFinishMismatchAssert);
        RaiseRuntimeError(kRenderFinishMismatch, kLineRenderFinishMismatch);
    }
    // Only the top entry is removed, so starts and finishes must nest like brackets.
    mRenderContextStack.RemoveItems(mRenderContextStack.GetCount() - 1, 1);
    return kResultOk;
}

void LRenderer::DrawFilledRectangle(const RectT<int>& rect, const Color& fill, const Color& outline, float thickness)
{
    // The fill goes first, so the outline, which lies inside the rectangle, is painted over it. A
    // colour with alpha 0 skips its pass.
    if (fill.a > 0.0f)
        FillRectangle(rect, fill, true);
    if (outline.a > 0.0f)
        DrawRectangle(rect, outline, thickness);
}

void LRenderer::PushState()
{
    if (LRenderContextInfo* context = RequireContext())
        context->mRenderStateStack.push_back(context->mRenderState);
}

void LRenderer::PushClip(const RectT<double>& area, const RectT<double>& clip, const RCPtr<LStencil>& stencil,
                         bool relative)
{
    LRenderContextInfo* context = RequireContext();
    if (context == nullptr)
        return;
    // 1. the origin delta: the area's position, in the current coordinates
    PointT<double> delta = area.GetPosition();
    // For an absolute area the delta is taken against the current origin. An area at (10, 20) with
    // origin (3, 5) gives a delta of (7, 15).
    if (!relative)
        delta = delta - context->mRenderState.mOrigin;
    delta.RoundInPlace();
    // 2. save
    context->mRenderStateStack.push_back(context->mRenderState);
    // 3. the clip, cut to the area and to the clip in force
    RectT<double> c = clip;
    // Only a relative clip is cut to the area and to the clip in force. An absolute clip replaces
    // the clip as given.
    if (relative)
    {
        RectT<double>::GetIntersection(c, area, c);
        RectT<double>::GetIntersection(c, context->mRenderState.mClipRect, c);
    }
    // 4. normalised and snapped to whole pixels
    c.Normalize();
    // Right and bottom are taken before x and y change. Width and height are then rebuilt from the
    // snapped edges: floored, x 1.5 with width 10 gives edges 1 and 11, so the width stays 10.
    const double right = FloorTolerant(c.x + c.width);
    const double bottom = FloorTolerant(c.y + c.height);
    c.x = FloorTolerant(c.x);
    c.y = FloorTolerant(c.y);
    c.width = right - c.x;
    c.height = bottom - c.y;
    // 5. applied through the virtual slots
    SetClipRect(c);
    SetOrigin(delta);
    // 6. the stored clip moves into the new origin's coordinates
    if (relative)
    {
        // With a delta of (7, 15), a clip at (10, 20) becomes (3, 5), which keeps its place on the
        // surface.
        context->mRenderState.mClipRect.x -= delta.x;
        context->mRenderState.mClipRect.y -= delta.y;
    }
    // 7. the stencil
    if (stencil)
    {
        // The first stencil is stored as given and marks the state active. A nested stencil is
        // replaced by a fresh LStencil of the same size, whose bounds cover that whole size.
        if (!context->mRenderState.mStencilActive)
        {
            SetStencil(stencil);
            context->mRenderState.mStencilActive = true;
        }
        else
        {
            SetStencil(RCPtr<LStencil>(new LStencil(stencil->mSize)));
        }
    }
}

void LRenderer::PushOrigin(const PointT<double>& offset)
{
    LRenderContextInfo* context = RequireContext();
    if (context == nullptr)
        return;
    // At least one PushState or PushClip must come first. Otherwise this asserts and changes
    // nothing.
    if (context->mRenderStateStack.empty())
    {
        LogAssertion(RendererTexts::kSourcePath, kLinePushOriginEmptyStack);
        return;
    }
    context->mRenderStateStack.push_back(context->mRenderState);
    PointT<double> rounded = offset;
    rounded.RoundInPlace();
    SetOrigin(rounded);
    // The clip moves with the origin so it stays put on the surface. An offset of (4, 4) turns a
    // clip at (10, 10) into (6, 6).
    context->mRenderState.mClipRect.x -= rounded.x;
    context->mRenderState.mClipRect.y -= rounded.y;
}

void LRenderer::PopClip()
{
    LRenderContextInfo* context = RequireContext();
    if (context == nullptr)
        return;
    if (context->mRenderStateStack.empty())
    {
        LogAssertion(RendererTexts::kSourcePath, kLinePopClipEmptyStack);
        return;
    }
    // This is a copy, because pop_back destroys the element at the back.
    const RenderState saved = context->mRenderStateStack.back();
    context->mRenderStateStack.pop_back();
    // SetOrigin adds a delta, so the difference is passed. A current origin of (7, 15) with a
    // saved origin of (0, 0) gives (-7, -15).
    SetOrigin(saved.mOrigin - context->mRenderState.mOrigin);
    context->mRenderState.mOpacity = saved.mOpacity;
    // The clip and stencil go through the virtual setters so overrides see the restore. Opacity
    // and the active flag are written directly.
    SetClipRect(saved.mClipRect);
    SetStencil(saved.mStencilRCPtr);
    context->mRenderState.mStencilActive = saved.mStencilActive;
}

void LRenderer::SetClipRect(const RectT<double>& rect)
{
    LRenderContextInfo* context = RequireContext();
    if (context == nullptr)
        return;
    // An empty rectangle logs an assertion but is still stored.
    if (rect.IsEmpty())
        LogAssertion(RendererTexts::kSourcePath, kLineSetClipRectEmpty);
    context->mRenderState.mClipRect = rect;
}

void LRenderer::SetOrigin(const PointT<double>& delta)
{
    if (LRenderContextInfo* context = RequireContext())
        context->mRenderState.mOrigin += delta;
}

ScopedClip::ScopedClip(const RCPtr<LRenderer>& renderer, const ClipDescriptor& descriptor)
{
    switch (descriptor.mFlavor)
    {
    case 0:
        renderer->PushState();
        break;
    case 1:
        renderer->PushClip(descriptor.mArea, descriptor.mClipRect, descriptor.mStencilRCPtr, descriptor.mRelative);
        break;
    case 2:
        renderer->PushOrigin(descriptor.mOffset);
        break;
    default:
        // Throwing here leaves mRenderer unset. Because the constructor did not finish, the
        // destructor never runs and nothing is popped.
        RaiseRuntimeError(kUnknownClipFlavor, kLineUnknownClipFlavor);
    }
    mRenderer = renderer;
}

ScopedClip::~ScopedClip()
{
    // Pops one state when the scope ends, pairing with the constructor's push.
    mRenderer->PopClip();
}

} // namespace QZ
