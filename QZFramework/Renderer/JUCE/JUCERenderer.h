#pragma once
// QZ::LJUCERenderer: the renderer over the toolkit's software graphics. It turns every framework
// primitive into calls on the graphics of the current render context's front surface, keeps the
// toolkit objects that are costly to build (scaled bitmaps, paths, native font sizes) in three
// caches of 256 entries, and maps the framework's render-state stack onto the toolkit's save and
// restore of graphics state: RenderStart saves the start state, and every later clip or origin
// change goes back to it and applies the state's origin and clip afresh.
//
// Fonts whose name the machine lacks are drawn in the toolkit's default sans-serif font (the
// first of its list of common families that is installed). Message thread only; no locks.

#include "QZFramework/Renderer/JUCE/JUCERenderContextInfo.h"
#include "QZFramework/Renderer/Renderer.h"
#include "QZFramework/Utilities/Graphics/Bitmap.h"
#include "QZFramework/Utilities/Graphics/Font.h"
#include "QZFramework/Utilities/Storage/PurgableObjectCache.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

namespace QZ {

namespace JUCERendererTexts {
constexpr const char* kSourcePath = "QZFramework/Renderer/JUCE/JUCERenderer";
constexpr int kLineStartOrigin = 80;
constexpr int kLineFinishNotCurrent = 92;
constexpr int kLineFinishOuterNotToolkit = 101;
constexpr int kLineFontMetricsNoFont = 177;
constexpr int kLineMeasureNoFont = 207;
constexpr int kLineDrawTextNoContext = 234;
constexpr int kLineNativeFontFailed = 242;
constexpr int kLineDrawRectangleNoContext = 278;
constexpr int kLineFillRectangleNoContext = 293;
constexpr int kLineFillColoredRectsNoContext = 332;
constexpr int kLineDrawLineNoContext = 345;
constexpr int kLineDrawLineSegmentsNoContext = 360;
constexpr int kLineDrawPolylineNoContext = 406;
constexpr int kLineDrawPolygonNoContext = 455;
constexpr int kLineFillPolygonNoContext = 508;
constexpr int kLineDrawBitmapNoContext = 597;
constexpr int kLineInvalidResizeType = 716;
constexpr int kLineBitmapNotCached = 722;
constexpr int kLineDrawBitmapNoContextThrow = 729;
constexpr int kLineDrawContextNotOffscreen = 739;
constexpr int kLineScrollContextNotOffscreen = 768;
constexpr const char* kInvalidResizeType = "Invalid ResizeType passed to DrawBitmap.";
} // namespace JUCERendererTexts

class LJUCERenderer : public LRenderer
{
public:
    // A bitmap scaled, centred or tiled to one destination size.
    class LCachedBitmap : public LRefCountedObject
    {
    public:
        explicit LCachedBitmap(const juce::Image& image)
            : mImage(image)
        {
        }
        juce::Image mImage;
    };

    // The path built from one polyline, with the operation it was built for.
    class LGraphicsPath : public LRefCountedObject
    {
    public:
        juce::Path mPath;
        juce::PathStrokeType mStrokeType{1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt};
        int mKind = 0;
    };

    // A font's native height in pixels and the typeface it is drawn with.
    class LCachedNativeFont : public LRefCountedObject
    {
    public:
        explicit LCachedNativeFont(const LFont& font);
        // "%s, Size:%.3f, Style:0x%.8X" of the font's name, size and style bits.
        static String GetFontKey(const LFont& font);
        juce::Font MakeFont(std::int32_t style) const;

        float mHeight = 12.0f;
        juce::String mTypefaceName;
    };

    // The bitmap cache's key: the bitmap (by identity), the destination size and, so that one
    // bitmap drawn stretched and tiled at one size gives two images, the resize type (0 for a
    // destination of the bitmap's own size, which every type draws alike).
    template <unsigned Bits>
    struct CashableBitmapDescriptor
    {
        RCPtr<LBitmap> mBitmap;
        std::int32_t mWidth = 0;
        std::int32_t mHeight = 0;
        std::int32_t mResizeType = 0;

        bool operator==(const CashableBitmapDescriptor& other) const
        {
            return mBitmap.Get() == other.mBitmap.Get() && mWidth == other.mWidth && mHeight == other.mHeight &&
                   mResizeType == other.mResizeType;
        }
    };
    using BitmapKey = CashableBitmapDescriptor<8u>;

    static BitmapKey BitmapKeyOf(const BitmapKey& key) { return key; }
    // Bits 4 to 11 of the address of the root image's pixels.
    static std::uint32_t GetHashBits(const BitmapKey& key);
    static std::int32_t PathKeyOf(const std::int32_t& handle) { return handle; }
    static std::uint32_t GetPathBucket(const std::int32_t& handle) { return GetBits<8u, 4u, std::int32_t>(handle); }
    static String FontKeyOf(const LFont& font) { return LCachedNativeFont::GetFontKey(font); }
    // Every font key shares one bucket.
    static std::uint32_t GetFontBucketIndex(const String&) { return 0; }

    using BitmapCache = PurgableObjectCache<LCachedBitmap, BitmapKey, BitmapKey, &BitmapKeyOf, 8u, &GetHashBits>;
    using PathCache = PurgableObjectCache<LGraphicsPath, std::int32_t, std::int32_t, &PathKeyOf, 8u, &GetPathBucket>;
    using FontCache = PurgableObjectCache<LCachedNativeFont, LFont, String, &FontKeyOf, 8u, &GetFontBucketIndex>;

    // How long the bitmap cache keeps entries nobody drew (milliseconds).
    static constexpr std::uint32_t kBitmapPurgeInterval = 300000;

    LJUCERenderer();
    ~LJUCERenderer() override;

    QZRESULT GetFontMetrics(const LFont& font, std::int32_t& height, std::int32_t& ascent,
                            std::int32_t& descent) override;
    RectT<float> MeasureText(const String& text, const LFont& font) override;

    std::int32_t GetRendererType() const override { return kRendererTypeToolkit; }
    QZRESULT CreateRenderContext(const RectT<int>& bounds, std::int32_t nativeHandle, bool offscreen,
                                 RCPtr<LRenderContextInfo>& out) override;
    QZRESULT RenderStart(const RCPtr<LRenderContextInfo>& context) override;
    QZRESULT RenderFinish(const RCPtr<LRenderContextInfo>& context) override;

    void DrawText(const String& text, const RCPtr<LFont>& font, const PointT<int>& position,
                  const Color& colour) override;
    void DrawRectangle(const RectT<int>& rect, const Color& colour, float thickness) override;
    void FillRectangle(const RectT<int>& rect, const Color& colour, bool flag) override;
    void FillColoredRects(const ColoredRectList& list, const PointT<double>& offset) override;
    void DrawLine(const PointT<float>& from, const PointT<float>& to, const Color& colour, float thickness) override;
    void DrawLineSegments(PolylineT<float>& polyline, const Color& colour, const PointT<float>& offset,
                          const PointT<float>& scale, bool keepCached) override;
    void DrawPolyline(PolylineT<float>& polyline, const Color& colour, const PointT<float>& offset,
                      const PointT<float>& scale, bool keepCached) override;
    void DrawPolygon(PolylineT<float>& polyline, const Color& colour, const PointT<float>& offset,
                     const PointT<float>& scale, bool keepCached) override;
    void FillPolygon(PolylineT<float>& polyline, const Color& colour, const PointT<float>& offset,
                     const PointT<float>& scale, bool keepCached) override;
    // Raises a "Runtime Error" without a current context, and an "Invalid Argument" for a resize
    // type other than 0, 1 and 2 when the bitmap must be scaled.
    void DrawBitmap(const RCPtr<LBitmap>& bitmap, const RectT<int>& destination, std::int32_t resizeType) override;
    QZRESULT DrawRenderContext(const RCPtr<LRenderContextInfo>& context, const PointT<int>& destination,
                               const RectT<int>& source) override;
    QZRESULT ScrollRenderContext(const RCPtr<LRenderContextInfo>& context, const PointT<int>& delta) override;

    void SetClipRect(const RectT<double>& rect) override;
    void SetOrigin(const PointT<double>& delta) override;

    LJUCERenderContextInfo* GetCurrentToolkitContext() const { return mCurrentContextRCPtr.Get(); }
    const BitmapCache& GetBitmapCache() const { return mBitmapCache; }
    const PathCache& GetPathCache() const { return mPathCache; }
    const FontCache& GetFontCache() const { return mFontCache; }

private:
    enum PathKind
    {
        kLineSegments = 1,
        kPolyline = 2,
        kPolygon = 3,
    };

    // The graphics of the current context after the "no context" assertion of the line; null
    // when there is none.
    juce::Graphics* Graphics(int line);
    juce::Font NativeFont(const LFont& font);
    // Back to the RenderStart state, then the state's origin and clip.
    void ApplyRenderState(LJUCERenderContextInfo& context);
    // Moves the graphics by an extra offset as a change of the state's origin would, without
    // touching the state (the clip stays where it is).
    void TranslateBy(juce::Graphics& graphics, const PointT<double>& offset) const;
    void DrawPath(PolylineT<float>& polyline, PathKind kind, bool fill, const Color& colour, const PointT<float>& offset,
                  const PointT<float>& scale, bool keepCached, int line);
    juce::Image ScaleBitmap(const LBitmap& bitmap, const RectT<int>& destination, std::int32_t resizeType) const;

    RCPtr<LJUCERenderContextInfo> mCurrentContextRCPtr;
    BitmapCache mBitmapCache;
    PathCache mPathCache;
    FontCache mFontCache;
    std::uint32_t mLastPurgeTime;
};

} // namespace QZ
