// The toolkit renderer: drawing primitives, the mapping of render states onto the toolkit's
// graphics state, and the three object caches.

#include "QZFramework/Renderer/JUCE/JUCERenderer.h"

#include "QZFramework/ObjectBase/Assertion.h"
#include "QZFramework/ObjectBase/Exception.h"
#include "QZFramework/Utilities/Computation/MathUtils.h"
#include "QZFramework/Utilities/Graphics/GraphicsEnvironment.h"
#include "QZFramework/Utilities/Graphics/ToolkitText.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace QZ {

// The renderer's three cache instances, compiled whole here.
template class PurgableObjectCache<LJUCERenderer::LCachedBitmap, LJUCERenderer::BitmapKey, LJUCERenderer::BitmapKey,
                                   &LJUCERenderer::BitmapKeyOf, 8u, &LJUCERenderer::GetHashBits>;
// Explicit instantiation of the path cache, which is keyed by the polyline's integer handle; the
// key function passes the handle through unchanged.
template class PurgableObjectCache<LJUCERenderer::LGraphicsPath, std::int32_t, std::int32_t, &LJUCERenderer::PathKeyOf, 8u,
                                   &LJUCERenderer::GetPathBucket>;
// Explicit instantiation of the font cache: entries are looked up by an LFont but stored under the
// formatted string from GetFontKey, and every key lands in bucket 0.
template class PurgableObjectCache<LJUCERenderer::LCachedNativeFont, LFont, String, &LJUCERenderer::FontKeyOf, 8u,
                                   &LJUCERenderer::GetFontBucketIndex>;

using namespace JUCERendererTexts;

namespace {

// Points to pixels at 96 per inch.
constexpr float kPixelsPerPoint = 96.0f / 72.0f;
// Lines of a multi-line text wrap at this width.
constexpr int kMultiLineWidth = 2048;
// The style bits the toolkit's fonts take (bold, italic, underlined), which are ours.
constexpr std::int32_t kFontStyleBits = 7;
// Toolkit clip edges stay inside this range, so that widths still fit an int; the unlimited clip
// of a fresh render state lies far outside any int.
constexpr double kClipLimit = 536870912.0;

// Clamps before truncating, so a huge clip edge becomes ±536870912 instead of overflowing the int
// cast. Truncation goes toward zero: 3.7 gives 3 and -3.7 gives -3.
int Truncate(double value)
{
    return static_cast<int>(std::trunc(std::clamp(value, -kClipLimit, kClipLimit)));
}

juce::Colour ToToolkit(const Color& colour)
{
    // The toolkit colour is built from the packed ARGB value, so alpha carries over unchanged.
    return juce::Colour(colour.ToARGB());
}

// reduceClipRegion of trunc(x), trunc(y), trunc(width), trunc(height), with both edges kept
// inside the toolkit's integer range.
void ReduceClip(juce::Graphics& graphics, double x, double y, double width, double height)
{
    // Edges are truncated one at a time and the right edge is truncated x plus truncated width.
    // For x = 1.9 and width = 3.9, left is 1 and right is trunc(1 + 3) = 4, so the clip is 3
    // pixels wide.
    const int left = Truncate(x);
    const int top = Truncate(y);
    const int right = Truncate(std::trunc(x) + std::trunc(width));
    const int bottom = Truncate(std::trunc(y) + std::trunc(height));
    // A negative width or height from odd input becomes 0, which leaves an empty clip instead of a
    // negative size.
    graphics.reduceClipRegion(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

// The families the toolkit finds on this machine, read once.
bool IsInstalledTypeface(const juce::String& name)
{
    // The lambda runs on the first call only. The set keeps the typeface list for the rest of the
    // process, so a family installed later is not seen.
    static const std::set<juce::String> installed = [] {
        std::set<juce::String> names;
        for (const juce::String& family : juce::Font::findAllTypefaceNames())
            names.insert(family);
        return names;
    }();
    return installed.count(name) != 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Cached objects

LJUCERenderer::LCachedNativeFont::LCachedNativeFont(const LFont& font)
    : mHeight(font.GetSize() * kPixelsPerPoint)
{
    // The font is checked against the installed families by its converted toolkit name.
    const juce::String name = ToolkitText(font.GetName().GetCString());
    // A missing family falls back to the toolkit's default sans-serif name, so drawing never
    // depends on an absent typeface.
    mTypefaceName = IsInstalledTypeface(name) ? name : juce::Font::getDefaultSansSerifFontName();
}

// This string is the font cache key. Two fonts whose sizes differ only past the third decimal
// share one entry, and so do fonts that differ in style bits beyond those printed.
String LJUCERenderer::LCachedNativeFont::GetFontKey(const LFont& font)
{
    return String::Format("%s, Size:%.3f, Style:0x%.8X", font.GetName().GetCString(), static_cast<double>(font.GetSize()),
                          static_cast<unsigned>(font.GetStyle()));
}

// The style is applied on every call and not stored. The cached entry holds only the height in
// pixels and the typeface name.
juce::Font LJUCERenderer::LCachedNativeFont::MakeFont(std::int32_t style) const
{
    // Only the low three style bits reach the toolkit; any higher flags are dropped.
    return juce::Font(mTypefaceName, mHeight, style & kFontStyleBits);
}

// A null bitmap always hashes to bucket 0. Otherwise the bucket depends on where the root image's
// pixels live, so every key for one bitmap, whatever its size or resize type, shares a bucket.
std::uint32_t LJUCERenderer::GetHashBits(const BitmapKey& key)
{
    if (!key.mBitmap)
        return 0;
    const auto address = reinterpret_cast<std::uintptr_t>(key.mBitmap->GetRootImage().getPixelData());
    return static_cast<std::uint32_t>((address >> 4) & 255u);
}

// ---------------------------------------------------------------------------------------------
// Construction and measuring

LJUCERenderer::LJUCERenderer()
    : mLastPurgeTime(GetGraphicsMilliseconds())
{
}

// The caches and the current-context pointer release their references when the renderer is
// destroyed.
LJUCERenderer::~LJUCERenderer() = default;

juce::Font LJUCERenderer::NativeFont(const LFont& font)
{
    // The returned reference is the cache's own slot, so assigning to it below stores the new
    // entry in the cache.
    RCPtr<LCachedNativeFont>& slot = mFontCache.GetEntry(font, false);
    if (!slot)
    {
        slot = RCPtr<LCachedNativeFont>(new LCachedNativeFont(font));
        if (!slot)
            LogAssertion(kSourcePath, kLineNativeFontFailed);
    }
    // The cached entry supplies height and typeface; the style comes from the font passed in.
    return slot->MakeFont(font.GetStyle());
}

QZRESULT LJUCERenderer::GetFontMetrics(const LFont& font, std::int32_t& height, std::int32_t& ascent,
                                       std::int32_t& descent)
{
    // A 12-point font gives a native height of 12 × 96 / 72 = 16 pixels.
    const juce::Font native = NativeFont(font);
    // Each metric gets a 0.499 bias before Round, and ascent is negated, so it comes back as a
    // negative offset above the baseline.
    height = Round(native.getHeight() + 0.499);
    ascent = Round(-native.getAscent() - 0.499);
    descent = Round(native.getDescent() + 0.499);
    return kResultOk;
}

RectT<float> LJUCERenderer::MeasureText(const String& text, const LFont& font)
{
    // Empty text measures as a zero rectangle without touching the font cache.
    if (text.IsEmpty())
        return kZeroRect<float>;
    std::int32_t height = 0, ascent = 0, descent = 0;
    GetFontMetrics(font, height, ascent, descent);
    const float width = NativeFont(font).getStringWidthFloat(ToolkitText(text.GetCString()));
    // The rectangle's y is the negative ascent, so it starts above the baseline, and its width is
    // the toolkit's unrounded string width.
    return RectT<float>(0.0f, static_cast<float>(ascent), width, static_cast<float>(height));
}

// ---------------------------------------------------------------------------------------------
// Contexts and render states

QZRESULT LJUCERenderer::CreateRenderContext(const RectT<int>& bounds, std::int32_t nativeHandle, bool offscreen,
                                            RCPtr<LRenderContextInfo>& out)
{
    // The new context is always offscreen or onscreen exactly as asked; the result only reports
    // whether the pointer is set.
    out = RCPtr<LRenderContextInfo>(new LJUCERenderContextInfo(bounds, nativeHandle, offscreen));
    return out ? kResultOk : kResultFailed;
}

// Does nothing while the context has no graphics, leaving the toolkit state as it was.
void LJUCERenderer::ApplyRenderState(LJUCERenderContextInfo& context)
{
    juce::Graphics* graphics = context.GetGraphics();
    if (graphics == nullptr)
        return;
    const RenderState& state = context.mRenderState;
    // Restoring returns to the state saved in RenderStart; saving again at once keeps a save open
    // above it, so the next call can return there as well.
    graphics->restoreState();
    graphics->saveState();
    // The origin must be set before the clip, because the toolkit reads the clip in coordinates
    // relative to the new origin.
    graphics->setOrigin(Truncate(state.mOrigin.x), Truncate(state.mOrigin.y));
    ReduceClip(*graphics, state.mClipRect.x, state.mClipRect.y, state.mClipRect.width, state.mClipRect.height);
}

// The base class pushes the context first, and GetCurrentContext then returns it.
QZRESULT LJUCERenderer::RenderStart(const RCPtr<LRenderContextInfo>& context)
{
    LRenderer::RenderStart(context);
    // A context from another renderer fails the cast and gives kResultInvalidArgument after the
    // base has already made it current.
    mCurrentContextRCPtr = RCPtr<LJUCERenderContextInfo>(dynamic_cast<LJUCERenderContextInfo*>(GetCurrentContext()));
    if (!mCurrentContextRCPtr)
        return kResultInvalidArgument;
    // Surfaces must be prepared before GetGraphics, which hands out the graphics of the front
    // surface.
    mCurrentContextRCPtr->PrepareSurfaces();
    juce::Graphics* graphics = mCurrentContextRCPtr->GetGraphics();
    if (graphics == nullptr)
        return kResultFailed;
    // High-quality resampling applies to every image draw until this context finishes.
    graphics->setImageResamplingQuality(juce::Graphics::highResamplingQuality);
    // The toolkit saves lazily: the first save is only pending until the second makes it real,
    // leaving the start state saved once with a further save pending.
    graphics->saveState();
    // ApplyRenderState and SetOrigin depend on this pair: each of their restoreState calls lands
    // on the start state.
    graphics->saveState();
    const PointT<double>& origin = mCurrentContextRCPtr->mRenderState.mOrigin;
    // A context that already has an origin asserts but is still drawn with that origin.
    if (!(origin == kZeroPoint<double>))
    {
        LogAssertion(kSourcePath, kLineStartOrigin);
        graphics->setOrigin(Truncate(origin.x), Truncate(origin.y));
    }
    return kResultOk;
}

QZRESULT LJUCERenderer::RenderFinish(const RCPtr<LRenderContextInfo>& context)
{
    // A context that is not the current one goes straight to the base class, with no flush and no
    // bitmap purge.
    if (context.Get() != static_cast<LRenderContextInfo*>(mCurrentContextRCPtr.Get()))
    {
        LogAssertion(kSourcePath, kLineFinishNotCurrent);
        // the base raises the mismatch (or asserts on an empty stack) and the current context
        // stays open
        return LRenderer::RenderFinish(context);
    }
    // Pending drawing is flushed while the context is still current, before the base pops it.
    mCurrentContextRCPtr->Flush();
    mCurrentContextRCPtr = RCPtr<LJUCERenderContextInfo>();
    LRenderer::RenderFinish(context);
    // After the pop, an outer context resumes. Its graphics get its origin and clip reapplied,
    // because nested drawing may have changed the shared toolkit state.
    if (LRenderContextInfo* outer = GetCurrentContext())
    {
        mCurrentContextRCPtr = RCPtr<LJUCERenderContextInfo>(dynamic_cast<LJUCERenderContextInfo*>(outer));
        if (!mCurrentContextRCPtr)
            LogAssertion(kSourcePath, kLineFinishOuterNotToolkit);
        else
            ApplyRenderState(*mCurrentContextRCPtr);
    }
    // Unsigned subtraction stays correct when the millisecond counter wraps. The bitmap cache is
    // purged at most once every 300000 ms, and only at the end of a render.
    const std::uint32_t now = GetGraphicsMilliseconds();
    if (now - mLastPurgeTime > kBitmapPurgeInterval)
    {
        mBitmapCache.Purge();
        mLastPurgeTime = now;
    }
    return kResultOk;
}

void LJUCERenderer::SetClipRect(const RectT<double>& rect)
{
    // The base class updates the state's clip first; then the graphics are reset to the start
    // state with the new clip.
    LRenderer::SetClipRect(rect);
    if (mCurrentContextRCPtr)
        ApplyRenderState(*mCurrentContextRCPtr);
}

void LJUCERenderer::SetOrigin(const PointT<double>& delta)
{
    // The base class moves the state's origin by delta before the graphics are rebuilt from it.
    LRenderer::SetOrigin(delta);
    if (!mCurrentContextRCPtr)
        return;
    juce::Graphics* graphics = mCurrentContextRCPtr->GetGraphics();
    if (graphics == nullptr)
        return;
    const RenderState& state = mCurrentContextRCPtr->mRenderState;
    // This resets to the start state just as ApplyRenderState does, but the clip is shifted here
    // rather than read as stored.
    graphics->restoreState();
    graphics->saveState();
    graphics->setOrigin(Truncate(state.mOrigin.x), Truncate(state.mOrigin.y));
    // the stored clip is still in the coordinates before the move
    ReduceClip(*graphics, std::trunc(state.mClipRect.x) - std::trunc(delta.x),
               std::trunc(state.mClipRect.y) - std::trunc(delta.y), state.mClipRect.width, state.mClipRect.height);
}

// The toolkit's setOrigin is relative, so this moves by the difference between truncated
// positions. With origin 10.6 and offset 0.7, that is Truncate(11.3) − Truncate(10.6) = 11 − 10 =
// 1.
void LJUCERenderer::TranslateBy(juce::Graphics& graphics, const PointT<double>& offset) const
{
    // Requires a current context; callers reach this only after Graphics() has returned non-null.
    const PointT<double>& origin = mCurrentContextRCPtr->mRenderState.mOrigin;
    graphics.setOrigin(Truncate(origin.x + offset.x) - Truncate(origin.x), Truncate(origin.y + offset.y) - Truncate(origin.y));
}

// The line argument is passed to LogAssertion unchanged, so each drawing call reports its own
// code.
juce::Graphics* LJUCERenderer::Graphics(int line)
{
    if (!mCurrentContextRCPtr)
    {
        LogAssertion(kSourcePath, line);
        return nullptr;
    }
    return mCurrentContextRCPtr->GetGraphics();
}

// ---------------------------------------------------------------------------------------------
// Text, rectangles and lines

void LJUCERenderer::DrawText(const String& text, const RCPtr<LFont>& font, const PointT<int>& position,
                             const Color& colour)
{
    juce::Graphics* graphics = Graphics(kLineDrawTextNoContext);
    // A null font skips drawing silently, with no assertion.
    if (graphics == nullptr || !font)
        return;
    const juce::Font native = NativeFont(*font);
    const juce::String line = ToolkitText(text.GetCString());
    std::int32_t height = 0, ascent = 0, descent = 0;
    GetFontMetrics(*font, height, ascent, descent);
    // The saved state is restored when the scope ends, so the colour and font set here do not leak
    // into later draws.
    juce::Graphics::ScopedSaveState saved(*graphics);
    graphics->setColour(ToToolkit(colour));
    graphics->setFont(native);
    // The position is the top of the text. The baseline sits one pixel above top plus ascent: y =
    // 10 with ascent −13 gives 22.
    const int baseline = position.y + std::abs(ascent) - 1;
    // Text with a newline wraps at 2048 pixels; single-line text is left-justified at the
    // baseline.
    if (line.containsChar('\n'))
        graphics->drawMultiLineText(line, position.x, baseline, kMultiLineWidth);
    else
        graphics->drawSingleLineText(line, position.x, baseline, juce::Justification::left);
}

void LJUCERenderer::DrawRectangle(const RectT<int>& rect, const Color& colour, float thickness)
{
    juce::Graphics* graphics = Graphics(kLineDrawRectangleNoContext);
    if (graphics == nullptr)
        return;
    juce::Graphics::ScopedSaveState saved(*graphics);
    graphics->setColour(ToToolkit(colour));
    // The thickness is truncated to whole pixels, so 1.9 draws 1 pixel wide and 0.5 draws nothing.
    graphics->drawRect(rect.x, rect.y, rect.width, rect.height, static_cast<int>(thickness));
}

// The boolean argument is ignored.
void LJUCERenderer::FillRectangle(const RectT<int>& rect, const Color& colour, bool)
{
    juce::Graphics* graphics = Graphics(kLineFillRectangleNoContext);
    if (graphics == nullptr)
        return;
    juce::Graphics::ScopedSaveState saved(*graphics);
    graphics->setColour(ToToolkit(colour));
    graphics->fillRect(rect.x, rect.y, rect.width, rect.height);
}

void LJUCERenderer::FillColoredRects(const ColoredRectList& list, const PointT<double>& offset)
{
    juce::Graphics* graphics = Graphics(kLineFillColoredRectsNoContext);
    if (graphics == nullptr)
        return;
    // One save covers the whole batch, so the translation applies to every rectangle and is undone
    // at the end.
    juce::Graphics::ScopedSaveState moved(*graphics);
    TranslateBy(*graphics, offset);
    // Only as many rectangles as there are colours are drawn; extra entries in the longer list are
    // skipped.
    const std::uint32_t count = std::min(list.mRects.GetCount(), list.mColors.GetCount());
    // The loop runs backwards, so the first rectangle in the list is painted last and ends up on
    // top.
    for (std::uint32_t i = count; i > 0; --i)
    {
        const RectT<float>& r = list.mRects.GetAt(i - 1);
        // Each edge is scaled on its own: x 2.4 with a scale of 2 gives 5, and width 1.2 gives 2.
        const RectT<int> scaled(RoundToInt(r.x * list.mScaleX), RoundToInt(r.y * list.mScaleY),
                                RoundToInt(r.width * list.mScaleX), RoundToInt(r.height * list.mScaleY));
        // FillRectangle takes its own nested save, while the translation above stays in effect.
        FillRectangle(scaled, Color::FromARGB(list.mColors.GetAt(i - 1)), true);
    }
}

void LJUCERenderer::DrawLine(const PointT<float>& from, const PointT<float>& to, const Color& colour, float thickness)
{
    juce::Graphics* graphics = Graphics(kLineDrawLineNoContext);
    if (graphics == nullptr)
        return;
    juce::Graphics::ScopedSaveState saved(*graphics);
    graphics->setColour(ToToolkit(colour));
    // The line is drawn with float endpoints and float thickness, so it is not snapped to pixels.
    graphics->drawLine(juce::Line<float>(from.x, from.y, to.x, to.y), thickness);
}

// ---------------------------------------------------------------------------------------------
// Paths

void LJUCERenderer::DrawPath(PolylineT<float>& polyline, PathKind kind, bool fill, const Color& colour,
                             const PointT<float>& offset, const PointT<float>& scale, bool keepCached, int line)
{
    juce::Graphics* graphics = Graphics(line);
    if (graphics == nullptr)
        return;
    // Paths are cached per polyline handle, so one polyline keeps one path at a time.
    RCPtr<LGraphicsPath>& slot = mPathCache.GetEntry(polyline.GetHandle(), false);
    // a path built from older points, or for another operation, is stale
    if (polyline.TakeModified() || (slot && slot->mKind != kind))
        slot = RCPtr<LGraphicsPath>();
    if (!slot)
    {
        slot = RCPtr<LGraphicsPath>(new LGraphicsPath());
        slot->mKind = kind;
        juce::Path& path = slot->mPath;
        const std::uint32_t count = polyline.GetCount();
        const PointT<float>* points = polyline.GetData();
        if (kind == kLineSegments)
        {
            // Points are taken in pairs, and an odd last point is dropped: 5 points give 2
            // segments. Each segment is added as a shape with the polyline's thickness.
            for (std::uint32_t i = 0; i < (count & ~1u); i += 2)
                path.addLineSegment(juce::Line<float>(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y),
                                    polyline.GetThickness());
        }
        else if (count > 0)
        {
            // An empty polyline leaves the path empty, and the draw below then paints nothing.
            path.startNewSubPath(points[0].x, points[0].y);
            for (std::uint32_t i = 1; i < count; ++i)
                path.lineTo(points[i].x, points[i].y);
            // A polygon whose last point differs from its first gets an explicit edge back to the
            // start.
            if (kind == kPolygon && !(points[count - 1] == points[0]))
                path.lineTo(points[0].x, points[0].y);
            path.closeSubPath();
        }
    }
    {
        juce::Graphics::ScopedSaveState saved(*graphics);
        // The graphics move by the offset first; the scale transform then acts about the moved
        // origin.
        TranslateBy(*graphics, PointT<double>(offset.x, offset.y));
        // A unit scale uses the identity transform.
        const juce::AffineTransform transform = kUnitPoint<float>.Differs(scale)
                                                    ? juce::AffineTransform::scale(scale.x, scale.y)
                                                    : juce::AffineTransform();
        graphics->setColour(ToToolkit(colour));
        if (fill)
            graphics->fillPath(slot->mPath, transform);
        else
            graphics->strokePath(slot->mPath, slot->mStrokeType, transform);
    }
    // Without keepCached the slot is emptied after drawing, so the next draw of this polyline
    // rebuilds its path.
    if (!keepCached)
        slot = RCPtr<LGraphicsPath>();
}

void LJUCERenderer::DrawLineSegments(PolylineT<float>& polyline, const Color& colour, const PointT<float>& offset,
                                     const PointT<float>& scale, bool keepCached)
{
    DrawPath(polyline, kLineSegments, false, colour, offset, scale, keepCached, kLineDrawLineSegmentsNoContext);
}

void LJUCERenderer::DrawPolyline(PolylineT<float>& polyline, const Color& colour, const PointT<float>& offset,
                                 const PointT<float>& scale, bool keepCached)
{
    DrawPath(polyline, kPolyline, false, colour, offset, scale, keepCached, kLineDrawPolylineNoContext);
}

void LJUCERenderer::DrawPolygon(PolylineT<float>& polyline, const Color& colour, const PointT<float>& offset,
                                const PointT<float>& scale, bool keepCached)
{
    DrawPath(polyline, kPolygon, false, colour, offset, scale, keepCached, kLineDrawPolygonNoContext);
}

void LJUCERenderer::FillPolygon(PolylineT<float>& polyline, const Color& colour, const PointT<float>& offset,
                                const PointT<float>& scale, bool keepCached)
{
    DrawPath(polyline, kPolygon, true, colour, offset, scale, keepCached, kLineFillPolygonNoContext);
}

// ---------------------------------------------------------------------------------------------
// Bitmaps and contexts

juce::Image LJUCERenderer::ScaleBitmap(const LBitmap& bitmap, const RectT<int>& destination,
                                       std::int32_t resizeType) const
{
    const int width = destination.width;
    const int height = destination.height;
    // The new image is cleared to transparent, so whatever the resize leaves uncovered stays
    // see-through.
    juce::Image image(juce::Image::ARGB, width, height, true, juce::NativeImageType());
    juce::Graphics graphics(image);
    const juce::Image root = bitmap.GetRootImage();
    const RectT<int>& source = bitmap.GetRect();
    const int sw = source.width;
    const int sh = source.height;
    // A destination the same size as the source is a plain copy, whatever the resize type.
    if (width == sw && height == sh)
    {
        graphics.drawImage(root, 0, 0, sw, sh, source.x, source.y, sw, sh, false);
        return image;
    }
    switch (resizeType)
    {
    case kResizeStretch:
        graphics.drawImage(root, 0, 0, width, height, source.x, source.y, sw, sh, false);
        break;
    case kResizeCentre:
        // The source is centred unscaled. A 100-wide destination with a 40-wide source gives x =
        // trunc(30) = 30; a smaller destination gives a negative x and crops the source.
        graphics.drawImage(root, static_cast<int>(std::trunc((width - sw) * 0.5)),
                           static_cast<int>(std::trunc((height - sh) * 0.5)), sw, sh, source.x, source.y, sw, sh, false);
        break;
    case kResizeTile:
        // A zero-sized source would never end the loops below, so tiling draws nothing.
        if (sw <= 0 || sh <= 0)
            break;
        // When both axes repeat fewer than 3 times, each tile is drawn in place. A 100×50
        // destination with a 40×40 source has ratios 2.5 and 1.25 and gets 3×2 draws, clipped at
        // the image edge.
        if (static_cast<float>(width) / static_cast<float>(sw) < 3.0f &&
            static_cast<float>(height) / static_cast<float>(sh) < 3.0f)
        {
            for (int y = 0; y < height; y += sh)
                for (int x = 0; x < width; x += sw)
                    graphics.drawImage(root, x, y, sw, sh, source.x, source.y, sw, sh, false);
        }
        else
        {
            // Otherwise the source rectangle is copied once into its own image, and that image
            // becomes a repeating fill.
            juce::Image tile(juce::Image::ARGB, sw, sh, true, juce::NativeImageType());
            {
                // The tile's graphics are scoped so they are finished before the tile is used as a
                // fill.
                juce::Graphics tileGraphics(tile);
                tileGraphics.drawImage(root, 0, 0, sw, sh, source.x, source.y, sw, sh, false);
            }
            graphics.setFillType(juce::FillType(tile, juce::AffineTransform()));
            graphics.fillRect(0, 0, width, height);
        }
        break;
    default:
        // Resize types other than stretch, centre and tile are reached only when the size differs
        // from the source.
        ThrowInvalidArgument(ExceptionText(kInvalidArgumentKind, kInvalidResizeType, kSourcePath, kLineInvalidResizeType).c_str());
    }
    return image;
}

void LJUCERenderer::DrawBitmap(const RCPtr<LBitmap>& bitmap, const RectT<int>& destination, std::int32_t resizeType)
{
    if (!mCurrentContextRCPtr)
    {
        LogAssertion(kSourcePath, kLineDrawBitmapNoContext);
        // Unlike the other drawing calls, a missing context here raises an error instead of
        // returning.
        ThrowRuntimeError(ExceptionText(kRuntimeErrorKind, kSourcePath, kLineDrawBitmapNoContextThrow).c_str());
    }
    if (!bitmap || !bitmap->GetRootImage().isValid() || destination.width <= 0 || destination.height <= 0)
    {
        // Only a missing or invalid bitmap asserts; an empty destination returns without
        // asserting.
        if (!bitmap || !bitmap->GetRootImage().isValid())
            LogAssertion(kSourcePath, kLineBitmapNotCached);
        return; // nothing to draw
    }
    BitmapKey key;
    key.mBitmap = bitmap;
    key.mWidth = RoundToInt(static_cast<double>(destination.width));
    key.mHeight = RoundToInt(static_cast<double>(destination.height));
    // When the destination matches the bitmap's own size, every resize type shares one cache
    // entry.
    const bool ownSize = key.mWidth == bitmap->GetWidth() && key.mHeight == bitmap->GetHeight();
    key.mResizeType = ownSize ? kResizeStretch : resizeType;
    RCPtr<LCachedBitmap>& slot = mBitmapCache.GetEntry(key, false);
    // A cache miss scales the bitmap once; later draws at the same key reuse the image.
    if (!slot)
        slot = RCPtr<LCachedBitmap>(new LCachedBitmap(ScaleBitmap(*bitmap, destination, resizeType)));
    juce::Graphics* graphics = mCurrentContextRCPtr->GetGraphics();
    if (graphics == nullptr)
        return;
    // The cached image already has the destination size, so it is drawn unscaled at the
    // destination's corner.
    graphics->drawImageAt(slot->mImage, destination.x, destination.y, false);
}

QZRESULT LJUCERenderer::DrawRenderContext(const RCPtr<LRenderContextInfo>& context, const PointT<int>& destination,
                                          const RectT<int>& source)
{
    // Only an offscreen context of this renderer can be a source; anything else asserts and fails.
    auto* offscreen = dynamic_cast<LJUCERenderContextInfo*>(context.Get());
    if (offscreen == nullptr || !offscreen->mOffscreen)
    {
        LogAssertion(kSourcePath, kLineDrawContextNotOffscreen);
        return kResultInvalidArgument;
    }
    juce::Graphics* graphics = mCurrentContextRCPtr ? mCurrentContextRCPtr->GetGraphics() : nullptr;
    juce::Image* image = offscreen->GetFrontImage();
    if (graphics == nullptr || image == nullptr)
    {
        RequireContext();
        return kResultInvalidArgument;
    }
    // The source rectangle is copied 1:1 to the destination point on the current context.
    graphics->drawImage(*image, destination.x, destination.y, source.width, source.height, source.x, source.y,
                        source.width, source.height, false);
    return kResultOk;
}

QZRESULT LJUCERenderer::ScrollRenderContext(const RCPtr<LRenderContextInfo>& context, const PointT<int>& delta)
{
    auto* offscreen = dynamic_cast<LJUCERenderContextInfo*>(context.Get());
    if (offscreen == nullptr || !offscreen->mOffscreen)
    {
        LogAssertion(kSourcePath, kLineScrollContextNotOffscreen);
        return kResultInvalidArgument;
    }
    // The offscreen context becomes current, so the drawing below goes to its graphics.
    RenderStart(context);
    juce::Image* front = offscreen->GetFrontImage();
    // The toolkit Image is a shared handle, so this keeps the old front pixels alive across the
    // swap without copying them.
    const juce::Image old = front != nullptr ? *front : juce::Image();
    offscreen->SwapSurfaces();
    // The new front surface is cleared to transparent before the old content is drawn onto it.
    if (juce::Image* fresh = offscreen->GetFrontImage())
        fresh->clear(fresh->getBounds(), juce::Colour(0u));
    if (juce::Graphics* graphics = offscreen->GetGraphics(); graphics != nullptr && old.isValid())
        graphics->drawImageAt(old, delta.x, delta.y, false);
    // Finishing pops the offscreen context and restores any outer context's state.
    RenderFinish(context);
    return kResultOk;
}

} // namespace QZ
