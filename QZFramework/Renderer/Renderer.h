#pragma once
// The framework's one drawing interface. Windows and controls never talk to the toolkit's graphics
// directly: they open a render context on a renderer (RenderStart ... RenderFinish), set origins
// and clips through a stack of render states (PushState, PushClip, PushOrigin, PopClip, usually
// through ScopedClip) and call the drawing primitives. The base class keeps the context stack and
// the render states; the toolkit renderer (JUCE/JUCERenderer) draws. LMeasurementRenderer is the
// measuring half that fonts and font texts use, also outside a render.
//
// Drawing coordinates are pixels relative to the current state's origin, clipped to its clip
// rectangle (kept in the origin's coordinates). Message thread only; no locks.

#include "QZFramework/ObjectBase/RefCountedObject.h"
#include "QZFramework/ObjectBase/Result.h"
#include "QZFramework/Utilities/Graphics/CTTypes.h"
#include "QZFramework/Utilities/Graphics/RgnLight.h"
#include "QZFramework/Utilities/Storage/QZArray.h"
#include "QZFramework/Utilities/Storage/RCPtrArray.h"
#include "QZFramework/Utilities/Storage/StringT.h"

#include <cstdint>
#include <vector>

namespace QZ {

class LBitmap;
class LFont;

namespace RendererTexts {
constexpr const char* kSourcePath = "QZFramework/Renderer/Renderer";
constexpr int kLineCreateUnknownType = 129;
constexpr int kLinePushOriginEmptyStack = 207;
constexpr int kLineRenderStartNullAssert = 230;
constexpr int kLineRenderStartNull = 232;
constexpr int kLinePopClipEmptyStack = 234;
constexpr int kLineRenderStartReenteredAssert = 236;
constexpr int kLineRenderStartReentered = 238;
constexpr int kLineRenderFinishEmptyStack = 248;
constexpr int kLineRenderFinishMismatchAssert = 249;
constexpr int kLineRenderFinishMismatch = 251;
constexpr int kLineSetClipRectEmpty = 258;
constexpr int kLineNoCurrentContext = 270;
constexpr int kLineUnknownClipFlavor = 405;
constexpr const char* kRenderContextNull = "Render context is NULL";
constexpr const char* kRenderContextReentered = "Render context reentered.";
constexpr const char* kRenderFinishMismatch = "RenderFinish context does not match RenderStart context";
constexpr const char* kUnknownClipFlavor = "Unknown PushClip flavor";
} // namespace RendererTexts

// Renderer type codes (LRenderer::Create, GetRendererType).
constexpr std::int32_t kRendererTypeToolkit = 3;

// Resize types of DrawBitmap.
enum BitmapResizeType : std::int32_t
{
    kResizeStretch = 0,
    kResizeTile = 1,
    kResizeCentre = 2,
};

// A mask description carried in the render state; the toolkit renderer draws without masking.
class LStencil : public virtual LRefCountedObject
{
public:
    explicit LStencil(const PointT<int>& size)
        : mSize(size)
        , mBounds(0, 0, size.x, size.y)
    {
    }
    ~LStencil() override = default;

    PointT<int> mSize;
    RectT<int> mBounds;
};

// The origin, clip, opacity and stencil in force; saved and restored whole by the state stack.
class RenderState
{
public:
    RenderState();
    RenderState(const RenderState&) = default;
    RenderState& operator=(const RenderState&) = default;
    virtual ~RenderState() = default;

    PointT<double> mOrigin;
    // In the origin's coordinates; the start value stands for an unlimited clip.
    RectT<double> mClipRect;
    // Multiplied in by the control drawing; the toolkit renderer does not apply it.
    float mOpacity = 1.0f;
    bool mStencilActive = false;
    RCPtr<LStencil> mStencilRCPtr;
};

// One drawing target of a renderer.
class LRenderContextInfo : public LRefCountedObject
{
public:
    LRenderContextInfo(const RectT<int>& bounds, std::int32_t nativeHandle, bool offscreen);
    ~LRenderContextInfo() override;

    // The largest surface the renderer supports.
    virtual PointT<int> GetMaxSurfaceSize() const = 0;
    // Writes the drawing as a PNG file named path followed by ".png": 0, or kResultFailed when
    // the file could not be written.
    virtual QZRESULT WriteImageFile(const String& path) = 0;
    // Makes the area of an offscreen context transparent again (context coordinates), so that
    // what is drawn there next does not blend with the old drawing.
    virtual void ClearArea(const RectT<int>& area) = 0;

    std::int32_t mNativeHandle;
    // Keeps its drawing as an image that other drawing reuses; otherwise its drawing is copied to
    // an outside target at RenderFinish.
    bool mOffscreen;
    // The areas copied to the target; filled by the context's owner.
    RgnLight mUpdateRegion;
    RectT<int> mBounds;
    RenderState mRenderState;
    std::vector<RenderState> mRenderStateStack;
};

// Filled by the control drawing code: which clip to push (0 state only, 1 clip, 2 origin).
struct ClipDescriptor
{
    std::int32_t mFlavor = 0;
    RectT<double> mArea;
    RectT<double> mClipRect;
    RCPtr<LStencil> mStencilRCPtr;
    bool mRelative = false;
    PointT<double> mOffset;
};

// Rectangles with one colour each, for FillColoredRects.
struct ColoredRectList
{
    Array<RectT<float>> mRects;
    Array<std::uint32_t> mColors; // 32-bit ARGB, one per rectangle
    float mScaleX = 1.0f;
    float mScaleY = 1.0f;
};

// The measuring half of a renderer: whole-pixel font metrics and text extents.
class LMeasurementRenderer : public virtual LRefCountedObject
{
public:
    // Height, ascent (negative: above the baseline) and descent in whole pixels: 0 or a failure.
    virtual QZRESULT GetFontMetrics(const LFont& font, std::int32_t& height, std::int32_t& ascent,
                                    std::int32_t& descent) = 0;
    // The text relative to the pen on the baseline: x 0, y the negative ascent, the advance width,
    // the font height; (0, 0, 0, 0) for an empty text.
    virtual RectT<float> MeasureText(const String& text, const LFont& font) = 0;
    ~LMeasurementRenderer() override = default;
};

class LRenderer : public LMeasurementRenderer
{
public:
    // Type 3 gives a new toolkit renderer; any other type raises a "Domain Error".
    static RCPtr<LRenderer> Create(std::int32_t type);

    virtual std::int32_t GetRendererType() const = 0;
    // 0, or kResultFailed when no context could be made.
    virtual QZRESULT CreateRenderContext(const RectT<int>& bounds, std::int32_t nativeHandle, bool offscreen,
                                         RCPtr<LRenderContextInfo>& out) = 0;
    virtual QZRESULT SetRenderContextBounds(const RectT<int>& bounds);
    virtual QZRESULT SetStencil(const RCPtr<LStencil>& stencil);
    // Pushes the context, which becomes current. Raises a "Runtime Error" for a null context or
    // one already on the stack.
    virtual QZRESULT RenderStart(const RCPtr<LRenderContextInfo>& context);
    // Pops the current context; raises a "Runtime Error" for another context.
    virtual QZRESULT RenderFinish(const RCPtr<LRenderContextInfo>& context);

    virtual void DrawText(const String& text, const RCPtr<LFont>& font, const PointT<int>& position,
                          const Color& colour) = 0;
    // The outline lies inside the rectangle.
    virtual void DrawRectangle(const RectT<int>& rect, const Color& colour, float thickness) = 0;
    virtual void FillRectangle(const RectT<int>& rect, const Color& colour, bool flag) = 0;
    // Fills when the fill's alpha is above 0, then outlines when the outline's alpha is above 0.
    virtual void DrawFilledRectangle(const RectT<int>& rect, const Color& fill, const Color& outline, float thickness);
    virtual void FillColoredRects(const ColoredRectList& list, const PointT<double>& offset) = 0;
    virtual void DrawLine(const PointT<float>& from, const PointT<float>& to, const Color& colour, float thickness) = 0;
    virtual void DrawLineSegments(PolylineT<float>& polyline, const Color& colour, const PointT<float>& offset,
                                  const PointT<float>& scale, bool keepCached) = 0;
    virtual void DrawPolyline(PolylineT<float>& polyline, const Color& colour, const PointT<float>& offset,
                              const PointT<float>& scale, bool keepCached) = 0;
    virtual void DrawPolygon(PolylineT<float>& polyline, const Color& colour, const PointT<float>& offset,
                             const PointT<float>& scale, bool keepCached) = 0;
    virtual void FillPolygon(PolylineT<float>& polyline, const Color& colour, const PointT<float>& offset,
                             const PointT<float>& scale, bool keepCached) = 0;
    virtual void DrawBitmap(const RCPtr<LBitmap>& bitmap, const RectT<int>& destination, std::int32_t resizeType) = 0;
    // 0, or kResultInvalidArgument for a context that is not an offscreen context of this renderer.
    virtual QZRESULT DrawRenderContext(const RCPtr<LRenderContextInfo>& context, const PointT<int>& destination,
                                       const RectT<int>& source) = 0;
    virtual QZRESULT ScrollRenderContext(const RCPtr<LRenderContextInfo>& context, const PointT<int>& delta) = 0;

    // The state stack of the current context.
    virtual void PushState();
    virtual void PushClip(const RectT<double>& area, const RectT<double>& clip, const RCPtr<LStencil>& stencil,
                          bool relative);
    virtual void PushOrigin(const PointT<double>& offset);
    virtual void PopClip();
    virtual void SetClipRect(const RectT<double>& rect);
    virtual void SetOrigin(const PointT<double>& delta);

    ~LRenderer() override;

    // The current context, or null outside a render.
    LRenderContextInfo* GetCurrentContext() const;
    std::uint32_t GetContextDepth() const { return mRenderContextStack.GetCount(); }
    // How many states the current context has saved (0 outside a render): a paint is under way
    // while it is above 0.
    std::uint32_t GetStateDepth() const;

protected:
    // The current context after the "no context" assertion; null when there is none.
    LRenderContextInfo* RequireContext() const;

    RCPtrArray<LRenderContextInfo, 1u, 0u> mRenderContextStack;
};

// Pushes one clip flavour for the length of a scope and pops it at its end. An unknown flavour
// raises a "Runtime Error" and pushes nothing.
class ScopedClip
{
public:
    ScopedClip(const RCPtr<LRenderer>& renderer, const ClipDescriptor& descriptor);
    ~ScopedClip();
    ScopedClip(const ScopedClip&) = delete;
    ScopedClip& operator=(const ScopedClip&) = delete;

private:
    RCPtr<LRenderer> mRenderer;
};

} // namespace QZ
